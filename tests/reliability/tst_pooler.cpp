#include "TestMain.h"
#include "BookWindow.h"
#include "ModalWatcher.h"
#include "PgTestServer.h"
#include "TempData.h"
#include "ThrownError.h"

#include "core/Error.h"
#include "data/Database.h"
#include "data/DatabaseLocation.h"
#include "report/DataReport1.h"
#include "report/ReportPreview.h"
#include "report/ReportViewer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <memory>

using namespace vantrel;

namespace {

// A pooler in each mode in front of the run's server, and a database of its own behind it for
// each test: what one test leaves on the pool's server sessions meets the next statement there.
struct Pooled {
    std::unique_ptr<PgTestServer> pool;
    QString books;  // the pool's connection string naming this test's database
    QString direct; // the same database, reached without the pool

    explicit Pooled(const QString &mode)
    {
        static int made = 0;
        const QString name = QStringLiteral("pool%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
        const QString server = PgTestServer::shared();
        auto admin = Database::open(server, Database::OpenMode::ReadWrite);
        admin->exec(QStringLiteral("CREATE DATABASE %1").arg(Database::quoteIdentifier(name)));
        pool = PgTestServer::pool(server, mode);
        books = QString(pool->connectionString()).replace(QStringLiteral("dbname=vantrel"), QStringLiteral("dbname=") + name);
        direct = QString(server).replace(QStringLiteral("dbname=vantrel"), QStringLiteral("dbname=") + name);
    }
};

class UseDatabase {
public:
    explicit UseDatabase(const QString &location) { qputenv(DatabaseLocation::environmentVariable, location.toUtf8()); }
    ~UseDatabase() { qunsetenv(DatabaseLocation::environmentVariable); }
};

QString run(const QString &program, const QStringList &arguments, int *exitCode)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

} // namespace

// Vantrel behind PgBouncer in session and in transaction mode: windows, saves and their
// guards, the report and the tools work, and none of them leaves a setting, a prepared
// statement or a LISTEN on the pool's server sessions for the next client to meet.
class PoolerTest : public QObject {
    Q_OBJECT

    // Every server session of the pool at once (each psql holds one while it sleeps), as
    // psql finds it through the pool: read-write, no statement or lock limit, nothing prepared
    // or listened for.
    void sessionsLeftClean(const Pooled &p)
    {
        const QString query = QStringLiteral(
            "SELECT current_setting('default_transaction_read_only'), current_setting('transaction_read_only'), "
            "current_setting('statement_timeout'), current_setting('lock_timeout'), "
            "(SELECT count(*) FROM pg_prepared_statements), (SELECT count(*) FROM pg_listening_channels()), "
            "pg_backend_pid(), pg_sleep(0.5)");
        std::vector<std::unique_ptr<QProcess>> clients;
        for (int i = 0; i < 2; ++i) {
            auto c = std::make_unique<QProcess>();
            c->start(QStringLiteral("psql"), {"-X", "-At", "-v", "ON_ERROR_STOP=1", "-c", query, p.books});
            clients.push_back(std::move(c));
        }
        QSet<QString> sessions;
        for (auto &c : clients) {
            QVERIFY(c->waitForFinished(20000));
            QCOMPARE(c->exitCode(), 0);
            const QStringList got = QString::fromUtf8(c->readAllStandardOutput()).trimmed().split(u'|');
            QCOMPARE(got.mid(0, 6), (QStringList{"off", "off", "0", "0", "0", "0"}));
            sessions << got.value(6);
        }
        QCOMPARE(sessions.size(), 2);
        // And a plain write through the pool goes through.
        int code = 0;
        const QString out = run(QStringLiteral("psql"), {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-c", R"sql(UPDATE "图书记录表" SET "图书类别" = "图书类别" WHERE false)sql", p.books},
                                &code);
        QVERIFY2(code == 0, qPrintable(out));
    }

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("session") << QStringLiteral("session");
        QTest::newRow("transaction") << QStringLiteral("transaction");
    }

    // The tools, each a process of its own through the pool: make a book list, write the
    // report, move the list to a file and back to another database.
    void tools()
    {
        QFETCH_GLOBAL(QString, mode);
        const Pooled p(mode);
        TempData temp;
        int code = 0;
        QString out = run(QStringLiteral(VANTREL_SAMPLEDB), {"--path", p.books, "--rows", "300"}, &code);
        QVERIFY2(code == 0, qPrintable(out));
        const QString pdf = temp.dir() + QStringLiteral("/report.pdf");
        out = run(QStringLiteral(VANTREL_REPORT), {"--pdf", pdf, "--database", p.books}, &code);
        QVERIFY2(code == 0, qPrintable(out));
        QVERIFY(QFile(pdf).size() > 0);
        sessionsLeftClean(p);
        if (QTest::currentTestFailed())
            return;
        const QString file = temp.dir() + QStringLiteral("/moved.db");
        out = run(QStringLiteral(VANTREL_IMPORT), {p.books, "--to", file}, &code);
        QVERIFY2(code == 0, qPrintable(out));
        QCOMPARE(TempData::stored(file, QStringLiteral("图书号"), QStringLiteral("0300")).isEmpty(), false);
        const Pooled back(mode);
        out = run(QStringLiteral(VANTREL_IMPORT), {file, "--to", back.books}, &code);
        QVERIFY2(code == 0, qPrintable(out));
        sessionsLeftClean(p);
        if (QTest::currentTestFailed())
            return;
        sessionsLeftClean(back);
    }

    // Two windows at once (each its own client of the pool), moves, a save, the guards
    // against another clerk's change and delete, and the other window seeing the save.
    void windows()
    {
        QFETCH_GLOBAL(QString, mode);
        const Pooled p(mode);
        TempData temp;
        temp.makeBookDatabase(5, p.books);
        const UseDatabase use(p.books);
        ModalWatcher boxes;
        boxes.answer({QStringLiteral("取消"), QStringLiteral("取消")}); // the conflict box, the deleted-book box
        BookWindow a, b;
        a.data->open();
        b.data->open();
        QCOMPARE(a.box("图书号")->text(), QStringLiteral("01"));
        a.data->recordset().moveLast();
        QCOMPARE(a.box("图书号")->text(), QStringLiteral("05"));
        a.data->recordset().moveFirst();
        // Behind a pooler no notice can reach the window: it asks, and says how often.
        QVERIFY2(a.data->toolTip().contains(QStringLiteral("每 1 秒")), qPrintable(a.data->toolTip()));

        // The other window shows the same book, and has asked once for its version.
        b.show();
        QTest::qWait(2 * 1000);
        a.type("作者", "池中保存");
        a.data->updateRecord();
        QCOMPARE(TempData::stored(p.direct, "作者", "01"), QStringLiteral("池中保存"));
        // It sees the save without a click.
        QTRY_COMPARE_WITH_TIMEOUT(b.box("作者")->text(), QStringLiteral("池中保存"), 5000);
        b.hide();

        // Another clerk changes the same field: the save is refused, the typing kept.
        {
            auto other = Database::open(p.books, Database::OpenMode::ReadWrite);
            Statement st = other->prepare(R"sql(UPDATE "图书记录表" SET "作者" = '别人' WHERE "图书号" = '01')sql");
            st.step();
        }
        a.type("作者", "我的");
        QCOMPARE(thrownNumber([&] { a.data->updateRecord(); }), int(ErrorCatalog::ChangedByOtherUser));
        QCOMPARE(a.box("作者")->text(), QStringLiteral("我的"));
        QCOMPARE(TempData::stored(p.direct, "作者", "01"), QStringLiteral("别人"));
        a.saveOnReturn = 0; // the clerk drops the edit and reads the book again
        a.data->refresh();
        a.saveOnReturn = -2;

        // And deletes it.
        a.data->recordset().moveNext();
        a.type("作者", "删了吗");
        {
            auto other = Database::open(p.books, Database::OpenMode::ReadWrite);
            Statement st = other->prepare(R"sql(DELETE FROM "图书记录表" WHERE "图书号" = '02')sql");
            st.step();
        }
        QCOMPARE(thrownNumber([&] { a.data->updateRecord(); }), int(ErrorCatalog::RecordDeleted));
        QCOMPARE(a.box("作者")->text(), QStringLiteral("删了吗"));
        QCOMPARE(boxes.boxes().size(), 2);
        a.saveOnReturn = 0;
        a.data->close();
        b.data->close();
        sessionsLeftClean(p);
        if (QTest::currentTestFailed())
            return;
    }

    // The report window reads its pages through the pool and exports the whole report.
    void reportWindow()
    {
        QFETCH_GLOBAL(QString, mode);
        const Pooled p(mode);
        TempData temp;
        temp.makeBookDatabase(120, p.books);
        const UseDatabase use(p.books);
        const ModalWatcher boxes;
        auto report = std::make_unique<DataReport1>();
        report->DataReport_Initialize([&]() -> DataReport1 & { return *report; });
        report->show();
        QVERIFY(report->viewer());
        QCOMPARE(report->viewer()->preview()->pageCount(), 3);
        const QString pdf = temp.dir() + QStringLiteral("/window.pdf");
        QVERIFY(report->viewer()->exportPdfTo(pdf));
        QVERIFY(QFile(pdf).size() > 0);
        report->unload();
        report.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.texts().join(u'\n')));
        sessionsLeftClean(p);
        if (QTest::currentTestFailed())
            return;
    }
};

VANTREL_TEST(PoolerTest);
#include "tst_pooler.moc"
