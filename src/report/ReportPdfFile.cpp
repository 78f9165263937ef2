#include "report/ReportPdfFile.h"
#include "core/OnFailure.h"
#include "core/Error.h"

#include "data/AtomicFile.h"
#include "data/Database.h"
#include "data/PagedRead.h"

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

bool ReportPdfFile::write(ReportDocument &document, const QString &path, const ReportDocument::Progress &progress,
                          int from, int to, const QPageSize &paper)
{
    const QString source = document.environment().Connection1().filePath();
    // Read in pages first; if books came or went meanwhile, so that the pages no longer hold
    // them all once, the file is not there yet: it is made again from one snapshot.
    for (const PagedRead::Mode mode : {PagedRead::Mode::Pages, PagedRead::Mode::OneSnapshot}) {
        bool done = false, held = true;
        const bool written = write(
            path, source, document.title(), [&](QPainter &painter, QPdfWriter &writer) {
                held = document.readConsistently(
                    [&] {
                        const ReportLayout layout = document.layout(ReportLayout::paperTwips(writer.pageLayout()));
                        done = document.paintPages(painter, writer, layout, from, to, progress);
                    },
                    mode);
                return done && held;
            },
            paper);
        if (!done)
            return false;
        if (held)
            return written;
    }
    return false;
}

bool ReportPdfFile::write(const QString &path, const QString &source, const QString &title, const Painting &paint,
                          const QPageSize &paper)
{
    // Writing the report over the file it reads, or over its log, would destroy the book database.
    if (Database::wouldOverwrite(source, path))
        throw Error(ErrorCatalog::OutputIsDatabase, {path, source});
    AtomicFile file(path, AtomicFile::Existing::Replace);

    bool done = false;
    {
        QPdfWriter writer(&file.device());
        writer.setResolution(1440); // one device unit is one twip
        writer.setPageLayout(QPageLayout(paper, QPageLayout::Portrait, QMarginsF()));
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Vantrel"));
        QPainter painter;
        if (!painter.begin(&writer))
            cannotWrite(path, QStringLiteral("无法开始写入 PDF。"));
        {
            const OnFailure ended([&] { painter.end(); });
            done = paint(painter, writer);
        }
        painter.end();
    }
    if (!done)
        return false; // the temporary file goes with `file`
    if (file.device().error() != QFileDevice::NoError)
        cannotWrite(path, QStringLiteral("写入没有完成（磁盘已满或文件被占用），没有留下文件。"));
    file.commit();
    return true;
}

} // namespace vantrel
