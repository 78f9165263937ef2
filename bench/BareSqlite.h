#pragma once
// The floors of a save: SQLite straight, with the connection settings the program uses (WAL as
// the file says, synchronous FULL), for the benchmarks that set a save beside them.
#include <QFile>
#include <QString>
#include <sqlite3.h>

namespace bench {

inline sqlite3 *openBare(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    return db;
}

// One run of `update` (an UPDATE of the author, ?1) in its own transaction, the author flipped
// as the save's is. False when the UPDATE failed.
inline bool bareUpdate(sqlite3 *db, sqlite3_stmt *update, bool flip)
{
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_bind_text(update, 1, flip ? "王伟" : "李娜", -1, SQLITE_STATIC);
    const bool done = sqlite3_step(update) == SQLITE_DONE;
    sqlite3_reset(update);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return done;
}

} // namespace bench
