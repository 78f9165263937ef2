#include "data/BookWriter.h"
#include "data/BookSchema.h"
#include "data/BookHistory.h"
#include "core/Error.h"

#include <cmath>

namespace vantrel {

namespace {

// Rows per statement in a file: at most 2,560 parameters, far below SQLite's limit, and a
// batch of long summaries still a few hundred kilobytes.
constexpr std::size_t fileBatchRows = 256;

// INSERT of `rows` books, with their keys first when keyed; the parameters numbered in order.
QString insertSql(std::size_t rows, bool keyed = false, const QString &withKey = QString())
{
    QStringList names;
    if (keyed)
        names << QStringLiteral("\"记录号\"");
    for (const QString &column : BookSchema::columns())
        names << Database::quoteIdentifier(column);
    QStringList tuples;
    int parameter = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        QStringList parameters;
        for (qsizetype c = 0; c < names.size(); ++c)
            parameters << QStringLiteral("?%1").arg(++parameter);
        tuples << QStringLiteral("(%1)").arg(parameters.join(QStringLiteral(", ")));
    }
    // A server's key is an identity the table gives: taking one from outside is said so.
    return QStringLiteral("INSERT INTO %1 (%2) %3 VALUES %4")
        .arg(Database::quoteIdentifier(BookSchema::table()), names.join(QStringLiteral(", ")), keyed ? withKey : QString(),
             tuples.join(QStringLiteral(", ")));
}

// How a refusal names the book a tool was writing.
QString whichBook(const QVariantList &values, qint64 ordinal)
{
    const QString number = BookSchema::text(values.value(0));
    if (number.isEmpty() || number.contains(QChar(u'\0')))
        return QStringLiteral("这是第 %1 本书。").arg(ordinal);
    return QStringLiteral("这是图书号为“%1”的书（第 %2 本）。").arg(number).arg(ordinal);
}

} // namespace

void BookWriter::createSchema(Database &db)
{
    if (!db.sql().schema.newDatabase.isEmpty())
        db.exec(db.sql().schema.newDatabase);
    BookSchema::create(db);
}

Statement BookWriter::prepared(Database &db, Table table)
{
    if (table == Table::Create)
        BookSchema::create(db, BookSchema::Counter::Later); // inside the transaction begun just before
    return db.prepare(insertSql(1));
}

BookWriter::BookWriter(Database &db, Table table)
    : m_db(db),
      m_transaction(db),
      m_insert(prepared(db, table)),
      m_before(BookSchema::rowCountHeld(db)), // another load's rows, committed meanwhile, are not ours
      m_counterLater(table == Table::Create && db.sql().schema.counterAfterBulkLoad),
      // A server's multi-row VALUES would type its untyped parameters as text, which a number
      // column does not take: one row a statement there (the search index is a file's).
      m_batchRows(db.engine() == Engine::Sqlite ? fileBatchRows : 1)
{
    // A bulk load records one line, not one per book and field: the triggers come back at commit.
    m_historyLater = BookHistory::isKept(db);
    if (m_historyLater)
        BookHistory::suspendTriggers(db);
}

void BookWriter::refuseUnstorable(const QVariantList &values) const
{
    for (int c = 0; c < values.size(); ++c) {
        if (!BookSchema::storable(values[c]))
            throw BookSchema::unstorable(c, whichBook(values, m_written + 1));
    }
}

void BookWriter::insert(const QVariantList &values, qint64 tag)
{
    // Before anything of the row goes out: a server would store such a text cut short and the
    // move would still count every row as come over.
    refuseUnstorable(values);
    add(std::nullopt, values, tag);
}

void BookWriter::insert(qint64 key, const QVariantList &values)
{
    refuseUnstorable(values);
    add(key, values, 0);
    reserveKeysThrough(key);
}

void BookWriter::add(std::optional<qint64> key, const QVariantList &values, qint64 tag)
{
    if (!m_pending.empty() && m_pending.front().key.has_value() != key.has_value())
        flush(); // one statement holds rows of one kind
    ++m_written;
    m_pending.push_back({key, values, m_written, tag});
    if (m_pending.size() >= m_batchRows)
        flush();
}

Statement &BookWriter::batchStatement(bool keyed)
{
    std::optional<Statement> &batch = keyed ? m_batchKeyed : m_batch;
    if (!batch)
        batch = m_db.prepare(insertSql(m_batchRows, keyed, m_db.sql().insertWithKey));
    return *batch;
}

void BookWriter::flush()
{
    std::vector<Pending> rows;
    rows.swap(m_pending);
    if (rows.empty())
        return;
    if (rows.size() == m_batchRows && m_batchRows > 1) {
        // Under a savepoint, so a refused batch leaves nothing of itself, whatever the table's
        // conflict clause says; should the table's own trigger have ended the transaction, the
        // rollback to it fails and nothing is written outside the transaction.
        m_db.exec(QStringLiteral("SAVEPOINT book_batch"));
        Statement &batch = batchStatement(rows.front().key.has_value());
        bool refused = false;
        {
            const Statement::Reset run(batch);
            int parameter = 0;
            for (const Pending &row : rows) {
                if (row.key)
                    batch.bind(++parameter, *row.key);
                for (const QVariant &value : row.values)
                    batch.bind(++parameter, value);
            }
            try {
                batch.step();
            } catch (const Error &) {
                if (!m_db.lastFailureRefusedValue())
                    throw;
                refused = true;
            }
        }
        if (!refused) {
            m_db.exec(QStringLiteral("RELEASE book_batch"));
            return;
        }
        m_db.exec(QStringLiteral("ROLLBACK TO book_batch"));
        m_db.exec(QStringLiteral("RELEASE book_batch"));
        // One by one: the row the table refuses is named, the others go in as they would have.
    }
    for (const Pending &row : rows)
        insertOne(row);
}

void BookWriter::insertOne(const Pending &row)
{
    Statement *statement = &m_insert;
    if (row.key) {
        if (!m_insertKeyed)
            m_insertKeyed = m_db.prepare(insertSql(1, true, m_db.sql().insertWithKey));
        statement = &*m_insertKeyed;
    }
    const Statement::Reset run(*statement);
    int parameter = 0;
    if (row.key)
        statement->bind(++parameter, *row.key);
    for (const QVariant &value : row.values)
        statement->bind(++parameter, value);
    try {
        statement->step();
    } catch (const Error &) {
        if (!m_db.lastFailureRefusedValue())
            throw;
        const Error refusal = refusedRow(row.values, row.ordinal);
        if (m_namer)
            m_namer(row.tag, refusal);
        throw refusal;
    }
}

Error BookWriter::refusedRow(const QVariantList &values, qint64 ordinal) const
{
    // The server does not say which value: the one a number column cannot hold (text that is
    // no number, an infinite one) is it; failing that the book is named without a column.
    int column = -1;
    for (int c = 0; c < values.size() && column < 0; ++c) {
        if (!BookSchema::isNumeric(BookSchema::columns().at(c)) || values[c].isNull())
            continue;
        bool number = false;
        const double v = values[c].toDouble(&number);
        if (!number || !std::isfinite(v))
            column = c;
    }
    const QString book = whichBook(values, ordinal);
    if (column < 0)
        return Error(ErrorCatalog::ServerRefusedBook, {m_db.path(), book});
    return Error(ErrorCatalog::ServerRefusedValue, {m_db.path(), BookSchema::columns().at(column),
                                                    ErrorCatalog::shortened(BookSchema::text(values[column])), book});
}

qint64 BookWriter::removeAll()
{
    flush();
    const qint64 there = BookSchema::rowCount(m_db);
    m_db.exec(QStringLiteral("DELETE FROM %1").arg(Database::quoteIdentifier(BookSchema::table())));
    m_before = BookSchema::rowCount(m_db);
    return there;
}

void BookWriter::reserveKeysThrough(qint64 key)
{
    if (key <= m_reserved)
        return;
    m_reserved = key;
    m_reservePending = true;
}

void BookWriter::commit()
{
    flush();
    if (m_counterLater)
        BookSchema::addCounter(m_db);
    if (m_reservePending) {
        Statement seq = m_db.prepare(m_db.sql().reserveKeys);
        seq.bind(1, m_reserved).bind(2, BookSchema::table()).bind(3, QStringLiteral("记录号"));
        bool raised = false;
        while (seq.step())
            raised = true;
        if (!raised && seq.changes() == 0 && !m_db.sql().reserveKeysFirst.isEmpty()) {
            Statement first = m_db.prepare(m_db.sql().reserveKeysFirst);
            first.bind(1, m_reserved).bind(2, BookSchema::table()).bind(3, QStringLiteral("记录号"));
            first.step();
        }
    }
    if (m_historyLater)
        BookHistory::resumeTriggers(m_db, m_written, m_historyNote);
    const qint64 counted = BookSchema::rowCount(m_db);
    if (counted != m_before + m_written)
        throw Error(ErrorCatalog::RowCountMismatch, {QString::number(m_written), QString::number(counted - m_before)});
    m_transaction.commit();
}

} // namespace vantrel
