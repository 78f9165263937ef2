/*
 * Detects commits by other connections by comparing the file's data version with the one seen at
 * the previous check.
 */
#include "data/SqliteChangeWatch.h"

namespace vantrel {

// m_version must stay declared before m_last, whose starting value comes from running it.
SqliteChangeWatch::SqliteChangeWatch(Database &db)
    : m_version(db.prepare(QStringLiteral("PRAGMA data_version"))),
      m_last(version())
{
}

qint64 SqliteChangeWatch::version()
{
    const Statement::Reset run(m_version); // holds no read lock between checks
    return m_version.step() ? m_version.int64(0) : 0;
}

bool SqliteChangeWatch::changed(std::int64_t)
{
    const qint64 now = version();
    const bool moved = now != m_last;
    // Versions 5, 6, 6 answer true, then false.
    m_last = now;
    return moved;
}

} // namespace vantrel
