#pragma once
#include <QColor>
#include <cstdint>

namespace vantrel {

// Colours are stored as 0x00BBGGRR, red in the low byte.
class BgrColor {
public:
    static QColor toQColor(std::uint32_t bgr);
};

} // namespace vantrel
