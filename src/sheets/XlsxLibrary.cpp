/*
 * Defines the libxlsxwriter functions that the workbook writer calls, under their own names and
 * signatures, each handing its arguments to the real function through one shared library object. A
 * caller writes workbook_new_opt(...) as if linked to the library; the call then passes through
 * XlsxLibrary::get().
 */
#include "sheets/XlsxLibrary.h"

#include <xlsxwriter.h>

namespace vantrel {

SharedLibrary &XlsxLibrary::get()
{
    // A function-local static: the first call builds it, and each later call gets the same object.
    static SharedLibrary library("libxlsxwriter.so.4", "libxlsxwriter4", QStringLiteral("写出 Excel 工作簿（.xlsx）"));
    return library;
}

} // namespace vantrel

// params and args are each wrapped in parentheses so that their commas stay within one macro
// argument: params declares the parameters with types, args repeats the bare names in the same
// order.
#define VANTREL_XLSX(ret, name, params, args) VANTREL_FORWARD(vantrel::XlsxLibrary::get(), ret, name, params, args)

// A further libxlsxwriter function used by the writer needs its own entry here, matching the
// declaration in xlsxwriter.h.
VANTREL_XLSX(lxw_workbook *, workbook_new_opt, (const char *filename, lxw_workbook_options *options),
             (filename, options))
VANTREL_XLSX(lxw_worksheet *, workbook_add_worksheet, (lxw_workbook * workbook, const char *sheetname),
             (workbook, sheetname))
VANTREL_XLSX(lxw_format *, workbook_add_format, (lxw_workbook * workbook), (workbook))
VANTREL_XLSX(lxw_error, workbook_close, (lxw_workbook * workbook), (workbook))
VANTREL_XLSX(void, format_set_bold, (lxw_format * format), (format))
VANTREL_XLSX(lxw_error, worksheet_set_column,
             (lxw_worksheet * worksheet, lxw_col_t first_col, lxw_col_t last_col, double width, lxw_format *format),
             (worksheet, first_col, last_col, width, format))
VANTREL_XLSX(void, worksheet_freeze_panes, (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col),
             (worksheet, row, col))
VANTREL_XLSX(lxw_error, worksheet_write_string,
             (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, const char *string, lxw_format *format),
             (worksheet, row, col, string, format))
VANTREL_XLSX(lxw_error, worksheet_write_number,
             (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, double number, lxw_format *format),
             (worksheet, row, col, number, format))
VANTREL_XLSX(char *, lxw_strerror, (lxw_error error_num), (error_num))
