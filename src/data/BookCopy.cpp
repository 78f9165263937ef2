#include "data/BookCopy.h"
#include "data/BookPages.h"
#include "data/BookSchema.h"
#include "data/BookWriter.h"
#include "data/Database.h"
#include "data/SampleBooks.h"
#include "core/Error.h"

#include <QFile>

namespace vantrel {

qint64 BookCopy::copy(const QString &from, const QString &to)
{
    auto source = Database::open(from, Database::OpenMode::ReadOnly);
    if (!source->hasTable(BookSchema::table()))
        throw Error(ErrorCatalog::TableMissing, {BookSchema::table(), from});
    const QStringList present = source->columnsOf(BookSchema::table());
    for (const QString &c : BookSchema::columns()) {
        if (!present.contains(c))
            throw Error(ErrorCatalog::ColumnMissing, {c, BookSchema::table()});
    }
    // One snapshot of the source: its count and its rows agree while clerks still work on it.
    Database::Transaction snapshot(*source, Database::Transaction::Kind::Read);
    const qint64 expected = BookSchema::rowCount(*source);

    const bool toServer = Database::isServer(to);
    std::unique_ptr<Database> target;
    if (toServer) {
        target = Database::open(to, Database::OpenMode::Create);
        if (target->hasTable(BookSchema::table()))
            throw Error(ErrorCatalog::BooksAlreadyThere, {to});
    } else {
        target = SampleBooks::createDatabase(to);
    }
    try {
        BookWriter writer(*target, toServer ? BookWriter::Table::Create : BookWriter::Table::Exists);
        const qint64 copied = BookPages::forEach(*source, [&](const QVariantList &values) {
            writer.insert(values);
            return true;
        });
        if (copied != expected)
            throw Error(ErrorCatalog::SourceCountMismatch, {QString::number(copied), QString::number(expected)});
        writer.commit();
    } catch (...) {
        if (!toServer) {
            target.reset();
            for (const char *suffix : {"", "-wal", "-shm", "-journal"})
                QFile::remove(to + QLatin1String(suffix));
        }
        throw;
    }
    snapshot.commit();
    return expected;
}

} // namespace vantrel
