/*
 * Turns a text into Code 128 bars by having libzint encode it to vector output and copying the
 * rectangles into a plain list; a text that cannot be encoded comes back with no bars.
 */
#include "report/Code128.h"

#include <zint.h>

#include <memory>

namespace vantrel {

Code128 Code128::encode(const QString &text)
{
    Code128 code;
    if (text.isEmpty())
        return code;
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return code;
    const std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
    if (!symbol)
        return code;
    symbol->symbology = BARCODE_CODE128;
    symbol->show_hrt = 0; // the digits are ours, in the label's face
    symbol->output_options |= BARCODE_QUIET_ZONES;
    symbol->scale = 0.5f; // vector units are then modules
    const QByteArray data = text.toLatin1();
    // Zint returns low codes for warnings, which still leave a symbol to draw; from ZINT_ERROR up
    // the result stays empty.
    if (ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                                          int(data.size()), 0)
            >= ZINT_ERROR
        || !symbol->vector)
        return code;
    const zint_vector &vector = *symbol->vector;
    // Heights are scaled to the symbol's own: in one 50 high, a bar of 50 becomes 1. The fallback
    // avoids dividing by zero.
    const qreal height = vector.height > 0 ? vector.height : 1;
    for (const zint_vector_rect *bar = vector.rectangles; bar; bar = bar->next)
        if (bar->colour == -1)
            code.m_bars.append(QRectF(bar->x, bar->y / height, bar->width, bar->height / height));
    code.m_width = vector.width;
    return code;
}

} // namespace vantrel
