/*
 * Runs a modeless search dialog over a navigator's records. The buttons and the Enter key lead to
 * find(), which hands field, text and direction to the navigator, feeds a cancellable progress
 * dialog from the callback and turns the result into one status line. listAll() passes the same
 * field and text to a MatchList window, made on first use and then kept. The navigator is held by
 * reference and must outlive the box.
 */
#include "navigator/FindBox.h"
#include "forms/ErrorReporter.h"
#include "navigator/MatchList.h"
#include "navigator/RecordNavigator.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>

namespace vantrel {

FindBox::FindBox(RecordNavigator &navigator)
    : QDialog(navigator.window(), Qt::Tool),
      m_navigator(navigator)
{
    setObjectName(QStringLiteral("findBox"));
    setWindowTitle(QStringLiteral("查找图书"));
    setModal(false);
    m_field = new QComboBox(this);
    m_field->setObjectName(QStringLiteral("field"));
    m_field->addItems(BookSearch::fields());
    m_field->setAccessibleName(QStringLiteral("查找范围"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setAccessibleName(QStringLiteral("查找内容"));
    m_text->setMinimumWidth(200);
    auto *fieldLabel = new QLabel(QStringLiteral("查找范围："), this);
    fieldLabel->setBuddy(m_field);
    auto *textLabel = new QLabel(QStringLiteral("查找内容："), this);
    textLabel->setBuddy(m_text);
    m_next = new QPushButton(QStringLiteral("查找下一个"), this);
    m_next->setObjectName(QStringLiteral("findNext"));
    m_next->setToolTip(QStringLiteral("查找下一个（Enter）"));
    m_previous = new QPushButton(QStringLiteral("查找上一个"), this);
    m_previous->setObjectName(QStringLiteral("findPrevious"));
    m_previous->setToolTip(QStringLiteral("查找上一个（Shift+Enter）"));
    m_listAll = new QPushButton(QStringLiteral("全部列出(&L)"), this);
    m_listAll->setObjectName(QStringLiteral("listAll"));
    m_listAll->setToolTip(QStringLiteral("在一个窗口中列出所有符合的图书"));
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setToolTip(QStringLiteral("关闭（Esc）"));
    // A focused auto-default button takes Enter as its own click, so Enter on 关闭 would close the
    // box. With this off, Enter goes on to keyPressEvent() and searches.
    for (QPushButton *b : {m_next, m_previous, m_listAll, close})
        b->setAutoDefault(false);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(fieldLabel, 0, 0);
    grid->addWidget(m_field, 0, 1);
    grid->addWidget(textLabel, 1, 0);
    grid->addWidget(m_text, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_next);
    buttons->addWidget(m_previous);
    buttons->addWidget(m_listAll);
    buttons->addWidget(close);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->addWidget(m_status, 3, 0, 1, 2);

    ErrorReporter::connect(m_next, &QPushButton::clicked, this, [this] { findNext(); });
    ErrorReporter::connect(m_previous, &QPushButton::clicked, this, [this] { findPrevious(); });
    ErrorReporter::connect(m_listAll, &QPushButton::clicked, this, [this] { listAll(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    m_status->setAccessibleName(QStringLiteral("查找结果"));
}

void FindBox::open()
{
    // Each opening goes back to the title field, while the last text stays and is selected, so
    // typing replaces it. The status is cleared because it spoke of an earlier search.
    m_field->setCurrentIndex(int(BookSearch::fields().indexOf(QStringLiteral("图书名称"))));
    m_status->clear();
    show();
    raise();
    activateWindow();
    m_text->setFocus();
    m_text->selectAll();
}

QString FindBox::status() const
{
    return m_status->text();
}

void FindBox::keyPressEvent(QKeyEvent *event)
{
    // Handled here and not passed on, since QDialog would look for a default button to click.
    // Key_Return is the main key, Key_Enter the keypad's.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Inside the boundary, as the buttons are: nothing thrown unwinds through Qt.
        const bool backward = event->modifiers() & Qt::ShiftModifier;
        ErrorReporter::guard([&] { backward ? findPrevious() : findNext(); });
        return;
    }
    QDialog::keyPressEvent(event); // Escape closes
}

void FindBox::findNext()
{
    find(BookSearch::Direction::Forward);
}

void FindBox::findPrevious()
{
    find(BookSearch::Direction::Backward);
}

void FindBox::listAll()
{
    const QString text = m_text->text();
    if (text.isEmpty()) {
        m_status->setText(QStringLiteral("请输入要查找的内容。"));
        return;
    }
    m_status->clear();
    // The window is reused, so a new listing replaces the old one. The QPointer reads null once
    // the window has been destroyed, and then another is made.
    if (!m_list)
        m_list = new MatchList(m_navigator, this);
    m_list->list(m_field->currentText(), text);
}

void FindBox::find(BookSearch::Direction direction)
{
    // Ready for the next at once: a scanner's next number replaces this one.
    auto ready = qScopeGuard([this] {
        // Runs on each way out, the empty text and a throw included. Locals are destroyed in
        // reverse order, so the progress dialog is gone and the cursor restored before the focus
        // comes back here.
        m_text->setFocus();
        m_text->selectAll();
    });
    const QString text = m_text->text();
    if (text.isEmpty()) {
        m_status->setText(QStringLiteral("请输入要查找的内容。"));
        return;
    }
    m_status->clear();
    // Never a wait without the hourglass; a scan also shows how far it is and can be cancelled.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors stack, so the one set above needs exactly one restore, also when the search
    // throws.
    auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    QProgressDialog progress(QStringLiteral("正在逐条查找…"), QStringLiteral("取消"),
                             0, 1000, this);
    progress.setObjectName(QStringLiteral("findProgress"));
    progress.setWindowTitle(QStringLiteral("Vantrel"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    progress.setAutoReset(false);
    // Setting the minimum starts the clock for the 300 ms above, so a quick search ends without
    // the dialog appearing.
    progress.setValue(0);
    const BookSearch::Result result = m_navigator.findRecord(
        m_field->currentText(), text, direction, [&](std::int64_t done, std::int64_t total) {
            // Progress counts in thousandths: 250 of 2000 gives 125, and a total of 0 gives 0
            // instead of a division by zero. setValue() on a modal dialog handles waiting events,
            // so it comes before wasCanceled() for a click on 取消 to be noticed.
            progress.setValue(total > 0 ? int(done * 1000 / total) : 0);
            return !progress.wasCanceled();
        });
    progress.close();
    // Cancelled is tested before the missing key, so a search stopped halfway is not reported as
    // having no match. A hit in the first field names its number even if the search wrapped; a
    // plain hit elsewhere leaves the status empty.
    if (result.cancelled)
        m_status->setText(QStringLiteral("查找已取消。"));
    else if (!result.key)
        m_status->setText(QStringLiteral("没有找到“%1”。").arg(text));
    else if (m_field->currentText() == BookSearch::fields().at(0))
        m_status->setText(QStringLiteral("找到图书号 %1。").arg(text));
    else if (result.wrapped)
        m_status->setText(direction == BookSearch::Direction::Forward ? QStringLiteral("已到末尾，从头接着找到。")
                                                                      : QStringLiteral("已到开头，从末尾接着找到。"));
}

} // namespace vantrel
