#include "data/BookTable.h"
#include "data/BookSchema.h"
#include "core/Error.h"

#include <functional>
#include <limits>

namespace vantrel {

namespace {

// Statement texts are built from the schema's own names, never from anything typed.
QString selectList()
{
    QStringList names;
    for (const QString &c : BookSchema::columns())
        names << Database::quoteIdentifier(c);
    return names.join(QLatin1String(", "));
}

void requireColumns(const Database &db, const QStringList &present, const QString &table)
{
    for (const QString &c : BookSchema::columns()) {
        if (!present.contains(c))
            throw db.missingColumn(c, table);
    }
}

} // namespace

QString BookTable::key() const
{
    return m_db->sql().key;
}

// A connection and what is known of its book table.
struct BookTable::Opened {
    std::unique_ptr<Database> db;
    bool historyKept = false;
    QString identity;
    std::optional<bool> notifies;
    bool factsKnown = false;
};

namespace {

// Runs a statement that fails unless the table has the nine columns; when it fails for want
// of the table or a column, the catalogue says which.
void runChecked(Database &db, const QString &table, const QString &sql, const std::function<void(Statement &)> &bind,
                std::optional<Statement> &st)
{
    try {
        // A file refuses the statement as it is prepared, a server as it runs.
        st = db.prepare(sql.arg(selectList(), Database::quoteIdentifier(table)));
        bind(*st);
        st->step();
    } catch (const Error &) {
        if (db.connectionLost())
            throw;
        const QStringList present = db.columnsOf(table);
        if (present.isEmpty() && !db.hasTable(table))
            throw db.missingTable(table);
        requireColumns(db, present, table);
        throw;
    }
}

} // namespace

void BookTable::factsOf(Database &db, const QString &table, Opened &into)
{
    std::optional<Statement> facts;
    runChecked(
        db, table, db.sql().bookTableFacts,
        [&](Statement &st) {
            const QStringList counter = BookSchema::counterParts();
            st.bind(1, table).bind(2, counter.at(0)).bind(3, counter.at(1)).bind(4, counter.at(2)).bind(5, BookHistory::table());
        },
        facts);
    if (!facts->isNull(1))
        requireColumns(db, facts->text(1).split(QLatin1Char('\n')), table);
    // Known now, so the first count (the last button, the position far off) is one read.
    BookSchema::noteCounterKept(db, facts->int64(2) == 2);
    into.historyKept = facts->int64(3) != 0 && facts->int64(4) == db.sql().history.triggerCount;
    into.identity = facts->text(5);
    if (!facts->isNull(6))
        into.notifies = facts->int64(6) != 0;
    into.factsKnown = true;
}

BookTable::Opened BookTable::open(const QString &path, const QString &table, int busyTimeoutMs)
{
    Opened opened;
    opened.db = Database::open(path, Database::OpenMode::ReadWrite, busyTimeoutMs);
    Database &db = *opened.db;
    db.limitStatementTime(statementLimitMs);
    if (table != BookSchema::table())
        throw db.missingTable(table);
    if (db.sql().bookTableCheck.isEmpty()) {
        factsOf(db, table, opened); // a file: nothing here is a round trip
        return opened;
    }
    std::optional<Statement> check;
    runChecked(
        db, table, db.sql().bookTableCheck, [](Statement &) {}, check);
    // Its first book is read while listening.
    db.listenAhead();
    return opened;
}

BookTable::BookTable(const QString &path, const QString &table, int busyTimeoutMs)
    : BookTable(open(path, table, busyTimeoutMs), table)
{
}

BookTable::BookTable(Opened opened, const QString &table)
    : m_db(std::move(opened.db)),
      m_table(table),
      m_keys(*m_db, table),
      m_read(m_db->prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?1").arg(selectList(), Database::quoteIdentifier(table), key()))),
      m_insert(m_db->prepare(QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2").arg(Database::quoteIdentifier(table), key()))),
      m_remove(m_db->prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?1").arg(Database::quoteIdentifier(table), key()))),
      m_identity(opened.identity),
      m_notifies(opened.notifies),
      m_factsKnown(opened.factsKnown)
{
    if (m_factsKnown)
        m_history.emplace(*m_db, opened.historyKept);
    else
        m_db->askLater([this] { learnFacts(); });
    // A bookmark's one statement, prepared with the set rather than while the user waits for
    // the book; where the table's facts come later (a server, whose statements are named on
    // their second run anyway), when first used.
    if (m_factsKnown)
        preparePlaced();
    m_write.resize(std::size_t(BookSchema::columns().size())); // prepared when first used
}

BookSearch &BookTable::search()
{
    if (!m_search)
        m_search.emplace(*m_db);
    return *m_search;
}

BookTable::~BookTable()
{
    // The connection's hook points at this table: nothing run while the members go may call it.
    m_db->askLater({});
}

void BookTable::learnFacts()
{
    if (m_factsKnown)
        return;
    m_db->askLater({});
    Opened facts;
    try {
        factsOf(*m_db, m_table, facts);
    } catch (...) {
        m_db->askLater([this] { learnFacts(); });
        throw;
    }
    m_history.emplace(*m_db, facts.historyKept);
    m_identity = facts.identity;
    m_notifies = facts.notifies;
    m_factsKnown = true;
}

BookHistory &BookTable::history()
{
    learnFacts();
    return *m_history;
}

const QString &BookTable::identity()
{
    // A connection already lost cannot say; unknown counts as another book list.
    if (!m_factsKnown && !m_db->connectionLost())
        learnFacts();
    return m_identity;
}

bool BookTable::keysNeverReused()
{
    // Only a save that cannot be one statement asks, so opening does not.
    if (!m_keysNeverReused) {
        Statement neverReused = m_db->prepare(m_db->sql().keysNeverReused);
        neverReused.bind(1, m_table);
        m_keysNeverReused = neverReused.step();
    }
    return *m_keysNeverReused;
}

namespace {

void rowValues(const Statement &st, QVariantList &values, int columns = -1)
{
    values.clear();
    const int n = columns < 0 ? st.columnCount() : columns;
    values.reserve(n);
    for (int i = 0; i < n; ++i)
        values << st.value(i);
}

} // namespace

bool BookTable::read(std::int64_t key, QVariantList &values)
{
    // A book the keys just brought along is taken once, and only by the read right after them.
    if (std::optional<BookKeys::Row> brought = m_keys.takeRow(); brought && brought->key == key) {
        values = std::move(brought->values);
        return true;
    }
    const Statement::Reset run(m_read);
    m_read.bind(1, qint64(key));
    const bool found = m_read.step();
    if (found)
        rowValues(m_read, values);
    return found;
}

void BookTable::preparePlaced()
{
    m_placedPrepared = true;
    if (const QString placed = m_keys.placedRowSql(selectList()); !placed.isEmpty())
        m_readPlaced = m_db->prepare(placed);
}

std::optional<bool> BookTable::readPlaced(std::int64_t key, std::int64_t lastRead, QVariantList &values,
                                          BookKeys::Placing &placing)
{
    if (!m_placedPrepared) {
        learnFacts(); // whether the counter is kept, with the table's other facts
        preparePlaced();
    }
    if (!m_readPlaced)
        return std::nullopt;
    const Statement::Reset run(*m_readPlaced);
    // Its distance from the last key read, saturated where it would not fit.
    const std::int64_t fromLast = lastRead < 0 && key > std::numeric_limits<std::int64_t>::max() + lastRead
                                      ? std::numeric_limits<std::int64_t>::max()
                                      : key - lastRead;
    m_readPlaced->bind(1, qint64(key)).bind(2, qint64(lastRead)).bind(3, qint64(fromLast));
    if (!m_readPlaced->step())
        return false;
    const int columns = int(BookSchema::columns().size());
    const auto read = BookKeys::placingOf(*m_readPlaced, columns);
    if (!read)
        return std::nullopt;
    placing = *read;
    rowValues(*m_readPlaced, values, columns);
    return true;
}

bool BookTable::writeField(std::int64_t key, int column, const QVariant &value, const QVariant &expected,
                           const QVariant &bookNumber, const QString &text)
{
    learnFacts();
    std::optional<Statement> &write = m_write.at(std::size_t(column));
    if (!write) {
        write = m_db->prepare(QStringLiteral("UPDATE %1 SET %2 = ?2 WHERE %5 = ?1 AND %2 %4 ?3 AND %3 %4 ?4")
                                  .arg(Database::quoteIdentifier(m_table), Database::quoteIdentifier(BookSchema::columns().at(column)),
                                       Database::quoteIdentifier(BookSchema::columns().at(0)), m_db->sql().same, this->key()));
    }
    Statement &st = *write;
    const Statement::Reset run(st);
    st.bind(1, qint64(key)).bind(2, value).bind(3, expected).bind(4, bookNumber);
    try {
        st.step();
    } catch (const Error &) {
        if (m_db->lastFailureRefusedValue())
            throw BookSchema::refusal(column, text);
        throw;
    }
    return st.changes() == 1;
}

bool BookTable::writesAtOnce() const
{
    return m_db->commitsStatementsAlone();
}

bool BookTable::writeRow(std::int64_t key, const std::vector<std::pair<int, QVariant>> &values, const QVariantList &asRead,
                         QVariantList &stored)
{
    unsigned columns = 0;
    for (const auto &edit : values) {
        if (columns & (1u << edit.first))
            return false; // one statement cannot set a column twice
        columns |= 1u << edit.first;
    }
    if (!columns)
        return false;
    learnFacts(); // nothing is written on facts not checked
    auto found = m_writeRow.find(columns);
    if (found == m_writeRow.end()) {
        // ?1 the key, then per edited column its new value and the value read; last the book number.
        QStringList set, guard;
        int n = 2;
        for (const auto &edit : values) {
            const QString column = Database::quoteIdentifier(BookSchema::columns().at(edit.first));
            set << QStringLiteral("%1 = ?%2").arg(column).arg(n);
            guard << QStringLiteral("%1 %2 ?%3").arg(column, m_db->sql().same).arg(n + 1);
            n += 2;
        }
        guard << QStringLiteral("%1 %2 ?%3").arg(Database::quoteIdentifier(BookSchema::columns().at(0)), m_db->sql().same).arg(n);
        found = m_writeRow
                    .emplace(columns, m_db->prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?1 AND %4 RETURNING %5")
                                                        .arg(Database::quoteIdentifier(m_table), set.join(QLatin1String(", ")),
                                                             this->key(), guard.join(QLatin1String(" AND ")), selectList())))
                    .first;
    }
    Statement &st = found->second;
    const Statement::Reset run(st);
    st.bind(1, qint64(key));
    int n = 2;
    for (const auto &[column, value] : values) {
        st.bind(n, value).bind(n + 1, asRead.value(column));
        n += 2;
    }
    st.bind(n, asRead.value(0));
    bool written = false;
    try {
        written = m_db->stepAlone(st);
    } catch (const Error &) {
        if (!m_db->connectionLost() && m_db->lastFailureRefusedValue())
            return false;
        throw;
    }
    if (written)
        rowValues(st, stored);
    return written;
}

int BookTable::changedColumn(std::int64_t key, const QVariantList &asRead)
{
    QVariantList now;
    if (!read(key, now))
        return 0;
    for (int i = 0; i < now.size(); ++i) {
        const QVariant &was = asRead.value(i);
        if (now[i].isNull() != was.isNull() || (!now[i].isNull() && now[i] != was))
            return i;
    }
    return -1;
}

std::int64_t BookTable::insertEmpty()
{
    learnFacts();
    const Statement::Reset run(m_insert);
    m_insert.step();
    const std::int64_t key = m_insert.int64(0);
    while (m_insert.step()) {
    }
    return key;
}

std::int64_t BookTable::insert(const QVariantList &values)
{
    learnFacts();
    QStringList names, parameters;
    for (const QString &c : BookSchema::columns()) {
        names << Database::quoteIdentifier(c);
        parameters << QStringLiteral("?%1").arg(parameters.size() + 1);
    }
    Statement st = m_db->prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                                     .arg(Database::quoteIdentifier(m_table), names.join(QLatin1String(", ")),
                                          parameters.join(QLatin1String(", ")), key()));
    for (int c = 0; c < values.size(); ++c)
        st.bind(c + 1, values[c]);
    st.step();
    const std::int64_t added = st.int64(0);
    while (st.step()) {
    }
    return added;
}

bool BookTable::remove(std::int64_t key)
{
    learnFacts();
    const Statement::Reset run(m_remove);
    m_remove.bind(1, qint64(key));
    m_remove.step();
    return m_remove.changes() == 1;
}

std::unique_ptr<ChangeWatch> BookTable::watchChanges()
{
    learnFacts();
    return m_db->watchChanges(m_table, m_notifies);
}

} // namespace vantrel
