#include "data/BookWriter.h"
#include "data/BookSchema.h"
#include "data/BookHistory.h"
#include "core/Error.h"

#include <cmath>

namespace vantrel {

namespace {

QString insertSql()
{
    QStringList names, parameters;
    for (const QString &column : BookSchema::columns()) {
        names << Database::quoteIdentifier(column);
        parameters << QStringLiteral("?%1").arg(parameters.size() + 1);
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(Database::quoteIdentifier(BookSchema::table()), names.join(QStringLiteral(", ")),
             parameters.join(QStringLiteral(", ")));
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
    return db.prepare(insertSql());
}

BookWriter::BookWriter(Database &db, Table table)
    : m_db(db),
      m_transaction(db),
      m_insert(prepared(db, table)),
      m_before(BookSchema::rowCountHeld(db)), // another load's rows, committed meanwhile, are not ours
      m_counterLater(table == Table::Create && db.sql().schema.counterAfterBulkLoad)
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

void BookWriter::insert(const QVariantList &values)
{
    // Before anything of the row goes out: a server would store such a text cut short and the
    // move would still count every row as come over.
    refuseUnstorable(values);
    const Statement::Reset run(m_insert);
    for (int c = 0; c < values.size(); ++c)
        m_insert.bind(c + 1, values[c]);
    try {
        m_insert.step();
    } catch (const Error &) {
        if (!m_db.lastFailureRefusedValue())
            throw;
        throw refusedRow(values, m_written + 1);
    }
    ++m_written;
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

void BookWriter::insert(qint64 key, const QVariantList &values)
{
    refuseUnstorable(values);
    if (!m_insertKeyed) {
        QStringList names{QStringLiteral("\"记录号\"")}, parameters{QStringLiteral("?1")};
        for (const QString &column : BookSchema::columns()) {
            names << Database::quoteIdentifier(column);
            parameters << QStringLiteral("?%1").arg(parameters.size() + 1);
        }
        // A server's key is an identity the table gives: taking one from outside is said so.
        m_insertKeyed = m_db.prepare(QStringLiteral("INSERT INTO %1 (%2) %3 VALUES (%4)")
                                         .arg(Database::quoteIdentifier(BookSchema::table()), names.join(QStringLiteral(", ")),
                                              m_db.sql().insertWithKey,
                                              parameters.join(QStringLiteral(", "))));
    }
    const Statement::Reset run(*m_insertKeyed);
    m_insertKeyed->bind(1, key);
    for (int c = 0; c < values.size(); ++c)
        m_insertKeyed->bind(c + 2, values[c]);
    try {
        m_insertKeyed->step();
    } catch (const Error &) {
        if (!m_db.lastFailureRefusedValue())
            throw;
        throw refusedRow(values, m_written + 1);
    }
    ++m_written;
    reserveKeysThrough(key);
}

qint64 BookWriter::removeAll()
{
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
