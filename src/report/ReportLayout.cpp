/*
 * Turns a row count and paper size into section positions. The constructor settles the capacities,
 * page count and footer position once; firstRow and rowsOn derive a page's row range from them,
 * and page stacks the sections over that range. The design is kept by pointer, so it must outlive
 * the layout with its section heights unchanged.
 */
#include "report/ReportLayout.h"
#include "core/Error.h"

#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <algorithm>

namespace vantrel {

namespace {
using Kind = ReportDesign::SectionKind;
}

QSize ReportLayout::a4Twips()
{
    return paperTwips(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
}

QSize ReportLayout::paperTwips(const QPageLayout &layout)
{
    const QRectF points = layout.fullRectPoints();
    // Twenty twips to the point: A4's 595 x 842 points become 11900 x 16840.
    return QSize(qRound(points.width() * 20), qRound(points.height() * 20));
}

ReportLayout::ReportLayout(const ReportDesign &design, qint64 rowCount, QSize paperTwips)
    : m_design(&design),
      m_paper(paperTwips),
      m_rows(std::max<qint64>(0, rowCount))
{
    const int reportHeader = design.section(Kind::ReportHeader).height;
    const int pageHeader = design.section(Kind::PageHeader).height;
    const int detail = design.section(Kind::Detail).height;
    const int pageFooter = design.section(Kind::PageFooter).height;
    const int reportFooter = design.section(Kind::ReportFooter).height;

    m_bodyBottom = m_paper.height() - design.bottomMargin - pageFooter;
    const int firstRoom = m_bodyBottom - design.topMargin - reportHeader - pageHeader;
    const int room = m_bodyBottom - design.topMargin - pageHeader;
    // Page 1 may have room for its headers alone and take no rows; a later page must fit one
    // detail line, or the report footer by itself.
    if (firstRoom < 0 || room < std::max(detail, reportFooter))
        throw Error(ErrorCatalog::PaperTooSmall, {QString::number(m_paper.width()), QString::number(m_paper.height())});
    m_firstCapacity = firstRoom / detail;
    m_capacity = room / detail;

    qint64 pages = 1;
    qint64 lastRows = m_rows;
    if (m_rows > m_firstCapacity) {
        const qint64 rest = m_rows - m_firstCapacity;
        // Rounds up. With capacities 10 and 12, 30 rows leave a rest of 20: 1 + 31 / 12 = 3 pages,
        // the last holding 20 - 12 = 8 rows.
        pages = 1 + (rest + m_capacity - 1) / m_capacity;
        lastRows = rest - (pages - 2) * m_capacity;
    }
    // The report footer follows the last row; when it does not fit above the page footer
    // it starts a page of its own.
    const int lastUsed = (pages == 1 ? reportHeader : 0) + pageHeader + int(lastRows) * detail;
    if (design.topMargin + lastUsed + reportFooter > m_bodyBottom)
        ++pages;
    m_pages = int(pages);
    m_footerPage = m_pages - 1;
}

qint64 ReportLayout::firstRow(int page) const
{
    if (page <= 0)
        return 0;
    // The cap matters when the report footer has a page to itself: its first row equals the row
    // count, so rowsOn gives 0.
    return std::min<qint64>(m_rows, m_firstCapacity + qint64(page - 1) * m_capacity);
}

int ReportLayout::rowsOn(int page) const
{
    if (page < 0 || page >= m_pages)
        return 0;
    const qint64 first = firstRow(page);
    const int capacity = page == 0 ? m_firstCapacity : m_capacity;
    return int(std::clamp<qint64>(m_rows - first, 0, capacity));
}

QList<ReportLayout::Placed> ReportLayout::page(int page) const
{
    QList<Placed> placed;
    if (page < 0 || page >= m_pages)
        return placed;
    const ReportDesign &d = *m_design;
    const int left = d.leftMargin;
    int y = d.topMargin;
    if (page == 0) {
        const auto &s = d.section(Kind::ReportHeader);
        placed.append({&s, left, y, -1});
        y += s.height;
    }
    const auto &header = d.section(Kind::PageHeader);
    placed.append({&header, left, y, -1});
    y += header.height;
    const auto &detail = d.section(Kind::Detail);
    const qint64 first = firstRow(page);
    const int count = rowsOn(page);
    for (int i = 0; i < count; ++i) {
        placed.append({&detail, left, y, first + i});
        y += detail.height;
    }
    if (page == m_footerPage)
        placed.append({&d.section(Kind::ReportFooter), left, y, -1});
    // Placed at the fixed body bottom, not at y, so it stays put on a page that is not full.
    placed.append({&d.section(Kind::PageFooter), left, m_bodyBottom, -1});
    return placed;
}

} // namespace vantrel
