#include "report/ReportPainter.h"
#include "forms/BgrColor.h"

#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <memory>

namespace vantrel {

namespace {
using Kind = ReportDesign::SectionKind;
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
    : m_design(design),
      m_title(title),
      m_default(fontInTwips(design.defaultFont), Qt::black)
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

namespace {

// A line laid out on its own, as drawText would: no wrapping, trailing spaces counted.
class Shaped {
public:
    Shaped(const QString &text, const QFont &font) : m_layout(text, font)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        m_layout.setTextOption(option);
        m_layout.setCacheEnabled(true);
        m_layout.beginLayout();
        m_line = m_layout.createLine();
        m_layout.endLayout();
    }
    qreal width() const { return m_line.isValid() ? m_line.naturalTextWidth() : 0; }
    qreal xAt(qsizetype position) const { return m_line.cursorToX(int(position)); }
    QList<QGlyphRun> glyphs() const { return m_layout.glyphRuns(); }

private:
    QTextLayout m_layout;
    QTextLine m_line;
};

// The first line of a value cut after its last whole character (grapheme cluster) that fits,
// and the glyphs of that part: a line is shaped once; one that does not fit is measured in
// place, and the part kept is shaped again on its own, as it prints, and must fit so.
QList<QGlyphRun> fit(const QString &text, const QFont &font, qreal width, QString *kept)
{
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    const QString line = lineEnd < 0 ? text : text.left(lineEnd);
    const Shaped whole(line, font);
    if (whole.width() <= width) {
        *kept = line;
        return whole.glyphs();
    }
    QList<qsizetype> ends;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
    for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary())
        ends << at;
    // The longest prefix that fits in place; its width on its own decides (kerning across
    // the cut may make the two differ), so step to where that holds too.
    qsizetype n = std::upper_bound(ends.begin(), ends.end(), width,
                                   [&](qreal w, qsizetype end) { return w < whole.xAt(end); })
                  - ends.begin();
    auto part = std::make_unique<Shaped>(line.left(ends.value(n - 1)), font);
    while (n > 0 && part->width() > width) {
        --n;
        part = std::make_unique<Shaped>(line.left(ends.value(n - 1)), font);
    }
    while (n > 0 && n < ends.size()) {
        auto longer = std::make_unique<Shaped>(line.left(ends[n]), font);
        if (longer->width() > width)
            break;
        part = std::move(longer);
        ++n;
    }
    if (n == 0) {
        kept->clear();
        return {};
    }
    *kept = line.left(ends[n - 1]);
    return part->glyphs();
}

} // namespace

QString ReportPainter::fitted(const QString &text, const QFont &font, qreal width)
{
    QString kept;
    fit(text, font, width, &kept);
    return kept;
}

const QList<QGlyphRun> &ReportPainter::cell(const Style &style, const QString &text, int width) const
{
    CellKey key{&style, width, text};
    if (const auto found = m_cells.constFind(key); found != m_cells.cend())
        return *found;
    // Values seen once (titles, book numbers) would otherwise grow it with the report.
    if (m_cells.size() >= 4096)
        m_cells.clear();
    QString kept;
    return *m_cells.insert(std::move(key), fit(text, style.font, width, &kept));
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
            const QList<QGlyphRun> &glyphs = cell(style, text, c.width);
            if (glyphs.isEmpty())
                continue;
            use(style);
            const QPointF at(placed.left + c.left, placed.top + c.top);
            for (const QGlyphRun &run : glyphs)
                painter.drawGlyphRun(at, run);
        }
    }
}

} // namespace vantrel
