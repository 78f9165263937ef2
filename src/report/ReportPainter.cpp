#include "report/ReportPainter.h"
#include "forms/BgrColor.h"

#include <QPainter>
#include <QTextBoundaryFinder>

namespace vantrel {

namespace {
using Kind = ReportDesign::SectionKind;
// The text is cut to its box beforehand, so nothing is clipped in the middle of a glyph.
constexpr int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
} // namespace

QFont ReportPainter::fontInTwips(const FontDesign &design)
{
    // The preview shows what the paper holds, so it draws in the paper's faces too.
    QFont font = design.toQFont(FontDesign::Medium::Paper);
    // Twenty twips to the point; pixel sizes then scale with the painter like everything else.
    font.setPixelSize(qRound(design.size * 20));
    return font;
}

ReportPainter::ReportPainter(const ReportDesign &design, const QString &title)
    : m_design(design), m_title(title), m_default(fontInTwips(design.defaultFont), Qt::black)
{
    for (const auto &section : design.sections) {
        for (const auto &c : section.controls) {
            if (c.font || c.foreColor)
                m_own.append({c.name, Style(fontInTwips(c.font.value_or(design.defaultFont)),
                                            c.foreColor ? BgrColor::toQColor(*c.foreColor) : QColor(Qt::black))});
        }
    }
    const QStringList fields = design.boundFields();
    for (const auto &c : design.section(Kind::Detail).controls)
        m_fieldOf << (c.kind == ReportDesign::ControlKind::TextBox ? int(fields.indexOf(c.dataField)) : -1);
}

const ReportPainter::Style &ReportPainter::styleOf(const ReportDesign::Control &control) const
{
    for (const auto &own : m_own)
        if (own.first == control.name)
            return own.second;
    return m_default;
}

QString ReportPainter::caption(const ReportDesign::Control &label, int page, int pageCount) const
{
    QString text = label.caption;
    if (!text.contains(QLatin1Char('%')))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('%') && i + 1 < text.size()) {
            const QChar code = text.at(i + 1);
            if (code == QLatin1Char('i')) {
                out += m_title;
                ++i;
                continue;
            }
            if (code == QLatin1Char('p')) {
                out += QString::number(page + 1);
                ++i;
                continue;
            }
            if (code == QLatin1Char('P')) {
                out += QString::number(pageCount);
                ++i;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

QString ReportPainter::fitted(const QString &text, const QFontMetricsF &metrics, qreal width)
{
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    const QString line = lineEnd < 0 ? text : text.left(lineEnd);
    if (metrics.horizontalAdvance(line) <= width)
        return line;
    // The longest run of whole characters (grapheme clusters) that fits: binary search over
    // the boundaries, as a prefix's width grows with its length.
    QList<qsizetype> ends;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
    for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary())
        ends << at;
    qsizetype lo = 0, hi = ends.size(); // ends[0 .. lo) fit
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (metrics.horizontalAdvance(line.left(ends[mid])) <= width)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo == 0 ? QString() : line.left(ends[lo - 1]);
}

void ReportPainter::paintPage(QPainter &painter, const ReportLayout &layout, int page,
                              const QList<QStringList> &rows) const
{
    const qint64 firstRow = layout.firstRow(page);
    const Style *current = nullptr;
    auto use = [&](const Style &style) {
        if (current == &style)
            return;
        painter.setFont(style.font);
        painter.setPen(style.color);
        current = &style;
    };
    for (const ReportLayout::Placed &placed : layout.page(page)) {
        const bool detail = placed.section->kind == Kind::Detail;
        const QStringList *row = nullptr;
        if (detail) {
            const qint64 index = placed.row - firstRow;
            if (index < 0 || index >= rows.size())
                continue; // the table shrank since it was counted
            row = &rows[index];
        }
        for (qsizetype i = 0; i < placed.section->controls.size(); ++i) {
            const ReportDesign::Control &c = placed.section->controls[i];
            QString text;
            if (c.kind == ReportDesign::ControlKind::Label) {
                text = caption(c, page, layout.pageCount());
            } else if (row) {
                const int field = m_fieldOf.value(i, -1);
                text = field >= 0 ? row->value(field) : QString();
            }
            if (text.isEmpty())
                continue;
            const Style &style = styleOf(c);
            text = fitted(text, style.metrics, c.width);
            if (text.isEmpty())
                continue;
            use(style);
            painter.drawText(QRect(placed.left + c.left, placed.top + c.top, c.width, c.height), textFlags, text);
        }
    }
}

} // namespace vantrel
