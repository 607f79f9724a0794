#pragma once

#include <QIcon>
#include <functional>
#include <optional>

class QWidget;

// Window set-up: the program's icon, the position and size stored for this machine, the
// background colour and the colour scheme. Called from a window's constructor, after its
// controls exist and before its own set-up.
//
// A window without a stored position opens at a left offset equal to the main window's side-bar
// width and a top offset of twice the dashboard's logo-bar height (screen positions); before the
// main window exists it opens centred on the screen. Stored values are per-machine options named
// after the window (its objectName) followed by LEFT, TOP, HEIGHT and WIDTH, whole numbers of
// twips from -32768 to 32767; a value that is not such a number counts as not stored. The
// window is kept on the screens that exist now, and no larger than the screen it is on.
void PrepareForm(QWidget *window);

// Stores the window's position (when withPosition) and size for this machine, for PrepareForm
// to restore; called when the window closes.
void StoreFormGeometry(QWidget *window, bool withPosition = true);

// The main window's bars, in twips, that place windows without a stored position. The main
// window installs the source while it exists; without one, windows open centred.
struct MainWindowBars
{
    int sideBarWidth = 0;
    int logoBarHeight = 0;
};
using MainWindowBarsSource = std::function<std::optional<MainWindowBars>()>;
void setMainWindowBars(MainWindowBarsSource source);

// The icon of every window of the program.
QIcon ProgramIcon();
