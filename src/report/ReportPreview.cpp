/*
 * Lays a report's pages out in pixels at a chosen zoom, then scrolls, tracks and paints them.
 * Paper sizes come from the layout in twips and pass through scale(), so page stride, scroll
 * ranges and paint positions all follow from m_zoom. A new document, a resize and the zoom
 * commands go through applyZoom, which recomputes these and returns to the current page. That page
 * changes by request in goToPage or by scrolling in scrollContentsBy, and setCurrent announces it.
 */
#include "report/ReportPreview.h"
#include "forms/ErrorReporter.h"
#include "report/ReportDocument.h"
#include "forms/Twips.h"

#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <algorithm>

namespace vantrel {

namespace {
constexpr int gap = 16; // pixels of grey around and between pages
constexpr double minZoom = 0.1;
constexpr double maxZoom = 8.0;
constexpr double zoomStep = 1.25;
} // namespace

ReportPreview::ReportPreview(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("preview"));
    setAccessibleName(QStringLiteral("报表页面"));
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
}

void ReportPreview::setDocument(ReportDocument *document)
{
    m_document = document;
    m_layout.reset();
    if (m_document)
        m_layout.emplace(m_document->layout());
    // The scroll ranges must fit the new layout before goToPage sets a position. Resetting the
    // current page to -1 then makes page 0 announced even if it was current before; with no pages
    // it stays -1.
    applyZoom(m_zoom, m_mode);
    m_current = -1;
    goToPage(0);
}

double ReportPreview::scale() const
{
    return m_zoom * Twips::logicalDpi() / 1440.0;
}

QSize ReportPreview::pageSizePixels() const
{
    const QSize paper = m_layout ? m_layout->paper() : ReportLayout::a4Twips();
    return QSize(qMax(1, qRound(paper.width() * scale())), qMax(1, qRound(paper.height() * scale())));
}

int ReportPreview::pageStride() const
{
    return pageSizePixels().height() + gap;
}

void ReportPreview::applyZoom(double factor, ZoomMode mode)
{
    m_mode = mode;
    const QSize paper = m_layout ? m_layout->paper() : ReportLayout::a4Twips();
    const double perZoom = Twips::logicalDpi() / 1440.0;
    const QSize room = viewport()->size() - QSize(2 * gap, 2 * gap);
    if (mode == ZoomMode::FitWidth)
        factor = room.width() / (paper.width() * perZoom);
    else if (mode == ZoomMode::WholePage)
        factor = std::min(room.width() / (paper.width() * perZoom), room.height() / (paper.height() * perZoom));
    // A viewport narrower than the two margins makes room, and with it the fitted factor,
    // negative; the clamp turns that into minZoom.
    factor = std::clamp(factor, minZoom, maxZoom);
    const bool changed = !qFuzzyCompare(factor, m_zoom);
    // Saved before updateScrollBars, because a new range can move the scroll value and let
    // scrollContentsBy change m_current. Going back to the saved page is needed since its offset
    // grows or shrinks with the stride.
    const int keep = m_current;
    m_zoom = factor;
    updateScrollBars();
    if (keep >= 0) {
        m_current = -1;
        goToPage(keep);
    }
    viewport()->update();
    if (changed)
        emit zoomChanged(m_zoom);
}

void ReportPreview::zoomIn()
{
    applyZoom(m_zoom * zoomStep, ZoomMode::Factor);
}

void ReportPreview::zoomOut()
{
    applyZoom(m_zoom / zoomStep, ZoomMode::Factor);
}

void ReportPreview::fitWidth()
{
    applyZoom(m_zoom, ZoomMode::FitWidth);
}

void ReportPreview::wholePage()
{
    applyZoom(m_zoom, ZoomMode::WholePage);
}

void ReportPreview::updateScrollBars()
{
    const QSize page = pageSizePixels();
    const qint64 total = qint64(pageCount()) * pageStride() + gap;
    const int height = int(std::min<qint64>(total, std::numeric_limits<int>::max()));
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setRange(0, std::max(0, page.width() + 2 * gap - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void ReportPreview::goToPage(int page)
{
    if (pageCount() == 0)
        return;
    page = std::clamp(page, 0, pageCount() - 1);
    // Near the end the scroll bar may stop short of the requested page. With a stride of 1016,
    // three pages and a viewport 2500 high, page 2 asks for 2032 but gets 564, from which
    // scrollContentsBy would report page 1. The flag holds that back so setCurrent records the
    // requested page.
    m_scrollingToPage = true;
    verticalScrollBar()->setValue(page * pageStride());
    m_scrollingToPage = false;
    setCurrent(page);
    viewport()->update();
}

void ReportPreview::setCurrent(int page)
{
    if (page == m_current)
        return;
    m_current = page;
    emit currentPageChanged(page);
}

void ReportPreview::scrollContentsBy(int, int)
{
    if (!m_scrollingToPage && pageCount() > 0) {
        // The page that holds the middle of the view's upper half is the one being read.
        const int probe = verticalScrollBar()->value() + std::min(viewport()->height(), pageStride()) / 2;
        setCurrent(std::clamp(probe / pageStride(), 0, pageCount() - 1));
    }
    viewport()->update();
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    applyZoom(m_zoom, m_mode);
}

void ReportPreview::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), QColor(0x80, 0x80, 0x80));
    m_painted = {-1, -1};
    if (!m_layout || !m_document)
        return;
    const QSize page = pageSizePixels();
    const int stride = pageStride();
    const int top = verticalScrollBar()->value();
    const int x = std::max(gap, (viewport()->width() - page.width()) / 2) - horizontalScrollBar()->value();
    // The page whose slot, including the gap below it, holds the top edge: with a stride of 1016
    // and top at 2500, 2484 / 1016 gives page 2.
    const int first = std::max(0, (top - gap) / stride);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (int k = first; k < pageCount(); ++k) {
        const int y = gap + k * stride - top;
        if (y >= viewport()->height())
            break;
        const QRect paper(x, y, page.width(), page.height());
        if (!paper.intersects(event->rect()))
            continue;
        painter.fillRect(paper.translated(3, 3), QColor(0x50, 0x50, 0x50));
        painter.fillRect(paper, Qt::white);
        painter.save();
        painter.setClipRect(paper);
        // Moving before scaling keeps the offset in pixels; after both, the page is drawn in twips
        // from its own corner.
        painter.translate(paper.topLeft());
        painter.scale(scale(), scale());
        // Reported once, after painting (no box from inside a paint event); the pages stay
        // blank until the report is shown again.
        const bool painted = ErrorReporter::guardDeferred([&] { m_document->paintPage(painter, *m_layout, k); });
        painter.restore();
        if (!painted) {
            // Dropping the pointer makes later paint events stop after the grey background, so the
            // failure is not repeated. The layout stays, and with it the page count.
            m_document = nullptr;
            return;
        }
        if (m_painted.first < 0)
            m_painted.first = k;
        m_painted.second = k;
    }
}

} // namespace vantrel
