#pragma once
#include "report/ReportDocument.h"

#include <QString>

namespace vantrel {

// Writes a report to a PDF file, A4 portrait, with the fonts it uses embedded. The file
// appears only when it is complete: pages go to a temporary file beside it, renamed at the
// end; a cancelled or failed export leaves nothing behind.
class ReportPdfFile {
public:
    // Reads the document's rows afresh. Returns false when progress cancelled; throws Error.
    static bool write(ReportDocument &document, const QString &path, const ReportDocument::Progress &progress = {});
};

} // namespace vantrel
