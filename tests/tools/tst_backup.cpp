/*
 * The backup program is run as a separate process, and its results are then checked by opening the
 * book lists and backups directly. The helper backup gathers exit code and both output streams,
 * while count and firstText each open a location read-only for a single query, so they see what is
 * really stored and keep no connection in the test. Tests that count backups in the default folder
 * rely on its being empty when they start. The engine is selected before each test and reset after
 * it; the cases of a concurrent writer and of a full disk apply to files only.
 */
#include "TestMain.h"
#include "TempData.h"
#include "TestEngines.h"

#include "data/BackupFolder.h"
#include "data/BookBackup.h"
#include "data/Database.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <signal.h>
#include <sys/resource.h>

using namespace vantrel;

// vantrel-backup as a user runs it: a backup now from a file or a server, the list, a restore
// with its refusal and its safety backup; a backup while another process writes; a full disk.
class BackupTest : public QObject {
    Q_OBJECT

    struct Run {
        // Stays at -1 for a run that did not exit normally, a value that no test expects, so a
        // crash cannot pass for a refusal with code 1.
        int code = -1;
        QString out, err;
    };
    static Run backup(const QStringList &arguments, qint64 fileLimit = 0)
    {
        QProcess p;
        if (fileLimit > 0) {
            // The modifier runs in the child process before the program is started, so the limit
            // binds the tool and not this test. It has to be set before start. An ignored signal
            // stays ignored across exec; with the default action SIGXFSZ would kill the tool
            // before it could report the failed write.
            p.setChildProcessModifier([fileLimit] {
                ::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails as on a full disk
                const rlimit limit{rlim_t(fileLimit), rlim_t(fileLimit)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        }
        p.start(QStringLiteral(VANTREL_BACKUP), arguments);
        p.waitForFinished(120000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // Meant for queries that yield a row, such as count(*), because the result of step is not
    // looked at before the value is read.
    static qint64 count(const QString &location, const QString &sql)
    {
        auto db = Database::open(location, Database::OpenMode::ReadOnly);
        auto st = db->prepare(sql);
        st.step();
        return st.int64(0);
    }
    static QString firstText(const QString &location, const QString &sql)
    {
        auto db = Database::open(location, Database::OpenMode::ReadOnly);
        auto st = db->prepare(sql);
        // A query without rows gives an empty string, which then fails the comparison with an
        // expected text.
        return st.step() ? st.text(0) : QString();
    }
    static QString backupsDir() { return BackupFolder::defaultDir(); }

private slots:
    void initTestCase_data() { TestEngines::addRows(); }
    void init() { TestEngines::select(); }
    void cleanup() { TestEngines::reset(); }

    void backupListAndRestore()
    {
        TempData temp;
        const QString location = temp.makeBookDatabase(20);
        const QString file = temp.dir() + QStringLiteral("/copy.db");
        Run made = backup({QStringLiteral("--database"), location, QStringLiteral("--to"), file});
        QCOMPARE(made.code, 0);
        QVERIFY2(made.out.contains(QStringLiteral("已备份 20 本图书")), qPrintable(made.out + made.err));
        // A plain book file with its history, whole.
        QCOMPARE(firstText(file, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        QCOMPARE(count(file, QStringLiteral(R"sql(SELECT count(*) FROM "图书记录表")sql")), qint64(20));
        QVERIFY(count(file, QStringLiteral(R"sql(SELECT count(*) FROM "图书修改记录")sql")) >= 1);
        QCOMPARE(backup({QStringLiteral("--database"), location, QStringLiteral("--to"), file}).code, 1); // never replaced

        QCOMPARE(backup({QStringLiteral("--database"), location}).code, 0); // into the folder, compressed
        Run listed = backup({QStringLiteral("--list")});
        QCOMPARE(listed.code, 0);
        QVERIFY2(listed.out.contains(QStringLiteral("20 本图书")), qPrintable(listed.out));
        // Two backups exist by now, but the one written with --to lies outside the folder and is
        // not counted.
        QCOMPARE(BackupFolder().list().size(), size_t(1));

        // Books changed since the backup: refused, saying how many, and nothing changes.
        {
            // The block closes this connection before the tool opens the same list. One book is
            // deleted and one added, so the total stays at 20 and the restore has to be recognised
            // by its contents, not by the count.
            auto db = Database::open(location, Database::OpenMode::ReadWrite);
            db->exec(QStringLiteral(R"sql(UPDATE "图书记录表" SET "图书定价" = 1 WHERE "图书号" IN ('01', '02');
                                          DELETE FROM "图书记录表" WHERE "图书号" = '03';
                                          INSERT INTO "图书记录表" ("图书号") VALUES ('新'))sql"));
        }
        // The same command without --force is refused with 1 and with --force succeeds. In
        // between, the price is still the changed 1, so the refusal wrote nothing.
        Run refused = backup({QStringLiteral("--restore"), file, QStringLiteral("--database"), location});
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("有 3 本图书")), qPrintable(refused.err));
        QCOMPARE(TempData::stored(location, QStringLiteral("图书定价"), QStringLiteral("01")), QStringLiteral("1"));
        QCOMPARE(BackupFolder().list().size(), size_t(1)); // and no safety backup was needed

        Run restored = backup({QStringLiteral("--restore"), file, QStringLiteral("--database"), location, QStringLiteral("--force")});
        QCOMPARE(restored.code, 0);
        QVERIFY2(restored.out.contains(QStringLiteral("恢复前：20 本图书")) && restored.out.contains(QStringLiteral("恢复后：20 本图书")),
                 qPrintable(restored.out + restored.err));
        QCOMPARE(TempData::stored(location, QStringLiteral("图书定价"), QStringLiteral("01")), QStringLiteral("11"));
        QCOMPARE(TempData::stored(location, QStringLiteral("图书名称"), QStringLiteral("03")), QStringLiteral("测试图书3"));
        QCOMPARE(TempData::stored(location, QStringLiteral("图书号"), QStringLiteral("新")), QStringLiteral("<no row>"));
        // What it replaced was kept first, and holds the change the restore undid.
        const auto kept = BackupFolder().list();
        // One is the compressed backup made earlier, the other the safety copy taken by the forced
        // restore; the refused attempt added none.
        QCOMPARE(kept.size(), size_t(2));
        QCOMPARE(BookBackup::check(kept[0].path).books, qint64(20));
        // The history stays and says what happened; a new book never takes a key given before.
        QVERIFY(firstText(location, QStringLiteral(R"sql(SELECT "新值" FROM "图书修改记录" ORDER BY "序号" DESC LIMIT 1)sql"))
                    .startsWith(QStringLiteral("从备份")));
        auto db = Database::open(location, Database::OpenMode::ReadWrite);
        auto added = db->prepare(QStringLiteral(R"sql(INSERT INTO "图书记录表" ("图书号") VALUES ('后') RETURNING %1)sql").arg(db->sql().key));
        added.step();
        // Twenty original books and the one added later have used 21 keys. Although the restored
        // list has only 20 rows, the next key must be above 21, otherwise history entries of the
        // removed book would point to a different one.
        QVERIFY(added.int64(0) > 21);
    }

    void aBrokenBackupIsRefusedBeforeAnythingChanges()
    {
        TempData temp;
        const QString location = temp.makeBookDatabase(5);
        const QString junk = temp.dir() + QStringLiteral("/junk.db");
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
        // Closing writes out the buffered bytes; the copy made next would otherwise risk being
        // short or empty.
        f.close();
        const QString torn = temp.dir() + QStringLiteral("/torn.db.zst");
        QVERIFY(QFile::copy(junk, torn));
        // Three kinds of bad input: a file that is no database, the same bytes under a compressed
        // name, and a path that does not exist. With --force given, a refusal has to come from the
        // backup itself and not from changed books.
        for (const QString &bad : {junk, torn, temp.dir() + QStringLiteral("/missing.db")}) {
            Run r = backup({QStringLiteral("--restore"), bad, QStringLiteral("--database"), location, QStringLiteral("--force")});
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(QStringLiteral("没有改动任何图书")) || r.err.contains(QStringLiteral("图书数据没有改动")),
                     qPrintable(r.err));
        }
        QCOMPARE(count(location, QStringLiteral(R"sql(SELECT count(*) FROM "图书记录表")sql")), qint64(5));
        // The bad backup is found before a safety copy is made, so the folder stays empty.
        QVERIFY(BackupFolder().list().empty());
    }

    // Another process inserts all along: every backup is whole and agrees with itself.
    void aBackupWhileAnotherProcessWrites()
    {
        if (TestEngines::onServer())
            QSKIP("the file's case: a server's snapshot is its read transaction");
        TempData temp;
        const QString location = temp.makeBookDatabase(200);
        QProcess writer;
        // Each INSERT is a transaction of its own, as no BEGIN is sent, so backups can fall
        // between any two of the 3000. The timeout lets the writer wait up to five seconds for a
        // lock instead of failing at once. The list's path is put in place of $0 before the shell
        // sees the text.
        writer.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                            QStringLiteral("i=0; while [ $i -lt 3000 ]; do echo \"INSERT INTO 图书记录表 (图书号, 图书名称) VALUES ('w$i', '写入中');\"; i=$((i+1)); done | sqlite3 -cmd '.timeout 5000' \"$0\"")
                                                .replace(QStringLiteral("$0"), location)});
        QVERIFY(writer.waitForStarted());
        std::vector<qint64> seen;
        for (int i = 0; i < 4; ++i) {
            const QString file = temp.dir() + QStringLiteral("/during-%1.db").arg(i);
            Run r = backup({QStringLiteral("--database"), location, QStringLiteral("--to"), file});
            QCOMPARE(r.code, 0);
            QCOMPARE(firstText(file, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
            const qint64 rows = count(file, QStringLiteral(R"sql(SELECT count(*) FROM "图书记录表")sql"));
            // The list keeps its row count in a separate table. A copy that mixed two moments
            // could pass the integrity check and still disagree here.
            QCOMPARE(count(file, QStringLiteral(R"sql(SELECT "行数" FROM "图书记录表_行数")sql")), rows);
            seen.push_back(rows);
        }
        QVERIFY(writer.waitForFinished(60000));
        // A pipeline's exit status is that of its last command, so this is the result of sqlite3
        // and not of the loop.
        QCOMPARE(writer.exitCode(), 0);
        // Later backups may not hold fewer books than earlier ones; equal counts are allowed, as
        // the writer may not have advanced between two runs.
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        // The 200 books at the start plus 3000 inserted: no write was lost to a backup running at
        // the same time.
        QCOMPARE(count(location, QStringLiteral(R"sql(SELECT count(*) FROM "图书记录表")sql")), qint64(3200));
    }

    // A disk that fills up half-way: the tool says so, and leaves neither a backup nor a part.
    void aFullDiskLeavesNothing()
    {
        if (TestEngines::onServer())
            QSKIP("the limit is on the files the tool writes; the source does not matter");
        TempData temp;
        // The list has to be large enough for its copy, and for the compressed one further down,
        // to pass the limit of 64 KiB that applies to each file written.
        const QString location = temp.makeBookDatabase(2000);
        const QString file = temp.dir() + QStringLiteral("/out/copy.db");
        // The target has a directory of its own so that the source list does not appear in the
        // listing, which includes hidden files and so also shows a leftover partial copy.
        QDir().mkpath(temp.dir() + QStringLiteral("/out"));
        Run r = backup({QStringLiteral("--database"), location, QStringLiteral("--to"), file}, 64 * 1024);
        QCOMPARE(r.code, 1);
        QVERIFY2(!r.err.isEmpty(), "no message");
        QCOMPARE(QDir(temp.dir() + QStringLiteral("/out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        // The same limit on the default folder, where the backup is compressed and takes a
        // different route from the plain copy.
        Run folder = backup({QStringLiteral("--database"), location}, 64 * 1024);
        QCOMPARE(folder.code, 1);
        QCOMPARE(QDir(backupsDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
};

VANTREL_TEST(BackupTest);
#include "tst_backup.moc"
