#include "kit/moneybox.h"

#include "core/shownformats.h"
#include "kit/typedbox.h"

#include <QFocusEvent>
#include <cmath>

namespace {

// The shown form of a plain number; a text that is no number (a lone "-") is shown as it is.
QString shownAmount(const QString &plain)
{
    if (plain.isEmpty())
        return plain;
    bool ok = false;
    const double value = plain.toDouble(&ok);
    return ok && std::isfinite(value) ? moneyText(value) : plain;
}

} // namespace

MoneyBox::MoneyBox(NumberForm form, QWidget *parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight);
    form.money = true;
    takeNumbers(this, form);
    // After the typed box's rules, so that they see the plain number the user types into.
    installEventFilter(this);
    connect(this, &QLineEdit::textChanged, this, &MoneyBox::textWritten);
}

void MoneyBox::setAmount(const QString &plain)
{
    m_amount = plain;
    showForm(m_typing);
}

void MoneyBox::textWritten(const QString &text)
{
    if (m_changingForm)
        return;
    const QString plain = Typing::plainNumber(text);
    const bool changed = plain != m_amount;
    m_amount = plain;
    // Written while nobody types (the program's own setText), the text takes the shown form.
    if (!m_typing)
        showForm(false);
    // A "$" or comma typed changes the text, not the amount.
    if (changed)
        emit amountEdited(m_amount);
}

// Keys and clicks reach the box only when the user works in it, which its focus usually tells
// first; a window that is not active yet gives its focus without telling.
bool MoneyBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
            startTyping();
            break;
        default:
            break;
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

// A whole text selected stays selected in the plain form, so that typing replaces it.
void MoneyBox::startTyping()
{
    if (m_typing)
        return;
    const bool whole = !text().isEmpty() && selectedText() == text();
    showForm(true);
    if (whole)
        selectAll();
}

void MoneyBox::focusInEvent(QFocusEvent *event)
{
    startTyping();
    QLineEdit::focusInEvent(event);
}

// The focus leaving for a menu of the box or another window comes back to the box: it keeps
// the plain number meanwhile.
void MoneyBox::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        showForm(false);
}

void MoneyBox::showForm(bool typing)
{
    m_typing = typing;
    const QString text = typing ? m_amount : shownAmount(m_amount);
    if (QLineEdit::text() == text)
        return;
    m_changingForm = true;
    setText(text);
    m_changingForm = false;
}
