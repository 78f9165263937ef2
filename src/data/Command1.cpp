/*
 * Reads a database table in key order and hands out its rows by three routes over one connection.
 * execute() comes first: it checks the table and the bound fields and stores the field list and
 * row count the readers rely on; until it has succeeded they throw ObjectNotSet. rsCommand1()
 * streams from a single statement, fetch() serves pages by position through keys it learns on the
 * way, and a Pass walks forward, resuming after the last key it read. close() drops the state kept
 * between fetches, so execute() is needed again after it.
 */
#include "data/Command1.h"
#include "data/BookSchema.h"
#include "data/Connection1.h"
#include "core/Error.h"

#include <limits>

namespace vantrel {

Command1::Command1(vantrel::Connection1 &connection)
    : m_connection(connection)
{
}

QString Command1::tableName() const
{
    // A quoted name loses one back-quote at either end; the size check keeps a lone back-quote
    // from being taken for both.
    QString name = commandText().trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('`')) && name.endsWith(QLatin1Char('`')))
        name = name.mid(1, name.size() - 2);
    return name;
}

Database &Command1::db() const
{
    return m_connection.database();
}

void Command1::close()
{
    m_executed = false;
    m_fetch.reset();
    m_positions.reset();
    m_keys.reset();
}

void Command1::execute(const QStringList &boundFields)
{
    // Clears m_executed first, so a check that throws below leaves the command unexecuted rather
    // than with an earlier run's results.
    close();
    Database &database = db();
    const QString table = tableName();
    if (!database.hasTable(table))
        throw database.missingTable(table);
    m_fields = database.columnsOf(table);
    for (const QString &field : boundFields) {
        if (!m_fields.contains(field))
            throw database.missingColumn(field, table);
    }
    if (table == BookSchema::table()) {
        m_count = BookSchema::rowCount(database);
    } else {
        Statement count = database.prepare(QStringLiteral("SELECT count(*) FROM ") + Database::quoteIdentifier(table));
        count.step();
        m_count = count.int64(0);
    }
    m_executed = true;
}

QString Command1::selectList(const QStringList &fields) const
{
    QStringList parts;
    for (const QString &field : fields.isEmpty() ? m_fields : fields)
        parts << Database::quoteIdentifier(field);
    return parts.join(QLatin1String(", "));
}

Command1::Rows Command1::rsCommand1(const QStringList &fields)
{
    if (!m_executed)
        throw Error(ErrorCatalog::ObjectNotSet);
    // The one arg() call fills all three places in a single pass, so a % sequence inside a column
    // name is not expanded again.
    return Rows(db().prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                 .arg(selectList(fields), Database::quoteIdentifier(tableName()), db().sql().key)));
}

QString Command1::Rows::text(int field) const
{
    return BookSchema::text(m_statement.value(field));
}

QList<QStringList> Command1::fetch(qint64 position, int count, const QStringList &fields)
{
    if (!m_executed)
        throw Error(ErrorCatalog::ObjectNotSet);
    QList<QStringList> rows;
    if (count <= 0)
        return rows;
    // Made at the first fetch and kept until close(), so later pages can start from keys learnt by
    // earlier ones.
    if (!m_positions) {
        m_keys = std::make_unique<BookKeys>(db(), tableName());
        m_positions = std::make_unique<Keyset>(*m_keys);
        // A few thousand keys: a long export or a long read keeps memory flat.
        m_positions->setKeepLimit(4096);
    }
    const std::optional<qint64> first = m_positions->keyAt(position, m_count);
    if (!first)
        return rows; // the table shrank since it was counted
    if (!m_fetch || m_fetchFields != fields) {
        // Starts from a key rather than an offset: if the first book is deleted after its key was
        // found, the page begins at the next one.
        m_fetch = db().prepare(QStringLiteral("SELECT %3, %1 FROM %2 WHERE %3 >= ?1 ORDER BY %3 LIMIT ?2")
                                   .arg(selectList(fields), Database::quoteIdentifier(tableName()), db().sql().key));
        m_fetchFields = fields;
    }
    Statement &st = *m_fetch;
    const Statement::Reset run(st);
    // One row more than asked tells where the next page starts.
    st.bind(1, *first).bind(2, qint64(count) + 1);
    // The width from the fields asked, not the statement: a server statement knows its columns
    // only once it has run.
    const int width = int((fields.isEmpty() ? m_fields : fields).size());
    std::vector<std::int64_t> keys; // the rows' keys, and the next page's first
    keys.reserve(std::size_t(count) + 1);
    while (st.step()) {
        // The key is noted before the size check, so the extra row adds its key but no text:
        // fetch(40, 20) reads up to 21 rows, returns 20 and learns the keys of positions 40 to 60.
        keys.push_back(st.int64(0));
        if (rows.size() == count)
            break;
        QStringList row;
        row.reserve(width);
        for (int c = 1; c <= width; ++c)
            row << BookSchema::text(st.value(c));
        rows.append(std::move(row));
    }
    m_positions->learn(position, keys);
    return rows;
}

Command1::Pass Command1::pass(PagedRead &run, qint64 from, const QStringList &fields)
{
    if (!m_executed)
        throw Error(ErrorCatalog::ObjectNotSet);
    return Pass(*this, run, from, fields);
}

// Keeps references to the command and the run, so both must outlive the pass; a negative start
// becomes 0.
Command1::Pass::Pass(Command1 &command, PagedRead &run, qint64 from, const QStringList &fields)
    : m_command(command),
      m_run(run),
      m_from(std::max<qint64>(0, from)),
      m_fields(fields)
{
}

void Command1::Pass::readPage()
{
    Database &db = m_command.db();
    const QString table = Database::quoteIdentifier(m_command.tableName());
    const QString columns = m_command.selectList(m_fields);
    const int width = int((m_fields.isEmpty() ? m_command.m_fields : m_fields).size());
    const int limit = PagedRead::rowsPerPage();
    m_rows.remove(0, m_next);
    m_next = 0;
    m_run.page([&] {
        // The first page finds its place by position, every later one by the key it follows:
        // a book added or removed before it since then moves no other book into or out of it.
        std::optional<Statement> &kept = m_after ? m_following : m_first;
        if (!kept)
            kept = m_after ? db.prepare(QStringLiteral("SELECT %3, %1 FROM %2 WHERE %3 > ?1 ORDER BY %3 LIMIT ?2")
                                            .arg(columns, table, db.sql().key))
                           : db.prepare(QStringLiteral("SELECT %3, %1 FROM %2 ORDER BY %3 LIMIT ?2 OFFSET ?1")
                                            .arg(columns, table, db.sql().key));
        Statement &st = *kept;
        const Statement::Reset run(st);
        st.bind(1, m_after ? *m_after : m_from).bind(2, qint64(limit));
        int got = 0;
        while (st.step()) {
            // Moves on with each row, though the statement was chosen before the loop. If the
            // first page finds nothing, m_after stays empty and the next read looks by position
            // again.
            m_after = st.int64(0);
            QStringList row;
            row.reserve(width);
            for (int c = 1; c <= width; ++c)
                row << BookSchema::text(st.value(c));
            m_rows.append(std::move(row));
            ++got;
        }
        // A full page leaves this false even when the list ends exactly there; the next read then
        // gets no rows and sets it.
        m_exhausted = got < limit;
    });
}

QList<QStringList> Command1::Pass::take(int count)
{
    // May read several pages: were a page 200 rows, take(500) would read three and leave 100 for
    // the next call.
    while (m_rows.size() - m_next < count && !m_exhausted)
        readPage();
    const qsizetype n = std::min<qsizetype>(count, m_rows.size() - m_next);
    QList<QStringList> rows = m_rows.mid(m_next, n);
    m_next += n;
    m_taken += n;
    return rows;
}

bool Command1::Pass::atEnd()
{
    if (m_rows.size() > m_next)
        return false;
    // Read again: the list may have grown past its last page since that was read.
    readPage();
    return m_rows.size() == m_next;
}

} // namespace vantrel
