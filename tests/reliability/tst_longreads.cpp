#include "TestMain.h"
#include "ReportFixture.h"
#include "TempData.h"
#include "TestEngines.h"
#include "Worker.h"

#include "data/PagedRead.h"
#include "data/SqliteDatabase.h"
#include "report/DataReport1.h"
#include "report/LabelSheet.h"
#include "report/ReportDocument.h"
#include "report/ReportLayout.h"
#include "report/ReportPdfFile.h"
#include "sheets/BookExport.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTest>
#include <functional>

using namespace vantrel;

namespace {

struct Made {
    QString file;
    bool changed = false;
    int starts = 0; // how often the output began at its first step: 2 when it was made again
};

// The report, the labels or the CSV export of the list at `location`, read a few rows a page;
// `between` runs once, when the output's progress first reaches `at`.
Made make(const QString &kind, const QString &location, const QString &folder, int at,
          const std::function<void()> &between)
{
    Made made;
    bool ran = false;
    const auto step = [&](qint64 done) {
        if (done <= 1)
            ++made.starts;
        if (!ran && done >= at) {
            ran = true;
            between();
        }
        return true;
    };
    if (kind == QLatin1String("csv")) {
        made.file = folder + QStringLiteral("/books.csv");
        BookExport::write(
            location, made.file, {}, [&](qint64 done, qint64) { return step(done); }, &made.changed);
    } else if (kind == QLatin1String("labels")) {
        made.file = folder + QStringLiteral("/labels.pdf");
        LabelSheet::writeAllBooks(
            made.file, location, [&](int done, int) { return step(done); }, &made.changed);
    } else {
        made.file = folder + QStringLiteral("/report.pdf");
        ReportDocument document(DataReport1::design(), QStringLiteral("图书报表"));
        document.environment().Connection1().setFilePath(location);
        ReportPdfFile::write(document, made.file, [&](int done, int) { return step(done); });
        made.changed = document.changedDuringRead();
    }
    return made;
}

QString contents(const QString &file)
{
    if (file.endsWith(QLatin1String(".pdf")))
        return reportfixture::text(file);
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// How often each book's title is in the output: "测试图书N" for the list's own, "新书…" for added ones.
QHash<QString, int> titles(const QString &text)
{
    static const QRegularExpression title(QStringLiteral("(测试图书\\d+|新书\\w+)"));
    QHash<QString, int> seen;
    for (const auto &m : title.globalMatch(text))
        ++seen[m.captured(1)];
    return seen;
}

// Whether the output prints the book at that price. The report's price is a word among
// others that may be the same digits; the labels' and the sheet's are the book's own.
bool priced(const QString &kind, const QString &text, const QString &number, const QString &price)
{
    if (kind == QLatin1String("csv"))
        return text.contains(QStringLiteral("测试图书%1,c%1.jpg,作者%1,出版社%1,%2,").arg(number, price));
    const QString word = kind == QLatin1String("labels") ? QStringLiteral("¥%1").arg(price.toDouble(), 0, 'f', 2) : price;
    return text.split(QRegularExpression(QStringLiteral("\\s+"))).contains(word);
}

void change(const QString &location, const QStringList &what)
{
    QCOMPARE(Worker::run(QStringList{QStringLiteral("change"), location} + what), 0);
}

} // namespace

// The long reads (the report, the labels, the sheet export) read in pages of short reads, so
// no snapshot holds a saving program's log back; another process saves between their pages.
class LongReadsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TestEngines::addRows(); }
    void init()
    {
        TestEngines::select();
        PagedRead::setRowsPerPage(4);
    }
    void cleanup()
    {
        PagedRead::setRowsPerPage(500);
        TestEngines::reset();
    }

    // Per output: how many books, the progress at which the other process saves, a book read
    // before that and one read after.
    void outputs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("books");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("unread");
        QTest::newRow("report") << "report" << 60 << 1 << "02"
                                << "55";
        QTest::newRow("labels") << "labels" << 60 << 1 << "02"
                                << "55";
        QTest::newRow("csv") << "csv" << 2500 << 2000 << "100"
                             << "2400";
    }

    // Prices saved between pages: on a file the later pages read them and the output says so;
    // on a server every page reads the first page's snapshot. Each book is there once.
    void savesBetweenPagesAreReadOnceAndSaid_data() { outputs_data(); }
    void savesBetweenPagesAreReadOnceAndSaid()
    {
        QFETCH(QString, kind);
        QFETCH(int, books);
        QFETCH(int, at);
        QFETCH(QString, read);
        QFETCH(QString, unread);
        TempData data;
        const QString location = reportfixture::makeBooks(data, books);
        const Made made = make(kind, location, data.dir(), at, [&] {
            change(location, {"price", read, "876.5"});
            change(location, {"price", unread, "987.5"});
        });
        const QString text = contents(made.file);
        const QHash<QString, int> seen = titles(text);
        QCOMPARE(seen.size(), books);
        for (int i = 1; i <= books; ++i)
            QVERIFY2(seen.value(QStringLiteral("测试图书%1").arg(i)) == 1, qPrintable(QString::number(i)));
        QVERIFY(!priced(kind, text, read, "876.5"));
        const bool file = !TestEngines::onServer();
        QCOMPARE(priced(kind, text, unread, "987.5"), file);
        if (kind != QLatin1String("report"))
            QCOMPARE(priced(kind, text, unread, QString::number(10 + unread.toInt())), !file);
        QCOMPARE(made.changed, file);
        QCOMPARE(made.starts, 1);
    }

    // Two books added and one deleted between pages. The report's and the labels' pages were
    // laid out by the count, which no longer holds: on a file they are made again from one
    // snapshot of the list as it is then. The export holds each book that stayed once, the
    // added ones and not the deleted one (it came later in the list).
    void booksAddedAndDeletedBetweenPages_data() { outputs_data(); }
    void booksAddedAndDeletedBetweenPages()
    {
        QFETCH(QString, kind);
        QFETCH(int, books);
        QFETCH(int, at);
        QFETCH(QString, unread);
        TempData data;
        const QString location = reportfixture::makeBooks(data, books);
        const Made made = make(kind, location, data.dir(), at, [&] {
            change(location, {"add", "x1"});
            change(location, {"add", "x2"});
            change(location, {"delete", unread});
        });
        const QString text = contents(made.file);
        const QHash<QString, int> seen = titles(text);
        const bool file = !TestEngines::onServer();
        const QString deleted = QStringLiteral("测试图书%1").arg(unread.toInt());
        for (int i = 1; i <= books; ++i) {
            const QString title = QStringLiteral("测试图书%1").arg(i);
            QVERIFY2(seen.value(title) == (title == deleted && file ? 0 : 1), qPrintable(title));
        }
        QCOMPARE(seen.value(QStringLiteral("新书x1")), file ? 1 : 0);
        QCOMPARE(seen.value(QStringLiteral("新书x2")), file ? 1 : 0);
        QCOMPARE(seen.size(), file ? books + 1 : books);
        const bool remade = file && kind != QLatin1String("csv");
        QCOMPARE(made.starts, remade ? 2 : 1);
        QCOMPARE(made.changed, file && !remade);
        if (kind == QLatin1String("report")) // every page there, "共 N 页" right
            QCOMPARE(reportfixture::pageCount(made.file),
                     ReportLayout(DataReport1::design(), seen.size(), ReportLayout::a4Twips()).pageCount());
    }

    // The program's own window saved a moment before and folds its log (its pause is over)
    // while the output reads: a fold changes no book, so nothing is said.
    void aFoldBetweenPagesIsNoChange_data() { outputs_data(); }
    void aFoldBetweenPagesIsNoChange()
    {
        if (TestEngines::onServer())
            QSKIP("a server keeps no log of ours to fold");
        QFETCH(QString, kind);
        QFETCH(int, books);
        QFETCH(int, at);
        QFETCH(QString, unread);
        TempData data;
        const QString location = reportfixture::makeBooks(data, books);
        SqliteDatabase window(location, Database::OpenMode::ReadWrite);
        {
            Database::Transaction save(window);
            Statement price = window.prepare(QStringLiteral(R"sql(UPDATE "图书记录表" SET "图书定价" = 987.5 WHERE "图书号" = ?1)sql"));
            price.bind(1, unread);
            price.step();
            save.commit();
        }
        const QString log = SqliteDatabase::logOf(location);
        QVERIFY(QFileInfo(log).size() > 0);
        qint64 folded = -1;
        const Made made = make(kind, location, data.dir(), at, [&] {
            window.foldLog();
            folded = QFileInfo(log).size();
        });
        QCOMPARE(folded, 0);
        QVERIFY(priced(kind, contents(made.file), unread, "987.5"));
        QCOMPARE(made.changed, false);
        QCOMPARE(made.starts, 1);
    }

    // Nothing changes: pages of a few rows give what one read of the whole list gives.
    void anUnchangedListReadsAsOneSnapshot_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("report") << "report";
        QTest::newRow("labels") << "labels";
        QTest::newRow("csv") << "csv";
    }
    void anUnchangedListReadsAsOneSnapshot()
    {
        QFETCH(QString, kind);
        TempData data;
        const QString location = reportfixture::makeBooks(data, 130);
        const QString paged = make(kind, location, data.dir(), 0, [] {}).file;
        const QString kept = data.dir() + QStringLiteral("/paged-") + QFileInfo(paged).fileName();
        QVERIFY(QFile::rename(paged, kept));
        QString whole;
        if (kind == QLatin1String("report")) {
            // The report as it was read before pages: the count and every page in one snapshot.
            whole = data.dir() + QStringLiteral("/snapshot.pdf");
            ReportDocument document(DataReport1::design(), QStringLiteral("图书报表"));
            document.environment().Connection1().setFilePath(location);
            QVERIFY(ReportPdfFile::write(whole, location, document.title(), [&](QPainter &painter, QPdfWriter &writer) {
                bool done = false;
                document.readConsistently(
                    [&] {
                        done = document.paintPages(painter, writer, document.layout(ReportLayout::paperTwips(writer.pageLayout())),
                                                   0, -1);
                    },
                    PagedRead::Mode::OneSnapshot);
                return done;
            }));
            const int pages = reportfixture::pageCount(whole);
            QCOMPARE(reportfixture::pageCount(kept), pages);
            QVERIFY(pages > 2);
            for (int page = 1; page <= pages; ++page) {
                const auto a = reportfixture::words(kept, page);
                const auto b = reportfixture::words(whole, page);
                QCOMPARE(a.size(), b.size());
                for (qsizetype i = 0; i < a.size(); ++i) {
                    QCOMPARE(a[i].text, b[i].text);
                    QCOMPARE(a[i].x, b[i].x);
                    QCOMPARE(a[i].y, b[i].y);
                }
            }
            return;
        }
        // The others in one page as large as the list.
        PagedRead::setRowsPerPage(100000);
        whole = make(kind, location, data.dir(), 0, [] {}).file;
        QCOMPARE(contents(kept), contents(whole));
        QCOMPARE(titles(contents(whole)).size(), 130);
    }
};

VANTREL_TEST(LongReadsTest);
#include "tst_longreads.moc"
