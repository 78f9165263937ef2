#include "data/PagedRead.h"

namespace vantrel {

PagedRead::PagedRead(Database &db, Mode mode)
    : m_db(db)
{
    // A read begun inside a transaction is part of it: its pages could not be short anyway.
    if (mode == Mode::Pages && db.engine() == Engine::Sqlite && !db.inTransaction())
        m_version = db.prepare(QStringLiteral("PRAGMA data_version"));
    else
        m_snapshot.emplace(db, Database::Transaction::Kind::Read);
}

void PagedRead::page(const std::function<void()> &read)
{
    if (m_snapshot) {
        read();
        return;
    }
    Database::Transaction transaction(m_db, Database::Transaction::Kind::Read);
    {
        // First in the transaction, so it is the version this page reads.
        const Statement::Reset run(*m_version);
        m_version->step();
        const qint64 version = m_version->int64(0);
        if (!m_first)
            m_first = version;
        else if (version != *m_first)
            m_changed = true;
    }
    read();
    transaction.commit();
}

void PagedRead::finish()
{
    if (m_snapshot)
        m_snapshot->commit();
}

} // namespace vantrel
