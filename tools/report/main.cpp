// vantrel-report --pdf FILE [--database PATH]: writes the book report to a PDF without a window.
#include "forms/FormsRuntime.h"
#include "report/DataReport1.h"
#include "data/DatabaseLocation.h"
#include "report/ReportDocument.h"
#include "report/ReportPdfFile.h"
#include "core/Error.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

int usage()
{
    say(QStringLiteral("用法：vantrel-report --pdf 文件 [--database 数据库文件或 postgresql://…]\n"
                       "把图书报表写入 PDF 文件；不指定数据库时使用程序的图书数据库。"));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    // No window is shown: draw offscreen, so neither a missing nor an unreachable display stops it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vantrel::FormsRuntime::install();

    QString pdf, database;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if ((arg == QLatin1String("--pdf") || arg == QLatin1String("--database")) && i + 1 < args.size()) {
            (arg == QLatin1String("--pdf") ? pdf : database) = args[++i];
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            usage();
            return 0;
        } else {
            say(QStringLiteral("无法识别的参数：%1").arg(arg));
            return usage();
        }
    }
    if (pdf.isEmpty())
        return usage();

    vantrel::DataReport1 report;
    report.DataReport_Initialize([&report]() -> vantrel::DataReport1 & { return report; });
    vantrel::ReportDocument document(vantrel::DataReport1::design(), report.title());
    const bool terminal = isatty(STDERR_FILENO);
    int shown = -1;
    try {
        if (!database.isEmpty())
            document.environment().Connection1().setFilePath(
                vantrel::DatabaseLocation::fromArgument(database, QStringLiteral("--database")));
        vantrel::ReportPdfFile::write(document, pdf, [&](int done, int total) {
            if (terminal) {
                const int percent = int(qint64(done) * 100 / total);
                if (percent != shown || done == total) {
                    shown = percent;
                    std::fprintf(stderr, "\r%s", QStringLiteral("正在写入第 %1 页，共 %2 页（%3%）")
                                                     .arg(done).arg(total).arg(percent)
                                                     .toLocal8Bit().constData());
                }
            }
            return true;
        });
    } catch (const vantrel::Error &e) {
        if (terminal && shown >= 0)
            std::fputc('\n', stderr);
        say(QStringLiteral("vantrel-report：%1").arg(e.text()));
        return 1;
    }
    if (terminal)
        std::fputc('\n', stderr);
    return 0;
}
