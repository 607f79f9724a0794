#include "kit/typedbox.h"

#include "core/keyfilter.h"
#include "core/prompter.h"
#include "kit/keyevents.h"
#include "kit/leavecheck.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <algorithm>
#include <utility>

namespace {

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

// The word a box shows beside itself while its text breaks one of its rules: a label over the
// box's window, just below the box (above it at the window's foot), that takes neither the focus
// nor a click, so that the keys typed on go on into the box.
class TypingNotice : public QLabel
{
public:
    static constexpr QLatin1StringView kName{"typingNotice"};

    explicit TypingNotice(QWidget *box)
        : QLabel(box->window())
        , m_box(box)
    {
        setObjectName(kName);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setForegroundRole(QPalette::ToolTipText);
        setBackgroundRole(QPalette::ToolTipBase);
        setAutoFillBackground(true);
        setFrameShape(QFrame::Box);
        setMargin(2);
        hide();
    }

    void tell(const QString &says)
    {
        setText(says);
        adjustSize();
        QWidget *window = parentWidget();
        const QPoint below = m_box->mapTo(window, QPoint(0, m_box->height()));
        const QPoint above = m_box->mapTo(window, QPoint(0, -height()));
        const QPoint at = below.y() + height() <= window->height() ? below : above;
        move(std::clamp(at.x(), 0, std::max(0, window->width() - width())), std::max(0, at.y()));
        raise();
        show();
    }

private:
    QWidget *m_box;
};

// The guard of one box: its rules, and the events through which the user edits it. Every edit is
// made as typed; a text that breaks a rule is told by a beep and the notice beside the box, and
// refused when the box is left (Tab, Enter, a click elsewhere, a button's access key: the box's
// leave check), with the message saying what the box takes, the text kept as typed and selected
// for correction. It sits on the box as an event filter (on a spin box, which takes the keys of
// its line box) and as the box's one leave check.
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

    void addRule(TypingRule rule)
    {
        m_rules << std::move(rule);
        watchLeaving();
    }
    void setLimit(int characters)
    {
        m_limit = characters;
        watchLeaving();
    }
    int limit() const { return m_limit; }
    void setUpperCase() { m_upperCase = true; }
    void setForm(const NumberForm &form)
    {
        m_form = form;
        watchLeaving();
    }
    const std::optional<NumberForm> &form() const { return m_form; }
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
        hideNotice();
        writePlain();
        return true;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            return keyPressed(static_cast<QKeyEvent *>(event));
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
        , m_before(line->text())
    {
        setObjectName(kName);
        box->installEventFilter(this);
        // textEdited comes before textChanged for the user's edits; textChanged alone for the
        // program's writes, which start the text the user's edits are judged against.
        connect(line, &QLineEdit::textEdited, this, [this] { edited(); });
        connect(line, &QLineEdit::textChanged, this, [this] {
            if (std::exchange(m_editing, false))
                return;
            m_before = m_line->text();
            m_typed = false;
            hideNotice();
        });
    }

    bool keyPressed(QKeyEvent *key)
    {
        if (m_line->isReadOnly())
            return false;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter leaves the text as Tab does: the box's own check first.
            if (textMayLeave())
                return false;
            selectRefusedText(m_box);
            return true;
        }
        // A spin box would drop a key its validator cannot take without a word: the key is
        // refused with the word beside the box instead.
        const int code = keyPressCode(key);
        if (!m_spin || code < 0 || code == 8 || code == 13)
            return false;
        const QString says = ruleRefusal(editAtCaret(key->text()));
        if (says.isEmpty())
            return false;
        tell(says);
        return true;
    }

    // An edit of the user: the letters made capitals where the box takes them so, the text judged
    // and a rule it breaks told at once, beside the box.
    void edited()
    {
        m_editing = true;
        m_typed = true;
        const QString upper = upperCased(m_line->text());
        if (upper != m_line->text()) {
            const int caret = m_line->cursorPosition();
            m_line->setText(upper);
            m_editing = true;
            m_typed = true;
            m_line->setCursorPosition(caret);
        }
        const QString says = typingRefusal();
        if (says.isEmpty())
            hideNotice();
        else if (!m_notice || !m_notice->isVisible() || m_notice->text() != says)
            tell(says);
    }

    void tell(const QString &says)
    {
        QApplication::beep();
        if (!m_notice)
            m_notice = new TypingNotice(m_box);
        m_notice->tell(says);
    }

    void hideNotice()
    {
        if (m_notice)
            m_notice->hide();
    }

    // A refused leave keeps the text as typed: the box does not take the focus going (an
    // amount box would show its money form, a spin box put its last value back); the leave
    // check brings the focus back.
    bool keepsRefusedText(const QFocusEvent *event)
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
        hideNotice();
        return !leaveRefusal().isEmpty();
    }

    BoxEdit editAtCaret(const QString &text) const
    {
        BoxEdit edit;
        edit.before = m_line->text();
        edit.inserted = text;
        if (m_line->hasSelectedText()) {
            edit.at = m_line->selectionStart();
            edit.removed = m_line->selectedText().size();
        } else {
            edit.at = m_line->cursorPosition();
        }
        return edit;
    }

    // The whole text the user made, as one edit of the text the program wrote: a rule refuses
    // only what the user brought, so a stored value beyond the rules stays as it is.
    BoxEdit wholeEdit() const { return {m_before, 0, m_before.size(), m_line->text(), false}; }

    // The rules in the order they were added, then the length.
    QString ruleRefusal(const BoxEdit &edit) const
    {
        for (const TypingRule &rule : m_rules) {
            const QString says = rule(edit);
            if (!says.isEmpty())
                return says;
        }
        const qsizetype length = edit.after().size();
        if (m_limit > 0 && length > m_limit && length > edit.before.size())
            return Typing::tooLong(m_limit, length);
        return {};
    }

    // What the text breaks while it is being typed ("12," on its way to "12,500" breaks nothing).
    QString typingRefusal() const
    {
        if (!m_typed || m_line->isReadOnly())
            return {};
        return ruleRefusal(wholeEdit());
    }

public:
    QString leaveRefusal() const
    {
        if (!m_typed || m_line->isReadOnly())
            return {};
        const QString says = ruleRefusal(wholeEdit());
        if (!says.isEmpty())
            return says;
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

private:
    QString upperCased(const QString &text) const
    {
        if (!m_upperCase)
            return text;
        QString upper = text;
        for (QChar &c : upper)
            c = QChar(ChangeCase(c.unicode()));
        return upper;
    }

    void writePlain()
    {
        if (!m_form || m_line->isReadOnly())
            return;
        const QString plain = Typing::plainNumber(m_line->text());
        if (plain != m_line->text())
            m_line->setText(plain);
    }

public:
    // The box's own check of its text, as the first check of leaving it.
    void watchLeaving()
    {
        if (m_leaveCheckInstalled)
            return;
        m_leaveCheckInstalled = true;
        installLeaveCheck(m_box, [this] { return textMayLeave(); });
    }

private:
    QWidget *m_box;
    QLineEdit *m_line;
    QAbstractSpinBox *m_spin = nullptr;
    QPointer<TypingNotice> m_notice;
    QList<TypingRule> m_rules;
    int m_limit = 0;
    std::optional<NumberForm> m_form;
    // The text the program last wrote, and whether the user has edited it since.
    QString m_before;
    bool m_typed = false;
    bool m_editing = false;
    bool m_upperCase = false;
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

QString typedText(const QLineEdit *box)
{
    return numberFormOf(box) ? Typing::plainNumber(box->text()) : box->text();
}

void addLeaveCheck(QLineEdit *box, std::function<bool()> passes)
{
    guardOf(box)->watchLeaving();
    installLeaveCheck(box, std::move(passes));
}

QString typedTextRefusal(const QLineEdit *box)
{
    const TypedBox *guard = TypedBox::find(box);
    return guard ? guard->leaveRefusal() : QString();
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
