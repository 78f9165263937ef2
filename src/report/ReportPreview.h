#pragma once
#include "report/ReportLayout.h"

#include <QAbstractScrollArea>
#include <optional>

namespace vantrel {

class ReportDocument;

// The pages of a report as paper: white pages on grey, one under another. Only the pages in
// view are painted, and only their rows are fetched, so a report of any length opens as fast.
class ReportPreview : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomMode { Factor,
                          FitWidth,
                          WholePage };

    explicit ReportPreview(QWidget *parent = nullptr);

    // The document and its layout; call again after the document has been read anew.
    void setDocument(ReportDocument *document);
    const ReportLayout *layout() const { return m_layout ? &*m_layout : nullptr; }

    int pageCount() const { return m_layout ? m_layout->pageCount() : 0; }
    int currentPage() const { return m_current; } // zero-based
    void goToPage(int page);

    double zoom() const { return m_zoom; } // 1.0: the paper's own size on screen
    ZoomMode zoomMode() const { return m_mode; }
    void zoomIn();
    void zoomOut();
    void fitWidth();
    void wholePage();

    // Pages painted by the last paint event (zero-based, first and last), for checks.
    std::pair<int, int> lastPaintedPages() const { return m_painted; }

signals:
    void currentPageChanged(int page);
    void zoomChanged(double factor);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double scale() const; // device pixels per twip
    QSize pageSizePixels() const;
    int pageStride() const; // page height plus the gap below it
    void applyZoom(double factor, ZoomMode mode);
    void updateScrollBars();
    void setCurrent(int page);

    ReportDocument *m_document = nullptr;
    std::optional<ReportLayout> m_layout;
    double m_zoom = 1.0;
    ZoomMode m_mode = ZoomMode::Factor;
    int m_current = 0;
    bool m_scrollingToPage = false;
    std::pair<int, int> m_painted{-1, -1};
};

} // namespace vantrel
