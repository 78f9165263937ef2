/*
 * Turns the books whose stock is below a limit into an A4 PDF. write() fetches the whole list from
 * the database, has ReportLayout split the number of rows into pages, then lets ReportPainter draw
 * page after page into the document that ReportPdfFile provides. Layout and painter work from one
 * table, which design() derives from the book report's. Reading is finished and the connection
 * closed before painting starts, so the page count is fixed by then.
 */
#include "report/LowStockReport.h"
#include "core/Error.h"
#include "data/Connection1.h"
#include "data/DataEnvironment1.h"
#include "data/LowStock.h"
#include "report/DataReport1.h"
#include "report/ReportLayout.h"
#include "report/ReportPainter.h"
#include "report/ReportPdfFile.h"

#include <QPainter>
#include <QPdfWriter>

namespace vantrel {

namespace {
using Section = ReportDesign::SectionKind;
using Control = ReportDesign::ControlKind;
} // namespace

// Built on the first call and kept until the program ends, so callers can hold on to the
// reference.
const ReportDesign &LowStockReport::design()
{
    // The book report's page, fonts and title; its six columns give way to the stock's.
    static const ReportDesign table = [] {
        const ReportDesign &book = DataReport1::design();
        // A copy, so the assignments below leave the book report's design untouched; what they do
        // not replace carries over from it.
        ReportDesign d = book;
        d.dataMember = QStringLiteral("LowStock");
        // The columns join without gaps: each starts where the one before ends (850 + 2268 =
        // 3118), and the last ends at 6803 + 1237 = 8040, the title's width. Headings and text
        // boxes repeat the same positions, so a changed width must be changed in both sections and
        // the columns to its right moved. The title takes its font and colour from the first
        // control of the book report's header, which must therefore have one.
        d.sections = {
            {QStringLiteral("ReportHeader"), Section::ReportHeader, 645, {
                                                                             {QStringLiteral("Label0"), Control::Label, 0, 0, 8040, 570, QStringLiteral("%i"), {}, book.section(Section::ReportHeader).controls.constFirst().font, book.section(Section::ReportHeader).controls.constFirst().foreColor},
                                                                         }},
            {QStringLiteral("PageHeader"), Section::PageHeader, 450, {
                                                                         {QStringLiteral("Label1"), Control::Label, 0, 0, 850, 240, QStringLiteral("图书号:"), {}, {}, {}},
                                                                         {QStringLiteral("Label2"), Control::Label, 850, 0, 2268, 240, QStringLiteral("图书名称:"), {}, {}, {}},
                                                                         {QStringLiteral("Label3"), Control::Label, 3118, 0, 1134, 240, QStringLiteral("作者:"), {}, {}, {}},
                                                                         {QStringLiteral("Label4"), Control::Label, 4252, 0, 1417, 240, QStringLiteral("出版社:"), {}, {}, {}},
                                                                         {QStringLiteral("Label5"), Control::Label, 5669, 0, 1134, 240, QStringLiteral("图书定价:"), {}, {}, {}},
                                                                         {QStringLiteral("Label6"), Control::Label, 6803, 0, 1237, 240, QStringLiteral("图书数量:"), {}, {}, {}},
                                                                     }},
            {QStringLiteral("LowStock_Detail"), Section::Detail, 300, {
                                                                          {QStringLiteral("txt图书号"), Control::TextBox, 0, 0, 850, 240, {}, QStringLiteral("图书号"), {}, {}},
                                                                          {QStringLiteral("txt图书名称"), Control::TextBox, 850, 0, 2268, 240, {}, QStringLiteral("图书名称"), {}, {}},
                                                                          {QStringLiteral("txt作者"), Control::TextBox, 3118, 0, 1134, 240, {}, QStringLiteral("作者"), {}, {}},
                                                                          {QStringLiteral("txt出版社"), Control::TextBox, 4252, 0, 1417, 240, {}, QStringLiteral("出版社"), {}, {}},
                                                                          {QStringLiteral("txt图书定价"), Control::TextBox, 5669, 0, 1134, 240, {}, QStringLiteral("图书定价"), {}, {}},
                                                                          {QStringLiteral("txt图书数量"), Control::TextBox, 6803, 0, 1237, 240, {}, QStringLiteral("图书数量"), {}, {}},
                                                                      }},
            {QStringLiteral("PageFooter"), Section::PageFooter, 360, {
                                                                         {QStringLiteral("Label7"), Control::Label, 2835, 0, 2835, 240, QStringLiteral("第 %p 页，共 %P 页"), {}, {}, {}},
                                                                     }},
            book.section(Section::ReportFooter),
        };
        return d;
    }();
    return table;
}

QString LowStockReport::title(qint64 below)
{
    return QStringLiteral("库存不足图书（数量少于 %1）").arg(below);
}

int LowStockReport::write(const QString &path, const QString &database, qint64 below,
                          const ReportDocument::Progress &progress)
{
    DataEnvironment1 environment;
    // The path has to be set before open(); an empty one leaves the connection's own path in
    // place.
    if (!database.isEmpty())
        environment.Connection1().setFilePath(database);
    environment.Connection1().open();
    // The whole list is held in memory because the footer prints the total of pages, which must be
    // known before the first page is drawn.
    const QList<QStringList> rows = LowStock::rows(environment.Connection1().database(), below);
    const ReportLayout layout(design(), rows.size());
    const ReportPainter painter(design(), title(below));
    // Asked of the connection, since `database` may be empty.
    const QString source = environment.Connection1().filePath();
    environment.close();
    bool done = false;
    const bool written = ReportPdfFile::write(path, source, title(below), [&](QPainter &on, QPdfWriter &writer) {
        for (int page = 0; page < layout.pageCount(); ++page) {
            // QPdfWriter starts out with its first page, so a new one is begun only from the
            // second on; otherwise the document would open with a blank page.
            if (page > 0 && !writer.newPage())
                throw Error(ErrorCatalog::NewPageFailed);
            // Only this page's slice is passed: for a page starting at row 40 with 20 rows, rows
            // 40 to 59.
            painter.paintPage(on, layout, page, rows.mid(layout.firstRow(page), layout.rowsOn(page)));
            // Progress hears of a page once it is painted, counting from 1. A false answer cancels
            // even after the last page, because `done` is then never set and the result is 0.
            if (progress && !progress(page + 1, layout.pageCount()))
                return false;
        }
        done = true;
        return true;
    });
    return written && done ? layout.pageCount() : 0;
}

} // namespace vantrel
