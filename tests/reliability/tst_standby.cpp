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

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <memory>

using namespace vantrel;

namespace {

void setEnv(const char *name, const QString &value)
{
    if (value.isEmpty())
        qunsetenv(name);
    else
        qputenv(name, value.toUtf8());
}

// A primary with five books and a streaming standby that has replayed them.
struct PrimaryAndStandby {
    PgTestServer primary;
    TempData temp;
    const QString books = temp.makeBookDatabase(5, primary.connectionString());
    std::unique_ptr<PgTestServer> standby = PgTestServer::standby(primary.connectionString());

    PrimaryAndStandby()
    {
        QTRY_COMPARE_WITH_TIMEOUT(TempData::stored(standby->connectionString(), "图书号", "05"), QStringLiteral("05"), 20000);
    }
    ~PrimaryAndStandby()
    {
        qunsetenv(DatabaseLocation::environmentVariable);
        qunsetenv(DatabaseLocation::reportEnvironmentVariable);
    }
};

} // namespace

// A hot standby is a read-only server: a window on it opens, browses and finds, and refuses a
// save in words of its own, keeping the typing; the report and vantrel-report read there, and
// the report's own setting points it at the standby while the windows stay on the primary.
class StandbyTest : public QObject {
    Q_OBJECT
private slots:
    void windowReadsAndRefusesSaves()
    {
        PrimaryAndStandby s;
        setEnv(DatabaseLocation::environmentVariable, s.standby->connectionString());
        ModalWatcher boxes;
        BookWindow w;
        w.data->open();
        QCOMPARE(w.log.filter(QStringLiteral("error")), QStringList());
        QCOMPARE(w.box("图书号")->text(), QStringLiteral("01"));
        w.data->recordset().moveLast();
        QCOMPARE(w.box("图书号")->text(), QStringLiteral("05"));
        auto found = w.data->findRecord(QStringLiteral("图书名称"), QStringLiteral("测试图书3"), BookSearch::Direction::Backward);
        QVERIFY(found.key);
        QCOMPARE(w.box("图书号")->text(), QStringLiteral("03"));
        QVERIFY2(w.data->toolTip().contains(QStringLiteral("每 1 秒")), qPrintable(w.data->toolTip()));

        w.type("作者", "存不了");
        QCOMPARE(thrownNumber([&] { w.data->updateRecord(); }), int(ErrorCatalog::StandbyReadOnly));
        QCOMPARE(w.box("作者")->text(), QStringLiteral("存不了"));
        QVERIFY(ErrorCatalog::text(ErrorCatalog::StandbyReadOnly).contains(QStringLiteral("只读的备用服务器")));
        w.saveOnReturn = 0;
        w.data->recordset().addNew();
        w.saveOnReturn = -2;
        w.type("图书号", "99");
        QCOMPARE(thrownNumber([&] { w.data->updateRecord(); }), int(ErrorCatalog::StandbyReadOnly));
        QCOMPARE(w.box("图书号")->text(), QStringLiteral("99"));
        QCOMPARE(TempData::stored(s.books, "图书号", "99"), QStringLiteral("<no row>"));

        // A save on the primary reaches the standby's window by its row-version check.
        w.saveOnReturn = 0;
        w.data->refresh();
        w.saveOnReturn = -2;
        w.show();
        QCOMPARE(w.box("图书号")->text(), QStringLiteral("01"));
        QTest::qWait(1500); // the window has asked once for the book's version
        Database::open(s.books, Database::OpenMode::ReadWrite)
            ->exec(QStringLiteral(R"sql(UPDATE "图书记录表" SET "作者" = '主服务器' WHERE "图书号" = '01')sql"));
        QTRY_COMPARE_WITH_TIMEOUT(w.box("作者")->text(), QStringLiteral("主服务器"), 10000);
        w.data->close();
    }

    // The windows on the primary, the report on the standby (its own setting, by environment
    // and by the settings file), and vantrel-report reading the standby.
    void reportReadsTheStandby()
    {
        PrimaryAndStandby s;
        setEnv(DatabaseLocation::environmentVariable, s.books);
        setEnv(DatabaseLocation::reportEnvironmentVariable, s.standby->connectionString());
        QCOMPARE(DatabaseLocation::resolveForReport(QStringLiteral("x.mdb")), s.standby->connectionString());
        QCOMPARE(DatabaseLocation::resolve(QStringLiteral("x.mdb")), s.books);

        ModalWatcher boxes;
        auto report = std::make_unique<DataReport1>();
        report->DataReport_Initialize([&]() -> DataReport1 & { return *report; });
        report->show();
        QVERIFY(report->viewer());
        QCOMPARE(report->viewer()->preview()->pageCount(), 1);
        const QString pdf = s.temp.dir() + QStringLiteral("/standby.pdf");
        QVERIFY(report->viewer()->exportPdfTo(pdf));
        report->unload();
        report.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.texts().join(u'\n')));

        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QStringLiteral(VANTREL_REPORT), {"--pdf", s.temp.dir() + QStringLiteral("/tool.pdf"), "--database",
                                                    s.standby->connectionString()});
        QVERIFY(tool.waitForFinished(60000));
        QVERIFY2(tool.exitCode() == 0, tool.readAll().constData());

        // The settings file's key, below the environment variable.
        qunsetenv(DatabaseLocation::reportEnvironmentVariable);
        const QString file = DatabaseLocation::settingsFile();
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[General]\n%1=\"%2\"\n")
                    .arg(QLatin1String(DatabaseLocation::reportSettingsKey), s.standby->connectionString())
                    .toUtf8());
        f.close();
        QCOMPARE(DatabaseLocation::resolveForReport(QStringLiteral("x.mdb")), s.standby->connectionString());
        QCOMPARE(DatabaseLocation::resolve(QStringLiteral("x.mdb")), s.books);
        QVERIFY(QFile::remove(file));
        QCOMPARE(DatabaseLocation::resolveForReport(QStringLiteral("x.mdb")), s.books);
    }
};

VANTREL_TEST(StandbyTest);
#include "tst_standby.moc"
