#pragma once
#include "report/ReportLayout.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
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
    static QString fitted(const QString &text, const QFont &font, qreal width);

    // A design font for a device whose user space is in twips, in the paper's faces.
    static QFont fontInTwips(const FontDesign &design);

private:
    struct Style {
        Style(const QFont &f, const QColor &c) : font(f),
                                                 color(c) { }
        QFont font;
        QColor color;
    };
    const Style &styleOf(const ReportDesign::Control &control) const;

    // A value as its box prints it, shaped once: the glyphs of the part that fits, placed
    // from the box's top-left corner. Publishers, categories, prices and the page's own texts
    // repeat, so each is shaped once per run (the cache starts afresh when it grows large).
    struct CellKey {
        const Style *style;
        int width;
        QString text;
        bool operator==(const CellKey &o) const { return style == o.style && width == o.width && text == o.text; }
        friend size_t qHash(const CellKey &k, size_t seed = 0) { return qHashMulti(seed, k.style, k.width, k.text); }
    };
    const QList<QGlyphRun> &cell(const Style &style, const QString &text, int width) const;

    const ReportDesign &m_design;
    QString m_title;
    Style m_default;
    QList<std::pair<QString, Style>> m_own; // controls with a font or colour of their own
    QList<int> m_fieldOf;                   // detail control -> index in the row, -1 for labels
    mutable QHash<CellKey, QList<QGlyphRun>> m_cells;
};

} // namespace vantrel
