#pragma once
#include "report/ReportLayout.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QString>
#include <QStringList>

class QPainter;

namespace vantrel {

// Paints one laid-out page onto any painter (screen preview, printer, PDF). The painter's
// user space must be twips from the paper's top-left corner. Every value is cut to its box:
// its first line, up to the last whole character that fits the box's width, so neither the
// page nor a PDF's text layer holds more than is printed.
class ReportPainter {
public:
    ReportPainter(const ReportDesign &design, const QString &title);

    // rows: the page's rows, first to last, each holding the design's bound fields in order.
    void paintPage(QPainter &painter, const ReportLayout &layout, int page, const QList<QStringList> &rows) const;

    // What a label prints on a page: "%i" the title, "%p" the page number, "%P" the page count.
    QString caption(const ReportDesign::Control &label, int page, int pageCount) const;

    // What of a value prints in a box `width` wide: its first line, cut after the last whole
    // character that fits.
    static QString fitted(const QString &text, const QFontMetricsF &metrics, qreal width);

    // A design font for a device whose user space is in twips, in the paper's faces.
    static QFont fontInTwips(const FontDesign &design);

private:
    struct Style {
        Style(const QFont &f, const QColor &c) : font(f), color(c), metrics(f) {}
        QFont font;
        QColor color;
        QFontMetricsF metrics;
    };
    const Style &styleOf(const ReportDesign::Control &control) const;

    const ReportDesign &m_design;
    QString m_title;
    Style m_default;
    QList<std::pair<QString, Style>> m_own; // controls with a font or colour of their own
    QList<int> m_fieldOf;                   // detail control -> index in the row, -1 for labels
};

} // namespace vantrel
