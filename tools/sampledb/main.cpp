// vantrel-sampledb [--rows N] [--path FILE|URI]: writes a new book database with a dozen sample
// books and N generated ones, where the program finds its books unless --path names another
// file or a PostgreSQL server (there it makes the table, in one transaction).
#include "core/CoreRuntime.h"
#include "core/DatabasePath.h"
#include "data/DatabaseLocation.h"
#include "data/SampleBooks.h"
#include "core/Error.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    vantrel::CoreRuntime::install();
    QTextStream err(stderr);
    QTextStream out(stdout);
    const QString usage = QStringLiteral("用法：vantrel-sampledb [--rows N] [--path 文件或 postgresql://…]");

    qint64 rows = 0;
    QString path;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if ((a == QLatin1String("--rows") || a == QLatin1String("--path")) && i + 1 < args.size()) {
            const QString value = args[++i];
            if (a == QLatin1String("--path")) {
                path = value;
                continue;
            }
            bool ok = false;
            rows = value.toLongLong(&ok);
            if (!ok || rows < 0) {
                err << QStringLiteral("--rows 需要一个非负整数，而不是“%1”。").arg(value) << '\n' << usage << '\n';
                return 2;
            }
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out << usage << '\n';
            return 0;
        } else {
            err << QStringLiteral("无法识别的参数“%1”。").arg(a) << '\n' << usage << '\n';
            return 2;
        }
    }
    try {
        path = path.isEmpty() ? vantrel::DatabaseLocation::resolve(QString::fromLatin1(vantrel::DatabasePath::designPath))
                              : vantrel::DatabaseLocation::fromArgument(path, QStringLiteral("--path"));
        vantrel::SampleBooks::write(path, rows);
    } catch (const vantrel::Error &e) {
        err << QStringLiteral("vantrel-sampledb：%1").arg(e.text()) << '\n';
        return 1;
    }
    out << QStringLiteral("已建立图书数据库“%1”：%2 本图书。")
               .arg(path)
               .arg(qint64(vantrel::SampleBooks::samples().size()) + rows)
        << '\n';
    return 0;
}
