/*
 * Runs MdbReader over fixture databases and TextDecoder over raw byte strings, and checks the
 * values that come back together with the count of places that could not be decoded. Table
 * contents are held against two references: typed values from ImportTestData, and the output of
 * the mdb-export program, which asExportCsv imitates from a SourceTable. Qt Test calls
 * initTestCase first, then runs each test that has a _data partner once for each row the partner
 * adds. Tests build their own reader or decoder and share only the fixtures, so their order does
 * not matter.
 */
#include "data/BookSchema.h"
#include "core/Error.h"
#include "Fixture.h"
#include "ImportTestData.h"
#include "MdbReader.h"
#include "TestMain.h"
#include "TextDecoder.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using vantrel::Error;
using vantrel::MdbReader;
using vantrel::SourceTable;
using vantrel::TextDecoder;

namespace {

// A table as mdb-export prints it: text quoted with "" doubled, numbers bare, NULL and the
// empty string both as nothing (it cannot tell them apart).
QString asExportCsv(const SourceTable &t)
{
    // Each line, the header included, ends in a newline, the last one too, because the result is
    // compared with the program's whole output. Column names go out unquoted.
    QString csv = t.columns.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (const SourceTable::Row &row : t.rows) {
        QStringList cells;
        for (const SourceTable::Value &v : row) {
            switch (v.kind) {
            case SourceTable::Value::Null: cells << QString(); break;
            case SourceTable::Value::Text:
                // An empty string has to leave before the quoting below, or it would print as ""
                // and differ from the bare nothing that mdb-export gives.
                if (v.text.isEmpty()) {
                    cells << QString();
                    break;
                }
                Q_FALLTHROUGH();
            case SourceTable::Value::DateTime:
                // Quotes are doubled before the outer pair goes on: a"b becomes "a""b". The copy
                // keeps the table's own text unchanged.
                cells << QLatin1Char('"') + QString(v.text).replace(QLatin1String("\""), QLatin1String("\"\""))
                             + QLatin1Char('"');
                break;
            case SourceTable::Value::Integer: cells << QString::number(v.integer); break;
            // Sixteen significant digits print 0.1 as 0.1; seventeen would give
            // 0.10000000000000001 and break the text comparison.
            case SourceTable::Value::Real: cells << QString::number(v.real, 'g', 16); break;
            default: cells << v.text; break;
            }
        }
        csv += cells.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return csv;
}

} // namespace

class TestMdbReader : public QObject {
    Q_OBJECT
private slots:
    // A failure here makes Qt Test skip all the other tests, so a broken set of fixtures is
    // reported once with its reason.
    void initTestCase()
    {
        const QString missing = Fixture::problems();
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }

    void readsEveryBookValueAsStored_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString &f : ImportTestData::bookFixtures())
            QTest::newRow(qPrintable(f)) << f;
    }
    void readsEveryBookValueAsStored()
    {
        QFETCH(QString, file);
        const SourceTable t = MdbReader().read(ImportTestData::fixture(file), vantrel::BookSchema::table());
        QCOMPARE(t.columns, vantrel::BookSchema::columns());
        QVERIFY2(t.notes.isEmpty(), qPrintable(t.notes.join(QLatin1Char('\n'))));
        const QList<QVariantList> expected = ImportTestData::expectedBooks();
        // A failed QCOMPARE returns from the test, so the loops below index rows only when the
        // counts agree.
        QCOMPARE(int(t.rows.size()), expected.size());
        for (int r = 0; r < expected.size(); ++r) {
            for (int c = 0; c < expected[r].size(); ++c) {
                const SourceTable::Value &v = t.rows[std::size_t(r)][std::size_t(c)];
                const QVariant &want = expected[r][c];
                // Counts rows from 1 and names the column, so a failed kind check tells which cell
                // differs; r = 0 gives "row 1".
                const QByteArray where = QStringLiteral("row %1 column %2").arg(r + 1).arg(t.columns[c]).toUtf8();
                // The expected value picks the check: null first, then 64-bit integers, then
                // column 5, and text for the rest. The kind is tested apart from the value, so a
                // number delivered as text fails even if its digits are right.
                if (want.isNull()) {
                    QVERIFY2(v.kind == SourceTable::Value::Null, where.constData());
                } else if (want.typeId() == QMetaType::LongLong) {
                    QVERIFY2(v.kind == SourceTable::Value::Integer, where.constData());
                    QCOMPARE(v.integer, want.toLongLong());
                } else if (c == 5) {
                    // Decimals are compared by their text, so the number of places counts too: 1.5
                    // would not match 1.50.
                    QVERIFY2(v.kind == SourceTable::Value::Decimal, where.constData());
                    QCOMPARE(v.text, want.toString());
                } else {
                    QVERIFY2(v.kind == SourceTable::Value::Text, where.constData());
                    QCOMPARE(v.text, want.toString());
                    QCOMPARE(v.replaced, 0);
                }
            }
        }
    }

    // libmdb's own reading of the same cells, through its text conversion and memo reader.
    void matchesMdbExport_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("jet3Charset");
        // The third value goes to both sides, to the program through its environment and to
        // MdbReader as its argument, so both decode Jet 3 text alike. It is empty for the Jet 4
        // files.
        QTest::newRow("Jet 3 GBK") << "books_jet3_gbk.mdb"
                                   << "图书记录表"
                                   << "GBK";
        QTest::newRow("Jet 3 GBK declared 1252") << "books_jet3_gbk_declared1252.mdb"
                                                 << "图书记录表"
                                                 << "GBK";
        QTest::newRow("Jet 4") << "books_jet4.mdb"
                               << "图书记录表"
                               << "";
        QTest::newRow("Jet 4 compressed unicode") << "testUnicodeCompV2003.mdb"
                                                  << "Table"
                                                  << "";
        QTest::newRow("Jet 3 all fixed types") << "testV1997.mdb"
                                               << "Table1"
                                               << "CP1252";
    }
    void matchesMdbExport()
    {
        QFETCH(QString, file);
        QFETCH(QString, table);
        QFETCH(QString, jet3Charset);
        const QString exporter = QStandardPaths::findExecutable(QStringLiteral("mdb-export"));
        if (exporter.isEmpty())
            QSKIP("mdb-export is not installed");
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // mdb-export reads its arguments in the locale's encoding; without one it refuses the
        // Chinese table name.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        if (!jet3Charset.isEmpty())
            env.insert(QStringLiteral("MDB_JET3_CHARSET"), jet3Charset);
        process.setProcessEnvironment(env);
        // The -T format fixes how date-times print, such as 2001-02-03 04:05:06. asExportCsv
        // copies DateTime text as it stands, so the reader has to produce this same form.
        process.start(exporter, {QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S"),
                                 ImportTestData::fixture(file), table});
        // Also false when the program could not be started or outlasts the default wait, so the
        // exit code is looked at only after a real end.
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitCode(), 0);
        const QString exported = QString::fromUtf8(process.readAllStandardOutput());

        const SourceTable t = MdbReader(jet3Charset).read(ImportTestData::fixture(file), table);
        // Without this, two outputs holding nothing but the same header would count as a match.
        QVERIFY(!t.rows.empty());
        QCOMPARE(asExportCsv(t), exported);
    }

    void choosesTheJet3Encoding_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("used");
        QTest::addColumn<QString>("note");
        QTest::newRow("default GBK, header says 1252") << ""
                                                       << "GBK编码"
                                                       << "GBK"
                                                       << "";
        // The request is in lower case, but the note must contain the upper-case GB2312; the
        // search is case-sensitive.
        QTest::newRow("GB2312 asked: GBK read") << "gb2312"
                                                << "GBK编码"
                                                << "GBK"
                                                << "GB2312";
        // The two characters 编码 are stored as the four bytes B1 E0 C2 EB, which CP1252 reads as
        // ±àÂë. All four are valid there, so the replacement count stays 0 although the text is
        // wrong.
        QTest::newRow("another code page") << "CP1252"
                                           << "GBK±àÂë"
                                           << "CP1252"
                                           << "";
    }
    void choosesTheJet3Encoding()
    {
        QFETCH(QString, encoding);
        QFETCH(QString, text);
        QFETCH(QString, used);
        QFETCH(QString, note);
        const SourceTable t = MdbReader(encoding).read(ImportTestData::fixture(QStringLiteral("charsetGBK.mdb")),
                                                       QStringLiteral("table1"));
        QCOMPARE(t.format, QStringLiteral("Jet 3"));
        QCOMPARE(t.encoding, used);
        QCOMPARE(int(t.rows.size()), 1);
        QCOMPARE(t.rows[0][1].text, text);
        QCOMPARE(t.rows[0][1].replaced, 0);
        // An empty expectation means no notes at all. It needs its own branch, since contains() is
        // true for an empty string whatever the notes say.
        if (note.isEmpty())
            QVERIFY(t.notes.isEmpty());
        else
            QVERIFY(t.notes.join(QString()).contains(note));
    }

    // Table names pass through the chosen encoding as well, so under CP1252 the GBK name no longer
    // equals the one asked for. The error must name the table and point to the option that changes
    // the encoding.
    void wrongEncodingHidesTheTableAndSaysWhy()
    {
        try {
            MdbReader(QStringLiteral("CP1252"))
                .read(ImportTestData::fixture(QStringLiteral("books_jet3_gbk.mdb")), vantrel::BookSchema::table());
            QFAIL("read a table whose name cannot be decoded");
        } catch (const Error &e) {
            QVERIFY2(e.text().contains(QStringLiteral("没有表“图书记录表”")), qPrintable(e.text()));
            QVERIFY(e.text().contains(QStringLiteral("--encoding")));
        }
    }

    // The CP1252 request must leave Jet 4 text intact, and a note must tell the user that the
    // setting had no effect.
    void encodingDoesNotApplyToJet4()
    {
        const SourceTable t = MdbReader(QStringLiteral("CP1252"))
                                  .read(ImportTestData::fixture(QStringLiteral("books_jet4.mdb")),
                                        vantrel::BookSchema::table());
        QCOMPARE(t.format, QStringLiteral("Jet 4"));
        QCOMPARE(t.rows[3][1].text, QStringLiteral("堃喆镕：GBK扩展字测试"));
        QVERIFY(t.notes.join(QString()).contains(QStringLiteral("不起作用")));
    }

    void decoderCountsWhatItCannotDecode_data()
    {
        QTest::addColumn<bool>("unicode");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("replaced");
        const QString bad(QChar::ReplacementCharacter);
        QTest::newRow("GBK-only character") << false << QByteArray("\x88\xd2") << "堃" << 0;
        QTest::newRow("GBK 0x80 is the euro sign") << false << QByteArray("\x80") << "€" << 0;
        QTest::newRow("GBK lead byte cut off") << false << QByteArray("A\x81") << "A" + bad << 1;
        // 7F cannot follow a GBK lead byte, so only 81 is replaced, and 7F and B survive as
        // characters of their own. The literal is split because \x7fB would be read as a single
        // hex escape.
        QTest::newRow("GBK invalid pair") << false << QByteArray("\x81\x7f"
                                                                 "B")
                                          << bad + "\x7f"
                                                   "B"
                                          << 1;
        // Little-endian units D83D and DE00 join into U+1F600. The explicit length is needed
        // because the bytes contain a zero, where QByteArray would otherwise stop.
        QTest::newRow("UCS-2 surrogate pair: outside the BMP")
            << true << QByteArray("\x3d\xd8\x00\xde", 4) << QString::fromUtf8("\xf0\x9f\x98\x80") << 0;
        // D83D is followed by 0041, which is no low surrogate: the first unit is replaced and the
        // A is kept.
        QTest::newRow("UCS-2 lone surrogate") << true << QByteArray("\x3d\xd8\x41\x00", 4) << bad + "A" << 1;
        QTest::newRow("UCS-2 odd byte count") << true << QByteArray("\x41\x00\x42", 3) << "A" + bad << 1;
        // After the FF FE mark, a and b take one byte each; 00 switches to two-byte units, 34 6C
        // gives U+6C34 (水), and the next 00 switches back for c.
        QTest::newRow("compressed, switching to UCS-2 and back")
            << true << QByteArray("\xff\xfe"
                                  "ab\x00\x34\x6c\x00"
                                  "c",
                                  9)
            << "ab水c" << 0;
        // The 00 switches to two-byte units, but only 41 is left, so the half unit counts as one
        // replacement.
        QTest::newRow("compressed, half a unit at the end") << true << QByteArray("\xff\xfe\x00\x41", 4) << bad << 1;
    }
    void decoderCountsWhatItCannotDecode()
    {
        QFETCH(bool, unicode);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(int, replaced);
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
        // Unicode decoding is a static call that needs no charset, while the other rows go through
        // a decoder built for GBK. Both read the bytes in place with an explicit length, so
        // embedded zeros are data.
        const TextDecoder::Result r = unicode ? TextDecoder::decodeUnicode(data, std::size_t(bytes.size()))
                                              : TextDecoder(QStringLiteral("GBK")).decode(data, std::size_t(bytes.size()));
        QCOMPARE(r.text, text);
        QCOMPARE(r.replaced, replaced);
    }
};

VANTREL_TEST(TestMdbReader);
#include "tst_mdbreader.moc"
