/*
 * Hides the leaving widget, then shows the other; null ones skipped.
 */
#include "kit/groupswap.h"

#include <QWidget>

void swapShownGroup(QWidget *shown, QWidget *hidden)
{
    if (hidden)
        hidden->hide();
    if (shown)
        shown->show();
}
