/*
 * Builds the window in which books are added, changed and deleted, and carries out its buttons,
 * its navigator's notices and Ctrl+Z. The buttons act on the navigator or its recordset, which
 * report back through the Data1_ handlers. A deletion is remembered in m_deleted with the book's
 * key and title; undo() brings that book back first and otherwise takes back the last save. A save
 * signal clears the remembered deletion, so Ctrl+Z applies to the later of the two. The status
 * line tells the user what was done.
 */
#include "windows/Form2.h"
#include "core/Error.h"
#include "navigator/RecordNavigator.h"
#include "forms/ErrorReporter.h"
#include "forms/FormBuilder.h"
#include "forms/FormWindow.h"
#include "forms/MessageBox.h"
#include "forms/MousePointer.h"

#include "core/Error.h"
#include "data/BookHistory.h"
#include "navigator/Recordset.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextDocument>
#include <limits>
#include <vector>

namespace vantrel {

namespace {

using Kind = ControlDesign::Kind;
using ScrollBars = ControlDesign::ScrollBars;

// Fonts and colours are the runtime's defaults throughout; only the frame has colours.
const std::vector<ControlDesign> &designTable()
{
    // clang-format off
    static const std::vector<ControlDesign> table = {
        {.kind = Kind::Shape, .name = "Shape1", .left = 120, .top = 120, .width = 6615, .height = 4455,
         .backColor = 0x00008000, .borderColor = 0x0000C000, .borderWidth = 2},

        {.kind = Kind::Label, .name = "lblLabels", .index = 0, .left = 360, .top = 300, .width = 1815, .height = 255,
         .caption = "图书号:", .tabIndex = 0},
        {.kind = Kind::TextBox, .name = "txtFields", .index = 0, .left = 2280, .top = 285, .width = 1935, .height = 285,
         .tabIndex = 1, .dataField = "图书号"},
        {.kind = Kind::Label, .name = "lblLabels", .index = 1, .left = 360, .top = 615, .width = 1815, .height = 255,
         .caption = "图书名称:", .tabIndex = 2},
        {.kind = Kind::TextBox, .name = "txtFields", .index = 1, .left = 2280, .top = 600, .width = 3375, .height = 285,
         .tabIndex = 3, .dataField = "图书名称", .maxLength = 30},
        {.kind = Kind::Label, .name = "lblLabels", .index = 2, .left = 360, .top = 945, .width = 1815, .height = 255,
         .caption = "图书封面:", .tabIndex = 4},
        {.kind = Kind::TextBox, .name = "txtFields", .index = 2, .left = 2280, .top = 915, .width = 3375, .height = 285,
         .tabIndex = 5, .dataField = "图书封面", .maxLength = 20},
        {.kind = Kind::Label, .name = "lblLabels", .index = 3, .left = 360, .top = 1260, .width = 1815, .height = 255,
         .caption = "作者:", .tabIndex = 6},
        {.kind = Kind::TextBox, .name = "txtFields", .index = 3, .left = 2280, .top = 1245, .width = 3375, .height = 285,
         .tabIndex = 7, .dataField = "作者", .maxLength = 8},
        {.kind = Kind::Label, .name = "lblLabels", .index = 4, .left = 360, .top = 1575, .width = 1815, .height = 255,
         .caption = "出版社:", .tabIndex = 8},
        {.kind = Kind::TextBox, .name = "txtFields", .index = 4, .left = 2280, .top = 1560, .width = 3375, .height = 285,
         .tabIndex = 9, .dataField = "出版社", .maxLength = 14},
        {.kind = Kind::Label, .name = "lblLabels", .index = 5, .left = 360, .top = 1905, .width = 1815, .height = 255,
         .caption = "图书定价:", .tabIndex = 10},
        {.kind = Kind::TextBox, .name = "txtFields", .index = 5, .left = 2280, .top = 1875, .width = 1935, .height = 285,
         .tabIndex = 11, .dataField = "图书定价"},
        {.kind = Kind::Label, .name = "lblLabels", .index = 6, .left = 360, .top = 2220, .width = 1815, .height = 255,
         .caption = "图书数量:", .tabIndex = 12},
        {.kind = Kind::TextBox, .name = "txtFields", .index = 6, .left = 2280, .top = 2205, .width = 1935, .height = 285,
         .tabIndex = 13, .dataField = "图书数量"},
        {.kind = Kind::Label, .name = "lblLabels", .index = 7, .left = 360, .top = 2535, .width = 1815, .height = 255,
         .caption = "图书类别:", .tabIndex = 14},
        {.kind = Kind::TextBox, .name = "txtFields", .index = 7, .left = 2280, .top = 2520, .width = 3375, .height = 285,
         .tabIndex = 15, .dataField = "图书类别", .maxLength = 8},
        {.kind = Kind::Label, .name = "lblLabels", .index = 8, .left = 360, .top = 2865, .width = 1815, .height = 255,
         .caption = "内容简介:", .tabIndex = 16},
        {.kind = Kind::TextBox, .name = "txtFields", .index = 8, .left = 2280, .top = 2835, .width = 4095, .height = 900,
         .tabIndex = 17, .dataField = "内容简介", .multiLine = true, .scrollBars = ScrollBars::Vertical},

        {.kind = Kind::Button, .name = "cmdAdd", .left = 1320, .top = 4005, .width = 975, .height = 300,
         .caption = "添加(&A)", .tabIndex = 18},
        {.kind = Kind::Button, .name = "cmdDelete", .left = 2400, .top = 4005, .width = 975, .height = 300,
         .caption = "删除(&D)", .tabIndex = 19},
        {.kind = Kind::Button, .name = "cmdRefresh", .left = 3480, .top = 4005, .width = 975, .height = 300,
         .caption = "刷新(&R)", .tabIndex = 20},
        {.kind = Kind::Button, .name = "cmdUpdate", .left = 4560, .top = 4005, .width = 975, .height = 300,
         .caption = "更新(&U)", .tabIndex = 21},
    };
    // clang-format on
    return table;
}

} // namespace

Form2::Form2(QObject *parent)
    : FormObject(QStringLiteral("Form2"), parent)
{
}

// Labels and boxes share one name each and are told apart by index: label i describes box i. Label
// i has tab index 2i and its box 2i + 1, so each label stands directly before its box, and the
// buttons follow from 18. A new field needs both entries with the same index, and the tab indexes
// after it move up by two.
std::span<const ControlDesign> Form2::design()
{
    return designTable();
}

// Set to dock, unlike the browse window's navigator. Its top of 3240 would otherwise lie across
// the 内容简介 box, which reaches from 2835 to 3735.
const NavigatorDesign &Form2::data1Design()
{
    static const NavigatorDesign data1{
        .left = 0, .top = 3240, .width = 5520, .height = 345, .dockBottom = true, .caption = "数据控件 Data1"};
    return data1;
}

QLabel *Form2::lblLabels(int index) const
{
    // An index out of range gives null instead of reading past the array. The test for negative
    // values must come before the cast, which would turn -1 into a huge number.
    return index >= 0 && index < int(m_lblLabels.size()) ? m_lblLabels[size_t(index)].data() : nullptr;
}

// Returns a plain QWidget because the boxes are not all of one class: the multi-line one is no
// QLineEdit.
QWidget *Form2::txtFields(int index) const
{
    return index >= 0 && index < int(m_txtFields.size()) ? m_txtFields[size_t(index)].data() : nullptr;
}

QPushButton *Form2::cmdAdd() const { return m_cmdAdd; }
QPushButton *Form2::cmdDelete() const { return m_cmdDelete; }
QPushButton *Form2::cmdRefresh() const { return m_cmdRefresh; }
QPushButton *Form2::cmdUpdate() const { return m_cmdUpdate; }
RecordNavigator *Form2::Data1() const { return m_data1; }

// The order matters: the controls are built first, then looked up by name and index, then bound to
// the navigator. The handlers are attached here too, before windowLoaded() opens the data, so
// notices raised while opening already reach them.
std::unique_ptr<FormWindow> Form2::createWindow()
{
    auto window = std::make_unique<FormWindow>();
    window->setWindowTitle(QStringLiteral("图书管理-数据窗体 Kestrow 2007.1."));
    FormBuilder builder(window->clientArea());
    builder.build(design());
    // The array's size sets the count, so the design table must hold a label and a box for each
    // index up to it; the event filter further down is installed on these boxes without a null
    // test.
    for (size_t i = 0; i < m_txtFields.size(); ++i) {
        m_lblLabels[i] = builder.control<QLabel>("lblLabels", int(i));
        m_txtFields[i] = builder.control("txtFields", int(i));
    }
    m_cmdAdd = builder.control<QPushButton>("cmdAdd");
    m_cmdDelete = builder.control<QPushButton>("cmdDelete");
    m_cmdRefresh = builder.control<QPushButton>("cmdRefresh");
    m_cmdUpdate = builder.control<QPushButton>("cmdUpdate");

    m_data1 = data1Design().create(*window, builder, design());

    // The handlers can throw data errors, and an exception must not travel through Qt's event
    // loop. Connecting through ErrorReporter instead of plain connect() deals with that.
    auto click = [this](QPushButton *button, void (Form2::*handler)()) {
        ErrorReporter::connect(button, &QPushButton::clicked, this, handler);
    };
    click(m_cmdAdd, &Form2::cmdAdd_Click);
    click(m_cmdDelete, &Form2::cmdDelete_Click);
    click(m_cmdRefresh, &Form2::cmdRefresh_Click);
    click(m_cmdUpdate, &Form2::cmdUpdate_Click);
    // The navigator runs its notices' handlers inside the unhandled-error boundary itself.
    m_data1->setErrorHandler([this](std::int16_t &dataErr, std::int16_t &response) { Data1_Error(dataErr, response); });
    m_data1->setRepositionHandler([this] { Data1_Reposition(); });
    m_data1->setValidateHandler([this](std::int16_t &action, std::int16_t &save) { Data1_Validate(action, save); });

    // The status line says what was just done and how to take it back.
    window->statusBar()->setObjectName(QStringLiteral("statusLine"));
    window->statusBar()->setAccessibleName(QStringLiteral("状态"));
    // The window is the parent and so deletes the action.
    auto *undoKey = new QAction(QStringLiteral("撤销"), window.get());
    undoKey->setObjectName(QStringLiteral("undoKey"));
    undoKey->setShortcut(QKeySequence::Undo);
    // Works wherever the focus is in this window, unless the focused box claims the key first;
    // eventFilter() decides about that.
    undoKey->setShortcutContext(Qt::WindowShortcut);
    ErrorReporter::connect(undoKey, &QAction::triggered, this, [this] { undo(); });
    // A shortcut only fires once its action has been added to a widget.
    window->addAction(undoKey);
    for (const auto &box : m_txtFields)
        box->installEventFilter(this);
    // After a save the deletion is no longer the latest step, and Ctrl+Z should take back the
    // save.
    connect(m_data1, &RecordNavigator::saved, this, [this] { m_deleted.reset(); });
    return window;
}

void Form2::windowLoaded()
{
    m_data1->open();
}

// The first box may be missing if the window has not been built or is gone; the focus is then left
// alone.
void Form2::windowShown()
{
    if (QWidget *first = txtFields(0))
        first->setFocus();
}

void Form2::windowUnloading()
{
    if (m_data1)
        m_data1->close();
}

void Form2::cmdAdd_Click()
{
    m_data1->recordset().addNew();
}

// If deleteRecord() throws, neither the remembered deletion nor the status line has been touched,
// so an earlier deletion can still be undone.
void Form2::cmdDelete_Click()
{
    Recordset &records = m_data1->recordset();
    // Key and title are read while the book still exists. A key of 0 stands for no stored book:
    // there is no title to read then, nothing to remember and nothing to report.
    const std::int64_t key = m_data1->currentKey();
    const QString title = key ? records.fieldText(QStringLiteral("图书名称")) : QString();
    records.deleteRecord();
    // Ctrl+Z is promised only where the history holds what it needs to bring the book back.
    if (key && m_data1->history().kept()) {
        // Only one deletion is remembered; deleting a second book replaces the first.
        m_deleted = Deleted{key, title};
        setStatus(QStringLiteral("已删除《%1》。按 Ctrl+Z 撤销。").arg(title));
    } else if (key) {
        setStatus(QStringLiteral("已删除《%1》。这个图书数据库没有修改记录，删除不能撤销。").arg(title));
    }
    // Leaves the deleted book only after the undo details are stored, so they are in place even if
    // this move fails.
    m_data1->recordset().moveNext();
}

// Takes back one step per key press: a remembered deletion if there is one, otherwise the last
// save.
void Form2::undo()
{
    if (m_deleted) {
        // A copy, because a saved signal during restoreDeleted() would reset m_deleted while the
        // title is still needed for the message.
        const Deleted deleted = *m_deleted;
        if (m_data1->restoreDeleted(deleted.key)) {
            m_deleted.reset();
            setStatus(QStringLiteral("已恢复《%1》。").arg(deleted.title));
        }
        // Returns even if the book could not be restored, so the same key press does not go on to
        // undo a save. The deletion stays remembered and can be tried again.
        return;
    }
    // Having nothing to undo is no error: it gets a line in the status bar, not a message box.
    if (!m_data1->canUndoSave()) {
        setStatus(ErrorCatalog::text(ErrorCatalog::NothingToUndo));
        return;
    }
    // If this throws, the success message below is not shown.
    m_data1->undoLastSave();
    setStatus(QStringLiteral("已撤销上一次保存。"));
}

void Form2::setStatus(const QString &text)
{
    // Without a window the text is dropped. No timeout is given, so a message stays until another
    // replaces it.
    if (FormWindow *w = window())
        w->statusBar()->showMessage(text);
}

QString Form2::statusText() const
{
    FormWindow *w = window();
    // An empty string can mean either that there is no window or that no message is showing.
    return w ? w->statusBar()->currentMessage() : QString();
}

// Before Qt runs a shortcut it offers the key to the focused widget as a ShortcutOverride event,
// and a widget that accepts it gets the key instead. Stopping the event here keeps an unchanged
// box from claiming Ctrl+Z. A box with typing to take back receives the event as usual and undoes
// its own text first.
bool Form2::eventFilter(QObject *watched, QEvent *event)
{
    // A box takes Ctrl+Z for itself; only while it has typing of its own to take back.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Undo)) {
        // Stays false for a widget of any other class, so there the window's undo runs.
        bool own = false;
        if (auto *line = qobject_cast<QLineEdit *>(watched))
            own = line->isUndoAvailable();
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(watched))
            own = plain->document()->isUndoAvailable();
        if (!own)
            return true; // not accepted: the window's undo key runs
    }
    return FormObject::eventFilter(watched, event);
}

void Form2::cmdRefresh_Click()
{
    m_data1->refresh();
}

// After saving, makes the record just written the current one, which matters for a new book, as it
// was not the current record before.
void Form2::cmdUpdate_Click()
{
    m_data1->updateRecord();
    // Both names refer to the same recordset. The bookmark is fetched only after the update, since
    // it must name the record that update wrote, and is held in a local variable across the move.
    Recordset &target = m_data1->recordset();
    Recordset &source = m_data1->recordset();
    const QByteArray bookmark = source.lastModified();
    target.goToBookmark(bookmark);
}

// Both arguments are references into the navigator's notice. dataErr is only read, to look up the
// text; the 0 in response goes back as this form's answer.
void Form2::Data1_Error(std::int16_t &dataErr, std::int16_t &response)
{
    MessageBox::show(QStringLiteral("数据错误事件命中错误：") + m_data1->errorText(dataErr), 0);
    response = 0;
}

void Form2::Data1_Reposition()
{
    // Ends the hourglass that Data1_Validate() sets. It stands outside the try block, so the
    // pointer is restored even if reading the position fails.
    MousePointer::set(MousePointer::Default);
    // From here on the data errors of these steps are passed over: the caption then stays as
    // it was. Anything else (no memory, a fault of ours) goes on to the error boundary.
    try {
        // Positions count from 0 and the caption from 1: the first record shows as 记录：1.
        const std::int32_t position = m_data1->recordset().absolutePosition();
        if (position == std::numeric_limits<std::int32_t>::max())
            return; // position + 1 overflows 32 bits
        m_data1->setCaption(QStringLiteral("记录：") + QString::number(position + 1));
    } catch (const Error &) {
    }
}

// Both arguments are left as they came, so the navigator's own choice of action and saving stands;
// only the pointer changes until Data1_Reposition() sets it back.
void Form2::Data1_Validate(std::int16_t &, std::int16_t &)
{
    MousePointer::set(MousePointer::Hourglass);
}

} // namespace vantrel
