#include "kit/guardeddialog.h"

#include <QCloseEvent>

GuardedDialog::GuardedDialog(QWidget *parent)
    : QDialog(parent)
{}

short GuardedDialog::EnableCloseButton(bool enable)
{
    m_closeEnabled = enable;
    return 0;
}

void GuardedDialog::reject()
{
    // Escape ends a dialog through reject() without a close event.
    if (m_closeEnabled)
        QDialog::reject();
}

void GuardedDialog::closeEvent(QCloseEvent *event)
{
    if (!m_closeEnabled) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
