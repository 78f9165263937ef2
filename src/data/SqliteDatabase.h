#pragma once
#include "data/Database.h"
#include "data/SqliteConnection.h"

#include <memory>
#include <optional>

class QFileSystemWatcher;
class QTimer;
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
    bool inTransaction() const override;
    std::unique_ptr<ChangeWatch> watchChanges(const QString &table) override;

    // True while the path still names the file this connection has open (not moved, deleted
    // or replaced); checkStillAtPath throws FileReplaced when not. Every write transaction
    // checks it once it holds the write lock. A log this connection left unfolded is folded
    // into its own file the moment the path is seen to name another (or none), before
    // anything of this process opens what the path now names.
    bool stillAtPath() const override;
    void checkStillAtPath() const;

    // Copies the log (-wal) into the file and empties it, unless that would mean waiting.
    // A save waits for its own commit only, one flush appended to the log: the fold waits for
    // a pause of foldAfterIdleMs (a save after a fold starts a new log, a second flush), or,
    // once the log holds foldAtFrames pages, for the event loop (at once where none runs); it
    // also runs at close and the moment the path is seen to name another file. Where there is
    // no application to run a timer it follows the save at once. A fold that has to give way
    // to a reader elsewhere is tried again after the next pause.
    void foldLog() const;
    static constexpr int foldAfterIdleMs = 2000;
    static constexpr int foldAtFrames = 1000; // SQLite's own point for folding after a commit

    // Until then the log holds this file's pages under a name that follows the path, so each
    // save marks the log as this file's (device and inode, in an extended attribute of the
    // log: nothing is opened). Opening a file whose log is not empty and marked as another's
    // is refused with LogOfAnotherFile before SQLite could apply it. A log without a mark was
    // written by another program and is taken as SQLite takes it.

    // Throws the catalogue error for a SQLite result code.
    [[noreturn]] void raise(int resultCode) const;
    int lastErrorCode() const { return m_lastError; } // the SQLite code last raised

    // True when the program may not write the file or create its journal beside it.
    static bool isReadOnly(const QString &path);

    // The file at a path as the system names it: device and inode.
    struct FileId {
        quint64 device = 0;
        quint64 inode = 0;
        bool valid = false;
    };
    static FileId fileIdOf(const QString &path);
    static QByteArray logMarkOf(const FileId &file);
    static QByteArray logMark(const QString &path); // the mark on the log beside `path`, or empty
    // The companion files SQLite keeps beside a database, and those present beside `path`.
    static constexpr const char *companionSuffixes[] = {"-wal", "-shm", "-journal"};
    static QStringList companionsOf(const QString &path);
    static QString logOf(const QString &path) { return path + QLatin1String(companionSuffixes[0]); }
    // Where SQLite keeps the log of the file at `path`: beside the file a symbolic link names.
    static QString realLogOf(const QString &path);
    // Removes a file this process made, with every companion SQLite made beside it.
    static void removeWithCompanions(const QString &path);
    // True when `file` is the database file at `path` (by name past links, or by device and
    // inode) or one of its companions.
    static bool isFileOrCompanion(const QString &file, const QString &path);

    sqlite3 *handle() const { return m_db.get(); }

protected:
    void begin(Transaction::Kind kind) override;
    void commit(Transaction::Kind kind) override;
    void rollbackQuietly() override;

private:
    // What stands at the path before SQLite opens it: only by name and status, never by
    // opening it (a Jet file is recognised once SQLite has refused it, through its own handle).
    static void checkAtPath(const QString &path);
    void removeEmptyNewCompanions(const QStringList &before) const;

    bool foldPending() const;
    void foldIfPending() const;
    bool markLog() const; // false: the log could not be marked, so it may not wait for a pause
    static void checkLogIsFiles(const QString &path, const FileId &file);

    FileId m_id;
    QByteArray m_log; // realLogOf(path), encoded
    int m_busyTimeoutMs = 0;
    SqliteConnection m_db;
    std::unique_ptr<QTimer> m_fold; // pending while the log holds this connection's last saves
    // The file's folder, watched while a fold is pending: another file put at the path (or
    // this one taken away) gets the log folded into this file at once, not after the pause.
    std::unique_ptr<QFileSystemWatcher> m_folder;
    mutable int m_lastError = 0;
    int m_logFrames = 0; // pages in the log after this connection's last commit
    // A read transaction's two statements, prepared with the connection and kept: a read of a
    // few rows (a bookmark) would otherwise spend a fifth of its time parsing them.
    std::optional<Statement> m_beginRead, m_commitRead;
};

} // namespace vantrel
