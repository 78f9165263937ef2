#include "TestMain.h"
#include "ModalWatcher.h"
#include "BookFile.h"
#include "BookWindow.h"
#include "TempData.h"
#include "ThrownError.h"
#include "Worker.h"

#include "core/Error.h"
#include "data/DataEnvironment1.h"
#include "data/SqliteDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <sqlite3.h>
#include <memory>
#include <sys/mount.h>

using namespace vantrel;
using BookFile::integrity;
using BookFile::stored;

// Another book file beside the one at the path, told apart by book 02's author.
static QString newcomerBeside(TempData &temp)
{
    const QString newcomer = temp.dir() + QStringLiteral("/newcomer.db");
    temp.makeBookDatabase(5, newcomer);
    SqliteDatabase db(newcomer, Database::OpenMode::ReadWrite);
    db.exec(QStringLiteral("UPDATE \"图书记录表\" SET \"作者\" = '新文件的作者' WHERE \"图书号\" = '02'"));
    return newcomer;
}

// The book file shared with other processes, and moved, deleted, replaced or locked under a
// running record set: nothing written where it does not belong, no edit lost.
class FileUnderTest : public QObject {
    Q_OBJECT
private slots:
    // Closing a second descriptor of a file drops every lock the process holds on it. With
    // both windows' navigators and the report connected, another user who opens and closes
    // the file must still see this process as a user, and so must leave its log alone.
    void locksKeptWithThreeConnections()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(4);
        BookWindow browse;
        BookWindow entry;
        browse.data->open();
        entry.data->open();
        DataEnvironment1 report;
        report.open();
        QVERIFY(QFileInfo::exists(path + QStringLiteral("-wal")));
        Worker holders({QStringLiteral("lock-holders"), path});
        QCOMPARE(holders.finish(20000), 0);
        QCOMPARE(holders.lines(), QStringList{QStringLiteral("held")});
        QCOMPARE(Worker::run({QStringLiteral("open-close"), path}), 0);
        QVERIFY2(QFileInfo::exists(path + QStringLiteral("-wal")), "another user removed the log still in use");
        entry.type(QStringLiteral("作者"), QStringLiteral("锁还在"));
        entry.data->updateRecord();
        QCOMPARE(Worker::run({QStringLiteral("open-close"), path}), 0);
        QCOMPARE(stored(path, QStringLiteral("作者"), QStringLiteral("01")).toString(), QStringLiteral("锁还在"));
    }

    void deletedFileTakesNoSaveAndKeepsTheEdit()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(3);
        BookWindow w;
        w.data->open();
        QVERIFY(QFile::remove(path));
        w.type(QStringLiteral("作者"), QStringLiteral("改了"));
        QCOMPARE(thrownNumber([&] { w.data->updateRecord(); }), int(ErrorCatalog::FileReplaced));
        QCOMPARE(w.box(QStringLiteral("作者"))->text(), QStringLiteral("改了"));
        // The next action reconnects, and says the file is missing.
        QCOMPARE(thrownNumber([&] { w.data->updateRecord(); }), int(ErrorCatalog::FileNotFound));
        QCOMPARE(w.box(QStringLiteral("作者"))->text(), QStringLiteral("改了"));
        QVERIFY(!QFileInfo::exists(path));
        // Once a file is back at the path, the same edit goes into it, but only when the user
        // has seen that it is another file's book and said so.
        const QString other = temp.makeBookDatabase(3, temp.dir() + QStringLiteral("/back.db"));
        QVERIFY(QFile::rename(other, path));
        ModalWatcher watcher;
        watcher.answer({QStringLiteral("保留我的更改")});
        w.data->updateRecord();
        QCOMPARE(watcher.boxes().size(), 1);
        QVERIFY(watcher.boxes()[0].text.contains(QStringLiteral("另一个数据库")));
        QCOMPARE(stored(path, QStringLiteral("作者"), QStringLiteral("01")).toString(), QStringLiteral("改了"));
        w.data->close();
        QCOMPARE(integrity(path), QStringLiteral("ok"));
    }

    // Another book file renamed over the path: never written by the old record set, never
    // damaged by its log; the next action works on the new file, guarded by what the user saw.
    void replacedFileIsNeverDamaged()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(3);
        const QString newcomer = newcomerBeside(temp);
        BookWindow w;
        w.data->open();
        w.type(QStringLiteral("图书定价"), QStringLiteral("99"));
        w.data->updateRecord(); // a save in the old file's log
        QCOMPARE(::rename(QFile::encodeName(newcomer).constData(), QFile::encodeName(path).constData()), 0);
        w.type(QStringLiteral("图书定价"), QStringLiteral("77"));
        QCOMPARE(thrownNumber([&] { w.data->updateRecord(); }), int(ErrorCatalog::FileReplaced));
        QCOMPARE(w.box(QStringLiteral("图书定价"))->text(), QStringLiteral("77"));
        // Another user opens the new file meanwhile.
        QCOMPARE(Worker::run({QStringLiteral("open-close"), path}), 0);
        QCOMPARE(integrity(path), QStringLiteral("ok"));
        QCOMPARE(stored(path, QStringLiteral("图书定价"), QStringLiteral("01")), QVariant(qint64(11)));
        // Reconnected: the new file's book 01 holds 11, not the 99 the user saw, so the save is
        // refused as another user's change and nothing is written.
        ModalWatcher watcher;
        watcher.answer({QStringLiteral("取消")});
        QCOMPARE(thrownNumber([&] { w.data->updateRecord(); }), int(ErrorCatalog::ChangedByOtherUser));
        QCOMPARE(watcher.boxes().size(), 1);
        QCOMPARE(stored(path, QStringLiteral("图书定价"), QStringLiteral("01")), QVariant(qint64(11)));
        w.saveOnReturn = 0;
        w.data->recordset().moveNext();
        w.saveOnReturn = -2;
        QCOMPARE(w.box(QStringLiteral("作者"))->text(), QStringLiteral("新文件的作者"));
        w.data->close();
        QCOMPARE(integrity(path), QStringLiteral("ok"));
        QCOMPARE(stored(path, QStringLiteral("图书定价"), QStringLiteral("01")), QVariant(qint64(11)));
    }

    // A save waits for its own commit only: the log is folded into the file in a pause, so
    // saves one after another each append to it. Until then the log is the save's only copy,
    // and another process reads it.
    void theLogIsFoldedInAPause()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(3);
        const QString log = SqliteDatabase::logOf(path);
        BookWindow w;
        w.data->open();
        QCoreApplication::processEvents();
        QCOMPARE(QFileInfo(log).size(), 0);
        w.type(QStringLiteral("作者"), QStringLiteral("先记在日志里"));
        w.data->updateRecord();
        const qint64 afterOne = QFileInfo(log).size();
        QVERIFY(afterOne > 0);
        QCoreApplication::processEvents();
        w.type(QStringLiteral("作者"), QStringLiteral("又记一笔"));
        w.data->updateRecord();
        QVERIFY2(QFileInfo(log).size() > afterOne, "the log was folded between two saves");
        QCOMPARE(Worker::run({QStringLiteral("open-close"), path}), 0);
        QCOMPARE(stored(path, QStringLiteral("作者"), QStringLiteral("01")).toString(), QStringLiteral("又记一笔"));
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(log).size(), 0, 3 * SqliteDatabase::foldAfterIdleMs + 5000);
        QCOMPARE(integrity(path), QStringLiteral("ok"));
    }

    // Until the fold the log beside the path holds this file's pages. Another book file put
    // at the path then (renamed over it, or a copy moved in) is never opened with that log:
    // not by another process while the writer runs, nor after the writer was killed. The
    // file that wrote the log, back at its path, gets every save it acknowledged.
    void aLogOfAnotherFileIsNeverApplied_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("writer running") << false;
        QTest::newRow("writer killed") << true;
    }
    void aLogOfAnotherFileIsNeverApplied()
    {
        QFETCH(bool, killed);
        TempData temp;
        const QString path = temp.makeBookDatabase(3);
        const QString log = SqliteDatabase::logOf(path);
        const QString newcomer = newcomerBeside(temp);
        // Moves the log and its index aside and back, so the file alone can be looked at.
        const auto withoutLog = [&](auto look) {
            for (const char *suffix : {"-wal", "-shm"})
                QVERIFY(QFile::rename(path + QLatin1String(suffix), temp.dir() + QStringLiteral("/aside") + QLatin1String(suffix)));
            look();
            for (const char *suffix : {"-wal", "-shm"})
                QVERIFY(QFile::rename(temp.dir() + QStringLiteral("/aside") + QLatin1String(suffix), path + QLatin1String(suffix)));
        };
        std::unique_ptr<BookWindow> w;
        std::unique_ptr<Worker> writer;
        QString number;
        qint64 acknowledged = 0;
        if (killed) {
            writer = std::make_unique<Worker>(QStringList{QStringLiteral("writer"), path, QStringLiteral("7")});
            QVERIFY(writer->waitForLine(QStringLiteral("ready"), 20000));
            QTRY_VERIFY_WITH_TIMEOUT(writer->lines().filter(QStringLiteral("ack ")).size() >= 5, 20000);
            writer->kill();
            const QStringList acks = writer->lines().filter(QStringLiteral("ack "));
            const QStringList last = acks.last().split(QLatin1Char(' '));
            number = last[1] + QLatin1Char(' ') + last[2];
            acknowledged = last[3].toLongLong();
        } else {
            w = std::make_unique<BookWindow>();
            w->data->open();
            w->type(QStringLiteral("图书定价"), QStringLiteral("99"));
            w->data->updateRecord();
        }
        QVERIFY(QFileInfo(log).size() > 0);
        QVERIFY(QFile::rename(path, path + QStringLiteral(".old")));
        QVERIFY(QFile::rename(newcomer, path));

        QCOMPARE(Worker::run({QStringLiteral("open-close"), path}), 2);
        QCOMPARE(thrownNumber([&] { SqliteDatabase db(path, Database::OpenMode::ReadOnly); }),
                 int(ErrorCatalog::LogOfAnotherFile));
        withoutLog([&] {
            QCOMPARE(integrity(path), QStringLiteral("ok"));
            QCOMPARE(stored(path, QStringLiteral("作者"), QStringLiteral("02")).toString(), QStringLiteral("新文件的作者"));
            QCOMPARE(stored(path, QStringLiteral("图书定价"), QStringLiteral("01")), QVariant(qint64(11)));
        });
        if (!killed) {
            // The writer sees the change at its next action and folds its log into its own
            // file; the newcomer then opens as it is.
            w->type(QStringLiteral("图书定价"), QStringLiteral("77"));
            QCOMPARE(thrownNumber([&] { w->data->updateRecord(); }), int(ErrorCatalog::FileReplaced));
            QCOMPARE(QFileInfo(log).size(), 0);
            QCOMPARE(Worker::run({QStringLiteral("open-close"), path}), 0);
            QCOMPARE(integrity(path), QStringLiteral("ok"));
            QCOMPARE(stored(path, QStringLiteral("图书定价"), QStringLiteral("01")), QVariant(qint64(11)));
            QCOMPARE(stored(path, QStringLiteral("作者"), QStringLiteral("02")).toString(), QStringLiteral("新文件的作者"));
            w.reset();
            QCOMPARE(stored(path + QStringLiteral(".old"), QStringLiteral("图书定价"), QStringLiteral("01")),
                     QVariant(qint64(99)));
            return;
        }
        // The killed writer's file back at its path, beside its own log: nothing it
        // acknowledged is missing.
        QVERIFY(QFile::rename(path, newcomer));
        QVERIFY(QFile::rename(path + QStringLiteral(".old"), path));
        QCOMPARE(integrity(path), QStringLiteral("ok"));
        const QStringList key = number.split(QLatin1Char(' '));
        QVERIFY(stored(path, key[1], key[0]).toLongLong() >= acknowledged);
    }

    // Another program than Vantrel opens whatever the path names without asking whose the
    // log is: a file renamed over the path while the writer idles gets the writer's log folded
    // into the writer's own file at once, well before the pause would have.
    void aFileRenamedOverThePathFindsTheLogFoldedAtOnce()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(3);
        const QString log = SqliteDatabase::logOf(path);
        const QString newcomer = temp.makeBookDatabase(5, temp.dir() + QStringLiteral("/newcomer.db"));
        BookWindow w;
        w.data->open();
        w.type(QStringLiteral("图书定价"), QStringLiteral("99"));
        w.data->updateRecord();
        QVERIFY(QFileInfo(log).size() > 0);
        QVERIFY(QFile::rename(path, path + QStringLiteral(".old")));
        QVERIFY(QFile::rename(newcomer, path));
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(log).size(), 0, SqliteDatabase::foldAfterIdleMs / 2);
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *check = nullptr;
        sqlite3_prepare_v2(other, "PRAGMA integrity_check", -1, &check, nullptr);
        QCOMPARE(sqlite3_step(check), SQLITE_ROW);
        QCOMPARE(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0))), QStringLiteral("ok"));
        sqlite3_finalize(check);
        sqlite3_close_v2(other);
        QCOMPARE(stored(path, QStringLiteral("图书定价"), QStringLiteral("01")), QVariant(qint64(11)));
        w.data->close();
        QCOMPARE(stored(path + QStringLiteral(".old"), QStringLiteral("图书定价"), QStringLiteral("01")),
                 QVariant(qint64(99)));
    }

    // Where the log cannot carry its mark (a file system without extended attributes, here a
    // ramfs), a save may not leave this file's pages in it for a pause: the log is folded as
    // soon as the event loop is back, so a file renamed over the path then meets an empty log.
    void aLogThatCannotBeMarkedIsFoldedAtOnce()
    {
        QTemporaryDir mountPoint;
        if (::mount("vantrel-test", QFile::encodeName(mountPoint.path()).constData(), "ramfs", 0, "mode=1777") != 0)
            QSKIP("mounting a ramfs needs root");
        const QByteArray tmp = qgetenv("TMPDIR");
        const auto restore = qScopeGuard([&] {
            qputenv("TMPDIR", tmp);
            ::umount2(QFile::encodeName(mountPoint.path()).constData(), MNT_DETACH);
        });
        qputenv("TMPDIR", QFile::encodeName(mountPoint.path()));
        TempData temp;
        const QString path = temp.makeBookDatabase(3);
        const QString newcomer = newcomerBeside(temp);
        BookWindow w;
        w.data->open();
        w.type(QStringLiteral("图书定价"), QStringLiteral("99"));
        w.data->updateRecord();
        QTest::qWait(50); // the event loop's turn, far short of the pause
        QCOMPARE(QFileInfo(SqliteDatabase::logOf(path)).size(), 0);
        QVERIFY(QFile::rename(path, path + QStringLiteral(".old")));
        QVERIFY(QFile::rename(newcomer, path));
        QCOMPARE(Worker::run({QStringLiteral("open-close"), path}), 0);
        QCOMPARE(integrity(path), QStringLiteral("ok"));
        QCOMPARE(stored(path, QStringLiteral("图书定价"), QStringLiteral("01")), QVariant(qint64(11)));
        QCOMPARE(stored(path, QStringLiteral("作者"), QStringLiteral("02")).toString(), QStringLiteral("新文件的作者"));
        QCOMPARE(stored(path + QStringLiteral(".old"), QStringLiteral("图书定价"), QStringLiteral("01")), QVariant(qint64(99)));
    }

    // In a file made elsewhere SQLite hands a deleted last book's key to the next new book:
    // one with the same book number and the same value in the edited field still does not
    // take the stale edit, as the rest of the row is not as the window read it.
    void reusedKeyInAFileMadeElsewhere()
    {
        TempData temp;
        const QString path = temp.databasePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        {
            SqliteDatabase db(path, Database::OpenMode::Create);
            db.exec(QStringLiteral("CREATE TABLE \"图书记录表\" (\"图书号\", \"图书名称\", \"图书封面\", \"作者\", \"出版社\", "
                                   "\"图书定价\", \"图书数量\", \"图书类别\", \"内容简介\")"));
            db.exec(QStringLiteral("INSERT INTO \"图书记录表\" (\"图书号\", \"作者\", \"图书定价\") VALUES ('01', '作者1', 11), "
                                   "('02', '作者2', 12)"));
        }
        BookWindow w;
        w.data->open();
        w.data->recordset().moveLast(); // book 02
        {
            SqliteDatabase db(path, Database::OpenMode::ReadWrite);
            db.exec(QStringLiteral("DELETE FROM \"图书记录表\" WHERE \"图书号\" = '02'"));
            db.exec(QStringLiteral("INSERT INTO \"图书记录表\" (\"图书号\", \"作者\", \"图书定价\") VALUES ('02', '作者2', 99)"));
            Statement key = db.prepare(QStringLiteral("SELECT rowid FROM \"图书记录表\" WHERE \"图书号\" = '02'"));
            QVERIFY(key.step());
            QCOMPARE(key.int64(0), qint64(2)); // the same key
        }
        w.type(QStringLiteral("作者"), QStringLiteral("我的"));
        ModalWatcher watcher;
        watcher.answer({QStringLiteral("取消"), QStringLiteral("取消")});
        QCOMPARE(thrownNumber([&] { w.data->updateRecord(); }), int(ErrorCatalog::ChangedByOtherUser));
        QCOMPARE(stored(path, QStringLiteral("作者"), QStringLiteral("02")).toString(), QStringLiteral("作者2"));
        // Another clerk's change to another field of the same book refuses the save here too.
        w.saveOnReturn = 0;
        w.data->recordset().moveFirst();
        w.saveOnReturn = -2;
        {
            SqliteDatabase db(path, Database::OpenMode::ReadWrite);
            db.exec(QStringLiteral("UPDATE \"图书记录表\" SET \"图书定价\" = 13 WHERE \"图书号\" = '01'"));
        }
        w.type(QStringLiteral("作者"), QStringLiteral("新作者"));
        QCOMPARE(thrownNumber([&] { w.data->updateRecord(); }), int(ErrorCatalog::ChangedByOtherUser));
        // Both boxes showed the change the edit did not touch.
        QCOMPARE(watcher.boxes().size(), 2);
        QVERIFY(watcher.boxes()[1].text.contains(QStringLiteral("“图书定价”")));
    }

    // What stands at the path gets its own words: a folder, a symbolic link that loops.
    void whatStandsAtThePath_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("number");
        QTest::newRow("folder") << "folder" << int(ErrorCatalog::IsAFolder);
        QTest::newRow("link loop") << "loop" << int(ErrorCatalog::LinkLoop);
    }
    void whatStandsAtThePath()
    {
        QFETCH(QString, kind);
        QFETCH(int, number);
        TempData temp;
        const QString path = temp.databasePath();
        QDir().mkpath(kind == "folder" ? path : QFileInfo(path).absolutePath());
        if (kind == "loop") {
            QVERIFY(QFile::link(path + QStringLiteral(".b"), path));
            QVERIFY(QFile::link(path, path + QStringLiteral(".b")));
        }
        BookWindow w;
        w.responseOnReturn = 0;
        w.data->open();
        QCOMPARE(w.log, QStringList{QStringLiteral("error %1").arg(number)});
        QVERIFY(w.data->errorText(number).contains(path));
    }

    // Moving the file back where it was is no change: saves go on without a message.
    void fileMovedAwayAndBack()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(2);
        BookWindow w;
        w.data->open();
        QVERIFY(QFile::rename(path, path + QStringLiteral(".x")));
        QVERIFY(QFile::rename(path + QStringLiteral(".x"), path));
        w.type(QStringLiteral("作者"), QStringLiteral("回来了"));
        w.data->updateRecord();
        QCOMPARE(stored(path, QStringLiteral("作者"), QStringLiteral("01")).toString(), QStringLiteral("回来了"));
    }

    // Another process holds the write lock past the wait: the save is refused, the edit stays,
    // and once the lock is gone the same save goes through.
    void lockedFileRefusesAndKeepsTheEdit()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(2);
        BookWindow w;
        w.data->open();
        Worker locker({QStringLiteral("lock"), path, QStringLiteral("6500")});
        QVERIFY(locker.waitForLine(QStringLiteral("locked"), 10000));
        w.type(QStringLiteral("作者"), QStringLiteral("等锁"));
        QCOMPARE(thrownNumber([&] { w.data->updateRecord(); }), int(ErrorCatalog::Busy));
        QCOMPARE(w.box(QStringLiteral("作者"))->text(), QStringLiteral("等锁"));
        QCOMPARE(locker.finish(10000), 0);
        w.data->updateRecord();
        QCOMPARE(stored(path, QStringLiteral("作者"), QStringLiteral("01")).toString(), QStringLiteral("等锁"));
    }
};

VANTREL_TEST(FileUnderTest);
#include "tst_fileunder.moc"
