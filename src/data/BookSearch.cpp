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

BookSearch::BookSearch(Database &db) : m_db(db) {}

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
            Statement st = m_db.prepare(QStringLiteral(
                "SELECT 1 FROM pragma_index_list(?1) AS l, pragma_index_info(l.name) AS i "
                "WHERE i.seqno = 0 AND i.name = ?2"));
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
                                             std::int64_t limit, Direction direction, const Progress &progress,
                                             std::int64_t &done, std::int64_t total, bool &cancelled)
{
    const bool forward = direction == Direction::Forward;
    const bool number = field == fields().at(0);
    const QString column = Database::quoteIdentifier(field); // one of the four fixed names
    const QString table = Database::quoteIdentifier(BookSchema::table());
    // Keys strictly after `from` and up to `limit` (backwards: before, down to).
    const QString range = forward ? QStringLiteral("rowid > ?1 AND rowid <= ?2 ORDER BY rowid LIMIT 1")
                                  : QStringLiteral("rowid < ?1 AND rowid >= ?2 ORDER BY rowid DESC LIMIT 1");
    if (indexed(field, text)) {
        const QString sql = number
            ? QStringLiteral("SELECT rowid FROM %1 WHERE %2 = ?3 AND %3").arg(table, column, range)
            : QStringLiteral("SELECT rowid FROM %1 WHERE %2 MATCH ?3 AND %3")
                  .arg(Database::quoteIdentifier(QStringLiteral("图书记录表_检索")), column, range);
        Statement st = m_db.prepare(sql);
        st.bind(1, qint64(from)).bind(2, qint64(limit)).bind(3, number ? text : phrase(text));
        if (st.step())
            return st.int64(0);
        return std::nullopt;
    }
    const QString test = number ? QStringLiteral("%1 = ?3").arg(column)
                                : QStringLiteral("instr(lower(%1), lower(?3)) > 0").arg(column);
    Statement st = m_db.prepare(QStringLiteral("SELECT rowid FROM %1 WHERE %2 AND %3").arg(table, test, range));
    std::int64_t at = from;
    while (forward ? at < limit : at > limit) {
        const std::int64_t end = forward ? (limit - at > scanChunk ? at + scanChunk : limit)
                                         : (at - limit > scanChunk ? at - scanChunk : limit);
        st.reset();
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
    Statement bounds = m_db.prepare(
        QStringLiteral("SELECT min(rowid), max(rowid) FROM %1").arg(Database::quoteIdentifier(BookSchema::table())));
    if (!bounds.step() || bounds.isNull(0))
        return result; // no rows
    const std::int64_t first = bounds.int64(0), last = bounds.int64(1);
    const bool forward = direction == Direction::Forward;
    // A scan starts one key before the first (after the last) so that key is looked at too.
    const std::int64_t before = first == lowest ? lowest : first - 1, after = last == highest ? highest : last + 1;
    const std::int64_t start = from ? *from : (forward ? before : after);
    const std::int64_t total = last - first + 1;
    std::int64_t done = 0;
    result.key = step(field, text, start, forward ? last : first, direction, progress, done, total, result.cancelled);
    if (result.key || result.cancelled || !from)
        return result;
    // Round past the end: from the other end up to the current book itself.
    result.wrapped = true;
    result.key = step(field, text, forward ? before : after, *from, direction, progress, done, total, result.cancelled);
    if (!result.key)
        result.wrapped = false;
    return result;
}

} // namespace vantrel
