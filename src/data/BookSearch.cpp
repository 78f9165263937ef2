#include "data/BookSearch.h"
#include "data/BookSchema.h"
#include "data/Database.h"

#include <limits>

namespace vantrel {

namespace {

constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();

// The text as an FTS5 phrase: between double quotes everything is literal, a quote doubled.
QString phrase(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

BookSearch::BookSearch(Database &db) : m_db(db) { }

Statement &BookSearch::kept(const QString &sql)
{
    auto it = m_kept.find(sql);
    if (it == m_kept.end())
        it = m_kept.emplace(sql, m_db.prepare(sql)).first;
    return it->second;
}

const QStringList &BookSearch::fields()
{
    static const QStringList names = {QStringLiteral("图书号"), QStringLiteral("图书名称"), QStringLiteral("作者"),
                                      QStringLiteral("出版社")};
    return names;
}

bool BookSearch::indexed(const QString &field, const QString &text)
{
    if (field == fields().at(0)) {
        if (!m_numberIndexed) {
            // Any index that starts with the book number serves an equality search.
            Statement st = m_db.prepare(m_db.sql().indexLeadsWith);
            st.bind(1, BookSchema::table()).bind(2, field);
            m_numberIndexed = st.step();
        }
        return *m_numberIndexed;
    }
    if (!m_hasIndex)
        m_hasIndex = BookSchema::hasSearchIndex(m_db);
    // Trigrams: a text of one or two characters has none to look up.
    return *m_hasIndex && text.toUcs4().size() >= 3;
}

std::optional<std::int64_t> BookSearch::step(const QString &field, const QString &text, std::int64_t from,
                                             std::int64_t limit, bool toEnd, Direction direction,
                                             const Progress &progress, std::int64_t &done, std::int64_t total,
                                             bool &cancelled)
{
    const bool forward = direction == Direction::Forward;
    const bool number = field == fields().at(0);
    const QString column = Database::quoteIdentifier(field); // one of the four fixed names
    const QString table = Database::quoteIdentifier(BookSchema::table());
    // Keys strictly after `from` and up to `limit` (backwards: before, down to).
    const QString key = m_db.sql().key;
    const QString range = (forward ? QStringLiteral("%1 > ?1 AND %1 <= ?2 ORDER BY %1 LIMIT 1")
                                   : QStringLiteral("%1 < ?1 AND %1 >= ?2 ORDER BY %1 DESC LIMIT 1"))
                              .arg(key);
    if (indexed(field, text)) {
        const QString sql = number
                                ? QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?3 AND %4").arg(key, table, column, range)
                                : QStringLiteral("SELECT rowid FROM %1 WHERE %2 MATCH ?3 AND %3")
                                      .arg(Database::quoteIdentifier(QStringLiteral("图书记录表_检索")), column, range);
        Statement &st = kept(sql);
        const Statement::Reset run(st);
        st.bind(1, qint64(from)).bind(2, qint64(limit)).bind(3, number ? text : phrase(text));
        if (st.step())
            return st.int64(0);
        return std::nullopt;
    }
    const SqlDialect &sql = m_db.sql();
    const QString test = number ? QStringLiteral("%1 = ?3").arg(column)
                                : (sql.foldingMatters(text) ? sql.holdsText : sql.holdsExactly).arg(column);
    Statement &chunk = kept(QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND %4").arg(key, table, test, range));
    // The chunk that reaches the table's end tests no bound on every row there: beyond the end
    // as read lie only books stored since, which match as well as any.
    // (?2 is bound as for every chunk: a statement must name each of its parameters.)
    const QString open = (forward ? QStringLiteral("%1 > ?1 AND CAST(?2 AS BIGINT) IS NOT NULL ORDER BY %1 LIMIT 1")
                                  : QStringLiteral("%1 < ?1 AND CAST(?2 AS BIGINT) IS NOT NULL ORDER BY %1 DESC LIMIT 1"))
                             .arg(key);
    std::int64_t at = from;
    while (forward ? at < limit : at > limit) {
        const std::int64_t end = forward ? (limit - at > scanChunk ? at + scanChunk : limit)
                                         : (at - limit > scanChunk ? at - scanChunk : limit);
        Statement &st = toEnd && end == limit
                            ? kept(QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND %4").arg(key, table, test, open))
                            : chunk;
        const Statement::Reset run(st);
        st.bind(1, qint64(at)).bind(2, qint64(end)).bind(3, text);
        if (st.step())
            return st.int64(0);
        done += forward ? end - at : at - end;
        at = end;
        if (progress && !progress(std::min(done, total), total)) {
            cancelled = true;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

BookSearch::Result BookSearch::find(const QString &field, const QString &text, std::optional<std::int64_t> from,
                                    Direction direction, const Progress &progress)
{
    Result result;
    if (text.isEmpty() || !fields().contains(field))
        return result;
    // Two subqueries: each of min() and max() alone is one step down the key's b-tree, both in
    // one query would walk every row.
    // On a file, a find over no more than a chunk each way reads in one transaction: a read
    // begun and ended for each of its statements costs more than it does. A longer scan lets
    // go between chunks, so a writer's log can be folded meanwhile.
    std::optional<Database::Transaction> snapshot;
    if (m_db.engine() == Engine::Sqlite)
        snapshot.emplace(m_db, Database::Transaction::Kind::Read);
    Statement &bounds = kept(QStringLiteral("SELECT (SELECT min(%1) FROM %2), (SELECT max(%1) FROM %2)")
                                 .arg(m_db.sql().key, Database::quoteIdentifier(BookSchema::table())));
    std::int64_t first = 0, last = 0;
    {
        const Statement::Reset run(bounds);
        if (!bounds.step() || bounds.isNull(0))
            return result; // no rows
        first = bounds.int64(0);
        last = bounds.int64(1);
    }
    if (snapshot && std::uint64_t(last) - std::uint64_t(first) >= std::uint64_t(scanChunk)) {
        snapshot->commit();
        snapshot.reset();
    }
    const bool forward = direction == Direction::Forward;
    // A scan starts one key before the first (after the last) so that key is looked at too.
    const std::int64_t before = first == lowest ? lowest : first - 1, after = last == highest ? highest : last + 1;
    const std::int64_t start = from ? *from : (forward ? before : after);
    const std::int64_t total = last - first + 1;
    std::int64_t done = 0;
    result.key = step(field, text, start, forward ? last : first, true, direction, progress, done, total,
                      result.cancelled);
    if (result.key || result.cancelled || !from) {
        if (snapshot)
            snapshot->commit();
        return result;
    }
    // Round past the end: from the other end up to the current book itself.
    result.wrapped = true;
    result.key = step(field, text, forward ? before : after, *from, false, direction, progress, done, total,
                      result.cancelled);
    if (!result.key)
        result.wrapped = false;
    if (snapshot)
        snapshot->commit();
    return result;
}

} // namespace vantrel
