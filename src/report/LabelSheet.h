#pragma once
#include "report/ReportDocument.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

class QPainter;
class QPagedPaintDevice;

namespace vantrel {

// A sheet of price labels on A4: as many labels of the set size as fit (70 × 37 mm: 3 × 8),
// the grid centred on the paper. Each label holds the title cut after its last whole character,
// the price, and 图书号 as a Code 128 symbol with the number in digits under it.
class LabelSheet {
public:
    struct Label {
        QString number; // 图书号
        QString title;  // 图书名称
        QString price;  // 图书定价 as stored
    };

    // The label size in millimetres from the setting `labels/size` ("宽x高", default 70x37).
    // Throws LabelSizeInvalid when it cannot be read or not one label fits on A4.
    static QSizeF configuredSize();

    explicit LabelSheet(QSizeF millimetres = configuredSize());

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    int perPage() const { return m_columns * m_rows; }
    int pageCount(qint64 labels) const { return int((labels + perPage() - 1) / perPage()); }

    // The index'th label of a page, in twips from the paper's corner, row by row.
    QRectF place(int index) const;
    void paint(QPainter &painter, const QRectF &twips, const Label &label) const;

    // What the price line reads: "定价 ¥12.50" for a number, the stored text otherwise.
    static QString priceText(const QString &stored);

    // Every book of the database (the report's order), or the labels given, to a PDF. Returns
    // the page count, 0 when cancelled; throws Error. The books are read as the report reads
    // them (ReportDocument::readConsistently); `changedWhileRead` tells whether others saved
    // between the pages, so that labels of one sheet may have been read at different times.
    static int writeAllBooks(const QString &path, const QString &database, const ReportDocument::Progress &progress = {},
                             bool *changedWhileRead = nullptr);
    static int write(const QString &path, const QString &database, const QList<Label> &labels,
                     const ReportDocument::Progress &progress = {});

private:
    using Next = std::function<std::optional<Label>()>;
    // -1 when `held`, asked once every label is painted, finds that they no longer match the
    // count the sheets were laid out by: no file is left, and it has to be made again.
    static int write(const QString &path, const QString &database, qint64 count, const Next &next,
                     const ReportDocument::Progress &progress, const std::function<bool()> &held = {});

    QSizeF m_size; // twips
    int m_columns;
    int m_rows;
    QPointF m_origin; // the grid's top-left corner
    QFont m_titleFont;
    QFont m_priceFont;
    QFont m_digitsFont;
};

} // namespace vantrel
