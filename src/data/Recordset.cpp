/*
 * Turns recordset calls into work for the control's private part and its engine. Adding and
 * deleting first have the control leave the old record, and moves go through its move(), with an
 * action code naming the cause. The position, bookmark and field readers go straight to the engine
 * that open() returns.
 */
#include "Recordset.h"
#include "BookSchema.h"
#include "DataControl.h"
#include "DataControlPrivate.h"

namespace vantrel {

// Each operation goes through the navigator for its notices.

void Recordset::addNew()
{
    auto &d = *m_control.d;
    RecordsetEngine &e = d.open();
    d.leave(e, DataControl::ActionAddNew);
    e.addNew();
    d.fillBoxes();
    d.currentNotice();
}

void Recordset::deleteRecord()
{
    auto &d = *m_control.d;
    RecordsetEngine &e = d.open();
    // Checked before leave(), so a delete with nothing to delete fails before the control starts
    // leaving a record. A pending new record counts as deletable.
    if (!e.hasCurrent() && !e.isNew())
        throw VbError(ErrorCatalog::NoCurrentRecord);
    d.leave(e, DataControl::ActionDelete);
    e.deleteCurrent();
    d.fillBoxes();
}

void Recordset::moveFirst()
{
    m_control.d->move(DataControl::ActionMoveFirst, [](RecordsetEngine &e) { return e.moveFirst(); });
}

void Recordset::movePrevious()
{
    m_control.d->move(DataControl::ActionMovePrevious, [](RecordsetEngine &e) { return e.movePrevious(); });
}

void Recordset::moveNext()
{
    m_control.d->move(DataControl::ActionMoveNext, [](RecordsetEngine &e) { return e.moveNext(); });
}

void Recordset::moveLast()
{
    m_control.d->move(DataControl::ActionMoveLast, [](RecordsetEngine &e) { return e.moveLast(); });
}

void Recordset::setBookmark(const QByteArray &bookmark)
{
    m_control.d->move(DataControl::ActionBookmark, [&](RecordsetEngine &e) { return e.goTo(bookmark); });
}

std::int32_t Recordset::absolutePosition() const
{
    return m_control.d->open().position();
}

QByteArray Recordset::bookmark() const
{
    return m_control.d->open().bookmark();
}

QByteArray Recordset::lastModified() const
{
    return m_control.d->open().lastModified();
}

bool Recordset::isEditingNew() const
{
    // Looks at the engine pointer instead of calling open(), so without an engine the answer is
    // false.
    return m_control.d->engine && m_control.d->engine->isNew();
}

bool Recordset::hasCurrent() const
{
    return m_control.d->engine && m_control.d->engine->hasCurrent();
}

QString Recordset::fieldText(const QString &column) const
{
    const int index = BookSchema::columns().indexOf(column);
    // The engine answers index -1 with an empty text, so an unknown name has to be caught here.
    if (index < 0)
        throw VbError(ErrorCatalog::ColumnMissing, {column, BookSchema::table()});
    return m_control.d->open().fieldText(index);
}

} // namespace vantrel
