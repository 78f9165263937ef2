#include "SheetBooks.h"
#include "TempData.h"
#include "TestEngines.h"
#include "TestMain.h"
#include "ThrownError.h"

#include "core/Error.h"
#include "data/BookCursor.h"
#include "data/BookSchema.h"
#include "data/BookWriter.h"
#include "data/Database.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <memory>

using namespace vantrel;

namespace {

QString importer() { return QString::fromLocal8Bit(VANTREL_IMPORT); }

// A sheet of `count` books numbered PREFIX0001 on.
QString sheet(TempData &data, const QString &prefix, int count)
{
    const QString path = data.dir() + QStringLiteral("/%1.csv").arg(prefix);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    QByteArray bytes = QStringLiteral("图书号,图书名称,图书数量\n").toUtf8();
    for (int i = 1; i <= count; ++i)
        bytes += QStringLiteral("%1%2,书%1%2,%3\n").arg(prefix).arg(i, 4, 10, QChar(u'0')).arg(i).toUtf8();
    f.write(bytes);
    return path;
}

qint64 number(Database &db, const QString &sql, const QString &parameter = QString())
{
    Statement st = db.prepare(sql);
    if (!parameter.isNull())
        st.bind(1, parameter);
    st.step();
    return st.int64(0);
}

// The history's triggers as a file made before the pause has them: recording every row.
void withoutPause(const QString &file)
{
    auto db = Database::open(file, Database::OpenMode::ReadWrite);
    Database::Transaction tx(*db);
    QStringList triggers;
    {
        Statement st = db->prepare(QStringLiteral("SELECT name, sql FROM sqlite_schema WHERE type = 'trigger' AND name LIKE '图书修改记录%'"));
        while (st.step()) {
            triggers << QStringLiteral("DROP TRIGGER \"%1\"").arg(st.text(0))
                     << st.text(1).replace(QStringLiteral(R"sql( WHEN NOT EXISTS (SELECT 1 FROM "图书修改记录_暂停"))sql"), QString());
        }
    }
    QCOMPARE(triggers.size(), 6);
    for (const QString &sql : triggers) {
        QVERIFY(!sql.contains(QStringLiteral("暂停")));
        db->exec(sql);
    }
    db->exec(QStringLiteral(R"sql(DROP TABLE "图书修改记录_暂停")sql"));
    tx.commit();
}

} // namespace

// Two clerks appending spreadsheets into one book list at the same moment, and a clerk saving
// while a load runs, on both engines: every book stored once, the counter and the history right.
class AppendsTogetherTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TestEngines::addRows(); }
    void init() { TestEngines::select(); }
    void cleanup() { TestEngines::reset(); }

    // Both imports are let go at once by a writer that held the list while they started: the
    // second waits its turn and then finds the list as the first left it.
    void twoImportsAtOnceBothGoIn_data()
    {
        QTest::addColumn<bool>("olderFile");
        QTest::newRow("history paused by a row") << false;
        // Its triggers lack the pause: the first load makes them anew, once, and the other
        // import's connection, which knew the schema before, still goes in after it.
        QTest::newRow("a file whose triggers came before the pause") << true;
    }
    void twoImportsAtOnceBothGoIn()
    {
        QFETCH(bool, olderFile);
        if (olderFile && TestEngines::onServer())
            QSKIP("a server's bulk load never changed its schema");
        TempData data;
        const QString list = SheetBooks::make(data, SheetBooks::tricky());
        if (olderFile)
            withoutPause(list);
        const int perFile = 1500;
        const QString first = sheet(data, QStringLiteral("A"), perFile), second = sheet(data, QStringLiteral("B"), perFile);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        const qint64 linesBefore = [&] {
            auto db = Database::open(list, Database::OpenMode::ReadOnly);
            return number(*db, QStringLiteral(R"sql(SELECT count(*) FROM "图书修改记录")sql"));
        }();

        std::vector<std::unique_ptr<QProcess>> imports;
        {
            auto holder = Database::open(list, Database::OpenMode::ReadWrite);
            Database::Transaction hold(*holder);
            BookSchema::rowCountHeld(*holder); // the lock a load takes: both imports queue behind it
            for (const QString &file : {first, second}) {
                auto &p = imports.emplace_back(std::make_unique<QProcess>());
                p->start(importer(), {file, QStringLiteral("--append"), QStringLiteral("--to"), list});
                QVERIFY(p->waitForStarted());
            }
            QTest::qWait(1500); // both have opened the list and wait for the lock
            hold.commit();
        }
        for (auto &p : imports) {
            QVERIFY(p->waitForFinished(120000));
            const QString err = QString::fromUtf8(p->readAllStandardError());
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, qPrintable(err));
            QVERIFY2(QString::fromUtf8(p->readAllStandardOutput()).contains(QStringLiteral("已导入 %1 本图书").arg(perFile)),
                     qPrintable(err));
        }

        auto db = Database::open(list, Database::OpenMode::ReadOnly);
        const qint64 total = SheetBooks::tricky().size() + 2 * perFile;
        QCOMPARE(number(*db, QStringLiteral(R"sql(SELECT count(*) FROM "图书记录表")sql")), total);
        QCOMPARE(number(*db, QStringLiteral(R"sql(SELECT count(DISTINCT "图书号") FROM "图书记录表")sql")), total);
        QCOMPARE(number(*db, QStringLiteral(R"sql(SELECT "行数" FROM "图书记录表_行数")sql")), total);
        QCOMPARE(BookSchema::rowCount(*db), total);
        // One line for each load, none per book.
        const QString loadLine = QStringLiteral("一次写入 %1 本图书，未逐本记录。").arg(perFile);
        QCOMPARE(number(*db, QStringLiteral(R"sql(SELECT count(*) FROM "图书修改记录" WHERE "新值" = ?1 AND "记录号" = 0)sql"), loadLine),
                 qint64(2));
        QCOMPARE(number(*db, QStringLiteral(R"sql(SELECT count(*) FROM "图书修改记录")sql")), linesBefore + 2);

        // The triggers record again, for another program too.
        TestEngines::outside(list, QStringLiteral(R"sql(UPDATE "图书记录表" SET "图书数量" = 77 WHERE "图书号" = 'B0007')sql"));
        TestEngines::outside(list, QStringLiteral(R"sql(DELETE FROM "图书记录表" WHERE "图书号" = 'A0003')sql"));
        QCOMPARE(number(*db, QStringLiteral(R"sql(SELECT count(*) FROM "图书修改记录" WHERE "操作" = '修改' AND "图书号" = 'B0007' AND "列名" = '图书数量')sql")),
                 qint64(1));
        QCOMPARE(number(*db, QStringLiteral(R"sql(SELECT count(*) FROM "图书修改记录" WHERE "操作" = '删除' AND "图书号" = ?1)sql"),
                        QStringLiteral("A0003")),
                 qint64(BookSchema::columns().size()));
        QCOMPARE(number(*db, QStringLiteral(R"sql(SELECT "行数" FROM "图书记录表_行数")sql")), total - 1);
        if (!TestEngines::onServer())
            QCOMPARE(number(*db, QStringLiteral(R"sql(SELECT count(*) FROM sqlite_schema WHERE type = 'trigger'
                AND name LIKE '图书修改记录%' AND instr(sql, '"图书修改记录_暂停"') > 0)sql")),
                     qint64(3));
    }

    // A clerk's save while a load holds the list waits for it, and past its time says the list
    // is busy (never an engine's code); once the load is in, the same save goes through and is
    // recorded.
    void aClerksSaveWhileALoadRuns()
    {
        TempData data;
        const QString list = SheetBooks::make(data, SheetBooks::tricky());
        BookCursor clerk(list, BookSchema::table(), 300);
        QVERIFY(clerk.moveFirst());
        const std::vector<std::pair<int, QString>> newBook{{0, QStringLiteral("C1")}, {1, QStringLiteral("店员的新书")}};
        {
            auto loading = Database::open(list, Database::OpenMode::ReadWrite);
            BookWriter writer(*loading);
            writer.insert({QStringLiteral("L1"), QStringLiteral("载入的书"), QVariant(), QVariant(), QVariant(), QVariant(),
                           QVariant(), QVariant(), QVariant()});
            QCOMPARE(thrownNumber([&] { clerk.saveAsNew(newBook); }), int(ErrorCatalog::Busy));
            writer.commit();
        }
        clerk.saveAsNew(newBook);
        auto db = Database::open(list, Database::OpenMode::ReadOnly);
        QCOMPARE(number(*db, QStringLiteral(R"sql(SELECT count(*) FROM "图书记录表" WHERE "图书号" IN ('L1', 'C1'))sql")), qint64(2));
        QCOMPARE(number(*db, QStringLiteral(R"sql(SELECT count(*) FROM "图书修改记录" WHERE "图书号" = ?1 AND "操作" = '新增' AND "列名" = '图书名称')sql"),
                        QStringLiteral("C1")),
                 qint64(1));
        QCOMPARE(BookSchema::rowCount(*db), qint64(SheetBooks::tricky().size() + 2));
    }
};

VANTREL_TEST(AppendsTogetherTest);
#include "tst_appendstogether.moc"
