#include "forms/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace vantrel {

double Twips::logicalDpi()
{
    if (auto *screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchY();
    return 96.0;
}

int Twips::toPixels(int twips)
{
    return int(std::lround(twips * logicalDpi() / 1440.0));
}

QRect Twips::toPixels(int left, int top, int width, int height)
{
    // Edges are converted rather than sizes, so boxes that touch in the design touch on screen.
    const int x = toPixels(left), y = toPixels(top);
    return QRect(x, y, toPixels(left + width) - x, toPixels(top + height) - y);
}

QSize Twips::toPixels(int width, int height)
{
    return QSize(toPixels(width), toPixels(height));
}

} // namespace vantrel
