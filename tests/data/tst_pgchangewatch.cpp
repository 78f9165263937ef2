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
    void openingTakesTwoRoundTripsAndListensFromTheFirstBook()
    {
        TempData temp;
        const QString books = temp.makeBookDatabase(100, PgTestServer::shared());
        BookCursor rs(books, BookSchema::table(), 5000);
        QVERIFY(rs.moveFirst());
        const Database &db = rs.table().database();
        // The columns checked; then the first keys with the first book, sent after the LISTEN.
        QCOMPARE(db.roundTrips(), quint64(2));
        QCOMPARE(rs.fieldText(1), QStringLiteral("测试图书1"));
        // The table's facts wait for the watch (one round trip); checking then asks nothing.
        QVERIFY(!rs.changesPolled());
        QCOMPARE(db.roundTrips(), quint64(3));
        QVERIFY(!rs.othersChanged()); // the starting point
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
        // The last keys, the count and the last book in one statement; then, back and forth,
        // the row, and a look past the end with the row.
        struct Move {
            bool last;
            std::int32_t position;
            quint64 trips;
        };
        for (const Move &m : {Move{true, 99, 1}, Move{false, 0, 1}, Move{true, 99, 2}}) {
            before = db.roundTrips();
            QVERIFY(m.last ? rs.moveLast() : rs.moveFirst());
            QCOMPARE(rs.position(), m.position);
            QCOMPARE(db.roundTrips() - before, m.trips);
            QCOMPARE(rs.fieldText(1), QStringLiteral("测试图书%1").arg(m.position + 1));
        }
        const int author = int(BookSchema::columns().indexOf(QStringLiteral("作者")));
        QCOMPARE(rs.fieldText(author), QStringLiteral("作者100"));
        QVERIFY(rs.moveFirst());
        QCOMPARE(rs.fieldText(author), QStringLiteral("另一位")); // read anew, not as brought at open
    }

    // The facts asked after the first book still stop a save on a table that lost a column
    // meanwhile, with the column named and nothing written.
    void aColumnGoneBeforeTheFirstSaveIsNamed()
    {
        TempData temp;
        const QString books = temp.makeBookDatabase(10, temp.emptyServerDatabase());
        BookCursor rs(books, BookSchema::table(), 5000);
        QVERIFY(rs.moveFirst());
        auto other = Database::open(books, Database::OpenMode::ReadWrite);
        other->exec(QStringLiteral(R"sql(ALTER TABLE "图书记录表" DROP COLUMN "内容简介")sql"));
        const int author = int(BookSchema::columns().indexOf(QStringLiteral("作者")));
        QCOMPARE(thrownNumber([&] { rs.save({{author, QStringLiteral("新作者")}}); }), int(ErrorCatalog::ServerColumnMissing));
        Statement stored = other->prepare(QStringLiteral(R"sql(SELECT count(*) FROM "图书记录表" WHERE "作者" = '新作者')sql"));
        QVERIFY(stored.step());
        QCOMPARE(stored.int64(0), qint64(0));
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
