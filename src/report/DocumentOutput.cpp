/*
 * Takes a document from a window to a printer or a PDF file. Both ways ask the user first, then
 * run the caller's write function under a cancellable progress box and turn its page count into a
 * status line. The write function does the drawing; a count of 0 means it was cancelled, and
 * errors pass through to the caller.
 */
#include "report/DocumentOutput.h"
#include "core/Error.h"
#include "report/PrintDialog.h"
#include "report/PrintQueue.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStandardPaths>

namespace vantrel {

bool DocumentOutput::withProgress(QWidget *parent, const char *name, const QString &starting, const QString &perPage,
                                  const std::function<bool(const ReportDocument::Progress &)> &work)
{
    QProgressDialog progress(starting, QStringLiteral("取消"), 0, 1, parent);
    progress.setObjectName(QLatin1String(name));
    progress.setWindowTitle(QStringLiteral("Vantrel"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // The work calls this after each page and has to stop when it returns false. For a modal box
    // setValue also processes pending events, which is how a click on the cancel button is noticed
    // while the work keeps this thread busy.
    return work([&](int done, int total) {
        progress.setMaximum(total);
        progress.setLabelText(perPage.arg(done).arg(total));
        progress.setValue(done);
        return !progress.wasCanceled();
    });
}

QString DocumentOutput::suggestedFile(const QString &fileName)
{
    // A home without a Documents folder (no desktop session made one) gets the file at its top.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QDir(folder).filePath(fileName);
}

QString DocumentOutput::print(QWidget *parent, const QString &title, const Write &write)
{
    const QList<PrintQueue::Queue> queues = PrintQueue::queues();
    if (queues.isEmpty())
        throw Error(ErrorCatalog::NoPrinter);
    PrintDialog dialog(QStringLiteral("打印%1").arg(title), queues, 0, parent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // PrintQueue supplies the path of the PDF to fill and gets the page count back. The count
    // leaves the inner lambda through pages, so the result of withProgress is not needed.
    const auto sent = PrintQueue::print(dialog.queue(), title, dialog.copies(), [&](const QString &pdf) {
        int pages = 0;
        withProgress(parent, "printProgress", QStringLiteral("正在打印…"), QStringLiteral("正在准备第 %1 页，共 %2 页…"),
                     [&](const ReportDocument::Progress &progress) {
                         pages = write(pdf, progress);
                         return pages > 0;
                     });
        return pages;
    });
    // Closing the dialog gave an empty text above; stopping later, during the progress box, is
    // reported in words.
    return sent ? sent->statusText() : QStringLiteral("打印已取消。");
}

QString DocumentOutput::exportPdf(QWidget *parent, const QString &fileName, const Write &write)
{
    QFileDialog dialog(parent, QStringLiteral("导出为 PDF"), suggestedFile(fileName), QStringLiteral("PDF 文件 (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog adds the suffix itself, so it asks before replacing the file actually written.
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString path = dialog.selectedFiles().constFirst();
    int pages = 0;
    withProgress(parent, "exportProgress", QStringLiteral("正在导出 PDF…"), QStringLiteral("正在导出第 %1 页，共 %2 页…"),
                 [&](const ReportDocument::Progress &progress) {
                     pages = write(path, progress);
                     return pages > 0;
                 });
    return pages > 0 ? QStringLiteral("已导出到“%1”：%2 页。").arg(QDir::toNativeSeparators(path)).arg(pages)
                     : QStringLiteral("导出已取消。");
}

} // namespace vantrel
