#pragma once
#include "report/ReportDesign.h"
#include "report/ReportDocument.h"

#include <QList>
#include <QStringList>

namespace vantrel {

// The low-stock list: books with fewer than a number of copies, in the book report's look
// (title, headings on every page, "第 N 页，共 M 页"), the quantity printed. Its own design;
// the book report's stays as it is.
class LowStockReport {
public:
    static constexpr int defaultBelow = 5;

    static const ReportDesign &design();
    static QString title(qint64 below);

    // Reads the database (empty: the program's) in one read and writes the list as an A4 PDF.
    // Returns the page count, 0 when cancelled; throws Error.
    static int write(const QString &path, const QString &database, qint64 below,
                     const ReportDocument::Progress &progress = {});
};

} // namespace vantrel
