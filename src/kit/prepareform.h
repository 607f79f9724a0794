#pragma once

#include <QIcon>

class QWidget;

// Window set-up: the program's icon, the position and size stored for this machine, the
// background colour and the colour scheme. Called from a window's constructor, after its
// controls exist and before its own set-up.
//
// A window without a stored size takes the size its contents ask for (or the size it was given);
// without a stored position it opens centred on its parent window, or on the screen when it has
// none. Stored values are per-machine options named after the window (its objectName) followed
// by LEFT, TOP, HEIGHT and WIDTH, whole numbers of twips from -32768 to 32767; a value that is
// not such a number counts as not stored. The window is kept on the screens that exist now, and
// no larger than the screen it is on.
void PrepareForm(QWidget *window);

// Stores the window's position (when withPosition) and size for this machine, for PrepareForm
// to restore; called when the window closes. A place that cannot be stored is not reported
// (keepOwnSetting).
void storeFormGeometry(QWidget *window, bool withPosition = true);

// A record screen without a stored size takes the dashboard's width and its height less the
// dashboard's logo bar, when the dashboard (frmOverDueWork) is open.
void sizeLikeDashboard(QWidget *window);

// The icon of every window of the program.
QIcon programIcon();
