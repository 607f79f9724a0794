#include "kit/leavecheck.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// Eats the mouse press that follows a refused leave on the control that was clicked, and goes
// away once the press has been delivered (or none came).
class ClickSwallower : public QObject
{
public:
    explicit ClickSwallower(QWidget *target)
        : QObject(target)
        , m_target(target)
    {
        target->installEventFilter(this);
        QTimer::singleShot(0, this, &ClickSwallower::finish);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
            return false;
        finish();
        return true;
    }

private:
    void finish()
    {
        m_target->removeEventFilter(this);
        deleteLater();
    }

    QWidget *m_target;
};

class LeaveCheck : public QObject
{
public:
    LeaveCheck(QWidget *field, std::function<bool()> passes)
        : QObject(field)
        , m_field(field)
        , m_passes(std::move(passes))
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_field || event->type() != QEvent::FocusOut)
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        QWidget *next = QApplication::focusWidget();
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason ||
            reason == Qt::MenuBarFocusReason || !next || next == m_field ||
            next->window() != m_field->window())
            return false;
        if (m_passes())
            return false;
        if (reason == Qt::MouseFocusReason)
            new ClickSwallower(next);
        QTimer::singleShot(0, m_field, [field = QPointer<QWidget>(m_field)] {
            if (field)
                field->setFocus(Qt::OtherFocusReason);
        });
        return false;
    }

private:
    QWidget *m_field;
    std::function<bool()> m_passes;
};

} // namespace

void InstallLeaveCheck(QWidget *field, std::function<bool()> passes)
{
    field->installEventFilter(new LeaveCheck(field, std::move(passes)));
}
