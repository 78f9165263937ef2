/*
 * Tests the data side of the report in the order a report uses it: connection string text is split
 * into keys, the connection maps it to a file, the environment opens that file, and the command
 * reads rows. Tests that touch a file make their own TempData first, so they share no state and
 * can run alone. Failures are tested by error number and by what the message names, successes
 * against rows whose values follow from their position.
 */
#include "ReportFixture.h"
#include "TestMain.h"
#include "TempData.h"

#include "data/BookSchema.h"
#include "data/Command1.h"
#include "data/Connection1.h"
#include "data/ConnectionString.h"
#include "data/DataEnvironment1.h"
#include "data/SqliteDatabase.h"
#include "core/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace vantrel;
using reportfixture::pageVisits;

// The report environment: its connection string, its connection and the command's rows.
class ReportEnvironmentTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this slot before the test of the same name, which then runs once per row.
    // Lookup keys are written in a different case from the text in several rows, so a match that
    // depends on case fails here.
    void parsesConnectionStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        const QString design = QString::fromLatin1(Connection1::designConnectionString);
        QTest::newRow("design provider") << design << "provider"
                                         << "Microsoft.Jet.OLEDB.3.51";
        QTest::newRow("design security") << design << "PERSIST SECURITY INFO"
                                         << "False";
        QTest::newRow("design source") << design << "data source"
                                       << "E:\\VB\\wssdk97.mdb";
        // Inside quotes a semicolon does not end the pair and an equals sign does not start a
        // value, so the value is a;b=c.db without its quotes.
        QTest::newRow("double-quoted ; and =") << "Data Source=\"a;b=c.db\";X=1"
                                               << "Data Source"
                                               << "a;b=c.db";
        // Two single quotes inside a single-quoted value stand for one, so it''s.db reads as
        // it's.db and the value does not end early.
        QTest::newRow("single-quoted, doubled quote") << "Data Source='it''s.db'"
                                                      << "data source"
                                                      << "it's.db";
        // Blanks are dropped around the key and around the value, and the lone blank after the
        // last semicolon must not count as a pair without an equals sign.
        QTest::newRow("spaces trimmed") << "  Provider =  P1 ; "
                                        << "provider"
                                        << "P1";
        // Mode and mode are one key, so the second assignment replaces the first.
        QTest::newRow("last of twice wins") << "Mode=Read;mode=Share Deny None"
                                            << "MODE"
                                            << "Share Deny None";
        // The null QString marks a key that must be absent; the test reads that from isNull().
        QTest::newRow("absent") << "Provider=P"
                                << "Data Source" << QString();
    }
    void parsesConnectionStrings()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const ConnectionString parsed = ConnectionString::parse(text);
        QCOMPARE(parsed.value(key), value);
        // QCOMPARE treats a null and an empty QString as equal, so the line above cannot tell an
        // absent key from one with an empty value. This one can.
        QCOMPARE(parsed.contains(key), !value.isNull());
    }

    void refusesMalformedConnectionStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no equals") << "Provider";
        QTest::newRow("empty key") << "=x;";
        QTest::newRow("unclosed quote") << "Data Source=\"abc";
        // Once the closing quote is read only the end of the pair may follow, so the b makes the
        // whole string malformed.
        QTest::newRow("text after quote") << "Data Source=\"a\"b;";
    }
    void refusesMalformedConnectionStrings()
    {
        QFETCH(QString, text);
        try {
            ConnectionString::parse(text);
            QFAIL("parsed");
        } catch (const Error &e) {
            QCOMPARE(e.number(), int(ErrorCatalog::MalformedConnectionString));
            // The message has to quote the full input, so that a user can see which string was
            // refused.
            QVERIFY(e.text().contains(text));
        }
    }

    void connectionKeepsItsSettingsAndMapsTheFile()
    {
        TempData data;
        Connection1 connection;
        QCOMPARE(connection.connectionString(),
                 QStringLiteral("Provider=Microsoft.Jet.OLEDB.3.51;Persist Security Info=False;"
                                "Data Source=E:\\VB\\wssdk97.mdb;"));
        QCOMPARE(connection.provider(), QStringLiteral("Microsoft.Jet.OLEDB.3.51"));
        QVERIFY(!connection.persistSecurityInfo());
        // Nothing here hands the temporary path to the connection. The string still names the E:
        // path while filePath() gives the mapped one, so the two must be kept apart.
        QCOMPARE(connection.filePath(), data.databasePath());
        QCOMPARE(Connection1::connectionTimeoutSeconds, 15);
        QCOMPARE(Connection1::commandTimeoutSeconds, 30);
    }

    void openingFailuresCreateNothing()
    {
        TempData data;
        DataEnvironment1 env;
        try {
            env.open();
            QFAIL("opened a missing file");
        } catch (const Error &e) {
            QCOMPARE(e.number(), int(ErrorCatalog::FileNotFound));
            QVERIFY(e.text().contains(data.databasePath()));
        }
        // SQLite by default creates a file that is missing, so a wrong path could turn into an
        // empty database. The failed open must leave nothing on disk.
        QVERIFY(!QFileInfo::exists(data.databasePath()));
        QVERIFY(!env.Connection1().isOpen());

        // A database without the book table.
        QDir().mkpath(QFileInfo(data.databasePath()).absolutePath());
        {
            // The block closes this connection before the environment opens the file. Creating a
            // table makes SQLite write a real database, so the next failure is about the missing
            // table and not the file.
            SqliteDatabase db(data.databasePath(), Database::OpenMode::Create);
            db.exec(QStringLiteral("CREATE TABLE x (a)"));
        }
        try {
            // The same environment is used again: an earlier failed open must not keep a later one
            // from reporting its own error.
            env.open();
            QFAIL("no book table");
        } catch (const Error &e) {
            QCOMPARE(e.number(), int(ErrorCatalog::TableMissing));
            QVERIFY(e.text().contains(QStringLiteral("图书记录表")));
        }
        QVERIFY(!env.Connection1().isOpen());
    }

    void missingBoundColumnIsNamed()
    {
        TempData data;
        const QString path = data.makeBookDatabase(2);
        // Both drops must come before the ALTER TABLE, since SQLite refuses to drop a column that
        // a trigger still names.
        TempData::dropSearchIndex(path); // its triggers name the column, as the history's do
        TempData::dropHistory(path);
        {
            SqliteDatabase db(path, Database::OpenMode::ReadWrite);
            db.exec(QStringLiteral("ALTER TABLE \"图书记录表\" DROP COLUMN \"作者\""));
        }
        DataEnvironment1 env;
        try {
            // The table itself is there, so only the check of the requested fields can fail, and
            // the message must name the field that is gone.
            env.open({QStringLiteral("图书号"), QStringLiteral("作者")});
            QFAIL("opened without the column");
        } catch (const Error &e) {
            QCOMPARE(e.number(), int(ErrorCatalog::ColumnMissing));
            QVERIFY(e.text().contains(QStringLiteral("作者")));
        }
    }

    void commandYieldsEveryRowWithAllColumnsInOrder()
    {
        TempData data;
        data.makeBookDatabase(5);
        DataEnvironment1 env;
        env.open();
        Command1 &command = env.Command1();
        // The command text keeps its backquotes, while tableName() gives the bare name.
        QCOMPARE(command.commandText(), QStringLiteral("`图书记录表`"));
        QCOMPARE(command.tableName(), QStringLiteral("图书记录表"));
        QCOMPARE(command.fields(),
                 (QStringList{"图书号", "图书名称", "图书封面", "作者", "出版社", "图书定价", "图书数量", "图书类别",
                              "内容简介"}));
        QCOMPARE(command.recordCount(), 5);
        auto rows = command.rsCommand1();
        QCOMPARE(rows.fieldCount(), 9);
        int n = 0;
        while (rows.next()) {
            ++n;
            // The number is padded to two digits, so the third row must read 03 and its price 13,
            // which ties each value to its place in the stream.
            QCOMPARE(rows.text(0), QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')));
            QCOMPARE(rows.text(5), QString::number(10 + n)); // a number prints plainly
            QCOMPARE(rows.text(8), QStringLiteral("第一行\n第二行%1").arg(n));
        }
        // Without this count a stream that ended early, or gave no rows at all, would pass the
        // loop unnoticed.
        QCOMPARE(n, 5);
    }

    void valuesPrintAsDelivered_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << QVariant(qint64(45)) << "45";
        QTest::newRow("real") << QVariant(45.5) << "45.5";
        // A real without a fraction prints with no decimal point, so 45.0 and the integer 45 look
        // the same.
        QTest::newRow("whole real") << QVariant(45.0) << "45";
        QTest::newRow("bytes") << QVariant(QByteArray("c01.jpg")) << "c01.jpg";
        QTest::newRow("null") << QVariant() << "";
        QTest::newRow("text") << QVariant(QStringLiteral("大专教材")) << "大专教材";
    }
    void valuesPrintAsDelivered()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(BookSchema::text(value), text);
    }

    // Pages are fetched by position, in any order, over a table whose rowids have gaps.
    void fetchByPositionMatchesTheStreamInAnyOrder()
    {
        TempData data;
        const QString path = data.makeBookDatabase(500);
        {
            SqliteDatabase db(path, Database::OpenMode::ReadWrite);
            // After this a row's position no longer follows from its rowid: with 3 deleted, rowids
            // 1, 2, 4 are at positions 0, 1, 2. A fetch that computed rowids from positions would
            // return wrong rows.
            db.exec(QStringLiteral("DELETE FROM \"图书记录表\" WHERE rowid % 7 = 3 OR rowid BETWEEN 200 AND 260"));
        }
        DataEnvironment1 env;
        const QStringList fields{QStringLiteral("图书号"), QStringLiteral("作者")};
        env.open(fields);
        Command1 &command = env.Command1();
        QList<QStringList> all;
        auto rows = command.rsCommand1(fields);
        while (rows.next())
            all.append({rows.text(0), rows.text(1)});
        QCOMPARE(command.recordCount(), all.size());

        // The single pass is the reference for each page. mid() returns a shorter list when fewer
        // than count rows remain, so fetch() must stop at the end in the same way.
        for (const auto &[position, count] : pageVisits(all.size())) {
            const auto page = command.fetch(position, count, fields);
            const auto expected = all.mid(position, count);
            QCOMPARE(page, expected);
        }
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output is included below, after the class it
// needs to see.
VANTREL_TEST(ReportEnvironmentTest);
#include "tst_reportenvironment.moc"
