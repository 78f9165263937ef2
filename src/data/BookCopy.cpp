#include "data/BookCopy.h"
#include "data/BookHistory.h"
#include "data/BookPages.h"
#include "data/BookSchema.h"
#include "data/BookWriter.h"
#include "data/Database.h"
#include "data/NewBookFile.h"
#include "core/Error.h"

namespace vantrel {

namespace {

// All or nothing: the rows go in only when as many came over as the source counts. The books
// keep their keys, so the history that comes along still names them.
void checkedCopy(Database &source, Database &target, BookWriter &writer, qint64 expected)
{
    const qint64 copied = BookPages::forEachKeyed(source, [&](qint64 key, const QVariantList &values) {
        writer.insert(key, values);
        return true;
    });
    if (copied != expected)
        throw Error(ErrorCatalog::SourceCountMismatch, {QString::number(copied), QString::number(expected)});
    writer.reserveKeysThrough(BookHistory::copyAll(source, target));
    writer.commit();
}

} // namespace

qint64 BookCopy::copy(const QString &from, const QString &to)
{
    auto source = Database::open(from, Database::OpenMode::ReadOnly);
    BookSchema::requireTable(*source);
    // One snapshot of the source: its count and its rows agree while clerks still work on it.
    Database::Transaction snapshot(*source, Database::Transaction::Kind::Read);
    const qint64 expected = BookSchema::rowCount(*source);

    if (Database::isServer(to)) {
        auto target = Database::open(to, Database::OpenMode::Create);
        if (target->hasTable(BookSchema::table()))
            throw Error(ErrorCatalog::BooksAlreadyThere, {to});
        BookWriter writer(*target, BookWriter::Table::Create);
        checkedCopy(*source, *target, writer, expected);
    } else {
        NewBookFile target(to);
        {
            BookWriter writer(target.database(), BookWriter::Table::Exists);
            checkedCopy(*source, target.database(), writer, expected);
        }
        target.commit();
    }
    snapshot.commit();
    return expected;
}

} // namespace vantrel
