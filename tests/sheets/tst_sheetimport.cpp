/*
 * Spreadsheet import is tested here from two sides: the import and export programs run as separate
 * processes, judged by exit code, messages and the books then stored, and SheetImport::append and
 * inspect called directly where the wording of a refusal or the value of one cell matters. The
 * engine rows added in initTestCase_data repeat the tests, with init selecting the engine and
 * cleanup resetting it, so a database has to be made inside a test, between those two. Expected
 * books are written once with both engines' forms of a number, and onThisEngine reduces them to
 * the selected one before they are compared. Tests whose outcome does not depend on the engine
 * skip themselves on a server.
 */
#include "Fixture.h"
#include "SheetBooks.h"
#include "TempData.h"
#include "TestEngines.h"
#include "TestMain.h"

#include "core/Error.h"
#include "data/BookSchema.h"
#include "data/Database.h"
#include "sheets/SheetImport.h"
#include "windows/Form2.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// Both program paths are compiled in as narrow strings, so they are decoded with the local
// encoding before QProcess-style use as a QString.
QString importer() { return QString::fromLocal8Bit(VANTREL_IMPORT); }
QString exporter() { return QString::fromLocal8Bit(VANTREL_EXPORT); }

// A stored price as each engine keeps it: a file a number, a server its decimal as written.
// The data rows hold both as "file|server"; the test picks one.
QString price(const QString &file, const QString &server)
{
    // Only the server half goes without its type: price("real:45.5", "45.5") gives
    // "{real:45.5|45.5}", and onThisEngine adds "text:" when it picks that half.
    return QStringLiteral("{%1|%2}").arg(file, server);
}

// Works on its own copy of the list and leaves text without a braced pair as it is. For example
// "{int:32|32}" becomes "int:32" on a file and "text:32" on a server.
QStringList onThisEngine(QStringList books)
{
    // The first group stops at the bar and the second at the closing brace, so a book with several
    // pairs has each replaced separately. The " | " between fields is not touched, because a match
    // has to begin with a brace.
    static const QRegularExpression both(QStringLiteral("\\{([^|]*)\\|([^}]*)\\}"));
    for (QString &b : books)
        b.replace(both, TestEngines::onServer() ? QStringLiteral("text:\\2") : QStringLiteral("\\1"));
    return books;
}

// A failed check in here returns from this helper only; the calling test is marked as failed but
// carries on. The file is opened without the Text flag so that CR, LF and NUL bytes reach it
// exactly as given, which the line-ending cases depend on.
void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

// Books from spreadsheets into book lists, on both engines: files as Excel, WPS and
// LibreOffice write them, every check a save makes, a refusal that names the rows and writes
// nothing, and export then import giving back every value as stored.
class SheetImportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TestEngines::addRows(); }
    // A failure here keeps Qt Test from running the test functions at all, so missing or damaged
    // fixtures show up as one message instead of many misleading ones.
    void initTestCase() { QVERIFY2(Fixture::problems().isEmpty(), qPrintable(Fixture::problems())); }
    void init() { TestEngines::select(); }
    void cleanup() { TestEngines::reset(); }

    // A book from a file is held to the lengths the entry window's boxes take.
    void entryLimitsAreTheEntryWindows()
    {
        if (TestEngines::onServer())
            QSKIP("design data");
        // Counts the boxes that have a limit. Without the final comparison the loop would also
        // pass if the design held no text boxes, or if both sides reported zero throughout.
        int limited = 0;
        for (const vantrel::ControlDesign &control : vantrel::Form2::design()) {
            if (control.kind != vantrel::ControlDesign::Kind::TextBox)
                continue;
            const QString &column = control.dataField;
            // Boxes without a limit are compared too: a maxLength of 0 has to be matched by an
            // entryLimit of 0.
            QCOMPARE(vantrel::BookSchema::entryLimit(column), control.maxLength);
            limited += control.maxLength > 0;
        }
        QCOMPARE(limited, 5);
    }

    void fixtures_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("readAs"); // what the tool says it read
        QTest::addColumn<QStringList>("books");
        // A stored book is nine typed fields joined by " | ", in the order of the table's columns.
        // The placeholders stand for what differs between the fixture files: the picture name and
        // the summary here, the price in the third book, and all three in the first.
        const QString common2 = QStringLiteral("text:02 | text:书目数据库原理,实践 | %1 | text:闻溪桥 | text:青梧教育出版社 | {int:32|32} | int:85 | text:本科教材 | %2");
        const QString common3 = QStringLiteral("text:03 | text:网页设计入门 | NULL | text:林晓 | text:远山出版社 | %1 | int:0 | text:自学读物 | NULL");
        const QString row1 = QStringLiteral("text:01 | text:砚台脚本程序设计 | %1 | text:舒望川 | text:青梧教育出版社 | %2 | int:120 | text:大专教材 | text:%3");
        // Records end in CRLF in this file, yet the break inside the first summary is expected as
        // a bare LF, so line ends inside a cell are not normalised to those of the file. The last
        // book shows why a price needs two forms: 12.80 is stored as the number 12.8 in a file,
        // while a server keeps the trailing zero.
        QTest::newRow("Excel: GBK, CRLF") << QStringLiteral("sheets/excel-gbk.csv") << QStringLiteral("GB18030（GBK），逗号分隔")
                                          << QStringList{row1.arg(QStringLiteral("text:c01.jpg"), price(QStringLiteral("real:45.5"), QStringLiteral("45.5")), QStringLiteral("第一行\n第二行")),
                                                         common2.arg(QStringLiteral("text:c02.jpg"), QStringLiteral("text:他说\"好书\"")),
                                                         common3.arg(price(QStringLiteral("real:0.1"), QStringLiteral("0.1"))),
                                                         QStringLiteral("text:04 | text:镕铢与堃 | text:c04.jpg | text:喆 | text:凤凰出版社 | %1 | int:3 | text:古籍 | text:生僻字：镕、堃、喆")
                                                             .arg(price(QStringLiteral("real:12.8"), QStringLiteral("12.80")))};
        // Here the summary's inner break is expected as CRLF, the picture fields as NULL, and the
        // prices and counts as the same plain numbers as in the other files, although this sheet
        // orders its columns differently.
        QTest::newRow("WPS: UTF-8 with a mark, columns reordered, full-width digits")
            << QStringLiteral("sheets/wps-utf8-bom.csv") << QStringLiteral("UTF-8（带字节顺序标记），逗号分隔")
            << QStringList{row1.arg(QStringLiteral("NULL"), price(QStringLiteral("real:45.5"), QStringLiteral("45.5")), QStringLiteral("第一行\r\n第二行")),
                           common2.arg(QStringLiteral("NULL"), QStringLiteral("text:他说好书")),
                           common3.arg(price(QStringLiteral("real:0.1"), QStringLiteral("0.1")))};
        // One expected list serves both LibreOffice rows, so the CSV and the workbook have to
        // produce identical books down to the line break and the quotation marks.
        const QStringList libreOffice{row1.arg(QStringLiteral("text:c01.jpg"), price(QStringLiteral("real:45.5"), QStringLiteral("45.5")), QStringLiteral("第一行\n第二行")),
                                      common2.arg(QStringLiteral("text:c02.jpg"), QStringLiteral("text:他说\"好书\"")),
                                      common3.arg(price(QStringLiteral("real:0.1"), QStringLiteral("0.1")))};
        QTest::newRow("LibreOffice CSV: UTF-8, LF") << QStringLiteral("sheets/libreoffice.csv") << QStringLiteral("UTF-8，逗号分隔") << libreOffice;
        QTest::newRow("LibreOffice XLSX") << QStringLiteral("sheets/libreoffice.xlsx") << QStringLiteral("Excel 工作簿") << libreOffice;
    }
    void fixtures()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, readAs);
        QFETCH(QStringList, books);
        // Has to come before the comparisons, since the fetched rows still carry both engines'
        // forms in braces.
        books = onThisEngine(books);
        TempData data;
        const QString target = data.emptyDatabase();
        QString out, err;
        QCOMPARE(SheetBooks::run(importer(), {Fixture::path(fixture), QStringLiteral("--to"), target}, &out, &err), 0);
        // The encoding or file kind is looked for in standard output only; the error text is added
        // just to explain a failure.
        QVERIFY2(out.contains(QStringLiteral("已导入 %1 本图书").arg(books.size())) && out.contains(readAs), qPrintable(out + err));
        QCOMPARE(SheetBooks::stored(target), books);
        // Appended again: the same books after the first ones, in one go.
        QCOMPARE(SheetBooks::run(importer(), {Fixture::path(fixture), QStringLiteral("--append"), QStringLiteral("--to"), target}, &out, &err), 0);
        // List comparison includes the order, so the second copy must follow the first. It also
        // shows that a book number already in the list does not stop an append: each number now
        // occurs twice.
        QCOMPARE(SheetBooks::stored(target), books + books);
    }

    // Bad rows refuse the file by line, column and value, and nothing is written.
    void badRowsRefused()
    {
        TempData data;
        const QString list = SheetBooks::make(data, SheetBooks::tricky());
        // Taken before either run, so the later comparison also covers the books that the list
        // held already.
        const QStringList before = SheetBooks::stored(list);
        const QString fresh = data.emptyDatabase();
        // The same bad file is sent once to a list with books and once to a target that has none,
        // because the two can fail to stay untouched in different ways.
        for (const QStringList &arguments : {QStringList{QStringLiteral("--append"), QStringLiteral("--to"), list},
                                             QStringList{QStringLiteral("--to"), fresh}}) {
            QString out, err;
            QCOMPARE(SheetBooks::run(importer(), QStringList{Fixture::path(QStringLiteral("sheets/bad-price-line7.csv"))} + arguments, &out, &err), 1);
            QVERIFY2(err.contains(QStringLiteral("有 1 行的值不能存入图书记录表，没有导入任何一行")), qPrintable(err));
            QVERIFY2(err.contains(QStringLiteral("第 7 行，“图书定价”的值“四十五”不是数字")), qPrintable(err));
            QVERIFY(out.isEmpty());
        }
        QCOMPARE(SheetBooks::stored(list), before);
        // For a file, nothing may be left whose name begins with the target's, which covers the
        // database and any side files named after it, nor a hidden working file. A server has no
        // directory to look in, so there the exporter has to fail with 1 when asked to read the
        // target.
        if (!TestEngines::onServer())
            QCOMPARE(QDir(data.dir()).entryList({QFileInfo(fresh).fileName() + QLatin1Char('*'), QStringLiteral(".*vantrel*")}, QDir::Files | QDir::Hidden), QStringList());
        else
            QCOMPARE(SheetBooks::run(exporter(), {QStringLiteral("--database"), fresh, QStringLiteral("--csv"), data.dir() + QStringLiteral("/x.csv")}), 1);
    }

    // Twenty bad rows are listed, the rest counted.
    void manyBadRows()
    {
        TempData data;
        QByteArray csv = "图书号,图书数量\n";
        for (int i = 1; i <= 25; ++i)
            csv += QByteArray::number(i) + ",x" + QByteArray::number(i) + "\n";
        const QString file = data.dir() + QStringLiteral("/many.csv");
        write(file, csv);
        try {
            // Passing an empty book list keeps the refusal down to the file's own values. QFAIL is
            // reached only if append returns without throwing.
            vantrel::SheetImport::append(file, SheetBooks::make(data, {}), {});
            QFAIL("bad rows were imported");
        } catch (const vantrel::Error &e) {
            QVERIFY2(e.text().contains(QStringLiteral("有 25 行")) && e.text().contains(QStringLiteral("第 21 行，“图书数量”的值“x20”"))
                         && !e.text().contains(QStringLiteral("“x21”")) && e.text().contains(QStringLiteral("另有 5 行没有列出")),
                     qPrintable(e.text()));
        }
    }

    // A row the table itself refuses (here its own trigger) is named by its line wherever it
    // falls among the rows that go in together, and nothing of the file stays, also when the
    // refusal ends the transaction itself.
    void tableRefusalNamedByLine_data()
    {
        // In SQLite, RAISE(ABORT) undoes the current statement and leaves the transaction open, so
        // the importer still has to roll back itself. RAISE(ROLLBACK) has already ended the
        // transaction by the time the error arrives, and a second rollback would then find none to
        // end.
        QTest::addColumn<QString>("raise"); // the trigger's RAISE
        QTest::addColumn<int>("badRow");    // 1-based among the data rows
        QTest::newRow("first row") << QStringLiteral("ABORT") << 1;
        QTest::newRow("inside the second few hundred") << QStringLiteral("ABORT") << 300;
        QTest::newRow("among the last, fewer rows") << QStringLiteral("ABORT") << 600;
        QTest::newRow("ROLLBACK ends the transaction") << QStringLiteral("ROLLBACK") << 300;
    }
    void tableRefusalNamedByLine()
    {
        if (TestEngines::onServer())
            QSKIP("a file's trigger");
        QFETCH(QString, raise);
        QFETCH(int, badRow);
        TempData data;
        const QString list = SheetBooks::make(data, SheetBooks::tricky());
        const QStringList before = SheetBooks::stored(list);
        // The trigger is created after the list has been filled, so the books already there are
        // not subject to it. Its WHEN clause lets the other 599 rows through and refuses only the
        // one numbered X.
        vantrel::Database::open(list, vantrel::Database::OpenMode::ReadWrite)
            ->exec(QStringLiteral(R"sql(CREATE TRIGGER "不收" BEFORE INSERT ON "图书记录表" WHEN new."图书号" = 'X'
                                        BEGIN SELECT RAISE(%1, 'no'); END)sql")
                       .arg(raise));
        // Every seventh summary spans two lines, so a line is not its row's number plus one.
        QByteArray csv = "图书号,内容简介\n";
        int line = 2, badLine = 0;
        for (int row = 1; row <= 600; ++row) {
            // Recorded before this row's own lines are added, so it is the line on which the row
            // starts.
            if (row == badRow)
                badLine = line;
            csv += (row == badRow ? QByteArray("X") : QByteArray::number(row)) + (row % 7 ? ",一行\n" : ",\"两\n行\"\n");
            line += row % 7 ? 1 : 2;
        }
        const QString file = data.dir() + QStringLiteral("/refused.csv");
        write(file, csv);
        try {
            vantrel::SheetImport::append(file, list, {});
            QFAIL("the refused row was imported");
        } catch (const vantrel::Error &e) {
            // With ROLLBACK the wording is left unchecked; that case asks only for an Error to be
            // thrown and for the list to be unchanged afterwards.
            if (raise != QStringLiteral("ROLLBACK"))
                QVERIFY2(e.text().contains(QStringLiteral("第 %1 行：").arg(badLine)) && e.text().contains(QStringLiteral("“X”")),
                         qPrintable(e.text()));
        }
        QCOMPARE(SheetBooks::stored(list), before);
    }

    // Each cell checked as a save checks what is typed; the stored value as the preview shows it.
    void cellChecks_data()
    {
        // The last two columns together encode the expected outcome. A refusal text means the file
        // or cell is refused, "<null>" in stored means a NULL, and both being empty means accepted
        // as empty text. Any other stored value is the exact text expected.
        QTest::addColumn<QByteArray>("csv"); // the file, header included
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored");  // as the preview has it; empty when refused
        QTest::addColumn<QString>("refusal"); // in the listing or the error
        const QString price = QStringLiteral("图书定价"), count = QStringLiteral("图书数量"), author = QStringLiteral("作者");
        QTest::newRow("full-width price") << QByteArray("图书定价\n４５．５\n") << price << QStringLiteral("45.5") << QString();
        // The surrounding spaces go but the notation stays: the preview shows "1.5e2", not 150.
        QTest::newRow("price with spaces and exponent") << QByteArray("图书定价\n 1.5e2 \n") << price << QStringLiteral("1.5e2") << QString();
        // A double ends near 1.8e308, so 1e999 is refused rather than stored as infinity.
        QTest::newRow("price too large for a number") << QByteArray("图书定价\n1e999\n") << price << QString() << QStringLiteral("不是数字");
        QTest::newRow("price in words") << QByteArray("图书定价\n三十\n") << price << QString() << QStringLiteral("“三十”不是数字");
        // U+3000 is the full-width space. A price cell holding nothing else counts as blank and
        // becomes NULL instead of being refused as a non-number.
        QTest::newRow("price blank is NULL") << QByteArray("图书号,图书定价\n1,\u3000\n") << price << QStringLiteral("<null>") << QString();
        QTest::newRow("full-width count") << QByteArray("图书数量\n１２０\n") << count << QStringLiteral("120") << QString();
        QTest::newRow("count with a fraction") << QByteArray("图书数量\n12.5\n") << count << QString() << QStringLiteral("不是整数");
        // Twenty nines exceed the largest signed 64-bit value, 9223372036854775807, and get the
        // same refusal as a fraction.
        QTest::newRow("count beyond 64 bits") << QByteArray("图书数量\n99999999999999999999\n") << count << QString() << QStringLiteral("不是整数");
        QTest::newRow("author at the limit") << QByteArray("作者\n一二三四五六七八\n") << author << QStringLiteral("一二三四五六七八") << QString();
        QTest::newRow("author over the limit") << QByteArray("作者\n一二三四五六七八九\n") << author << QString() << QStringLiteral("有 9 个字，录入窗口中这一栏最多 8 个字");
        // The thumb with a skin tone is two code points, making 9 code points and 18 UTF-16 units
        // in all, yet the value passes a limit of 8. The length therefore has to be counted in
        // characters as a reader sees them, not with QString::size.
        QTest::newRow("emoji count as one each") << QByteArray("作者\n😀😀😀😀😀😀😀👍🏽\n") << author << QStringLiteral("😀😀😀😀😀😀😀👍🏽") << QString();
        // Built from pieces because a QByteArray made from a plain string literal would end at the
        // first NUL.
        QTest::newRow("NUL in a text") << QByteArray("作者,图书号\n\"a") + QByteArray(1, '\0') + QByteArray("b\",1\n") << author << QString() << QStringLiteral("空字符");
        QTest::newRow("quoted empty is empty text") << QByteArray("作者,图书号\n\"\",1\n") << author << QString() << QString();
        // With semicolons as separators an unquoted comma belongs to the value, so choosing the
        // wrong separator would cut this author in two.
        QTest::newRow("semicolons") << QByteArray("图书号;作者\n1;甲,乙\n") << author << QStringLiteral("甲,乙") << QString();
        QTest::newRow("tabs") << QByteArray("图书号\t作者\n1\t\"甲\t乙\"\n") << author << QStringLiteral("甲\t乙") << QString();
        QTest::newRow("lone CR ends a record") << QByteArray("图书号,作者\r1,甲\r") << author << QStringLiteral("甲") << QString();
        QTest::newRow("more values than the header") << QByteArray("图书号,作者\n1,甲,乙\n") << author << QString() << QStringLiteral("比标题行多出值“乙”");
        QTest::newRow("quote never closed") << QByteArray("图书号,作者\n1,\"甲\n") << author << QString() << QStringLiteral("第 2 行：引号没有结束");
        QTest::newRow("text after a closing quote") << QByteArray("图书号,作者\n1,\"甲\"乙\n") << author << QString() << QStringLiteral("引号之后");
        QTest::newRow("unknown column") << QByteArray("图书号,售价,ISBN\n1,2,3\n") << author << QString() << QStringLiteral("有图书记录表没有的列：“售价”、“ISBN”");
        QTest::newRow("column twice") << QByteArray("作者,作者\n1,2\n") << author << QString() << QStringLiteral("列“作者”出现了不止一次");
        QTest::newRow("no header") << QByteArray("") << author << QString() << QStringLiteral("没有标题行");
    }
    void cellChecks()
    {
        if (TestEngines::onServer())
            QSKIP("reading and checking a file is the same whatever the book list");
        QFETCH(QByteArray, csv);
        QFETCH(QString, column);
        QFETCH(QString, stored);
        QFETCH(QString, refusal);
        TempData data;
        const QString file = data.dir() + QStringLiteral("/cells.csv");
        write(file, csv);
        // A refusal may arrive in two ways, and a data row does not say which: a bad cell is
        // returned in badRows, while a file that cannot be read as a table may throw. Both paths
        // look for the same text, and an exception in a row that expects success fails with its
        // message.
        try {
            const vantrel::SheetImport::Outcome outcome = vantrel::SheetImport::inspect(file, {});
            QStringList listed;
            for (const auto &bad : outcome.badRows)
                listed << vantrel::SheetImport::describe(bad);
            if (!refusal.isEmpty()) {
                // Each refused case has exactly one bad entry, so a single mistake must not be
                // reported twice.
                QCOMPARE(outcome.badCount, 1);
                QVERIFY2(listed.join(QLatin1Char('\n')).contains(refusal), qPrintable(listed.join(QLatin1Char('\n'))));
                return;
            }
            QVERIFY2(outcome.badCount == 0, qPrintable(listed.join(QLatin1Char('\n'))));
            QCOMPARE(outcome.rows, 1);
            // Preview rows follow the order of BookSchema::columns(), not that of the file. The
            // author is looked up by its schema position even where it is the file's first or only
            // column.
            const QVariant v = outcome.firstRows.at(0).at(vantrel::BookSchema::columns().indexOf(column));
            if (stored.isEmpty()) {
                QVERIFY(!v.isNull() && v.toString().isEmpty()); // "" is empty text, not NULL
                return;
            }
            QCOMPARE(v.isNull() ? QStringLiteral("<null>") : vantrel::BookSchema::text(v), stored);
        } catch (const vantrel::Error &e) {
            QVERIFY2(!refusal.isEmpty() && e.text().contains(refusal), qPrintable(e.text()));
        }
    }

    // A file read in pieces: a character cut by a piece's end is neither taken for GBK nor
    // lost, and the line numbers run on.
    void charactersAcrossPieces()
    {
        if (TestEngines::onServer())
            QSKIP("reading a file is the same whatever the book list");
        TempData data;
        QByteArray csv = "图书号,内容简介\n";
        int books = 0;
        // The file grows to at least 4 KiB beyond 1 MiB. Summaries run from 1 to 7 characters, or
        // 3 to 21 bytes, so the line lengths keep shifting where a boundary falls within a
        // character.
        while (csv.size() < (1 << 20) + 4096) {
            // Lines of 3-byte characters whose ends fall on every offset in turn.
            ++books;
            csv += QByteArray::number(books) + ",\"" + QStringLiteral("书").repeated(books % 7 + 1).toUtf8() + "\"\n";
        }
        // The same word is refused as a price in another test, but here it stands in the summary
        // column, so the row is valid. It adds the one to books + 1 and shows that the end of the
        // file is read as well.
        csv += "末,四十五\n";
        const QString file = data.dir() + QStringLiteral("/large.csv");
        write(file, csv);
        const vantrel::SheetImport::Outcome outcome = vantrel::SheetImport::inspect(file, {});
        QCOMPARE(outcome.encoding, QStringLiteral("UTF-8"));
        QCOMPARE(outcome.rows, books + 1);
        QCOMPARE(outcome.badCount, 0);
        // Index 1 is the second book, whose summary has 2 % 7 + 1 = 3 characters; index 8 is the
        // summary column.
        QCOMPARE(outcome.firstRows.at(1).at(8).toString(), QStringLiteral("书书书"));
    }

    void encodings_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        // An empty option leaves the --encoding argument out, so the program has to find the
        // encoding itself. Naming gbk is reported as GB18030, which is a superset of it.
        QTest::newRow("found") << QString() << 0 << QStringLiteral("GB18030（GBK）");
        QTest::newRow("given") << QStringLiteral("gbk") << 0 << QStringLiteral("GB18030（GBK）");
        QTest::newRow("given wrong") << QStringLiteral("utf-8") << 1 << QStringLiteral("不能按 UTF-8 编码读取（第 1 行有无法解码的字节）");
    }
    void encodings()
    {
        if (TestEngines::onServer())
            QSKIP("decoding is the same whatever the book list");
        QFETCH(QString, option);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        TempData data;
        QStringList arguments{Fixture::path(QStringLiteral("sheets/excel-gbk.csv")), QStringLiteral("--to"), data.emptyDatabase()};
        if (!option.isEmpty())
            arguments << QStringLiteral("--encoding") << option;
        QString out, err;
        QCOMPARE(SheetBooks::run(importer(), arguments, &out, &err), exitCode);
        // Both streams are searched, because the encoding is announced on standard output and a
        // refusal on standard error.
        QVERIFY2((out + err).contains(said), qPrintable(out + err));
    }

    // Export then import gives back every value as stored, in both file kinds and every encoding.
    void roundTrip_data()
    {
        QTest::addColumn<QStringList>("exportOptions");
        // --csv or --xlsx has to be the last entry of each list: the test appends the sheet's path
        // directly after it, where it is read as that option's value.
        QTest::newRow("CSV, UTF-8 with a mark") << QStringList{QStringLiteral("--csv")};
        QTest::newRow("CSV, UTF-8") << QStringList{QStringLiteral("--encoding"), QStringLiteral("utf-8"), QStringLiteral("--csv")};
        QTest::newRow("CSV, GB18030") << QStringList{QStringLiteral("--encoding"), QStringLiteral("gb18030"), QStringLiteral("--csv")};
        QTest::newRow("XLSX") << QStringList{QStringLiteral("--xlsx")};
    }
    void roundTrip()
    {
        QFETCH(QStringList, exportOptions);
        const bool workbook = exportOptions.contains(QStringLiteral("--xlsx"));
        TempData data;
        QList<QVariantList> books = SheetBooks::tricky();
        if (workbook) {
            // A workbook's cell holds no empty text and a number cell no scale: these two come back
            // as NULL and 45.5, so they are left out here (CSV keeps them, above).
            books[1][1] = QVariant();
            books[0][5] = QStringLiteral("45.5");
        }
        const QString from = SheetBooks::make(data, books);
        const QString sheet = data.dir() + (workbook ? QStringLiteral("/books.xlsx") : QStringLiteral("/books.csv"));
        const QString to = data.emptyDatabase();
        QCOMPARE(SheetBooks::run(exporter(), QStringList{QStringLiteral("--database"), from} + exportOptions + QStringList{sheet}), 0);
        QString out, err;
        QCOMPARE(SheetBooks::run(importer(), {sheet, QStringLiteral("--to"), to}, &out, &err), 0);
        const QStringList stored = SheetBooks::stored(from);
        // Without this check, two lists that are equally short or empty would still compare as
        // equal.
        QCOMPARE(stored.size(), books.size());
        // The reference is what the source list stores, not the values passed in, so the
        // comparison holds on either engine without converting number forms.
        QCOMPARE(SheetBooks::stored(to), stored);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// below it for the build to link.
VANTREL_TEST(SheetImportTest);
#include "tst_sheetimport.moc"
