#pragma once
#include <QString>
#include <QStringList>
#include <memory>

// A throwaway PostgreSQL server run by scripts/pg-test-server: its own folder, a socket there,
// no TCP port, no password. Tests that stop or restart a server use a private one of these, so
// the run's shared server stays up for every other test.
class PgTestServer {
public:
    // Starts a private server; it is stopped and removed with this object, or by the script's
    // watcher once this process has ended, whichever comes first. Throws when it cannot start.
    PgTestServer();
    ~PgTestServer();
    PgTestServer(const PgTestServer &) = delete;
    PgTestServer &operator=(const PgTestServer &) = delete;

    // "host=FOLDER dbname=vantrel user=vantrel"; the superuser is user=vantrel_admin.
    QString connectionString() const { return m_connection; }

    // Stops the server keeping its data; every open connection is cut.
    void halt();
    // Starts a halted server again with the same data and socket.
    void start();
    // halt() and start() in one step.
    void restart();
    // Stops its processes in their tracks: connections stay open but nothing answers, as
    // over a dead network. thaw() lets them run on.
    void freeze();
    void thaw();

    // The run's server (VANTREL_TEST_PG, set by scripts/test), or a private one started once
    // for this process when the tests run without that script.
    static QString shared();

    // A PgBouncer in front of `server` in pool mode "session" or "transaction", and a streaming
    // hot standby of `server` (a private one: the shared server takes no replication), each
    // stopped with the object. The pool's string names the database vantrel; any other name
    // reaches the server's database of that name.
    static std::unique_ptr<PgTestServer> pool(const QString &server, const QString &mode);
    static std::unique_ptr<PgTestServer> standby(const QString &server);
    // Ends a standby's recovery: it takes writes from then on.
    void promote();

private:
    explicit PgTestServer(const QStringList &startArguments);
    static QString run(const QStringList &arguments);
    QString m_connection;
};
