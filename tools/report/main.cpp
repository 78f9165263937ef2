// vantrel-report: the book report to a PDF or a print queue without a window.
#include "core/CommandLine.h"
#include "core/Error.h"
#include "data/DatabaseLocation.h"
#include "forms/FormsRuntime.h"
#include "report/DataReport1.h"
#include "report/LabelSheet.h"
#include "report/LowStockReport.h"
#include "report/PrintQueue.h"
#include "report/ReportDocument.h"
#include "report/ReportPdfFile.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <optional>
#include <unistd.h>

using vantrel::CommandLine;

namespace {

// Page progress on a terminal; nothing when stderr is a file or a pipe.
class Progress {
public:
    // Keeps the pointer without copying the text, so the caller must pass a string that outlives
    // this object, such as a literal.
    explicit Progress(const char *doing) : m_doing(doing),
                                           m_terminal(isatty(STDERR_FILENO)) { }
    // The progress line is redrawn in place and has no newline of its own. One is added here if
    // anything was drawn, so that the next message starts on a fresh line.
    ~Progress()
    {
        if (m_terminal && m_shown >= 0)
            std::fputc('\n', stderr);
    }
    // The returned function holds this object's address, so the Progress must live as long as the
    // function may be called.
    vantrel::ReportDocument::Progress callback()
    {
        return [this](int done, int total) {
            if (!m_terminal)
                return true;
            // Multiplies before dividing, in 64 bits, so that large page counts do not overflow:
            // page 7 of 30 gives 700 / 30 = 23. The total must not be zero.
            const int percent = int(qint64(done) * 100 / total);
            // Redraws when the whole percent changes, not for every page: with 1000 pages, pages
            // 10 to 19 all give 1% and cause one write.
            if (percent != m_shown || done == total) {
                m_shown = percent;
                std::fprintf(stderr, "\r%s", QStringLiteral("正在%1第 %2 页，共 %3 页（%4%）").arg(QString::fromUtf8(m_doing)).arg(done).arg(total).arg(percent).toLocal8Bit().constData());
            }
            return true;
        };
    }

private:
    const char *m_doing;
    bool m_terminal;
    int m_shown = -1;
};

} // namespace

int main(int argc, char *argv[])
{
    // No window is shown: draw offscreen, so neither a missing nor an unreachable display stops it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin while this object is constructed, so QT_QPA_PLATFORM has to be
    // set before it. A value already in the environment is kept.
    QApplication app(argc, argv);
    vantrel::FormsRuntime::install();

    CommandLine line(QStringLiteral("vantrel-report"),
                     QStringLiteral("[--labels | --low-stock N] (--pdf 文件 | --print [--printer 打印机] [--copies 份数]) "
                                    "[--database 数据库]"),
                     QStringLiteral("把图书报表（或价签、库存不足清单）写入 PDF 文件，或交给打印机打印（A4 纸）；"
                                    "不指定数据库时使用程序的图书数据库。"));
    line.addOption({QStringLiteral("pdf"), QStringLiteral("要写入的 PDF 文件；写完整之后才出现。"), QStringLiteral("文件")});
    line.addOption({QStringLiteral("print"), QStringLiteral("交给打印系统打印，并等到打印系统说明任务已接受或为什么没有接受。")});
    line.addOption({QStringLiteral("printer"), QStringLiteral("与 --print 一起：要用的打印机（打印队列）名称；不指定时用默认打印机。"),
                    QStringLiteral("打印机")});
    line.addOption({QStringLiteral("copies"), QStringLiteral("与 --print 一起：打印的份数（1–999），默认 1。"),
                    QStringLiteral("份数")});
    line.addOption({QStringLiteral("labels"), QStringLiteral("不写图书报表，而是每本图书一张价签（书名、定价、图书号的条码）。")});
    line.addOption({QStringLiteral("low-stock"),
                    QStringLiteral("不写图书报表，而是图书数量少于 N 的图书清单（按数量、再按图书号排列）。"), QStringLiteral("N")});
    line.addOption({QStringLiteral("database"),
                    QStringLiteral("要读取的图书数据库：一个文件，或 PostgreSQL 服务器的连接字符串（postgresql://… 或 "
                                   "host=… dbname=…，不含密码）；只读，不会改动。"),
                    QStringLiteral("数据库文件")});
    line.setExitCodes({{CommandLine::Success, QStringLiteral("报表已写好，或打印系统已接受打印任务")},
                       {CommandLine::Failed,
                        QStringLiteral("无法写出或打印报表（原因会打印出来）；没有留下 PDF 文件，也没有打印任务")},
                       {CommandLine::UsageError, QStringLiteral("命令行有误")}});
    // A code returned here ends the run at once; otherwise the options are ready to be read.
    if (const auto code = line.parse(app.arguments()))
        return *code;
    if (!line.positionalArguments().isEmpty())
        return line.usageError(QStringLiteral("无法识别的参数“%1”。").arg(line.positionalArguments().constFirst()));
    const QString pdf = line.value(QStringLiteral("pdf"));
    const bool print = line.isSet(QStringLiteral("print"));
    const QString database = line.value(QStringLiteral("database"));
    // True when both or neither are given. With no --pdf and no --print it compares true with
    // true, and with both it compares false with false. An empty --pdf value counts as not given.
    if (pdf.isEmpty() == !print)
        return line.usageError(QStringLiteral("请用 --pdf 给出要写入的 PDF 文件，或用 --print 打印（二者选一）。"));
    // Rejected instead of ignored, so that nobody believes a PDF run also went to a printer.
    if (!print && (line.isSet(QStringLiteral("printer")) || line.isSet(QStringLiteral("copies"))))
        return line.usageError(QStringLiteral("--printer 和 --copies 只能与 --print 一起使用。"));
    const bool labels = line.isSet(QStringLiteral("labels"));
    const bool lowStock = line.isSet(QStringLiteral("low-stock"));
    if (labels && lowStock)
        return line.usageError(QStringLiteral("--labels 和 --low-stock 只能选一个。"));
    qint64 below = 0;
    if (lowStock) {
        bool ok = false;
        below = line.value(QStringLiteral("low-stock")).toLongLong(&ok);
        // ok is false for text such as "12a" and for numbers too large for 64 bits; zero and
        // negative numbers are caught by the second test.
        if (!ok || below < 1)
            return line.usageError(
                QStringLiteral("数量“%1”无效：请给出一个正整数。").arg(line.value(QStringLiteral("low-stock"))));
    }
    int copies = 1;
    if (line.isSet(QStringLiteral("copies"))) {
        bool ok = false;
        copies = line.value(QStringLiteral("copies")).toInt(&ok);
        if (!ok || copies < 1 || copies > 999)
            return line.usageError(
                QStringLiteral("份数“%1”无效：请给出 1 到 999 之间的整数。").arg(line.value(QStringLiteral("copies"))));
    }

    vantrel::DataReport1 report;
    // The function hands back this same local report by reference, not a copy. This call comes
    // before title() is read for the document below.
    report.DataReport_Initialize([&report]() -> vantrel::DataReport1 & { return report; });
    vantrel::ReportDocument document(vantrel::DataReport1::design(), report.title());
    try {
        // The label and low-stock writers receive this string as it is, while the book report gets
        // its database through the document's connection. A new kind of output must be given the
        // location in one of these ways too.
        QString source; // empty: the program's own
        if (!database.isEmpty()) {
            source = vantrel::DatabaseLocation::fromArgument(database, QStringLiteral("--database"));
            document.environment().Connection1().setFilePath(source);
        }
        // When printing, the PDF is only a step on the way to the queue, so the progress line says
        // "prepare" instead of "write".
        const char *doing = print ? "准备" : "写入";
        // Both lambdas below capture this by reference: write sets it for labels and the book
        // report, and sayIfChanged reads it. The message therefore has to come after the writing.
        bool changed = false; // others saved between the pages read
        // Writes what was asked for to a PDF; its page count.
        const auto write = [&](const QString &file) {
            // Local to each call, so its destructor ends the progress line before sayIfChanged
            // prints. When an Error is thrown, unwinding does the same before the catch block
            // prints.
            Progress progress(doing);
            if (labels)
                return vantrel::LabelSheet::writeAllBooks(file, source, progress.callback(), &changed);
            if (lowStock)
                return vantrel::LowStockReport::write(file, source, below, progress.callback());
            // The page count is asked for only after a write that returned true; otherwise the
            // result is 0.
            const int pages = vantrel::ReportPdfFile::write(document, file, progress.callback()) ? document.layout().pageCount() : 0;
            changed = document.changedDuringRead();
            return pages;
        };
        // Said, not failed: the output is whole, and the exit code says so.
        const auto sayIfChanged = [&] {
            if (changed)
                CommandLine::print(stderr, QStringLiteral("vantrel-report：%1\n")
                                               .arg(vantrel::Error(vantrel::ErrorCatalog::ChangedWhileRead,
                                                                   {labels ? QStringLiteral("写出价签") : QStringLiteral("写出报表")})
                                                        .text()));
        };
        if (!print) {
            write(pdf);
            sayIfChanged();
            return CommandLine::Success;
        }
        const QString queue = line.isSet(QStringLiteral("printer")) ? line.value(QStringLiteral("printer"))
                                                                    : vantrel::PrintQueue::defaultQueue();
        // Names the print job after what is printed; for the low-stock list the title is made from
        // the limit.
        const QString title = labels     ? QStringLiteral("价签")
                              : lowStock ? vantrel::LowStockReport::title(below)
                                         : report.title();
        // Passes write on as a callback, so printing and --pdf produce their pages through the
        // same code. A status line is printed only when a result comes back.
        if (const auto sent = vantrel::PrintQueue::print(queue, title, copies, write))
            CommandLine::print(stdout, sent->statusText() + QLatin1Char('\n'));
        sayIfChanged();
    } catch (const vantrel::Error &e) {
        // Goes to stderr, leaving stdout to the print status. Only vantrel::Error is turned into
        // an exit code here; other exceptions are not caught.
        CommandLine::print(stderr, QStringLiteral("vantrel-report：%1\n").arg(e.text()));
        return CommandLine::Failed;
    }
    return CommandLine::Success;
}
