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

// The same file by name (its folder followed through links) or by device and inode.
bool sameFile(const QFileInfo &a, const QFileInfo &b)
{
    const QString folderA = QFileInfo(a.absolutePath()).canonicalFilePath();
    const QString folderB = QFileInfo(b.absolutePath()).canonicalFilePath();
    if (!folderA.isEmpty() && folderA == folderB && a.fileName() == b.fileName())
        return true;
    const SqliteDatabase::FileId idA = SqliteDatabase::fileIdOf(a.absoluteFilePath());
    const SqliteDatabase::FileId idB = SqliteDatabase::fileIdOf(b.absoluteFilePath());
    return idA.valid && idB.valid && idA.device == idB.device && idA.inode == idB.inode;
}

bool isDatabaseOrCompanion(const QString &output, const QString &database)
{
    if (Database::isServer(database))
        return false;
    const QFileInfo target(output);
    const QString real = QFileInfo(database).canonicalFilePath();
    for (const QString &base : {database, real}) {
        if (base.isEmpty())
            continue;
        if (sameFile(target, QFileInfo(base)))
            return true;
        for (const char *suffix : SqliteDatabase::companionSuffixes)
            if (sameFile(target, QFileInfo(base + QLatin1String(suffix))))
                return true;
    }
    return false;
}

} // namespace

bool ReportPdfFile::write(ReportDocument &document, const QString &path, const ReportDocument::Progress &progress,
                          int from, int to)
{
    bool done = false;
    const QString source = document.environment().Connection1().filePath();
    const bool written = write(path, source, document.title(), [&](QPainter &painter, QPdfWriter &writer) {
        document.readConsistently([&] {
            const ReportLayout layout = document.layout(ReportLayout::paperTwips(writer.pageLayout()));
            done = document.paintPages(painter, writer, layout, from, to, progress);
        });
        return done;
    });
    return written && done;
}

bool ReportPdfFile::write(const QString &path, const QString &source, const QString &title, const Painting &paint)
{
    if (QFileInfo(path).isDir())
        cannotWrite(path, QStringLiteral("这是一个文件夹。"));
    const QFileInfo info(path);
    // Writing the report over the file it reads, or over its log, would destroy the book database.
    if (isDatabaseOrCompanion(path, source))
        throw Error(ErrorCatalog::OutputIsDatabase, {path, source});
    if (!info.absoluteDir().exists())
        cannotWrite(path, QStringLiteral("文件夹“%1”不存在。").arg(info.absolutePath()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        cannotWrite(path, QStringLiteral("没有在文件夹“%1”中写入的权限，或磁盘已满。").arg(info.absolutePath()));

    bool done = false;
    {
        QPdfWriter writer(&file);
        writer.setResolution(1440); // one device unit is one twip
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Vantrel"));
        QPainter painter;
        if (!painter.begin(&writer))
            cannotWrite(path, QStringLiteral("无法开始写入 PDF。"));
        try {
            done = paint(painter, writer);
        } catch (...) {
            painter.end();
            throw;
        }
        painter.end();
    }
    if (!done) {
        file.cancelWriting();
        return false;
    }
    if (file.error() != QFileDevice::NoError || !file.commit())
        cannotWrite(path, QStringLiteral("写入没有完成（磁盘已满或文件被占用），没有留下文件。"));
    return true;
}

} // namespace vantrel
