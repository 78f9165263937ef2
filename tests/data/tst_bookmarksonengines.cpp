#include "TestMain.h"
#include "TempData.h"
#include "TestEngines.h"
#include "ThrownError.h"

#include "core/Error.h"
#include "data/BookCursor.h"
#include "data/BookSchema.h"
#include "data/Database.h"

#include <QTest>
#include <QtEndian>

using namespace vantrel;

namespace {

// The table's keys in order, read on a connection of its own: the positions to expect.
QList<qint64> keysOf(const QString &location)
{
    const auto db = Database::open(location, Database::OpenMode::ReadOnly);
    auto st = db->prepare(QStringLiteral(R"sql(SELECT %1 FROM "图书记录表" ORDER BY %1)sql").arg(db->sql().key));
    QList<qint64> keys;
    while (st.step())
        keys << st.int64(0);
    return keys;
}

// The book number the table holds under a key, read on a connection of its own.
QString numberAt(const QString &location, qint64 key)
{
    const auto db = Database::open(location, Database::OpenMode::ReadOnly);
    auto st = db->prepare(QStringLiteral(R"sql(SELECT "图书号" FROM "图书记录表" WHERE %1 = ?1)sql").arg(db->sql().key));
    st.bind(1, key);
    return st.step() ? st.text(0) : QStringLiteral("<no row>");
}

qint64 keyOf(const BookCursor &rs)
{
    return qFromLittleEndian<qint64>(rs.bookmark().constData());
}

} // namespace

// A set fresh on its first book goes to a book it has not read its way to, near either end of
// the table or far from both, on each engine: the book shown and its position agree with the
// table, and the moves from there (and to the end) keep agreeing.
class BookmarksOnEnginesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TestEngines::addRows(); }
    void init() { TestEngines::select(); }
    void cleanup() { TestEngines::reset(); }

    void freshSetGoesToABookmark_data()
    {
        QTest::addColumn<int>("position");       // in the table as it is when the set opened
        QTest::addColumn<bool>("gaps");          // books deleted between the ends
        QTest::addColumn<bool>("onLast");        // the set stands on its last book, not its first
        QTest::addColumn<int>("addedElsewhere"); // books another clerk adds at the end meanwhile
        for (bool gaps : {false, true}) {
            const char *kind = gaps ? "some deleted" : "none deleted";
            QTest::addRow("%s: 100 from the start", kind) << 100 << gaps << false << 0;
            QTest::addRow("%s: just past the first keys read", kind) << 64 << gaps << false << 0;
            QTest::addRow("%s: 100 from the end", kind) << -101 << gaps << false << 0;
            QTest::addRow("%s: the last", kind) << -1 << gaps << false << 0;
            QTest::addRow("%s: the first past the last", kind) << -2 << gaps << false << 0;
            QTest::addRow("%s: far from both ends", kind) << 600 << gaps << false << 0;
            QTest::addRow("%s: far from both ends, from the last", kind) << 600 << gaps << true << 0;
            QTest::addRow("%s: 100 from the start, from the last", kind) << 100 << gaps << true << 0;
            QTest::addRow("%s: 100 from the end, books added since", kind) << -101 << gaps << false << 40;
            QTest::addRow("%s: the last, books added since", kind) << -1 << gaps << false << 3;
        }
    }
    void freshSetGoesToABookmark()
    {
        QFETCH(int, position);
        QFETCH(bool, gaps);
        QFETCH(bool, onLast);
        QFETCH(int, addedElsewhere);
        TempData temp;
        const QString location = temp.makeBookDatabase(1300);
        // Gaps in the keys: between the start and the bookmarks, and between them and the end.
        if (gaps) {
            const auto db = Database::open(location, Database::OpenMode::ReadWrite);
            db->exec(QStringLiteral(R"sql(DELETE FROM "图书记录表" WHERE "图书号" IN ('03', '80', '700', '1250', '1251', '1299'))sql"));
        }
        QList<qint64> keys = keysOf(location);
        const qsizetype at = position < 0 ? keys.size() + position : position;
        const qint64 key = keys.at(at);

        BookCursor rs(location, BookSchema::table(), 1000);
        QVERIFY(onLast ? rs.moveLast() : rs.moveFirst());
        if (addedElsewhere > 0) {
            const auto other = Database::open(location, Database::OpenMode::ReadWrite);
            for (int i = 0; i < addedElsewhere; ++i)
                other->exec(QStringLiteral(R"sql(INSERT INTO "图书记录表" ("图书号") VALUES ('新书'))sql"));
            keys = keysOf(location);
        }

        QVERIFY(rs.goToBookmark(BookCursor::encodeKey(key)));
        QCOMPARE(keyOf(rs), key);
        QCOMPARE(qsizetype(rs.position()), at);
        const int numberColumn = int(BookSchema::columns().indexOf(QStringLiteral("图书号")));
        QCOMPARE(rs.fieldText(numberColumn), numberAt(location, key));
        QVERIFY(rs.keyset().loaded() < 300);

        // The neighbours each way, then the end, all where the table has them.
        for (qsizetype i = at - 1; i >= std::max<qsizetype>(0, at - 70); --i) {
            rs.movePrevious();
            QCOMPARE(keyOf(rs), keys.at(i));
            QCOMPARE(qsizetype(rs.position()), i);
        }
        QVERIFY(rs.goToBookmark(BookCursor::encodeKey(key)));
        for (qsizetype i = at + 1; i < std::min(keys.size(), at + 70); ++i) {
            rs.moveNext();
            QCOMPARE(keyOf(rs), keys.at(i));
            QCOMPARE(qsizetype(rs.position()), i);
        }
        QVERIFY(rs.moveLast());
        QCOMPARE(keyOf(rs), keys.last());
        QCOMPARE(qsizetype(rs.position()), keys.size() - 1);
        for (qsizetype i = keys.size() - 2; i >= keys.size() - 150; --i) {
            rs.movePrevious();
            QCOMPARE(keyOf(rs), keys.at(i));
            QCOMPARE(qsizetype(rs.position()), i);
        }
    }

    // Bookmarks of books gone, near either end and far from both, on a fresh set: the book is
    // said to be deleted and the set stays on its first book.
    void bookmarksOfDeletedBooks()
    {
        TempData temp;
        const QString location = temp.makeBookDatabase(1300);
        const QList<qint64> keys = keysOf(location);
        const QList<qint64> gone{keys.at(100), keys.at(650), keys.at(keys.size() - 101), keys.last()};
        {
            const auto db = Database::open(location, Database::OpenMode::ReadWrite);
            auto del = db->prepare(QStringLiteral(R"sql(DELETE FROM "图书记录表" WHERE %1 = ?1)sql").arg(db->sql().key));
            for (qint64 key : gone) {
                del.bind(1, key);
                del.step();
                del.reset();
            }
        }
        for (qint64 key : gone) {
            BookCursor rs(location, BookSchema::table(), 1000);
            QVERIFY(rs.moveFirst());
            QCOMPARE(thrownNumber([&] { rs.goToBookmark(BookCursor::encodeKey(key)); }), int(ErrorCatalog::RecordDeleted));
            QCOMPARE(rs.position(), 0);
            QCOMPARE(keyOf(rs), keys.first());
        }
    }
};

VANTREL_TEST(BookmarksOnEnginesTest);
#include "tst_bookmarksonengines.moc"
