#pragma once
#include "data/Statement.h"

#include <QString>
#include <QVariantList>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vantrel {

class Database;

// The book table's row keys as one connection reads them, for Keyset: neighbours of a key,
// counts between keys, a key some rows on. Each statement is prepared when first used (on a
// server every preparation is a round trip) and kept.
class BookKeys {
public:
    BookKeys(Database &db, const QString &table);

    Database &database() { return m_db; }

    // Keys in order from a key on, each way, at most `limit`; appended to `out`.
    std::size_t after(std::int64_t key, std::size_t limit, std::vector<std::int64_t> &out);
    std::size_t before(std::int64_t key, std::size_t limit, std::vector<std::int64_t> &out); // descending
    // The row count and the last `limit` keys (descending) as one snapshot holds them.
    std::int64_t last(std::size_t limit, std::vector<std::int64_t> &out);
    // The rows as BookSchema::rowCount counts them, through statements kept for the connection.
    std::int64_t rowCount();
    // The table's first and last keys and its row count, in one statement where the counter
    // is kept; none when the table has no rows.
    struct Ends {
        std::int64_t first = 0;
        std::int64_t last = 0;
        std::int64_t count = 0;
        // Every key from the first to the last is a row (nothing deleted between them): a
        // key's position is then its distance from the first.
        bool whole() const { return std::uint64_t(last) - std::uint64_t(first) == std::uint64_t(count - 1); }
    };
    std::optional<Ends> ends();
    // What places a key past every stretch read: the ends, and the rows counted from the nearer
    // of the table's end and the last stretch (none when the ends say where it stands, or when
    // the key is far from both: then the small index counts).
    struct Placing {
        Ends ends;
        std::optional<std::int64_t> after;   // rows after the key
        std::optional<std::int64_t> between; // rows between the last key read and the key
        std::optional<std::int64_t> below;   // rows below the key
        bool complete() const { return ends.whole() || after || between || below; }
    };
    // One statement that reads a row (`columns`, ?1 its key) with its Placing, given the last
    // key read (?2) and its distance from the key (?3): one snapshot, one round trip. Empty
    // where the table's row counter is not kept.
    QString placedRowSql(const QString &columns);
    // The Placing a step of that statement read, from its column `at` on; none when the
    // counter it read cannot be trusted.
    static std::optional<Placing> placingOf(const Statement &st, int at);
    // Rows with a key strictly between two keys: walks that stretch only.
    std::int64_t countBetween(std::int64_t low, std::int64_t high);
    // Rows with a key below `key`: one walk of the smallest index, for a key far from both ends.
    std::int64_t countBelow(std::int64_t key);
    // The key `skip` rows past the first key after (before) `key`; none past the table's end.
    std::optional<std::int64_t> skipAfter(std::int64_t key, std::int64_t skip);
    std::optional<std::int64_t> skipBefore(std::int64_t key, std::int64_t skip);
    bool exists(std::int64_t key);

    // Where the dialect says so, the next read of the first keys (after from the start) or of
    // the last ones brings the book at that end along: takeRow() gives it, once.
    struct Row {
        std::int64_t key = 0;
        QVariantList values;
    };
    void bringRow(bool wanted) { m_bringRow = wanted; }
    std::optional<Row> takeRow() { return std::exchange(m_row, std::nullopt); }

private:
    Statement &prepared(std::optional<Statement> &st, const char *sql, bool toCount = false);
    Statement &withRow(std::optional<Statement> &st, const char *sql);
    void keepRow(Statement &st);

    Database &m_db;
    QString m_table;
    std::optional<Statement> m_after, m_before, m_countBetween, m_countBelow, m_skipAfter, m_skipBefore, m_exists;
    std::optional<Statement> m_counter, m_countAll, m_ends;
    std::optional<Statement> m_frontWithRow, m_lastCounted, m_lastWithRow;
    bool m_bringRow = false;
    std::optional<Row> m_row;
};

} // namespace vantrel
