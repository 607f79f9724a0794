#include "kit/guardeddialog.h"

#include "core/prompter.h"

#include <QCloseEvent>

GuardedDialog::GuardedDialog(QWidget *parent)
    : QDialog(parent)
{
}

void GuardedDialog::tellWhyItStaysOpen()
{
    if (!m_staysOpenMessage.isEmpty())
        prompter().inform(m_staysOpenMessage, Prompter::Icon::None);
}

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
    else
        tellWhyItStaysOpen();
}

// The close box ends the window as Escape does: through reject(), which a screen may let end
// its edit (one nobody typed into, a slip its field refuses) before the window closes.
void GuardedDialog::closeEvent(QCloseEvent *event)
{
    if (!m_closeEnabled) {
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}
