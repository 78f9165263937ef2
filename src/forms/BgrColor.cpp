/*
 * Unpacks a stored colour: 0x00FF8000 gives red 0, green 128, blue 255.
 */
#include "forms/BgrColor.h"

namespace vantrel {

QColor BgrColor::toQColor(std::uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

} // namespace vantrel
