#pragma once
#include <QVariantList>
#include <functional>

namespace vantrel {

class Database;
class PagedRead;
class Statement;

// Every book of the table in key order, read a page at a time: a server never sends the whole
// table at once, and what is held stays one page whatever the number of books. Either the
// caller holds the read transaction that makes the pages one snapshot, or each page is one
// short read of a PagedRead: a book that stays in the list all the while comes exactly once.
class BookPages {
public:
    // How a server's exact decimal comes: as the windows show it (45.5), or as the server
    // stores it (45.50), for a file that is to hold every value as stored.
    enum class Decimals { AsShown,
                          AsStored };

    // `row` gets the nine values of each book in BookSchema::columns() order, as the engine
    // gives them (Statement::value); it returns false to stop. Returns the books passed on.
    // With a `run`, a page's books are read in its short read and passed on after it.
    static qint64 forEach(Database &db, const std::function<bool(const QVariantList &)> &row,
                          Decimals decimals = Decimals::AsShown, PagedRead *run = nullptr);
    // The same with each book's key (a list moved keeps its keys).
    static qint64 forEachKeyed(Database &db, const std::function<bool(qint64 key, const QVariantList &)> &row,
                               Decimals decimals = Decimals::AsShown, PagedRead *run = nullptr);
    // The same walk for a reader that takes each value itself: `row` gets the statement on the
    // book, its nine columns numbered from 1 in BookSchema::columns() order. With a `run`,
    // `row` is called inside the page's short read, so it should only take the values out;
    // `pageDone` follows each page, outside it, for the work on them (false stops).
    static qint64 forEachRow(Database &db, const std::function<bool(const Statement &)> &row, PagedRead *run = nullptr,
                             const std::function<bool()> &pageDone = {});
};

} // namespace vantrel
