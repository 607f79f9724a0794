#pragma once

class QWidget;

// Shows `shown` in place of `hidden` (either may be null). The one going away is hidden first:
// showing a widget lays its window out at once, and with both shown the window would grow to
// hold them and stay so.
void swapShownGroup(QWidget *shown, QWidget *hidden);
