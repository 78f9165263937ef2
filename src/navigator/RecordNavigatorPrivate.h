#pragma once
#include "navigator/RecordNavigator.h"
#include "navigator/Recordset.h"
#include "navigator/SaveSettler.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QLabel;

namespace vantrel {

class ChangeFollower;
class Error;
class BookCursor;

// The navigator's logic, shared by RecordNavigator and its Recordset: the open record set, the
// bound boxes, leaving a record (saving its edits first) and the three notices.
class RecordNavigatorPrivate {
public:
    struct Binding {
        QPointer<QWidget> box;
        int column;
        bool dirty = false;
        QString filledFrom{}; // the stored value the box was filled with
    };
    using Edits = std::vector<std::pair<int, QString>>;

    explicit RecordNavigatorPrivate(RecordNavigator &navigator);
    ~RecordNavigatorPrivate();

    RecordNavigator &q;
    RecordNavigator::ErrorHandler errorHandler;
    RecordNavigator::RepositionHandler repositionHandler;
    RecordNavigator::ValidateHandler validateHandler;
    Recordset recordset;
    QLabel *caption = nullptr;
    std::unique_ptr<BookCursor> cursor;
    std::vector<Binding> bindings;
    bool filling = false;
    // The file at the path is no longer the one the record set has open, and the user has
    // been told: the next action reconnects.
    bool stale = false;
    int lastErrorNumber = 0;
    QString lastErrorText;
    std::unique_ptr<ChangeFollower> follower;
    bool othersPending = false; // others committed while the boxes held edits
    // The book on screen was deleted by another clerk, and the caption says so instead of
    // its number until a record becomes current again.
    bool deletedShown = false;
    QString captionBeforeDeleted;

    BookCursor &open() const; // throws ObjectNotSet when closed
    // The record set for an action that may write: still the file at the path, or, once the
    // user has been told it is not (FileReplaced), one reconnected to what the path holds now,
    // on the same record with the values as the user saw them and the boxes untouched.
    BookCursor &forAction();
    // A new record set on what the location holds now, standing where `e` stood.
    BookCursor &reconnect(BookCursor &e);
    // When the window becomes active: tells the user once when the file has left the path.
    // The tooltip: where the books live, and how others' saves reach the window.
    void describeWatch(const QString &location);
    void checkFile();
    bool showsRecord() const; // a stored or a pending new record is current

    static QString boxText(QWidget *box);
    static void setBoxText(QWidget *box, const QString &text);
    // Fills the box with a stored value and remembers the value.
    static void fill(Binding &binding, const QString &value);
    // The text a box makes of a value: a multi-line box shows line breaks and special spaces
    // its own way, a single-line box keeps every character.
    static QString shownAs(QWidget *box, const QString &value);
    // What to store for what the box holds now (`text`, not what it showed): the user's
    // changes, and what they did not touch as it was stored.
    static QString storedForm(const Binding &binding, const QString &shown, const QString &text);

    // The columns whose boxes were edited since they were filled and now differ.
    Edits edits() const;
    void fillBoxes();

    void errorNotice(const Error &error);
    void currentNotice();
    // The before-change notice as raised; returns the save flag as the handler left it.
    std::int16_t validateNotice(RecordNavigator::Action action, const Edits &changes);

    // The boxes as the settler of a refused save sees them.
    SaveSettler::Boxes boxes();
    Binding *bindingOf(int column);
    // Saves, settling with the user what stands in the way (SaveSettler); Discarded when they
    // dropped the edits, and the boxes then show what is stored.
    SaveSettler::Outcome save(BookCursor &e, const Edits &changes, SaveSettler::When when = SaveSettler::When::Working);
    // Raises the before-change notice; saves first when the flag is still set on return.
    void leave(BookCursor &e, RecordNavigator::Action action, SaveSettler::When when = SaveSettler::When::Working);
    // Says at once that the book on screen is gone (another clerk deleted it); the caption
    // comes back when a record becomes current or the set is opened again.
    void noteDeleted();
    // Typing into the boxes a deleted book left empty is kept, or dropped, only as the user
    // chooses in the deleted-book box; true when there was such typing to settle.
    bool settleTypedAfterDelete(BookCursor &e, SaveSettler::When when);
    void forgetDeleted();
    // Leaves the current record, then takes the step; the boxes follow what became current.
    void move(RecordNavigator::Action action, const std::function<bool(BookCursor &)> &step);
    void openOnFirstRecord(const RecordNavigator::Settings &settings); // throws
    void closeRecordset();                                             // the open set goes, saving nothing

    // Shows what other connections committed to the record on screen, unless its boxes hold
    // edits: the user's typing stays, and their save then meets the guard. False when the
    // check itself failed.
    bool followOthers();

    // Work the navigator starts itself reports our errors as error notices; anything else
    // goes on to the caller's boundary.
    void own(const std::function<void()> &work);
};

} // namespace vantrel
