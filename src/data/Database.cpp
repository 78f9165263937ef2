/*
 * Picks the engine class for a location and holds what both engines share: a per-connection cache
 * of yes/no answers, one postponed batch of questions that may fill it, and the transaction guard.
 * A transaction begun while none is open runs that batch first; a read begun inside an open one
 * joins it.
 */
#include "data/Database.h"
#include "data/PgDatabase.h"
#include "data/SqliteDatabase.h"

namespace vantrel {

Database::Database(const QString &path, Engine engine)
    : m_path(path),
      m_sql(SqlDialect::of(engine))
{
}

Database::~Database() = default;

std::unique_ptr<Database> Database::open(const QString &location, OpenMode mode, int busyTimeoutMs)
{
    if (isServer(location))
        return std::make_unique<PgDatabase>(location, mode, busyTimeoutMs);
    return std::make_unique<SqliteDatabase>(location, mode, busyTimeoutMs);
}

bool Database::isServer(const QString &location)
{
    return PgDatabase::isConnectionString(location);
}

bool Database::wouldOverwrite(const QString &location, const QString &file)
{
    return !isServer(location) && SqliteDatabase::isFileOrCompanion(file, location);
}

QString Database::quoteIdentifier(const QString &name)
{
    QString inner = name;
    // Doubling inner quotes keeps them from ending the name: a"b comes out as "a""b".
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

bool Database::once(const QString &question, const std::function<bool()> &ask)
{
    if (auto found = m_answers.constFind(question); found != m_answers.constEnd())
        return *found;
    if (m_later) {
        askNow(); // may answer this one with the rest
        if (auto found = m_answers.constFind(question); found != m_answers.constEnd())
            return *found;
    }
    // When ask() throws, nothing is stored, so the same question is asked again next time.
    const bool answer = ask();
    m_answers.insert(question, answer);
    return answer;
}

std::optional<bool> Database::answered(const QString &question) const
{
    if (auto found = m_answers.constFind(question); found != m_answers.constEnd())
        return *found;
    return std::nullopt;
}

void Database::askNow()
{
    if (!m_later)
        return;
    // Taken out while it runs: its own questions must not run it again. A failure leaves it
    // to run next time.
    std::function<void()> ask = std::move(m_later);
    // A moved-from std::function has an unspecified state; only this assignment makes the m_later
    // tests reliable while the batch runs.
    m_later = nullptr;
    try {
        ask();
    } catch (...) {
        // A batch that called askLater() before failing has already set a successor, which must
        // not be overwritten by the old one.
        if (!m_later)
            m_later = std::move(ask);
        throw;
    }
}

Error Database::missingTable(const QString &table) const
{
    if (engine() == Engine::Postgres)
        return Error(ErrorCatalog::ServerTableMissing, {table, path()});
    return Error(ErrorCatalog::TableMissing, {table, path()});
}

Error Database::missingColumn(const QString &column, const QString &table) const
{
    if (engine() == Engine::Postgres)
        return Error(ErrorCatalog::ServerColumnMissing, {column, table, path()});
    return Error(ErrorCatalog::ColumnMissing, {column, table});
}

bool Database::hasTable(const QString &table)
{
    Statement st = prepare(m_sql.hasTable);
    st.bind(1, table);
    return st.step();
}

QStringList Database::columnsOf(const QString &table)
{
    Statement st = prepare(m_sql.columnsOf);
    st.bind(1, table);
    QStringList names;
    while (st.step())
        names << st.text(0);
    return names;
}

// ---- Transaction ----

Database::Transaction::Transaction(Database &db, Kind kind)
    : m_db(db),
      m_kind(kind),
      m_joined(kind == Kind::Read && db.inTransaction())
{
    // Outside the transaction: a fact that fails to check must not abort the work.
    if (!db.inTransaction())
        m_db.askNow();
    // Only a read can join: a write begun inside an open transaction still reaches the engine's
    // begin().
    if (!m_joined)
        m_db.begin(kind);
}

Database::Transaction::~Transaction()
{
    if (!m_done && !m_joined)
        m_db.rollbackQuietly();
}

void Database::Transaction::commit()
{
    if (!m_joined)
        m_db.commit(m_kind);
    // Set only once the engine's commit has returned; if that throws, the destructor still rolls
    // back.
    m_done = true;
}

} // namespace vantrel
