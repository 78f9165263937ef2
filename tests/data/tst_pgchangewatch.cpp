#include "TestMain.h"
#include "PgTestServer.h"
#include "TempData.h"
#include "ThrownError.h"

#include "data/BookCursor.h"
#include "data/BookSchema.h"
#include "data/PgChangeWatch.h"
#include "data/PgDatabase.h"

#include <QCoreApplication>
#include <QTest>
#include <libpq-fe.h>
#include <memory>
#include <poll.h>

using namespace vantrel;

namespace {

struct ConnDeleter {
    void operator()(PGconn *c) const { PQfinish(c); }
};
using Conn = std::unique_ptr<PGconn, ConnDeleter>;

QString inSchema(const QString &server, const QString &schema)
{
    return schema.isEmpty() ? server : server + QStringLiteral(" options='-csearch_path=%1'").arg(schema);
}

Conn connectTo(const QString &server, const QString &schema = QString())
{
    Conn c(PQconnectdb(inSchema(server, schema).toUtf8().constData()));
    if (PQstatus(c.get()) != CONNECTION_OK)
        qFatal("test server: %s", PQerrorMessage(c.get()));
    PQsetNoticeProcessor(
        c.get(), [](void *, const char *) {}, nullptr);
    return c;
}

void run(PGconn *c, const QString &sql)
{
    PGresult *r = PQexec(c, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(r);
    const QByteArray message = PQresultErrorMessage(r);
    PQclear(r);
    QVERIFY2(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK, message.constData());
}

bool readableWithin(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
}

// A schema of its own on the shared server holding a small book table with the trigger.
QString makeBooks(PGconn *admin, const QString &suffix)
{
    const QString schema = QStringLiteral("watch%1_%2").arg(QCoreApplication::applicationPid()).arg(suffix);
    run(admin, QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1").arg(schema));
    Conn c = connectTo(PgTestServer::shared(), schema);
    run(c.get(), QStringLiteral(R"(CREATE TABLE "图书记录表" ("记录号" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "作者" text))"));
    run(c.get(), PgChangeWatch::createTriggerSql(QStringLiteral("图书记录表")));
    run(c.get(), QStringLiteral(R"(INSERT INTO "图书记录表" ("作者") VALUES ('甲'), ('乙'))"));
    return schema;
}

} // namespace

// The server tells the navigator's connection of other sessions' committed changes, book by book.
class PgChangeWatchTest : public QObject {
    Q_OBJECT
private slots:
    void noticesNameTheBookAndArriveAtCommit()
    {
        Conn admin = connectTo(PgTestServer::shared());
        const QString schema = makeBooks(admin.get(), QStringLiteral("a"));
        const QString elsewhere = makeBooks(admin.get(), QStringLiteral("b"));
        PgDatabase mine(inSchema(PgTestServer::shared(), schema), Database::OpenMode::ReadWrite);
        PgChangeWatch watch(mine);
        QVERIFY(watch.socket() >= 0);
        QVERIFY(!watch.changed(1));

        Conn other = connectTo(PgTestServer::shared(), schema);
        run(other.get(), "BEGIN");
        run(other.get(), R"(UPDATE "图书记录表" SET "作者" = '丙' WHERE "记录号" = 1)");
        // Other tests share the server and its channel, so the socket may wake for their books:
        // what counts is whether this book is reported.
        QTest::qWait(300);
        QVERIFY(!watch.changed(1)); // nothing before the commit
        run(other.get(), "COMMIT");
        // changed() takes the notice, and QTRY_VERIFY asks once more at its end: remember it.
        bool seen = false;
        QTRY_VERIFY_WITH_TIMEOUT((seen = seen || watch.changed(1)), 5000);
        QVERIFY(!watch.changed(1)); // taken once

        // Another book, and the same key in another schema's table, are not this book.
        run(other.get(), R"(UPDATE "图书记录表" SET "作者" = '丁' WHERE "记录号" = 2)");
        Conn stranger = connectTo(PgTestServer::shared(), elsewhere);
        run(stranger.get(), R"(UPDATE "图书记录表" SET "作者" = '戊' WHERE "记录号" = 1)");
        QVERIFY(readableWithin(watch.socket(), 5000));
        QTest::qWait(200); // both notices are in
        QVERIFY(!watch.changed(1));

        run(other.get(), R"(DELETE FROM "图书记录表" WHERE "记录号" = 1)");
        seen = false;
        QTRY_VERIFY_WITH_TIMEOUT((seen = seen || watch.changed(1)), 5000);
        run(admin.get(), QStringLiteral("DROP SCHEMA %1 CASCADE; DROP SCHEMA %2 CASCADE").arg(schema, elsewhere));
    }

    // Opening asks everything it needs in one round trip after the connection, the LISTEN goes
    // ahead of the first keys, and the book: three in all. The book shown is watched from the
    // start, a step to the next book is one round trip and the last button at most four.
    void openingTakesThreeRoundTripsAndListensFromTheFirstBook()
    {
        TempData temp;
        const QString books = temp.makeBookDatabase(100, PgTestServer::shared());
        BookCursor rs(books, BookSchema::table(), 5000);
        QVERIFY(rs.moveFirst());
        const Database &db = rs.table().database();
        QCOMPARE(db.roundTrips(), quint64(3));
        QVERIFY(!rs.changesPolled());
        QVERIFY(!rs.othersChanged()); // the starting point, asking the server nothing
        QCOMPARE(db.roundTrips(), quint64(3));

        auto other = Database::open(books, Database::OpenMode::ReadWrite);
        Statement change = other->prepare(QStringLiteral(R"sql(UPDATE "图书记录表" SET "作者" = '另一位' WHERE "记录号" = ?1)sql"));
        change.bind(1, qint64(*rs.currentKey()));
        change.step();
        bool seen = false;
        QTRY_VERIFY_WITH_TIMEOUT((seen = seen || rs.othersChanged()), 5000);

        quint64 before = db.roundTrips();
        QVERIFY(rs.moveNext());
        QCOMPARE(db.roundTrips() - before, quint64(1));
        before = db.roundTrips();
        QVERIFY(rs.moveLast());
        QVERIFY2(db.roundTrips() - before <= 4, qPrintable(QString::number(db.roundTrips() - before)));
        QCOMPARE(rs.position(), 99);
    }

    void aLostConnectionIsAFailureNotSilence()
    {
        PgTestServer server;
        PgDatabase mine(server.connectionString(), Database::OpenMode::ReadWrite);
        PgChangeWatch watch(mine);
        QVERIFY(!watch.changed(1));
        server.halt();
        // The closed socket reads as readable: the watch must fail, not report nothing for ever.
        QVERIFY(readableWithin(watch.socket(), 5000));
        QCOMPARE(thrownNumber([&] { watch.changed(1); }), int(ErrorCatalog::ServerConnectionLost));
    }
};

VANTREL_TEST(PgChangeWatchTest);
#include "tst_pgchangewatch.moc"
