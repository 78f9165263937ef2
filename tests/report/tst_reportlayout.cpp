#include "TestMain.h"

#include "report/DataReport1.h"
#include "report/ReportLayout.h"

#include <QPageLayout>
#include <QPageSize>
#include <QTest>

using namespace vantrel;
using Kind = ReportDesign::SectionKind;

namespace {

QList<Kind> kindsOn(const ReportLayout &layout, int page)
{
    QList<Kind> kinds;
    for (const auto &placed : layout.page(page))
        kinds << placed.section->kind;
    return kinds;
}

QSize letter()
{
    return ReportLayout::paperTwips(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
}

} // namespace

// Pages from the row count alone: capacities, boundaries, where each section goes.
class ReportLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void pagesAtTheBoundaries_data()
    {
        QTest::addColumn<QSize>("paper");
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("rowsOnLastContentPage");

        // A4 (11900 x 16840): 41 lines fit below the title and headings, 43 on later pages.
        // The 360-twip report footer never fits below a full page, so it takes a page of its own.
        const QSize a4 = ReportLayout::a4Twips();
        QTest::newRow("A4 empty") << a4 << qint64(0) << 1 << 0;
        QTest::newRow("A4 one row") << a4 << qint64(1) << 1 << 1;
        QTest::newRow("A4 page 1 all but full") << a4 << qint64(40) << 1 << 40;
        QTest::newRow("A4 page 1 exactly full") << a4 << qint64(41) << 2 << 41;
        QTest::newRow("A4 page 1 and one more") << a4 << qint64(42) << 2 << 1;
        QTest::newRow("A4 page 2 exactly full") << a4 << qint64(41 + 43) << 3 << 43;
        QTest::newRow("A4 page 2 and one more") << a4 << qint64(41 + 43 + 1) << 3 << 1;
        QTest::newRow("A4 a million") << a4 << qint64(1000000) << 1 + (1000000 - 41 + 42) / 43 << (1000000 - 41) % 43;
        // Letter paper, as a printer may have it: 38 and 40 lines.
        QTest::newRow("Letter page 1 exactly full") << letter() << qint64(38) << 2 << 38;
        QTest::newRow("Letter 100000") << letter() << qint64(100000) << 2501 << (100000 - 38) % 40;
    }
    void pagesAtTheBoundaries()
    {
        QFETCH(QSize, paper);
        QFETCH(qint64, rows);
        QFETCH(int, pages);
        QFETCH(int, rowsOnLastContentPage);
        const ReportLayout layout(DataReport1::design(), rows, paper);
        QCOMPARE(layout.pageCount(), pages);

        // Every row is on exactly one page, in order, and no page holds more than fits.
        qint64 next = 0;
        int lastWithRows = 0;
        for (int p = 0; p < layout.pageCount(); ++p) {
            QCOMPARE(layout.firstRow(p), next);
            QVERIFY(layout.rowsOn(p) <= (p == 0 ? layout.rowsOnFirstPage() : layout.rowsPerPage()));
            next += layout.rowsOn(p);
            if (layout.rowsOn(p) > 0)
                lastWithRows = p;
        }
        QCOMPARE(next, rows);
        if (rows > 0)
            QCOMPARE(layout.rowsOn(lastWithRows), rowsOnLastContentPage);
    }

    void sectionsGoWhereTheDesignSays()
    {
        const ReportLayout layout(DataReport1::design(), 41 + 43 + 5);
        QCOMPARE(layout.pageCount(), 3);
        QList<Kind> first{Kind::ReportHeader, Kind::PageHeader};
        for (int i = 0; i < 41; ++i)
            first << Kind::Detail;
        first << Kind::PageFooter;
        QCOMPARE(kindsOn(layout, 0), first);
        QList<Kind> last{Kind::PageHeader};
        for (int i = 0; i < 5; ++i)
            last << Kind::Detail;
        last << Kind::ReportFooter << Kind::PageFooter;
        QCOMPARE(kindsOn(layout, 2), last);

        // The title at the top margin of page 1 only; details 300 twips apart, each its own row;
        // the page footer at the foot of every page; the report footer right after the last row.
        const auto page1 = layout.page(0);
        QCOMPARE(page1[0].top, 1440);
        QCOMPARE(page1[1].top, 1440 + 645);
        QCOMPARE(page1[2].top, 1440 + 645 + 450);
        QCOMPARE(page1[3].top - page1[2].top, 300);
        QCOMPARE(page1[2].row, 0);
        QCOMPARE(page1[42].row, 40);
        for (int p = 0; p < 3; ++p) {
            const auto placed = layout.page(p);
            QCOMPARE(placed.last().top, 16840 - 1440 - 360);
            for (const auto &s : placed)
                QCOMPARE(s.left, 1440);
        }
        const auto page3 = layout.page(2);
        QCOMPARE(page3[0].top, 1440);
        QCOMPARE(page3[1].row, 41 + 43);
        QCOMPARE(page3[6].top, page3[5].top + 300);
        // Nothing reaches into the page footer.
        QVERIFY(layout.page(1)[43].top + 300 <= 16840 - 1440 - 360);
    }

    void footerOnAPageOfItsOwnWhenTheLastPageIsFull()
    {
        const ReportLayout layout(DataReport1::design(), 41);
        QCOMPARE(layout.pageCount(), 2);
        QCOMPARE(kindsOn(layout, 1), (QList<Kind>{Kind::PageHeader, Kind::ReportFooter, Kind::PageFooter}));
        QCOMPARE(layout.reportFooterPage(), 1);
    }

    void emptyTablePrintsOnePage()
    {
        const ReportLayout layout(DataReport1::design(), 0);
        QCOMPARE(layout.pageCount(), 1);
        QCOMPARE(kindsOn(layout, 0),
                 (QList<Kind>{Kind::ReportHeader, Kind::PageHeader, Kind::ReportFooter, Kind::PageFooter}));
    }
};

VANTREL_TEST(ReportLayoutTest);
#include "tst_reportlayout.moc"
