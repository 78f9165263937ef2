/*
 * Tests BookImporter within the process, on source tables built in memory instead of read from a
 * Jet file. bookRow and bookSource make the table, write turns it into a database in a temporary
 * folder, and the test opens that file to compare what SQLite stored, along with the notes in the
 * Result. Where an import must fail, the tests look at the error's text and at what is left at the
 * target.
 */
#include "BookImporter.h"
#include "data/BookSchema.h"
#include "data/SqliteDatabase.h"
#include "core/Error.h"
#include "ImportTestData.h"
#include "TestMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using vantrel::BookImporter;
using vantrel::BookSchema;
using vantrel::Database;
using vantrel::Error;
using vantrel::SourceTable;
using vantrel::SqliteDatabase;
using Value = vantrel::SourceTable::Value;

// Makes Value a metatype, which a test data column and QFETCH require.
Q_DECLARE_METATYPE(Value)

namespace {

SourceTable bookSource(const std::vector<SourceTable::Row> &rows)
{
    SourceTable t;
    t.format = QStringLiteral("Jet 3");
    t.encoding = QStringLiteral("GBK");
    // The names come from the schema itself, so cell i of a row belongs to schema column i.
    t.columns = BookSchema::columns();
    t.rows = rows;
    return t;
}

// A row with a book number and NULL elsewhere, one cell set.
SourceTable::Row bookRow(const QString &number, int column = -1, const Value &value = {})
{
    // One cell for each book column; the number must match the length of BookSchema::columns().
    SourceTable::Row row(9);
    row[0] = Value::ofText(number);
    // With the default of -1 no further cell is set. Column 0 would overwrite the book number.
    if (column >= 0)
        row[std::size_t(column)] = value;
    return row;
}

} // namespace

class TestBookImporter : public QObject {
    Q_OBJECT
private slots:
    void storesEachValueAsItsColumnHoldsIt_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<Value>("value");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("stored");
        const QString price = QStringLiteral("图书定价");
        const QString count = QStringLiteral("图书数量");
        // The storage class follows the value and not the source type: 39.8000 has a fraction and
        // becomes real, while 45.0000 is whole and becomes integer, just as the text " 45 " and
        // the long 45 do.
        QTest::newRow("currency 39.8000") << price << Value::ofDecimal("39.8000") << "real" << QVariant(39.8);
        QTest::newRow("currency 45.0000") << price << Value::ofDecimal("45.0000") << "integer" << QVariant(qint64(45));
        QTest::newRow("negative currency") << price << Value::ofDecimal("-1.2500") << "real" << QVariant(-1.25);
        QTest::newRow("price text \" 45 \"") << price << Value::ofText(" 45 ") << "integer" << QVariant(qint64(45));
        QTest::newRow("price text 45.5") << price << Value::ofText("45.5") << "real" << QVariant(45.5);
        QTest::newRow("price long") << price << Value::ofInteger(45) << "integer" << QVariant(qint64(45));
        QTest::newRow("price NULL") << price << Value::null() << "null" << QVariant();
        QTest::newRow("count long") << count << Value::ofInteger(2147483647) << "integer"
                                    << QVariant(qint64(2147483647));
        QTest::newRow("count text") << count << Value::ofText("12") << "integer" << QVariant(qint64(12));
        QTest::newRow("count currency 12.0000") << count << Value::ofDecimal("12.0000") << "integer"
                                                << QVariant(qint64(12));
        // A double is accepted for the count as long as it is whole; 1.5 is among the refused
        // values of the next test.
        QTest::newRow("count double 3.0") << count << Value::ofReal(3.0) << "integer" << QVariant(qint64(3));
        QTest::newRow("text keeps CRLF") << "内容简介" << Value::ofText("a\r\nb\nc") << "text"
                                         << QVariant(QStringLiteral("a\r\nb\nc"));
        QTest::newRow("empty text is not NULL") << "图书封面" << Value::ofText("") << "text" << QVariant(QString(""));
        QTest::newRow("text NULL") << "图书封面" << Value::null() << "null" << QVariant();
        QTest::newRow("number into a text column") << "图书名称" << Value::ofInteger(12) << "text"
                                                   << QVariant(QStringLiteral("12"));
        QTest::newRow("date into a text column") << "图书类别" << Value::ofDateTime("1981-12-12 00:00:00") << "text"
                                                 << QVariant(QStringLiteral("1981-12-12 00:00:00"));
    }
    void storesEachValueAsItsColumnHoldsIt()
    {
        QFETCH(QString, column);
        QFETCH(Value, value);
        QFETCH(QString, type);
        QFETCH(QVariant, stored);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("books.db"));
        // indexOf gives -1 for a name that is not in the schema, and bookRow then sets no cell, so
        // a misspelt column in the data shows up as an unexpected NULL.
        const BookImporter::Result r =
            BookImporter().write(bookSource({bookRow("01", int(BookSchema::columns().indexOf(column)), value)}), target);
        QCOMPARE(r.rows, 1);
        // A value that was converted without loss must not produce a note.
        QVERIFY2(r.notes.isEmpty(), qPrintable(r.notes.join('\n')));

        SqliteDatabase db(target, Database::OpenMode::ReadOnly);
        // typeof gives the class SQLite stored the value in, which value() alone would not show.
        // The single arg fills both places.
        auto st = db.prepare(QStringLiteral("SELECT typeof(\"%1\"), \"%1\" FROM \"图书记录表\"").arg(column));
        QVERIFY(st.step());
        QCOMPARE(st.text(0), type);
        // Reals are compared as doubles. For NULL the type check above has already said
        // everything, and the remaining types are compared as they come.
        if (type == QLatin1String("real"))
            QCOMPARE(st.real(1), stored.toDouble());
        else if (type != QLatin1String("null"))
            QCOMPARE(st.value(1), stored);
    }

    // Empty text is refused as a price although a text column takes it, since it is neither a
    // number nor NULL.
    void refusedValuesStopTheImportAndAreAllNamed_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<Value>("value");
        QTest::newRow("price is words") << "图书定价" << Value::ofText("四十五");
        QTest::newRow("price with a unit") << "图书定价" << Value::ofText("45元");
        QTest::newRow("price empty text") << "图书定价" << Value::ofText("");
        QTest::newRow("price is a date") << "图书定价" << Value::ofDateTime("1981-12-12 00:00:00");
        QTest::newRow("count with a fraction") << "图书数量" << Value::ofText("12.5");
        QTest::newRow("count double 1.5") << "图书数量" << Value::ofReal(1.5);
        QTest::newRow("picture in a text column") << "图书封面" << Value::unsupported("OLE 对象");
    }
    void refusedValuesStopTheImportAndAreAllNamed()
    {
        QFETCH(QString, column);
        QFETCH(Value, value);
        const int c = int(BookSchema::columns().indexOf(column));
        // The value stands in rows 2 and 4 with good rows around it, so the error can name both
        // only if checking goes on after the first refusal. Rows are counted from 1.
        const SourceTable source = bookSource({bookRow("A1"), bookRow("A2", c, value), bookRow("A3"),
                                               bookRow("A4", c, value)});
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("books.db"));
        // A plain try is used because the error's text is examined; QFAIL leaves the test function
        // when nothing was thrown.
        try {
            BookImporter().write(source, target);
            QFAIL("a refused value was imported");
        } catch (const Error &e) {
            QVERIFY2(e.text().contains(QStringLiteral("第 2 行（图书号 A2）“%1”").arg(column)), qPrintable(e.text()));
            QVERIFY2(e.text().contains(QStringLiteral("第 4 行（图书号 A4）“%1”").arg(column)), qPrintable(e.text()));
            QVERIFY(e.text().contains(QStringLiteral("--refused-as-null")));
        }
        // This also matters for the second import below, which uses the same path and would be
        // refused if a file were there.
        QVERIFY(!QFile::exists(target));
        QCOMPARE(ImportTestData::leftovers(dir.path()), QStringList());

        // Asked for: stored as NULL, and every one listed.
        BookImporter::Options options;
        options.refusedAsNull = true;
        const BookImporter::Result r = BookImporter(options).write(source, target);
        QCOMPARE(r.rows, 4);
        QCOMPARE(r.notes.size(), 2);
        QVERIFY(r.notes[0].contains(QStringLiteral("第 2 行")) && r.notes[0].contains(QStringLiteral("空值")));
        QVERIFY(r.notes[1].contains(QStringLiteral("第 4 行")));
        SqliteDatabase db(target, Database::OpenMode::ReadOnly);
        auto st = db.prepare(QStringLiteral("SELECT count(*) FROM \"图书记录表\" WHERE \"%1\" IS NULL").arg(column));
        QVERIFY(st.step());
        // Four and not two: A1 and A3 had NULL in this column from the start, and the refused
        // values of A2 and A4 join them.
        QCOMPARE(st.int64(0), qint64(4));
    }

    void textThatDidNotDecodeIsListed()
    {
        QTemporaryDir dir;
        const QString bad(QChar::ReplacementCharacter);
        // The second argument of ofText tells how many places failed to decode, here 2, one for
        // each replacement character. Such text is still imported, and the loss is reported in a
        // note instead of an error.
        const BookImporter::Result r = BookImporter().write(
            bookSource({bookRow("B1"), bookRow("B2", 1, Value::ofText("书" + bad + bad, 2))}),
            dir.filePath(QStringLiteral("books.db")));
        QCOMPARE(r.rows, 2);
        QCOMPARE(r.notes.size(), 1);
        QVERIFY2(r.notes[0].contains(QStringLiteral("第 2 行（图书号 B2）“图书名称”：有 2 处无法按 GBK 解码")),
                 qPrintable(r.notes[0]));
    }

    void missingColumnIsNamedAndExtraColumnsNoted()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("books.db"));
        SourceTable source = bookSource({bookRow("C1")});
        // Index 3 is the author column; under another name it counts as missing, and the error
        // must name the column that was expected.
        source.columns[3] = QStringLiteral("作者姓名");
        try {
            BookImporter().write(source, target);
            QFAIL("imported without the column 作者");
        } catch (const Error &e) {
            QVERIFY2(e.text().contains(QStringLiteral("没有列“作者”")), qPrintable(e.text()));
        }
        QVERIFY(!QFile::exists(target));

        source.columns[3] = QStringLiteral("作者");
        source.columns << QStringLiteral("备注");
        // The row grows together with the list of columns, so that the tenth column has a cell.
        source.rows[0].push_back(Value::ofText("x"));
        const BookImporter::Result r = BookImporter().write(source, target);
        QCOMPARE(r.notes, QStringList{QStringLiteral("原表的列“备注”不属于图书表，没有导入。")});
    }

    void writesTheBookSchemaInWalMode()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("imported.db"));
        // No rows at all: an empty source must still give the complete schema.
        BookImporter().write(bookSource({}), target);
        const QString reference = dir.filePath(QStringLiteral("reference.db"));
        {
            // The inner block closes this database before schemaOf opens the file again.
            SqliteDatabase db(reference, Database::OpenMode::Create);
            BookSchema::create(db);
        }
        // Returns the schema as lines of type|name|sql, sorted by name so that the order of
        // creation does not matter, together with the journal mode. WAL mode is recorded in the
        // database file, so a new connection still sees it.
        auto schemaOf = [](const QString &path) {
            SqliteDatabase db(path, Database::OpenMode::ReadOnly);
            auto st = db.prepare(QStringLiteral("SELECT type, name, sql FROM sqlite_schema ORDER BY name"));
            QStringList rows;
            while (st.step())
                rows << st.text(0) + '|' + st.text(1) + '|' + st.text(2);
            auto mode = db.prepare(QStringLiteral("PRAGMA journal_mode"));
            mode.step();
            return qMakePair(rows, mode.text(0));
        };
        const auto imported = schemaOf(target);
        // Only the schema is compared with the reference; the journal mode is checked against a
        // fixed value.
        QCOMPARE(imported.first, schemaOf(reference).first);
        QCOMPARE(imported.second, QStringLiteral("wal"));
        // The program itself opens it.
        SqliteDatabase program(target, Database::OpenMode::ReadWrite);
        QVERIFY(program.hasTable(BookSchema::table()));
    }

    void neverReplacesAnExistingTarget()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("books.db"));
        // QFile::exists follows links and answers false for this one, so a check built on it alone
        // would take the name for free.
        QFile::link(dir.filePath(QStringLiteral("nowhere")), target); // dangling: still taken
        try {
            BookImporter::checkTarget(target, false);
            QFAIL("accepted a target that exists");
        } catch (const Error &e) {
            QVERIFY2(e.text().contains(target) && e.text().contains(QStringLiteral("已经存在")), qPrintable(e.text()));
        }
        QFile::remove(target);

        // A file that appears while the import runs is kept, and the import fails.
        BookImporter::checkTarget(target, false);
        // checkTarget has already passed when this file appears, so write has to notice it by
        // itself and must leave its bytes alone.
        QFile other(target);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("someone else's");
        other.close();
        QVERIFY_THROWS_EXCEPTION(Error, BookImporter().write(bookSource({bookRow("D1")}), target));
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("someone else's"));
        QCOMPARE(ImportTestData::leftovers(dir.path()), QStringList());

        // The second argument decides about a missing folder: with false it is an error, with true
        // the folder is created, including the levels above it.
        QVERIFY_THROWS_EXCEPTION(Error, BookImporter::checkTarget(dir.filePath("no/such/books.db"), false));
        BookImporter::checkTarget(dir.filePath("made/here/books.db"), true);
        QVERIFY(QFileInfo(dir.filePath("made/here")).isDir());
    }
};

VANTREL_TEST(TestBookImporter);
#include "tst_bookimporter.moc"
