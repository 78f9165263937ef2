#include "data/PagedRead.h"
#include "data/BookHistory.h"
#include "data/BookSchema.h"

namespace vantrel {

PagedRead::PagedRead(Database &db, Mode mode)
    : m_db(db)
{
    // A read begun inside a transaction is part of it: its pages could not be short anyway.
    if (mode != Mode::Pages || db.engine() != Engine::Sqlite || db.inTransaction()) {
        m_snapshot.emplace(db, Database::Transaction::Kind::Read);
        return;
    }
    m_version = db.prepare(QStringLiteral("PRAGMA data_version"));
    // Every save, addition and deletion adds to the history (the file's own triggers), and
    // every addition and deletion moves the row count; a fold of the log moves neither. A file
    // without the history has only data_version, and a fold there counts as a change.
    if (db.hasTable(BookHistory::table()))
        m_signature = db.prepare(BookSchema::counterKept(db)
                                     ? QStringLiteral(R"sql(SELECT (SELECT max("序号") FROM "图书修改记录"), (SELECT "行数" FROM "图书记录表_行数"))sql")
                                     : QStringLiteral(R"sql(SELECT (SELECT max("序号") FROM "图书修改记录"), NULL)sql"));
}

PagedRead::Signature PagedRead::signature()
{
    if (!m_signature)
        return {};
    const Statement::Reset run(*m_signature);
    m_signature->step();
    return {m_signature->value(0), m_signature->value(1)};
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
        if (!m_last)
            m_first = signature();
        else if (version != *m_last && !m_changed)
            m_changed = !m_signature || signature() != m_first;
        m_last = version;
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
