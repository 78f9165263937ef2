/*
 * Defines minizip functions under their own names and hands each to VANTREL_FORWARD with the
 * library object from get(), so callers can be written against unzip.h as usual.
 */
#include "sheets/MinizipLibrary.h"

#include <minizip/unzip.h>

namespace vantrel {

SharedLibrary &MinizipLibrary::get()
{
    // A function-local static is built on the first call to get() and shared by later ones.
    static SharedLibrary library("libminizip.so.1", "libminizip1", QStringLiteral("读入 Excel 工作簿（.xlsx）"));
    return library;
}

} // namespace vantrel

#define VANTREL_UNZ(ret, name, params, args) VANTREL_FORWARD(vantrel::MinizipLibrary::get(), ret, name, params, args)

// Return types and parameters must match the declarations in unzip.h, included above; the
// parentheses keep each list one macro argument.
VANTREL_UNZ(unzFile, unzOpen64, (const void *path), (path))
VANTREL_UNZ(int, unzClose, (unzFile file), (file))
VANTREL_UNZ(int, unzLocateFile, (unzFile file, const char *szFileName, int iCaseSensitivity),
            (file, szFileName, iCaseSensitivity))
VANTREL_UNZ(int, unzGetCurrentFileInfo64,
            (unzFile file, unz_file_info64 *pfile_info, char *szFileName, uLong fileNameBufferSize, void *extraField,
             uLong extraFieldBufferSize, char *szComment, uLong commentBufferSize),
            (file, pfile_info, szFileName, fileNameBufferSize, extraField, extraFieldBufferSize, szComment,
             commentBufferSize))
VANTREL_UNZ(int, unzOpenCurrentFile, (unzFile file), (file))
VANTREL_UNZ(int, unzReadCurrentFile, (unzFile file, voidp buf, unsigned len), (file, buf, len))
VANTREL_UNZ(int, unzCloseCurrentFile, (unzFile file), (file))
