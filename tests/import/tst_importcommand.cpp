/*
 * Runs the vantrel-import program as a child process on the Jet fixtures, on altered copies and on
 * files made on the spot, and judges it by its exit code, its output and the files it leaves. The
 * usual path is to prepare a source, call runTool, check the code and message, and then open the
 * target or make sure it is absent. Exit code 0 stands for an import, 1 for a refused one and 2
 * for wrong arguments. The temporary folder also serves as XDG_DATA_HOME, so a run without --to
 * stays inside it.
 */
#include "data/BookSchema.h"
#include "data/SqliteDatabase.h"
#include "Fixture.h"
#include "ImportTestData.h"
#include "TempData.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

using vantrel::Database;
using vantrel::SqliteDatabase;

namespace {

QByteArray fixtureBytes(const QString &name)
{
    return Fixture::bytes(QStringLiteral("jet/") + name);
}

// Damages one byte of a loaded copy; false, with nothing written, when the copy is shorter.
bool setByte(QByteArray &bytes, qsizetype at, char value)
{
    if (at < 0 || at >= bytes.size())
        return false;
    bytes[at] = value;
    return true;
}

// Returns the path so that a call can stand directly in an argument list. WriteOnly empties an
// existing file first, which survivesDamagedCopies needs, as it writes every case to the same
// name.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

} // namespace

class TestImportCommand : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A failure in initTestCase makes Qt Test skip the other functions, so a fixture problem
        // is reported once, by its own text.
        const QString missing = Fixture::problems();
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }

    // A log, an index or a journal left from an earlier database beside the target would be
    // taken as part of the new file: the import refuses, naming them, and writes nothing.
    void refusesATargetWithCompanions_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("log") << "-wal";
        QTest::newRow("index") << "-shm";
        QTest::newRow("journal") << "-journal";
    }
    void refusesATargetWithCompanions()
    {
        QFETCH(QString, suffix);
        TempData data;
        const QString target = data.dir() + QStringLiteral("/new.db");
        // The suffix goes after the whole file name, as in new.db-wal, which is how SQLite names
        // these files.
        QFile stale(target + suffix);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        // The known size lets the last check show that the file was neither removed nor cut.
        stale.write(QByteArray(4096, 'x'));
        stale.close();
        const ImportTestData::Run run = ImportTestData::runTool(
            {ImportTestData::fixture(QStringLiteral("books_jet3_gbk.mdb")), QStringLiteral("--to"), target}, data.dir());
        QVERIFY(run.exitCode != 0);
        QVERIFY2(run.err.contains(target + suffix), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(QFileInfo(target + suffix).size(), 4096);
    }

    // Killed at any moment (kill -9 leaves no chance to clean up): the next run removes what
    // the killed one left, and nothing half-made stays.
    void killedImportLeavesNothingAfterTheNextRun()
    {
        TempData data;
        const QString target = data.dir() + QStringLiteral("/killed.db");
        const QString source = ImportTestData::fixture(QStringLiteral("books_jet3_gbk.mdb"));
        // The fixed seed repeats the same delays, though where in the import a kill lands still
        // depends on the machine.
        QRandomGenerator random(10);
        int leftBehind = 0;
        for (int round = 0; round < 30; ++round) {
            // The second run of the previous round may have left a finished database here, and an
            // existing target would be refused.
            QFile::remove(target);
            // Started by hand, because runTool waits for the end and leaves no chance to kill.
            QProcess tool;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("XDG_DATA_HOME"), data.dir());
            tool.setProcessEnvironment(env);
            tool.start(QStringLiteral(VANTREL_IMPORT), {source, QStringLiteral("--to"), target});
            QVERIFY(tool.waitForStarted());
            // Waits 1 to 59 ms, as the upper bound is excluded, so the kills spread over different
            // stages of the import.
            QTest::qSleep(random.bounded(1, 60));
            tool.kill();
            // The process must be gone before the folder is read, or the list could still change.
            tool.waitForFinished();
            // Counted but not required: a kill can come before the first file is made or after the
            // import has finished.
            leftBehind += int(ImportTestData::leftovers(data.dir()).size() > 0);
            // The result is ignored on purpose. If the killed run had already completed the
            // target, this run is refused, and the folder must be free of leftovers even then.
            ImportTestData::runTool({source, QStringLiteral("--to"), target}, data.dir());
            QCOMPARE(ImportTestData::leftovers(data.dir()), QStringList());
        }
        qInfo("killed imports: %d of 30 left files behind, each removed by the next run", leftBehind);
    }

    void importsIntoTheFixedPlace()
    {
        TempData data;
        // Without --to the database goes to its fixed place, which the data folder passed here
        // determines.
        const ImportTestData::Run run = ImportTestData::runTool(
            {ImportTestData::fixture(QStringLiteral("books_jet3_gbk_declared1252.mdb"))}, data.dir());
        QCOMPARE(run.status, QProcess::NormalExit);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(QStringLiteral("已导入 5 行")), qPrintable(run.out));
        QVERIFY(run.out.contains(QStringLiteral("GBK")));
        QVERIFY(run.out.contains(data.databasePath()));

        SqliteDatabase db(data.databasePath(), Database::OpenMode::ReadWrite);
        // The columns stand in the order of the cells in expectedBooks, so one index serves both,
        // and rowid order gives the rows as they were inserted.
        auto st = db.prepare(QStringLiteral("SELECT \"图书号\", \"图书名称\", \"图书封面\", \"作者\", \"出版社\", \"图书定价\", "
                                            "\"图书数量\", \"图书类别\", \"内容简介\" FROM \"图书记录表\" ORDER BY rowid"));
        const QList<QVariantList> expected = ImportTestData::expectedBooks();
        for (const QVariantList &want : expected) {
            QVERIFY(st.step());
            for (int c = 0; c < want.size(); ++c) {
                const QVariant got = st.value(c);
                // The expected price is text such as "39.8000" while the database holds a number,
                // so both are compared as doubles. NULL has its own branch; empty text, as in row
                // 4's cover, goes to the last one and must come back as text.
                if (c == 5)
                    QCOMPARE(got.toDouble(), want[c].toString().toDouble()); // 39.8000 -> 39.8
                else if (want[c].isNull())
                    QVERIFY2(got.isNull(), qPrintable(st.columnName(c)));
                else
                    QCOMPARE(got, want[c]);
            }
        }
        // There must be no row beyond the expected ones.
        QVERIFY(!st.step());
        QCOMPARE(ImportTestData::leftovers(QFileInfo(data.databasePath()).path()), QStringList());
    }

    void toOptionAndExistingTarget()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("mine.db"));
        const QString jet4 = ImportTestData::fixture(QStringLiteral("books_jet4.mdb"));
        // This run passes the path as --to=path and the next one as a separate argument, so both
        // spellings are covered.
        ImportTestData::Run run = ImportTestData::runTool({jet4, QStringLiteral("--to=") + target}, dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(run.out.contains(QStringLiteral("Unicode")));
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Kept to show, byte for byte, that the refused second run did not touch the file.
        const QByteArray imported = f.readAll();
        f.close();

        run = ImportTestData::runTool({jet4, QStringLiteral("--to"), target}, dir.path());
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(target) && run.err.contains(QStringLiteral("已经存在")), qPrintable(run.err));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), imported);
    }

    // The first title, 雾港渡轮的往事, with its last two characters' bytes replaced in place.
    void reportsTextThatDidNotComeAcross_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("replacement");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("note");
        const QByteArray jet4 = QByteArray("\x80\x5f\x8b\x4e", 4); // 往事 in UCS-2
        // Jet 4 text has the low byte first, so these bytes are the units D83D DE00, a surrogate
        // pair for U+1F600, whose UTF-8 form ends the expected title. The explicit length 4 is
        // needed because the bytes contain a zero, where the constructor would otherwise stop. An
        // empty note means that nothing was lost.
        QTest::newRow("Jet 4 character outside the BMP")
            << "books_jet4.mdb" << jet4 << QByteArray("\x3d\xd8\x00\xde", 4) << QString::fromUtf8("雾港渡轮的\xf0\x9f\x98\x80")
            << "";
        // D83D is the first half of a pair, but 0041 follows, an ordinary A. The half becomes one
        // U+FFFD and the A survives, hence one place in the note.
        QTest::newRow("Jet 4 lone surrogate") << "books_jet4.mdb" << jet4 << QByteArray("\x3d\xd8\x41\x00", 4)
                                              << QStringLiteral("雾港渡轮的\uFFFDA")
                                              << "第 1 行（图书号 VT-2026-0001-0001）“图书名称”：有 1 处无法按 Unicode 解码";
        // 7F cannot be the second byte of a GBK pair. So 81 becomes U+FFFD, 7F stays as a
        // character of its own, and CA C2 still decodes to 事: one place lost, not two.
        QTest::newRow("Jet 3 bytes that are not GBK")
            << "books_jet3_gbk.mdb" << QByteArray("\xcd\xf9\xca\xc2") << QByteArray("\x81\x7f\xca\xc2")
            << QStringLiteral("雾港渡轮的\uFFFD\x7f事") << "第 1 行（图书号 VT-2026-0001-0001）“图书名称”：有 1 处无法按 GBK 解码";
    }
    void reportsTextThatDidNotComeAcross()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, replacement);
        QFETCH(QString, title);
        QFETCH(QString, note);
        QByteArray bytes = fixtureBytes(file);
        const qsizetype at = bytes.indexOf(stored);
        // indexOf gives -1 when the bytes are not found, which would mean that the fixture does
        // not hold the title as expected.
        QVERIFY(at > 0);
        // The replacement has the same length, so every later offset in the file stays valid.
        bytes.replace(at, stored.size(), replacement);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("books.db"));
        const ImportTestData::Run run = ImportTestData::runTool(
            {writeFile(dir.filePath(QStringLiteral("changed.mdb")), bytes), QStringLiteral("--to"), target}, dir.path());
        // Text that failed to decode does not fail the import; it is reported in the output.
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        if (note.isEmpty())
            QVERIFY2(run.out.contains(QStringLiteral("所有的值都原样导入")), qPrintable(run.out));
        else
            QVERIFY2(run.out.contains(note), qPrintable(run.out));
        SqliteDatabase db(target, Database::OpenMode::ReadOnly);
        auto st = db.prepare(QStringLiteral("SELECT \"图书名称\" FROM \"图书记录表\" ORDER BY rowid LIMIT 1"));
        QVERIFY(st.step());
        QCOMPARE(st.text(0), title);
    }

    // The price column's type in the table definition turned from currency into double:
    // row 4's -1.2500 (ten-thousandths -12500) now reads as NaN, which no price can be.
    void refusedPriceStopsOrBecomesNull()
    {
        QByteArray bytes = fixtureBytes(QStringLiteral("books_jet3_gbk.mdb"));
        // Comes to 10240 + 43 + 90 = 10373: page 5 of 2048 bytes, 43 bytes into it, then past five
        // column entries of 18 bytes to the sixth, the price.
        const int typeByte = 5 * 2048 + 43 + 5 * 18;
        QVERIFY2(typeByte < bytes.size(), "books_jet3_gbk.mdb ends before its book table");
        // Makes sure that the offset really meets the currency type, 5, before it is changed to 7
        // for double. A fixture laid out differently fails here and not in some puzzling later
        // check.
        QCOMPARE(int(bytes[typeByte]), 5);
        // As 64 bits, -12500 is FFFFFFFFFFFFCF2C: all exponent bits set and a fraction that is not
        // zero, which is NaN. The other prices are zero or small positive integers and read as
        // tiny finite doubles, so row 4 alone is refused.
        bytes[typeByte] = char(7);
        QTemporaryDir dir;
        const QString source = writeFile(dir.filePath(QStringLiteral("double.mdb")), bytes);
        const QString target = dir.filePath(QStringLiteral("books.db"));
        const QString named = QStringLiteral("第 4 行（图书号 TEST-0004）“图书定价”的值“nan”不是数字");

        ImportTestData::Run run = ImportTestData::runTool({source, QStringLiteral("--to"), target}, dir.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(named) && run.err.contains(QStringLiteral("--refused-as-null")), qPrintable(run.err));
        // The refused run must leave the path free, since the next run writes to the same one.
        QVERIFY(!QFileInfo::exists(target));

        run = ImportTestData::runTool({source, QStringLiteral("--to"), target, QStringLiteral("--refused-as-null")},
                                      dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(named + QStringLiteral("，已存为空值（NULL）")), qPrintable(run.out));
        SqliteDatabase db(target, Database::OpenMode::ReadOnly);
        auto st = db.prepare(QStringLiteral("SELECT \"图书号\" FROM \"图书记录表\" WHERE \"图书定价\" IS NULL"));
        QVERIFY(st.step());
        QCOMPARE(st.text(0), QStringLiteral("TEST-0004"));
        // Exactly one price is NULL; a second row would mean that another value was lost as well.
        QVERIFY(!st.step());
    }

    // A source beginning with @ is a file the test function builds or, for @missing, leaves out;
    // other names are fixtures.
    void failuresSayWhatAndLeaveNothing_data()
    {
        QTest::addColumn<QString>("source"); // fixture name, or a file the test makes
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("message");
        QTest::newRow("file missing") << "@missing" << QStringList() << "找不到文件";
        QTest::newRow("empty file") << "@empty" << QStringList() << "不是 Jet";
        QTest::newRow("text file") << "@text" << QStringList() << "不是 Jet";
        // (A book database of this program is moved whole instead: see the tools' tests.)
        QTest::newRow("an SQLite file without books") << "@sqlite" << QStringList() << "不是 Jet";
        QTest::newRow("no book table") << "charsetGBK.mdb" << QStringList() << "没有表“图书记录表”";
        QTest::newRow("header only") << "@header" << QStringList() << "已损坏";
        QTest::newRow("book table's page map unreadable") << "@nomap" << QStringList() << "数据页清单读不出";
        QTest::newRow("catalog page map unreadable: libmdb crashes") << "@crash" << QStringList() << "已损坏";
        QTest::newRow("unknown encoding") << "books_jet3_gbk.mdb" << QStringList{"--encoding", "NO-SUCH-CODE"}
                                          << "不认识的文本编码“NO-SUCH-CODE”";
        QTest::newRow("target folder missing") << "books_jet4.mdb" << QStringList{"--to", "@nofolder"} << "不存在";
    }
    void failuresSayWhatAndLeaveNothing()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, extra);
        QFETCH(QString, message);
        TempData data;
        QString path;
        if (source == QLatin1String("@missing")) {
            path = data.dir() + QStringLiteral("/nothing.mdb");
        } else if (source == QLatin1String("@empty")) {
            path = writeFile(data.dir() + QStringLiteral("/empty.mdb"), QByteArray());
        } else if (source == QLatin1String("@text")) {
            path = writeFile(data.dir() + QStringLiteral("/books.mdb"), QByteArray("图书号,图书名称\n01,书\n"));
        } else if (source == QLatin1String("@sqlite")) {
            path = data.dir() + QStringLiteral("/new.mdb");
            // The temporary object closes the database at the end of this statement, so the file
            // is complete when the tool reads it.
            SqliteDatabase(path, Database::OpenMode::Create).exec(QStringLiteral("CREATE TABLE other (x)"));
        } else if (source == QLatin1String("@header")) {
            // 2048 bytes are one page of this format, so the header page is there and every page
            // it leads to is gone.
            path = writeFile(data.dir() + QStringLiteral("/cut.mdb"),
                             fixtureBytes(QStringLiteral("books_jet3_gbk.mdb")).left(2048));
        } else if (source == QLatin1String("@nomap")) {
            // The book table's usage-map pointer names a row the map page does not have.
            QByteArray bytes = fixtureBytes(QStringLiteral("books_jet3_gbk.mdb"));
            // Byte 10240 + 35 = 10275, on page 5, the page that also holds the column types
            // changed in refusedPriceStopsOrBecomesNull.
            QVERIFY2(setByte(bytes, 5 * 2048 + 35, char(10)), "books_jet3_gbk.mdb ends before its book table");
            path = writeFile(data.dir() + QStringLiteral("/nomap.mdb"), bytes);
        } else if (source == QLatin1String("@crash")) {
            // The same for MSysObjects: libmdb 1.0 follows a null map inside mdb_read_catalog.
            QByteArray bytes = fixtureBytes(QStringLiteral("books_jet4.mdb"));
            // Jet 4 pages have 4096 bytes, so this is byte 8192 + 55 = 8247 on page 2. The tool
            // must still end normally with code 1 and a message, although the library by itself
            // would crash on such a file.
            QVERIFY2(setByte(bytes, 2 * 4096 + 55, char(32)), "books_jet4.mdb ends before its catalog");
            path = writeFile(data.dir() + QStringLiteral("/crash.mdb"), bytes);
        } else {
            path = ImportTestData::fixture(source);
        }
        // The data rows are written before the folder exists, so the path is filled in here; lists
        // without the mark stay as they are.
        extra.replaceInStrings(QStringLiteral("@nofolder"), data.dir() + QStringLiteral("/no/such/books.db"));

        const ImportTestData::Run run = ImportTestData::runTool(QStringList{path} + extra, data.dir());
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("导入失败")) && run.err.contains(message), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(data.databasePath()));
        // The tool must not create the missing target folder.
        QVERIFY(!QFileInfo::exists(data.dir() + QStringLiteral("/no")));
        QCOMPARE(ImportTestData::leftovers(QFileInfo(data.databasePath()).path()), QStringList());
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // None of the named files exists, and a missing source alone gives code 1. Code 2
        // therefore shows that the arguments are judged before a file is opened.
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("unknown option") << QStringList{"books.mdb", "--force"};
        QTest::newRow("two files") << QStringList{"a.mdb", "b.mdb"};
        QTest::newRow("--to without a path") << QStringList{"a.mdb", "--to"};
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        TempData data;
        const ImportTestData::Run run = ImportTestData::runTool(arguments, data.dir());
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(QStringLiteral("用法：vantrel-import")), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(data.databasePath()));
    }

    // Truncated and bit-flipped copies of the book fixtures: the tool always ends normally,
    // either with a book database or with a message and nothing left behind.
    void survivesDamagedCopies()
    {
        QTemporaryDir dir;
        // All cases draw from this one sequence, so they repeat from run to run. A further draw or
        // a fixture put in between changes every case after it.
        QRandomGenerator random(20261218);
        int imported = 0;
        int refused = 0;
        for (const QString &name : ImportTestData::bookFixtures()) {
            const QByteArray original = fixtureBytes(name);
            QVERIFY(!original.isEmpty());
            // The first 12 cases of each fixture are cut short and the other 48 have bits flipped;
            // three fixtures make 180 runs.
            for (int k = 0; k < 60; ++k) {
                QByteArray bytes = original;
                if (k < 12) {
                    // The new length lies between 0 and one byte less than the original, so the
                    // file may be empty but is never whole.
                    bytes.truncate(random.bounded(int(original.size())));
                } else {
                    // Gives 1, 2, 4, 8 or 16 flips. A bit hit twice returns to its old value, so
                    // fewer may remain.
                    const int flips = 1 << random.bounded(5);
                    for (int i = 0; i < flips; ++i) {
                        const int at = random.bounded(int(bytes.size()));
                        bytes[at] = char(bytes[at] ^ (1 << random.bounded(8)));
                    }
                }
                const QString source = writeFile(dir.filePath(QStringLiteral("case.mdb")), bytes);
                const QString target = dir.filePath(QStringLiteral("out.db"));
                const ImportTestData::Run run = ImportTestData::runTool({source, QStringLiteral("--to"), target},
                                                                        dir.path());
                // Names the fixture, the case and the outcome, enough to find a failing copy
                // again. The error text goes in with the last arg call, so a percent sign in it
                // cannot be taken for a place to fill.
                const QByteArray what = QStringLiteral("%1 case %2: exit %3 %4").arg(name).arg(k).arg(run.exitCode).arg(run.err).toUtf8();
                QVERIFY2(run.status == QProcess::NormalExit, what.constData());
                // Code 2 would mean that the arguments were misread, which damage to the file must
                // not cause.
                QVERIFY2(run.exitCode == 0 || run.exitCode == 1, what.constData());
                QCOMPARE(ImportTestData::leftovers(dir.path()), QStringList());
                if (run.exitCode == 1) {
                    QVERIFY2(run.err.contains(QStringLiteral("导入失败")), what.constData());
                    QVERIFY2(!QFileInfo::exists(target), what.constData());
                    ++refused;
                } else {
                    SqliteDatabase db(target, Database::OpenMode::ReadOnly);
                    // A flipped bit may change a value without making the file unreadable, so an
                    // accepted copy is checked for its columns and not for its contents.
                    QCOMPARE(db.columnsOf(vantrel::BookSchema::table()), vantrel::BookSchema::columns());
                    ++imported;
                }
                // Every case uses the same target name. The empty suffix stands for the database
                // itself, and a file left under any of these names would make the next import
                // refuse.
                for (const char *suffix : {"", "-wal", "-shm"})
                    QFile::remove(target + QLatin1String(suffix));
            }
        }
        // The split between the two outcomes is only reported; the test sets no expected numbers
        // for it.
        qInfo("damaged copies: %d imported, %d refused with a message", imported, refused);
    }
};

VANTREL_TEST(TestImportCommand);
#include "tst_importcommand.moc"
