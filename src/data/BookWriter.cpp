#include "data/BookWriter.h"
#include "data/BookSchema.h"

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
    db.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    BookSchema::create(db);
}

BookWriter::BookWriter(Database &db) : m_transaction(db), m_insert(db.prepare(insertSql())) {}

void BookWriter::insert(const QVariantList &values)
{
    m_insert.reset();
    for (int c = 0; c < values.size(); ++c)
        m_insert.bind(c + 1, values[c]);
    m_insert.step();
}

void BookWriter::commit()
{
    m_transaction.commit();
}

} // namespace vantrel
