#include "TestMain.h"
#include "TempData.h"
#include "ThrownError.h"

#include "core/Error.h"
#include "data/BookSchema.h"
#include "data/SqliteDatabase.h"
#include "data/BookCursor.h"
#include "data/BookKeys.h"
#include "data/Keyset.h"

#include <QTest>
#include <QtEndian>

using namespace vantrel;

namespace {

// The table's keys in order, read on a connection of their own: the positions to expect.
QList<qint64> keysOf(const QString &path)
{
    SqliteDatabase db(path, Database::OpenMode::ReadOnly);
    auto st = db.prepare(QStringLiteral(R"sql(SELECT rowid FROM "图书记录表" ORDER BY rowid)sql"));
    QList<qint64> keys;
    while (st.step())
        keys << st.int64(0);
    return keys;
}

void exec(const QString &path, const QString &sql)
{
    SqliteDatabase db(path, Database::OpenMode::ReadWrite);
    db.exec(sql);
}

qint64 keyOf(const BookCursor &rs)
{
    return qFromLittleEndian<qint64>(rs.bookmark().constData());
}

// Where the set stands agrees with the table: the key the position names is the current one.
#define COMPARE_PLACE(rs, keys)                                          \
    do {                                                                 \
        QVERIFY((rs).hasCurrent());                                      \
        QCOMPARE((keys).indexOf(keyOf(rs)), qsizetype((rs).position())); \
    } while (false)

} // namespace

// Keys are read on demand from both ends of the table: the end is placed by the row count,
// and what is read stays small however large the table is.
class KeysetTest : public QObject {
    Q_OBJECT
private slots:
    void walksFromTheEndToTheStart_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("walkedFirst"); // moves forward from the start before moving last
        QTest::newRow("one") << 1 << 0;
        QTest::newRow("one chunk") << 64 << 0;
        QTest::newRow("a key past one chunk") << 66 << 0;
        QTest::newRow("several chunks") << 2300 << 0;
        QTest::newRow("after walking from the start") << 2300 << 700;
    }
    void walksFromTheEndToTheStart()
    {
        QFETCH(int, rows);
        QFETCH(int, walkedFirst);
        TempData temp;
        const QString path = temp.makeBookDatabase(rows);
        // Gaps in the keys, at the ends and at chunk edges counted from either end.
        exec(path, QStringLiteral(R"sql(DELETE FROM "图书记录表" WHERE rowid IN (2, 65, 1000, %1, %2))sql")
                       .arg(rows - 63)
                       .arg(rows - 1));
        const QList<qint64> keys = keysOf(path);
        BookCursor rs(path, BookSchema::table(), 1000);
        QVERIFY(rs.moveFirst());
        for (int i = 0; i < walkedFirst; ++i)
            rs.moveNext();
        COMPARE_PLACE(rs, keys);
        QVERIFY(rs.moveLast());
        QCOMPARE(rs.position(), keys.size() - 1); // from the row count
        QCOMPARE(keyOf(rs), keys.last());
        QVERIFY(rs.keyset().loaded() <= std::size_t(walkedFirst) + 2 * 1024 + 128);
        for (qsizetype i = keys.size() - 2; i >= 0; --i) {
            rs.movePrevious();
            COMPARE_PLACE(rs, keys);
            QCOMPARE(rs.position(), i); // one step, no row skipped
        }
        rs.movePrevious(); // before the start: the first stays
        QCOMPARE(rs.position(), 0);
        QCOMPARE(rs.keyset().runCount(), std::size_t(1)); // the two ends met and became one
        rs.moveLast();
        QCOMPARE(rs.position(), keys.size() - 1);
    }

    void bookmarksAnywhereOnAFreshSet_data()
    {
        QTest::addColumn<qint64>("key");
        QTest::newRow("near the start") << qint64(90);
        QTest::newRow("next to the first chunk") << qint64(65);
        QTest::newRow("near the end") << qint64(2950);
        QTest::newRow("just before the last chunk") << qint64(2936);
        QTest::newRow("far from both ends") << qint64(1500);
        QTest::newRow("the last") << qint64(3000);
    }
    void bookmarksAnywhereOnAFreshSet()
    {
        QFETCH(qint64, key);
        TempData temp;
        const QString path = temp.makeBookDatabase(3000);
        exec(path, QStringLiteral(R"sql(DELETE FROM "图书记录表" WHERE rowid IN (3, 80, 1499, 2990))sql"));
        const QList<qint64> keys = keysOf(path);
        BookCursor rs(path, BookSchema::table(), 1000);
        rs.moveFirst();
        QVERIFY(rs.goToBookmark(BookCursor::encodeKey(key)));
        COMPARE_PLACE(rs, keys);
        QCOMPARE(keyOf(rs), key);
        QVERIFY(rs.keyset().loaded() < 300);
        // From there both ways: the neighbours, then each end.
        const qsizetype at = keys.indexOf(key);
        rs.moveNext();
        QCOMPARE(keyOf(rs), keys.value(std::min(at + 1, keys.size() - 1)));
        COMPARE_PLACE(rs, keys);
        rs.goToBookmark(BookCursor::encodeKey(key));
        for (qsizetype i = at - 1; i >= std::max<qsizetype>(0, at - 150); --i) {
            rs.movePrevious();
            QCOMPARE(keyOf(rs), keys.at(i));
            COMPARE_PLACE(rs, keys);
        }
        rs.moveLast();
        QCOMPARE(rs.position(), keys.size() - 1);
    }

    void bookmarksOfMissingRows()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(300);
        exec(path, QStringLiteral(R"sql(DELETE FROM "图书记录表" WHERE rowid IN (10, 200))sql"));
        BookCursor rs(path, BookSchema::table(), 1000);
        rs.moveFirst();
        // Inside what is read, beyond it, and beyond the table's end.
        for (qint64 key : {qint64(10), qint64(200), qint64(5000)}) {
            QCOMPARE(thrownNumber([&] { rs.goToBookmark(BookCursor::encodeKey(key)); }),
                     int(ErrorCatalog::RecordDeleted));
            QCOMPARE(rs.position(), 0);
        }
    }

    // Deleting the first book read from the end and stepping back finds the book before it
    // in the table, not the last one read from the start.
    void deleteWhereTheEndBegins()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(500);
        BookCursor rs(path, BookSchema::table(), 1000);
        rs.moveFirst();
        rs.moveLast();
        for (int i = 0; i < 63; ++i)
            rs.movePrevious();
        QCOMPARE(keyOf(rs), qint64(437));
        rs.deleteRecord();
        QCOMPARE(rs.position(), -1);
        rs.movePrevious();
        QCOMPARE(keyOf(rs), qint64(436));
        QCOMPARE(rs.position(), 435);
        rs.moveNext();
        QCOMPARE(keyOf(rs), qint64(438));
        QCOMPARE(rs.position(), 436);
        rs.moveLast();
        QCOMPARE(rs.position(), 498);
    }

    void otherConnectionsChangeTheTable()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(3000);
        BookCursor rs(path, BookSchema::table(), 1000);
        rs.moveFirst();
        rs.moveLast();
        QCOMPARE(rs.position(), 2999);
        // Books added at the end appear on the next move to the last.
        exec(path, QStringLiteral(R"sql(INSERT INTO "图书记录表" ("图书号") VALUES ('a'), ('b'), ('c'))sql"));
        rs.moveNext();
        QCOMPARE(rs.position(), 3000);
        rs.moveLast();
        QCOMPARE(rs.position(), 3002);
        QCOMPARE(rs.fieldText(0), QStringLiteral("c"));
        // Books deleted where nothing was read, between the start and a book in the middle:
        // walking back to the start skips no book, and once that stretch meets the start every
        // position after it counts from the start, the end's too.
        rs.goToBookmark(BookCursor::encodeKey(1500));
        QCOMPARE(rs.position(), 1499);
        exec(path, QStringLiteral(R"sql(DELETE FROM "图书记录表" WHERE rowid BETWEEN 500 AND 509)sql"));
        const QList<qint64> keys = keysOf(path);
        qint64 previous = keyOf(rs);
        while (rs.position() > 0) {
            rs.movePrevious();
            QCOMPARE(keyOf(rs), keys.at(keys.indexOf(previous) - 1));
            previous = keyOf(rs);
        }
        QCOMPARE(keyOf(rs), keys.first());
        rs.goToBookmark(BookCursor::encodeKey(1500));
        COMPARE_PLACE(rs, keys);
        rs.moveLast();
        QCOMPARE(rs.position(), keys.size() - 1);
    }

    void newBookStoredAtTheEnd_data()
    {
        QTest::addColumn<bool>("endRead");
        QTest::newRow("fresh set") << false;
        QTest::newRow("after move last") << true;
    }
    void newBookStoredAtTheEnd()
    {
        QFETCH(bool, endRead);
        TempData temp;
        const QString path = temp.makeBookDatabase(2000);
        BookCursor rs(path, BookSchema::table(), 1000);
        rs.moveFirst();
        if (endRead) {
            rs.moveLast();
            rs.moveFirst();
        }
        rs.addNew();
        rs.save({{0, QStringLiteral("新书")}});
        QCOMPARE(rs.position(), 2000);
        QVERIFY(rs.keyset().loaded() < 300);
        rs.movePrevious();
        QCOMPARE(rs.position(), 1999);
        rs.moveFirst();
        rs.goToBookmark(rs.lastModified());
        QCOMPARE(rs.position(), 2000);
        QCOMPARE(rs.fieldText(0), QStringLiteral("新书"));
        rs.moveLast();
        QCOMPARE(rs.position(), 2000);
    }

    // The report's way in: a position to its key, in any order, over keys with gaps, whether
    // near what is read (read on), far from it (rows skipped from the nearer key or end) or
    // past the rows counted; what a page's read learnt answers the next page at once.
    void keyAtAnyPosition()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(6000);
        exec(path, QStringLiteral(R"sql(DELETE FROM "图书记录表" WHERE rowid % 7 = 3 OR rowid BETWEEN 2000 AND 2600)sql"));
        const QList<qint64> keys = keysOf(path);
        const qint64 n = keys.size();
        SqliteDatabase db(path, Database::OpenMode::ReadOnly);
        BookKeys source(db, BookSchema::table());
        Keyset set(source);
        for (const qint64 p : {qint64(0), n - 1, qint64(3000), qint64(40), qint64(2999), qint64(3100), n / 2, qint64(1),
                               n - 70, qint64(63), qint64(64), qint64(1700), qint64(1800), n - 2}) {
            const auto key = set.keyAt(p, n);
            QVERIFY2(key, qPrintable(QString::number(p)));
            QCOMPARE(*key, keys.at(p));
            QCOMPARE(set.positionOf(*key), p);
        }
        QVERIFY(!set.keyAt(n, n));
        QVERIFY(!set.keyAt(-1, n));
        QVERIFY(!set.keyAt(n, n + 5)); // counted more rows than there are

        // Learnt pages: the next page's first key is known without a read of its own.
        set.learn(4000, std::vector<std::int64_t>(keys.begin() + 4000, keys.begin() + 4041));
        QCOMPARE(*set.keyAt(4040, n), keys.at(4040));
    }

    // A walk through every page (an export) holds a bounded number of keys.
    void pagesWalkedKeepMemoryFlat()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(20000);
        const QList<qint64> keys = keysOf(path);
        SqliteDatabase db(path, Database::OpenMode::ReadOnly);
        BookKeys source(db, BookSchema::table());
        Keyset set(source);
        set.setKeepLimit(1000);
        for (qint64 p = 0; p < keys.size(); p += 40) {
            const auto key = set.keyAt(p, keys.size());
            QVERIFY(key);
            QCOMPARE(*key, keys.at(p));
            const qint64 end = std::min<qint64>(p + 41, keys.size());
            set.learn(p, std::vector<std::int64_t>(keys.begin() + p, keys.begin() + end));
            QVERIFY2(set.loaded() <= 1000 + 64, qPrintable(QString::number(set.loaded())));
        }
        QCOMPARE(*set.keyAt(0, keys.size()), keys.first()); // the start read again after it went
    }
};

VANTREL_TEST(KeysetTest);
#include "tst_keyset.moc"
