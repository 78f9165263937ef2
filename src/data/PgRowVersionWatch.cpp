/*
 * Each check compares the row version just read with the one from the check before; a check for a
 * different key just sets a new baseline.
 */
#include "data/PgRowVersionWatch.h"
#include "data/Database.h"

namespace vantrel {

PgRowVersionWatch::PgRowVersionWatch(Database &db, const QString &table)
    : m_version(db.prepare(QStringLiteral("SELECT xmin::text FROM %1 WHERE %2 = ?1")
                               .arg(Database::quoteIdentifier(table), db.sql().key)))
{
}

bool PgRowVersionWatch::changed(std::int64_t key)
{
    QString now;
    {
        const Statement::Reset run(m_version);
        m_version.bind(1, qint64(key));
        if (m_version.step())
            now = m_version.text(0);
    }
    // A deleted row leaves now null, which differs from a version text, so it counts as a change.
    const bool moved = key == m_key && now != m_last;
    m_key = key;
    m_last = now;
    return moved;
}

} // namespace vantrel
