#pragma once
#include "data/Database.h"

struct sqlite3;

namespace vantrel {

// A book database file through SQLite: open flags, pragmas, rowid and result codes.
class SqliteDatabase : public Database {
public:
    SqliteDatabase(const QString &path, OpenMode mode, int busyTimeoutMs = 5000);
    ~SqliteDatabase() override;

    Statement prepare(const QString &sql) override;
    void exec(const QString &sql) override;
    void setBusyTimeout(int milliseconds) override;
    bool lastFailureRefusedValue() const override;

    // Throws the catalogue error for a SQLite result code.
    [[noreturn]] void raise(int resultCode) const;
    QString engineMessage() const;
    int lastErrorCode() const { return m_lastError; } // the SQLite code last raised

    // True when the program may not write the file or create its journal beside it.
    static bool isReadOnly(const QString &path);
    // True when the file starts like an Access/Jet database.
    static bool looksLikeJet(const QString &path);

    sqlite3 *handle() const { return m_db; }

protected:
    void rollbackQuietly() override;

private:
    sqlite3 *m_db = nullptr;
    mutable int m_lastError = 0;
};

} // namespace vantrel
