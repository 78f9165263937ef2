#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace vantrel {

class Database;

// A prepared statement: fixed SQL text, values only ever bound as parameters.
class Statement {
public:
    Statement(Database &db, sqlite3_stmt *stmt);
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();

    // Parameters are numbered from 1, as SQLite numbers them.
    Statement &bindNull(int index);
    Statement &bind(int index, qint64 value);
    Statement &bind(int index, double value);
    Statement &bind(int index, const QString &value); // a null QString binds NULL
    Statement &bind(int index, const QVariant &value);

    bool step(); // true: a row is ready; false: done. Throws the mapped error.
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    qint64 int64(int column) const;
    double real(int column) const;
    QString text(int column) const; // NULL gives a null QString
    QVariant value(int column) const;

private:
    Database *m_db;
    sqlite3_stmt *m_stmt;
};

// One connection to a book database file, SQLite underneath. Everything engine-specific
// (open flags, pragmas, rowid, result codes) stays in this class.
class Database {
public:
    enum class OpenMode {
        ReadWrite, // the program: an existing file, never created
        ReadOnly,  // the report and the tools that only read
        Create     // the tools that make a new file
    };

    Database(const QString &path, OpenMode mode, int busyTimeoutMs = 5000);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const QString &path() const { return m_path; }

    Statement prepare(const QString &sql);
    void exec(const QString &sql);

    // How long a statement waits for another connection's lock before failing as busy.
    void setBusyTimeout(int milliseconds);

    // Copies the log (-wal) into the file and empties it, unless that would mean waiting.
    void foldLog();

    qint64 lastInsertRowid() const;
    int changes() const;

    bool hasTable(const QString &table);
    QStringList columnsOf(const QString &table);

    // Throws the catalogue error for a SQLite result code.
    [[noreturn]] void raise(int resultCode) const;
    int lastErrorCode() const { return m_lastError; } // the SQLite code last raised

    // True when the program may not write the file or create its journal beside it.
    static bool isReadOnly(const QString &path);

    // A table or column name as SQL text: quoted, so any character in it stays literal.
    // Only names from the schema go through here, never anything typed.
    static QString quoteIdentifier(const QString &name);

    // The file at a path as the system names it: device and inode.
    struct FileId {
        quint64 device = 0;
        quint64 inode = 0;
        bool valid = false;
    };
    static FileId fileIdOf(const QString &path);
    // The companion files SQLite keeps beside a database, and those present beside `path`.
    static constexpr const char *companionSuffixes[] = {"-wal", "-shm", "-journal"};
    static QStringList companionsOf(const QString &path);

    // True while the path still names the file this connection has open (not moved, deleted
    // or replaced); checkStillAtPath throws FileReplaced when not. Every write transaction
    // checks it once it holds the write lock.
    bool stillAtPath() const;
    void checkStillAtPath() const;

    // The one way to hold a transaction: rolls back unless committed. The first error wins: a
    // rollback that fails as well never hides the failure that caused it.
    class Transaction {
    public:
        enum class Kind {
            Write, // takes the write lock at once, so a save waits for the lock, not half-way
            Read   // one consistent read of the file while others write
        };
        explicit Transaction(Database &db, Kind kind = Kind::Write);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        void commit();

    private:
        Database &m_db;
        Kind m_kind;
        bool m_done = false;
    };

    sqlite3 *handle() const { return m_db; }

private:
    // What stands at the path before SQLite opens it: only by name and status, never by
    // opening it (a Jet file is recognised once SQLite has refused it, through its own handle).
    static void checkAtPath(const QString &path);
    void removeEmptyNewCompanions(const QStringList &before) const;

    QString m_path;
    FileId m_id;
    int m_busyTimeoutMs = 0;
    sqlite3 *m_db = nullptr;
    mutable int m_lastError = 0;
};

} // namespace vantrel
