#pragma once

#include <QSize>
#include <QStringList>

class QWidget;

// What a user would see wrong in a shown window, one line per fault:
// - a label, button, check box, option button, tab or grid column header whose text is wider
//   (or taller) than the room it has;
// - a grid column that runs past the grid's visible width;
// - a tree row whose text is cut off;
// - two visible controls that overlap;
// - a tab order that jumps back up to an earlier column (it must run from the top left to the
//   bottom right), or a field that Tab never reaches;
// - two controls with one access key (Alt+letter), and a dialog without a default button;
// - a grid heading that is a column name (`CrewNumber`) instead of a caption;
// - a date shown other than as MM/dd/yyyy, and an amount in a cost or price column, or in a box
//   under a caption that names an amount (a cost, price, budget, rate, payment, credit limit or
//   salvage value) while it has no focus, shown other than as $#,##0.00;
// - a caption wider than the window's title bar leaves room for;
// - a window larger than `screen`.
QStringList windowFaults(QWidget *window, const QSize &screen = QSize(1366, 768));

// What is wrong with where a window puts the focus when it opens: a window with fields to type in
// opens with the focus in one of them (not on a tab bar or a button, where the first typed
// characters are lost).
QStringList openingFaults(QWidget *window);
