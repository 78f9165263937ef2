#pragma once
#include <QRect>

namespace vantrel {

// The design measures in twips (1/1440 inch); Qt places widgets in device-independent
// pixels at the screen's logical DPI (96 under offscreen and Xvfb: 15 twips a pixel).
class Twips {
public:
    static double logicalDpi();
    static int toPixels(int twips);
    static QRect toPixels(int left, int top, int width, int height);
    static QSize toPixels(int width, int height);
};

} // namespace vantrel
