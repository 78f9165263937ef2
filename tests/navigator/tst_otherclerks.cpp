#include "TestMain.h"
#include "ModalWatcher.h"
#include "BookWindow.h"
#include "TempData.h"
#include "TestEngines.h"
#include "ThrownError.h"

#include "core/Error.h"
#include "data/Database.h"
#include "navigator/RecordNavigator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace vantrel;

namespace {

// Another clerk's program: a separate process writing the book list, SQLite's or the server's
// own command-line client.
void otherProcessRuns(const QString &path, const QString &sql)
{
    QProcess client;
    if (TestEngines::onServer())
        client.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                              QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"), sql, path});
    else
        client.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), path, sql});
    QVERIFY2(client.waitForFinished(30000), "the other client did not finish");
    QVERIFY2(client.exitCode() == 0, client.readAllStandardError().constData());
}

// A second connection in this process, as the other window's navigator is.
void otherConnectionRuns(const QString &path, const QString &sql)
{
    Database::open(path, Database::OpenMode::ReadWrite)->exec(sql);
}

// Waits for the navigator's next looks for others' commits (its timer runs every 20 ms here);
// with waiting, until a look has found their change and kept it back for the user's edits.
void waitSeveralChecks(RecordNavigator *navigator, bool waiting = false)
{
    QSignalSpy checks(navigator, &RecordNavigator::othersChecked);
    auto seen = [&] {
        if (!waiting)
            return checks.count() >= 3;
        return std::any_of(checks.cbegin(), checks.cend(), [](const QList<QVariant> &c) { return c.at(0).toBool(); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(seen(), 10000);
}

} // namespace

// Other clerks' saves and deletes of the book on screen show without a refresh click; the
// user's own typing never gets overwritten.
class OtherClerksTest : public QObject {
    Q_OBJECT
public:
    OtherClerksTest() { qputenv("VANTREL_TEST_FOLLOW_MS", "20"); }

private slots:
    void initTestCase_data() { TestEngines::addRows(); }
    void init() { TestEngines::select(); }
    void cleanup() { TestEngines::reset(); }

    void othersChangeAppears_data()
    {
        QTest::addColumn<bool>("otherProcess");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("shown"); // 图书号, 作者, 图书定价 after the change
        const QString update = QStringLiteral(
            "UPDATE \"图书记录表\" SET \"作者\" = '别的店员', \"图书定价\" = 88 WHERE \"图书号\" = '01'");
        const QString remove = QStringLiteral("DELETE FROM \"图书记录表\" WHERE \"图书号\" = '01'");
        QTest::newRow("saved by another process") << true << update << QStringList{"01", "别的店员", "88"};
        QTest::newRow("saved by the other window") << false << update << QStringList{"01", "别的店员", "88"};
        QTest::newRow("deleted by another process") << true << remove << QStringList{"", "", ""};
    }
    void othersChangeAppears()
    {
        QFETCH(bool, otherProcess);
        QFETCH(QString, sql);
        QFETCH(QStringList, shown);
        TempData temp;
        const QString path = temp.makeBookDatabase(3);
        BookWindow w;
        w.show();
        w.data->open();
        QCOMPARE(w.box("作者")->text(), QStringLiteral("作者1"));
        w.log.clear();
        if (otherProcess)
            otherProcessRuns(path, sql);
        else
            otherConnectionRuns(path, sql);
        auto current = [&] {
            return QStringList{w.box("图书号")->text(), w.box("作者")->text(), w.box("图书定价")->text()};
        };
        QTRY_COMPARE_WITH_TIMEOUT(current(), shown, 10000);
        QCOMPARE(w.data->recordset().hasCurrent(), !shown.first().isEmpty());
        QVERIFY2(w.log.isEmpty(), qPrintable(w.log.join(u',')));
        // The set goes on from where the book stood.
        w.data->recordset().moveNext();
        QCOMPARE(w.box("图书号")->text(), QStringLiteral("02"));
    }

    void hiddenWindowsWaitForActivation()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(2);
        BookWindow w;
        w.show();
        w.data->open();
        w.hide();
        otherProcessRuns(path, "UPDATE \"图书记录表\" SET \"作者\" = '甲' WHERE \"图书号\" = '01'");
        // A server's notice costs nothing to take; a file is not polled for a hidden window.
        if (TestEngines::onServer()) {
            QTRY_COMPARE_WITH_TIMEOUT(w.box("作者")->text(), QStringLiteral("甲"), 10000);
            return;
        }
        waitSeveralChecks(w.data);
        QCOMPARE(w.box("作者")->text(), QStringLiteral("作者1"));
        w.show();
        // No event loop ran since the change: only the activation itself can have read it.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&w, &activate);
        QCOMPARE(w.box("作者")->text(), QStringLiteral("甲"));
    }

    void typingIsNeverOverwritten_data()
    {
        QTest::addColumn<QString>("theirColumn");
        QTest::addColumn<int>("saveError");
        QTest::newRow("they changed the field I typed in") << "图书定价" << int(ErrorCatalog::ChangedByOtherUser);
        QTest::newRow("they changed another field") << "作者" << 0;
    }
    void typingIsNeverOverwritten()
    {
        QFETCH(QString, theirColumn);
        QFETCH(int, saveError);
        TempData temp;
        const QString path = temp.makeBookDatabase(2);
        BookWindow w;
        w.show();
        w.data->open();
        w.type("图书定价", "46");
        otherProcessRuns(path, QStringLiteral("UPDATE \"图书记录表\" SET \"%1\" = '77' WHERE \"图书号\" = '01'")
                                   .arg(theirColumn));
        waitSeveralChecks(w.data, true);
        // Nothing of the record moves while the user is editing it.
        QCOMPARE(w.box("图书定价")->text(), QStringLiteral("46"));
        QCOMPARE(w.box("作者")->text(), QStringLiteral("作者1"));
        if (saveError) {
            ModalWatcher watcher;
            watcher.answer({"取消"});
            QCOMPARE(thrownNumber([&] { w.data->updateRecord(); }), saveError);
            QCOMPARE(watcher.boxes().size(), 1);
            waitSeveralChecks(w.data);
            QCOMPARE(w.box("图书定价")->text(), QStringLiteral("46"));
            return;
        }
        w.data->updateRecord();
        QCOMPARE(w.box("图书定价")->text(), QStringLiteral("46"));
        QCOMPARE(w.box("作者")->text(), QStringLiteral("77"));
    }
};

VANTREL_TEST(OtherClerksTest);
#include "tst_otherclerks.moc"
