/*
 * Defines three functions of the zint.h API that forward to one shared library object, created on
 * the first call to get().
 */
#include "report/ZintLibrary.h"

#include <zint.h>

namespace vantrel {

SharedLibrary &ZintLibrary::get()
{
    static SharedLibrary library("libzint.so.2.11", "libzint2.11", QStringLiteral("价签的条形码"));
    return library;
}

} // namespace vantrel

#define VANTREL_ZINT(ret, name, params, args) VANTREL_FORWARD(vantrel::ZintLibrary::get(), ret, name, params, args)

// Each signature must match its declaration in zint.h, and the last list repeats the parameter
// names in order.
VANTREL_ZINT(struct zint_symbol *, ZBarcode_Create, (void), ())
VANTREL_ZINT(void, ZBarcode_Delete, (struct zint_symbol * symbol), (symbol))
VANTREL_ZINT(int, ZBarcode_Encode_and_Buffer_Vector,
             (struct zint_symbol * symbol, const unsigned char *source, int length, int rotate_angle),
             (symbol, source, length, rotate_angle))
