#pragma once
#include "core/Error.h"
#include "data/ChangeWatch.h"
#include "data/SqlDialect.h"
#include "data/Statement.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace vantrel {

// One connection to a book database: a SQLite file or a PostgreSQL server. Everything
// engine-specific (opening, result codes, placeholders, keys) stays behind this class and
// SqlDialect; the navigator, the report and the tools see only this.
class Database {
public:
    enum class OpenMode {
        ReadWrite, // the program: an existing database, never created
        ReadOnly,  // the report and the tools that only read
        Create     // the tools that make a new database (a new file; on a server, an empty one)
    };

    // A file path, or a server named by a libpq connection string or postgresql:// URI.
    static std::unique_ptr<Database> open(const QString &location, OpenMode mode, int busyTimeoutMs = 5000);
    static bool isServer(const QString &location);
    // True when writing `file` would write into the database at `location`: its file, or one
    // the engine keeps beside it (a server keeps none on this machine).
    static bool wouldOverwrite(const QString &location, const QString &file);

    virtual ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // The file, or the connection string as given (it holds no password): what messages name.
    const QString &path() const { return m_path; }
    Engine engine() const { return m_sql.engine; }
    const SqlDialect &sql() const { return m_sql; }

    virtual Statement prepare(const QString &sql) = 0;
    // Statements without parameters, several separated by ";" allowed.
    virtual void exec(const QString &sql) = 0;

    // How long a statement waits for another connection's lock before failing as busy.
    virtual void setBusyTimeout(int milliseconds) = 0;

    // True when the last failure was a value the table refused (a check or the column's type).
    virtual bool lastFailureRefusedValue() const = 0;

    // True while the connection still reaches the database it opened (a file can be moved,
    // deleted or replaced under it; a server's database cannot).
    virtual bool stillAtPath() const { return true; }
    // True once a server connection has broken: the next action has to connect again.
    virtual bool connectionLost() const { return false; }
    // Bounds every later statement: the server cancels one running longer, and one that gets
    // no answer at all (a dead network, a stopped server) is given up a little later.
    virtual void limitStatementTime(int) { }

    // True when a writing statement run now commits by itself (a server with no transaction
    // open), so a save can be one round trip.
    virtual bool commitsStatementsAlone() const { return false; }
    // True while a transaction is open on this connection.
    virtual bool inTransaction() const = 0;
    // Runs one writing statement; where commitsStatementsAlone(), as a commit of its own (a
    // server's failures then say whether it may have been stored: PgDatabase::stepAlone).
    virtual bool stepAlone(Statement &st) { return st.step(); }
    // Starts watching, on this connection, for other connections' commits to `table`.
    // `notifies`: whether the table's own trigger tells listeners of its changes, where
    // opening found out (SqlDialect::bookTableFacts); else the engine asks if it cares.
    virtual std::unique_ptr<ChangeWatch> watchChanges(const QString &table, std::optional<bool> notifies = {}) = 0;

    // Round trips to a server so far, for the benchmarks (0 on a file).
    virtual quint64 roundTrips() const { return 0; }

    // An answer about the database's catalogue (a table, a trigger) asked once per connection:
    // `ask` runs the first time `question` comes up, later calls repeat its answer.
    bool once(const QString &question, const std::function<bool()> &ask);
    // The answer to `question` when once() has it already.
    std::optional<bool> answered(const QString &question) const;
    // Questions put off until needed (a server's book table facts, after the first book):
    // `ask` runs before once() asks anything it has no answer to, and before a transaction
    // begins, so that nothing is read by or written on facts not checked. askNow() runs it
    // if it is still to run; an empty function drops it.
    void askLater(std::function<void()> ask) { m_later = std::move(ask); }
    void askNow();
    // The book table is going to be watched for others' commits: a server may start
    // listening with its next statement, so the first book is read while listening.
    virtual void listenAhead() { }

    // The failures "no such table" and "no such column" as this engine's user needs them said.
    Error missingTable(const QString &table) const;
    Error missingColumn(const QString &column, const QString &table) const;

    bool hasTable(const QString &table);
    QStringList columnsOf(const QString &table); // the table's own columns; never the engine's key

    // A table or column name as SQL text: quoted, so any character in it stays literal.
    // Only names from the schema go through here, never anything typed.
    static QString quoteIdentifier(const QString &name);

    // The one way to hold a transaction: rolls back unless committed. The first error wins: a
    // rollback that fails as well never hides the failure that caused it. A read begun while a
    // transaction is open is part of that one: it neither commits nor rolls back.
    class Transaction {
    public:
        enum class Kind {
            Write, // takes the write lock at once, so a save waits for the lock, not half-way
            Read   // one consistent read while others write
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
        bool m_joined = false;
    };

protected:
    Database(const QString &path, Engine engine);
    // What a Transaction does on each engine.
    virtual void begin(Transaction::Kind kind) = 0;
    virtual void commit(Transaction::Kind kind) = 0;
    virtual void rollbackQuietly() = 0;

private:
    QString m_path;
    const SqlDialect &m_sql;
    QHash<QString, bool> m_answers;
    std::function<void()> m_later;
};

} // namespace vantrel
