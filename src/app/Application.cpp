/*
 * Creates the program's windows on first request, gives the two record windows a shared menu bar,
 * runs its commands and decides when the program ends. The signals of a window drive this: loaded
 * builds the menu, and unloaded leads to formUnloaded(), which quits once none of the windows is
 * visible. Commands that touch the books go through the navigator of the window they were chosen
 * in, so that window travels with them as owner or chosenIn. Backups run in m_backups and report
 * back through its finished signal; a restore runs here, between saving the open edits and
 * refreshing both windows.
 */
#include "app/Application.h"
#include "app/ImportDialog.h"
#include "app/SheetExport.h"

#include "report/DataReport1.h"
#include "forms/ErrorReporter.h"
#include "windows/Form1.h"
#include "windows/Form2.h"
#include "forms/FormWindow.h"
#include "forms/MessageBox.h"
#include "forms/WaitCursor.h"
#include "app/BackgroundBackup.h"
#include "core/DatabasePath.h"
#include "core/Error.h"
#include "data/BackupFolder.h"
#include "data/BookBackup.h"
#include "data/DatabaseLocation.h"
#include "navigator/RecordNavigator.h"
#include "navigator/Recordset.h"
#include "report/DocumentOutput.h"
#include "report/LabelSheet.h"
#include "report/OutputDialog.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QLocale>
#include <QStatusBar>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace vantrel {

Application::Application() : m_backups(std::make_unique<BackgroundBackup>())
{
    // Connected before any backup can start, so no result is missed. The signal is emitted from a
    // queued call on the window's thread, which is why the handler may touch status bars and open
    // a box.
    connect(m_backups.get(), &BackgroundBackup::finished, this,
            [this](const QString &made, const QString &warning, bool daily) {
                // The day's own backup says only what went wrong, in a plain line: the clerk is
                // at work. 备份… was asked for: it answers in a box either way.
                if (daily) {
                    if (!warning.isEmpty())
                        showStatus(warning);
                } else {
                    // An empty made means the backup failed, and then warning holds the reason.
                    showStatus(made.isEmpty() ? warning : made);
                    MessageBox::show(made.isEmpty() ? warning : made);
                }
            });
}

// Members are destroyed in reverse order of declaration, so m_backups goes first and joins a
// running backup while the windows still exist. The definition has to stand where the types held
// by the unique_ptr members are complete.
Application::~Application() = default;

Form1 &Application::form1()
{
    if (!m_form1) {
        m_form1 = std::make_unique<Form1>();
        // Done before the caller gets the reference, so the signals are connected by the time it
        // first shows the window.
        adopt(*m_form1);
    }
    return *m_form1;
}

Form2 &Application::form2()
{
    if (!m_form2) {
        m_form2 = std::make_unique<Form2>();
        adopt(*m_form2);
        // Qt runs slots in the order they were connected. This one comes after the one made in
        // adopt(), so the menu bar with its Tools menu is already there when addLabelCommand()
        // looks for it.
        connect(m_form2.get(), &FormObject::loaded, this, [this] { addLabelCommand(*m_form2); });
    }
    return *m_form2;
}

DataReport1 &Application::dataReport1()
{
    if (!m_report) {
        // The reference is filled before the initialisation runs, so the initialisation
        // reaches this instance through it.
        m_report = std::make_unique<DataReport1>();
        // The report is not passed to adopt(): it gets no menu bar, but its closing still has to
        // count towards the end of the program.
        connect(m_report.get(), &FormObject::unloaded, this, &Application::formUnloaded);
        m_report->DataReport_Initialize([this]() -> DataReport1 & { return dataReport1(); });
    }
    return *m_report;
}

void Application::adopt(FormObject &form)
{
    connect(&form, &FormObject::loaded, this, [this](FormObject *f) { addMenuBar(*f); });
    connect(&form, &FormObject::unloaded, this, &Application::formUnloaded);
}

void Application::addMenuBar(FormObject &form)
{
    auto *bar = new QMenuBar(form.window());
    QMenu *menu = bar->addMenu(QStringLiteral("图书管理"));
    menu->setObjectName(QStringLiteral("Vantrel"));
    // The actions can outlast the form object; the QPointer turns null when it is destroyed, and
    // the commands below test for that.
    QPointer<FormObject> owner(&form);
    // Builds one action owned by parent. Commands may throw, so they are connected through
    // ErrorReporter and not with a plain connect, since an exception must not escape into Qt's
    // event loop.
    auto entry = [this](QWidget *parent, const QString &name, const QString &caption, auto command) {
        auto *action = new QAction(caption, parent);
        action->setObjectName(name);
        ErrorReporter::connect(action, &QAction::triggered, this, command);
        return action;
    };
    menu->addAction(entry(menu, QStringLiteral("DataCtrl"), QStringLiteral("数据控件"), [this] { DataCtrl(); }));
    menu->addAction(entry(menu, QStringLiteral("DataWin"), QStringLiteral("数据窗体"), [this] { DataWin(); }));
    menu->addAction(entry(menu, QStringLiteral("Exit"), QStringLiteral("退出"), [this, owner] {
        if (owner)
            Exit(*owner);
    }));
    bar->addAction(entry(bar, QStringLiteral("BookRep"), QStringLiteral("图书报表"), [this] { BookRep(); }));
    // Beyond the design's two menus: the safety net (on the window it was chosen in) and sheets.
    QMenu *tools = bar->addMenu(QStringLiteral("工具"));
    tools->setObjectName(QStringLiteral("Tools"));
    // Turns a navigator method into a menu command. The navigator is looked up when the entry is
    // chosen, not when the menu is built, and without one the entry does nothing.
    auto onNavigator = [owner](void (RecordNavigator::*command)()) {
        return [owner, command] {
            if (RecordNavigator *navigator = navigatorOf(owner))
                (navigator->*command)();
        };
    };
    tools->addAction(entry(tools, QStringLiteral("Backup"), QStringLiteral("备份…"), [this, owner] { Backup(owner); }));
    tools->addAction(entry(tools, QStringLiteral("Restore"), QStringLiteral("恢复…"), [this, owner] { Restore(owner); }));
    tools->addAction(entry(tools, QStringLiteral("DeletedBooks"), QStringLiteral("已删除的图书…"),
                           onNavigator(&RecordNavigator::showDeletedBooks)));
    tools->addAction(entry(tools, QStringLiteral("History"), QStringLiteral("修改记录…"),
                           onNavigator(&RecordNavigator::showHistory)));
    tools->addAction(entry(tools, QStringLiteral("ExportSheet"), QStringLiteral("导出…"), [owner] {
        SheetExport::run(owner ? owner->window() : nullptr);
    }));
    tools->addAction(entry(tools, QStringLiteral("ImportSheet"), QStringLiteral("导入…"), [owner] {
        ImportDialog::run(owner ? owner->window() : nullptr);
    }));
    form.window()->setMenuBar(bar);
}

// Accepts null: qobject_cast of a null pointer gives null, so callers may pass a window that was
// not created yet. The report has no navigator and gives null too.
RecordNavigator *Application::navigatorOf(FormObject *form)
{
    if (auto *browse = qobject_cast<Form1 *>(form))
        return browse->Data1();
    if (auto *entry = qobject_cast<Form2 *>(form))
        return entry->Data1();
    return nullptr;
}

// One action serves both the shortcut and the menu entry. Without a Tools menu the shortcut still
// works.
void Application::addLabelCommand(Form2 &form)
{
    auto *action = new QAction(QStringLiteral("打印本书价签…"), form.window());
    action->setObjectName(QStringLiteral("labels"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    action->setShortcutContext(Qt::WindowShortcut);
    ErrorReporter::connect(action, &QAction::triggered, this, [this] { currentBookLabels(); });
    form.window()->addAction(action); // the key works wherever the focus is in the window
    if (auto *tools = form.window()->findChild<QMenu *>(QStringLiteral("Tools"))) {
        tools->addSeparator();
        tools->addAction(action);
    }
}

void Application::currentBookLabels()
{
    Recordset &books = form2().Data1()->recordset();
    // A new record that is not saved yet is refused like a missing one, so labels are made only
    // from a stored book.
    if (!books.hasCurrent() || books.isNew())
        throw Error(ErrorCatalog::NoCurrentRecord);
    const LabelSheet::Label label{books.fieldText(QStringLiteral("图书号")), books.fieldText(QStringLiteral("图书名称")),
                                  books.fieldText(QStringLiteral("图书定价"))};
    const LabelSheet sheet;
    QWidget *window = form2().window();
    OutputDialog dialog(QStringLiteral("价签"),
                        QStringLiteral("“%1”（图书号 %2）的价签，每页 %3 张：").arg(label.title, label.number).arg(sheet.perPage()),
                        QStringLiteral("张数(&N)："), sheet.perPage(), 1, 9999, window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // One label repeated as often as asked: an answer of 30 gives a list of 30 equal entries. The
    // writer below holds its own copy of the list and leaves the title empty.
    const QList<LabelSheet::Label> labels(dialog.number(), label);
    const auto write = [labels](const QString &path, const ReportDocument::Progress &progress) {
        return LabelSheet::write(path, QString(), labels, progress);
    };
    // Printing and PDF export share the same writer and differ only in where the document goes. An
    // empty answer means there is nothing to tell the user.
    const QString said = dialog.choice() == OutputDialog::Choice::Print
                             ? DocumentOutput::print(window, QStringLiteral("价签"), write)
                             : DocumentOutput::exportPdf(window, QStringLiteral("价签.pdf"), write);
    if (!said.isEmpty())
        MessageBox::show(said);
}

void Application::start()
{
    form1().show();
    // Comes after show(), and only an open navigator has its location used, so a failed opening
    // schedules no daily backup.
    if (RecordNavigator *navigator = form1().Data1(); navigator && navigator->isOpen())
        m_backups->startDailyAfterFirstPaint(navigator->location());
    // A start whose window could not be shown leaves nothing loaded; then there is nothing to run.
    if (!form1().isLoaded())
        formUnloaded();
}

// Brings the browse window forward. The entry window is hidden, not unloaded, so it may stay
// loaded out of sight; formUnloaded() has to reckon with that.
void Application::DataCtrl()
{
    form1();
    form1().show();
    form2();
    form2().hide();
}

// The reverse switch, hiding first. For a moment neither window may be visible, but the test for
// the end hangs on the unloaded signal, so the gap alone does not end the program.
void Application::DataWin()
{
    form1();
    form1().hide();
    form2();
    form2().show();
}

// Unloads just the window whose menu was used. The program ends only if formUnloaded() then finds
// nothing visible.
void Application::Exit(FormObject &chosenIn)
{
    chosenIn.unload();
}

void Application::BookRep()
{
    dataReport1();
    dataReport1().show();
}

namespace {

// The file a window has open wins over the configured one, so backup and restore act on the books
// the user is looking at. With no navigator, or a closed one, the design path is resolved instead.
QString bookLocation(RecordNavigator *navigator)
{
    if (navigator && navigator->isOpen())
        return navigator->location();
    return DatabaseLocation::resolve(QString::fromLatin1(DatabasePath::designPath));
}

// Units are powers of 1024 with one decimal: 1536 bytes read as 1.5 kilobytes.
QString sizeText(qint64 bytes)
{
    return QLocale(QLocale::Chinese, QLocale::China).formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

void Application::Backup(FormObject *chosenIn)
{
    // Refused while any backup is running, the daily one included. Otherwise this returns at once,
    // and the outcome arrives later through the handler connected in the constructor.
    if (!m_backups->startNow(bookLocation(navigatorOf(chosenIn))))
        MessageBox::show(QStringLiteral("一份备份正在进行，请等它完成后再试。"));
    else
        showStatus(QStringLiteral("正在备份……"));
}

void Application::Restore(FormObject *chosenIn)
{
    const auto entries = BackupFolder().list();
    if (entries.empty()) {
        MessageBox::show(QStringLiteral("备份文件夹“%1”中还没有备份。").arg(BackupFolder::defaultDir()));
        return;
    }
    // Built in the order of entries, because the chosen text is turned back into an index into
    // that list.
    QStringList items;
    for (const auto &e : entries)
        items << QStringLiteral("%1（%2 本图书，%3）").arg(e.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))).arg(e.books).arg(sizeText(e.bytes));
    bool chosen = false;
    const QString item = QInputDialog::getItem(chosenIn ? chosenIn->window() : nullptr, QStringLiteral("恢复"),
                                               QStringLiteral("用哪一份备份中的图书替换现在的全部图书？"), items, 0, false, &chosen);
    if (!chosen)
        return;
    restoreFrom(entries[std::size_t(items.indexOf(item))].path, chosenIn);
}

void Application::restoreFrom(const QString &backup, FormObject *chosenIn)
{
    RecordNavigator *navigator = navigatorOf(chosenIn);
    const QString location = bookLocation(navigator);
    // Checked before the question is asked, since the question quotes the number of books in the
    // backup.
    const BookBackup::Checked checked = BookBackup::check(backup);
    if (MessageBox::choose(QStringLiteral("用备份中的 %1 本图书替换现在的全部图书吗？替换前会先把现在的图书另做一份备份。")
                               .arg(checked.books),
                           {QStringLiteral("恢复"), QStringLiteral("取消")}, 1, 1)
        != 0)
        return;
    // Typing on screen is saved first: the restore never drops it unasked.
    for (FormObject *f : {static_cast<FormObject *>(m_form1.get()), static_cast<FormObject *>(m_form2.get())}) {
        // Covers both windows, hidden or not. If saving throws, the restore has not begun and the
        // present books are still in place.
        RecordNavigator *n = navigatorOf(f);
        if (n && n->isOpen() && (n->recordset().hasCurrent() || n->recordset().isNew()))
            n->updateRecord();
    }
    BookBackup::Restored restored;
    try {
        // Lives only inside the try block, so it is destroyed before the handler runs and no
        // longer holds while the second question is on screen.
        const WaitCursor waiting;
        restored = BookBackup::restore(backup, location, BackupFolder::defaultDir(), false);
    } catch (const Error &e) {
        // Only the error about newer books can be overridden, and only by the first button; any
        // other error or answer is thrown on. The error's own closing question is cut off: a text
        // “A。确实要恢复吗？” keeps “A。” and gets “仍要恢复吗？” instead.
        if (e.number() != ErrorCatalog::BackupNewerBooks
            || MessageBox::choose(e.text().section(QStringLiteral("确实要恢复"), 0, 0) + QStringLiteral("仍要恢复吗？"),
                                  {QStringLiteral("仍要恢复"), QStringLiteral("取消")}, 1, 1)
                   != 0)
            throw;
        const WaitCursor waiting;
        restored = BookBackup::restore(backup, location, BackupFolder::defaultDir(), true);
    }
    // The books were replaced underneath the open windows, so both read them again, including the
    // one the command did not come from.
    for (FormObject *f : {static_cast<FormObject *>(m_form1.get()), static_cast<FormObject *>(m_form2.get())}) {
        if (RecordNavigator *n = navigatorOf(f); n && n->isOpen())
            n->refresh();
    }
    showStatus(QStringLiteral("已从备份恢复：恢复前 %1 本图书，恢复后 %2 本。").arg(restored.before).arg(restored.after));
}

void Application::showStatus(const QString &text)
{
    // Written to both windows, so the message is also there after switching to the hidden one.
    for (FormObject *f : {static_cast<FormObject *>(m_form1.get()), static_cast<FormObject *>(m_form2.get())}) {
        if (f && f->window())
            f->window()->statusBar()->showMessage(text);
    }
}

// Ends the program once no window is visible. Example: the entry window is hidden by DataCtrl()
// and the user closes the browse window; nothing is visible, so the entry window is unloaded here
// and the program quits.
void Application::formUnloaded()
{
    // Unloading a hidden window below emits unloaded and comes back here; m_ending stops that
    // nested call, and m_ended keeps the end from being announced twice.
    if (m_ending || m_ended)
        return;
    FormObject *forms[] = {m_form1.get(), m_form2.get(), m_report.get()};
    for (FormObject *f : forms)
        if (f && f->isVisible())
            return;
    // Nothing is visible any more: a hidden record window could never be reached again,
    // so it is unloaded too (its navigator saves on the way) and the application ends.
    m_ending = true;
    for (FormObject *f : forms) {
        if (!f || !f->isLoaded())
            continue;
        // Its edits could not be saved and the user went back to them: that window comes
        // back, and the application goes on.
        if (!ErrorReporter::guard([f] { f->unload(); })) {
            // Cleared before the window returns, so that closing it later runs the test for the
            // end again.
            m_ending = false;
            f->show();
            return;
        }
    }
    m_ending = false;
    // Set before the signal, so a receiver that asks hasEnded() already gets true.
    m_ended = true;
    emit ended();
    QCoreApplication::quit();
}

} // namespace vantrel
