/*
 * Walks the book table by key, each page asking for the rows beyond the last key read. forEachRow
 * owns that loop and the running statement; forEachKeyed puts value conversion on top, and forEach
 * drops the key from that. With a PagedRead the rows are first copied into a held page inside the
 * short read, and the caller's function sees them only once that read is over.
 */
#include "data/BookPages.h"
#include "data/BookSchema.h"
#include "data/Database.h"
#include "data/PagedRead.h"

#include <limits>
#include <vector>

namespace vantrel {

namespace {

constexpr qint64 pageRows = 1000;

QString pageSql(const Database &db)
{
    QStringList names;
    for (const QString &c : BookSchema::columns())
        names << Database::quoteIdentifier(c);
    return QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 > ?1 ORDER BY %1 LIMIT ?2")
        .arg(db.sql().key, names.join(QLatin1String(", ")), Database::quoteIdentifier(BookSchema::table()));
}

} // namespace

qint64 BookPages::forEachRow(Database &db, const std::function<bool(const Statement &)> &row, PagedRead *run,
                             const std::function<bool()> &pageDone)
{
    Statement page = db.prepare(pageSql(db));
    const qint64 rows = run ? PagedRead::rowsPerPage() : pageRows;
    // The page query asks for keys strictly above this, so starting at the lowest value takes in
    // zero and negative keys too.
    qint64 after = std::numeric_limits<qint64>::min();
    qint64 passed = 0;
    for (;;) {
        qint64 got = 0;
        bool stopped = false;
        const auto read = [&] {
            const Statement::Reset running(page); // an early return or a throw leaves no statement open
            page.bind(1, after).bind(2, rows);
            while (page.step()) {
                after = page.int64(0);
                ++got;
                ++passed;
                if (!row(page)) {
                    stopped = true;
                    return;
                }
            }
        };
        if (run)
            run->page(read);
        else
            read();
        if (pageDone && !pageDone())
            return passed;
        // A short page is the last one: 2500 books in pages of 1000 come as 1000, 1000 and 500.
        // With exactly 2000, a third, empty page ends the walk, and pageDone is called for that
        // one as well.
        if (stopped || got < rows)
            return passed;
    }
}

qint64 BookPages::forEach(Database &db, const std::function<bool(const QVariantList &)> &row, Decimals decimals,
                          PagedRead *run)
{
    return forEachKeyed(
        db, [&](qint64, const QVariantList &values) { return row(values); }, decimals, run);
}

qint64 BookPages::forEachKeyed(Database &db, const std::function<bool(qint64, const QVariantList &)> &row,
                               Decimals decimals, PagedRead *run)
{
    // Worked out once, not for each book. Entry 0 belongs to statement column 1, because column 0
    // is the key.
    std::vector<bool> exact;
    for (const QString &c : BookSchema::columns())
        exact.push_back(decimals == Decimals::AsStored && BookSchema::isNumeric(c));
    const int width = int(BookSchema::columns().size());
    const auto fill = [&](const Statement &page, QVariantList &values) {
        values.clear();
        values.reserve(width);
        for (int c = 1; c <= width; ++c) {
            QVariant v = page.value(c);
            // A server's decimal comes as text; its own text keeps the stored scale.
            if (exact[std::size_t(c - 1)] && v.typeId() == QMetaType::QString)
                v = QVariant(page.text(c));
            values << v;
        }
    };
    if (!run) {
        // One list serves the whole walk and is refilled for each book, so a reader that keeps the
        // values must copy them.
        QVariantList values;
        return forEachRow(db, [&](const Statement &page) {
            fill(page, values);
            return row(page.int64(0), values);
        });
    }
    // Taken out in the page's short read, passed on after it.
    std::vector<std::pair<qint64, QVariantList>> held;
    // Counted here because forEachRow counts books read: if the caller stops at the third book of
    // a full page, that page was read whole but only 3 were passed on.
    qint64 passed = 0;
    forEachRow(
        db,
        [&](const Statement &page) {
            fill(page, held.emplace_back(page.int64(0), QVariantList()).second);
            return true;
        },
        run,
        [&] {
            for (const auto &[key, values] : held) {
                ++passed;
                if (!row(key, values))
                    return false;
            }
            held.clear();
            return true;
        });
    return passed;
}

} // namespace vantrel
