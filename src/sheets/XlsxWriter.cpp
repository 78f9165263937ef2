/*
 * Writes one worksheet row by row through libxlsxwriter. The constructor creates the workbook,
 * sets the columns and writes the header as row 0; writeRow() then appends, and close() finishes
 * the file. In constant memory mode a row is flushed when the next one begins, so rows can only go
 * forward. Library errors pass through check(), which turns them into exceptions.
 */
#include "sheets/XlsxWriter.h"
#include "core/Error.h"

#include <QDir>
#include <QFile>
#include <xlsxwriter.h>

namespace vantrel {

XlsxWriter::XlsxWriter(const QString &path, const QString &name, const QStringList &header, const std::vector<double> &widths)
    : m_name(name),
      m_tmpdir(QFile::encodeName(QDir::tempPath()))
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = m_tmpdir.data();
    // Lets the parts of the zip grow beyond 4 GB.
    options.use_zip64 = LXW_TRUE;
    m_book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!m_book)
        throw Error(ErrorCatalog::SheetWriteFailed, {m_name, QStringLiteral("无法建立工作簿。")});
    m_sheet = workbook_add_worksheet(m_book, "图书记录表");
    lxw_format *bold = workbook_add_format(m_book);
    if (!m_sheet || !bold)
        throw Error(ErrorCatalog::SheetWriteFailed, {m_name, QStringLiteral("无法建立工作表。")});
    format_set_bold(bold);
    // Widths go before the first row: in constant memory the columns are written with it.
    for (std::size_t c = 0; c < widths.size(); ++c)
        check(worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr));
    worksheet_freeze_panes(m_sheet, 1, 0);
    for (qsizetype c = 0; c < header.size(); ++c)
        check(worksheet_write_string(m_sheet, 0, lxw_col_t(c), header[c].toUtf8().constData(), bold));
    m_row = 1;
}

XlsxWriter::~XlsxWriter()
{
    // Reached with a workbook only if close() was not called. The result is ignored, as a
    // destructor must not throw.
    if (m_book)
        workbook_close(m_book); // an unfinished file, which its AtomicFile removes
}

// Takes an int, so the header needs no libxlsxwriter include.
void XlsxWriter::check(int error) const
{
    if (error != LXW_NO_ERROR)
        throw Error(ErrorCatalog::SheetWriteFailed,
                    {m_name, QString::fromUtf8(lxw_strerror(lxw_error(error))) + QStringLiteral("。")});
}

void XlsxWriter::writeRow(const QVariantList &cells)
{
    for (qsizetype c = 0; c < cells.size(); ++c) {
        const QVariant &v = cells[c];
        const lxw_col_t col = lxw_col_t(c);
        switch (v.typeId()) {
        case QMetaType::UnknownType: break;
        // Excel stores numbers as doubles, so integers are exact up to 2^53. A plain int variant
        // would fall to the default branch and become text.
        case QMetaType::LongLong: check(worksheet_write_number(m_sheet, m_row, col, double(v.toLongLong()), nullptr)); break;
        case QMetaType::Double: check(worksheet_write_number(m_sheet, m_row, col, v.toDouble(), nullptr)); break;
        default: check(worksheet_write_string(m_sheet, m_row, col, v.toString().toUtf8().constData(), nullptr)); break;
        }
    }
    ++m_row;
}

void XlsxWriter::close()
{
    lxw_workbook *book = m_book;
    // Cleared before the result is checked, so that the destructor does not close the same
    // workbook again when check() throws.
    m_book = nullptr;
    check(workbook_close(book));
}

double XlsxWriter::widthOf(const QString &text)
{
    double width = 0;
    for (const QChar c : text) {
        // A surrogate pair is one character: its high half counts two and its low half nothing.
        // "图书A" gives 2 + 2 + 1 = 5.
        if (c.isLowSurrogate())
            continue;
        const char16_t u = c.unicode();
        width += (u >= 0x1100 && (u <= 0x115F || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6)))
                         || c.isHighSurrogate()
                     ? 2
                     : 1;
    }
    return width;
}

} // namespace vantrel
