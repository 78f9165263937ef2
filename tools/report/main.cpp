// vantrel-report --pdf FILE [--database PATH|URI]: writes the book report to a PDF without a window.
#include "core/CommandLine.h"
#include "core/Error.h"
#include "forms/FormsRuntime.h"
#include "report/DataReport1.h"
#include "data/DatabaseLocation.h"
#include "report/ReportDocument.h"
#include "report/ReportPdfFile.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <unistd.h>

using vantrel::CommandLine;

int main(int argc, char *argv[])
{
    // No window is shown: draw offscreen, so neither a missing nor an unreachable display stops it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vantrel::FormsRuntime::install();

    CommandLine line(QStringLiteral("vantrel-report"), QStringLiteral("--pdf 文件 [--database 数据库文件或 postgresql://…]"),
                     QStringLiteral("把图书报表写入 PDF 文件；不指定数据库时使用程序的图书数据库。"));
    line.addOption({QStringLiteral("pdf"), QStringLiteral("要写入的 PDF 文件；写完整之后才出现。"), QStringLiteral("文件")});
    line.addOption({QStringLiteral("database"),
                    QStringLiteral("要读取的图书数据库：一个文件，或 PostgreSQL 服务器的连接字符串（postgresql://… 或 "
                                   "host=… dbname=…，不含密码）；只读，不会改动。"),
                    QStringLiteral("数据库文件")});
    line.setExitCodes({{CommandLine::Success, QStringLiteral("报表已写好")},
                       {CommandLine::Failed, QStringLiteral("无法写出报表（原因会打印出来），也没有留下 PDF 文件")},
                       {CommandLine::UsageError, QStringLiteral("命令行有误")}});
    if (const auto code = line.parse(app.arguments()))
        return *code;
    if (!line.positionalArguments().isEmpty())
        return line.usageError(QStringLiteral("无法识别的参数“%1”。").arg(line.positionalArguments().constFirst()));
    const QString pdf = line.value(QStringLiteral("pdf"));
    const QString database = line.value(QStringLiteral("database"));
    if (pdf.isEmpty())
        return line.usageError(QStringLiteral("请用 --pdf 给出要写入的 PDF 文件。"));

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
        CommandLine::print(stderr, QStringLiteral("vantrel-report：%1\n").arg(e.text()));
        return CommandLine::Failed;
    }
    if (terminal)
        std::fputc('\n', stderr);
    return CommandLine::Success;
}
