#pragma once
#include "report/ReportDesign.h"

#include <QList>
#include <QSize>

class QPageLayout;

namespace vantrel {

// Where every section of a report goes, page by page, for a number of rows on a paper size.
// Every section has a fixed height, so pages follow from the row count by arithmetic: no row
// is read and no page is built to count pages. Lengths are twips from the paper's top-left.
class ReportLayout {
public:
    struct Placed {
        const ReportDesign::Section *section;
        int left;
        int top;
        qint64 row; // detail sections: the zero-based row they print; otherwise -1
    };

    ReportLayout(const ReportDesign &design, qint64 rowCount, QSize paperTwips = a4Twips());

    static QSize a4Twips();                       // portrait
    static QSize paperTwips(const QPageLayout &); // the full page of a printer or PDF writer

    const ReportDesign &design() const { return *m_design; }
    QSize paper() const { return m_paper; }
    qint64 rowCount() const { return m_rows; }
    int pageCount() const { return m_pages; }
    int rowsOnFirstPage() const { return m_firstCapacity; } // capacities, not counts
    int rowsPerPage() const { return m_capacity; }

    // Rows printed on a zero-based page: the first one and how many.
    qint64 firstRow(int page) const;
    int rowsOn(int page) const;
    int reportFooterPage() const { return m_footerPage; }

    // The sections of a zero-based page, top to bottom (page footer last).
    QList<Placed> page(int page) const;

private:
    const ReportDesign *m_design;
    QSize m_paper;
    qint64 m_rows;
    int m_bodyBottom;    // where the page footer starts
    int m_firstCapacity; // detail lines that fit on page 1, below the report and page headers
    int m_capacity;      // detail lines that fit on every later page
    int m_pages;
    int m_footerPage;
};

} // namespace vantrel
