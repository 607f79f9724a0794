#pragma once

#include <QSize>
#include <QStringList>

class QWidget;

// What a user would see wrong in a shown window, one line per fault:
// - a label, button, check box, option button, tab or grid column header whose text is wider
//   (or taller) than the room it has;
// - a grid column that runs past the grid's visible width;
// - two visible controls that overlap;
// - a tab order that jumps back up to an earlier column (it must run from the top left to the
//   bottom right);
// - a caption wider than the window's title bar leaves room for;
// - a window larger than `screen`.
QStringList windowFaults(QWidget *window, const QSize &screen = QSize(1366, 768));
