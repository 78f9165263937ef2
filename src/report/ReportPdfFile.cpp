#include "report/ReportPdfFile.h"
#include "core/Error.h"

#include "data/Database.h"
#include "data/SqliteDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace vantrel {

namespace {

[[noreturn]] void cannotWrite(const QString &path, const QString &reason)
{
    throw Error(ErrorCatalog::PathAccess, {path, reason});
}

} // namespace

bool ReportPdfFile::write(ReportDocument &document, const QString &path, const ReportDocument::Progress &progress)
{
    if (QFileInfo(path).isDir())
        cannotWrite(path, QStringLiteral("这是一个文件夹。"));
    const QFileInfo info(path);
    // Writing the report over the very file it reads would destroy the book database.
    // Writing the report over the file it reads, or over its log, would destroy the book database.
    const QString source = document.environment().Connection1().filePath();
    if (SqliteDatabase::isDatabaseOrCompanion(path, source))
        throw Error(ErrorCatalog::OutputIsDatabase, {path, source});
    if (!info.absoluteDir().exists())
        cannotWrite(path, QStringLiteral("文件夹“%1”不存在。").arg(info.absolutePath()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        cannotWrite(path, QStringLiteral("没有在文件夹“%1”中写入的权限，或磁盘已满。").arg(info.absolutePath()));

    bool done = false;
    document.readConsistently([&] {
        QPdfWriter writer(&file);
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
    if (!done) {
        file.cancelWriting();
        return false;
    }
    if (file.error() != QFileDevice::NoError || !file.commit())
        cannotWrite(path, QStringLiteral("写入没有完成（磁盘已满或文件被占用），没有留下文件。"));
    return true;
}

} // namespace vantrel
