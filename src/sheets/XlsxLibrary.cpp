#include "sheets/XlsxLibrary.h"
#include "core/Error.h"

#include <QMutex>
#include <QString>

#include <dlfcn.h>
#include <xlsxwriter.h>

namespace vantrel {

void *XlsxLibrary::symbol(const char *name)
{
    static QMutex lock;
    static void *library = nullptr;
    const QMutexLocker locked(&lock);
    if (!library)
        library = dlopen("libxlsxwriter.so.4", RTLD_NOW | RTLD_LOCAL);
    void *fn = library ? dlsym(library, name) : nullptr;
    if (!fn) {
        const char *why = dlerror();
        throw Error(ErrorCatalog::InternalError,
                    {QStringLiteral("无法载入写 Excel 工作簿的库 libxlsxwriter.so.4 的 %1：%2")
                         .arg(QString::fromLatin1(name), why ? QString::fromLocal8Bit(why) : QString())});
    }
    return fn;
}

} // namespace vantrel

// Each forwards to libxlsxwriter's own function, found on its first call.
#define VANTREL_LXW(ret, name, params, args)                                                               \
    extern "C" ret name params                                                                             \
    {                                                                                                      \
        static const auto real = reinterpret_cast<decltype(&::name)>(vantrel::XlsxLibrary::symbol(#name)); \
        return real args;                                                                                  \
    }

VANTREL_LXW(lxw_workbook *, workbook_new_opt, (const char *filename, lxw_workbook_options *options), (filename, options))
VANTREL_LXW(lxw_worksheet *, workbook_add_worksheet, (lxw_workbook * workbook, const char *sheetname), (workbook, sheetname))
VANTREL_LXW(lxw_format *, workbook_add_format, (lxw_workbook * workbook), (workbook))
VANTREL_LXW(lxw_error, workbook_close, (lxw_workbook * workbook), (workbook))
VANTREL_LXW(void, format_set_bold, (lxw_format * format), (format))
VANTREL_LXW(lxw_error, worksheet_set_column,
            (lxw_worksheet * worksheet, lxw_col_t first_col, lxw_col_t last_col, double width, lxw_format *format),
            (worksheet, first_col, last_col, width, format))
VANTREL_LXW(void, worksheet_freeze_panes, (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col), (worksheet, row, col))
VANTREL_LXW(lxw_error, worksheet_write_string,
            (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, const char *string, lxw_format *format),
            (worksheet, row, col, string, format))
VANTREL_LXW(lxw_error, worksheet_write_number,
            (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, double number, lxw_format *format),
            (worksheet, row, col, number, format))
VANTREL_LXW(char *, lxw_strerror, (lxw_error error_num), (error_num))
