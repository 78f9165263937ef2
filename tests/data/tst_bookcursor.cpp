/*
 * Runs BookCursor against book databases that TempData makes with a chosen number of rows. The
 * tests move, save and delete, then compare the position, the field texts and the number of keys
 * the keyset has loaded, which shows whether reading stayed partial. Where a change must come from
 * elsewhere, a separate SqliteDatabase connection to the same file makes it. Positions count from
 * 0, and -1 stands for no current record.
 */
#include "TestMain.h"
#include "TempData.h"
#include "ThrownError.h"

#include "data/BookSchema.h"
#include "data/SqliteDatabase.h"
#include "data/BookCursor.h"
#include "core/Error.h"

#include <QTest>
#include <limits>

using namespace vantrel;

// The record set without its widget: keys read in chunks, across gaps in the rowids.
class BookCursorTest : public QObject {
    Q_OBJECT
private slots:
    // Of 700 rows five are deleted, so 695 remain and positions run from 0 to 694 without holes,
    // whatever the keys do.
    void walksEveryRowAcrossChunks()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(700);
        {
            // Gaps in the keys, one of them right at a chunk's end.
            SqliteDatabase db(path, Database::OpenMode::ReadWrite);
            db.exec("DELETE FROM \"图书记录表\" WHERE rowid IN (1, 64, 65, 300, 700)");
        }
        BookCursor rs(path, BookSchema::table(), 1000);
        QVERIFY(rs.keyset().loaded() <= 64); // opening reads one small chunk
        const int number = BookSchema::columns().indexOf("图书号");
        QStringList seen;
        QVERIFY(rs.moveFirst());
        do {
            QCOMPARE(rs.position(), seen.size());
            seen << rs.fieldText(number);
            // The loop ends by count and not by a failed move, so the step past the last record is
            // left for its own check below.
            if (seen.size() == 695)
                break;
            rs.moveNext();
        } while (true);
        QCOMPARE(seen.first(), QStringLiteral("02"));
        // Keys 2 to 63 are 62 rows and fill positions 0 to 61. As 64 and 65 are gone, position 62
        // holds 66.
        QCOMPARE(seen.at(61), QStringLiteral("63"));
        QCOMPARE(seen.at(62), QStringLiteral("66"));
        QCOMPARE(seen.last(), QStringLiteral("699"));
        QCOMPARE(seen.removeDuplicates(), qsizetype(0));
        // Stepping beyond the end keeps the cursor on the last record, so the walk back starts
        // from 694.
        rs.moveNext();
        QCOMPARE(rs.position(), 694);
        for (int i = 693; i >= 0; --i) {
            rs.movePrevious();
            QCOMPARE(rs.position(), i);
        }
    }

    void bookmarksAndLastAcrossWhatIsRead()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(500);
        BookCursor rs(path, BookSchema::table(), 1000);
        rs.moveLast(); // reads the last keys only, placed by the row count
        QCOMPARE(rs.position(), 499);
        // Reaching the end of 500 rows must not read the keys in between; 128 is the most that may
        // be held here.
        QVERIFY(rs.keyset().loaded() <= 128);
        QVERIFY(rs.keyset().bytes() <= 16 * rs.keyset().loaded());
        const QByteArray last = rs.bookmark();

        BookCursor fresh(path, BookSchema::table(), 1000);
        fresh.moveFirst();
        QVERIFY(fresh.keyset().loaded() < 500);
        // The bookmark comes from another cursor, so it has to name the record itself and not a
        // place in one cursor's loaded keys.
        QVERIFY(fresh.goToBookmark(last)); // a bookmark beyond what is read yet
        QCOMPARE(fresh.position(), 499);
        fresh.moveFirst();
        fresh.moveNext();
        const QByteArray second = fresh.bookmark();
        fresh.moveLast();
        fresh.goToBookmark(second);
        QCOMPARE(fresh.position(), 1);
        // Add, then delete it again: positions follow.
        fresh.addNew();
        // The 500 rows fill positions 0 to 499, so the new one is expected at 500.
        fresh.save({{0, QStringLiteral("501")}});
        QCOMPARE(fresh.position(), 500);
        QVERIFY(fresh.goToBookmark(fresh.lastModified()));
        // With the last record deleted there is no current one. The next move has nothing after it
        // to go to and settles on 499, the last that remains.
        fresh.deleteRecord();
        QCOMPARE(fresh.position(), -1);
        fresh.moveNext();
        QCOMPARE(fresh.position(), 499);
        // lastModified() still names the deleted record, and going there throws instead of landing
        // on a neighbour.
        QVERIFY_THROWS_EXCEPTION(Error, fresh.goToBookmark(fresh.lastModified()));
    }

    // A new record that is gone again before the set can place it (here a trigger deletes it as
    // another connection could) is not current anywhere; the set stands after where it stood.
    void newRecordGoneOnceStoredIsNotCurrent_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("readAll");
        QTest::newRow("keys read in part") << 700 << false;
        QTest::newRow("every key read") << 12 << true;
    }
    void newRecordGoneOnceStoredIsNotCurrent()
    {
        QFETCH(int, rows);
        QFETCH(bool, readAll);
        TempData temp;
        const QString path = temp.makeBookDatabase(rows);
        // This connection is a temporary that ends with the statement, so the trigger is in place
        // before the cursor opens.
        SqliteDatabase(path, Database::OpenMode::ReadWrite)
            .exec("CREATE TRIGGER vanish AFTER INSERT ON \"图书记录表\" BEGIN "
                  "DELETE FROM \"图书记录表\" WHERE rowid = NEW.rowid; END");
        BookCursor rs(path, BookSchema::table(), 1000);
        if (readAll)
            rs.moveLast();
        rs.moveFirst();
        // Confirms the setup of both rows: every key is loaded in the readAll row and only part of
        // them in the other.
        QCOMPARE(rs.keyset().loaded() == std::size_t(rows), readAll);
        rs.addNew();
        rs.save({});
        QVERIFY(!rs.hasCurrent());
        QVERIFY(!rs.isNew());
        QCOMPARE(rs.position(), -1);
        // The cursor stood at position 0 before addNew(). The vanished record takes no place, so
        // the next one is position 1, book 02.
        QVERIFY(rs.moveNext());
        QCOMPARE(rs.position(), 1);
        QCOMPARE(rs.fieldText(0), QStringLiteral("02"));
        QCOMPARE(thrownNumber([&] { rs.goToBookmark(rs.lastModified()); }), int(ErrorCatalog::RecordDeleted));
    }

    void positionsBeyond32BitsAreRefused_data()
    {
        QTest::addColumn<quint64>("index");
        QTest::addColumn<int>("position"); // -1: refused
        // Positions are 32-bit ints, so 2147483647 is the last index that fits and 2147483648 must
        // be refused, not wrapped to a negative position.
        constexpr quint64 max = std::numeric_limits<std::int32_t>::max();
        QTest::newRow("first") << quint64(0) << 0;
        QTest::newRow("largest") << max << int(max);
        QTest::newRow("one beyond") << max + 1 << -1;
        QTest::newRow("far beyond") << quint64(std::numeric_limits<std::size_t>::max()) << -1;
    }
    void positionsBeyond32BitsAreRefused()
    {
        QFETCH(quint64, index);
        QFETCH(int, position);
        if (position >= 0)
            QCOMPARE(BookCursor::positionOf(std::size_t(index)), position);
        else
            QCOMPARE(thrownNumber([&] { BookCursor::positionOf(std::size_t(index)); }),
                     int(ErrorCatalog::PositionOutOfRange));
    }

    void busyDatabaseFailsAfterTheTimeout()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(2);
        BookCursor rs(path, BookSchema::table(), 200);
        rs.moveFirst();
        SqliteDatabase other(path, Database::OpenMode::ReadWrite);
        // In SQLite this takes the write lock at once without changing anything, so the cursor's
        // save waits out its 200 ms and then fails.
        other.exec("BEGIN IMMEDIATE");
        try {
            rs.save({{1, QStringLiteral("新书名")}});
            QFAIL("saved through another connection's lock");
        } catch (const Error &e) {
            QCOMPARE(e.number(), int(ErrorCatalog::Busy));
        }
        other.exec("ROLLBACK");
        // The failed save must leave the cursor on its record, or this repeat would have nothing
        // to write to.
        rs.save({{1, QStringLiteral("新书名")}}); // the same save goes through once the lock is gone
        QCOMPARE(rs.fieldText(1), QStringLiteral("新书名"));
    }

    // A full disk is told in Chinese, naming the file, and the row stays as it was.
    void fullDiskFailsClearly()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(2);
        BookCursor rs(path, BookSchema::table(), 1000);
        rs.moveFirst();
        // The limit holds for one connection only, so it is set on the cursor's own. SQLite does
        // not go below the pages already in use, so the file stays readable.
        rs.table().database().exec("PRAGMA max_page_count = 1"); // no page beyond the file's size
        const int summary = BookSchema::columns().indexOf("内容简介");
        try {
            // 1 << 20 characters of three UTF-8 bytes each are about 3 MB, far more than the free
            // room in the file's present pages. The short title travels in the same save.
            rs.save({{1, QStringLiteral("新书名")}, {summary, QString(1 << 20, QChar(0x6587))}});
            QFAIL("saved beyond the disk's room");
        } catch (const Error &e) {
            QCOMPARE(e.number(), int(ErrorCatalog::DiskFull));
            // SQLite's own message is English and contains "full"; finding that word would mean it
            // had been passed on untranslated.
            QVERIFY2(e.text().contains(path) && !e.text().contains("full"), qPrintable(e.text()));
        }
        // A new cursor reads what is stored. The old title shows that the field that would have
        // fitted was not kept either: a save goes in whole or not at all.
        BookCursor fresh(path, BookSchema::table(), 1000);
        fresh.moveFirst();
        QCOMPARE(fresh.fieldText(1), QStringLiteral("测试图书1"));
    }
};

VANTREL_TEST(BookCursorTest);
#include "tst_bookcursor.moc"
