#include "TestMain.h"
#include "PgTestServer.h"

#include "data/PgConnectFailure.h"

#include <QElapsedTimer>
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
