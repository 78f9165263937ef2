/*
 * Lays out price labels in a grid on A4 sheets and writes them to a PDF, measuring in twips. The
 * constructor turns a label size into columns, rows and a centred origin; place and paint then put
 * one label in its cell. The general write pulls labels one at a time from a callback until it
 * runs dry, so a list in memory and a paged read of the whole book table share the same page loop.
 * For the table a final check decides whether the pass counts or has to be made again.
 */
#include "report/LabelSheet.h"
#include "core/Error.h"
#include "data/Connection1.h"
#include "data/DataEnvironment1.h"
#include "data/Database.h"
#include "data/PagedRead.h"
#include "report/Code128.h"
#include "report/ReportLayout.h"
#include "report/ReportPainter.h"
#include "report/ReportPdfFile.h"

#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSettings>

namespace vantrel {

namespace {

// A twip is 1/1440 inch and an inch is 25.4 mm, so a 70 mm label is about 3969 twips wide.
constexpr qreal twipsPerMm = 1440.0 / 25.4;
constexpr qreal paddingMm = 2.5;
// A narrow bar of this width reads with every shop scanner; a long number gets narrower bars
// rather than leaving its label.
constexpr qreal moduleMm = 0.33;

// The order matters: writeAllBooks reads each row by position as number, title and price.
const QStringList labelFields = {QStringLiteral("图书号"), QStringLiteral("图书名称"), QStringLiteral("图书定价")};

} // namespace

QSizeF LabelSheet::configuredSize()
{
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                             QStringLiteral("Vantrel"));
    const QString value = settings.value(QStringLiteral("labels/size"), QStringLiteral("70x37")).toString().trimmed();
    // Accepts two plain numbers with x, X, × or * between them, such as 70x37 or 52.5 × 29.7.
    static const QRegularExpression form(QStringLiteral(R"(^(\d+(?:\.\d+)?)\s*[x×X*]\s*(\d+(?:\.\d+)?)$)"));
    const auto match = form.match(value);
    // Text that does not match gives a default QSizeF, whose sides are -1, so the range check
    // below rejects it as well.
    const QSizeF size = match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) : QSizeF();
    // At least room for a line of text and a symbol; at most a whole A4 sheet.
    if (size.width() < 30 || size.height() < 15 || size.width() > 210 || size.height() > 297)
        throw Error(ErrorCatalog::LabelSizeInvalid, {ErrorCatalog::shortened(value)});
    return size;
}

LabelSheet::LabelSheet(QSizeF millimetres)
    : m_size(millimetres * twipsPerMm),
      m_titleFont(ReportPainter::fontInTwips({QStringLiteral("宋体"), 10.0, 700})),
      m_priceFont(ReportPainter::fontInTwips({QStringLiteral("宋体"), 10.0, 400})),
      m_digitsFont(ReportPainter::fontInTwips({QStringLiteral("宋体"), 8.0, 400}))
{
    const QSize paper = ReportLayout::a4Twips();
    // In millimetres, where A4 is whole: 3 × 70 mm fill its 210 exactly.
    m_columns = std::max(1, int(210.0 / millimetres.width() + 1e-9));
    // The small addend keeps a quotient that rounding left just under a whole number from losing a
    // row. With 70 x 37 mm, 297 / 37 is 8.03, so 8 rows; with 3 columns that makes 24 cells, and
    // the spare millimetre is split between top and bottom by the origin.
    m_rows = std::max(1, int(297.0 / millimetres.height() + 1e-9));
    m_origin = QPointF((paper.width() - m_columns * m_size.width()) / 2, (paper.height() - m_rows * m_size.height()) / 2);
}

// Cells are filled row by row: with 3 columns, index 4 is the second cell of the second row.
QRectF LabelSheet::place(int index) const
{
    const int row = index / m_columns, column = index % m_columns;
    return QRectF(m_origin + QPointF(column * m_size.width(), row * m_size.height()), m_size);
}

// A stored 29.5 is shown as 定价 ¥29.50; text that is no number is shown as stored.
QString LabelSheet::priceText(const QString &stored)
{
    bool number = false;
    const double price = stored.toDouble(&number);
    return number ? QStringLiteral("定价 ¥%1").arg(price, 0, 'f', 2) : stored;
}

void LabelSheet::paint(QPainter &painter, const QRectF &twips, const Label &label) const
{
    const qreal pad = paddingMm * twipsPerMm;
    const QRectF inner = twips.adjusted(pad, pad, -pad, -pad);
    painter.setPen(Qt::black);
    qreal y = inner.top();
    // drawText takes the baseline, hence the ascent; y then moves down one line, so the order of
    // the calls is the order on the label.
    const auto line = [&](const QFont &font, const QString &text) {
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.drawText(QPointF(inner.left(), y + metrics.ascent()), ReportPainter::fitted(text, font, inner.width()));
        y += metrics.height();
    };
    line(m_titleFont, label.title);
    line(m_priceFont, priceText(label.price));

    const QFontMetricsF digits(m_digitsFont);
    const Code128 code = Code128::encode(label.number);
    const qreal barsTop = y + pad / 2;
    const qreal barsBottom = inner.bottom() - digits.height();
    if (code.isEmpty() || barsBottom - barsTop < pad) {
        // No symbol for this number: the digits alone, so the label is still of use.
        painter.setFont(m_digitsFont);
        painter.drawText(QRectF(inner.left(), barsTop, inner.width(), inner.bottom() - barsTop),
                         Qt::AlignHCenter | Qt::AlignBottom, ReportPainter::fitted(label.number, m_digitsFont, inner.width()));
        return;
    }
    // Bars get 0.33 mm per module unless the symbol would then be too wide. A 70 mm label has 65
    // mm inside its padding, enough for 196 modules at full width; a wider symbol is shrunk to fit
    // exactly.
    const qreal module = std::min(moduleMm * twipsPerMm, inner.width() / code.width());
    const qreal left = inner.left() + (inner.width() - code.width() * module) / 2;
    // The bars are filled without an outline, which would widen them. The restore brings the black
    // pen back, and the digits below need it because text is drawn with the pen.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QRectF &bar : code.bars())
        painter.drawRect(QRectF(left + bar.x() * module, barsTop, bar.width() * module, barsBottom - barsTop));
    painter.restore();
    painter.setFont(m_digitsFont);
    painter.drawText(QPointF(inner.left() + (inner.width() - digits.horizontalAdvance(label.number)) / 2,
                             barsBottom + digits.ascent()),
                     label.number);
}

// Returns the page count, 0 when cancelled, or -1 when held says the labels no longer match the
// count they were laid out for.
int LabelSheet::write(const QString &path, const QString &database, qint64 count, const Next &next,
                      const ReportDocument::Progress &progress, const std::function<bool()> &held)
{
    const LabelSheet sheet;
    // A count of zero still makes one page, left blank.
    const int pages = std::max(1, sheet.pageCount(count));
    bool done = false, remade = false;
    const bool written = ReportPdfFile::write(path, database, QStringLiteral("价签"), [&](QPainter &painter, QPdfWriter &writer) {
        for (int page = 0; page < pages; ++page) {
            if (page > 0 && !writer.newPage())
                throw Error(ErrorCatalog::NewPageFailed);
            for (int i = 0; i < sheet.perPage(); ++i) {
                const std::optional<Label> label = next();
                if (!label)
                    break;
                sheet.paint(painter, sheet.place(i), *label);
            }
            if (progress && !progress(page + 1, pages))
                return false;
        }
        done = true;
        // Asked only after the last page, when next has delivered all it is going to; returning
        // false here ends the write as a cancel would, and remade tells the two apart.
        if (held && !held()) {
            remade = true;
            return false;
        }
        return true;
    });
    if (remade)
        return -1;
    return written && done ? pages : 0;
}

// Passes no held check, since a list in memory cannot change under the loop, so -1 does not come
// back from here.
int LabelSheet::write(const QString &path, const QString &database, const QList<Label> &labels,
                      const ReportDocument::Progress &progress)
{
    qsizetype at = 0;
    // The file may never replace the book database, named or the program's own.
    const QString source = database.isEmpty() ? DataEnvironment1().Connection1().filePath() : database;
    return write(
        path, source, labels.size(), [&]() -> std::optional<Label> {
            if (at >= labels.size())
                return std::nullopt;
            return labels.at(at++);
        },
        progress);
}

int LabelSheet::writeAllBooks(const QString &path, const QString &database, const ReportDocument::Progress &progress,
                              bool *changedWhileRead)
{
    DataEnvironment1 environment;
    if (!database.isEmpty())
        environment.Connection1().setFilePath(database);
    environment.Connection1().open();
    Command1 &command = environment.Command1();
    // As the report: in pages of short reads, made again from one snapshot if books came or
    // went meanwhile, so that every label is there once and the sheets are as many as counted.
    for (const PagedRead::Mode mode : {PagedRead::Mode::Pages, PagedRead::Mode::OneSnapshot}) {
        PagedRead run(environment.Connection1().database(), mode);
        run.page([&] { command.execute(labelFields); });
        const qint64 count = command.recordCount();
        Command1::Pass pass = command.pass(run, 0, labelFields);
        QList<QStringList> taken;
        qsizetype at = 0;
        const int pages = write(
            path, environment.Connection1().filePath(), count,
            [&]() -> std::optional<Label> {
                // Rows come in batches, and a new one is taken only when the last is used up. If
                // it comes back empty, at equals its size again and the labels end.
                if (at == taken.size()) {
                    taken = pass.take(PagedRead::rowsPerPage());
                    at = 0;
                }
                if (at == taken.size())
                    return std::nullopt;
                const QStringList &row = taken.at(at++);
                return Label{row.at(0), row.at(1), row.at(2)};
            },
            progress, [&] { return at == taken.size() && pass.taken() == count && pass.atEnd(); });
        // Only -1 leads to the next mode; a cancelled write returns 0 and ends here like a
        // finished one.
        if (pages < 0)
            continue;
        run.finish();
        if (changedWhileRead)
            *changedWhileRead = run.changed();
        return pages;
    }
    return 0;
}

} // namespace vantrel
