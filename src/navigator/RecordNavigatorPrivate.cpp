#include "navigator/RecordNavigatorPrivate.h"
#include "navigator/ChangeFollower.h"
#include "data/DatabaseLocation.h"
#include "core/Error.h"
#include "core/SaveStopped.h"
#include "data/BookCursor.h"
#include "forms/ErrorReporter.h"
#include "forms/MessageBox.h"
#include "forms/WaitCursor.h"
#include "navigator/TextMerge.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

namespace vantrel {

RecordNavigatorPrivate::RecordNavigatorPrivate(RecordNavigator &navigator)
    : q(navigator),
      recordset(*this),
      follower(std::make_unique<ChangeFollower>(*this))
{
}

RecordNavigatorPrivate::~RecordNavigatorPrivate()
{
    follower->stop();
}

BookCursor &RecordNavigatorPrivate::open() const
{
    if (!cursor)
        throw Error(ErrorCatalog::ObjectNotSet);
    return *cursor;
}

BookCursor &RecordNavigatorPrivate::forAction()
{
    BookCursor &e = open();
    // A broken server connection was reported when it broke; what the user does next
    // connects again, and says so if the server is still away.
    if (e.table().database().connectionLost())
        return reconnect(e);
    if (e.table().database().stillAtPath()) {
        stale = false;
        return e;
    }
    if (!stale) {
        stale = true;
        throw Error(ErrorCatalog::FileReplaced, {e.table().database().path()});
    }
    return reconnect(e);
}

BookCursor &RecordNavigatorPrivate::reconnect(BookCursor &e)
{
    const WaitCursor waiting; // connecting again may wait on a server
    const RecordNavigator::Settings &settings = q.settings();
    auto fresh = std::make_unique<BookCursor>(DatabaseLocation::resolve(settings.databaseName), settings.recordSource,
                                              RecordNavigator::busyTimeoutMs);
    // Once the path named another file, or the server reached is another book list, what the
    // boxes hold was read from another database.
    fresh->takePlaceOf(e, stale || fresh->table().identity() != e.table().identity());
    cursor = std::move(fresh);
    describeWatch(cursor->table().database().path());
    follower->start();
    stale = false;
    return *cursor;
}

void RecordNavigatorPrivate::describeWatch(const QString &location)
{
    QString where = DatabaseLocation::describe(location);
    if (cursor && cursor->changesPolled())
        where += QStringLiteral("\n这个服务器连接收不到其他店员保存的通知：本窗口每 %1 秒检查一次当前这本书是否被别人改过。")
                     .arg(QString::number(ChangeFollower::intervalMs() / 1000.0, 'g', 3));
    q.setToolTip(where);
}

void RecordNavigatorPrivate::checkFile()
{
    if (!cursor || stale || cursor->table().database().stillAtPath())
        return;
    stale = true;
    errorNotice(Error(ErrorCatalog::FileReplaced, {cursor->table().database().path()}));
}

bool RecordNavigatorPrivate::showsRecord() const
{
    return cursor && (cursor->hasCurrent() || cursor->isNew());
}

QString RecordNavigatorPrivate::boxText(QWidget *box)
{
    if (auto *line = qobject_cast<QLineEdit *>(box))
        return line->text();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
        return plain->toPlainText();
    return QString();
}

void RecordNavigatorPrivate::setBoxText(QWidget *box, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(box)) {
        line->setText(text);
        line->setCursorPosition(0); // a value wider than its box shows from its start
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
        plain->setPlainText(text);
}

void RecordNavigatorPrivate::fill(Binding &binding, const QString &value)
{
    setBoxText(binding.box, value);
    binding.filledFrom = value;
}

QString RecordNavigatorPrivate::shownAs(QWidget *box, const QString &value)
{
    if (!qobject_cast<QPlainTextEdit *>(box))
        return value;
    QTextDocument asShown;
    asShown.setPlainText(value);
    return asShown.toPlainText();
}

QString RecordNavigatorPrivate::storedForm(const Binding &binding, const QString &shown, const QString &text)
{
    if (shown == binding.filledFrom)
        return text;
    const auto merged = TextMerge::apply(binding.filledFrom, shown, text);
    // Should kept and typed text side by side read differently from what the user sees, the
    // box's text is stored as it stands.
    return merged && shownAs(binding.box, *merged) == text ? *merged : text;
}

RecordNavigatorPrivate::Edits RecordNavigatorPrivate::edits() const
{
    Edits out;
    if (!showsRecord())
        return out;
    for (const Binding &b : bindings) {
        if (!b.box || !b.dirty)
            continue;
        const QString text = boxText(b.box);
        const QString shown = shownAs(b.box, b.filledFrom);
        if (text == shown)
            continue; // changed and changed back
        const QString value = storedForm(b, shown, text);
        if (value != cursor->fieldText(b.column))
            out.emplace_back(b.column, value);
    }
    return out;
}

void RecordNavigatorPrivate::fillBoxes()
{
    const bool has = showsRecord();
    filling = true;
    for (Binding &b : bindings) {
        if (b.box)
            fill(b, has ? cursor->fieldText(b.column) : QString());
        b.dirty = false;
    }
    filling = false;
}

void RecordNavigatorPrivate::errorNotice(const Error &error)
{
    lastErrorNumber = error.number();
    lastErrorText = error.text();
    std::int16_t number = std::int16_t(error.number());
    std::int16_t response = RecordNavigator::ResponseShowMessage;
    if (errorHandler)
        ErrorReporter::guard([&] { errorHandler(number, response); });
    if (response != 0)
        MessageBox::show(error.text());
}

void RecordNavigatorPrivate::currentNotice()
{
    forgetDeleted();
    if (repositionHandler)
        ErrorReporter::guard([&] { repositionHandler(); });
}

std::int16_t RecordNavigatorPrivate::validateNotice(RecordNavigator::Action action, const Edits &changes)
{
    std::int16_t code = action;
    std::int16_t saveFlag = changes.empty() ? 0 : RecordNavigator::SaveEdits;
    if (validateHandler)
        ErrorReporter::guard([&] { validateHandler(code, saveFlag); });
    return saveFlag;
}

RecordNavigatorPrivate::Binding *RecordNavigatorPrivate::bindingOf(int column)
{
    for (Binding &b : bindings) {
        if (b.box && b.column == column)
            return &b;
    }
    return nullptr;
}

SaveSettler::Boxes RecordNavigatorPrivate::boxes()
{
    SaveSettler::Boxes out;
    out.shown = [this](int column) {
        if (Binding *b = bindingOf(column))
            return boxText(b->box);
        // A column with no box here (the browse window shows seven) keeps what was read.
        return showsRecord() ? cursor->fieldText(column) : QString();
    };
    out.refill = [this](int column, const QString &stored) {
        if (Binding *b = bindingOf(column)) {
            filling = true;
            fill(*b, stored);
            b->dirty = false;
            filling = false;
        }
    };
    out.focus = [this](int column) {
        if (Binding *b = bindingOf(column)) {
            QWidget *box = b->box;
            box->activateWindow();
            box->setFocus(Qt::OtherFocusReason);
            // Once more after what follows: a hidden window shown again for its edit puts the
            // focus into its first box as it shows.
            QTimer::singleShot(0, box, [box] { box->setFocus(Qt::OtherFocusReason); });
        }
    };
    return out;
}

SaveSettler::Outcome RecordNavigatorPrivate::save(BookCursor &e, const Edits &changes, SaveSettler::When when)
{
    const bool wasNew = e.isNew();
    const std::optional<std::int64_t> before = e.currentKey();
    SaveSettler::Outcome outcome;
    try {
        outcome = SaveSettler::save(e, changes, boxes(), when);
    } catch (const Error &error) {
        if (error.number() == ErrorCatalog::FileReplaced)
            stale = true; // found under the write lock: the message is this one
        throw;
    }
    if (outcome == SaveSettler::Outcome::Discarded) {
        e.rereadCurrent();
        fillBoxes();
        if (!showsRecord())
            noteDeleted();
        return outcome;
    }
    fillBoxes();
    if (!changes.empty())
        emit q.saved();
    if (wasNew || e.currentKey() != before)
        currentNotice(); // the stored record is current now, with a position
    return outcome;
}

void RecordNavigatorPrivate::noteDeleted()
{
    if (!deletedShown)
        captionBeforeDeleted = q.caption();
    deletedShown = true;
    q.setCaption(RecordNavigator::deletedCaption());
}

void RecordNavigatorPrivate::forgetDeleted()
{
    if (!deletedShown)
        return;
    deletedShown = false;
    q.setCaption(captionBeforeDeleted);
}

bool RecordNavigatorPrivate::settleTypedAfterDelete(BookCursor &e, SaveSettler::When when)
{
    const bool typed = deletedShown && std::any_of(bindings.begin(), bindings.end(), [](const Binding &b) {
                           return b.box && b.dirty && !boxText(b.box).isEmpty();
                       });
    if (!typed)
        return false;
    const SaveSettler::Outcome outcome = SaveSettler::settleTypedAfterDelete(e, boxes(), when);
    fillBoxes();
    if (outcome == SaveSettler::Outcome::Saved) {
        emit q.saved();
        currentNotice(); // the new book is current, with a position
    }
    return true;
}

void RecordNavigatorPrivate::leave(BookCursor &e, RecordNavigator::Action action, SaveSettler::When when)
{
    if (!e.hasCurrent() && !e.isNew()) {
        if (action != RecordNavigator::ActionDelete)
            settleTypedAfterDelete(e, when);
        return;
    }
    const auto changes = edits();
    if (validateNotice(action, changes) != 0 && action != RecordNavigator::ActionDelete)
        save(e, changes, when);
}

void RecordNavigatorPrivate::move(RecordNavigator::Action action, const std::function<bool(BookCursor &)> &step)
{
    BookCursor &e = forAction();
    leave(e, action);
    bool became = false;
    try {
        became = step(e);
    } catch (const Error &error) {
        if (!e.hasCurrent() && !e.isNew()) {
            fillBoxes(); // the record shown has gone: its values do not stay on view
            if (error.number() == ErrorCatalog::RecordDeleted)
                noteDeleted();
        }
        throw;
    }
    fillBoxes();
    if (became)
        currentNotice();
}

void RecordNavigatorPrivate::openOnFirstRecord(const RecordNavigator::Settings &settings)
{
    const WaitCursor waiting; // connecting may wait on a lock or a server
    const QString location = DatabaseLocation::resolve(settings.databaseName);
    // The caption stays as designed; where the books live is told on hovering, even when opening fails.
    q.setToolTip(DatabaseLocation::describe(location));
    cursor = std::make_unique<BookCursor>(location, settings.recordSource, RecordNavigator::busyTimeoutMs);
    othersPending = false;
    forgetDeleted();
    // The first book before the watch: on a server, watching asks the table's facts. Others'
    // saves are followed whatever the first move meets.
    const auto follow = [&] {
        describeWatch(location);
        follower->start();
    };
    bool became = false;
    try {
        became = cursor->moveFirst();
    } catch (const Error &) {
        follow();
        throw;
    }
    fillBoxes();
    follow();
    if (became)
        currentNotice();
}

void RecordNavigatorPrivate::own(const std::function<void()> &work)
{
    try {
        const WaitCursor waiting; // gone before a message about a failure shows
        work();
    } catch (const SaveStopped &) {
        // Settled in its box: the user chose to stay with the record.
    } catch (const Error &error) {
        errorNotice(error);
    }
}

void RecordNavigatorPrivate::closeRecordset()
{
    follower->stop();
    cursor.reset();
}

bool RecordNavigatorPrivate::followOthers()
{
    if (!cursor || stale)
        return true;
    try {
        othersPending = cursor->othersChanged() || othersPending;
        const bool edited = std::any_of(bindings.begin(), bindings.end(), [](const Binding &b) { return b.dirty; });
        if (!othersPending || cursor->isNew())
            return true;
        if (edited) {
            // The typing stays; that the book itself is gone is said at once.
            QVariantList now;
            if (cursor->hasCurrent() && !deletedShown && !cursor->readStored(now))
                noteDeleted();
            return true;
        }
        othersPending = false;
        if (cursor->rereadCurrent()) {
            fillBoxes();
            if (!cursor->hasCurrent())
                noteDeleted();
        }
        return true;
    } catch (const Error &) {
        // Nobody asked for this check; what the user does next meets the same failure and
        // is told of it there.
        return false;
    }
}

} // namespace vantrel
