/*
 * Checks that a value or parameter number SQLite will not bind ends in an EngineError and leaves
 * the table empty. Both data rows run against a fresh database, first with text and then with a
 * blob, resetting the statement in between so that it can be bound again.
 */
#include "TestMain.h"
#include "TempData.h"
#include "ThrownError.h"

#include "core/ErrorCatalog.h"
#include "data/SqliteDatabase.h"

#include <QTest>

#include <sqlite3.h>

using namespace vantrel;

// A value SQLite refuses to bind fails the statement instead of running it with NULL in its
// place.
class SqliteStatementTest : public QObject {
    Q_OBJECT
private slots:
    void refusedBindingFailsTheStatement_data()
    {
        QTest::addColumn<int>("parameter");
        QTest::addColumn<int>("length");
        QTest::newRow("longer than the connection takes") << 1 << 2000;
        QTest::newRow("no such parameter") << 2 << 10;
    }
    void refusedBindingFailsTheStatement()
    {
        QFETCH(int, parameter);
        QFETCH(int, length);
        TempData data;
        const QString path = data.dir() + QStringLiteral("/bind.db");
        SqliteDatabase db(path, Database::OpenMode::Create);
        db.exec(QStringLiteral("CREATE TABLE t (v TEXT)"));
        // Set after the table exists and for this connection alone. 2000 letters exceed 1000
        // bytes; 10 do not, so that row can fail only by its parameter number.
        sqlite3_limit(db.handle(), SQLITE_LIMIT_LENGTH, 1000);
        auto insert = db.prepare(QStringLiteral("INSERT INTO t VALUES (?1)"));
        const QString value(length, QLatin1Char('x'));
        for (const QVariant &v : {QVariant(value), QVariant(value.toUtf8())}) {
            QCOMPARE(thrownNumber([&] {
                         insert.bind(parameter, v);
                         insert.step();
                     }),
                     int(ErrorCatalog::EngineError));
            insert.reset();
        }
        // count(*) also counts rows holding NULL, so a NULL stored in place of the refused value
        // would show here.
        auto count = db.prepare(QStringLiteral("SELECT count(*) FROM t"));
        QVERIFY(count.step());
        QCOMPARE(count.int64(0), 0);
    }
};

VANTREL_TEST(SqliteStatementTest);
#include "tst_sqlitestatement.moc"
