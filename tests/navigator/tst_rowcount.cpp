/*
 * Compares the kept row count with a real count(*) while rows come and go through the window and
 * through plain SQL, then breaks the counter and checks that the rows are counted instead. Both
 * helpers open a connection of their own for the call, and the writers work in inner blocks, so
 * their connections are closed before the next count is read.
 */
#include "TestMain.h"
#include "BookWindow.h"
#include "TempData.h"

#include "data/BookSchema.h"
#include "data/SqliteDatabase.h"
#include "navigator/RecordNavigator.h"

#include <QTest>

using namespace vantrel;

namespace {
qint64 counted(const QString &path)
{
    SqliteDatabase db(path, Database::OpenMode::ReadOnly);
    auto st = db.prepare(QStringLiteral(R"sql(SELECT count(*) FROM "图书记录表")sql"));
    st.step();
    return st.int64(0);
}
qint64 kept(const QString &path)
{
    SqliteDatabase db(path, Database::OpenMode::ReadOnly);
    return BookSchema::rowCount(db);
}
} // namespace

// The row count the report pages by comes from a counter the triggers keep; it must agree
// with the table whoever adds or deletes.
class RowCountTest : public QObject {
    Q_OBJECT
private slots:
    void counterFollowsEveryWriter()
    {
        TempData data;
        const QString path = data.makeBookDatabase(5);
        QCOMPARE(kept(path), 5);

        {
            BookWindow window;
            window.data->open();
            Recordset &rs = window.data->recordset();
            rs.addNew();
            window.type(QStringLiteral("图书号"), QStringLiteral("99"));
            window.data->updateRecord();
            rs.moveFirst();
            rs.deleteRecord();
            rs.moveNext();
            rs.deleteRecord();
            window.data->close();
        }
        // 5 rows, plus the added 99, minus the two deleted, leaves 4.
        QCOMPARE(counted(path), 4);
        QCOMPARE(kept(path), 4);

        {
            SqliteDatabase other(path, Database::OpenMode::ReadWrite);
            other.exec(QStringLiteral(R"sql(INSERT INTO "图书记录表" ("图书号") VALUES ('a'), ('b'), ('c'))sql"));
            other.exec(QStringLiteral(R"sql(DELETE FROM "图书记录表" WHERE "图书号" = 'a')sql"));
        }
        // 4 rows, plus three inserted in one statement, minus one: the counter has to follow rows,
        // not statements.
        QCOMPARE(kept(path), 6);
        {
            SqliteDatabase other(path, Database::OpenMode::ReadWrite);
            // SQLite does not use its shortcut for emptying a whole table when the table has
            // triggers, so the delete trigger still runs for each row.
            other.exec(QStringLiteral(R"sql(DELETE FROM "图书记录表")sql"));
        }
        QCOMPARE(kept(path), 0);
    }

    void fileWithoutTheCounterIsCounted()
    {
        TempData data;
        const QString path = data.makeBookDatabase(3);
        {
            // A file whose triggers are gone: the stale counter must not be believed.
            SqliteDatabase db(path, Database::OpenMode::ReadWrite);
            db.exec(QStringLiteral(R"sql(DROP TRIGGER "图书记录表_加行")sql"));
            db.exec(QStringLiteral(R"sql(INSERT INTO "图书记录表" ("图书号") VALUES ('x'))sql"));
        }
        // The insert went past the counter, which still stands at 3 while the table holds 4.
        QCOMPARE(kept(path), 4);
        {
            SqliteDatabase db(path, Database::OpenMode::ReadWrite);
            db.exec(QStringLiteral(R"sql(DROP TABLE "图书记录表_行数")sql"));
        }
        QCOMPARE(kept(path), 4);
    }
};

VANTREL_TEST(RowCountTest);
#include "tst_rowcount.moc"
