#include "data/BookCopy.h"
#include "data/BookSchema.h"
#include "data/BookWriter.h"
#include "data/Database.h"
#include "data/NewBookFile.h"
#include "core/Error.h"

#include <limits>

namespace vantrel {

namespace {

constexpr qint64 pageRows = 1000;

QString columnList()
{
    QStringList names;
    for (const QString &c : BookSchema::columns())
        names << Database::quoteIdentifier(c);
    return names.join(QLatin1String(", "));
}

// The source a page at a time by key, so a server never sends the whole table at once.
qint64 copyRows(Database &source, BookWriter &writer)
{
    const QString &key = source.sql().key;
    Statement page = source.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 > ?1 ORDER BY %1 LIMIT ?2")
                                        .arg(key, columnList(), Database::quoteIdentifier(BookSchema::table())));
    const int width = int(BookSchema::columns().size());
    qint64 after = std::numeric_limits<qint64>::min();
    qint64 copied = 0;
    for (;;) {
        const Statement::Reset run(page);
        page.bind(1, after).bind(2, pageRows);
        qint64 got = 0;
        while (page.step()) {
            QVariantList values;
            values.reserve(width);
            for (int c = 1; c <= width; ++c)
                values << page.value(c);
            writer.insert(values);
            after = page.int64(0);
            ++got;
        }
        copied += got;
        if (got < pageRows)
            return copied;
    }
}

// All or nothing: the rows go in only when as many came over as the source counts.
void checkedCopy(Database &source, BookWriter &writer, qint64 expected)
{
    const qint64 copied = copyRows(source, writer);
    if (copied != expected)
        throw Error(ErrorCatalog::SourceCountMismatch, {QString::number(copied), QString::number(expected)});
    writer.commit();
}

} // namespace

qint64 BookCopy::copy(const QString &from, const QString &to)
{
    auto source = Database::open(from, Database::OpenMode::ReadOnly);
    if (!source->hasTable(BookSchema::table()))
        throw source->missingTable(BookSchema::table());
    const QStringList present = source->columnsOf(BookSchema::table());
    for (const QString &c : BookSchema::columns()) {
        if (!present.contains(c))
            throw source->missingColumn(c, BookSchema::table());
    }
    // One snapshot of the source: its count and its rows agree while clerks still work on it.
    Database::Transaction snapshot(*source, Database::Transaction::Kind::Read);
    const qint64 expected = BookSchema::rowCount(*source);

    if (Database::isServer(to)) {
        auto target = Database::open(to, Database::OpenMode::Create);
        if (target->hasTable(BookSchema::table()))
            throw Error(ErrorCatalog::BooksAlreadyThere, {to});
        BookWriter writer(*target, BookWriter::Table::Create);
        checkedCopy(*source, writer, expected);
    } else {
        NewBookFile target(to);
        {
            BookWriter writer(target.database(), BookWriter::Table::Exists);
            checkedCopy(*source, writer, expected);
        }
        target.commit();
    }
    snapshot.commit();
    return expected;
}

} // namespace vantrel
