#include "TestMain.h"
#include "TempData.h"
#include "TestEngines.h"

#include "data/BookSearch.h"
#include "data/Database.h"

#include <QTest>

using namespace vantrel;
using Direction = BookSearch::Direction;

// The same search on each engine the program runs on: on a server it scans there, in chunks.
class BookSearchEnginesTest : public QObject {
    Q_OBJECT
    // The book number of the book a search found.
    static QString numberOf(Database &db, std::optional<std::int64_t> key)
    {
        if (!key)
            return QString();
        auto st = db.prepare(QStringLiteral(R"sql(SELECT "图书号" FROM "图书记录表" WHERE %1 = ?1)sql").arg(db.sql().key));
        st.bind(1, qint64(*key));
        return st.step() ? st.text(0) : QStringLiteral("<none>");
    }
private slots:
    void initTestCase_data() { TestEngines::addRows(); }
    void init() { TestEngines::select(); }
    void cleanup() { TestEngines::reset(); }

    void findsNextPreviousAndWraps()
    {
        TempData temp;
        const QString location = temp.makeBookDatabase(30); // 测试图书1 .. 测试图书30
        const auto db = Database::open(location, Database::OpenMode::ReadOnly);
        BookSearch search(*db);
        QCOMPARE(search.indexed(QStringLiteral("图书名称"), QStringLiteral("测试图书2")), !TestEngines::onServer());
        auto first = search.find("图书名称", "图书2", std::nullopt, Direction::Forward);
        QCOMPARE(numberOf(*db, first.key), QStringLiteral("02"));
        auto next = search.find("图书名称", "图书2", first.key, Direction::Forward);
        QCOMPARE(numberOf(*db, next.key), QStringLiteral("20"));
        auto last = search.find("图书名称", "图书2", first.key, Direction::Backward);
        QCOMPARE(numberOf(*db, last.key), QStringLiteral("29"));
        QVERIFY(last.wrapped);
        auto author = search.find("作者", "作者17", std::nullopt, Direction::Forward);
        QCOMPARE(numberOf(*db, author.key), QStringLiteral("17"));
        auto number = search.find("图书号", "25", std::nullopt, Direction::Forward);
        QCOMPARE(numberOf(*db, number.key), QStringLiteral("25"));
        QVERIFY(!search.find("出版社", "没有这家", first.key, Direction::Forward).key);
    }

    // A scan folds only where folding can change the answer: ASCII letters on both engines,
    // and on a server whatever its lower() folds; text without letters is matched as it is.
    void scanFoldsWhatEachEngineFolds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("onFile");   // found on a file
        QTest::addColumn<bool>("onServer"); // found on a server
        QTest::newRow("ASCII, other case") << "gUIDE" << true << true;
        QTest::newRow("beyond ASCII, other case") << "é" << false << true;
        QTest::newRow("beyond ASCII, same case") << "É" << true << true;
        QTest::newRow("mixed, only ASCII in other case") << "ÉTÉ gUIDE" << true << true;
        QTest::newRow("no letters") << "6.0（第" << true << true;
        QTest::newRow("no letters, not there") << "6.0（第二" << false << false;
    }
    void scanFoldsWhatEachEngineFolds()
    {
        QFETCH(QString, text);
        QFETCH(bool, onFile);
        QFETCH(bool, onServer);
        TempData temp;
        const QString location = temp.makeBookDatabase(3);
        {
            const auto db = Database::open(location, Database::OpenMode::ReadWrite);
            auto st = db->prepare(QStringLiteral(R"sql(UPDATE "图书记录表" SET "图书名称" = ?1 WHERE "图书号" = '02')sql"));
            st.bind(1, QStringLiteral("ÉTÉ Guide 6.0（第一版）"));
            st.step();
        }
        if (!TestEngines::onServer())
            TempData::dropSearchIndex(location); // the scan, not the file's trigram index
        const auto db = Database::open(location, Database::OpenMode::ReadOnly);
        BookSearch search(*db);
        QVERIFY(!search.indexed(QStringLiteral("图书名称"), text));
        const auto found = search.find(QStringLiteral("图书名称"), text, std::nullopt, Direction::Forward);
        QCOMPARE(numberOf(*db, found.key), (TestEngines::onServer() ? onServer : onFile) ? QStringLiteral("02") : QString());
    }
};

VANTREL_TEST(BookSearchEnginesTest);
#include "tst_booksearchengines.moc"
