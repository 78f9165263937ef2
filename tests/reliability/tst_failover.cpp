#include "TestMain.h"
#include "BookWindow.h"
#include "ModalWatcher.h"
#include "PgTestServer.h"
#include "TempData.h"
#include "ThrownError.h"

#include "core/Error.h"
#include "data/Database.h"
#include "data/DatabaseLocation.h"

#include <QProcess>
#include <QTest>
#include <memory>

using namespace vantrel;

namespace {

QString folderOf(const QString &server)
{
    return server.section(u' ', 0, 0).mid(5); // "host=FOLDER …"
}

QString admin(const QString &server)
{
    return QString(server).replace(QStringLiteral("user=vantrel"), QStringLiteral("user=vantrel_admin"));
}

QString psql(const QString &server, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("psql"), {"-X", "-At", "-v", "ON_ERROR_STOP=1", "-c", sql, admin(server)});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A primary and its streaming standby, both private, and a window on the two-host string
// that takes whichever of them accepts writes, as a shop configures a failover pair.
struct Pair {
    PgTestServer primary;
    TempData temp;
    const QString books = temp.makeBookDatabase(3, primary.connectionString());
    std::unique_ptr<PgTestServer> standby = PgTestServer::standby(primary.connectionString());
    const QString both = QStringLiteral("host=%1,%2 dbname=vantrel user=vantrel target_session_attrs=read-write")
                             .arg(folderOf(primary.connectionString()), folderOf(standby->connectionString()));

    Pair()
    {
        QTRY_COMPARE_WITH_TIMEOUT(TempData::stored(standby->connectionString(), "图书号", "03"), QStringLiteral("03"), 20000);
        qputenv(DatabaseLocation::environmentVariable, both.toUtf8());
    }
    ~Pair() { qunsetenv(DatabaseLocation::environmentVariable); }
};

} // namespace

// Failover while a window is open: the primary stops, the standby is promoted, and the
// window's next save lands on the new primary or says plainly that it was not stored; a save
// whose commit was under way is reported in doubt, and saving it again is not taken for
// another clerk's change.
class FailoverTest : public QObject {
    Q_OBJECT
private slots:
    void nextSaveReachesTheNewPrimary()
    {
        Pair p;
        ModalWatcher boxes;
        BookWindow w;
        w.data->open();
        QCOMPARE(w.box("图书号")->text(), QStringLiteral("01"));
        w.type("作者", "换了主服务器");
        p.primary.halt();
        p.standby->promote();
        const int first = thrownNumber([&] { w.data->updateRecord(); });
        qInfo("first save after the failover: %s", first ? "refused as not stored" : "stored on the new primary");
        if (first != 0) {
            // The connection was found broken before anything went out: said as not stored.
            QCOMPARE(first, int(ErrorCatalog::ServerConnectionLost));
            QVERIFY(ErrorCatalog::text(first).contains(QStringLiteral("更改没有保存")));
            QCOMPARE(w.box("作者")->text(), QStringLiteral("换了主服务器"));
            QCOMPARE(thrownNumber([&] { w.data->updateRecord(); }), 0);
        }
        QCOMPARE(TempData::stored(p.standby->connectionString(), "作者", "01"), QStringLiteral("换了主服务器"));
        w.data->recordset().moveNext();
        w.type("作者", "新主服务器上");
        QCOMPARE(thrownNumber([&] { w.data->updateRecord(); }), 0);
        QCOMPARE(TempData::stored(p.standby->connectionString(), "作者", "02"), QStringLiteral("新主服务器上"));
        w.data->close();
    }

    // The commit waits for the standby to apply it (synchronous replication, its replay
    // paused), so the primary has it and the standby holds it unapplied when the primary
    // stops: the window cannot know, and says so; promoted, the standby has the save.
    void commitInFlightIsInDoubtAndItsRetryStands()
    {
        Pair p;
        psql(p.primary.connectionString(), QStringLiteral("ALTER SYSTEM SET synchronous_standby_names = '*'"));
        psql(p.primary.connectionString(), QStringLiteral("ALTER SYSTEM SET synchronous_commit = 'remote_apply'"));
        psql(p.primary.connectionString(), QStringLiteral("SELECT pg_reload_conf()"));
        QTRY_COMPARE_WITH_TIMEOUT(psql(p.primary.connectionString(), QStringLiteral("SELECT sync_state FROM pg_stat_replication")),
                                  QStringLiteral("sync"), 20000);
        ModalWatcher boxes;
        BookWindow w;
        w.data->open();
        psql(p.standby->connectionString(), QStringLiteral("SELECT pg_wal_replay_pause()"));
        w.type("作者", "提交途中");
        // Another process stops the primary once the save waits for the standby.
        QProcess stopper;
        stopper.start(QStringLiteral("bash"),
                      {"-c",
                       "for i in $(seq 500); do "
                       "[ \"$(psql -X -At -c \"SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'SyncRep'\" \"$1\")\" = 1 ] "
                       "&& exec \"$2\" halt \"$1\"; sleep 0.02; done; exit 1",
                       "stopper", admin(p.primary.connectionString()), QStringLiteral(VANTREL_PG_TEST_SERVER)});
        QVERIFY(stopper.waitForStarted());
        QCOMPARE(thrownNumber([&] { w.data->updateRecord(); }), int(ErrorCatalog::SaveOutcomeUnknown));
        QVERIFY(stopper.waitForFinished(30000));
        QCOMPARE(stopper.exitCode(), 0);
        QCOMPARE(w.box("作者")->text(), QStringLiteral("提交途中"));

        p.standby->promote();
        QCOMPARE(TempData::stored(p.standby->connectionString(), "作者", "01"), QStringLiteral("提交途中"));
        // Saved again: the row holds just what the save in doubt would have left, so it is
        // the clerk's own, not another's (no conflict box), and it stands.
        QCOMPARE(thrownNumber([&] { w.data->updateRecord(); }), 0);
        QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.texts().join(u'\n')));
        QCOMPARE(TempData::stored(p.standby->connectionString(), "作者", "01"), QStringLiteral("提交途中"));
        QCOMPARE(w.box("作者")->text(), QStringLiteral("提交途中"));
        w.data->close();
    }
};

VANTREL_TEST(FailoverTest);
#include "tst_failover.moc"
