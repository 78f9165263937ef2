#include "TestMain.h"
#include "OutputText.h"
#include "ReportFixture.h"
#include "TempData.h"
#include "TestEngines.h"
#include "Worker.h"

#include "data/BookCopy.h"
#include "data/Database.h"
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
#include <QSet>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTest>
#include <functional>

using namespace vantrel;
using OutputText::contents;
using OutputText::notEveryBookOnce;
using OutputText::priced;
using OutputText::titles;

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

// The 图书号 of each book in a list, and of the books its history says were added or deleted.
struct Books {
    QStringList numbers;
    QSet<QString> addedInHistory;
    QSet<QString> deletedInHistory;
};
Books books(const QString &location)
{
    Books books;
    auto db = Database::open(location, Database::OpenMode::ReadOnly);
    Database::Transaction read(*db, Database::Transaction::Kind::Read);
    Statement numbers = db->prepare(QStringLiteral(R"sql(SELECT "图书号" FROM "图书记录表")sql"));
    while (numbers.step())
        books.numbers << numbers.text(0);
    Statement history = db->prepare(QStringLiteral(R"sql(SELECT DISTINCT "操作", "图书号" FROM "图书修改记录" WHERE "操作" IN ('新增', '删除'))sql"));
    while (history.step())
        (history.text(0) == QStringLiteral("新增") ? books.addedInHistory : books.deletedInHistory) << history.text(1);
    return books;
}

// How many of the changing worker's steps ("books") a list shows: books "c1".."cA" added, the
// first D of `original` deleted. -1 when it is no one moment of that run: a book twice, an
// added or a deleted one out of turn, or more added than the steps allow.
int step(const QStringList &numbers, int original)
{
    QHash<QString, int> seen;
    for (const QString &n : numbers)
        if (++seen[n] > 1)
            return -1;
    int added = 0;
    while (seen.contains(QStringLiteral("c%1").arg(added + 1)))
        ++added;
    int deleted = 0;
    while (deleted < original && !seen.contains(QStringLiteral("%1").arg(deleted + 1, 2, 10, QLatin1Char('0'))))
        ++deleted;
    if (seen.size() != added + original - deleted || (added != deleted && added != deleted + 1))
        return -1;
    for (int i = deleted + 1; i <= original; ++i)
        if (!seen.contains(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'))))
            return -1;
    return added + deleted;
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
        const QString wrong = notEveryBookOnce(text, books);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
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

    // Another process adds books at the end and deletes them from the front, one commit each,
    // all through a copy to a new file. The copy is of one moment of the list: a file read in
    // pages saw the list change and was copied again from one snapshot (without that, books
    // read before their deletion sit beside books added later); a server's is one snapshot.
    // The copied history names the same books as added and deleted.
    void aCopyIsOfOneMoment()
    {
        constexpr int original = 2000;
        TempData data;
        const QString source = reportfixture::makeBooks(data, original);
        const QString stop = data.dir() + QStringLiteral("/stop");
        const QString target = data.dir() + QStringLiteral("/copy.db");
        Worker changer({QStringLiteral("changing"), source, QStringLiteral("books"), stop});
        QVERIFY(changer.waitForLine(QStringLiteral("changing"), 30000));
        const int first = step(books(source).numbers, original);
        const qint64 copied = BookCopy::copy(source, target);
        const int last = step(books(source).numbers, original);
        QFile stopping(stop);
        QVERIFY(stopping.open(QIODevice::WriteOnly));
        QCOMPARE(changer.finish(30000), 0);
        QVERIFY2(first >= 1 && last >= first + 2, qPrintable(QStringLiteral("steps %1 to %2").arg(first).arg(last)));

        const Books copy = books(target);
        QCOMPARE(qint64(copy.numbers.size()), copied);
        const int moment = step(copy.numbers, original);
        QVERIFY2(moment >= first && moment <= last,
                 qPrintable(QStringLiteral("the copy is step %1 of %2 to %3").arg(moment).arg(first).arg(last)));
        QSet<QString> added, deleted;
        for (int k = 1; k <= (moment + 1) / 2; ++k)
            added << QStringLiteral("c%1").arg(k);
        for (int k = 1; k <= moment / 2; ++k)
            deleted << QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0'));
        QSet<QString> addedInHistory;
        for (const QString &n : copy.addedInHistory)
            if (n.startsWith(u'c'))
                addedInHistory << n;
        QCOMPARE(addedInHistory, added);
        QCOMPARE(copy.deletedInHistory, deleted);
    }
};

VANTREL_TEST(LongReadsTest);
#include "tst_longreads.moc"
