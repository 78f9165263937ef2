#include "data/SqliteChangeWatch.h"

namespace vantrel {

SqliteChangeWatch::SqliteChangeWatch(Database &db)
    : m_version(db.prepare(QStringLiteral("PRAGMA data_version"))), m_last(version())
{
}

qint64 SqliteChangeWatch::version()
{
    m_version.reset();
    const qint64 v = m_version.step() ? m_version.int64(0) : 0;
    m_version.reset(); // holds no read lock between checks
    return v;
}

bool SqliteChangeWatch::changed(std::int64_t)
{
    const qint64 now = version();
    const bool moved = now != m_last;
    m_last = now;
    return moved;
}

} // namespace vantrel
