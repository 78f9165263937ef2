#include "data/BookCopy.h"
#include "data/BookHistory.h"
#include "data/BookPages.h"
#include "data/BookSchema.h"
#include "data/BookWriter.h"
#include "data/Database.h"
#include "data/NewBookFile.h"
#include "data/PagedRead.h"
#include "core/Error.h"

namespace vantrel {

namespace {

// All or nothing: the rows go in only when as many came over as the source counts. The books
// keep their keys, so the history that comes along still names them. False, with nothing
// committed, when others saved in the source between the pages: then it is to be done again.
bool checkedCopy(Database &source, Database &target, BookWriter &writer, PagedRead &run, qint64 expected)
{
    const qint64 copied = BookPages::forEachKeyed(
        source,
        [&](qint64 key, const QVariantList &values) {
            writer.insert(key, values);
            return true;
        },
        BookPages::Decimals::AsShown, &run);
    // Outside a transaction each of its pages is a short read of its own, too.
    const qint64 reserved = BookHistory::copyAll(source, target);
    run.page([] {}); // the last look at whether anything changed
    if (run.changed())
        return false;
    if (copied != expected)
        throw Error(ErrorCatalog::SourceCountMismatch, {QString::number(copied), QString::number(expected)});
    writer.reserveKeysThrough(reserved);
    writer.commit();
    return true;
}

} // namespace

qint64 BookCopy::copy(const QString &from, const QString &to)
{
    auto source = Database::open(from, Database::OpenMode::ReadOnly);
    BookSchema::requireTable(*source);
    // A copy is of one moment: its count, its rows and its history agree. It is read in pages
    // of short reads first, so that a long copy keeps no saving program's log growing; if
    // others saved meanwhile, it is undone and made again from one snapshot.
    for (const PagedRead::Mode mode : {PagedRead::Mode::Pages, PagedRead::Mode::OneSnapshot}) {
        PagedRead run(*source, mode);
        qint64 expected = 0;
        run.page([&] { expected = BookSchema::rowCount(*source); });
        if (Database::isServer(to)) {
            auto target = Database::open(to, Database::OpenMode::Create);
            if (target->hasTable(BookSchema::table()))
                throw Error(ErrorCatalog::BooksAlreadyThere, {to});
            BookWriter writer(*target, BookWriter::Table::Create);
            if (!checkedCopy(*source, *target, writer, run, expected))
                continue;
        } else {
            NewBookFile target(to);
            {
                BookWriter writer(target.database(), BookWriter::Table::Exists);
                if (!checkedCopy(*source, target.database(), writer, run, expected))
                    continue;
            }
            target.commit();
        }
        run.finish();
        return expected;
    }
    throw Error(ErrorCatalog::InternalError, {QStringLiteral("a copy from one snapshot changed while it was read")});
}

} // namespace vantrel
