#include "data/BookWriter.h"
#include "data/BookSchema.h"
#include "core/Error.h"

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
    : m_db(db), m_transaction(db), m_insert(prepared(db, table)), m_before(BookSchema::rowCount(db)),
      m_counterLater(table == Table::Create && db.sql().schema.counterAfterBulkLoad)
{
}

void BookWriter::insert(const QVariantList &values)
{
    const Statement::Reset run(m_insert);
    for (int c = 0; c < values.size(); ++c)
        m_insert.bind(c + 1, values[c]);
    m_insert.step();
    ++m_written;
}

void BookWriter::commit()
{
    if (m_counterLater)
        BookSchema::addCounter(m_db);
    const qint64 counted = BookSchema::rowCount(m_db);
    if (counted != m_before + m_written)
        throw Error(ErrorCatalog::RowCountMismatch, {QString::number(m_written), QString::number(counted - m_before)});
    m_transaction.commit();
}

} // namespace vantrel
