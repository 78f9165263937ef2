/*
 * Saves a record's edits and, when the save is refused, lets the user decide how to go on. save()
 * tries the cursor and sorts a failure into a conflict, a deleted book or a refused value, each
 * with its own message box. A settled conflict may send it round to try again; a choice to stay
 * with the record leaves as SaveStopped, which also halts the move or close that asked for the
 * save. Boxes are reached only through the callbacks in Boxes.
 */
#include "navigator/SaveSettler.h"
#include "core/Error.h"
#include "core/SaveStopped.h"
#include "data/BookCursor.h"
#include "data/BookSchema.h"
#include "forms/MessageBox.h"

#include <QStringList>
#include <algorithm>

namespace vantrel {

namespace {

QString asInBox(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("（空）") : ErrorCatalog::shortened(text);
}

bool differs(const QVariant &a, const QVariant &b)
{
    // The null test comes first so that a null and an empty text count as different even if both
    // read as the same text.
    return a.isNull() != b.isNull() || BookSchema::text(a) != BookSchema::text(b);
}

bool isEdited(const SaveSettler::Edits &edits, int column)
{
    return std::any_of(edits.begin(), edits.end(), [column](const auto &edit) { return edit.first == column; });
}

std::vector<int> allColumns()
{
    std::vector<int> all(std::size_t(BookSchema::columns().size()));
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    return all;
}

} // namespace

// The column is looked up by the error's first argument; -1 means another kind of error, or a name
// that is not a column.
int SaveSettler::refusedColumn(const Error &error)
{
    if (error.number() != ErrorCatalog::ValueRefused && error.number() != ErrorCatalog::CharacterRefused)
        return -1;
    return int(BookSchema::columns().indexOf(error.args().value(0)));
}

SaveSettler::Outcome SaveSettler::save(BookCursor &cursor, const Edits &edits, const Boxes &boxes, When when)
{
    // A conflict whose fields all agree again by the time they are read (the other clerk took
    // their change back) is tried again without a box, a few times.
    int quietTries = 0;
    // Only a conflict leads to another round; every other path returns or throws.
    for (;;) {
        try {
            cursor.save(edits);
            return Outcome::Saved;
        } catch (const SaveStopped &) {
            throw;
        } catch (const Error &error) {
            if (error.number() == ErrorCatalog::ChangedByOtherUser) {
                const Step step = settleConflict(cursor, edits, boxes, when, error);
                if (step == Step::Saved)
                    return Outcome::Saved;
                if (step == Step::Dropped)
                    return Outcome::Discarded;
                // Three quiet rounds are tried again; the fourth passes the conflict error on, so
                // the loop cannot spin without the user.
                if (step == Step::Quietly && ++quietTries > 3)
                    throw;
                continue;
            }
            if (error.number() == ErrorCatalog::RecordDeleted)
                return settleDeleted(cursor, boxes, when, error);
            // settleRefused always ends by throwing SaveStopped, so the rethrow below serves
            // closing windows and errors that name no column.
            if (when == When::Working && refusedColumn(error) >= 0)
                settleRefused(cursor, boxes, error);
            throw;
        }
    }
}

SaveSettler::Step SaveSettler::settleConflict(BookCursor &cursor, const Edits &edits, const Boxes &boxes, When when,
                                              const Error &error)
{
    QVariantList now;
    // The row can vanish between the refused save and this read; it is then settled as a deleted
    // book.
    if (!cursor.readStored(now))
        return settleDeleted(cursor, boxes, when, Error(ErrorCatalog::RecordDeleted)) == Outcome::Saved ? Step::Saved
                                                                                                        : Step::Dropped;
    const QVariantList &read = cursor.valuesAsRead();
    const bool elsewhere = cursor.readElsewhere();
    // Where a key may have passed to another book, any change of the row counts, and so does
    // the book number anywhere: the box then shows them too, edited or not.
    const bool wholeRow = elsewhere || !cursor.table().keysNeverReused();
    std::vector<int> fields;
    QStringList lines;
    for (int c = 0; c < int(now.size()); ++c) {
        const bool changed = differs(now[c], read.value(c));
        const bool edited = isEdited(edits, c);
        // Example: the user edited column 3 and another clerk changed 3 and 5. Normally only 3 is
        // listed; with wholeRow, 5 is too. A changed column 0 is listed in either case, and after
        // reading elsewhere each edited column is listed even if its value agrees.
        if (!((edited && (changed || elsewhere)) || (changed && (c == 0 || wholeRow))))
            continue;
        fields.push_back(c);
        lines << QStringLiteral("“%1”\n    您读出的：%2\n    现在保存的：%3\n    您输入的：%4")
                     .arg(BookSchema::columns().at(c), asInBox(BookSchema::text(read.value(c))),
                          asInBox(BookSchema::text(now[c])), asInBox(boxes.shown(c)));
    }
    if (fields.empty())
        return Step::Quietly;
    const QString list = lines.join(QStringLiteral("\n"));
    const QString text = elsewhere ? Error(ErrorCatalog::ConflictInOtherFile, {cursor.table().database().path(), list}).text()
                                   : Error(ErrorCatalog::ConflictBox, {list}).text();
    // The order must match the button texts below, since the choice is compared as an index.
    enum { KeepMine,
           TakeTheirs,
           Cancel };
    const int choice = MessageBox::choose(text, {QStringLiteral("保留我的更改"), QStringLiteral("采用对方的值"), QStringLiteral("取消")},
                                          Cancel, Cancel);
    // Leaves before rebase, so the values the save is guarded against stay as they were read.
    if (choice == Cancel)
        throw SaveStopped(error);
    // From here the save is guarded against what is stored now: a third clerk's change
    // meanwhile is caught again.
    cursor.rebase(elsewhere ? allColumns() : fields, now);
    if (choice == KeepMine)
        return Step::Again;
    // Taking the other side's values gives up only the listed fields. With edits in columns 2 and
    // 4 and a conflict in 2, box 2 is refilled while 4 keeps its typing and sets editsLeft, so
    // even a closing window stays open.
    bool editsLeft = false;
    for (int c = 0; c < int(now.size()); ++c) {
        const bool inConflict = std::find(fields.begin(), fields.end(), c) != fields.end();
        // Read elsewhere, the other boxes showed that database's book: they show this one's.
        if (inConflict || (elsewhere && !isEdited(edits, c)))
            boxes.refill(c, BookSchema::text(now[c]));
        else if (isEdited(edits, c))
            editsLeft = true;
    }
    if (when == When::Closing && !editsLeft)
        return Step::Dropped; // nothing left to keep the window for
    throw SaveStopped(error);
}

SaveSettler::Outcome SaveSettler::settleTypedAfterDelete(BookCursor &cursor, const Boxes &boxes, When when)
{
    return settleDeleted(cursor, boxes, when, Error(ErrorCatalog::RecordDeleted));
}

SaveSettler::Outcome SaveSettler::settleDeleted(BookCursor &cursor, const Boxes &boxes, When when, const Error &error)
{
    enum { SaveAsNew,
           Discard,
           Cancel };
    const int choice = MessageBox::choose(ErrorCatalog::text(ErrorCatalog::DeletedBox),
                                          {QStringLiteral("另存为新书"), QStringLiteral("放弃更改"), QStringLiteral("取消")},
                                          Cancel, Cancel);
    if (choice == Cancel)
        throw SaveStopped(error);
    if (choice == Discard)
        return Outcome::Discarded;
    // The whole book is gathered from what is shown, not just the edits, because no stored row is
    // left to supply the rest. Empty columns are left out.
    Edits values;
    for (int c = 0; c < int(BookSchema::columns().size()); ++c) {
        const QString shown = boxes.shown(c);
        if (!shown.isEmpty())
            values.emplace_back(c, shown);
    }
    try {
        cursor.saveAsNew(values); // a new book meets no other clerk's change
    } catch (const Error &failure) {
        // The new book's values can be refused too; while working, the user is taken to the box
        // concerned, and on closing the failure goes to the caller.
        if (when == When::Working && refusedColumn(failure) >= 0)
            settleRefused(cursor, boxes, failure);
        throw;
    }
    return Outcome::Saved;
}

// Never returns normally: either choice ends in SaveStopped, so the save is not repeated until the
// user acts again. Dropping the edit puts the cursor's value back into that one box, or empties it
// when no record is current; other edits stay.
void SaveSettler::settleRefused(BookCursor &cursor, const Boxes &boxes, const Error &error)
{
    enum { Amend,
           DropThisEdit };
    const int column = refusedColumn(error);
    const int choice = MessageBox::choose(Error(ErrorCatalog::RefusedBox, {error.text()}).text(),
                                          {QStringLiteral("返回修改"), QStringLiteral("放弃此项更改")}, Amend, Amend);
    if (choice == DropThisEdit && column >= 0)
        boxes.refill(column, cursor.hasCurrent() || cursor.isNew() ? cursor.fieldText(column) : QString());
    else if (column >= 0)
        boxes.focus(column);
    throw SaveStopped(error);
}

} // namespace vantrel
