#pragma once
#include <memory>

struct sqlite3;

namespace vantrel {

// An SQLite connection that closes itself (sqlite3_close_v2: statements still open keep it
// until they are finalized), whichever way its scope ends.
struct SqliteConnectionClose {
    void operator()(sqlite3 *connection) const noexcept;
};
using SqliteConnection = std::unique_ptr<sqlite3, SqliteConnectionClose>;

} // namespace vantrel
