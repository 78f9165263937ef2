#include "TestMain.h"
#include "BookFile.h"
#include "AppFixture.h"
#include "ThrownError.h"

#include "app/Application.h"
#include "core/Error.h"
#include "data/SqliteDatabase.h"
#include "navigator/RecordNavigator.h"
#include "windows/Form2.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QTextCursor>

using namespace vantrel;
using BookFile::integrity;
using BookFile::stored;

// Values as they were: no silent cut of a long text, no number that is not one, and messages
// that quote a long value without becoming as long.
class ValuesTest : public QObject, private AppFixture {
    Q_OBJECT
private:
    QLineEdit *box(int i) { return qobject_cast<QLineEdit *>(app->form2().txtFields(i)); }
    void typeInto(int i, const QString &text)
    {
        box(i)->selectAll();
        box(i)->insert(text);
    }

private slots:
    void cleanup() { stopProgram(); }

    // A box without a design limit takes more than QLineEdit's default 32767 characters, and
    // a stored value that long is saved whole when another part of the book is edited.
    void longTextIsNeverCut()
    {
        startProgram(3);
        const QString longer = QString(40000, QChar(0x957F));
        {
            SqliteDatabase db(data->databasePath(), Database::OpenMode::ReadWrite);
            auto st = db.prepare(QStringLiteral("UPDATE \"图书记录表\" SET \"图书号\" = ?1 WHERE \"图书号\" = '02'"));
            st.bind(1, QStringLiteral("02") + longer);
            st.step();
        }
        app->DataWin();
        typeInto(0, QStringLiteral("01") + longer);
        QCOMPARE(box(0)->text().size(), 40002);
        app->form2().cmdUpdate_Click();
        QCOMPARE(stored(data->databasePath(), QStringLiteral("作者"), QStringLiteral("01") + longer).toString(),
                 QStringLiteral("作者1"));
        app->form2().Data1()->recordset().moveNext();
        QCOMPARE(box(0)->text().size(), 40002);
        typeInto(0, box(0)->text() + QStringLiteral("x"));
        app->form2().cmdUpdate_Click();
        QCOMPARE(stored(data->databasePath(), QStringLiteral("图书名称"), QStringLiteral("02") + longer + QStringLiteral("x")).toString(),
                 QStringLiteral("测试图书2"));
    }

    // The summary box shows CRLF, a lone CR, U+2028 and U+2029 as line breaks and NBSP as a
    // space; an edit changes only the text it touches, the rest stays as stored.
    void editedSummaryKeepsWhatWasNotTouched_data()
    {
        QTest::addColumn<QString>("inFile");
        QTest::addColumn<QList<int>>("edits");  // position and characters removed, in the box's text
        QTest::addColumn<QStringList>("typed"); // one per edit
        QTest::addColumn<QString>("expected");
        QTest::newRow("typed at the end") << QStringLiteral("第一行\r\n第二行") << QList<int>{7, 0} << QStringList{"。"}
                                          << QStringLiteral("第一行\r\n第二行。");
        QTest::newRow("typed among special characters")
            << QStringLiteral("甲\u00a0乙\u2028丙\u2029丁\r戊") << QList<int>{5, 0} << QStringList{"X"}
            << QStringLiteral("甲\u00a0乙\u2028丙X\u2029丁\r戊");
        QTest::newRow("two places far apart")
            << QStringLiteral("开头\r\n中间\u00a0部分\r\n结尾") << QList<int>{0, 2, 11, 0} << QStringList{"起首", "！"}
            << QStringLiteral("起首\r\n中间\u00a0部分\r\n结尾！");
        QTest::newRow("a kept line break deleted") << QStringLiteral("一\r\n二\r\n三") << QList<int>{1, 1} << QStringList{""}
                                                   << QStringLiteral("一二\r\n三");
        QTest::newRow("a typed line break") << QStringLiteral("一\r\n二") << QList<int>{3, 0} << QStringList{"\n三"}
                                            << QStringLiteral("一\r\n二\n三");
        QTest::newRow("typed and taken back") << QStringLiteral("一\r\n二\u00a0三") << QList<int>{1, 0, 1, 1}
                                              << QStringList{"x", ""} << QStringLiteral("一\r\n二\u00a0三");
        // A kept CR before a typed LF would read as one break: that CR is stored as the box showed it.
        QTest::newRow("typed LF after a kept CR") << QStringLiteral("甲\r乙\r\n丙") << QList<int>{2, 0} << QStringList{"\n"}
                                                  << QStringLiteral("甲\n\n乙\r\n丙");
        QTest::newRow("deleted between CR and LF") << QStringLiteral("甲\r乙\n丙\u00a0") << QList<int>{2, 1} << QStringList{""}
                                                   << QStringLiteral("甲\n\n丙\u00a0");
    }
    void editedSummaryKeepsWhatWasNotTouched()
    {
        QFETCH(QString, inFile);
        QFETCH(QList<int>, edits);
        QFETCH(QStringList, typed);
        QFETCH(QString, expected);
        startProgram(3);
        {
            SqliteDatabase db(data->databasePath(), Database::OpenMode::ReadWrite);
            auto st = db.prepare(QStringLiteral("UPDATE \"图书记录表\" SET \"内容简介\" = ?1 WHERE \"图书号\" = '01'"));
            st.bind(1, inFile);
            st.step();
        }
        app->DataWin();
        auto *summary = qobject_cast<QPlainTextEdit *>(app->form2().txtFields(8));
        QVERIFY(summary);
        QTextCursor cursor = summary->textCursor();
        for (qsizetype i = 0; i < typed.size(); ++i) {
            cursor.setPosition(edits[2 * i]);
            cursor.setPosition(edits[2 * i] + edits[2 * i + 1], QTextCursor::KeepAnchor);
            cursor.insertText(typed[i]);
        }
        typeInto(1, QStringLiteral("另一个书名")); // the book is saved in any case
        app->form2().cmdUpdate_Click();
        QCOMPARE(stored(data->databasePath(), QStringLiteral("图书名称"), QStringLiteral("01")).toString(),
                 QStringLiteral("另一个书名"));
        QCOMPARE(stored(data->databasePath(), QStringLiteral("内容简介"), QStringLiteral("01")).toString(), expected);
        QCOMPARE(integrity(data->databasePath()), QStringLiteral("ok"));
    }

    // Values the number columns cannot hold, whether the program sees it first (what SQLite
    // would take as infinity, a price of more digits than a double keeps, which would be stored
    // as another number: 9.223372036854776e18) or the table refuses it: one message, naming
    // what the column takes.
    void badNumbersAreRefused_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        const QString number = QStringLiteral("“图书定价”要填一个数，例如 45 或 32.5。");
        const QString whole = QStringLiteral("“图书数量”要填一个整数，例如 120。");
        QTest::addColumn<QString>("takes");
        QTest::newRow("price 1e999") << 5 << "1e999" << number;
        QTest::newRow("price -1E999") << 5 << "-1E999" << number;
        QTest::newRow("count 1e400") << 6 << "1e400" << whole;
        QTest::newRow("full-width") << 5 << "１ｅ９９９" << number;
        QTest::newRow("price text") << 5 << "abc" << number;
        QTest::newRow("count fraction") << 6 << "1.5" << whole;
        QTest::newRow("price of 19 digits") << 5 << "9223372036854775808" << number;
        QTest::newRow("price of 16 digits") << 5 << "-0.1234567890123456" << number;
    }
    void badNumbersAreRefused()
    {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QString, takes);
        startProgram(3);
        app->DataWin();
        const QString column = field == 5 ? QStringLiteral("图书定价") : QStringLiteral("图书数量");
        const QVariant before = stored(data->databasePath(), column, QStringLiteral("01"));
        typeInto(field, typed);
        QString message;
        QCOMPARE(thrownNumber([&] {
                     try {
                         app->form2().cmdUpdate_Click();
                     } catch (const Error &e) {
                         message = e.text();
                         throw;
                     }
                 }),
                 int(ErrorCatalog::ValueRefused));
        QCOMPARE(message, QStringLiteral("列“%1”不接受值“%2”。%3请改正后再保存。").arg(column, typed, takes));
        QCOMPARE(stored(data->databasePath(), column, QStringLiteral("01")), before);
        QCOMPARE(box(field)->text(), typed);
    }

    // The table itself refuses an infinite price, so another program cannot store one either.
    void anotherProgramCannotStoreAnInfinitePrice()
    {
        startProgram(3);
        const QVariant before = stored(data->databasePath(), QStringLiteral("图书定价"), QStringLiteral("01"));
        for (const char *price : {"1e999", "-1e999"}) {
            QProcess sqlite;
            sqlite.start(QStringLiteral("sqlite3"),
                         {data->databasePath(),
                          QStringLiteral("UPDATE \"图书记录表\" SET \"图书定价\" = %1 WHERE \"图书号\" = '01'")
                              .arg(QLatin1String(price))});
            QVERIFY(sqlite.waitForFinished());
            QVERIFY2(sqlite.exitCode() != 0, price);
            QVERIFY(sqlite.readAllStandardError().contains("CHECK constraint failed"));
        }
        QCOMPARE(stored(data->databasePath(), QStringLiteral("图书定价"), QStringLiteral("01")), before);
    }

    // Prices of up to 15 significant digits are stored as the numbers typed.
    void pricesOfFifteenDigitsAreStored_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("0.1") << "0.1" << QVariant(0.1);
        QTest::newRow("45.50") << "45.50" << QVariant(45.5);
        QTest::newRow("15 digits") << "123456789012345" << QVariant(qint64(123456789012345));
        QTest::newRow("zeros around 15 digits") << "000.123456789012345000" << QVariant(0.123456789012345);
        QTest::newRow("1e21") << "1e21" << QVariant(1e21);
    }
    void pricesOfFifteenDigitsAreStored()
    {
        QFETCH(QString, typed);
        QFETCH(QVariant, expected);
        startProgram(3);
        app->DataWin();
        typeInto(5, typed);
        app->form2().cmdUpdate_Click();
        const QVariant price = stored(data->databasePath(), QStringLiteral("图书定价"), QStringLiteral("01"));
        QCOMPARE(price.toDouble(), expected.toDouble());
        QCOMPARE(price.typeId() == QMetaType::LongLong, expected.typeId() == QMetaType::LongLong);
    }

    // A refused megabyte is quoted by its start and its length.
    void refusedLongValueIsShortenedInTheMessage()
    {
        startProgram(3);
        app->DataWin();
        typeInto(5, QString(1 << 20, QLatin1Char('x')));
        QString message;
        try {
            app->form2().cmdUpdate_Click();
        } catch (const Error &e) {
            message = e.text();
        }
        QVERIFY2(!message.isEmpty() && message.size() < 400, qPrintable(message.left(400)));
        QVERIFY(message.contains(QStringLiteral("1048576")));
        QVERIFY(message.contains(QStringLiteral("xxxxxxxxxx…")));
    }
};

VANTREL_TEST(ValuesTest);
#include "tst_values.moc"
