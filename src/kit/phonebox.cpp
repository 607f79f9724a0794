/*
 * Masks a line box and adds a leave check that passes read-only boxes or complete numbers, and
 * otherwise informs the message and refuses.
 */
#include "kit/phonebox.h"

#include "core/phonenumber.h"
#include "core/prompter.h"
#include "kit/leavecheck.h"

#include <QLineEdit>

void installPhoneBox(QLineEdit *box, const QString &invalidMessage)
{
    box->setInputMask(QStringLiteral("(000) 000-0000xxxxxxxx; "));
    installLeaveCheck(box, [box, invalidMessage] {
        if (box->isReadOnly() || isPhoneNumberComplete(box->displayText()))
            return true;
        prompter().inform(invalidMessage, Prompter::Icon::Information);
        return false;
    });
}
