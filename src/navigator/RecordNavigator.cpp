/*
 * Implements a bar of record moves and the editing that goes with it, over a
 * RecordNavigatorPrivate that holds the cursor, the bound boxes and the handlers. bind() ties
 * boxes to columns, and typing marks a box dirty unless the code itself is filling it. Moves,
 * searches and restores run inside d->own(), while updateRecord() and close() look at d->edits()
 * to decide what must be saved. The find box, match list and history view come back in through
 * findRecord(), goToBook() and putInBox().
 */
#include "navigator/RecordNavigator.h"
#include "core/DatabasePath.h"
#include "core/Error.h"
#include "core/SaveStopped.h"
#include "data/BookSchema.h"
#include "data/BookCursor.h"
#include "forms/MessageBox.h"
#include "forms/ErrorReporter.h"
#include "navigator/DeletedBooksView.h"
#include "navigator/FindBox.h"
#include "navigator/HistoryView.h"
#include "navigator/RecordNavigatorPrivate.h"

#include <QEvent>
#include <algorithm>
#include <QTimer>

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace vantrel {

RecordNavigator::Settings RecordNavigator::designSettings()
{
    return {QStringLiteral("Access"), QString::fromLatin1(DatabasePath::designPath), BookSchema::table()};
}

RecordNavigator::RecordNavigator(QWidget *parent, const Settings &settings)
    : QWidget(parent),
      d(std::make_unique<RecordNavigatorPrivate>(*this)),
      m_settings(settings)
{
    setObjectName(QStringLiteral("Data1"));
    setFocusPolicy(Qt::NoFocus);
    // A docked bar lies over part of a box; what it covers must not show through its caption.
    setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Each move also has a key, alive wherever the focus is in the window; it clicks its button,
    // so it goes the buttons' way (edits saved, notices raised). None is an access key (Alt with
    // a letter) or a box's own: the boxes keep Ctrl+Home and Ctrl+End for the start and end of
    // their text, so first and last are Alt+Home and Alt+End.
    auto button = [this, layout](const char *name, const QString &text, const QString &spoken, QKeySequence key,
                                 void (Recordset::*step)()) {
        // Called once for each move, in the order the parts stand on the bar: two buttons, the
        // caption, two buttons.
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setAccessibleName(spoken);
        b->setToolTip(QStringLiteral("%1（%2）").arg(spoken, key.toString(QKeySequence::NativeText)));
        // A click leaves the focus in the box the user was typing in.
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        ErrorReporter::connect(b, &QToolButton::clicked, this, [this, step] {
            d->own([&] { (d->recordset.*step)(); });
        });
        // The action takes the button's name with "Key" added, as in moveFirstKey. click() does
        // nothing on a disabled button, so the key follows the button's state.
        auto *shortcut = new QAction(spoken, this);
        shortcut->setObjectName(QLatin1String(name) + QStringLiteral("Key"));
        shortcut->setShortcut(key);
        shortcut->setShortcutContext(Qt::WindowShortcut);
        connect(shortcut, &QAction::triggered, b, &QToolButton::click);
        // Adding the action to the bar makes its shortcut live and also puts it in the context
        // menu.
        addAction(shortcut);
        layout->addWidget(b);
    };
    button("moveFirst", QStringLiteral("|◀"), QStringLiteral("第一条记录"), QKeySequence(Qt::ALT | Qt::Key_Home),
           &Recordset::moveFirst);
    button("movePrevious", QStringLiteral("◀"), QStringLiteral("上一条记录"), QKeySequence(Qt::CTRL | Qt::Key_PageUp),
           &Recordset::movePrevious);
    d->caption = new QLabel(QStringLiteral("数据控件 Data1"), this);
    d->caption->setObjectName(QStringLiteral("caption"));
    d->caption->setFrameShape(QFrame::Panel);
    d->caption->setFrameShadow(QFrame::Sunken);
    d->caption->setIndent(4);
    // With its width ignored, a long caption is cut off and does not widen the bar; the stretch of
    // 1 gives it the space the buttons leave.
    d->caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    layout->addWidget(d->caption, 1);
    button("moveNext", QStringLiteral("▶"), QStringLiteral("下一条记录"), QKeySequence(Qt::CTRL | Qt::Key_PageDown),
           &Recordset::moveNext);
    button("moveLast", QStringLiteral("▶|"), QStringLiteral("最后一条记录"), QKeySequence(Qt::ALT | Qt::Key_End),
           &Recordset::moveLast);
    auto *find = new QAction(QStringLiteral("查找…"), this);
    find->setObjectName(QStringLiteral("findKey"));
    find->setShortcut(QKeySequence::Find);
    find->setShortcutContext(Qt::WindowShortcut);
    ErrorReporter::connect(find, &QAction::triggered, this, [this] { showFind(); });
    addAction(find);
    auto *history = new QAction(QStringLiteral("修改记录…"), this);
    history->setObjectName(QStringLiteral("historyKey"));
    history->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    history->setShortcutContext(Qt::WindowShortcut);
    ErrorReporter::connect(history, &QAction::triggered, this, [this] { showHistory(); });
    addAction(history);
    // No shortcut is set, so this one is reached from the context menu.
    auto *deleted = new QAction(QStringLiteral("已删除的图书…"), this);
    deleted->setObjectName(QStringLiteral("deletedBooks"));
    ErrorReporter::connect(deleted, &QAction::triggered, this, [this] { showDeletedBooks(); });
    addAction(deleted);
    // The bar's context menu: its moves, the find box and the history.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // A screen reader hears the bar by its role and the caption (the record number) as its text.
    setAccessibleName(QStringLiteral("记录导航"));
    setAccessibleDescription(d->caption->text());
}

// Defaulted here because unique_ptr needs the complete RecordNavigatorPrivate to delete it, and
// its header is included above.
RecordNavigator::~RecordNavigator() = default;

// An unknown column throws before anything is added, so no binding made here has a negative index;
// showsColumn() and putInBox() rely on that.
void RecordNavigator::bind(QWidget *box, const QString &column)
{
    const int index = BookSchema::columns().indexOf(column);
    if (index < 0)
        throw Error(ErrorCatalog::ColumnMissing, {column, m_settings.recordSource});
    d->bindings.push_back({.box = box, .column = index});
    const std::size_t slot = d->bindings.size() - 1;
    // Captures the position and not a reference, since later calls may grow the list and move its
    // elements.
    auto markDirty = [this, slot] {
        if (!d->filling)
            d->bindings[slot].dirty = true;
    };
    // A widget of another type is still bound, but no signal connected here marks it as edited.
    if (auto *line = qobject_cast<QLineEdit *>(box))
        connect(line, &QLineEdit::textChanged, this, markDirty);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
        connect(plain, &QPlainTextEdit::textChanged, this, markDirty);
    // A box bound after opening is filled at once, with empty text if no record is shown. The
    // filling flag keeps that from counting as an edit.
    if (d->cursor) {
        d->filling = true;
        RecordNavigatorPrivate::fill(d->bindings[slot], d->showsRecord() ? d->cursor->fieldText(index) : QString());
        d->filling = false;
    }
}

void RecordNavigator::open()
{
    if (d->cursor)
        return;
    d->own([this] { d->openOnFirstRecord(m_settings); });
    // If opening gave no cursor, the boxes are still refreshed, so that they do not keep old
    // contents.
    if (!d->cursor)
        d->fillBoxes();
}

// Returns normally only when the recordset is closed. Going back to the boxes throws SaveStopped,
// so a caller must not go on closing the window after it.
void RecordNavigator::close()
{
    if (!d->cursor)
        return;
    // An edit goes only by the user's choice: a save that fails here is offered again until
    // it is stored, the user discards it, or goes back to the boxes (the window then stays).
    for (;;) {
        try {
            d->leave(d->forAction(), ActionClose, SaveSettler::When::Closing);
            break;
        } catch (const SaveStopped &) {
            // Goes straight to the caller: no question is asked and the save is not tried again.
            throw;
        } catch (const Error &error) {
            // With no edits left there is nothing to lose, so the error does not hold up the
            // close.
            if (d->edits().empty())
                break;
            // Numbered in the order of the button texts below, because the answer is a position in
            // that list. Retry has no branch of its own: the loop simply goes round again.
            enum { Retry,
                   Discard,
                   Amend };
            const int refused = SaveSettler::refusedColumn(error);
            // Saving a refused value again cannot help: Enter goes back to the boxes then.
            const int choice = MessageBox::choose(Error(ErrorCatalog::UnsavedAtClose, {error.text()}).text(),
                                                  {QStringLiteral("重试"), QStringLiteral("放弃更改"), QStringLiteral("返回修改")},
                                                  refused >= 0 ? Amend : Retry, Amend);
            if (choice == Discard)
                break;
            // If column 3 was refused, `refused` is 3 and its box gets the focus. A negative value
            // means the error belongs to no column, and the focus stays where it is.
            if (choice == Amend) {
                if (refused >= 0)
                    d->boxes().focus(refused);
                throw SaveStopped(error);
            }
        }
    }
    // The cursor goes first, so that filling the boxes finds no record and empties them.
    d->closeRecordset();
    d->stale = false;
    d->fillBoxes();
}

bool RecordNavigator::isOpen() const
{
    return d->cursor != nullptr;
}

Recordset &RecordNavigator::recordset()
{
    d->open();
    return d->recordset;
}

// Edits are settled before the old set is dropped; if that throws, the set and the boxes stay as
// they were. The boxes are emptied before reopening, so a failed open does not leave old values on
// show. The new set starts on its first record, not on the one that was current.
void RecordNavigator::refresh()
{
    if (d->cursor)
        d->leave(d->forAction(), ActionClose);
    d->closeRecordset();
    d->stale = false;
    d->fillBoxes();
    d->openOnFirstRecord(m_settings);
}

void RecordNavigator::updateRecord()
{
    BookCursor &e = d->forAction();
    // Neither on a record nor on a new one: text typed after a deletion may still be settled, and
    // otherwise the error tells a deleted record from having none.
    if (!e.hasCurrent() && !e.isNew()) {
        if (d->settleTypedAfterDelete(e, SaveSettler::When::Working))
            return;
        throw Error(d->deletedShown ? ErrorCatalog::RecordDeleted : ErrorCatalog::NoCurrentRecord);
    }
    const auto changes = d->edits();
    // An answer of 0 refuses the update only if there are edits; without any, the call goes on to
    // save().
    if (d->validateNotice(ActionUpdate, changes) == 0 && !changes.empty()) {
        d->fillBoxes(); // the handler declined the edits
        return;
    }
    if (d->save(e, changes) == SaveSettler::Outcome::Discarded)
        throw SaveStopped(Error(ErrorCatalog::RecordDeleted)); // nothing left to update
}

bool RecordNavigator::event(QEvent *event)
{
    // The zero timer runs once the event loop is back, and Qt drops it if the navigator is
    // destroyed first. The guard is needed because the check runs as a timer callback, where an
    // exception must not pass through Qt.
    if (event->type() == QEvent::WindowActivate && d->cursor)
        QTimer::singleShot(0, this, [this] { ErrorReporter::guard([this] { d->checkFile(); }); }); // after the activation
    return QWidget::event(event);
}

// `done` is set on the last line of the body, so if the search or the move does not finish, the
// caller gets an empty Result and not a key that was never reached.
BookSearch::Result RecordNavigator::findRecord(const QString &field, const QString &text,
                                               BookSearch::Direction direction, const BookSearch::Progress &progress)
{
    BookSearch::Result result;
    bool done = false;
    d->own([&] {
        BookCursor &e = d->open();
        BookSearch &search = e.table().search();
        // Empty when there is no current record; the search then has no key to start from.
        std::optional<std::int64_t> from = e.currentKey();
        // A book stored by another connection since this set was read is not one of its rows:
        // passed over, as the set cannot show it until it is re-read.
        for (int tries = 0; tries < 1000; ++tries) {
            result = search.find(field, text, from, direction, progress);
            if (!result.key || e.holds(*result.key))
                break;
            // The search goes on from the key passed over: starting at 10, a hit on 14 that the
            // set lacks makes 14 the next start, and a held 17 ends the loop. Clearing the key
            // means that running out of tries reports no match.
            from = result.key;
            result.key.reset();
        }
        // A hit on the record already shown, such as a sole match found again after wrapping,
        // needs no move.
        if (result.key && *result.key != e.currentKey()) {
            const QByteArray bookmark = BookCursor::encodeKey(*result.key);
            d->move(ActionFind, [&](BookCursor &cursor) { return cursor.goToBookmark(bookmark); });
        }
        done = true;
    });
    return done ? result : BookSearch::Result{};
}

BookMatches::Outcome RecordNavigator::listMatches(const QString &field, const QString &text, std::int64_t cap,
                                                  const BookMatches::Batch &batch, const BookSearch::Progress &progress)
{
    // Reads the open table's database and not the recordset, and leaves the current record alone.
    // It runs outside d->own(), so what it throws reaches the caller.
    return BookMatches::list(d->open().table().database(), field, text, cap, batch, progress);
}

// Tells whether the set holds the key, not whether anything moved: it is also true for the record
// already current. MatchList shows its refresh hint on false.
bool RecordNavigator::goToBook(std::int64_t key)
{
    bool held = false;
    d->own([&] {
        BookCursor &e = d->open();
        held = e.holds(key);
        if (held && key != e.currentKey()) {
            const QByteArray bookmark = BookCursor::encodeKey(key);
            d->move(ActionFind, [&](BookCursor &cursor) { return cursor.goToBookmark(bookmark); });
        }
    });
    return held;
}

void RecordNavigator::showFind()
{
    // One box serves the navigator and is reused, so its last text is still there.
    if (!m_find)
        m_find = new FindBox(*this);
    m_find->open();
}

void RecordNavigator::showHistory()
{
    // A new view each time, as its entries are read in the constructor. That throws when no
    // history is kept, and then nothing is shown.
    auto *view = new HistoryView(*this);
    view->show();
}

void RecordNavigator::showDeletedBooks()
{
    auto *view = new DeletedBooksView(*this);
    view->show();
}

BookHistory &RecordNavigator::history()
{
    return d->open().table().history();
}

QString RecordNavigator::location() const
{
    return d->open().table().database().path();
}

std::int64_t RecordNavigator::currentKey() const
{
    // 0 stands both for a closed set and for no current record; HistoryView takes it to mean that
    // there is nothing to look up.
    return d->cursor ? d->cursor->currentKey().value_or(0) : 0;
}

bool RecordNavigator::showsColumn(const QString &column) const
{
    const int index = BookSchema::columns().indexOf(column);
    // A binding whose box is null does not count, so a column is shown only while it has a box.
    return std::any_of(d->bindings.begin(), d->bindings.end(),
                       [index](const RecordNavigatorPrivate::Binding &b) { return b.box && b.column == index; });
}

bool RecordNavigator::putInBox(const QString &column, const QString &text)
{
    const int index = BookSchema::columns().indexOf(column);
    // The first box bound to the column takes the text and the focus, and nothing is saved. False
    // means no box shows the column.
    for (const RecordNavigatorPrivate::Binding &b : d->bindings) {
        if (b.box && b.column == index) {
            RecordNavigatorPrivate::setBoxText(b.box, text); // an edit like typing: marks the box
            b.box->setFocus();
            return true;
        }
    }
    return false;
}

bool RecordNavigator::restoreDeleted(std::int64_t deletedKey)
{
    bool restored = false;
    d->own([&] {
        d->move(ActionBookmark, [&](BookCursor &e) {
            // Throwing inside the move keeps `restored` false when the deleted book is no longer
            // there to bring back.
            if (!e.restoreDeleted(deletedKey))
                throw Error(ErrorCatalog::DeletedBookGone);
            return true;
        });
        restored = true;
    });
    return restored;
}

bool RecordNavigator::canUndoSave() const
{
    return d->cursor && d->cursor->canUndoSave();
}

void RecordNavigator::undoLastSave()
{
    BookCursor &e = d->forAction();
    // Pairs of column index and old text, handed out by beginUndo() during the move and kept
    // outside it because the boxes are filled afterwards.
    std::vector<std::pair<int, QString>> edits;
    d->move(ActionBookmark, [&](BookCursor &cursor) {
        edits = cursor.beginUndo();
        return true;
    });
    // The old values go in as edits and are saved as any edit: a field someone changed since
    // brings up the conflict box, never an overwrite.
    for (const auto &[column, text] : edits)
        putInBox(BookSchema::columns().at(column), text);
    d->save(e, d->edits());
}

void RecordNavigator::setErrorHandler(ErrorHandler handler)
{
    d->errorHandler = std::move(handler);
}

void RecordNavigator::setRepositionHandler(RepositionHandler handler)
{
    d->repositionHandler = std::move(handler);
}

void RecordNavigator::setValidateHandler(ValidateHandler handler)
{
    d->validateHandler = std::move(handler);
}

QString RecordNavigator::caption() const
{
    return d->caption->text();
}

void RecordNavigator::setCaption(const QString &caption)
{
    d->caption->setText(caption);
    // Kept the same as the label, so a screen reader hears the caption now on show.
    setAccessibleDescription(caption);
}

QString RecordNavigator::errorText(int number) const
{
    // The last error's own text can say more than the general one, so it is used when the number
    // matches and the text is not empty. Any other number gets the catalogue's text.
    if (number == d->lastErrorNumber && !d->lastErrorText.isEmpty())
        return d->lastErrorText;
    return ErrorCatalog::text(number);
}

} // namespace vantrel
