/*
 * Checks that looking for part of a field gives the same book, direction and wrap whether an index
 * answers or the table is scanned in chunks. The small tests build a table of ten known books, one
 * of them running each case on a second copy stripped of its search index. The scan tests use a
 * table a little over three chunks long, so that the progress callback, cancelling and the release
 * of the file between chunks can be seen. Each test works in a temporary directory of its own, and
 * one search object usually serves several finds, so statements it keeps must not carry over an
 * earlier answer.
 */
#include "TestMain.h"
#include "TempData.h"

#include "data/BookSchema.h"
#include "data/BookSearch.h"
#include "data/SqliteDatabase.h"
#include "data/SampleBooks.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace vantrel;

namespace {

using Direction = BookSearch::Direction;

// Ten books whose keys are 1..10: titles, authors and publishers to look for.
QString makeFile(const TempData &temp, const QString &name)
{
    const QString path = temp.dir() + QLatin1Char('/') + name;
    auto db = SampleBooks::createDatabase(path);
    const QStringList titles{"家常菜谱及做法", "Little Garden 6.0手工设计", "江南园林", "C\"剪纸\"设计",
                             "四季汤品", "a OR b", "古镇漫游指南", "花园设计与制作", "家常菜三百例", "草原星空故事"};
    const QStringList authors{"舒望川", "闻溪桥", "柏云舟", "汤若琳", "宁半夏", "易澜", "庞知秋", "季鸣鹤", "易澜", "符小满"};
    // The callback gets a number counted from 1, while the lists start at 0, hence k. Both lists
    // must have ten entries, since titles.size() sets the count and authors is read with the same
    // index.
    SampleBooks::insert(*db, titles.size(), [&](qint64 i) {
        // Book numbers are padded to two digits, so key 7 is stored as '07'. Odd k, which means
        // even keys, gets the first publisher: keys 2, 4, 6, 8 and 10.
        const int k = int(i - 1);
        return SampleBooks::Book{QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), titles[k], QString(), authors[k],
                                 k % 2 ? QStringLiteral("青梧文艺出版社") : QStringLiteral("北岭书局"),
                                 QVariant(qint64(20 + i)), QVariant(qint64(i)), QStringLiteral("教材"), QString()};
    });
    return path;
}

// The same file without the search index: what a file made before it had.
QString withoutIndex(const TempData &temp, const QString &indexed)
{
    const QString path = temp.dir() + QStringLiteral("/plain.db");
    // Only the main database file is copied, so the connection that filled it must be gone by
    // then; in makeFile it is a local that ends with the call. QFile::copy does not overwrite, so
    // this works once per temporary directory.
    QFile::copy(indexed, path);
    TempData::dropSearchIndex(path);
    return path;
}

} // namespace

// Finding a book by part of a field: through the index and by scanning, the same answers.
class BookSearchTest : public QObject {
    Q_OBJECT
private slots:
    void findsTheSameBooksWithAndWithoutTheIndex_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("from"); // 0: no current book
        QTest::addColumn<bool>("forward");
        QTest::addColumn<qint64>("expected"); // 0: none
        QTest::addColumn<bool>("wrapped");
        // What indexed() should say for the file that has the search index; the test adjusts it
        // for the stripped copy.
        QTest::addColumn<bool>("indexed");
        QTest::newRow("substring in the middle") << "图书名称"
                                                 << "常菜谱" << 0LL << true << 1LL << false << true;
        QTest::newRow("next one after the current") << "图书名称"
                                                    << "家常菜" << 1LL << true << 9LL << false << true;
        // Titles 1 and 9 hold the text. Going forward from 9 nothing is left before the end, so
        // the search starts again at the top and reports 1 as wrapped.
        QTest::newRow("wraps round to the first") << "图书名称"
                                                  << "家常菜" << 9LL << true << 1LL << true << true;
        QTest::newRow("previous") << "图书名称"
                                  << "家常菜" << 9LL << false << 1LL << false << true;
        QTest::newRow("previous wraps to the last") << "图书名称"
                                                    << "家常菜" << 1LL << false << 9LL << true << true;
        // The current book is the last one looked at, after a full round, so finding it again
        // counts as wrapped.
        QTest::newRow("only the current one matches") << "图书名称"
                                                      << "花园设计" << 8LL << true << 8LL << true << true;
        // Titles 2, 4 and 8 hold the text, so the next after 2 is 4. Two characters are too short
        // for a trigram, so even the indexed file is scanned.
        QTest::newRow("two characters: scanned") << "图书名称"
                                                 << "设计" << 2LL << true << 4LL << false << false;
        QTest::newRow("one character") << "作者"
                                       << "澜" << 6LL << true << 9LL << false << false;
        QTest::newRow("ASCII in either case") << "图书名称"
                                              << "little garden" << 0LL << true << 2LL << false << true;
        // Double quotes and OR have a meaning of their own in a full-text query. This row and the
        // next fail if the text reaches the index without being quoted as a plain string.
        QTest::newRow("quotes are plain text") << "图书名称"
                                               << "\"剪纸\"" << 0LL << true << 4LL << false << true;
        QTest::newRow("query words are plain text") << "图书名称"
                                                    << "a OR b" << 0LL << true << 6LL << false << true;
        // The search starts at 3 and goes all the way round, yet wrapped stays false because no
        // book was found.
        QTest::newRow("not there") << "图书名称"
                                   << "不存在的书" << 3LL << true << 0LL << false << true;
        // The text is the author of book 1, so a match that ignored the field would wrongly return
        // 1.
        QTest::newRow("another field's text") << "出版社"
                                              << "舒望川" << 0LL << true << 0LL << false << true;
        QTest::newRow("publisher") << "出版社"
                                   << "青梧文艺" << 2LL << true << 4LL << false << true;
        QTest::newRow("book number whole") << "图书号"
                                           << "07" << 0LL << true << 7LL << false << true;
        // Compared whole, '7' is not '07'. The lookup still counts as indexed, since that depends
        // on the field and not on whether a book is found.
        QTest::newRow("book number is not a substring") << "图书号"
                                                        << "7" << 0LL << true << 0LL << false << true;
    }
    void findsTheSameBooksWithAndWithoutTheIndex()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(qint64, from);
        QFETCH(bool, forward);
        QFETCH(qint64, expected);
        QFETCH(bool, wrapped);
        QFETCH(bool, indexed);
        TempData temp;
        const QString path = makeFile(temp, QStringLiteral("books.db"));
        const QString plain = withoutIndex(temp, path);
        for (const QString &file : {path, plain}) {
            SqliteDatabase db(file, Database::OpenMode::ReadOnly);
            BookSearch search(db);
            const bool hasIndex = file == path;
            // Book numbers are looked up without the search index, so they stay indexed on the
            // stripped copy; the other fields fall back to a scan there.
            QCOMPARE(search.indexed(field, text), indexed && (hasIndex || field == QStringLiteral("图书号")));
            // Keys start at 1, so 0 is free to mean no current book here and no match in the
            // comparison below.
            const auto result = search.find(field, text, from ? std::optional<std::int64_t>(from) : std::nullopt,
                                            forward ? Direction::Forward : Direction::Backward);
            QCOMPARE(result.key.value_or(0), expected);
            QCOMPARE(result.wrapped, wrapped);
            QVERIFY(!result.cancelled);
            // Its statements are kept: another find between leaves this one's answer as it was.
            search.find(QStringLiteral("作者"), QStringLiteral("易"), 3, Direction::Backward);
            // The find in between was a backward scan on the author field from key 3, so a
            // leftover binding, direction or position in a kept statement would show up here.
            const auto again = search.find(field, text, from ? std::optional<std::int64_t>(from) : std::nullopt,
                                           forward ? Direction::Forward : Direction::Backward);
            QCOMPARE(again.key.value_or(0), expected);
            QCOMPARE(again.wrapped, wrapped);
        }
    }

    // The triggers keep the index with every write: a new title is found, an old one not.
    void indexFollowsInsertsUpdatesAndDeletes()
    {
        TempData temp;
        const QString path = makeFile(temp, QStringLiteral("books.db"));
        SqliteDatabase db(path, Database::OpenMode::ReadWrite);
        db.exec(QStringLiteral(R"sql(UPDATE "图书记录表" SET "图书名称" = '园林小品与实践' WHERE rowid = 3)sql"));
        db.exec(QStringLiteral(R"sql(DELETE FROM "图书记录表" WHERE rowid = 1)sql"));
        // No rowid is given, so SQLite takes one more than the largest present. That is 11,
        // because key 10 is still there; the deleted key 1 is not reused.
        db.exec(QStringLiteral(R"sql(INSERT INTO "图书记录表" ("图书名称", "作者") VALUES ('航海故事导读', '新作者'))sql"));
        BookSearch search(db);
        // Makes sure the index is in use, or the finds below could pass by scanning and prove
        // nothing about the triggers.
        QVERIFY(search.indexed(QStringLiteral("图书名称"), QStringLiteral("园林小品")));
        QCOMPARE(search.find("图书名称", "园林小品", std::nullopt, Direction::Forward).key.value_or(0), 3);
        QVERIFY(!search.find("图书名称", "江南园林", std::nullopt, Direction::Forward).key);
        QCOMPARE(search.find("图书名称", "家常菜", std::nullopt, Direction::Forward).key.value_or(0), 9); // 1 is gone
        // Book 10 has a title ending in the first two of these characters, so only the complete
        // three pick out the new row.
        QCOMPARE(search.find("图书名称", "故事导", std::nullopt, Direction::Forward).key.value_or(0), 11);
        QCOMPARE(search.find("作者", "新作者", std::nullopt, Direction::Forward).key.value_or(0), 11);
        // An index whose triggers are gone is not trusted: the search scans instead.
        db.exec(QStringLiteral(R"sql(DROP TRIGGER "图书记录表_检索_改")sql"));
        // A new search object, so that it meets the table with the trigger already dropped. The
        // answer must still be 3, now by scanning.
        BookSearch untrusted(db);
        QVERIFY(!untrusted.indexed(QStringLiteral("图书名称"), QStringLiteral("园林小品")));
        QCOMPARE(untrusted.find("图书名称", "园林小品", std::nullopt, Direction::Forward).key.value_or(0), 3);
    }

    // A scan (here of two characters, which trigrams cannot look up) reports its progress
    // between chunks and stops when asked.
    void scanReportsProgressAndCanBeCancelled()
    {
        TempData temp;
        // Three full chunks and ten rows more, so a search without a match has to pass at least
        // three chunk boundaries.
        const QString path = temp.makeBookDatabase(3 * BookSearch::scanChunk + 10);
        SqliteDatabase db(path, Database::OpenMode::ReadOnly);
        BookSearch search(db);
        QList<std::int64_t> seen;
        // Returning false cancels, so progress that ran beyond its total would end the search and
        // fail the check on cancelled below.
        auto all = search.find("作者", "无此", std::nullopt, Direction::Forward, [&](std::int64_t done, std::int64_t total) {
            seen << done;
            return done <= total;
        });
        QVERIFY(!all.key && !all.cancelled);
        QVERIFY2(seen.size() >= 3, qPrintable(QString::number(seen.size())));
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        int calls = 0;
        // The first call returns true and the second false. The count must then be exactly 2: no
        // further chunk is reported after the stop.
        auto stopped = search.find("作者", "无此", std::nullopt, Direction::Forward, [&](std::int64_t, std::int64_t) {
            return ++calls < 2;
        });
        QVERIFY(stopped.cancelled && !stopped.key);
        QCOMPARE(calls, 2);

        // Two books far apart, found each way across the chunks by the same search: the chunk
        // at either end of the table and the way round past it.
        const qint64 last = 3 * BookSearch::scanChunk + 10;
        {
            // The searching connection is read-only, so a second one writes. The block closes it
            // and its statement before the finds that follow, which must see the change through
            // the search object already used.
            SqliteDatabase writer(path, Database::OpenMode::ReadWrite);
            Statement mark = writer.prepare(QStringLiteral(R"sql(UPDATE "图书记录表" SET "作者" = '远方' WHERE rowid IN (?1, ?2))sql"));
            // The marked books are one row in from each end, which leaves keys 1 and last free as
            // starting points outside them.
            mark.bind(1, qint64(2)).bind(2, last - 1);
            mark.step();
        }
        struct Case {
            qint64 from;
            Direction direction;
            qint64 found;
            bool wrapped;
        };
        // From 2 forward the other book is reached without wrapping, from last - 1 forward only by
        // way of the end. Starting at last or at 1 there is nothing left on that side, so the
        // search must wrap at once.
        for (const Case &c : {Case{2, Direction::Forward, last - 1, false}, Case{last - 1, Direction::Forward, 2, true},
                              Case{last, Direction::Forward, 2, true}, Case{2, Direction::Backward, last - 1, true},
                              Case{last - 1, Direction::Backward, 2, false}, Case{1, Direction::Backward, last - 1, true}}) {
            const auto r = search.find("作者", "远方", c.from, c.direction);
            QCOMPARE(r.key.value_or(0), c.found);
            QCOMPARE(r.wrapped, c.wrapped);
        }
    }

    // A scan of many chunks lets go of the file between them: another program's fold of the
    // log goes all the way back meanwhile, so a long find never holds the log back.
    void aLongScanLetsGoOfTheFileBetweenChunks()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(3 * BookSearch::scanChunk + 10);
        SqliteDatabase db(path, Database::OpenMode::ReadOnly);
        BookSearch search(db);
        QStringList folds;
        // The callback runs between chunks while the find is still under way, which is when the
        // file has to be free.
        const auto found = search.find("作者", "无此", std::nullopt, Direction::Forward, [&](std::int64_t, std::int64_t) {
            QProcess other;
            // Needs the sqlite3 command-line program on the path. The update puts something in the
            // log for the checkpoint to fold, and -bail stops before the checkpoint if the update
            // fails; the output is then empty and the comparison below fails.
            other.start(QStringLiteral("sqlite3"),
                        {QStringLiteral("-bail"), path,
                         QStringLiteral(R"sql(UPDATE "图书记录表" SET "作者" = "作者" || '甲' WHERE rowid = 1;
                                              PRAGMA wal_checkpoint(TRUNCATE);)sql")});
            other.waitForFinished(30000);
            folds << QString::fromUtf8(other.readAllStandardOutput()).trimmed();
            return true;
        });
        QVERIFY(!found.key && !found.cancelled);
        // Without a minimum number of folds, the loop below would pass on an empty list.
        QVERIFY2(folds.size() >= 3, qPrintable(folds.join(QLatin1Char(' '))));
        for (const QString &fold : folds)
            QCOMPARE(fold, QStringLiteral("0|0|0")); // not busy, the log empty: nothing was held
    }
};

VANTREL_TEST(BookSearchTest);
#include "tst_booksearch.moc"
