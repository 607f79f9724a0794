#include "kit/leavecheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcutEvent>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>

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

// The check of one field: a child of the field that the one watch below finds. A field has one,
// which asks its checks in the order they were installed (a typed box's own first).
class LeaveCheck : public QObject
{
    Q_OBJECT

public:
    explicit LeaveCheck(QWidget *field)
        : QObject(field)
    {
    }

    static LeaveCheck *of(const QWidget *field)
    {
        return field ? field->findChild<LeaveCheck *>(QString(), Qt::FindDirectChildrenOnly)
                     : nullptr;
    }

    void add(std::function<bool()> passes) { m_checks << std::move(passes); }

    bool passes() const
    {
        return std::all_of(
            m_checks.begin(), m_checks.end(), [](const auto &passes) { return passes(); });
    }

private:
    QList<std::function<bool()>> m_checks;
};

bool causesValidation(const QWidget *control)
{
    return !throwsEditAway(control);
}

// The one watch of the fields' leave checks over the whole program, before any widget sees an
// event: the focus leaving a checked field, the clicks that a refusal answers, and the presses
// that act on the window while the focus stays in the field (Enter pressing a dialog's default
// button, a button's access key). A refused click is eaten on the clicked control and every part
// of it (a list takes its clicks on its viewport): the press, the moves it drags and the release
// that ends it, so neither the control nor its parents act.
class LeaveWatch : public QObject
{
public:
    static void install()
    {
        static QPointer<LeaveWatch> watch;
        if (!watch)
            watch = new LeaveWatch(qApp);
    }

    // The check of the focused field for an action that leaves the focus where it is.
    static bool mayLeave(QWidget *field)
    {
        const LeaveCheck *check = LeaveCheck::of(field);
        if (!check || check->passes())
            return true;
        keepFocus(field);
        return false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        const QEvent::Type type = event->type();
        switch (type) {
        case QEvent::FocusOut:
            focusLeaving(w, static_cast<QFocusEvent *>(event)->reason());
            return false;
        case QEvent::KeyPress:
            return isUnmatchedAccessKey(w, static_cast<QKeyEvent *>(event)) ||
                   defaultButtonRefused(w, static_cast<QKeyEvent *>(event));
        case QEvent::Shortcut:
            return accessKeyRefused(w, static_cast<QShortcutEvent *>(event));
        default:
            break;
        }
        if (m_swallowed && isMouseButtonEvent(type) && swallowed(watched, event))
            return true;
        if (isPress(type))
            return pressRefused(w, static_cast<QMouseEvent *>(event));
        return false;
    }

private:
    explicit LeaveWatch(QObject *parent)
        : QObject(parent)
    {
        qApp->installEventFilter(this);
    }

    void focusLeaving(QWidget *field, Qt::FocusReason reason)
    {
        const LeaveCheck *check = LeaveCheck::of(field);
        // Taken before the check: a message box showing the refusal moves the focus again.
        QWidget *next = QApplication::focusWidget();
        // A click on a button that throws the edit away presses it; Tab onto it checks as usual.
        const bool throwsAway = reason == Qt::MouseFocusReason && !causesValidation(next);
        if (!check || s_checked || !leavesForAControl(field, reason) || throwsAway ||
            check->passes())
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
        keepFocus(field);
    }

    // A press that leaves the focus in the field but acts on the window (a tab button, a tab)
    // is checked first.
    bool pressRefused(QWidget *w, const QMouseEvent *press)
    {
        QWidget *field = QApplication::focusWidget();
        if (!field || isInside(w, field) || w->window() != field->window() ||
            !actsWithoutFocus(w, press) || !causesValidation(w) || mayLeave(field))
            return false;
        m_swallowed = w;
        m_pressEaten = true;
        return true;
    }

    // Enter that reaches a dialog unused by the focused control and presses its default button.
    static bool defaultButtonRefused(QWidget *w, const QKeyEvent *key)
    {
        const auto *dialog = qobject_cast<const QDialog *>(w);
        return dialog && pressesDefaultButton(dialog, key) && !focusedFieldMayLeave(w);
    }

    // Alt with a letter that no control of the window answers reaches the focused field as a
    // typed key, which a text box would take as the letter (and a browsed record would turn to
    // an edit): it does nothing. AltGr is no Alt here (the window system tells it apart).
    static bool isUnmatchedAccessKey(const QWidget *w, const QKeyEvent *key)
    {
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        const bool textField = qobject_cast<const QLineEdit *>(w) ||
                               qobject_cast<const QPlainTextEdit *>(w) ||
                               qobject_cast<const QTextEdit *>(w);
        return textField && (modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier) &&
               !key->text().isEmpty();
    }

    // A button's access key clicks it where it stands. The focused field is left first, as a
    // click on the button leaves it: its check is made, and a field that ends on leaving (a
    // list's cell editor) hands on its value before the button acts. An ambiguous access key
    // only moves the focus, which the leave check itself answers.
    static bool accessKeyRefused(QWidget *w, const QShortcutEvent *shortcut)
    {
        auto *button = qobject_cast<QAbstractButton *>(w);
        if (!button || shortcut->isAmbiguous())
            return false;
        if (causesValidation(w) && !focusedFieldMayLeave(w->window()))
            return true;
        QWidget *field = QApplication::focusWidget();
        if (field && field != button && field->window() == button->window() &&
            (button->focusPolicy() & Qt::ClickFocus)) {
            // The check was made: the focus going to the button asks it no second time.
            s_checked = true;
            button->setFocus(Qt::ShortcutFocusReason);
            s_checked = false;
        }
        return false;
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

    static void keepFocus(QWidget *field)
    {
        QTimer::singleShot(0, field, [field = QPointer<QWidget>(field)] {
            if (!field)
                return;
            field->setFocus(Qt::OtherFocusReason);
            selectRefusedText(field);
        });
    }

    QPointer<QWidget> m_swallowed;
    bool m_pressEaten = false;
    static inline bool s_checked = false;
};

// Keeps a refused box's whole text selected through the next left click into it: that press,
// its drag and its release are eaten. A key, another button or the focus leaving for another
// control ends it.
class RefusedSelection : public QObject
{
    Q_OBJECT

public:
    explicit RefusedSelection(QWidget *box)
        : QObject(box)
        , m_box(box)
    {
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

} // namespace

void installLeaveCheck(QWidget *field, std::function<bool()> passes)
{
    LeaveWatch::install();
    LeaveCheck *check = LeaveCheck::of(field);
    if (!check)
        check = new LeaveCheck(field);
    check->add(std::move(passes));
}

bool focusedFieldMayLeave(QWidget *window)
{
    QWidget *field = QApplication::focusWidget();
    return !field || field->window() != window || LeaveWatch::mayLeave(field);
}

void selectRefusedText(QWidget *box)
{
    if (box->metaObject()->indexOfSlot("selectAll()") < 0)
        return;
    auto *selection = box->findChild<RefusedSelection *>(QString(), Qt::FindDirectChildrenOnly);
    if (!selection)
        selection = new RefusedSelection(box);
    selection->select();
}

bool throwsEditAway(const QWidget *control)
{
    const QString name = control->objectName();
    return qobject_cast<const QAbstractButton *>(control) &&
           (name == QLatin1String("cmdCancel") || name == QLatin1String("cmdExit"));
}

#include "leavecheck.moc"
