/*
 * Answers the find box by reading matching books in key order and handing them on in batches. A
 * text the search has an index for goes through one statement; otherwise the table is scanned in
 * half-open key ranges, with progress after each. Both ways use the same drain and flush steps,
 * which share one pending batch and one Outcome, so the cap and a stop hold across chunks. The
 * statements are kept by the BookSearch and reset after use, since the next chunk or list runs
 * them again.
 */
#include "data/BookMatches.h"
#include "data/BookSchema.h"
#include "data/Database.h"

namespace vantrel {

namespace {

constexpr int batchRows = 256;

// The join needs the prefix: the index table has the searched column under the same name, so a
// bare name would be ambiguous there.
QString selectList(const QString &prefix)
{
    QStringList names;
    for (const QString &column : BookMatches::columns())
        names.append(prefix + Database::quoteIdentifier(column));
    return names.join(QStringLiteral(", "));
}

} // namespace

const QStringList &BookMatches::columns()
{
    static const QStringList names = {QStringLiteral("图书号"), QStringLiteral("图书名称"), QStringLiteral("作者"),
                                      QStringLiteral("出版社"), QStringLiteral("图书定价"), QStringLiteral("图书数量")};
    return names;
}

BookMatches::Outcome BookMatches::list(Database &db, const QString &field, const QString &text, std::int64_t cap,
                                       const Batch &batch, const BookSearch::Progress &progress)
{
    BookSearch search(db);
    return list(search, field, text, cap, batch, progress);
}

BookMatches::Outcome BookMatches::list(BookSearch &search, const QString &field, const QString &text, std::int64_t cap,
                                       const Batch &batch, const BookSearch::Progress &progress)
{
    Database &db = search.database();
    Outcome outcome;
    if (text.isEmpty() || !BookSearch::fields().contains(field))
        return outcome;
    const bool number = field == BookSearch::fields().at(0);
    const QString key = db.sql().key;
    const QString table = Database::quoteIdentifier(BookSchema::table());
    const QString column = Database::quoteIdentifier(field); // one of the find box's fixed names
    QList<Row> rows;
    // Reads a statement's rows into batches; false once the cap is passed or the batch said stop.
    const auto drain = [&](Statement &st) {
        while (st.step()) {
            // Tested before the row is taken, so it needs one match beyond the cap: with a cap of
            // 500, 256 rows go out as a full batch, 244 wait for flush, and a 501st match sets
            // capped without being passed on.
            if (outcome.rows == cap) {
                outcome.capped = true;
                return false;
            }
            Row row{st.int64(0), {}};
            for (int i = 1; i <= int(columns().size()); ++i)
                row.values.append(BookSchema::text(st.value(i)));
            rows.append(row);
            ++outcome.rows;
            if (rows.size() == batchRows) {
                const bool more = batch(rows);
                rows.clear();
                if (!more) {
                    outcome.cancelled = true;
                    return false;
                }
            }
        }
        return true;
    };
    const auto flush = [&] {
        if (!rows.isEmpty() && !batch(rows))
            outcome.cancelled = true;
        rows.clear();
    };

    if (search.indexed(field, text)) {
        // One more than the cap, so a capped list knows it is one.
        Statement &st = number
                            ? search.kept(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?1 ORDER BY %1 LIMIT ?2")
                                              .arg(key, selectList(QString()), table, column))
                            : search.kept(QStringLiteral("SELECT b.%1, %2 FROM %3 AS m JOIN %4 AS b ON b.%1 = m.rowid "
                                                         "WHERE m.%5 MATCH ?1 ORDER BY b.%1 LIMIT ?2")
                                              .arg(key, selectList(QStringLiteral("b.")),
                                                   Database::quoteIdentifier(QStringLiteral("图书记录表_检索")), table, column));
        const Statement::Reset run(st);
        QString phrase = text;
        // In a full-text phrase a quote is written twice, and the outer quotes turn operators such
        // as AND into plain text: 5" disk is bound as "5"" disk".
        phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        st.bind(1, number ? text : QLatin1Char('"') + phrase + QLatin1Char('"')).bind(2, qint64(cap + 1));
        drain(st);
        flush();
        return outcome;
    }

    // The same text as BookSearch's, so the one kept statement serves both.
    Statement &bounds = search.kept(QStringLiteral("SELECT (SELECT min(%1) FROM %2), (SELECT max(%1) FROM %2)").arg(key, table));
    std::int64_t first = 0, last = 0;
    {
        const Statement::Reset run(bounds);
        // min() over an empty table still gives a row, holding NULL, so an empty table ends here
        // with no matches.
        if (!bounds.step() || bounds.isNull(0))
            return outcome;
        first = bounds.int64(0);
        last = bounds.int64(1);
    }
    const SqlDialect &sql = db.sql();
    const QString test = number ? QStringLiteral("%1 = ?3").arg(column)
                                : (sql.foldingMatters(text) ? sql.holdsText : sql.holdsExactly).arg(column);
    Statement &st = search.kept(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 AND %1 >= ?1 AND %1 < ?2 ORDER BY %1")
                                    .arg(key, selectList(QString()), table, test));
    const std::int64_t total = last - first + 1;
    for (std::int64_t at = first; at <= last;) {
        // The end is exclusive. With a chunk of 1000 and keys 1 to 2500 the ranges are 1 to 1001,
        // 1001 to 2001 and 2001 to 2501; progress then reports 1000, 2000 and 2500 of 2500. It
        // counts keys, not books, so gaps in the keys advance it too.
        const std::int64_t end = last - at >= BookSearch::scanChunk ? at + BookSearch::scanChunk : last + 1;
        bool more = true;
        {
            const Statement::Reset run(st);
            st.bind(1, qint64(at)).bind(2, qint64(end)).bind(3, text);
            more = drain(st);
        }
        // The cap and a stop both leave here; the flush after the loop hands on what was pending
        // at the cap and finds nothing after a stop.
        if (!more)
            break;
        flush(); // what this chunk found is shown before the next is read
        at = end;
        if (outcome.cancelled || (progress && !progress(end - first, total))) {
            outcome.cancelled = true;
            break;
        }
    }
    flush();
    return outcome;
}

} // namespace vantrel
