#include "TestMain.h"
#include "PgTestServer.h"

#include "data/PgConnectFailure.h"

#include "data/PgDatabase.h"
#include "core/Error.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <libpq-fe.h>

using namespace vantrel;

using Reason = PgConnectFailure::Reason;
Q_DECLARE_METATYPE(PgConnectFailure::Reason)

namespace {

// Connects as the program does and, when that fails, asks why.
std::optional<Reason> failureOf(const QString &info)
{
    const QByteArray utf8 = info.toUtf8();
    const char *keywords[] = {"connect_timeout", "dbname", nullptr};
    const char *values[] = {"2", utf8.constData(), nullptr};
    PGconn *c = PQconnectdbParams(keywords, values, 1);
    std::optional<Reason> reason;
    if (PQstatus(c) != CONNECTION_OK)
        reason = PgConnectFailure::of(keywords, values, c);
    PQfinish(c);
    return reason;
}

} // namespace

// Each way a start against a server fails is told apart, and none waits without a limit.
class PgConnectFailureTest : public QObject {
    Q_OBJECT
private slots:
    void reasons_data()
    {
        QTest::addColumn<QString>("change"); // appended to the shared server's connection string
        QTest::addColumn<Reason>("reason");
        QTest::newRow("a role the server does not let in") << " user=vantrel_nobody" << Reason::AuthenticationRefused;
        QTest::newRow("a database that is not there") << " dbname=vantrel_no_such_db" << Reason::DatabaseMissing;
        QTest::newRow("a folder with no server") << " host=/nonexistent/vantrel" << Reason::Unreachable;
        QTest::newRow("a setting libpq cannot read") << " sslmode=sometimes" << Reason::BadSetting;
    }
    void reasons()
    {
        QFETCH(QString, change);
        QFETCH(Reason, reason);
        QVERIFY(!failureOf(PgTestServer::shared()));
        QCOMPARE(failureOf(PgTestServer::shared() + change), std::optional<Reason>(reason));
    }

    // A login refused after the password went out: said so, and that password (here a wrong
    // one from a password file) reaches the server once, not again to ask why.
    void aRefusedPasswordGoesOutOnce()
    {
        PgTestServer server;
        const QString folder = server.connectionString().section(u' ', 0, 0).mid(5);
        {
            PGconn *admin = PQconnectdb((server.connectionString().replace("user=vantrel", "user=vantrel_admin")).toUtf8());
            QCOMPARE(PQstatus(admin), CONNECTION_OK);
            for (const char *sql : {"CREATE ROLE clerk LOGIN PASSWORD 'right'", "ALTER SYSTEM SET log_connections = on"})
                PQclear(PQexec(admin, sql));
            QFile hba(folder + QStringLiteral("/data/pg_hba.conf"));
            QVERIFY(hba.open(QIODevice::ReadOnly));
            const QByteArray rules = "local all clerk scram-sha-256\n" + hba.readAll();
            hba.close();
            QVERIFY(hba.open(QIODevice::WriteOnly | QIODevice::Truncate));
            hba.write(rules);
            hba.close();
            PQclear(PQexec(admin, "SELECT pg_reload_conf()"));
            PQfinish(admin);
        }
        QTemporaryDir home;
        QFile pass(home.filePath(QStringLiteral("pgpass")));
        QVERIFY(pass.open(QIODevice::WriteOnly));
        pass.write("*:*:*:clerk:wrong\n");
        pass.close();
        pass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        qputenv("PGPASSFILE", pass.fileName().toUtf8());
        QTest::qWait(200); // the reload reaches the server
        try {
            PgDatabase db(QStringLiteral("host=%1 dbname=vantrel user=clerk").arg(folder), Database::OpenMode::ReadWrite);
            QFAIL("a wrong password was taken");
        } catch (const Error &e) {
            QCOMPARE(e.number(), int(ErrorCatalog::AuthenticationRefused));
        }
        qunsetenv("PGPASSFILE");
        QFile log(folder + QStringLiteral("/server.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray said = log.readAll();
        QCOMPARE(said.count("password authentication failed for user \"clerk\""), 1);
    }

    void stoppedAndFrozenServersAreUnreachable()
    {
        PgTestServer server;
        server.halt();
        QCOMPARE(failureOf(server.connectionString()), std::optional<Reason>(Reason::Unreachable));
        server.start();
        QVERIFY(!failureOf(server.connectionString()));
        // A server that takes the connection but never answers: the time limit ends the wait.
        server.freeze();
        QElapsedTimer waited;
        waited.start();
        const auto reason = failureOf(server.connectionString());
        server.thaw();
        QCOMPARE(reason, std::optional<Reason>(Reason::Unreachable));
        QVERIFY2(waited.elapsed() < 30000, "waited past every time limit");
    }
};

VANTREL_TEST(PgConnectFailureTest);
#include "tst_pgconnectfailure.moc"
