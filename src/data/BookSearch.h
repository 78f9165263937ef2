#pragma once
#include "data/Statement.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace vantrel {

class Database;

// Finds the next book, in the record set's key order, whose field holds a text: 图书号 whole
// (through its index), 图书名称, 作者 or 出版社 as a substring, ASCII letters in either case.
// Through the table's trigram index when the file has it and the text is three characters or
// more; else a scan of the rows, a chunk at a time, that reports progress and can be cancelled.
// The search wraps around: after the last key it goes on from the first. Its statements are
// prepared when first used and kept with the object, so one kept for the connection (as
// BookTable keeps it) prepares nothing on later finds; what the file's index is, likewise.
class BookSearch {
public:
    enum class Direction { Forward,
                           Backward };
    struct Result {
        std::optional<std::int64_t> key; // the found book; none when nothing matches (or cancelled)
        bool wrapped = false;            // found only after going round past the end
        bool cancelled = false;
    };
    // Called between chunks of a scan: rows looked at so far and in all; false cancels.
    using Progress = std::function<bool(std::int64_t done, std::int64_t total)>;

    explicit BookSearch(Database &db);

    static const QStringList &fields();

    // Whether this search is answered through an index, without a scan.
    bool indexed(const QString &field, const QString &text);

    // from: the current book's key, none to start at the first (or, backwards, the last).
    // Throws Error on a database failure.
    Result find(const QString &field, const QString &text, std::optional<std::int64_t> from, Direction direction,
                const Progress &progress = {});

    static constexpr std::int64_t scanChunk = 16384; // keys per step of a scan

private:
    // The first key after (or before) `from` up to `limit`, through the index or by scanning.
    // `toEnd`: the limit is the table's end as read, so the last chunk needs no bound there.
    std::optional<std::int64_t> step(const QString &field, const QString &text, std::int64_t from,
                                     std::int64_t limit, bool toEnd, Direction direction, const Progress &progress,
                                     std::int64_t &done, std::int64_t total, bool &cancelled);
    Statement &kept(const QString &sql);

    Database &m_db;
    std::map<QString, Statement> m_kept; // by their text
    std::optional<bool> m_hasIndex;
    std::optional<bool> m_numberIndexed;
};

} // namespace vantrel
