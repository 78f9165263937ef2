#pragma once
#include <QString>

class QWidget;

namespace vantrel {

// 工具 → 导出…: the book list into a CSV file or an XLSX workbook the user names (Documents
// suggested), under a progress box with 取消; the outcome in a box titled Vantrel.
class SheetExport {
public:
    static void run(QWidget *parent);
    // The export itself, once the file is chosen; throws Error (SheetCancelled on 取消).
    // `changedWhileRead`: whether others saved while it read (BookExport::write).
    static qint64 to(QWidget *parent, const QString &path, bool *changedWhileRead = nullptr);
    static QString suggestedFile();
};

} // namespace vantrel
