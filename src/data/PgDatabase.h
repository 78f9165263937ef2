#pragma once
#include "data/Database.h"
#include "data/PgConnection.h"
#include "data/PgResult.h"

#include <QByteArray>
#include <vector>

namespace vantrel {

// A book database on a PostgreSQL server through libpq: connecting, SQLSTATEs, statements.
// Credentials come from libpq's own places, never from Vantrel. Nothing is left on the server
// session between transactions (a pooler in transaction mode hands each transaction another
// one): the limits and read-only travel with every transaction, statements are unnamed.
class PgDatabase : public Database {
public:
    PgDatabase(const QString &connection, OpenMode mode, int busyTimeoutMs = 5000);
    ~PgDatabase() override;

    Statement prepare(const QString &sql) override;
    void exec(const QString &sql) override;
    void setBusyTimeout(int milliseconds) override;
    bool lastFailureRefusedValue() const override;
    quint64 roundTrips() const override { return m_roundTrips; }
    bool connectionLost() const override;
    void limitStatementTime(int milliseconds) override;

    // The result of a command sent with one of libpq's PQsend functions (`sent` is what that
    // returned): the first failed result, else the last one. What is bounded is the server's
    // silence, not the work: under a statement limit, a server silent for the limit plus a
    // margin has its connection cut (ServerNoAnswer). Without one (a tool's bulk statement may
    // rightly run long), after silenceLimitMs the server is asked through a new connection
    // whether it still answers at all; a server that does is waited for again, one that does
    // not within probeSeconds has the connection cut.
    PgResult awaitResult(int sent) const;
    static constexpr int answerMarginMs = 5000;
    static constexpr int silenceLimitMs = 30000;
    static constexpr int probeSeconds = 5;
    // Tests shorten every one of these waits to this many milliseconds (and the question to
    // libpq's shortest, 2 s), so a frozen server needs no half-minute; the program never sets it.
    static constexpr const char *silenceForTests = "VANTREL_TEST_SERVER_SILENCE_MS";
    // A command whose outcome nobody needs (a rollback, dropping a prepared statement):
    // bounded like any other, and quiet whatever happens.
    void execQuietly(const char *sql) const;

    // Runs one statement (?N written $N) with its parameters in one round trip: inside a
    // transaction as it stands, outside one in a transaction of its own that carries the
    // connection's limits. A transaction begun but not yet sent goes out in the same trip.
    // The result is the statement's, checked.
    // On a connection known to end at a server process of its own, a statement run a second
    // time is prepared under a name (`name` gets it) and runs by that name from then on: that
    // session is this connection's alone, and a pooled one never gets a name.
    PgResult run(const QByteArray &sql, const std::vector<const char *> &values, const std::vector<int> &lengths,
                 const std::vector<int> &formats, bool rowsExpected, QByteArray *name = nullptr, int runs = 1);
    // Fields and parameter count of a statement without running it.
    PgResult describe(const QByteArray &sql);

    // Runs one writing statement outside any transaction, so the server commits it as it
    // answers: one round trip. A line found broken before it goes out says ServerConnectionLost
    // (nothing was sent); one that breaks or is cut while it is out says SaveOutcomeUnknown,
    // since the server may have stored it.
    bool stepAlone(Statement &st) override;
    bool inTransaction() const override;
    bool commitsStatementsAlone() const override { return !inTransaction(); }
    // Notices from the table's trigger; the row's version for a table made before it existed,
    // on a standby and behind a pooler.
    std::unique_ptr<ChangeWatch> watchChanges(const QString &table, std::optional<bool> notifies = {}) override;

    // A hot standby in recovery: it reads, and refuses every write. Asked once, with the
    // connection's first statement (or on its own when that has not gone out yet).
    bool isStandby();
    // True when the connection ends at a pooler, not at a server process of its own (the
    // pooler hands out its own cancel key): a LISTEN would not stay with this connection.
    bool behindPooler();
    // Sends LISTEN for the book table's notices ahead of the next statement (this connection
    // being a server process of its own), so that opening takes no round trip for it;
    // listenNow() sends it on its own when nothing else has gone out since.
    void listenLater(const char *channel);
    void listenNow();
    // LISTEN for the book table's notices from the next statement on where the connection
    // can listen (known once the server has answered the first question).
    void listenAhead() override;
    // The schema the connection's unqualified names resolve in, asked with the server.
    const QByteArray &currentSchema();

    // True for a postgresql:// URI or a libpq keyword=value connection string.
    static bool isConnectionString(const QString &text);
    // Throws PasswordInSetting (naming `source`) when the text carries a password, and
    // BadConnectionString when libpq cannot read it.
    static void refusePassword(const QString &text, const QString &source);
    // ?N placeholders as the server writes them ($N), outside quoted text and names.
    // `parameters` gets the highest N.
    static QByteArray serverPlaceholders(const QString &sql, int *parameters = nullptr);

    // Checks a finished command's result; on failure remembers its SQLSTATE and throws the
    // catalogue error.
    void check(const PgResult &result, bool rowsExpected) const;
    [[noreturn]] void raise(const pg_result *result) const;
    const QByteArray &lastState() const { return m_lastState; }

    pg_conn *handle() const { return m_conn.get(); }

protected:
    void begin(Transaction::Kind kind) override;
    void commit(Transaction::Kind kind) override;
    void rollbackQuietly() override;

private:
    int silenceAllowedMs() const;
    bool serverAnswers() const;
    void cut() const;
    void waitForAnswer() const;
    struct Query {
        const char *sql;
        std::vector<const char *> values;
        std::vector<int> lengths;
        std::vector<int> formats;
        enum class Kind { Text,
                          Prepare,
                          Named } kind = Kind::Text;
        const char *name = nullptr;
        PgResult *answer = nullptr; // gets the query's rows, whatever comes after it
    };
    // Sends the queries in one pipeline and one sync; throws the first failure, else returns
    // the result of query `keep` (the others are dropped; none when `keep` is past them).
    // What the session still needs (its limits, a LISTEN) goes ahead in a sync of its own, on
    // a server process of this connection's own only: a pooler may hand that sync's session
    // to another client.
    PgResult pipeline(const std::vector<Query> &queries, std::size_t keep, bool rowsExpected);
    // What goes ahead of a statement: the pending BEGIN, then the limits when a transaction
    // starts here (one the statement itself opens, or the pending one), then the question
    // about the server while it is not answered.
    void prologue(std::vector<Query> &queries);
    // The session's statements still to send, in `lead`; returns what they will settle.
    struct Lead {
        bool limits = false;
        bool listen = false;
    };
    Lead sessionLead(std::vector<Query> &lead) const;
    void updateLimits();
    void askServer();
    void noteServer(const PgResult &answer);

    QByteArray m_info;
    int m_silenceForTestsMs = 0;
    PgConnection m_conn;
    mutable QByteArray m_lastState;
    int m_statementLimitMs = 0; // 0: no limit (the tools' long bulk statements)
    int m_lockLimitMs = 0;
    bool m_readOnly = false;
    QByteArray m_beginPending; // a BEGIN not yet sent: it goes out with the first statement
    int m_standby = -1;        // -1 not asked yet
    int m_pooled = -1;
    QByteArray m_schema;
    QByteArray m_question;
    PgResult m_answer;
    QByteArray m_listen;      // a LISTEN or UNLISTEN still to send
    bool m_listening = false; // the session listens for the book table's notices
    QByteArray m_sessionLimitsSql;
    QByteArray m_limitsSql;
    std::vector<QByteArray> m_limitValues;
    mutable quint64 m_roundTrips = 0; // every send that waits for its answer
    qint64 m_named = 0;
    bool m_sessionLimits = false; // the limits stand for the session (a server process of its own)
};

} // namespace vantrel
