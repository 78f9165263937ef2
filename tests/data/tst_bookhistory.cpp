/*
 * Makes changes through BookCursor, BookWriter, BookCopy and outside statements, then reads the
 * history table back over a separate read-only connection. The usual path is to note the last
 * line's number, make a change, and look only at the lines after it. The global data rows name the
 * engines: a test runs once for each, with init() selecting the engine before it and cleanup()
 * resetting it after. Expected user names depend on that selection, so they are asked for while
 * the test runs.
 */
#include "TestMain.h"
#include "TempData.h"
#include "TestEngines.h"
#include "ThrownError.h"

#include "core/Error.h"
#include "data/BookCopy.h"
#include "data/BookCursor.h"
#include "data/BookHistory.h"
#include "data/BookSchema.h"
#include "data/BookWriter.h"
#include "data/Database.h"

#include <QProcess>
#include <QTest>

using namespace vantrel;

// The history the database keeps of every change, by Vantrel and by other programs, on both
// engines; bringing a deleted book back; taking a save back.
class BookHistoryTest : public QObject {
    Q_OBJECT

    struct Line {
        // One history row. The old and new values are kept as text by BookSchema::text(), so NULL
        // and empty look alike here. A restoredFrom of 0 means the row names no earlier key.
        QString user, operation, number, column, was, now;
        qint64 key = 0, restoredFrom = 0;
    };

    // Returns the rows numbered above `after`, oldest first; the default reads from the start. The
    // connection is opened anew on each call, so it sees what was committed and not what the
    // cursor under test holds in memory.
    static std::vector<Line> lines(const QString &location, qint64 after = 0)
    {
        auto db = Database::open(location, Database::OpenMode::ReadOnly);
        auto st = db->prepare(QStringLiteral(R"sql(SELECT "用户", "操作", "图书号", "列名", "原值", "新值", "记录号",
            coalesce("恢复自", 0) FROM "图书修改记录" WHERE "序号" > ?1 ORDER BY "序号")sql"));
        st.bind(1, after);
        std::vector<Line> out;
        while (st.step())
            out.push_back({st.text(0), st.text(1), st.text(2), st.text(3), BookSchema::text(st.value(4)),
                           BookSchema::text(st.value(5)), st.int64(6), st.int64(7)});
        return out;
    }

    // The mark to hand to lines() as `after`. It must be taken before the change under test, or
    // that change's own rows are skipped.
    static qint64 lastLine(const QString &location)
    {
        auto db = Database::open(location, Database::OpenMode::ReadOnly);
        return BookHistory(*db).mark();
    }

    // Who the rows of a change by Vantrel name: the login on a file, the server's user there.
    static QString vantrelUser() { return TestEngines::onServer() ? QStringLiteral("vantrel") : BookHistory::userName(); }

private slots:
    // Rows added here are global: QtTest repeats every test function for each of them.
    void initTestCase_data() { TestEngines::addRows(); }
    void init() { TestEngines::select(); }
    void cleanup() { TestEngines::reset(); }

    void vantrelChangesAreRecordedAndSigned()
    {
        TempData temp;
        const QString location = temp.makeBookDatabase(3);
        const qint64 start = lastLine(location);
        QCOMPARE(lines(location).size(), size_t(1)); // the load, as one line
        BookCursor cursor(location, BookSchema::table(), 5000);
        QVERIFY(cursor.moveFirst());
        // Keys are column indexes: 5 is the price, 3 the author and 1 the title. The title is
        // given the value it already has, so three fields are saved and two lines are expected.
        cursor.save({{5, QStringLiteral("99")}, {3, QStringLiteral("新作者")}, {1, cursor.fieldText(1)}});
        auto saved = lines(location, start);
        QCOMPARE(saved.size(), size_t(2)); // an unchanged field leaves no line
        for (const Line &l : saved) {
            QCOMPARE(l.user, vantrelUser());
            QCOMPARE(l.operation, QStringLiteral("修改"));
            QCOMPARE(l.number, QStringLiteral("01"));
        }
        QStringList changes;
        for (const Line &l : saved)
            changes << l.column + l.was + l.now;
        // Sorted because the test does not fix the order of the lines within one save. Column, old
        // and new value are run together: price 11 becoming 99 reads as 图书定价1199.
        changes.sort();
        QCOMPARE(changes, (QStringList{QStringLiteral("作者作者1新作者"), QStringLiteral("图书定价1199")}));

        const qint64 beforeAdd = lastLine(location);
        cursor.addNew();
        // Two of the nine columns get a value; the seven left NULL make no line.
        cursor.save({{0, QStringLiteral("N1")}, {1, QStringLiteral("新书")}});
        auto added = lines(location, beforeAdd);
        QCOMPARE(added.size(), size_t(2)); // one 新增 per value, no empty insert line
        for (const Line &l : added) {
            QCOMPARE(l.operation, QStringLiteral("新增"));
            QCOMPARE(l.user, vantrelUser());
            // After the save the cursor stands on the new record, so its key is the one the lines
            // must carry.
            QCOMPARE(l.key, *cursor.currentKey());
            QVERIFY(l.was.isEmpty());
        }
        // The lines of an added book follow the column order, so the title comes second, after the
        // number.
        QCOMPARE(added[1].column + added[1].now, QStringLiteral("图书名称新书"));

        const qint64 beforeDelete = lastLine(location);
        QVERIFY(cursor.moveFirst());
        cursor.deleteRecord();
        auto deleted = lines(location, beforeDelete);
        QCOMPARE(deleted.size(), size_t(9)); // all nine values, NULL ones too
        QStringList columns;
        for (const Line &l : deleted) {
            QCOMPARE(l.operation, QStringLiteral("删除"));
            QCOMPARE(l.user, vantrelUser());
            QVERIFY(l.now.isEmpty());
            columns << l.column;
        }
        // One line per column in the table's order, which is what allows a deleted book to be put
        // together again.
        QCOMPARE(columns, BookSchema::columns());
        // The price is the 99 saved earlier in this test, not the 11 the book was made with: the
        // history holds the values at the moment of deletion.
        QCOMPARE(deleted[5].was, QStringLiteral("99"));
    }

    void outsideWritersAreRecordedAndNeverRefused()
    {
        TempData temp;
        const QString location = temp.makeBookDatabase(3);
        const qint64 start = lastLine(location);
        // The update gives two lines, the insert of X one, the row of defaults one, the deletion
        // nine and the last statement none: 13 in all.
        TestEngines::outside(location, QStringLiteral(R"sql(UPDATE "图书记录表" SET "图书数量" = 7, "内容简介" = NULL WHERE "图书号" = '02')sql"));
        TestEngines::outside(location, QStringLiteral(R"sql(INSERT INTO "图书记录表" ("图书号") VALUES ('X'))sql"));
        TestEngines::outside(location, QStringLiteral(R"sql(INSERT INTO "图书记录表" DEFAULT VALUES)sql"));
        TestEngines::outside(location, QStringLiteral(R"sql(DELETE FROM "图书记录表" WHERE "图书号" = '03')sql"));
        TestEngines::outside(location, QStringLiteral(R"sql(UPDATE "图书记录表" SET "图书号" = "图书号")sql")); // changes nothing
        const auto got = lines(location, start);
        QStringList seen;
        for (const Line &l : got)
            seen << QStringLiteral("%1 %2 %3 %4>%5").arg(l.operation, l.number, l.column, l.was, l.now).trimmed();
        // Only the first of the deletion's nine lines is compared here; the count below covers the
        // other eight. The row of defaults still leaves one line, with number, column and values
        // empty.
        QCOMPARE(seen.mid(0, 5), (QStringList{QStringLiteral("修改 02 图书数量 2>7"), QStringLiteral("修改 02 内容简介 第一行\n第二行2>"),
                                              QStringLiteral("新增 X 图书号 >X"), QStringLiteral("新增   >"),
                                              QStringLiteral("删除 03 图书号 03>")}));
        QCOMPARE(got.size(), size_t(4 + 9));
        // Another program's change names the server's user, or no one on a file.
        for (const Line &l : got)
            QCOMPARE(l.user, TestEngines::onServer() ? QStringLiteral("vantrel") : QString());
    }

    void deletedBookComesBackUnderANewKey()
    {
        TempData temp;
        const QString location = temp.makeBookDatabase(3);
        BookCursor cursor(location, BookSchema::table(), 5000);
        QVERIFY(cursor.moveNext());
        QVERIFY(cursor.moveNext()); // 02
        const qint64 key = *cursor.currentKey();
        QVariantList values;
        // Read before the deletion, since these values are the measure for the restored book
        // below.
        QVERIFY(cursor.table().read(key, values));
        cursor.deleteRecord();
        auto deleted = cursor.table().history().deletedBooks();
        QCOMPARE(deleted.size(), size_t(1));
        QCOMPARE(deleted[0].key, key);
        QCOMPARE(deleted[0].bookNumber + deleted[0].title, QStringLiteral("02测试图书2"));
        QCOMPARE(deleted[0].user, vantrelUser());

        const qint64 before = lastLine(location);
        QVERIFY(cursor.restoreDeleted(key));
        const qint64 back = *cursor.currentKey();
        // The list was made with keys 1 to 3, so a new key must be above 3 even though 2 is free
        // again.
        QVERIFY(back > 3); // keys are never given twice
        QVariantList now;
        QVERIFY(cursor.table().read(back, now));
        for (int c = 0; c < values.size(); ++c)
            QCOMPARE(BookSchema::text(now[c]), BookSchema::text(values[c]));
        // The return is written as an ordinary addition under the new key, with the old key beside
        // it to tie the two together.
        for (const Line &l : lines(location, before)) {
            QCOMPARE(l.operation, QStringLiteral("新增"));
            QCOMPARE(l.key, back);
            QCOMPARE(l.restoredFrom, key);
        }
        QVERIFY(cursor.table().history().deletedBooks().empty()); // brought back: off the list
        // A key the history has no deletion for is answered with false, not with an error.
        QVERIFY(!cursor.restoreDeleted(12345));
    }

    void undoTakesASaveBackUnlessSomeoneChangedIt()
    {
        TempData temp;
        const QString location = temp.makeBookDatabase(3);
        BookCursor cursor(location, BookSchema::table(), 5000);
        QVERIFY(cursor.moveFirst());
        QVERIFY(!cursor.canUndoSave());
        cursor.save({{5, QStringLiteral("77")}, {0, QStringLiteral("A1")}});
        QVERIFY(cursor.canUndoSave());
        // Moves away on purpose: the undo must find its own record and make it current again.
        QVERIFY(cursor.moveLast());
        cursor.undoLastSave();
        QCOMPARE(cursor.fieldText(0), QStringLiteral("01")); // the record it was made on is current
        QCOMPARE(TempData::stored(location, QStringLiteral("图书定价"), QStringLiteral("01")), QStringLiteral("11"));
        // Each undo swaps the two states: 77 and A1, then 11 and 01, then 77 and A1 again. The
        // third call therefore leaves the book as 01 with price 11, which the steps below rely on.
        cursor.undoLastSave(); // the undo is a save too: taking it back puts A1 and 77 back
        QCOMPARE(TempData::stored(location, QStringLiteral("图书定价"), QStringLiteral("A1")), QStringLiteral("77"));
        cursor.undoLastSave();

        cursor.save({{5, QStringLiteral("55")}});
        // The price goes from the saved 55 to 66 behind the cursor's back. Putting 11 back would
        // lose that change, so the undo is refused and 66 stays.
        TestEngines::outside(location, QStringLiteral(R"sql(UPDATE "图书记录表" SET "图书定价" = 66 WHERE "图书号" = '01')sql"));
        QCOMPARE(thrownNumber([&] { cursor.undoLastSave(); }), int(ErrorCatalog::ChangedByOtherUser));
        QCOMPARE(TempData::stored(location, QStringLiteral("图书定价"), QStringLiteral("01")), QStringLiteral("66"));
        QVERIFY(cursor.canUndoSave()); // still there to settle
        // A book that is gone gives a different error from one that was changed, so a caller can
        // tell the two apart.
        TestEngines::outside(location, QStringLiteral(R"sql(DELETE FROM "图书记录表" WHERE "图书号" = '01')sql"));
        QCOMPARE(thrownNumber([&] { cursor.undoLastSave(); }), int(ErrorCatalog::RecordDeleted));
    }

    // A book list moved keeps its keys and its history, so a book deleted before the move can
    // still come back after it, under a key the moved list never gave.
    void aMovedListKeepsItsHistory()
    {
        TempData temp;
        const QString from = temp.makeBookDatabase(3, temp.dir() + QStringLiteral("/from.db"));
        {
            BookCursor cursor(from, BookSchema::table(), 5000);
            QVERIFY(cursor.moveLast());
            // Deleting the highest key is the hard case for the move: the rows that are left only
            // reach key 2, so numbering based on them alone would hand out 3 again.
            cursor.deleteRecord(); // key 3, the highest
            QVERIFY(cursor.moveFirst());
            cursor.save({{1, QStringLiteral("改过的书名")}});
        }
        const QString to = temp.emptyDatabase();
        // Two books are counted; the deleted one travels only in the history.
        QCOMPARE(BookCopy::copy(from, to), qint64(2));
        BookCursor cursor(to, BookSchema::table(), 5000);
        const auto deleted = cursor.table().history().deletedBooks();
        QCOMPARE(deleted.size(), size_t(1));
        QCOMPARE(deleted[0].key, qint64(3));
        QVERIFY(cursor.moveFirst());
        // The book is looked up by its key in the new list, and the save made in the old list is
        // found there, so keys and history still match after the move.
        const auto entries = cursor.table().history().of(*cursor.currentKey());
        QVERIFY(!entries.empty());
        QCOMPARE(BookSchema::text(entries[0].newValue), QStringLiteral("改过的书名"));
        // Works although the new list never held this book: its values come from the history that
        // was copied along.
        QVERIFY(cursor.restoreDeleted(3));
        QVERIFY(*cursor.currentKey() > 3);
        QCOMPARE(cursor.fieldText(1), QStringLiteral("测试图书3"));
    }

    // A load that replaces every book (a restore) leaves other connections reading the list as
    // it was until it commits: the history's trigger is told to pass the rows over, not dropped
    // (which would lock every reader out of a server's table).
    void aBulkLoadInProgressLetsOthersRead()
    {
        TempData temp;
        const QString location = temp.makeBookDatabase(5);
        // The statement ends with each call, so a count does not hold an earlier view of the table
        // open and the second one can see the commit.
        auto count = [](Database &db) {
            Statement st = db.prepare(QStringLiteral(R"sql(SELECT count(*) FROM "图书记录表")sql"));
            st.step();
            return st.int64(0);
        };
        auto loading = Database::open(location, Database::OpenMode::ReadWrite);
        auto reader = Database::open(location, Database::OpenMode::ReadOnly, 1000);
        // Turns a reader that is shut out into a failure after about three seconds instead of a
        // test that hangs.
        reader->limitStatementTime(3000);
        const qint64 before = lastLine(location);
        {
            BookWriter writer(*loading);
            QCOMPARE(writer.removeAll(), qint64(5));
            // The key is chosen by the caller, and the nine values stand in column order, with the
            // price of 9 at index 5. That price is what the outside update below changes.
            writer.insert(qint64(100), {QStringLiteral("R1"), QStringLiteral("恢复的书"), QVariant(), QVariant(), QVariant(),
                                        QVariant(qint64(9)), QVariant(), QVariant(), QVariant()});
            QCOMPARE(count(*reader), qint64(5)); // neither blocked nor torn
            // Must come before commit(): this text becomes the single history line that stands for
            // the whole load.
            writer.setHistoryNote(QStringLiteral("测试用的一次写入"));
            writer.commit();
        }
        QCOMPARE(count(*reader), qint64(1));
        const auto added = lines(location, before);
        QCOMPARE(added.size(), size_t(1)); // the load's one line, no line per book
        QCOMPARE(added[0].now, QStringLiteral("测试用的一次写入"));
        // The price goes from 9 to 10, a real change, so exactly one line joins the load's.
        TestEngines::outside(location, QStringLiteral(R"sql(UPDATE "图书记录表" SET "图书定价" = 10 WHERE "图书号" = 'R1')sql"));
        QCOMPARE(lines(location, before).size(), size_t(2)); // and the trigger records again after it
    }

    // A list made before history existed gets it from the tool, once; the program makes nothing.
    void upgradeAddsHistoryOnce()
    {
        TempData temp;
        const QString location = temp.makeBookDatabase(2);
        {
            auto db = Database::open(location, Database::OpenMode::ReadWrite);
            // Takes the history away to get a list without it. The triggers must go along with the
            // table: one left behind would try to write to a missing table and make the saves
            // below fail.
            db->exec(TestEngines::onServer()
                         ? QStringLiteral(R"sql(DROP TRIGGER "图书修改记录_记下" ON "图书记录表"; DROP TABLE "图书修改记录")sql")
                         : QStringLiteral(R"sql(DROP TRIGGER "图书修改记录_新增"; DROP TRIGGER "图书修改记录_修改";
                                              DROP TRIGGER "图书修改记录_删除"; DROP TABLE "图书修改记录")sql"));
        }
        {
            BookCursor cursor(location, BookSchema::table(), 5000);
            QVERIFY(!cursor.table().history().kept());
            QVERIFY(cursor.moveFirst());
            cursor.save({{1, QStringLiteral("无记录时")}}); // saves as before
            // Deletes book 01, so 02 is the first record from here on, which is why the old title
            // expected at the end is 测试图书2.
            cursor.deleteRecord();
        }
        // Runs the tool as its own process, waiting up to 30 seconds, and returns its exit code
        // and its output. Nothing carries over between two runs but the database itself.
        auto upgrade = [&] {
            QProcess p;
            p.start(QStringLiteral(VANTREL_SAMPLEDB), {QStringLiteral("--upgrade"), location});
            p.waitForFinished(30000);
            return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()));
        };
        auto first = upgrade();
        QCOMPARE(first.first, 0);
        QVERIFY2(first.second.contains(QStringLiteral("已为")), qPrintable(first.second));
        // The second run must recognise the history the first one made and say so.
        QCOMPARE(upgrade().second.contains(QStringLiteral("已经有图书修改记录")), true);
        BookCursor cursor(location, BookSchema::table(), 5000);
        QVERIFY(cursor.table().history().kept());
        QVERIFY(cursor.moveFirst());
        cursor.save({{1, QStringLiteral("有记录后")}});
        const auto entries = cursor.table().history().of(*cursor.currentKey());
        // Exactly one entry: recording starts with the upgrade, and what was saved and deleted
        // before it is not made up afterwards.
        QCOMPARE(entries.size(), size_t(1));
        QCOMPARE(BookSchema::text(entries[0].oldValue), QStringLiteral("测试图书2"));
    }
};

VANTREL_TEST(BookHistoryTest);
#include "tst_bookhistory.moc"
