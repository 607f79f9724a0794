#include "kit/typedbox.h"

#include "core/keyfilter.h"
#include "core/prompter.h"
#include "kit/leavecheck.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSpinBox>
#include <algorithm>
#include <limits>
#include <utility>

namespace {

// What a spin box shows around its number, and the numbers it takes.
struct SpinForm
{
    QString prefix;
    QString suffix;
    double minimum = 0;
    double maximum = 0;
    int decimals = 0;
};

SpinForm spinForm(const QAbstractSpinBox *spin)
{
    if (const auto *whole = qobject_cast<const QSpinBox *>(spin))
        return {whole->prefix(),
                whole->suffix(),
                double(whole->minimum()),
                double(whole->maximum()),
                0};
    if (const auto *number = qobject_cast<const QDoubleSpinBox *>(spin))
        return {number->prefix(),
                number->suffix(),
                number->minimum(),
                number->maximum(),
                number->decimals()};
    return {};
}

// The number typed in a spin box: its text less the prefix and suffix where they stand.
QString spinNumberText(const SpinForm &form, const QString &text)
{
    QString number = text;
    if (number.startsWith(form.prefix))
        number.remove(0, form.prefix.size());
    if (number.endsWith(form.suffix))
        number.chop(form.suffix.size());
    return number.trimmed();
}

// A spin box takes the numbers a number box of its range and decimals takes, so that it says
// what is wrong with a text as every number box does: a sign, a comma out of place, a decimal
// more than it shows, a number past its range.
NumberForm spinNumberForm(const SpinForm &form)
{
    NumberForm number;
    // Its range bounds the digits: a number of too many is told with the range.
    number.digits = std::numeric_limits<double>::digits10;
    number.decimals = form.decimals;
    number.negative = form.minimum < 0;
    number.minimum = form.minimum;
    number.maximum = form.maximum;
    return number;
}

// What a spin box says of its text. While it is typed, a number past the largest is told at
// once, one below the least only when left (a "2" on its way to "24"); `leaving` also refuses an
// emptied box, so that neither it nor a number below the range is put back to the last value
// unsaid.
QString spinRefusal(const QAbstractSpinBox *spin, const QString &text, bool leaving)
{
    const SpinForm form = spinForm(spin);
    const NumberForm number = spinNumberForm(form);
    const QString typed = spinNumberText(form, text);
    const QString says = Typing::numberRefusal(number, typed);
    if (!says.isEmpty())
        return says;
    const QString range = Typing::rangeRefusal(form.minimum, form.maximum, form.decimals);
    if (leaving)
        return typed.isEmpty() ? range : Typing::leftNumberRefusal(number, typed);
    // A text with a comma is a number only once its group of thousands is whole: "12,5" is
    // told by its comma when left, not as the 125 its digits make.
    if (typed.contains(QLatin1Char(',')))
        return {};
    return typed.toDouble() > form.maximum ? range : QString();
}

// The number a spin box's text holds once it may be left.
void setSpinValue(QAbstractSpinBox *spin, const QString &text)
{
    const double value = Typing::plainNumber(spinNumberText(spinForm(spin), text)).toDouble();
    if (auto *whole = qobject_cast<QSpinBox *>(spin))
        whole->setValue(int(value));
    else if (auto *number = qobject_cast<QDoubleSpinBox *>(spin))
        number->setValue(value);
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
    Q_OBJECT

public:
    static TypedBox *of(QWidget *box, QLineEdit *line)
    {
        if (auto *guard = find(box))
            return guard;
        return new TypedBox(box, line);
    }
    static TypedBox *find(const QWidget *box)
    {
        return box->findChild<TypedBox *>(QString(), Qt::FindDirectChildrenOnly);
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
        takeSpinValue();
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
        case QEvent::ActivationChange:
            // A spin box whose window goes inactive reads its text with its own validator.
            return holdsTypedNumber();
        case QEvent::ContextMenu:
            return showsLineMenu(static_cast<QContextMenuEvent *>(event));
        case QEvent::Wheel:
            return holdsTypedNumber() && !stepMayStart();
        case QEvent::MouseButtonPress:
            // Outside its line box a spin box is its arrows (and their frame): a step.
            return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
                   holdsTypedNumber() && !stepMayStart();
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
        // A line box would cut a longer paste at its default limit without a word: a box takes
        // a text whole, or refuses it whole by its length rule.
        line->setMaxLength(std::numeric_limits<int>::max());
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
        const bool step = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
                          key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown;
        return step && holdsTypedNumber() && !stepMayStart();
    }

    // A spin box holding a text the user typed and it has not taken: it would read the text with
    // its own validator, which drops what it cannot take and joins the rest ("12,5" made 125) or
    // puts its last value back ("80" in a box up to 72), whenever the focus goes to a menu or
    // another window, its window goes inactive, or it steps.
    bool holdsTypedNumber() const { return m_spin && m_typed && !m_line->isReadOnly(); }

    // A step starts from the number typed: the box's own check first, as for leaving it.
    bool stepMayStart()
    {
        if (textMayLeave())
            return true;
        selectRefusedText(m_box);
        return false;
    }

    // The spin box's own menu steps from its text as its validator reads it: while it holds a
    // typed text, the menu of the line box inside it (undo, cut, copy, paste) stands in.
    bool showsLineMenu(QContextMenuEvent *event)
    {
        if (!holdsTypedNumber())
            return false;
        QMenu *menu = m_line->createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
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
    bool keepsRefusedText(QFocusEvent *event)
    {
        // A box being destroyed loses the focus from QWidget's destructor, when it is no line
        // or spin box any more: nothing is left to keep.
        if (!qobject_cast<QLineEdit *>(m_line) ||
            (m_spin && !qobject_cast<QAbstractSpinBox *>(m_box)))
            return false;
        const Qt::FocusReason reason = event->reason();
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason ||
            reason == Qt::MenuBarFocusReason)
            return keepsTypedNumber(event);
        hideNotice();
        return !leaveRefusal().isEmpty();
    }

    // The focus going to a menu or another window comes back to the box: a spin box holding a
    // typed text keeps it as typed meanwhile, to be judged when it is left; only its line box
    // hears of the focus going (its caret stops).
    bool keepsTypedNumber(QFocusEvent *event)
    {
        if (!holdsTypedNumber())
            return false;
        QCoreApplication::sendEvent(m_line, event);
        return true;
    }

    // The whole text the user made, as one edit of the text the program wrote: a rule refuses
    // only what the user brought, so a stored value beyond the rules stays as it is.
    BoxEdit wholeEdit() const { return {m_before, 0, m_before.size(), m_line->text(), false}; }

    // A character no database stores, then the rules in the order they were added, then the
    // length.
    QString ruleRefusal(const BoxEdit &edit) const
    {
        const QString unstorable = Typing::unstorableRefusal(edit.after());
        if (!unstorable.isEmpty())
            return unstorable;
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
        if (m_spin)
            return spinRefusal(m_spin, m_line->text(), true);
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

    // A spin box left takes the number typed (it no longer takes one at each key); the text it
    // then shows is its own again.
    void takeSpinValue()
    {
        if (!holdsTypedNumber())
            return;
        setSpinValue(m_spin, m_line->text());
        m_typed = false;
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

// The spin box's own validator would drop a key it cannot take and join the keys around it ("12,5"
// made 125): the box takes every key as typed instead, says a text that breaks its form beside
// itself and refuses it when left. It takes no number while it is typed into ("8" on the way to
// "80" is no value of its own), only the one it is left with.
void guardSpinBox(QAbstractSpinBox *box)
{
    auto *line = box->findChild<QLineEdit *>();
    line->setValidator(nullptr);
    box->setKeyboardTracking(false);
    TypedBox *guard = TypedBox::of(box, line);
    guard->addRule([box](const BoxEdit &edit) { return spinRefusal(box, edit.after(), false); });
    guard->setSpinBox(box);
}

#include "typedbox.moc"
