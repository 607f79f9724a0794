#include "kit/phonebox.h"

#include "core/phonenumber.h"
#include "core/prompter.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace {

class PhoneCheck : public QObject
{
public:
    PhoneCheck(QLineEdit *box, QString message)
        : QObject(box)
        , m_box(box)
        , m_message(std::move(message))
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_box || event->type() != QEvent::FocusOut || m_telling)
            return false;
        // The window losing the focus (to the message itself, or another program) is no leaving.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        if (m_box->isReadOnly() || isPhoneNumberComplete(m_box->displayText()))
            return false;
        m_telling = true;
        prompter().inform(m_message, Prompter::Icon::Information);
        m_telling = false;
        QPointer<QLineEdit> box = m_box;
        QTimer::singleShot(0, m_box, [box] {
            if (box)
                box->setFocus(Qt::OtherFocusReason);
        });
        return false;
    }

private:
    QLineEdit *m_box;
    QString m_message;
    bool m_telling = false;
};

} // namespace

void InstallPhoneBox(QLineEdit *box, const QString &invalidMessage)
{
    box->setInputMask(QStringLiteral("(000) 000-0000xxxxxxxx; "));
    box->installEventFilter(new PhoneCheck(box, invalidMessage));
}
