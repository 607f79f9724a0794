#include "kit/typedbox.h"

#include "core/keyfilter.h"
#include "core/prompter.h"
#include "kit/keyevents.h"
#include "kit/leavecheck.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSpinBox>
#include <algorithm>

namespace {

// The Paste of a box's standard menu, known by the key it names.
QAction *pasteAction(const QMenu *menu)
{
    const QString key =
        QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    const QList<QAction *> actions = menu->actions();
    const auto paste = std::find_if(actions.begin(), actions.end(), [&key](const QAction *action) {
        return action->text().endsWith(key);
    });
    return paste == actions.end() ? nullptr : *paste;
}

// What a spin box says of a text it cannot take: its range and decimals.
QString spinRefusal(const QAbstractSpinBox *spin)
{
    if (const auto *whole = qobject_cast<const QSpinBox *>(spin))
        return Typing::rangeRefusal(whole->minimum(), whole->maximum(), 0);
    if (const auto *number = qobject_cast<const QDoubleSpinBox *>(spin))
        return Typing::rangeRefusal(number->minimum(), number->maximum(), number->decimals());
    return {};
}

double spinMinimum(const QAbstractSpinBox *spin)
{
    if (const auto *whole = qobject_cast<const QSpinBox *>(spin))
        return whole->minimum();
    if (const auto *number = qobject_cast<const QDoubleSpinBox *>(spin))
        return number->minimum();
    return 0;
}

// The guard of one box: its rules, and the events through which the user edits it. It sits on
// the box as an event filter (on a spin box, which takes the keys of its line box) and as the
// box's one leave check.
class TypedBox : public QObject
{
public:
    static constexpr QLatin1StringView kName{"typedBox"};

    static TypedBox *of(QWidget *box, QLineEdit *line)
    {
        if (auto *guard = find(box))
            return guard;
        return new TypedBox(box, line);
    }
    static TypedBox *find(const QWidget *box)
    {
        return static_cast<TypedBox *>(
            box->findChild<QObject *>(kName, Qt::FindDirectChildrenOnly));
    }

    void addRule(TypingRule rule) { m_rules << std::move(rule); }
    void setLimit(int characters) { m_limit = characters; }
    int limit() const { return m_limit; }
    void setUpperCase() { m_upperCase = true; }
    void setForm(const NumberForm &form)
    {
        m_form = form;
        watchLeaving();
    }
    const std::optional<NumberForm> &form() const { return m_form; }
    void addScreenCheck(std::function<bool()> passes)
    {
        m_leaveChecks << std::move(passes);
        watchLeaving();
    }
    void setSpinBox(QAbstractSpinBox *spin)
    {
        m_spin = spin;
        watchLeaving();
    }

    // The box's own check of leaving: told when it refuses; a number written plain when not.
    bool textMayLeave()
    {
        const QString refusal = leaveRefusal();
        if (!refusal.isEmpty()) {
            prompter().inform(refusal, Prompter::Icon::Information);
            return false;
        }
        writePlain();
        return true;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            return keyPressed(static_cast<QKeyEvent *>(event));
        case QEvent::ContextMenu:
            return !m_spin && menuAsked(static_cast<QContextMenuEvent *>(event));
        case QEvent::Drop:
            return !m_spin && dropped(static_cast<QDropEvent *>(event));
        case QEvent::InputMethod:
            return committed(static_cast<QInputMethodEvent *>(event));
        case QEvent::FocusOut:
            return keepsRefusedText(static_cast<QFocusEvent *>(event));
        default:
            return false;
        }
    }

private:
    TypedBox(QWidget *box, QLineEdit *line)
        : QObject(box)
        , m_box(box)
        , m_line(line)
    {
        setObjectName(kName);
        box->installEventFilter(this);
    }

    bool keyPressed(QKeyEvent *key)
    {
        if (m_resending || m_line->isReadOnly())
            return false;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter leaves the text as Tab does: the box's own check first.
            if (textMayLeave())
                return false;
            selectRefusedText(m_box);
            return true;
        }
        if (key->matches(QKeySequence::Paste))
            return pasted(QGuiApplication::clipboard()->text());
        const int code = keyPressCode(key);
        if (code < 0 || code == 8 || code == 13)
            return false;
        const QString text = key->text();
        if (refused(editAtCaret(text, true)))
            return true;
        const QString upper = upperCased(text);
        if (upper == text)
            return false;
        // The box gets the upper-case letter in place of the typed one.
        QKeyEvent resent(QEvent::KeyPress,
                         key->key(),
                         key->modifiers() | Qt::ShiftModifier,
                         upper,
                         key->isAutoRepeat(),
                         key->count());
        m_resending = true;
        QCoreApplication::sendEvent(m_box, &resent);
        m_resending = false;
        return true;
    }

    // True when the paste was refused or made here; false leaves it to the box.
    bool pasted(const QString &text)
    {
        if (m_line->isReadOnly())
            return false;
        if (refused(editAtCaret(text, false)))
            return true;
        const QString upper = upperCased(text);
        if (upper == text)
            return false;
        m_line->insert(upper);
        return true;
    }

    // The box's own menu, its Paste going through the rules.
    bool menuAsked(QContextMenuEvent *event)
    {
        QMenu *menu = m_line->createStandardContextMenu();
        if (QAction *paste = pasteAction(menu)) {
            paste->disconnect(m_line);
            connect(paste, &QAction::triggered, this, [this] {
                if (!pasted(QGuiApplication::clipboard()->text()))
                    m_line->paste();
            });
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
        return true;
    }

    bool dropped(QDropEvent *event)
    {
        if (!event->mimeData()->hasText() || m_line->isReadOnly())
            return false;
        BoxEdit edit;
        edit.before = m_line->text();
        edit.at = m_line->cursorPositionAt(event->position().toPoint());
        edit.inserted = event->mimeData()->text();
        edit.typed = false;
        // Text dragged within the box leaves its place first.
        if (event->source() == m_line && event->dropAction() == Qt::MoveAction &&
            m_line->hasSelectedText()) {
            const qsizetype start = m_line->selectionStart();
            const qsizetype length = m_line->selectedText().size();
            edit.before.remove(start, length);
            if (edit.at > start)
                edit.at = std::max(start, edit.at - length);
        }
        if (refused(edit)) {
            event->ignore();
            return true;
        }
        const QString upper = upperCased(edit.inserted);
        if (upper == edit.inserted || event->source() == m_line)
            return false;
        m_line->setCursorPosition(int(edit.at));
        m_line->insert(upper);
        event->acceptProposedAction();
        return true;
    }

    bool committed(QInputMethodEvent *event)
    {
        if (event->commitString().isEmpty() || m_line->isReadOnly())
            return false;
        return refused(editAtCaret(event->commitString(), true));
    }

    // A refused leave keeps the text as typed: the box does not take the focus going (an
    // amount box would show its money form, a spin box put its last value back); the leave
    // check brings the focus back.
    bool keepsRefusedText(const QFocusEvent *event) const
    {
        // A box being destroyed loses the focus from QWidget's destructor, when it is no line
        // or spin box any more: nothing is left to keep.
        if (!qobject_cast<QLineEdit *>(m_line) ||
            (m_spin && !qobject_cast<QAbstractSpinBox *>(m_box)))
            return false;
        const Qt::FocusReason reason = event->reason();
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason ||
            reason == Qt::MenuBarFocusReason)
            return false;
        return !leaveRefusal().isEmpty();
    }

    BoxEdit editAtCaret(const QString &text, bool typed) const
    {
        BoxEdit edit;
        edit.before = m_line->text();
        edit.inserted = text;
        edit.typed = typed;
        if (m_line->hasSelectedText()) {
            edit.at = m_line->selectionStart();
            edit.removed = m_line->selectedText().size();
        } else {
            edit.at = m_line->cursorPosition();
        }
        return edit;
    }

    bool refused(const BoxEdit &edit) const
    {
        const QString says = refusal(edit);
        if (says.isEmpty())
            return false;
        prompter().inform(says, Prompter::Icon::Information);
        return true;
    }

    // The rules in the order they were added, then the length.
    QString refusal(const BoxEdit &edit) const
    {
        for (const TypingRule &rule : m_rules) {
            const QString says = rule(edit);
            if (!says.isEmpty())
                return says;
        }
        const qsizetype length = edit.after().size();
        if (m_limit > 0 && length > m_limit && length > edit.before.size())
            return Typing::tooLong(m_limit);
        return {};
    }

    QString upperCased(const QString &text) const
    {
        if (!m_upperCase)
            return text;
        QString upper = text;
        for (QChar &c : upper)
            c = QChar(ChangeCase(c.unicode()));
        return upper;
    }

    QString leaveRefusal() const
    {
        if (m_line->isReadOnly())
            return {};
        if (m_form)
            return Typing::leftNumberRefusal(*m_form, m_line->text());
        if (m_spin) {
            QString text = m_line->text();
            int pos = int(text.size());
            if (m_spin->validate(text, pos) != QValidator::Acceptable)
                return spinRefusal(m_spin);
        }
        return {};
    }

    void writePlain()
    {
        if (!m_form || m_line->isReadOnly())
            return;
        const QString plain = Typing::plainNumber(m_line->text());
        if (plain != m_line->text())
            m_line->setText(plain);
    }

    void watchLeaving()
    {
        if (m_leaveCheckInstalled)
            return;
        m_leaveCheckInstalled = true;
        installLeaveCheck(m_box, [this] {
            if (!textMayLeave())
                return false;
            for (const auto &passes : m_leaveChecks) {
                if (!passes())
                    return false;
            }
            return true;
        });
    }

    QWidget *m_box;
    QLineEdit *m_line;
    QAbstractSpinBox *m_spin = nullptr;
    QList<TypingRule> m_rules;
    int m_limit = 0;
    std::optional<NumberForm> m_form;
    QList<std::function<bool()>> m_leaveChecks;
    bool m_upperCase = false;
    bool m_resending = false;
    bool m_leaveCheckInstalled = false;
};

// A line box or a spin box, by its guard.
bool boxMayLeave(QWidget *box)
{
    TypedBox *guard = TypedBox::find(box);
    if (!guard || guard->textMayLeave())
        return true;
    selectRefusedText(box);
    return false;
}

TypedBox *guardOf(QLineEdit *box)
{
    return TypedBox::of(box, box);
}

} // namespace

void addTypingRule(QLineEdit *box, TypingRule rule)
{
    guardOf(box)->addRule(std::move(rule));
}

void upperCaseTyping(QLineEdit *box)
{
    guardOf(box)->setUpperCase();
}

void limitTyping(QLineEdit *box, int characters)
{
    guardOf(box)->setLimit(characters);
}

void takeNumbers(QLineEdit *box, const NumberForm &form)
{
    TypedBox *guard = guardOf(box);
    guard->addRule([form](const BoxEdit &edit) {
        const QString after = Typing::numberRefusal(form, edit.after());
        return after == Typing::numberRefusal(form, edit.before) ? QString() : after;
    });
    guard->setForm(form);
}

std::optional<NumberForm> numberFormOf(const QLineEdit *box)
{
    const TypedBox *guard = TypedBox::find(box);
    return guard ? guard->form() : std::nullopt;
}

int typingLimitOf(const QLineEdit *box)
{
    const TypedBox *guard = TypedBox::find(box);
    return guard ? guard->limit() : 0;
}

QString TypedText(const QLineEdit *box)
{
    return numberFormOf(box) ? Typing::plainNumber(box->text()) : box->text();
}

void addLeaveCheck(QLineEdit *box, std::function<bool()> passes)
{
    guardOf(box)->addScreenCheck(std::move(passes));
}

bool typedTextMayLeave(QLineEdit *box)
{
    return boxMayLeave(box);
}

void guardSpinBox(QAbstractSpinBox *box)
{
    auto *line = box->findChild<QLineEdit *>();
    TypedBox *guard = TypedBox::of(box, line);
    guard->addRule([box](const BoxEdit &edit) {
        QString after = edit.after();
        int pos = int(edit.at + edit.inserted.size());
        // A minus sign where no number below 0 is taken is refused at once, not at the digit
        // after it.
        const bool sign = edit.inserted.contains(QLatin1Char('-')) && spinMinimum(box) >= 0;
        return sign || box->validate(after, pos) == QValidator::Invalid ? spinRefusal(box)
                                                                        : QString();
    });
    guard->setSpinBox(box);
}
