#include "ReportPdfFile.h"
#include "VbError.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace vantrel {

namespace {

constexpr int pathAccessError = 75;

[[noreturn]] void cannotWrite(const QString &path, const QString &reason)
{
    throw VbError(pathAccessError, QStringLiteral("无法写入文件“%1”：%2").arg(path, reason), true);
}

} // namespace

bool ReportPdfFile::write(ReportDocument &document, const QString &path, const ReportDocument::Progress &progress)
{
    if (QFileInfo(path).isDir())
        cannotWrite(path, QStringLiteral("这是一个文件夹。"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        cannotWrite(path, file.errorString());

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
        cannotWrite(path, file.errorString());
    return true;
}

} // namespace vantrel
