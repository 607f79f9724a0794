#pragma once

#include <QColor>
#include <QFont>

class QWidget;

// The one look of every window: the palette, and the fonts and colours per kind of control.

QColor TextColor();       // labels, lists, check boxes, quick-menu labels
QColor ButtonColor();     // command buttons
QColor BackgroundColor(); // windows, frames, panels, check boxes, option buttons

// The one font of every control: the desktop's general font. Labels, command buttons and check
// boxes show it bold.
QFont programFont();

// The width of a field that shows a file or folder path: room for about 50 characters of the
// program's font, so that a usual path shows whole.
int pathFieldWidth();

// Further fixed colours of the scheme.
namespace SchemeColor {
QColor gridSelection(); // selected grid rows
QColor gridAlternate(); // alternate grid rows
QColor sideBar();       // the main window's side bar
QColor logoBar();       // the dashboard's logo bar
QColor captionBar();    // the dashboard's list captions
} // namespace SchemeColor

// Fonts and colours for every control of the window, by kind: labels, command buttons, list
// boxes, group boxes, plain frames, scroll areas, check boxes, option buttons, text boxes, grids
// and tab widgets; every one of them that shows text gets programFont(). Other kinds (combo boxes,
// date and time fields, progress bars, ...) keep their look.
void ApplyColorScheme(QWidget *window);

// Parts that Qt builds inside a control of `window` (the line edit of a spin box, the view of a
// combo box, the cells of a calendar, a grid's scroll bars) belong to that control's look, not to
// the window's controls.
bool isInnerPart(const QWidget *w, const QWidget *window);

// Colours the main window (header bar, side bar, quick-menu labels) and the dashboard (logo
// bar, list panels, list captions, memorized-report grid); both find their parts by object name.
void ColorMainScreen(QWidget *mainWindow);
void ColorOverdueWork(QWidget *dashboard);

// Sets a widget's background colour (filled) and, when valid, its text colour.
void setWidgetColors(QWidget *widget, const QColor &back, const QColor &text = {});
