#include "TestMain.h"
#include "BookWindow.h"
#include "ModalWatcher.h"
#include "PgTestServer.h"
#include "TempData.h"
#include "ThrownError.h"

#include "core/Error.h"
#include "data/BookTable.h"
#include "data/Database.h"
#include "data/DatabaseLocation.h"
#include "data/PgDatabase.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <memory>

using namespace vantrel;

namespace {

// The navigators open what VANTREL_DATABASE names, for as long as this object lives.
class UseDatabase {
public:
    explicit UseDatabase(const QString &location)
    {
        qputenv(DatabaseLocation::environmentVariable, location.toUtf8());
    }
    ~UseDatabase() { qunsetenv(DatabaseLocation::environmentVariable); }
};

QString stored(const QString &server, const QString &column, const QString &number)
{
    auto db = Database::open(server, Database::OpenMode::ReadOnly);
    Statement st = db->prepare(QStringLiteral("SELECT %1 FROM \"图书记录表\" WHERE \"图书号\" = ?1")
                                   .arg(Database::quoteIdentifier(column)));
    st.bind(1, number);
    return st.step() ? st.text(0) : QStringLiteral("<no row>");
}

void otherSets(const QString &server, const QString &column, const QString &value, const QString &number)
{
    auto db = Database::open(server, Database::OpenMode::ReadWrite);
    Statement st = db->prepare(QStringLiteral("UPDATE \"图书记录表\" SET %1 = ?1 WHERE \"图书号\" = ?2")
                                   .arg(Database::quoteIdentifier(column)));
    st.bind(1, value).bind(2, number);
    st.step();
}

// A window open on two books of a private server.
struct WindowOnServer {
    PgTestServer server;
    TempData temp;
    const QString books = temp.makeBookDatabase(2, server.connectionString());
    UseDatabase use{books};
    BookWindow w;
    WindowOnServer() { w.data->open(); }
};

} // namespace

// The network fails and nothing is lost: a start that cannot reach the book list says why in
// Chinese, a connection lost while the program runs keeps the typed edit, and the save after
// the server is back either stores it or says plainly it was not stored.
class ServerFailureTest : public QObject {
    Q_OBJECT
private slots:
    void startFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("number");
        QTest::newRow("server stopped") << "stopped" << int(ErrorCatalog::ServerUnreachable);
        QTest::newRow("login refused") << "login" << int(ErrorCatalog::AuthenticationRefused);
        QTest::newRow("database missing") << "database" << int(ErrorCatalog::ServerDatabaseMissing);
        QTest::newRow("table missing") << "table" << int(ErrorCatalog::ServerTableMissing);
        QTest::newRow("column missing") << "column" << int(ErrorCatalog::ServerColumnMissing);
    }
    void startFailures()
    {
        QFETCH(QString, kind);
        QFETCH(int, number);
        std::unique_ptr<PgTestServer> own;
        TempData temp;
        QString location = PgTestServer::shared();
        if (kind == "stopped") {
            own = std::make_unique<PgTestServer>();
            own->halt();
            location = own->connectionString();
        } else if (kind == "login") {
            location += " user=vantrel_nobody";
        } else if (kind == "database") {
            location += " dbname=vantrel_no_such_db";
        } else {
            // A schema of its own on the server, with no book table in it.
            auto db = Database::open(PgTestServer::shared(), Database::OpenMode::ReadWrite);
            const QString schema = QStringLiteral("empty%1").arg(QCoreApplication::applicationPid());
            db->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1").arg(schema));
            // A book table but for 图书类别.
            if (kind == "column")
                db->exec(QStringLiteral(R"sql(CREATE TABLE %1."图书记录表" ("记录号" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
                    "图书号" text, "图书名称" text, "图书封面" text, "作者" text, "出版社" text, "图书定价" numeric,
                    "图书数量" bigint, "内容简介" text))sql")
                             .arg(schema));
            location = PgTestServer::shared() + QStringLiteral(" options='-csearch_path=%1'").arg(schema);
        }
        UseDatabase use(location);
        ModalWatcher watcher;
        BookWindow w;
        w.data->open();
        QCOMPARE(w.log, QStringList{QStringLiteral("error %1").arg(number)});
        QVERIFY(!w.data->isOpen());
        QTRY_COMPARE(watcher.boxes().size(), 1);
        QCOMPARE(watcher.boxes().first().title, QStringLiteral("Vantrel"));
        const QString text = watcher.boxes().first().text;
        QCOMPARE(text, w.data->errorText(number));
        QVERIFY2(text.contains(number == ErrorCatalog::ServerTableMissing ? QStringLiteral("图书记录表")
                                                                          : QStringLiteral("数据库服务器")),
                 qPrintable(text));
        if (number == ErrorCatalog::ServerColumnMissing)
            QVERIFY2(text.contains(QStringLiteral("“图书类别”")), qPrintable(text));
        // Server words: nothing of a file, a folder or a window to open again.
        for (const char *word : {"数据库文件", "文件夹", "写入权限", "重新打开"})
            QVERIFY2(!text.contains(QString::fromUtf8(word)), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("FATAL")) && !text.contains(QStringLiteral("failed")), qPrintable(text));
    }

    void lostConnectionKeepsTheEdit_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("finally"); // the save once the server is back: 0 stored, else the error
        QTest::newRow("server restarted") << "restart" << 0;
        QTest::newRow("server away for a while") << "halt" << 0;
        QTest::newRow("another clerk saved meanwhile") << "other" << int(ErrorCatalog::ChangedByOtherUser);
    }
    void lostConnectionKeepsTheEdit()
    {
        QFETCH(QString, how);
        QFETCH(int, finally);
        PgTestServer server;
        TempData temp;
        const QString books = temp.makeBookDatabase(3, server.connectionString());
        UseDatabase use(books);
        BookWindow w;
        w.data->open();
        QVERIFY(w.data->isOpen());
        w.type("作者", "新作者");

        if (how == "halt") {
            server.halt();
            QCOMPARE(thrownNumber([&] { w.data->updateRecord(); }), int(ErrorCatalog::ServerConnectionLost));
            QCOMPARE(w.box("作者")->text(), QStringLiteral("新作者"));
            // Still away: the next try says so, and the edit still stays.
            QCOMPARE(thrownNumber([&] { w.data->updateRecord(); }), int(ErrorCatalog::ServerUnreachable));
            QCOMPARE(w.box("作者")->text(), QStringLiteral("新作者"));
            server.start();
        } else {
            server.restart();
            if (how == "other")
                otherSets(books, "作者", "别人写的", "01");
            QCOMPARE(thrownNumber([&] { w.data->updateRecord(); }), int(ErrorCatalog::ServerConnectionLost));
            QCOMPARE(w.box("作者")->text(), QStringLiteral("新作者"));
        }
        QVERIFY(ErrorCatalog::text(ErrorCatalog::ServerConnectionLost).contains(QStringLiteral("没有保存")));

        ModalWatcher watcher;
        watcher.answer({"取消"}); // the conflict's box: back to the boxes
        QCOMPARE(thrownNumber([&] { w.data->updateRecord(); }), finally);
        QCOMPARE(watcher.boxes().size(), finally ? 1 : 0);
        QCOMPARE(w.box("作者")->text(), QStringLiteral("新作者"));
        QCOMPARE(stored(books, "作者", "01"), finally ? QStringLiteral("别人写的") : QStringLiteral("新作者"));
        // The window goes on as before.
        w.saveOnReturn = 0;
        w.data->recordset().moveNext();
        QCOMPARE(w.box("图书号")->text(), QStringLiteral("02"));
    }

    void serializationFailureIsRetried()
    {
        PgTestServer server;
        TempData temp;
        const QString books = temp.makeBookDatabase(2, server.connectionString());
        {
            auto admin = Database::open(server.connectionString() + " user=vantrel_admin", Database::OpenMode::ReadWrite);
            admin->exec("ALTER DATABASE vantrel SET default_transaction_isolation = 'serializable'");
        }
        UseDatabase use(books);
        BookWindow w;
        w.data->open();
        w.type("图书定价", "66");
        // Another clerk holds the row and commits a change of another field a moment later: the
        // save waits for it, the server aborts the save's transaction, and it runs again.
        QProcess other;
        other.start("psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-c",
                             "BEGIN; UPDATE \"图书记录表\" SET \"作者\" = '别人' WHERE \"图书号\" = '01'; "
                             "SELECT pg_sleep(1); COMMIT;",
                             books});
        auto probe = Database::open(server.connectionString(), Database::OpenMode::ReadOnly);
        Statement holding = probe->prepare("SELECT count(*) FROM pg_stat_activity WHERE query LIKE '%pg_sleep(1)%' "
                                           "AND state = 'active' AND pid <> pg_backend_pid()");
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     holding.reset();
                                     return holding.step() && holding.int64(0) == 1;
                                 }()),
                                 10000);
        w.data->updateRecord();
        QVERIFY(other.waitForFinished(30000));
        QCOMPARE(other.exitCode(), 0);
        QCOMPARE(stored(books, "图书定价", "01"), QStringLiteral("66"));
        QCOMPARE(stored(books, "作者", "01"), QStringLiteral("别人"));
        QCOMPARE(w.box("作者")->text(), QStringLiteral("别人"));
    }

    // The server aborts the first `failures` saves of the book (a trigger raising a serialization
    // failure); a sequence counts every attempt, since it is the one thing an aborted
    // transaction cannot roll back.
    void retriesAreBounded_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("number");
        QTest::newRow("one collision") << 1 << 2 << 0;
        QTest::newRow("three collisions") << 3 << 4 << 0;
        QTest::newRow("every attempt") << 1000 << 4 << int(ErrorCatalog::TransactionAborted);
    }
    void retriesAreBounded()
    {
        QFETCH(int, failures);
        QFETCH(int, attempts);
        QFETCH(int, number);
        PgTestServer server;
        TempData temp;
        const QString books = temp.makeBookDatabase(2, server.connectionString());
        auto setup = Database::open(books, Database::OpenMode::ReadWrite);
        setup->exec("CREATE TABLE collisions (failures integer NOT NULL); CREATE SEQUENCE save_attempts; "
                    "CREATE FUNCTION collide() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                    "IF nextval('save_attempts') <= (SELECT failures FROM collisions) THEN "
                    "RAISE EXCEPTION 'collided' USING ERRCODE = 'serialization_failure'; END IF; "
                    "RETURN NEW; END $$; "
                    "CREATE TRIGGER collide BEFORE UPDATE ON \"图书记录表\" FOR EACH ROW EXECUTE FUNCTION collide()");
        Statement limit = setup->prepare("INSERT INTO collisions VALUES (?1)");
        limit.bind(1, qint64(failures));
        limit.step();
        auto attemptsMade = [&] {
            Statement st = setup->prepare("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM save_attempts");
            return st.step() ? int(st.int64(0)) : -1;
        };

        const QString before = stored(books, "作者", "01");
        UseDatabase use(books);
        BookWindow w;
        w.data->open();
        w.type("作者", "撞车之后");
        QCOMPARE(thrownNumber([&] { w.data->updateRecord(); }), number);
        QCOMPARE(attemptsMade(), attempts);
        QCOMPARE(w.box("作者")->text(), QStringLiteral("撞车之后"));
        QCOMPARE(stored(books, "作者", "01"), number ? before : QStringLiteral("撞车之后"));
        if (!number)
            return;
        QVERIFY(ErrorCatalog::text(ErrorCatalog::TransactionAborted).contains(QStringLiteral("没有保存")));
        // The program goes on: once the collisions stop, the same edit is stored.
        setup->exec("DROP TRIGGER collide ON \"图书记录表\"");
        QCOMPARE(thrownNumber([&] { w.data->updateRecord(); }), 0);
        QCOMPARE(stored(books, "作者", "01"), QStringLiteral("撞车之后"));
        w.saveOnReturn = 0;
        w.data->recordset().moveNext();
        QCOMPARE(w.box("图书号")->text(), QStringLiteral("02"));
    }

    // The save is one statement the server commits as it answers, so a line cut while it is out
    // may have stored it: the user hears that nobody can tell, and the save once the server is
    // back finds its own change, not another clerk's.
    // The soak run waits out the real limit; the everyday one a second of silence.
    void silentServerMeetsTheTimeLimit()
    {
        const QByteArray silence = vantrel::test::soak() ? QByteArray() : QByteArrayLiteral("1000");
        if (!silence.isEmpty())
            qputenv(PgDatabase::silenceForTests, silence);
        auto unset = qScopeGuard([] { qunsetenv(PgDatabase::silenceForTests); });
        WindowOnServer f;
        auto &[server, temp, books, use, w] = f;
        w.type("作者", "先存一次"); // the save's statement is prepared, so what is cut is the save itself
        w.data->updateRecord();
        w.type("作者", "等不到");
        server.freeze();
        QElapsedTimer waited;
        waited.start();
        const int number = thrownNumber([&] { w.data->updateRecord(); });
        const qint64 ms = waited.elapsed();
        server.thaw();
        QCOMPARE(number, int(ErrorCatalog::SaveOutcomeUnknown));
        // Within the limit (and the question whether the server still answers, 2 s here).
        const int limitMs = silence.isEmpty() ? BookTable::statementLimitMs + PgDatabase::answerMarginMs : silence.toInt();
        QVERIFY2(ms < 3 * limitMs + 2000, "waited without a limit");
        QCOMPARE(w.box("作者")->text(), QStringLiteral("等不到"));
        // Thawed, the server reads the statement that was waiting on its socket and stores it.
        QTRY_COMPARE(stored(books, "作者", "01"), QStringLiteral("等不到"));
        w.data->updateRecord(); // a fresh connection, the server answering again
        QCOMPARE(stored(books, "作者", "01"), QStringLiteral("等不到"));
        QCOMPARE(w.box("作者")->text(), QStringLiteral("等不到"));
    }

    // The connection ends while the save's statement waits on the server (here for a row
    // another clerk holds): not reported as stored, nor as plainly not stored; nothing stored;
    // the next save stores the edit.
    void connectionLostDuringTheSave()
    {
        WindowOnServer f;
        auto &[server, temp, books, use, w] = f;
        w.type("作者", "半路断了");
        int number = 0;
        {
            auto holder = Database::open(books, Database::OpenMode::ReadWrite);
            Database::Transaction held(*holder);
            Statement lock = holder->prepare(R"sql(SELECT 1 FROM "图书记录表" WHERE "图书号" = '01' FOR UPDATE)sql");
            lock.step();
            // Another process ends the save's session once it waits for the row.
            QProcess killer;
            killer.start("psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-c",
                                  "DO $$ BEGIN FOR i IN 1..400 LOOP "
                                  "PERFORM pg_terminate_backend(pid) FROM pg_stat_activity "
                                  "WHERE wait_event_type = 'Lock' AND application_name = 'Vantrel'; "
                                  "EXIT WHEN FOUND; PERFORM pg_sleep(0.01); END LOOP; END $$;",
                                  server.connectionString()});
            QVERIFY(killer.waitForStarted());
            number = thrownNumber([&] { w.data->updateRecord(); });
            QVERIFY(killer.waitForFinished(10000));
            QCOMPARE(killer.exitCode(), 0);
        }
        QCOMPARE(number, int(ErrorCatalog::SaveOutcomeUnknown));
        QVERIFY(ErrorCatalog::text(ErrorCatalog::SaveOutcomeUnknown).contains(QStringLiteral("无法确定")));
        QCOMPARE(w.box("作者")->text(), QStringLiteral("半路断了"));
        QVERIFY(stored(books, "作者", "01") != QStringLiteral("半路断了"));
        w.data->updateRecord();
        QCOMPARE(stored(books, "作者", "01"), QStringLiteral("半路断了"));
    }
};

VANTREL_TEST(ServerFailureTest);
#include "tst_serverfailures.moc"
