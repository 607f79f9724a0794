/*
 * Converts pixels and twips per axis at the widget's logical dpi, rounding to the nearest whole
 * unit.
 */
#include "shell/twips.h"

#include <QWidget>
#include <cmath>

namespace Twips {
int fromPixelsX(int pixels, const QWidget *w)
{
    // At 96 dpi, 100 pixels give 100 × 1440 / 96 = 1500 twips.
    return int(std::lround(pixels * 1440.0 / w->logicalDpiX()));
}
int fromPixelsY(int pixels, const QWidget *w)
{
    return int(std::lround(pixels * 1440.0 / w->logicalDpiY()));
}
int toPixelsX(int twips, const QWidget *w)
{
    return int(std::lround(twips * w->logicalDpiX() / 1440.0));
}
int toPixelsY(int twips, const QWidget *w)
{
    return int(std::lround(twips * w->logicalDpiY() / 1440.0));
}
} // namespace Twips
