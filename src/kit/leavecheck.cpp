#include "kit/leavecheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QShortcutEvent>
#include <QTabBar>
#include <QTimer>
#include <QWidget>

namespace {

// Whether the event is meant for the widget or a part of it (a list's viewport, a spin box's
// line).
bool isInside(const QObject *receiver, const QWidget *widget)
{
    if (!receiver->isWidgetType())
        return false;
    const auto *w = static_cast<const QWidget *>(receiver);
    return w == widget || widget->isAncestorOf(w);
}

bool isPress(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
}

bool isMouseButtonEvent(QEvent::Type type)
{
    return isPress(type) || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove;
}

// The focus leaving for another control of the same window; not the window losing it (to a
// message, a popup, a menu or another program).
bool leavesForAControl(const QWidget *field, Qt::FocusReason reason)
{
    const QWidget *next = QApplication::focusWidget();
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
           reason != Qt::MenuBarFocusReason && next && next != field &&
           next->window() == field->window();
}

// A control that acts on the press without taking the focus: a tab button, another tab of a
// page's tab bar.
bool actsWithoutFocus(const QWidget *w, const QMouseEvent *press)
{
    if (!w->isEnabled())
        return false;
    if (qobject_cast<const QAbstractButton *>(w))
        return true;
    const auto *tabs = qobject_cast<const QTabBar *>(w);
    if (!tabs)
        return false;
    const int tab = tabs->tabAt(press->position().toPoint());
    return tab >= 0 && tab != tabs->currentIndex();
}

// The check of one field. It watches the whole application, before any widget sees an event:
// the field's focus leaving, and the clicks that a refusal answers. A refused click is eaten on
// the clicked control and every part of it (a list takes its clicks on its viewport): the press,
// the moves it drags and the release that ends it, so neither the control nor its parents act.
class LeaveCheck : public QObject
{
public:
    static constexpr QLatin1StringView kName{"leaveCheck"};

    LeaveCheck(QWidget *field, std::function<bool()> passes)
        : QObject(field)
        , m_field(field)
        , m_passes(std::move(passes))
    {
        setObjectName(kName);
        qApp->installEventFilter(this);
    }
    ~LeaveCheck() override { qApp->removeEventFilter(this); }

    // The check made for an action that leaves the focus where it is.
    bool mayLeave()
    {
        if (m_passes())
            return true;
        keepFocus();
        return false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_field && type == QEvent::FocusOut) {
            focusLeaving(static_cast<QFocusEvent *>(event)->reason());
            return false;
        }
        if (m_swallowed && isMouseButtonEvent(type) && swallowed(watched, event))
            return true;
        if (isPress(type))
            return pressRefused(watched, static_cast<QMouseEvent *>(event));
        return false;
    }

private:
    void focusLeaving(Qt::FocusReason reason)
    {
        // Taken before the check: a message box showing the refusal moves the focus again.
        QWidget *next = QApplication::focusWidget();
        if (!leavesForAControl(m_field, reason) || m_passes())
            return;
        // The press that moved the focus is delivered next; without one, nothing is swallowed.
        if (reason == Qt::MouseFocusReason) {
            m_swallowed = next;
            m_pressEaten = false;
            QTimer::singleShot(0, this, [this] {
                if (!m_pressEaten)
                    m_swallowed = nullptr;
            });
        }
        keepFocus();
    }

    // A press that leaves the focus in the field but acts on the window (a tab button, a tab)
    // is checked first.
    bool pressRefused(QObject *receiver, const QMouseEvent *press)
    {
        if (QApplication::focusWidget() != m_field || !receiver->isWidgetType() ||
            isInside(receiver, m_field))
            return false;
        auto *w = static_cast<QWidget *>(receiver);
        if (w->window() != m_field->window() || !actsWithoutFocus(w, press) || m_passes())
            return false;
        m_swallowed = w;
        m_pressEaten = true;
        keepFocus();
        return true;
    }

    // The refused press, the moves it drags and the release that ends it. A further press, on
    // any control, ends the swallowing (the release of a press answered by a message box is lost
    // with the message).
    bool swallowed(QObject *receiver, QEvent *event)
    {
        const QEvent::Type type = event->type();
        if (isPress(type) && m_pressEaten) {
            m_swallowed = nullptr;
            return false;
        }
        if (!isInside(receiver, m_swallowed))
            return false;
        if (isPress(type)) {
            m_pressEaten = true;
            return true;
        }
        if (!m_pressEaten)
            return false;
        if (type == QEvent::MouseButtonRelease) {
            m_swallowed = nullptr;
            return true;
        }
        return static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton;
    }

    void keepFocus()
    {
        QTimer::singleShot(0, m_field, [field = QPointer<QWidget>(m_field)] {
            if (!field)
                return;
            field->setFocus(Qt::OtherFocusReason);
            selectRefusedText(field);
        });
    }

    QWidget *m_field;
    std::function<bool()> m_passes;
    QPointer<QWidget> m_swallowed;
    bool m_pressEaten = false;
};

// Keeps a refused box's whole text selected through the next left click into it: that press,
// its drag and its release are eaten. A key, another button or the focus leaving for another
// control ends it.
class RefusedSelection : public QObject
{
public:
    static constexpr QLatin1StringView kName{"refusedSelection"};

    explicit RefusedSelection(QWidget *box)
        : QObject(box)
        , m_box(box)
    {
        setObjectName(kName);
        qApp->installEventFilter(this);
    }
    ~RefusedSelection() override { qApp->removeEventFilter(this); }

    void select() { QMetaObject::invokeMethod(m_box, "selectAll"); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (!isInside(watched, m_box))
            return false;
        if (type == QEvent::KeyPress) {
            finish();
            return false;
        }
        if (type == QEvent::FocusOut && watched == m_box) {
            if (leavesForAControl(m_box, static_cast<QFocusEvent *>(event)->reason()))
                finish();
            return false;
        }
        if (!isMouseButtonEvent(type))
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (isPress(type)) {
            if (mouse->button() != Qt::LeftButton || m_pressEaten) {
                finish();
                return false;
            }
            m_pressEaten = true;
            select();
            return true;
        }
        if (!m_pressEaten)
            return false;
        if (type == QEvent::MouseButtonRelease) {
            finish();
            return true;
        }
        return mouse->buttons() != Qt::NoButton;
    }

private:
    // Leaves the box at once, so that a refusal meanwhile starts a new one.
    void finish()
    {
        qApp->removeEventFilter(this);
        setParent(nullptr);
        deleteLater();
    }

    QWidget *m_box;
    bool m_pressEaten = false;
};

// Whether the key, having reached the dialog unused by the focused control, presses the
// dialog's default button (as QDialog::keyPressEvent does: Return, or Enter of either keyboard,
// with no other modifier; the first default button shown, when it is enabled).
bool pressesDefaultButton(const QDialog *dialog, const QKeyEvent *key)
{
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    if (!enter || (modifiers && !(modifiers == Qt::KeypadModifier && key->key() == Qt::Key_Enter)))
        return false;
    for (const QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->isDefault() && button->isVisible())
            return button->isEnabled();
    }
    return false;
}

// Buttons pressed without the focus leaving the field: Enter pressing a dialog's default
// button, and a button's mnemonic (Alt with its underlined letter), which clicks it where it
// stands. Each makes the focused field's leave check first, as a click on the button would; a
// refusal eats the key. One filter watches the whole program from the first leave check on.
class ButtonPressCheck : public QObject
{
public:
    static void install()
    {
        static QPointer<ButtonPressCheck> check;
        if (!check)
            check = new ButtonPressCheck(qApp);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::KeyPress) {
            const auto *dialog = qobject_cast<const QDialog *>(w);
            return dialog && pressesDefaultButton(dialog, static_cast<QKeyEvent *>(event)) &&
                   !focusedFieldMayLeave(w);
        }
        // An ambiguous mnemonic only moves the focus, which the leave check itself answers.
        if (event->type() == QEvent::Shortcut && qobject_cast<QAbstractButton *>(w) &&
            !static_cast<QShortcutEvent *>(event)->isAmbiguous())
            return !focusedFieldMayLeave(w->window());
        return false;
    }

private:
    explicit ButtonPressCheck(QObject *parent)
        : QObject(parent)
    {
        qApp->installEventFilter(this);
    }
};

} // namespace

void installLeaveCheck(QWidget *field, std::function<bool()> passes)
{
    ButtonPressCheck::install();
    new LeaveCheck(field, std::move(passes));
}

bool focusedFieldMayLeave(QWidget *window)
{
    QWidget *field = QApplication::focusWidget();
    if (!field || field->window() != window)
        return true;
    auto *check = static_cast<LeaveCheck *>(
        field->findChild<QObject *>(LeaveCheck::kName, Qt::FindDirectChildrenOnly));
    return !check || check->mayLeave();
}

void selectRefusedText(QWidget *box)
{
    if (box->metaObject()->indexOfSlot("selectAll()") < 0)
        return;
    auto *selection = static_cast<RefusedSelection *>(
        box->findChild<QObject *>(RefusedSelection::kName, Qt::FindDirectChildrenOnly));
    if (!selection)
        selection = new RefusedSelection(box);
    selection->select();
}
