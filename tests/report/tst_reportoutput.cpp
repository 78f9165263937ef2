#include "TestMain.h"
#include "ReportFixture.h"
#include "TempData.h"

#include "report/DataReport1.h"
#include "report/ReportDocument.h"
#include "report/ReportPainter.h"
#include "report/ReportPdfFile.h"
#include "core/Error.h"
#include "data/SqliteDatabase.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>
#include <QTextBoundaryFinder>

using namespace vantrel;
using namespace reportfixture;

namespace {

const QString title = QStringLiteral("网络书店图书报表");
// As printed: "图书号:" in a box 567 twips wide keeps its three ideographs; its colon does not fit.
const QStringList headings{"图书号", "图书名称:", "作者:", "出版社:", "图书定价:", "图书类别:"};

// The words of a page inside the band of one section kind, by their top in points.
QList<Word> wordsBetween(const QList<Word> &all, double top, double bottom)
{
    QList<Word> in;
    for (const Word &w : all)
        if (w.y >= top - 0.5 && w.y < bottom - 0.5)
            in << w;
    return in;
}

bool hasWordAt(const QList<Word> &all, const QString &text, double x)
{
    for (const Word &w : all)
        if (w.text == text && qAbs(w.x - x) < 0.6)
            return true;
    return false;
}

QString writePdf(const QString &path, const QString &database = QString())
{
    ReportDocument document(DataReport1::design(), title);
    if (!database.isEmpty())
        document.environment().Connection1().setFilePath(database);
    ReportPdfFile::write(document, path);
    return path;
}

} // namespace

// What the report puts on paper: the PDF's text, its fonts, cut values, and exports that never
// leave half a file.
class ReportOutputTest : public QObject {
    Q_OBJECT
private slots:
    void pdfHoldsTitleHeadingsEveryRowInOrderAndPageNumbers()
    {
        TempData data;
        makeBooks(data, 100); // 41 + 43 + 16: three pages
        const QString pdf = writePdf(data.dir() + QStringLiteral("/r.pdf"));
        QCOMPARE(pageCount(pdf), 3);

        const double bodyTop = points(1440), footerTop = points(16840 - 1440 - 360);
        const double numberLeft = points(1440);
        QStringList numbers;
        for (int page = 1; page <= 3; ++page) {
            const QString text = reportfixture::text(pdf, page);
            QCOMPARE(text.contains(title), page == 1);
            for (const QString &heading : headings)
                QVERIFY2(text.contains(heading), qPrintable(heading));
            const QList<Word> all = words(pdf, page);
            // Page k of n: k at left 2835, n at left 4535, in the page footer.
            const QList<Word> footer = wordsBetween(all, footerTop, footerTop + points(360));
            QVERIFY(hasWordAt(footer, QString::number(page), points(1440 + 2835)));
            QVERIFY(hasWordAt(footer, QStringLiteral("3"), points(1440 + 4535)));
            QCOMPARE(footer.size(), 2);
            // Detail lines: the book number at the left margin, below the headings.
            const double detailsTop = bodyTop + points(page == 1 ? 645 + 450 : 450);
            for (const Word &w : wordsBetween(all, detailsTop, footerTop))
                if (qAbs(w.x - numberLeft) < 0.6)
                    numbers << w.text;
        }
        QStringList expected;
        for (int i = 1; i <= 100; ++i)
            expected << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        QCOMPARE(numbers, expected);

        const QString everything = text(pdf);
        QVERIFY(everything.contains(QStringLiteral("测试图书100")));
        QVERIFY(everything.contains(QStringLiteral("作者57")));
        QVERIFY(everything.contains(QStringLiteral("出版社99")));
        QVERIFY(everything.contains(QStringLiteral("大专教材")));
        // Codes are replaced; the three unprinted columns never show.
        QVERIFY(!everything.contains(QStringLiteral("%i")));
        QVERIFY(!everything.contains(QStringLiteral("%p")));
        QVERIFY(!everything.contains(QStringLiteral(".jpg")));
        QVERIFY(!everything.contains(QStringLiteral("7000")));
        QVERIFY(!everything.contains(QStringLiteral("简介内容")));
    }

    // Without an installed CJK font Qt writes empty boxes; the fonts must be in the file.
    void cjkFontsAreEmbedded()
    {
        TempData data;
        makeBooks(data, 3);
        const QString pdf = writePdf(data.dir() + QStringLiteral("/r.pdf"));
        const QStringList lines = run(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 4, qPrintable(lines.join(QLatin1Char('\n')))); // two header lines, title and body fonts
        for (const QString &line : lines.mid(2)) {
            QVERIFY2(line.contains(QStringLiteral("CID TrueType")), qPrintable(line));
            const QStringList cols = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QVERIFY2(cols.size() >= 5 && cols[cols.size() - 5] == QStringLiteral("yes"), qPrintable(line)); // emb
        }
        // And the text reads back as Chinese, not as missing glyphs: ideographs as themselves,
        // not as the Kangxi radicals that share their glyphs in some faces, and every digit.
        const QString all = text(pdf);
        QVERIFY(all.contains(title));
        QVERIFY2(all.contains(QStringLiteral("大专教材")), qPrintable(all));
        for (QChar c : all)
            QVERIFY2(c.unicode() < 0x2F00 || c.unicode() > 0x2FDF, qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("测试图书3")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("13")), qPrintable(all)); // its price
    }

    void emptyTablePrintsTitleHeadingsAndFooterOnOnePage()
    {
        TempData data;
        makeBooks(data, 0);
        const QString pdf = writePdf(data.dir() + QStringLiteral("/r.pdf"));
        QCOMPARE(pageCount(pdf), 1);
        const QList<Word> all = words(pdf, 1);
        const double footerTop = points(16840 - 1440 - 360);
        QVERIFY(hasWordAt(all, QStringLiteral("1"), points(1440 + 2835)));
        QVERIFY(hasWordAt(all, QStringLiteral("1"), points(1440 + 4535)));
        QVERIFY(text(pdf).contains(title));
        for (const QString &heading : headings)
            QVERIFY(text(pdf).contains(heading));
        QVERIFY(wordsBetween(all, points(1440 + 645 + 450), footerTop).isEmpty());
    }

    // A value wider than its box is cut at the box's edge: no ink in the gap before the next
    // column, none below the line.
    void valuesAreCutAtTheirBoxEdges()
    {
        const ReportDesign &design = DataReport1::design();
        const ReportPainter painter(design, title);
        const ReportLayout layout(design, 1);
        const QString longText = QStringLiteral("一个很长很长很长很长很长很长很长很长的书名\n第二行也很长很长很长");
        const QList<QStringList> rows{{longText, longText, longText, longText, longText, longText}};
        const double scale = 0.1; // pixels per twip: 144 dpi
        QImage image(qRound(11900 * scale), qRound(16840 * scale), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.scale(scale, scale);
            painter.paintPage(p, layout, 0, rows);
        }
        const int rowTop = 1440 + 645 + 450;
        auto inkIn = [&](int left, int top, int right, int bottom) {
            int ink = 0;
            for (int y = qCeil(top * scale); y < qFloor(bottom * scale); ++y)
                for (int x = qCeil(left * scale); x < qFloor(right * scale); ++x)
                    if (qGray(image.pixel(x, y)) < 200)
                        ++ink;
            return ink;
        };
        // The name box ends at 1701, the author's starts at 2835.
        QVERIFY(inkIn(1440 + 567, rowTop, 1440 + 1701, rowTop + 240) > 0);
        QCOMPARE(inkIn(1440 + 1701 + 15, rowTop, 1440 + 2835 - 15, rowTop + 300), 0);
        // No second line: nothing between this line's box and the page footer.
        QCOMPARE(inkIn(1440, rowTop + 240 + 15, 1440 + 8040, 16840 - 1440 - 360), 0);
        // The title is dark blue.
        bool blue = false;
        for (int y = qRound(1440 * scale); y < qRound((1440 + 570) * scale) && !blue; ++y)
            for (int x = qRound((1440 + 1701) * scale); x < qRound((1440 + 1701 + 4535) * scale) && !blue; ++x) {
                const QColor c = image.pixelColor(x, y);
                blue = c.blue() > 120 && c.red() < 60 && c.green() < 60;
            }
        QVERIFY(blue);
    }

    // A cut keeps whole characters: the longest run of them that fits, never half a surrogate
    // pair or a letter without its accent; only the first line of a value.
    void cutsKeepTheLongestRunOfWholeCharacters_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("width");
        QTest::newRow("ideographs") << QStringLiteral("数据库原理及应用") << 1134;
        QTest::newRow("latin") << QStringLiteral("Harbour Lights at Dusk: A Novel") << 1134;
        QTest::newRow("mixed") << QStringLiteral("Harbour Lights 6雾港的最后一班渡轮") << 1134;
        QTest::newRow("outside the BMP") << QStringLiteral("𠀀𠀁𠀂𠀃𠀄𠀅𠀆𠀇𠀈") << 567;
        QTest::newRow("combining accents") << QStringLiteral("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301") << 300;
        QTest::newRow("second line") << QStringLiteral("短\n第二行很长很长很长很长很长") << 1134;
        QTest::newRow("narrower than one character") << QStringLiteral("数据") << 100;
        QTest::newRow("fits whole") << QStringLiteral("雾港渡轮") << 1134;
    }
    void cutsKeepTheLongestRunOfWholeCharacters()
    {
        QFETCH(QString, value);
        QFETCH(int, width);
        const QFont font = ReportPainter::fontInTwips(DataReport1::design().defaultFont);
        const QFontMetricsF metrics(font);
        const QString line = value.section(QLatin1Char('\n'), 0, 0);
        const QString cut = ReportPainter::fitted(value, font, width);
        QVERIFY2(line.startsWith(cut), qPrintable(cut));
        QVERIFY(metrics.horizontalAdvance(cut) <= width);
        if (cut == line)
            return;
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
        graphemes.setPosition(cut.size());
        QVERIFY2(graphemes.isAtBoundary(), qPrintable(cut)); // whole characters only
        const qsizetype next = graphemes.toNextBoundary();
        QVERIFY2(metrics.horizontalAdvance(line.left(next)) > width, qPrintable(cut)); // the longest that fits
    }

    // The PDF's text layer holds what is printed and not the hidden rest of a cut value.
    void pdfHoldsOnlyThePrintedPartOfACutValue()
    {
        TempData data;
        const QString db = makeBooks(data, 1);
        {
            SqliteDatabase file(db, Database::OpenMode::ReadWrite);
            file.exec(QStringLiteral("UPDATE \"图书记录表\" SET \"图书名称\" = '数据库原理及应用', "
                                     "\"出版社\" = '青梧文艺出版社出版发行'"));
        }
        const QString pdf = writePdf(data.dir() + QStringLiteral("/r.pdf"));
        const QString all = text(pdf);
        // Ideographs are one em wide in every CJK face: 9 pt is 180 twips, six fit in 1134, in 1140.
        QVERIFY2(all.contains(QStringLiteral("数据库原理及")), qPrintable(all));
        QVERIFY2(!all.contains(QStringLiteral("应用")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("青梧文艺出版")), qPrintable(all));
        QVERIFY2(!all.contains(QStringLiteral("社出版发行")), qPrintable(all));
    }

    void cancelledOrFailedExportLeavesNoFile()
    {
        TempData data;
        makeBooks(data, 300);
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("report.pdf"));

        ReportDocument document(DataReport1::design(), title);
        int seen = 0;
        const bool done = ReportPdfFile::write(document, path, [&](int page, int total) {
            seen = page;
            return !(page == 2 && total == 8);
        });
        QVERIFY(!done);
        QCOMPARE(seen, 2);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

        // A cancelled export over an earlier file leaves the earlier file as it was.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier");
        old.close();
        QVERIFY(!ReportPdfFile::write(document, path, [](int, int) { return false; }));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.pdf")});
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("earlier"));
        old.close();

        // Failures: a folder that does not exist; a database that is gone.
        QVERIFY_THROWS_EXCEPTION(Error, ReportPdfFile::write(document, out.filePath(QStringLiteral("no/such.pdf"))));
        QVERIFY(QFile::remove(data.databasePath()));
        ReportDocument gone(DataReport1::design(), title);
        try {
            ReportPdfFile::write(gone, out.filePath(QStringLiteral("gone.pdf")));
            QFAIL("wrote a report of a missing database");
        } catch (const Error &e) {
            QCOMPARE(e.number(), int(ErrorCatalog::FileNotFound));
        }
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.pdf")});
    }

    // Other paper lays the report out on that paper.
    void paperDecidesThePages()
    {
        TempData data;
        makeBooks(data, 40); // one A4 page; 38 lines fit on Letter
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("letter.pdf"));
        ReportDocument document(DataReport1::design(), title);
        QVERIFY(ReportPdfFile::write(document, pdf, {}, 0, -1, QPageSize(QPageSize::Letter)));
        QCOMPARE(pageCount(pdf), 2);
        QVERIFY(hasWordAt(words(pdf, 2), QStringLiteral("2"), points(1440 + 4535)));
        QVERIFY(text(pdf, 2).contains(QStringLiteral("测试图书40")));
    }

    void commandLineToolWritesTheReportOrFailsClearly()
    {
        TempData data;
        const QString db = makeBooks(data, 50, data.dir() + QStringLiteral("/other.db"));
        const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/../vantrel-report");
        QVERIFY(QFileInfo::exists(tool));
        QTemporaryDir runtime;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the tool chooses offscreen itself
        auto runTool = [&](const QStringList &args, QString *err) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(tool, args);
            p.waitForFinished(120000);
            *err = QString::fromLocal8Bit(p.readAllStandardError());
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
        QString err;
        const QString pdf = data.dir() + QStringLiteral("/tool.pdf");
        QCOMPARE(runTool({QStringLiteral("--pdf"), pdf, QStringLiteral("--database"), db}, &err), 0);
        QVERIFY2(!err.contains(QStringLiteral("页")), qPrintable(err)); // no progress when stderr is no terminal
        QCOMPARE(pageCount(pdf), 2);
        QVERIFY(text(pdf).contains(QStringLiteral("测试图书50")));
        // A display it cannot reach (a closed remote session) does not stop it either.
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":9437"));
        QCOMPARE(runTool({QStringLiteral("--pdf"), pdf, QStringLiteral("--database"), db}, &err), 0);
        env.remove(QStringLiteral("DISPLAY"));

        // The default database is the mapped fixed path; here there is none.
        const QString missing = data.dir() + QStringLiteral("/missing.pdf");
        QVERIFY(runTool({QStringLiteral("--pdf"), missing}, &err) != 0);
        QVERIFY2(err.contains(data.databasePath()), qPrintable(err));
        QVERIFY(!QFileInfo::exists(missing));
        // Never over the database it reads.
        const QByteArray before = [&] { QFile f(db); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        // Nor over its log, its index or its journal, nor the same file under another name.
        const QString otherName = data.dir() + QStringLiteral("/another-name.db");
        QCOMPARE(::link(QFile::encodeName(db).constData(), QFile::encodeName(otherName).constData()), 0);
        for (const QString &target : {db, db + QStringLiteral("-wal"), db + QStringLiteral("-shm"),
                                      db + QStringLiteral("-journal"), otherName}) {
            QVERIFY(runTool({QStringLiteral("--pdf"), target, QStringLiteral("--database"), db}, &err) != 0);
            QVERIFY2(err.contains(QStringLiteral("图书数据库")) && err.contains(target), qPrintable(err));
            QFile written(target);
            QVERIFY(!written.open(QIODevice::ReadOnly) || !written.read(4).startsWith("%PDF"));
            QFile same(db);
            QVERIFY(same.open(QIODevice::ReadOnly));
            QCOMPARE(same.readAll(), before);
        }
        QVERIFY(runTool({QStringLiteral("--database"), db}, &err) != 0);
        QVERIFY(err.contains(QStringLiteral("用法")));
    }

    // The tool only reads: alone on the file it leaves no log (-wal) or index (-shm) beside
    // it, which the other tools would then refuse to write beside. Beside another process
    // that has the file open (here with a book not yet folded into the file) it reads that
    // book too, and leaves the companions to that process, which takes them away at its end.
    void commandLineToolLeavesNothingBesideTheFile()
    {
        TempData data;
        const QString db = makeBooks(data, 5, data.dir() + QStringLiteral("/read.db"));
        QCOMPARE(SqliteDatabase::companionsOf(db), QStringList());
        const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/../vantrel-report");
        const QString pdf = data.dir() + QStringLiteral("/read.pdf");
        int exitCode = -1;
        run(tool, {QStringLiteral("--pdf"), pdf, QStringLiteral("--database"), db}, &exitCode);
        QCOMPARE(exitCode, 0);
        QCOMPARE(SqliteDatabase::companionsOf(db), QStringList());

        QProcess other;
        other.start(QStringLiteral("sqlite3"), {db});
        QVERIFY(other.waitForStarted());
        other.write(QStringLiteral("PRAGMA wal_autocheckpoint = 0;\n"
                                   "INSERT INTO \"图书记录表\" (\"图书号\", \"图书名称\") VALUES ('99', '另一进程的书');\n"
                                   "SELECT 'ready';\n")
                        .toUtf8());
        QByteArray said;
        while (!said.contains("ready") && other.waitForReadyRead(10000))
            said += other.readAllStandardOutput();
        QVERIFY2(said.contains("ready"), said.constData());
        const QStringList theirs{db + QStringLiteral("-wal"), db + QStringLiteral("-shm")};
        QCOMPARE(SqliteDatabase::companionsOf(db), theirs);
        run(tool, {QStringLiteral("--pdf"), pdf, QStringLiteral("--database"), db}, &exitCode);
        QCOMPARE(exitCode, 0);
        QVERIFY(text(pdf).contains(QStringLiteral("另一进程的书")));
        QCOMPARE(SqliteDatabase::companionsOf(db), theirs);
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(10000));
        QCOMPARE(other.exitCode(), 0);
        QCOMPARE(SqliteDatabase::companionsOf(db), QStringList());
    }
};

VANTREL_TEST(ReportOutputTest);
#include "tst_reportoutput.moc"
