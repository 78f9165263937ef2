#pragma once
#include "report/ReportDocument.h"

#include <QString>
#include <functional>

class QWidget;

namespace vantrel {

// Printing or exporting one of our A4 documents (labels, lists) from a window: the dialogs,
// a progress box with a cancel button, and the line that says what became of it.
class DocumentOutput {
public:
    // Writes the document to a PDF at `path`; its page count, 0 when cancelled. Throws Error.
    using Write = std::function<int(const QString &path, const ReportDocument::Progress &progress)>;

    // Asks for the queue and the copies, then prints. The status text ("已发送到打印机…"), or
    // empty when the user cancelled. Throws what PrintQueue throws.
    static QString print(QWidget *parent, const QString &title, const Write &write);
    // Asks where to save (fileName in the Documents folder first), then writes. The status
    // text, or empty when cancelled.
    static QString exportPdf(QWidget *parent, const QString &fileName, const Write &write);

    // Runs work under a progress box titled Vantrel with a cancel button; `perPage` takes the
    // page done and the page count. Shown only when the work takes a while.
    static bool withProgress(QWidget *parent, const char *name, const QString &starting, const QString &perPage,
                             const std::function<bool(const ReportDocument::Progress &)> &work);

    // The Documents folder (else the home folder) with fileName in it.
    static QString suggestedFile(const QString &fileName);
};

} // namespace vantrel
