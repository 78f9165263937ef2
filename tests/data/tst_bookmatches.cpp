#include "TestMain.h"
#include "TempData.h"
#include "TestEngines.h"

#include "data/BookMatches.h"
#include "data/BookSchema.h"
#include "data/BookSearch.h"
#include "data/Database.h"

#include <QTest>

using namespace vantrel;

// The find box's list of every match, on each engine, against the table read whole and matched
// here: through the index, by a scan of far-apart keys, capped, and cancelled.
class BookMatchesTest : public QObject {
    Q_OBJECT
    struct Expected {
        QList<std::int64_t> keys;
        QList<QStringList> rows;
    };
    // Every book whose field holds the text as the find box matches it: 图书号 whole, else a
    // substring with ASCII letters in either case.
    static Expected expected(Database &db, const QString &field, const QString &text)
    {
        Expected e;
        const QStringList columns = BookMatches::columns();
        QStringList quoted;
        for (const QString &c : columns)
            quoted.append(Database::quoteIdentifier(c));
        Statement all = db.prepare(QStringLiteral("SELECT %1, %2, %3 FROM \"图书记录表\" ORDER BY %1")
                                       .arg(db.sql().key, Database::quoteIdentifier(field), quoted.join(u',')));
        const auto fold = [](QString s) {
            for (QChar &c : s)
                if (c.unicode() < 128)
                    c = c.toLower();
            return s;
        };
        while (all.step()) {
            const QString value = all.text(1);
            const bool match = field == QStringLiteral("图书号") ? value == text : fold(value).contains(fold(text));
            if (!match)
                continue;
            e.keys.append(all.int64(0));
            QStringList row;
            for (int i = 0; i < columns.size(); ++i)
                row.append(BookSchema::text(all.value(2 + i)));
            e.rows.append(row);
        }
        return e;
    }
    // Through a search kept from one list to the next, as the record set keeps it.
    static std::pair<Expected, BookMatches::Outcome> listed(BookSearch &search, const QString &field, const QString &text,
                                                            std::int64_t cap = 10000, int stopAfterBatches = -1)
    {
        Expected got;
        int batches = 0;
        const auto outcome = BookMatches::list(search, field, text, cap, [&](const QList<BookMatches::Row> &rows) {
            for (const auto &row : rows) {
                got.keys.append(row.key);
                got.rows.append(row.values);
            }
            return ++batches != stopAfterBatches;
        });
        return {got, outcome};
    }

private slots:
    void initTestCase_data() { TestEngines::addRows(); }
    void init() { TestEngines::select(); }
    void cleanup() { TestEngines::reset(); }

    void listsWhatTheTableHolds_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("indexOnFile"); // SQLite's trigram index answers it
        QTest::newRow("title, three characters or more") << "图书名称"
                                                         << "图书1" << true;
        QTest::newRow("title, one character (a scan)") << "图书名称"
                                                       << "7" << false;
        QTest::newRow("author, ASCII in either case") << "作者"
                                                      << "wang" << true;
        QTest::newRow("publisher") << "出版社"
                                   << "出版社3" << true;
        QTest::newRow("number, whole") << "图书号"
                                       << "15" << true;
        QTest::newRow("number, not a part") << "图书号"
                                            << "1" << true;
        QTest::newRow("nothing matches") << "作者"
                                         << "没有这个人" << true;
    }
    void listsWhatTheTableHolds()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, indexOnFile);
        TempData temp;
        const QString location = temp.makeBookDatabase(400);
        const auto db = Database::open(location, Database::OpenMode::ReadWrite);
        // Keys far apart, so a scan goes through several chunks; mixed-case ASCII authors.
        db->exec(QStringLiteral("UPDATE \"图书记录表\" SET \"作者\" = 'Wang' || %1 WHERE %1 % 5 = 0").arg(db->sql().key));
        if (!TestEngines::onServer())
            db->exec(QStringLiteral(R"sql(INSERT INTO "图书记录表" (rowid, "图书号", "图书名称", "作者", "出版社")
                                          VALUES (90000, '15', '远处的图书1', 'WANG', '出版社3'))sql"));
        QCOMPARE(BookSearch(*db).indexed(field, text), indexOnFile && (!TestEngines::onServer() || field == QStringLiteral("图书号")));
        const Expected want = expected(*db, field, text);
        BookSearch search(*db);
        for (int time = 0; time < 2; ++time) { // the second through the statements the first kept
            const auto [got, outcome] = listed(search, field, text);
            QCOMPARE(got.keys, want.keys);
            QCOMPARE(got.rows, want.rows);
            QCOMPARE(outcome.rows, want.keys.size());
            QVERIFY(!outcome.capped && !outcome.cancelled);
        }
    }

    // More matches than the cap: the first ones, and the outcome says it was cut; a batch that
    // says stop ends the list there.
    void capAndStop()
    {
        TempData temp;
        const auto db = Database::open(temp.makeBookDatabase(700), Database::OpenMode::ReadOnly);
        const Expected all = expected(*db, QStringLiteral("图书名称"), QStringLiteral("测试图书"));
        QCOMPARE(all.keys.size(), 700);
        // One search for all: a list cut short leaves its kept statement ready for the next.
        BookSearch search(*db);
        for (const QString &text : {QStringLiteral("测试图书"), QStringLiteral("书")}) { // index and scan
            const auto [got, outcome] = listed(search, QStringLiteral("图书名称"), text, 300);
            QCOMPARE(got.keys, all.keys.mid(0, 300));
            QVERIFY(outcome.capped);
            const auto [exact, whole] = listed(search, QStringLiteral("图书名称"), text, 700);
            QVERIFY(!whole.capped);
            QCOMPARE(exact.keys.size(), 700);
            const auto [part, stopped] = listed(search, QStringLiteral("图书名称"), text, 10000, 1);
            QVERIFY(stopped.cancelled);
            QVERIFY(part.keys.size() < 700 && part.keys == all.keys.mid(0, part.keys.size()));
            const auto [again, after] = listed(search, QStringLiteral("图书名称"), text, 700);
            QCOMPARE(again.keys, all.keys);
            QVERIFY(!after.capped && !after.cancelled);
        }
    }
};

VANTREL_TEST(BookMatchesTest);
#include "tst_bookmatches.moc"
