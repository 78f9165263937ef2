/*
 * Drives AtomicFile on real files in temporary folders. A test sets the folder up, opens a writer
 * on a target, writes through device() and then commits or lets the writer go out of scope. The
 * outcome is judged from outside the class: by the target's bytes, by a listing of the folder that
 * would show a leftover temporary file, and by the error number thrownNumber() hands back. The
 * tests share nothing but the helpers, since each works in a QTemporaryDir of its own.
 */
#include "TestMain.h"
#include "ThrownError.h"

#include "core/ErrorCatalog.h"
#include "data/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantrel;

namespace {

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// The bytes are on disk at return, because the QFile closes as it leaves scope. A failed QVERIFY
// by default returns from this helper alone: the test is marked failed but its next lines still
// run.
void put(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Every name in the folder, hidden ones included.
QStringList entries(const QString &folder)
{
    // Hidden is needed because the temporary names start with a dot, and System because Qt leaves
    // fifos and dangling links out without it.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Puts an expected list in the order entries() returns, so a test may name the files in whatever
// order it likes.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

} // namespace

// The one way files are made: the target holds the old file or the whole new one, links and
// odd files are never written through, and what dead runs left is swept.
class AtomicFileTest : public QObject {
    Q_OBJECT
private slots:
    void targetAppearsOnlyOnCommit_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::addColumn<bool>("committed");
        QTest::newRow("new file, committed") << false << true;
        QTest::newRow("new file, abandoned") << false << false;
        QTest::newRow("replaced file, committed") << true << true;
        QTest::newRow("replaced file, abandoned") << true << false;
    }
    void targetAppearsOnlyOnCommit()
    {
        QFETCH(bool, existed);
        QFETCH(bool, committed);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("报表.pdf"));
        // The mode is narrowed to 0600 here so that the check at the end has a known value to find
        // on the replaced file.
        if (existed) {
            put(target, "old");
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        {
            // The inner block ends the writer's life before the final checks: in the abandoned
            // rows it is the destructor that has to clean up. An existing target needs Replace, a
            // new one is opened with Refuse.
            AtomicFile file(target, existed ? AtomicFile::Existing::Replace : AtomicFile::Existing::Refuse);
            // The same folder means the same file system, and a finished file can be renamed into
            // place only within one.
            QVERIFY(QFileInfo(file.temporaryPath()).dir() == QFileInfo(target).dir());
            file.device().write("new contents");
            // What is written so far must not show under the target's name: it still reads "old",
            // or is still absent.
            QCOMPARE(contents(target), existed ? QByteArray("old") : QByteArray("<none>"));
            if (committed)
                file.commit();
        }
        const QByteArray expected = committed ? QByteArray("new contents") : existed ? QByteArray("old")
                                                                                     : QByteArray("<none>");
        QCOMPARE(contents(target), expected);
        // The whole listing is compared, so a temporary file left behind fails the row even when
        // the target itself is right.
        QCOMPARE(entries(dir.path()), (existed || committed) ? QStringList{QStringLiteral("报表.pdf")} : QStringList{});
        if (existed && committed) // a replaced file keeps the permissions its owner gave it
        {
            struct stat st { };
            QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
            // The mask drops the file type bits: a regular file's 0100600 becomes 0600.
            QCOMPARE(st.st_mode & 0777, mode_t(0600));
        }
    }

    void linksAndOddTargetsAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("replace");
        // Two modes by four kinds give eight rows, named like "dangling link, replace".
        for (const bool replace : {false, true}) {
            const char *mode = replace ? "replace" : "refuse";
            for (const char *kind : {"link to a file", "dangling link", "folder", "fifo"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(kind), QLatin1String(mode))))
                    << QString::fromLatin1(kind) << replace;
        }
    }
    void linksAndOddTargetsAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(bool, replace);
        QTemporaryDir dir;
        const QString decoy = dir.filePath(QStringLiteral("decoy"));
        put(decoy, "precious");
        const QString target = dir.filePath(QStringLiteral("out.csv"));
        if (kind == QLatin1String("link to a file"))
            QVERIFY(QFile::link(decoy, target));
        else if (kind == QLatin1String("dangling link"))
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), target));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(target));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        // Taken after the odd target is made. Writing through the dangling link would create
        // "nowhere", which the second listing would show as a new name.
        const QStringList before = entries(dir.path());

        // Opening, writing and committing are one call, so the test leaves open which step refuses
        // and fixes only the error and the untouched folder. PathAccess is expected in Refuse mode
        // too, not FileExists.
        const int number = thrownNumber([&] {
            AtomicFile file(target, replace ? AtomicFile::Existing::Replace : AtomicFile::Existing::Refuse);
            file.device().write("x");
            file.commit();
        });
        QCOMPARE(number, int(ErrorCatalog::PathAccess));
        QCOMPARE(contents(decoy), QByteArray("precious"));
        QCOMPARE(entries(dir.path()), before);
    }

    void aLinkPlantedWhileWritingIsReplacedNotFollowed()
    {
        QTemporaryDir dir;
        const QString decoy = dir.filePath(QStringLiteral("decoy"));
        put(decoy, "precious");
        const QString target = dir.filePath(QStringLiteral("out.pdf"));
        // Nothing has the target's name yet when the writer opens. The link comes after that, so
        // only a look taken during commit() can notice it; the commit then fails with PathAccess
        // and the decoy keeps its bytes.
        AtomicFile file(target, AtomicFile::Existing::Replace);
        file.device().write("report");
        QVERIFY(QFile::link(decoy, target));
        QCOMPARE(thrownNumber([&] { file.commit(); }), int(ErrorCatalog::PathAccess));
        QCOMPARE(contents(decoy), QByteArray("precious"));
    }

    void aFileThatAppearedMeanwhileIsKept()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("books.db"));
        {
            AtomicFile file(target, AtomicFile::Existing::Refuse);
            file.device().write("ours");
            // The other file arrives between opening and committing, so the commit has to find the
            // name taken by itself. The block then ends the writer, and the listing below shows
            // that its temporary file went with it.
            put(target, "theirs");
            QCOMPARE(thrownNumber([&] { file.commit(); }), int(ErrorCatalog::FileExists));
        }
        QCOMPARE(contents(target), QByteArray("theirs"));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("books.db")});
        // With the file there from the start, the constructor alone refuses; no commit is needed
        // to learn it.
        QCOMPARE(thrownNumber([&] { AtomicFile again(target, AtomicFile::Existing::Refuse); }), int(ErrorCatalog::FileExists));
    }

    void deadRunsLeftoversGoLiveRunsStay()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("books.db"));
        // What a killed run leaves: its file (unlocked, since its process is gone) and SQLite's
        // companions of it; and a companion whose file an earlier sweep took.
        const QString dead = dir.filePath(QStringLiteral(".books.db.vantrel-Dead01"));
        // Leftovers are matched by name: a dot, the target's name, ".vantrel-" and a suffix, with
        // "-wal" or "-shm" after it for a companion.
        put(dead, "half a book file");
        put(dead + QStringLiteral("-wal"), "log");
        put(dir.filePath(QStringLiteral(".books.db.vantrel-Gone02-shm")), "index");
        // Another target's leftovers are not this sweep's business.
        const QString other = dir.filePath(QStringLiteral(".other.db.vantrel-Other3"));
        put(other, "someone else's");

        AtomicFile live(target, AtomicFile::Existing::Refuse);
        live.device().write("a live run");
        live.device().flush();
        // The three leftovers of books.db are gone by now, while the live file and the one
        // belonging to other.db remain.
        QCOMPARE(entries(dir.path()), sorted({QFileInfo(other).fileName(), QFileInfo(live.temporaryPath()).fileName()}));

        // A second run for the same target while the first still writes: the first's file stays.
        {
            // Opening this writer must pass over the first one's file although its name fits the
            // same pattern. It is never committed, so it also has to remove its own file when the
            // block ends.
            AtomicFile second(target, AtomicFile::Existing::Refuse);
            QVERIFY(QFileInfo::exists(live.temporaryPath()));
        }
        QVERIFY(QFileInfo::exists(live.temporaryPath()));
        live.commit();
        QCOMPARE(contents(target), QByteArray("a live run"));
        // This listing also shows that the second writer left nothing behind.
        QCOMPARE(entries(dir.path()), sorted({QFileInfo(other).fileName(), QStringLiteral("books.db")}));
    }

    void aMissingOrClosedFolderSaysSo()
    {
        QTemporaryDir dir;
        // Missing parent folders are reported, not created.
        QCOMPARE(thrownNumber([&] { AtomicFile f(dir.filePath(QStringLiteral("no/such/out.pdf")), AtomicFile::Existing::Replace); }),
                 int(ErrorCatalog::PathAccess));
        // Root writes into any folder of a disk, but not into the kernel's.
        QString closed = QStringLiteral("/proc");
        if (::geteuid() != 0) {
            closed = dir.filePath(QStringLiteral("closed"));
            QVERIFY(QDir().mkdir(closed));
            // Read and enter without write: the folder can be opened and listed, but no new name
            // can be made in it.
            QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        QCOMPARE(thrownNumber([&] { AtomicFile f(closed + QStringLiteral("/out.pdf"), AtomicFile::Existing::Replace); }),
                 int(ErrorCatalog::PathAccess));
    }
};

VANTREL_TEST(AtomicFileTest)
#include "tst_atomicfile.moc"
