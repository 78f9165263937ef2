#include "report/ReportPdfFile.h"
#include "core/Error.h"

#include "data/AtomicFile.h"
#include "data/Database.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace vantrel {

namespace {

[[noreturn]] void cannotWrite(const QString &path, const QString &reason)
{
    throw Error(ErrorCatalog::PathAccess, {path, reason});
}

} // namespace

bool ReportPdfFile::write(ReportDocument &document, const QString &path, const ReportDocument::Progress &progress)
{
    // Writing the report over the file it reads, or over its log, would destroy the book database.
    const QString source = document.environment().Connection1().filePath();
    if (Database::wouldOverwrite(source, path))
        throw Error(ErrorCatalog::OutputIsDatabase, {path, source});
    AtomicFile file(path, AtomicFile::Existing::Replace);

    bool done = false;
    document.readConsistently([&] {
        QPdfWriter writer(&file.device());
        writer.setResolution(1440); // one device unit is one twip
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        writer.setTitle(document.title());
        writer.setCreator(QStringLiteral("Vantrel"));
        const ReportLayout layout = document.layout(ReportLayout::paperTwips(writer.pageLayout()));
        QPainter painter;
        if (!painter.begin(&writer))
            cannotWrite(path, QStringLiteral("无法开始写入 PDF。"));
        try {
            done = document.paintPages(painter, writer, layout, 0, -1, progress);
        } catch (...) {
            painter.end();
            throw;
        }
        painter.end();
    });
    if (!done)
        return false; // the temporary file goes with `file`
    if (file.device().error() != QFileDevice::NoError)
        cannotWrite(path, QStringLiteral("写入没有完成（磁盘已满或文件被占用），没有留下文件。"));
    file.commit();
    return true;
}

} // namespace vantrel
