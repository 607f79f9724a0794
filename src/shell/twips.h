#pragma once

class QWidget;

// Window positions and sizes are stored in twips (1440 to the inch); converted at the dpi of
// the screen the widget is on.
namespace Twips {
int fromPixelsX(int pixels, const QWidget *widget);
int fromPixelsY(int pixels, const QWidget *widget);
int toPixelsX(int twips, const QWidget *widget);
int toPixelsY(int twips, const QWidget *widget);
} // namespace Twips
