// vantrel-sampledb [--rows N] [--path FILE]: writes a new book database with a dozen sample
// books and N generated ones, at the program's fixed place unless --path names another.
#include "core/CommandLine.h"
#include "core/CoreRuntime.h"
#include "core/DatabasePath.h"
#include "core/Error.h"
#include "data/SampleBooks.h"

#include <QCoreApplication>
#include <QFileInfo>

using vantrel::CommandLine;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    vantrel::CoreRuntime::install();
    CommandLine line(QStringLiteral("vantrel-sampledb"), QStringLiteral("[--rows N] [--path 文件]"),
                     QStringLiteral("写出一个新的图书数据库：一组样例图书，给出 --rows 时再加 N 本生成的图书。"));
    line.addOption({QStringLiteral("rows"), QStringLiteral("在样例之后再加 N 本生成的图书（非负整数）。"), QStringLiteral("N")});
    line.addOption({QStringLiteral("path"),
                    QStringLiteral("新数据库的位置；不给出时写到程序使用的固定位置：\n%1")
                        .arg(vantrel::DatabasePath::mappedDesignPath()),
                    QStringLiteral("文件")});
    line.setNotes(QStringLiteral("已经存在的文件不会被改动；失败时不会留下文件。"));
    line.setExitCodes({{CommandLine::Success, QStringLiteral("数据库已写好")},
                       {CommandLine::Failed, QStringLiteral("无法写出数据库（原因会打印出来）")},
                       {CommandLine::UsageError, QStringLiteral("命令行有误")}});
    if (const auto code = line.parse(QCoreApplication::arguments()))
        return *code;
    if (!line.positionalArguments().isEmpty())
        return line.usageError(QStringLiteral("无法识别的参数“%1”。").arg(line.positionalArguments().constFirst()));

    qint64 rows = 0;
    if (line.isSet(QStringLiteral("rows"))) {
        bool ok = false;
        const QString value = line.value(QStringLiteral("rows"));
        rows = value.toLongLong(&ok);
        if (!ok || rows < 0)
            return line.usageError(QStringLiteral("--rows 需要一个非负整数，而不是“%1”。").arg(value));
    }
    QString path = line.value(QStringLiteral("path"));
    if (path.isEmpty())
        path = vantrel::DatabasePath::mappedDesignPath();
    path = QFileInfo(path).absoluteFilePath();

    try {
        vantrel::SampleBooks::write(path, rows);
    } catch (const vantrel::Error &e) {
        CommandLine::print(stderr, QStringLiteral("vantrel-sampledb：%1\n").arg(e.text()));
        return CommandLine::Failed;
    }
    CommandLine::print(stdout, QStringLiteral("已建立图书数据库“%1”：%2 本图书。\n")
                                   .arg(path)
                                   .arg(qint64(vantrel::SampleBooks::samples().size()) + rows));
    return CommandLine::Success;
}
