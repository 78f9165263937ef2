/*
 * Puts a tool bar and a status line around the preview and runs the commands behind them. Page
 * commands pass a target to the preview, whose currentPageChanged signal comes back to
 * showPosition. Printing and exporting the report use a separate document made by jobFor, while
 * labels and the low-stock list are written straight from the database file's path. Results and
 * failures of the dialog-driven commands end up in the status line, and errors are passed on after
 * being noted there.
 */
#include "report/ReportViewer.h"
#include "forms/ErrorReporter.h"
#include "forms/MessageBox.h"
#include "core/Error.h"
#include "report/DocumentOutput.h"
#include "report/LabelSheet.h"
#include "report/LowStockReport.h"
#include "report/OutputDialog.h"
#include "report/PrintDialog.h"
#include "report/PrintQueue.h"
#include "report/ReportDocument.h"
#include "report/ReportPdfFile.h"
#include "report/ReportPreview.h"

#include <QAction>
#include <QCoreApplication>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <optional>

namespace vantrel {

namespace {

// A document of its own for printing and export: its own connection, reading the file as it
// is now (ReportDocument::readConsistently), while the preview keeps its pages.
std::unique_ptr<ReportDocument> jobFor(ReportDocument &shown)
{
    auto job = std::make_unique<ReportDocument>(shown.design(), shown.title());
    job->environment().Connection1().setFilePath(shown.environment().Connection1().filePath());
    return job;
}

// Once the output is done: whether others saved while it was read, so parts of it were read
// at different times.
void sayIfChanged(bool changed, const QString &what)
{
    // Only the text of the error is shown, nothing is thrown: the output is already finished, and
    // this is a notice about it.
    if (changed)
        MessageBox::show(Error(ErrorCatalog::ChangedWhileRead, {what}).text());
}

} // namespace

// Builds the window in an order that the signals depend on. The preview exists before the zoom
// actions are connected to it, and the position label and page box exist before the document is
// set, because setting it can emit currentPageChanged and so call showPosition, which uses both.
ReportViewer::ReportViewer(std::shared_ptr<ReportDocument> document, QWidget *parent)
    : QWidget(parent),
      m_document(std::move(document))
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("toolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_preview = new ReportPreview(this);

    bar->addAction(addCommand(QStringLiteral("firstPage"), QStringLiteral("首页"), {QKeySequence(Qt::Key_Home)},
                              &ReportViewer::firstPage));
    bar->addAction(addCommand(QStringLiteral("previousPage"), QStringLiteral("上一页"),
                              {QKeySequence(Qt::Key_PageUp)}, &ReportViewer::previousPage));
    bar->addAction(addCommand(QStringLiteral("nextPage"), QStringLiteral("下一页"), {QKeySequence(Qt::Key_PageDown)},
                              &ReportViewer::nextPage));
    bar->addAction(addCommand(QStringLiteral("lastPage"), QStringLiteral("末页"), {QKeySequence(Qt::Key_End)},
                              &ReportViewer::lastPage));
    bar->addSeparator();
    m_position = new QLabel(bar);
    m_position->setObjectName(QStringLiteral("position"));
    m_position->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(m_position);
    auto *go = new QLabel(QStringLiteral("转到："), bar);
    bar->addWidget(go);
    m_pageBox = new QLineEdit(bar);
    m_pageBox->setObjectName(QStringLiteral("pageBox"));
    m_pageBox->setMaximumWidth(70);
    // The range 1 to 1 is a placeholder until showPosition sets the real page count. showPosition
    // casts the box's validator to QIntValidator, so another kind must not be installed here.
    m_pageBox->setValidator(new QIntValidator(1, 1, m_pageBox));
    m_pageBox->setToolTip(QStringLiteral("输入页码后按回车键"));
    m_pageBox->setAccessibleName(QStringLiteral("转到页码"));
    go->setBuddy(m_pageBox);
    bar->addWidget(m_pageBox);
    ErrorReporter::connect(m_pageBox, &QLineEdit::returnPressed, this, &ReportViewer::jumpToTypedPage);
    bar->addSeparator();
    // Ctrl+= is accepted too because on many keyboards plus is the shifted equals key. The zoom
    // commands pass no handler, as their slots belong to the preview and are connected below.
    bar->addAction(addCommand(QStringLiteral("zoomIn"), QStringLiteral("放大"),
                              {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
                              nullptr));
    bar->addAction(addCommand(QStringLiteral("zoomOut"), QStringLiteral("缩小"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
                              nullptr));
    bar->addAction(addCommand(QStringLiteral("fitWidth"), QStringLiteral("适合宽度"), {}, nullptr));
    bar->addAction(addCommand(QStringLiteral("wholePage"), QStringLiteral("整页"), {}, nullptr));
    bar->addSeparator();
    bar->addAction(addCommand(QStringLiteral("print"), QStringLiteral("打印…"), {QKeySequence(Qt::CTRL | Qt::Key_P)},
                              &ReportViewer::print));
    bar->addAction(addCommand(QStringLiteral("exportPdf"), QStringLiteral("导出 PDF…"), {}, &ReportViewer::exportPdf));
    bar->addSeparator();
    bar->addAction(addCommand(QStringLiteral("labels"), QStringLiteral("价签…"), {QKeySequence(Qt::CTRL | Qt::Key_L)},
                              &ReportViewer::labels));
    bar->addAction(addCommand(QStringLiteral("lowStock"), QStringLiteral("库存不足…"), {}, &ReportViewer::lowStock));

    // Finds an action by the object name addCommand gave it, which works because addCommand makes
    // the viewer its parent. A name changed in one place has to be changed in the other.
    auto action = [this](const char *name) { return findChild<QAction *>(QLatin1String(name)); };
    ErrorReporter::connect(action("zoomIn"), &QAction::triggered, m_preview, &ReportPreview::zoomIn);
    ErrorReporter::connect(action("zoomOut"), &QAction::triggered, m_preview, &ReportPreview::zoomOut);
    ErrorReporter::connect(action("fitWidth"), &QAction::triggered, m_preview, &ReportPreview::fitWidth);
    ErrorReporter::connect(action("wholePage"), &QAction::triggered, m_preview, &ReportPreview::wholePage);
    connect(m_preview, &ReportPreview::currentPageChanged, this, &ReportViewer::showPosition);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_preview, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLine"));
    m_status->setAccessibleName(QStringLiteral("状态"));
    m_status->setContentsMargins(6, 2, 6, 2);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(m_status);

    m_preview->setDocument(m_document.get());
    m_preview->fitWidth();
    // Called directly because a report without pages emits no currentPageChanged, and the label
    // would stay empty.
    showPosition();
    m_preview->setFocus();
}

// Creates an action owned by the viewer, with shortcuts that work wherever the focus is in the
// window. A null handler leaves the action unconnected, so the caller must connect it.
QAction *ReportViewer::addCommand(const QString &name, const QString &text, const QList<QKeySequence> &keys,
                                  void (ReportViewer::*handler)())
{
    auto *action = new QAction(text, this);
    action->setObjectName(name);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    if (handler)
        ErrorReporter::connect(action, &QAction::triggered, this, handler);
    return action;
}

void ReportViewer::reload()
{
    // setDocument goes back to page 0, so the page is remembered first. goToPage limits it to the
    // new count: from index 9, a report that shrank to 5 pages shows index 4.
    const int page = m_preview->currentPage();
    m_preview->setDocument(m_document.get());
    m_preview->goToPage(page);
    showPosition();
}

void ReportViewer::showPosition()
{
    const int count = m_preview->pageCount();
    m_position->setText(QStringLiteral("第 %1 页 / 共 %2 页").arg(m_preview->currentPage() + 1).arg(count));
    m_preview->setAccessibleDescription(m_position->text());
    // Pages are counted from zero in the preview and from one on screen. The upper limit stays at
    // least 1 so that the range is valid for an empty report. The cast is needed because
    // validator() returns a const pointer.
    static_cast<QIntValidator *>(const_cast<QValidator *>(m_pageBox->validator()))->setRange(1, std::max(1, count));
}

void ReportViewer::firstPage()
{
    m_preview->goToPage(0);
}

void ReportViewer::previousPage()
{
    // No check for the first page is needed here, nor for the last in nextPage: goToPage limits
    // the number, so -1 becomes 0.
    m_preview->goToPage(m_preview->currentPage() - 1);
}

void ReportViewer::nextPage()
{
    m_preview->goToPage(m_preview->currentPage() + 1);
}

void ReportViewer::lastPage()
{
    m_preview->goToPage(m_preview->pageCount() - 1);
}

void ReportViewer::jumpToTypedPage()
{
    bool ok = false;
    const int page = m_pageBox->text().toInt(&ok);
    // The typed number counts from one, so 3 becomes index 2. The focus returns to the preview
    // whether or not the text was a number.
    if (ok)
        m_preview->goToPage(page - 1);
    m_preview->setFocus();
}

void ReportViewer::labels()
{
    const LabelSheet sheet;
    // This count comes from the document on screen and serves the dialog's text only; the labels
    // themselves are read from the file when they are written. An empty list is still announced as
    // one page.
    const qint64 books = m_document->rowCount();
    OutputDialog dialog(QStringLiteral("价签"),
                        QStringLiteral("每本图书一张价签：共 %1 张，%2 页（每页 %3 × %4 张）。")
                            .arg(books)
                            .arg(std::max(1, sheet.pageCount(books)))
                            .arg(sheet.columns())
                            .arg(sheet.rows()),
                        QString(), 0, 0, 0, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString source = m_document->environment().Connection1().filePath();
    const bool print = dialog.choice() == OutputDialog::Choice::Print;
    // Filled through the reference captured below, so it must outlive the output call. If output
    // throws, the notice after it is skipped.
    bool changed = false;
    output(print, QStringLiteral("价签"), QStringLiteral("价签.pdf"),
           [source, &changed](const QString &path, const ReportDocument::Progress &progress) {
               return LabelSheet::writeAllBooks(path, source, progress, &changed);
           });
    sayIfChanged(changed, print ? QStringLiteral("打印价签") : QStringLiteral("导出价签"));
}

void ReportViewer::lowStock()
{
    OutputDialog dialog(QStringLiteral("库存不足图书"), QStringLiteral("列出图书数量少于下面这个数的图书，按数量、再按图书号排列。"),
                        QStringLiteral("数量少于(&N)："), LowStockReport::defaultBelow, 1, 1000000000, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString source = m_document->environment().Connection1().filePath();
    // Taken once and used for both the title and the query, so the heading always names the limit
    // the list was made with.
    const int below = dialog.number();
    output(dialog.choice() == OutputDialog::Choice::Print, LowStockReport::title(below), QStringLiteral("库存不足图书.pdf"),
           [source, below](const QString &path, const ReportDocument::Progress &progress) {
               return LowStockReport::write(path, source, below, progress);
           });
}

// Runs one print or export and leaves its outcome in the status line. Printing uses the title and
// exporting the file name; the other one is ignored. The line is cleared first so that an earlier
// result is not taken for this one, and an Error is noted there and rethrown for the caller to
// report.
void ReportViewer::output(bool print, const QString &title, const QString &fileName, const DocumentOutput::Write &write)
{
    m_status->clear();
    QString said;
    try {
        said = print ? DocumentOutput::print(this, title, write)
                     : DocumentOutput::exportPdf(this, fileName, write);
    } catch (const Error &e) {
        m_status->setText(QStringLiteral("没有完成：%1").arg(e.text()));
        throw;
    }
    m_status->setText(said);
}

void ReportViewer::print()
{
    // Checked before the dialog opens, since without a queue there is nothing to choose from.
    const QList<PrintQueue::Queue> queues = PrintQueue::queues();
    if (queues.isEmpty())
        throw Error(ErrorCatalog::NoPrinter);
    PrintDialog dialog(QStringLiteral("打印报表"), queues, m_preview->pageCount(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ErrorReporter::guard([&] { printTo(dialog.queue(), dialog.copies(), dialog.fromPage(), dialog.toPage()); });
}

bool ReportViewer::printTo(const QString &queue, int copies, int from, int to)
{
    auto job = jobFor(*m_document);
    // The job's pages are the preview's: both are laid out on A4.
    const int count = m_preview->pageCount();
    // A negative or too large end means the last page, and it is settled first because the start
    // is limited by it. With 10 pages, from 2 to -1 prints indexes 2 to 9, while from 7 to 3
    // prints index 3 alone.
    if (to < 0 || to >= count)
        to = count - 1;
    from = std::clamp(from, 0, to);
    m_status->clear();
    std::optional<PrintQueue::Sent> sent;
    try {
        sent = PrintQueue::print(queue, m_document->title(), copies, [&](const QString &pdf) {
            const bool written = DocumentOutput::withProgress(this, "printProgress", QStringLiteral("正在打印…"),
                                                              QStringLiteral("正在准备第 %1 页，共 %2 页…"),
                                                              [&](const ReportDocument::Progress &progress) {
                                                                  return ReportPdfFile::write(*job, pdf, progress, from, to);
                                                              });
            // The number of pages written, both ends included: 2 to 4 gives 3. Zero stands for a
            // write that was stopped.
            return written ? to - from + 1 : 0;
        });
    } catch (const Error &e) {
        m_status->setText(QStringLiteral("没有打印：%1").arg(e.text()));
        throw;
    }
    if (!sent) {
        m_status->setText(QStringLiteral("打印已取消。"));
        return false;
    }
    m_status->setText(sent->statusText());
    // Asked only after the job was sent, when all its reading is over; a cancelled print returns
    // earlier and gives no notice.
    sayIfChanged(job->changedDuringRead(), QStringLiteral("打印报表"));
    return true;
}

void ReportViewer::exportPdf()
{
    ErrorReporter::guard([&] {
        bool changed = false;
        output(false, m_document->title(), QStringLiteral("图书报表.pdf"),
               [this, &changed](const QString &path, const ReportDocument::Progress &progress) {
                   // The job is made inside the callback, so its reading starts when the file is
                   // written. It ends with the callback, which is why its change flag is copied
                   // out first.
                   auto job = jobFor(*m_document);
                   const int pages = ReportPdfFile::write(*job, path, progress) ? job->layout().pageCount() : 0;
                   changed = job->changedDuringRead();
                   return pages;
               });
        sayIfChanged(changed, QStringLiteral("导出报表"));
    });
}

// Writes to the given path without a dialog and leaves the status line alone. Errors go to the
// caller, and false means the write was stopped, in which case no change notice is shown.
bool ReportViewer::exportPdfTo(const QString &path)
{
    auto job = jobFor(*m_document);
    const bool written = DocumentOutput::withProgress(
        this, "exportProgress", QStringLiteral("正在导出 PDF…"), QStringLiteral("正在导出第 %1 页，共 %2 页…"),
        [&](const ReportDocument::Progress &progress) { return ReportPdfFile::write(*job, path, progress); });
    sayIfChanged(written && job->changedDuringRead(), QStringLiteral("导出报表"));
    return written;
}

} // namespace vantrel
