/*
 * Checks book export from stored list to finished file. Most tests build a list from the tricky
 * books, run the export tool as a separate process and compare its exit code, its messages and the
 * bytes or cells it wrote. The cancel test calls the export function in this process instead,
 * because it has to answer the progress callback. The failure tests record the directory and the
 * output before the run and expect both unchanged after it. An engine is selected before each test
 * and reset after it.
 */
#include "SheetBooks.h"
#include "TempData.h"
#include "TestEngines.h"
#include "TestMain.h"

#include "core/Error.h"
#include "sheets/BookExport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringDecoder>
#include <QTest>

namespace {

// A file that cannot be opened reads as empty, so comparing bytes alone does not tell a missing
// file from an empty one; the failure test compares the directory's names as well.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString tool() { return QString::fromLocal8Bit(VANTREL_EXPORT); }

// The tricky books as RFC 4180 has them; a server keeps the price's scale as stored.
QString expectedCsv()
{
    // Only the first book's price depends on the engine: its text 45.50 comes back as 45.5 from a
    // file, while a server keeps the last zero.
    const QString price = TestEngines::onServer() ? QStringLiteral("45.50") : QStringLiteral("45.5");
    // Commas, quotes, line breaks and outer spaces put a field in quotes, and each quote inside is
    // doubled, so a summary of two quotes becomes six. Empty text is written as two quotes and
    // NULL as nothing, which is how book 02 keeps its title apart from its missing cover. The wide
    // and zero-width spaces of book 04 need no quotes.
    return QStringLiteral("图书号,图书名称,图书封面,作者,出版社,图书定价,图书数量,图书类别,内容简介\r\n")
           + QStringLiteral("01,\"标题,带逗号\",c01.jpg,\"作者\"\"甲\"\"\",青梧教育出版社,%1,120,大专教材,"
                            "\"第一行\r\n第二行\u00A0不断行空格\u2028行分隔\t制表\"\"引号\"\",逗号;分号\n末行\"\r\n")
                 .arg(price)
           + QStringLiteral("02,\"\",,,出版社,0.1,,,\"只有\r回车\"\r\n")
           + QStringLiteral("007,\" 前后空格 \",=SUM(A1),作者,出版社,32,0,本科教材,\"\"\"\"\"\"\r\n")
           + QStringLiteral("04,全角\u3000空格,c04.jpg,作者,出版社,,-3,类别,表情😀与\u200B零宽\r\n");
}

} // namespace

// vantrel-export as a user runs it, over both engines: the CSV bytes, the encodings, the
// workbook as another program reads it, and no file left by a failure or a cancel.
class BookExportTest : public QObject {
    Q_OBJECT
private slots:
    // Rows added here are global test data: Qt Test runs every test function once for each of
    // them, and again for each row of the function's own data.
    void initTestCase_data() { TestEngines::addRows(); }
    void init() { TestEngines::select(); }
    void cleanup() { TestEngines::reset(); }

    void csvEncodings_data()
    {
        QTest::addColumn<QString>("encoding"); // the option's value; empty: the default
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("decoder");
        // The expected start runs past the mark into the first header character, so a mark written
        // twice would fail too. The next row begins directly with that character.
        QTest::newRow("default: UTF-8 with a byte-order mark") << QString() << QByteArray("\xEF\xBB\xBF\xE5\x9B\xBE") << QByteArray("UTF-8");
        QTest::newRow("utf-8: no mark") << QStringLiteral("utf-8") << QByteArray("\xE5\x9B\xBE\xE4\xB9\xA6") << QByteArray("UTF-8");
        QTest::newRow("gb18030") << QStringLiteral("gb18030") << QByteArray("\xCD\xBC\xCA\xE9") << QByteArray("GB18030");
    }
    void csvEncodings()
    {
        QFETCH(QString, encoding);
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, decoder);
        TempData data;
        const QString books = SheetBooks::make(data, SheetBooks::tricky());
        const QString csv = QDir(data.dir()).filePath(QStringLiteral("图书.csv"));
        QStringList arguments{QStringLiteral("--database"), books, QStringLiteral("--csv"), csv};
        // Without the option the tool must choose its default, which is what the first row checks.
        if (!encoding.isEmpty())
            arguments << QStringLiteral("--encoding") << encoding;
        QString out, err;
        QCOMPARE(SheetBooks::run(tool(), arguments, &out, &err), 0);
        QVERIFY2(out.contains(QStringLiteral("已导出 4 本图书")), qPrintable(out + err));
        QVERIFY(err.isEmpty()); // no progress line when standard error is not a terminal
        QByteArray bytes = fileBytes(csv);
        QVERIFY2(bytes.startsWith(start), bytes.left(8).toHex().constData());
        // Only the default output carries the three mark bytes. They were checked just above and
        // go now, because the expected text has no mark.
        if (encoding.isEmpty())
            bytes.remove(0, 3);
        QStringDecoder decode(decoder.constData());
        const QString text = decode(bytes);
        // Bytes invalid in the encoding would otherwise show up only as replacement characters in
        // the comparison.
        QVERIFY(!decode.hasError());
        QCOMPARE(text, expectedCsv());
        // The trailing wildcard, with hidden files included, also catches a leftover whose name
        // merely starts with the output's name.
        QCOMPARE(QDir(data.dir()).entryList({QStringLiteral("图书.csv*")}, QDir::Files | QDir::Hidden), QStringList{QStringLiteral("图书.csv")});
    }

    // Read back by openpyxl: the same values, numbers as numbers, text as text, the header frozen.
    void xlsxReadByAnotherProgram()
    {
        TempData data;
        const QString books = SheetBooks::make(data, SheetBooks::tricky());
        const QString xlsx = QDir(data.dir()).filePath(QStringLiteral("books.xlsx"));
        QString out, err;
        QCOMPARE(SheetBooks::run(tool(), {QStringLiteral("--database"), books, QStringLiteral("--xlsx"), xlsx}, &out, &err), 0);
        QProcess python;
        // The script prints each cell as a pair of Python type name and value, because JSON alone
        // would not show whether a number was read as int or float.
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QStringLiteral(R"py(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
from openpyxl.utils.escape import unescape  # the _xHHHH_ escapes OOXML strings use
rows = [[[type(v).__name__, unescape(v) if isinstance(v, str) else v] for v in r] for r in ws.iter_rows(values_only=True)]
print(json.dumps({"title": ws.title, "frozen": ws.freeze_panes, "rows": rows,
                  "widths": [ws.column_dimensions[c].width for c in "ABCDEFGHI"]}))
)py"),
                      xlsx});
        QVERIFY(python.waitForFinished(60000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        const QJsonObject sheet = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
        QCOMPARE(sheet.value(QStringLiteral("frozen")).toString(), QStringLiteral("A2"));
        const QJsonArray rows = sheet.value(QStringLiteral("rows")).toArray();
        // The header and four books.
        QCOMPARE(rows.size(), 5);
        // Rows and columns count from 0, with the header as row 0. A pair such as int and 120
        // becomes int:120, and an empty cell, whose JSON value is null, becomes NoneType: with
        // nothing after the colon.
        auto cell = [&](int row, int column) {
            const QJsonArray c = rows[row].toArray()[column].toArray();
            return c[0].toString() + QLatin1Char(':') + c[1].toVariant().toString();
        };
        QCOMPARE(cell(0, 0), QStringLiteral("str:图书号"));
        QCOMPARE(cell(0, 8), QStringLiteral("str:内容简介"));
        QCOMPARE(cell(1, 0), QStringLiteral("str:01"));
        QCOMPARE(cell(1, 3), QStringLiteral("str:作者\"甲\""));
        QCOMPARE(cell(1, 5), QStringLiteral("float:45.5"));
        QCOMPARE(cell(1, 6), QStringLiteral("int:120"));
        QCOMPARE(cell(1, 8), QStringLiteral("str:") + SheetBooks::tricky()[0][8].toString());
        QCOMPARE(cell(2, 5), QStringLiteral("float:0.1"));
        QCOMPARE(cell(2, 6), QStringLiteral("NoneType:"));
        QCOMPARE(cell(2, 8), QStringLiteral("str:只有\r回车"));
        QCOMPARE(cell(3, 0), QStringLiteral("str:007"));      // a book number stays text, leading zeros and all
        QCOMPARE(cell(3, 2), QStringLiteral("str:=SUM(A1)")); // text, never a formula
        QCOMPARE(cell(3, 6), QStringLiteral("int:0"));
        QCOMPARE(cell(4, 5), QStringLiteral("NoneType:"));
        QCOMPARE(cell(4, 8), QStringLiteral("str:表情😀与\u200B零宽"));
        const QJsonArray widths = sheet.value(QStringLiteral("widths")).toArray();
        // Bounds rather than exact widths: the title column must not be too narrow, and the long
        // summaries must not stretch theirs without limit. A failure prints all nine widths.
        QVERIFY2(widths[1].toDouble() >= 12 && widths[8].toDouble() <= 61, QJsonDocument(widths).toJson().constData());
    }

    // On a terminal (script(1) gives the tool one) a progress line on standard error, ended
    // before the outcome; without one, none (csvEncodings).
    void progressLineOnATerminal()
    {
        if (TestEngines::onServer())
            QSKIP("the same on either engine");
        TempData data;
        const QString books = SheetBooks::make(data, SheetBooks::tricky());
        const QString csv = QDir(data.dir()).filePath(QStringLiteral("t.csv"));
        QString out;
        // The e option passes the tool's exit code through script, q drops script's own messages
        // and c takes the command as one string, hence the inner quotes around the paths. The
        // typescript goes to /dev/null.
        QCOMPARE(SheetBooks::run(QStringLiteral("script"),
                                 {QStringLiteral("-qec"), QStringLiteral("'%1' --database '%2' --csv '%3'").arg(tool(), books, csv),
                                  QStringLiteral("/dev/null")},
                                 &out),
                 0);
        // Standard error and output arrive mixed, as both go to the same terminal, which also
        // turns each newline into a carriage return and newline. The leading carriage return is
        // the tool's own and lets one progress line overwrite another.
        QVERIFY2(out.contains(QStringLiteral("\r正在导出：4 / 4（100%）\r\n已导出 4 本图书")), qPrintable(out));
    }

    void failuresLeaveNoFile_data()
    {
        // Each row names a way to fail and a piece of text that standard error must then contain.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("no book list there") << QStringLiteral("missing") << QStringLiteral("找不到数据库文件");
        QTest::newRow("over the book file itself") << QStringLiteral("database") << QStringLiteral("图书数据库");
        QTest::newRow("a summary longer than a cell") << QStringLiteral("long") << QStringLiteral("32767");
    }
    void failuresLeaveNoFile()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        if (TestEngines::onServer() && what != QLatin1String("long"))
            QSKIP("a file's failures");
        TempData data;
        QList<QVariantList> books = SheetBooks::tricky();
        // 40000 characters exceed the 32767 a cell can hold, and they sit in the second book,
        // after a good one. The list is a copy, so the shared rows stay as they are. In the
        // database case the expected message also shows that the output path is refused before
        // this summary is reported.
        books[1][8] = QString(40000, QLatin1Char('x'));
        QString database = SheetBooks::make(data, books);
        const QString output = what == QLatin1String("database") ? database : QDir(data.dir()).filePath(QStringLiteral("out.xlsx"));
        // Changed only after the list was made, so the directory looks the same as in the other
        // cases and just the path given to the tool leads nowhere.
        if (what == QLatin1String("missing"))
            database = QDir(data.dir()).filePath(QStringLiteral("none.db"));
        QFile old(QDir(data.dir()).filePath(QStringLiteral("out.xlsx")));
        // An earlier export stands at the output path and has to survive the failed run. In the
        // database case the book file itself plays that part, so nothing is written over it here.
        if (what != QLatin1String("database")) {
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("earlier export");
            old.close();
        }
        const QByteArray before = fileBytes(output);
        // Everything but the book file and the log a reader leaves beside it.
        auto files = [&] {
            QStringList names = QDir(data.dir()).entryList(QDir::Files | QDir::Hidden);
            names.removeIf([](const QString &n) { return n.startsWith(QLatin1String("books-")); });
            return names;
        };
        const QStringList filesBefore = files();
        QString out, err;
        // Exactly 1 is the tool's reported failure; a crash or a timeout would give -1.
        QCOMPARE(SheetBooks::run(tool(), {QStringLiteral("--database"), database, QStringLiteral("--xlsx"), output}, &out, &err), 1);
        QVERIFY2(err.contains(message), qPrintable(err));
        // The bytes show that the earlier file was not touched, the names that no partial file was
        // left beside it.
        QCOMPARE(fileBytes(output), before);
        QCOMPARE(files(), filesBefore);
    }

    void cancelLeavesNoFile()
    {
        TempData data;
        QList<QVariantList> books;
        for (int i = 0; i < 5000; ++i)
            books << QVariantList{QString::number(i), QStringLiteral("书%1").arg(i), QVariant(), QVariant(), QVariant(),
                                  QStringLiteral("1.5"), QStringLiteral("2"), QVariant(), QVariant()};
        const QString database = SheetBooks::make(data, books);
        const QString csv = QDir(data.dir()).filePath(QStringLiteral("out.csv"));
        qint64 lastSeen = -1, totalSeen = -1;
        try {
            vantrel::BookExport::write(database, csv, {}, [&](qint64 done, qint64 total) {
                totalSeen = total;
                lastSeen = done;
                // Returning false asks the export to stop. The first report at or above 2000 does
                // so, and since the last count seen must be exactly 2000, a report has to fall on
                // that number and none may follow it.
                return done < 2000;
            });
            QFAIL("a cancelled export finished");
        } catch (const vantrel::Error &e) {
            QCOMPARE(e.number(), int(vantrel::ErrorCatalog::SheetCancelled));
        }
        QCOMPARE(lastSeen, 2000);
        QCOMPARE(totalSeen, 5000);
        QVERIFY(!QFile::exists(csv));
        QCOMPARE(QDir(data.dir()).entryList({QStringLiteral("out.csv*")}, QDir::Files | QDir::Hidden), QStringList());
        // The same list and path again, without a callback: the cancelled run must leave nothing
        // that blocks a full export, which returns the number of books written.
        QCOMPARE(vantrel::BookExport::write(database, csv, {}), 5000);
        QVERIFY(QFile::exists(csv));
    }
};

VANTREL_TEST(BookExportTest);
#include "tst_bookexport.moc"
