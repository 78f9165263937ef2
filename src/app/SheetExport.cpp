/*
 * Lets the user name a target file and writes the book list to it as CSV or XLSX. run() shows the
 * save dialog and passes the chosen path to to(), which takes the format from that path and keeps
 * a progress box up while BookExport::write works. The book count comes back as to()'s result and
 * the changed flag through its pointer, and run() words the closing box from both. Failures travel
 * as exceptions: run() answers a cancel itself and lets the others reach ErrorReporter::guard.
 */
#include "app/SheetExport.h"
#include "core/DatabasePath.h"
#include "core/Error.h"
#include "data/DatabaseLocation.h"
#include "forms/ErrorReporter.h"
#include "forms/MessageBox.h"
#include "forms/ProgressBox.h"
#include "sheets/BookExport.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace vantrel {

namespace {

// run() compares the selected filter with xlsxFilter as a whole string, so the dialog and the test
// must share these constants. Neither may contain ";;", which separates filters.
const QString csvFilter = QStringLiteral("CSV 文件（Excel、WPS 都能打开） (*.csv)");
const QString xlsxFilter = QStringLiteral("Excel 工作簿 (*.xlsx)");

} // namespace

QString SheetExport::suggestedFile()
{
    // A home without a Documents folder (no desktop session made one) gets the file at its top.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("图书记录表.csv"));
}

qint64 SheetExport::to(QWidget *parent, const QString &path, bool *changedWhileRead)
{
    BookExport::Options options;
    options.format = BookExport::formatOf(path);
    ProgressBox progress(parent, QStringLiteral("exportProgress"), QStringLiteral("正在导出图书记录表…"));
    return BookExport::write(
        DatabaseLocation::resolve(QString::fromLatin1(DatabasePath::designPath)), path, options,
        [&](qint64 done, qint64 total) { return progress.update(done, total); }, changedWhileRead);
}

void SheetExport::run(QWidget *parent)
{
    QFileDialog dialog(parent, QStringLiteral("导出图书记录表"), suggestedFile(), csvFilter + QStringLiteral(";;") + xlsxFilter);
    dialog.setObjectName(QStringLiteral("exportFile"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Matches csvFilter, listed first and so selected at the start: filterSelected has not fired
    // yet.
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    // The suffix follows the kind chosen, so the dialog asks before replacing the file written.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
        const bool xlsx = filter == xlsxFilter;
        dialog.setDefaultSuffix(xlsx ? QStringLiteral("xlsx") : QStringLiteral("csv"));
        const QStringList chosen = dialog.selectedFiles();
        if (!chosen.isEmpty()) {
            const QFileInfo file(chosen.constFirst());
            // Only the last suffix is swapped: "a.b.csv" becomes "a.b.xlsx".
            dialog.selectFile(file.completeBaseName() + (xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".csv")));
        }
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    ErrorReporter::guard([&] {
        try {
            bool changed = false;
            const qint64 books = to(parent, path, &changed);
            // The path goes in last, so a "%1" or "%2" inside a file name is not taken for a
            // marker by a later arg().
            QString said = QStringLiteral("已导出 %1 本图书到“%2”。").arg(books).arg(QDir::toNativeSeparators(path));
            if (changed)
                said += QStringLiteral("\n\n") + Error(ErrorCatalog::ChangedWhileRead, {QStringLiteral("导出")}).text();
            MessageBox::show(said);
        } catch (const Error &e) {
            if (e.number() != ErrorCatalog::SheetCancelled)
                throw;
            MessageBox::show(QStringLiteral("导出已取消，没有写出文件。"));
        }
    });
}

} // namespace vantrel
