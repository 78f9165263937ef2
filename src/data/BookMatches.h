#pragma once
#include "data/BookSearch.h"

#include <QList>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace vantrel {

class Database;

// Every book whose field holds a text, as the find box matches it (BookSearch: 图书号 whole,
// the others as a substring), in key order: through the index where BookSearch has one, else a
// scan a chunk of keys at a time with progress. Rows arrive in batches as they are read, and
// stop after a cap, so a text that matches half the shop neither waits nor fills the memory.
class BookMatches {
public:
    struct Row {
        std::int64_t key;
        QStringList values; // columns(), as the boxes show them
    };
    // A batch of rows, in key order; false stops.
    using Batch = std::function<bool(const QList<Row> &rows)>;
    struct Outcome {
        std::int64_t rows = 0;
        bool capped = false; // more books match than the cap
        bool cancelled = false;
    };

    static const QStringList &columns(); // 图书号, 图书名称, 作者, 出版社, 图书定价, 图书数量

    // Throws Error on a database failure. Through a search kept for the connection
    // (BookTable::search) its statements are prepared once, not on every list.
    static Outcome list(BookSearch &search, const QString &field, const QString &text, std::int64_t cap,
                        const Batch &batch, const BookSearch::Progress &progress = {});
    static Outcome list(Database &db, const QString &field, const QString &text, std::int64_t cap,
                        const Batch &batch, const BookSearch::Progress &progress = {});
};

} // namespace vantrel
