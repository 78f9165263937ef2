/*
 * Puts the record set's operations on top of the navigator: a move passes its cursor step to the
 * navigator's move(), which settles the record being left, takes the step, refills the boxes and
 * raises the notice. Adding and deleting spell out that sequence themselves. Reads go straight to
 * the open cursor.
 */
#include "navigator/Recordset.h"
#include "core/Error.h"
#include "data/BookSchema.h"
#include "data/BookCursor.h"
#include "navigator/RecordNavigatorPrivate.h"

namespace vantrel {

// Each operation goes through the navigator for its notices.

void Recordset::addNew()
{
    BookCursor &e = d.forAction();
    // A save stopped or failed here throws, so the pending new record is never begun and the
    // edited one stays current.
    d.leave(e, RecordNavigator::ActionAddNew);
    e.addNew();
    d.fillBoxes();
    d.currentNotice();
}

void Recordset::deleteRecord()
{
    BookCursor &e = d.forAction();
    if (!e.hasCurrent() && !e.isNew())
        throw Error(ErrorCatalog::NoCurrentRecord);
    // For a delete this raises the notice but saves nothing, whatever flag the handler returns.
    d.leave(e, RecordNavigator::ActionDelete);
    e.deleteRecord();
    d.fillBoxes();
}

void Recordset::moveFirst()
{
    d.move(RecordNavigator::ActionMoveFirst, [](BookCursor &e) { return e.moveFirst(); });
}

void Recordset::movePrevious()
{
    d.move(RecordNavigator::ActionMovePrevious, [](BookCursor &e) { return e.movePrevious(); });
}

void Recordset::moveNext()
{
    d.move(RecordNavigator::ActionMoveNext, [](BookCursor &e) { return e.moveNext(); });
}

void Recordset::moveLast()
{
    d.move(RecordNavigator::ActionMoveLast, [](BookCursor &e) { return e.moveLast(); });
}

void Recordset::goToBookmark(const QByteArray &bookmark)
{
    d.move(RecordNavigator::ActionBookmark, [&](BookCursor &e) { return e.goToBookmark(bookmark); });
}

std::int32_t Recordset::absolutePosition() const
{
    return d.open().position();
}

QByteArray Recordset::bookmark() const
{
    return d.open().bookmark();
}

QByteArray Recordset::lastModified() const
{
    return d.open().lastModified();
}

bool Recordset::isNew() const
{
    // Asks the cursor pointer directly, so a closed set answers false where open() would throw.
    return d.cursor && d.cursor->isNew();
}

bool Recordset::hasCurrent() const
{
    return d.cursor && d.cursor->hasCurrent();
}

QString Recordset::fieldText(const QString &column) const
{
    const int index = BookSchema::columns().indexOf(column);
    if (index < 0)
        throw Error(ErrorCatalog::ColumnMissing, {column, BookSchema::table()});
    return d.open().fieldText(index);
}

} // namespace vantrel
