#include "data/BookKeys.h"
#include "data/BookSchema.h"
#include "data/Database.h"

#include <QStringList>
#include <limits>

namespace vantrel {

namespace {

std::size_t readKeys(Statement &st, std::int64_t from, std::size_t limit, std::vector<std::int64_t> &out)
{
    const Statement::Reset run(st);
    st.bind(1, qint64(from)).bind(2, qint64(limit));
    std::size_t n = 0;
    while (st.step()) {
        out.push_back(st.int64(0));
        ++n;
    }
    return n;
}

std::optional<std::int64_t> readKey(Statement &st, std::int64_t from, std::int64_t skip)
{
    const Statement::Reset run(st);
    st.bind(1, qint64(from)).bind(2, qint64(skip));
    if (!st.step())
        return std::nullopt;
    return st.int64(0);
}

std::int64_t readCount(Statement &st, std::int64_t a, std::int64_t b)
{
    const Statement::Reset run(st);
    st.bind(1, qint64(a)).bind(2, qint64(b));
    st.step();
    return st.int64(0);
}

} // namespace

namespace {
constexpr const char *countBetweenSql = "SELECT count(*) FROM %1 WHERE %2 > ?1 AND %2 < ?2";
// Each subquery is one descent of a tree: the first key, the last, the counter's one row.
constexpr const char *endsSql = R"sql(SELECT (SELECT min(%2) FROM %1), (SELECT max(%2) FROM %1), (SELECT "行数" FROM "图书记录表_行数"))sql";
constexpr const char *endsUncountedSql = "SELECT (SELECT min(%2) FROM %1), (SELECT max(%2) FROM %1)";
// The first keys with the first book (%3 its columns, %4 as many nulls): the book and its
// neighbours' keys as one snapshot holds them.
constexpr const char *frontWithRowSql = "SELECT * FROM ((SELECT %2, %3 FROM %1 WHERE %2 > ?1 ORDER BY %2 LIMIT 1) "
                                        "UNION ALL (SELECT %2, %4 FROM %1 WHERE %2 > ?1 ORDER BY %2 LIMIT ?2 - 1 OFFSET 1)) AS k "
                                        "ORDER BY 1";
// The last keys with the row count (%5), in one statement instead of a read transaction of
// two; and with the last book too.
constexpr const char *lastCountedSql = "SELECT %2, %5 FROM %1 ORDER BY %2 DESC LIMIT ?1";
constexpr const char *lastWithRowSql = "SELECT k.*, %5 FROM ((SELECT %2, %3 FROM %1 ORDER BY %2 DESC LIMIT 1) "
                                       "UNION ALL (SELECT %2, %4 FROM %1 ORDER BY %2 DESC LIMIT ?1 - 1 OFFSET 1)) AS k "
                                       "ORDER BY 1 DESC";
// The count as rowCount takes it: the counter where it is kept and sound, else every row.
constexpr const char *counterOrAllSql = R"sql(coalesce((SELECT CASE WHEN "行数" >= 0 THEN "行数" END FROM "图书记录表_行数" LIMIT 1), (SELECT count(*) FROM %1)))sql";
constexpr const char *allSql = "(SELECT count(*) FROM %1)";

// The row, the ends (p) and one count, chosen in the statement: none when nothing between the
// ends was ever deleted; else from the nearer of the end and the last key read, unless both are
// farther than a twelfth of the rows (a row counted costs about twelve of the small index's
// entries). CASE runs a count only where its branch is taken. The ends' row comes first (CROSS
// JOIN keeps that order): SQLite then yields it from a co-routine instead of a temporary table.
// %3: the row's columns.
constexpr const char *placedRowSqlText = R"sql(SELECT %3, p.f, p.l, p.n,
 CASE WHEN p.l - p.f = p.n - 1 THEN NULL
      WHEN p.l - ?1 <= ?3 AND (p.l - ?1 <= 256 OR p.l - ?1 <= p.n / 12) THEN (SELECT count(*) FROM %1 WHERE %2 > ?1) END,
 CASE WHEN p.l - p.f = p.n - 1 THEN NULL
      WHEN p.l - ?1 > ?3 AND (?3 <= 256 OR ?3 <= p.n / 12) THEN (SELECT count(*) FROM %1 WHERE %2 > ?2 AND %2 < ?1) END
 FROM (SELECT (SELECT min(%2) FROM %1) AS f, (SELECT max(%2) FROM %1) AS l,
               (SELECT "行数" FROM "图书记录表_行数") AS n) AS p CROSS JOIN %1
 WHERE %1.%2 = ?1)sql";
} // namespace

BookKeys::BookKeys(Database &db, const QString &table) : m_db(db),
                                                         m_table(table)
{
}

QString BookKeys::placedRowSql(const QString &columns)
{
    if (!BookSchema::counterKept(m_db))
        return {};
    return QString::fromUtf8(placedRowSqlText).arg(Database::quoteIdentifier(m_table), m_db.sql().key, columns);
}

std::optional<BookKeys::Placing> BookKeys::placingOf(const Statement &st, int at)
{
    if (st.isNull(at) || st.isNull(at + 1) || st.isNull(at + 2) || st.int64(at + 2) <= 0)
        return std::nullopt;
    Placing p;
    p.ends = Ends{st.int64(at), st.int64(at + 1), st.int64(at + 2)};
    if (!st.isNull(at + 3))
        p.after = st.int64(at + 3);
    if (!st.isNull(at + 4))
        p.between = st.int64(at + 4);
    return p;
}

Statement &BookKeys::prepared(std::optional<Statement> &st, const char *sql, bool toCount)
{
    // Statement texts are built from the schema's own names, never from anything typed.
    if (!st)
        st = m_db.prepare(QString::fromUtf8(sql).arg(Database::quoteIdentifier(m_table),
                                                     toCount ? m_db.sql().keyToCount : m_db.sql().key));
    return *st;
}

Statement &BookKeys::withRow(std::optional<Statement> &st, const char *sql)
{
    if (!st) {
        QStringList columns, nulls;
        for (const QString &c : BookSchema::columns()) {
            columns << Database::quoteIdentifier(c);
            nulls << QStringLiteral("NULL");
        }
        QString text = QString::fromUtf8(sql);
        if (text.contains(QLatin1String("%5"))) // the counter's answer only where it counts
            text.replace(QLatin1String("%5"), QString::fromUtf8(BookSchema::counterKept(m_db) ? counterOrAllSql : allSql)
                                                  .arg(Database::quoteIdentifier(m_table)));
        // Not every text names all of them.
        st = m_db.prepare(text.replace(QLatin1String("%4"), nulls.join(QLatin1String(", ")))
                              .replace(QLatin1String("%3"), columns.join(QLatin1String(", ")))
                              .arg(Database::quoteIdentifier(m_table), m_db.sql().key));
    }
    return *st;
}

void BookKeys::keepRow(Statement &st)
{
    Row row{st.int64(0), {}};
    for (int i = 1; i <= int(BookSchema::columns().size()); ++i)
        row.values << st.value(i);
    m_row = std::move(row);
}

std::size_t BookKeys::after(std::int64_t key, std::size_t limit, std::vector<std::int64_t> &out)
{
    if (m_bringRow && m_db.sql().keysBringRows && key == std::numeric_limits<std::int64_t>::min() && limit > 1) {
        m_bringRow = false;
        Statement &st = withRow(m_frontWithRow, frontWithRowSql);
        const Statement::Reset run(st);
        st.bind(1, qint64(key)).bind(2, qint64(limit));
        std::size_t n = 0;
        while (st.step()) {
            if (n == 0)
                keepRow(st);
            out.push_back(st.int64(0));
            ++n;
        }
        return n;
    }
    return readKeys(prepared(m_after, "SELECT %2 FROM %1 WHERE %2 > ?1 ORDER BY %2 LIMIT ?2"), key, limit, out);
}

std::size_t BookKeys::before(std::int64_t key, std::size_t limit, std::vector<std::int64_t> &out)
{
    return readKeys(prepared(m_before, "SELECT %2 FROM %1 WHERE %2 < ?1 ORDER BY %2 DESC LIMIT ?2"), key, limit, out);
}

std::int64_t BookKeys::last(std::size_t limit, std::vector<std::int64_t> &out)
{
    if (m_db.sql().keysBringRows && limit > 1) {
        const bool bring = std::exchange(m_bringRow, false);
        Statement &st = bring ? withRow(m_lastWithRow, lastWithRowSql) : withRow(m_lastCounted, lastCountedSql);
        const int countColumn = bring ? int(BookSchema::columns().size()) + 1 : 1;
        const Statement::Reset run(st);
        st.bind(1, qint64(limit));
        std::int64_t count = 0;
        for (std::size_t n = 0; st.step(); ++n) {
            if (n == 0) {
                count = st.int64(countColumn);
                if (bring)
                    keepRow(st);
            }
            out.push_back(st.int64(0));
        }
        return count;
    }
    // One read transaction: the count and the keys agree even while others write.
    Database::Transaction snapshot(m_db, Database::Transaction::Kind::Read);
    const std::int64_t count = rowCount();
    before(std::numeric_limits<std::int64_t>::max(), limit, out);
    snapshot.commit();
    return count;
}

std::int64_t BookKeys::rowCount()
{
    if (BookSchema::counterKept(m_db)) {
        if (!m_counter)
            m_counter = m_db.prepare(QStringLiteral(R"sql(SELECT "行数" FROM "图书记录表_行数")sql"));
        Statement &counter = *m_counter;
        const Statement::Reset run(counter);
        if (counter.step() && !counter.isNull(0) && counter.int64(0) >= 0)
            return counter.int64(0);
    }
    if (!m_countAll)
        m_countAll = m_db.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(Database::quoteIdentifier(m_table)));
    Statement &all = *m_countAll;
    const Statement::Reset run(all);
    all.step();
    return all.int64(0);
}

std::optional<BookKeys::Ends> BookKeys::ends()
{
    const bool counted = BookSchema::counterKept(m_db);
    Statement &st = prepared(m_ends, counted ? endsSql : endsUncountedSql);
    Ends ends;
    {
        const Statement::Reset run(st);
        if (!st.step() || st.isNull(0) || st.isNull(1))
            return std::nullopt;
        ends.first = st.int64(0);
        ends.last = st.int64(1);
        if (counted && !st.isNull(2) && st.int64(2) > 0) {
            ends.count = st.int64(2);
            return ends;
        }
    }
    ends.count = rowCount();
    return ends;
}

std::int64_t BookKeys::countBetween(std::int64_t low, std::int64_t high)
{
    return readCount(prepared(m_countBetween, countBetweenSql), low, high);
}

std::int64_t BookKeys::countBelow(std::int64_t key)
{
    Statement &st = prepared(m_countBelow, "SELECT count(*) FROM %1 WHERE %2 < ?1", true);
    const Statement::Reset run(st);
    st.bind(1, qint64(key));
    st.step();
    return st.int64(0);
}

std::optional<std::int64_t> BookKeys::skipAfter(std::int64_t key, std::int64_t skip)
{
    return readKey(prepared(m_skipAfter, "SELECT %2 FROM %1 WHERE %2 > ?1 ORDER BY %2 LIMIT 1 OFFSET ?2"), key, skip);
}

std::optional<std::int64_t> BookKeys::skipBefore(std::int64_t key, std::int64_t skip)
{
    return readKey(prepared(m_skipBefore, "SELECT %2 FROM %1 WHERE %2 < ?1 ORDER BY %2 DESC LIMIT 1 OFFSET ?2"), key,
                   skip);
}

bool BookKeys::exists(std::int64_t key)
{
    Statement &st = prepared(m_exists, "SELECT 1 FROM %1 WHERE %2 = ?1");
    const Statement::Reset run(st);
    st.bind(1, qint64(key));
    return st.step();
}

} // namespace vantrel
