#include "TestMain.h"
#include "AppFixture.h"
#include "PgTestServer.h"
#include "ReportFixture.h"
#include "ThrownError.h"

#include "core/ErrorCatalog.h"
#include "data/BookSchema.h"
#include "data/Database.h"
#include "data/DatabaseLocation.h"
#include "data/PgDatabase.h"
#include "forms/WaitCursor.h"
#include "report/DataReport1.h"
#include "report/ReportDocument.h"
#include "report/ReportPdfFile.h"
#include "report/ReportPreview.h"
#include "report/ReportViewer.h"
#include "windows/Form1.h"
#include "forms/FormWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <atomic>
#include <optional>
#include <thread>

using namespace vantrel;

namespace {

// Every wait on a silent server, shortened for this process and the tools it starts.
constexpr int silenceMs = 1000;

class ShortSilence {
public:
    ShortSilence() { qputenv(PgDatabase::silenceForTests, QByteArray::number(silenceMs)); }
    ~ShortSilence() { qunsetenv(PgDatabase::silenceForTests); }
};

// Whether the hourglass showed at any moment while this object lived, seen from another
// thread: the one that waits on the server cannot look.
class HourglassSampler {
public:
    HourglassSampler() : m_thread([this] {
                             while (!m_stop) {
                                 m_seen = m_seen || WaitCursor::shown();
                                 std::this_thread::sleep_for(std::chrono::milliseconds(5));
                             }
                         }) { }
    ~HourglassSampler() { stop(); }
    bool stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_seen;
    }

private:
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_seen = false;
    std::thread m_thread;
};

// True once some session on the server waits for a lock another one holds.
bool someoneWaitsForALock(Database &probe)
{
    Statement st = probe.prepare("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'");
    return st.step() && st.int64(0) > 0;
}

} // namespace

// A server that takes the connection and then never answers (its processes stopped): the
// report window and the tools end with a plain message within their limit instead of
// waiting for ever, and the report shows the hourglass while it waits.
class SilentServerTest : public QObject, private AppFixture {
    Q_OBJECT
private slots:
    void cleanup() { stopProgram(); }

    void reportWindowGivesUp()
    {
        PgTestServer server;
        ShortSilence shortly;
        auto thaw = qScopeGuard([&] { server.thaw(); });
        startProgram([&](TempData &d) {
            reportfixture::makeBooks(d, 200, server.connectionString());
            qputenv(DatabaseLocation::environmentVariable, server.connectionString().toUtf8());
        });
        app->form1().window()->findChild<QAction *>(QStringLiteral("BookRep"))->trigger();
        ReportViewer *viewer = app->dataReport1().viewer();
        QVERIFY(viewer);
        ReportPreview *preview = viewer->preview();
        QVERIFY(preview->pageCount() > 2);
        preview->grab();
        QVERIFY(watcher->boxes().isEmpty());

        server.freeze();
        QElapsedTimer waited;
        waited.start();
        HourglassSampler sampler;
        viewer->lastPage();
        preview->grab(); // the last page's rows are read now, from a server that says nothing
        const qint64 ms = waited.elapsed();
        const bool hourglass = sampler.stop();
        QTRY_COMPARE(watcher->boxes().size(), 1); // shown once the paint is over
        QVERIFY2(hourglass, "no hourglass while the page waited");
        QVERIFY2(ms < 10 * silenceMs, qPrintable(QString::number(ms)));
        QVERIFY(!QApplication::overrideCursor()); // the hourglass went with the wait
        QCOMPARE(watcher->boxes().first().title, QStringLiteral("Vantrel"));
        QVERIFY2(watcher->boxes().first().text.contains(QStringLiteral("没有应答")), qPrintable(watcher->boxes().first().text));

        // The program goes on: with the server answering again the report reads afresh.
        server.thaw();
        app->form1().window()->findChild<QAction *>(QStringLiteral("BookRep"))->trigger();
        viewer = app->dataReport1().viewer();
        QVERIFY(viewer);
        viewer->lastPage();
        viewer->preview()->grab();
        QCOMPARE(watcher->boxes().size(), 1);
        QCOMPARE(viewer->preview()->lastPaintedPages().second, viewer->preview()->pageCount() - 1);
    }

    // The PDF (exported, or made to be printed) reads every page afresh on a connection of its
    // own; the server stops answering after the first page.
    void pdfGivesUp()
    {
        PgTestServer server;
        ShortSilence shortly;
        TempData temp;
        auto thaw = qScopeGuard([&] { server.thaw(); });
        reportfixture::makeBooks(temp, 200, server.connectionString());
        ReportDocument document(DataReport1::design(), QStringLiteral("图书报表"));
        document.environment().Connection1().setFilePath(server.connectionString());
        const QString pdf = temp.dir() + "/books.pdf";
        QElapsedTimer waited;
        bool hourglass = false;
        std::optional<HourglassSampler> sampler;
        const auto stopAfterFirstPage = [&](int done, int) {
            if (done == 1) {
                server.freeze();
                waited.start();
                sampler.emplace();
            }
            return true;
        };
        const int number = thrownNumber([&] { ReportPdfFile::write(document, pdf, stopAfterFirstPage); });
        QVERIFY(sampler);
        hourglass = sampler->stop();
        QCOMPARE(number, int(ErrorCatalog::ServerNoAnswer));
        QVERIFY2(waited.elapsed() < 10 * silenceMs, qPrintable(QString::number(waited.elapsed())));
        QVERIFY(hourglass);
        QVERIFY(!WaitCursor::shown());
        // No half report that looks whole, nor its unfinished temporary file.
        QCOMPARE(QDir(temp.dir()).entryList({"books.pdf*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // Another session holds a lock the tool needs, so the tool is surely waiting on the server
    // when it stops answering. A server that is only busy for longer than the silence allowed
    // is waited for: what is bounded is its silence, not the work.
    void toolsGiveUpOnlyOnSilence_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("frozen");
        QTest::newRow("sample tool, server stopped") << "sampledb" << true;
        QTest::newRow("sample tool, server busy") << "sampledb" << false;
        QTest::newRow("moving a file to the server, server stopped") << "import-to" << true;
        QTest::newRow("moving a file to the server, server busy") << "import-to" << false;
        QTest::newRow("moving from the server to a file, server stopped") << "import-from" << true;
        // The report's statements have their own limit (the command time-out): no busy case.
        QTest::newRow("report tool, server stopped") << "report" << true;
    }
    void toolsGiveUpOnlyOnSilence()
    {
        QFETCH(QString, tool);
        QFETCH(bool, frozen);
        PgTestServer server;
        TempData temp;
        const QString location = server.connectionString();
        auto holder = Database::open(location, Database::OpenMode::ReadWrite);
        const bool writesToServer = tool == "sampledb" || tool == "import-to";
        QString program = QStringLiteral(VANTREL_IMPORT);
        QStringList args;
        QString output; // a file the tool must not leave behind when it fails
        if (writesToServer) {
            // The table made and not yet committed: the tool's own CREATE waits for this session.
            const QString source = tool == "import-to" ? temp.makeBookDatabase(5) : QString();
            holder->exec("BEGIN; CREATE TABLE \"图书记录表\" (x integer)");
            if (tool == "sampledb") {
                program = QStringLiteral(VANTREL_SAMPLEDB);
                args = {"--rows", "5", "--path", location};
            } else {
                args = {source, "--to", location};
            }
        } else {
            reportfixture::makeBooks(temp, 30, location);
            holder->exec("BEGIN; LOCK TABLE \"图书记录表\" IN ACCESS EXCLUSIVE MODE");
            if (tool == "report") {
                program = QStringLiteral(VANTREL_REPORT);
                output = temp.dir() + "/books.pdf";
                args = {"--pdf", output, "--database", location};
            } else {
                output = temp.dir() + "/moved.db";
                args = {location, "--to", output};
            }
        }
        auto probe = Database::open(location, Database::OpenMode::ReadOnly);

        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(PgDatabase::silenceForTests, QString::number(silenceMs));
        run.setProcessEnvironment(environment);
        auto cleanUp = qScopeGuard([&] {
            server.thaw();
            run.kill();
            run.waitForFinished();
        });
        run.start(program, args);
        QTRY_VERIFY_WITH_TIMEOUT(someoneWaitsForALock(*probe), 20000);
        QElapsedTimer waited;
        waited.start();
        if (frozen) {
            server.freeze();
        } else {
            // Two and a half silences, then the lock goes (the tools' lock wait is 5 s).
            QTest::qWait(5 * silenceMs / 2);
            holder->exec("ROLLBACK");
        }
        QVERIFY2(run.waitForFinished(30000), "the tool waited without a limit");
        const qint64 ms = waited.elapsed();
        const QString err = QString::fromUtf8(run.readAllStandardError());
        if (!frozen) {
            QVERIFY2(run.exitCode() == 0, qPrintable(err));
            const qint64 books = tool == "sampledb" ? 12 + 5 : 5; // the sample tool's twelve and five generated
            QCOMPARE(BookSchema::rowCount(*Database::open(location, Database::OpenMode::ReadOnly)), books);
            return;
        }
        QCOMPARE(run.exitCode(), 1);
        QVERIFY2(err.contains(QStringLiteral("没有应答")), qPrintable(err));
        // The tools ask whether the server still answers before giving up (2 s here).
        QVERIFY2(ms < 10 * silenceMs + 2000, qPrintable(QString::number(ms)));
        if (!output.isEmpty())
            QVERIFY(!QFile::exists(output));
        // Nothing half made on the server either, once it answers again.
        server.thaw();
        holder->exec("ROLLBACK");
        if (writesToServer)
            QVERIFY(!Database::open(location, Database::OpenMode::ReadOnly)->hasTable(BookSchema::table()));
    }
};

VANTREL_TEST(SilentServerTest);
#include "tst_silentserver.moc"
