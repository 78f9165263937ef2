#include "Fixture.h"
#include "TempData.h"
#include "TestMain.h"

#include "data/BookSchema.h"
#include "data/Database.h"
#include "data/SqliteDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>

using namespace vantrel;

namespace {

// A tool run that makes a file, and how to tell its file is whole.
struct Job {
    QString program;
    QStringList arguments; // "%T" stands for the target
    bool bookFile = true;  // else a PDF
    qint64 books = 0;      // a whole book file holds this many
};

} // namespace

Q_DECLARE_METATYPE(Job)

namespace {

QStringList withTarget(const Job &job, const QString &target)
{
    QStringList args = job.arguments;
    args.replaceInStrings(QStringLiteral("%T"), target);
    return args;
}

int runToEnd(const Job &job, const QString &target)
{
    QProcess p;
    p.start(job.program, withTarget(job, target));
    if (!p.waitForFinished(120000))
        return -1;
    const int code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (code != 0)
        qInfo().noquote() << job.program << "said:" << QString::fromUtf8(p.readAllStandardError());
    return code;
}

// The target is either absent or whole: a book file SQLite finds sound with every book, or a
// PDF that ends as a PDF ends.
QString brokenTarget(const Job &job, const QString &target)
{
    if (!QFileInfo::exists(target))
        return {};
    if (!job.bookFile) {
        QFile f(target);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("unreadable");
        const QByteArray all = f.readAll();
        return all.startsWith("%PDF-") && all.trimmed().endsWith("%%EOF") ? QString() : QStringLiteral("a cut PDF");
    }
    try {
        auto db = Database::open(target, Database::OpenMode::ReadOnly);
        Statement check = db->prepare(QStringLiteral("PRAGMA integrity_check"));
        if (!check.step() || check.text(0) != QLatin1String("ok"))
            return QStringLiteral("damaged");
        const qint64 count = BookSchema::rowCount(*db);
        return count == job.books ? QString() : QStringLiteral("%1 books of %2").arg(count).arg(job.books);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// What the tools write appears whole or not at all, whenever they are killed, and never
// through a symbolic link.
class FileTargetsTest : public QObject {
    Q_OBJECT

    TempData m_temp;
    QString m_books;  // a book file for the tools that read one
    QString m_server; // the same books on the run's server

private slots:
    void initTestCase()
    {
        QVERIFY2(Fixture::problems().isEmpty(), qPrintable(Fixture::problems()));
        m_books = m_temp.dir() + QStringLiteral("/source.db");
        QCOMPARE(runToEnd({QStringLiteral(VANTREL_SAMPLEDB), {"--rows", "3000", "--path", "%T"}}, m_books), 0);
        m_server = m_temp.emptyServerDatabase();
        QCOMPARE(runToEnd({QStringLiteral(VANTREL_SAMPLEDB), {"--rows", "3000", "--path", "%T"}}, m_server), 0);
    }

    void jobs_data()
    {
        QTest::addColumn<Job>("job");
        QTest::newRow("vantrel-sampledb")
            << Job{QStringLiteral(VANTREL_SAMPLEDB), {"--rows", "60000", "--path", "%T"}, true, 60012};
        QTest::newRow("vantrel-import .mdb")
            << Job{QStringLiteral(VANTREL_IMPORT), {Fixture::path(QStringLiteral("jet/books_jet4.mdb")), "--to", "%T"}, true, -1};
        QTest::newRow("vantrel-import FILE --to FILE")
            << Job{QStringLiteral(VANTREL_IMPORT), {m_books, "--to", "%T"}, true, 3012};
        QTest::newRow("vantrel-import SERVER --to FILE")
            << Job{QStringLiteral(VANTREL_IMPORT), {m_server, "--to", "%T"}, true, 3012};
        QTest::newRow("vantrel-backup --to FILE")
            << Job{QStringLiteral(VANTREL_BACKUP), {"--database", m_books, "--to", "%T"}, true, 3012};
        QTest::newRow("vantrel-report --pdf") << Job{QStringLiteral(VANTREL_REPORT), {"--pdf", "%T", "--database", m_books}, false, 0};
    }

    void killedAtAnyMomentLeavesNothingHalfMade_data() { jobs_data(); }
    void killedAtAnyMomentLeavesNothingHalfMade()
    {
        QFETCH(Job, job);
        const QString folder = m_temp.dir() + QStringLiteral("/kill-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + (job.bookFile ? QStringLiteral("/books.db") : QStringLiteral("/report.pdf"));

        // How long a whole run takes, so the kills fall anywhere within one.
        QElapsedTimer whole;
        whole.start();
        QCOMPARE(runToEnd(job, target), 0);
        const qint64 took = qMax<qint64>(whole.elapsed(), 5);
        if (job.books < 0)
            job.books = BookSchema::rowCount(*Database::open(target, Database::OpenMode::ReadOnly));
        SqliteDatabase::removeWithCompanions(target); // a reader's log and index go too

        for (int round = 0; round < 6; ++round) {
            QProcess p;
            p.start(job.program, withTarget(job, target));
            QVERIFY(p.waitForStarted());
            const qint64 at = qint64(QRandomGenerator::global()->bounded(quint32(took)));
            p.waitForFinished(int(at));
            if (p.state() != QProcess::NotRunning)
                ::kill(pid_t(p.processId()), SIGKILL);
            p.waitForFinished();
            const QString broken = brokenTarget(job, target);
            QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("killed after %1 ms: %2").arg(at).arg(broken)));
            SqliteDatabase::removeWithCompanions(target); // a run that got through: start afresh
        }
        // The next run succeeds, and what the killed ones left is gone with it.
        QCOMPARE(runToEnd(job, target), 0);
        QCOMPARE(namesIn(folder), QStringList{QFileInfo(target).fileName()});
        QCOMPARE(brokenTarget(job, target), QString());
    }

    void aLinkAtTheTargetIsNeverWrittenThrough_data() { jobs_data(); }
    void aLinkAtTheTargetIsNeverWrittenThrough()
    {
        QFETCH(Job, job);
        const QString folder = m_temp.dir() + QStringLiteral("/link-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        QVERIFY(QDir().mkpath(folder));
        const QString decoy = folder + QStringLiteral("/decoy");
        {
            QFile f(decoy);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("somebody's file");
        }
        const QString target = folder + QStringLiteral("/out");
        QVERIFY(QFile::link(decoy, target));

        QVERIFY(runToEnd(job, target) != 0);
        QCOMPARE(QFileInfo(target).symLinkTarget(), decoy);
        QFile f(decoy);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("somebody's file"));
        QCOMPARE(namesIn(folder).size(), 2);
    }
};

VANTREL_TEST(FileTargetsTest)
#include "tst_filetargets.moc"
