#pragma once
#include "report/ReportDocument.h"

#include <QPageSize>
#include <QString>
#include <functional>

class QPainter;
class QPdfWriter;

namespace vantrel {

// Writes a report to a PDF file, A4 portrait (as it is printed) unless other paper is asked for,
// with the fonts it uses embedded. The file
// appears only when it is complete: pages go to a temporary file beside it, renamed at the
// end; a cancelled or failed export leaves nothing behind.
class ReportPdfFile {
public:
    // Reads the document's rows afresh. Returns false when progress cancelled; throws Error.
    // Pages [from, to] (zero-based; to -1: the last) when a range is given.
    static bool write(ReportDocument &document, const QString &path, const ReportDocument::Progress &progress = {},
                      int from = 0, int to = -1, const QPageSize &paper = QPageSize(QPageSize::A4));

    // Any A4 document of ours (labels, lists): `paint` draws every page on a painter in twips
    // from the paper's corner and returns false when cancelled. `source` is the database read,
    // which the file may never replace.
    using Painting = std::function<bool(QPainter &painter, QPdfWriter &writer)>;
    static bool write(const QString &path, const QString &source, const QString &title, const Painting &paint,
                      const QPageSize &paper = QPageSize(QPageSize::A4));
};

} // namespace vantrel
