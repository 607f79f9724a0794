#include "kit/optionaldateedit.h"

#include "core/clock.h"
#include "kit/dateentry.h"
#include "kit/leavecheck.h"

#include <QKeyEvent>

OptionalDateEdit::OptionalDateEdit(QWidget *parent)
    : Kalendo(parent)
{
    setCalendarPopup(true);
    connect(this, &Kalendo::Change, this, &OptionalDateEdit::textChanged);
    focusProxy()->installEventFilter(this);
    connect(this, &Kalendo::Validate, this, [this](bool &cancel) { cancel = !finishTyping(); });
}

QDate OptionalDateEdit::optionalDate() const
{
    return Kalendo::parseDate(text());
}

void OptionalDateEdit::setOptionalDate(const QDate &date)
{
    if (m_required && !date.isValid())
        return;
    m_typing = false;
    m_writing = true;
    setText(Kalendo::formatDate(date));
    m_writing = false;
    tell();
}

bool OptionalDateEdit::isEmpty() const
{
    return text() == Kalendo::mask();
}

void OptionalDateEdit::clear()
{
    setOptionalDate(QDate());
}

bool OptionalDateEdit::isAccepted() const
{
    return dateTextAccepted(text(), !m_required);
}

void OptionalDateEdit::setRequired(bool required)
{
    m_required = required;
    if (required && isEmpty())
        setOptionalDate(Clock::today());
}

bool OptionalDateEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == focusProxy() && event->type() == QEvent::KeyPress)
        return keyPressed(*static_cast<QKeyEvent *>(event));
    return Kalendo::eventFilter(watched, event);
}

// True when the key is used up here.
bool OptionalDateEdit::keyPressed(const QKeyEvent &event)
{
    const bool editable = isEnabled() && !isLocked();
    switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!editable || !isEmpty())
            return false;
        setOptionalDate(Clock::today());
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // A date corrected by whoever checks it is shown before the dialog acts on Enter; a
        // refused one is selected, so that the date typed again replaces it.
        const QString typed = text();
        if (!finishTyping()) {
            selectRefusedText(focusProxy());
            return true;
        }
        return text() != typed;
    }
    default:
        // Any character typed may start or go on with an entry (a separator, an AltGr key).
        if (editable && !event.text().isEmpty() && event.text().front().isPrint() &&
            !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            m_typing = true;
        return false;
    }
}

// Typed digits are told once the entry ends; a text that is no enterable date is refused.
bool OptionalDateEdit::finishTyping()
{
    if (!isEnabled() || isLocked())
        return true;
    if (!acceptDateField(*this, !m_required))
        return false;
    m_typing = false;
    tell();
    return true;
}

void OptionalDateEdit::textChanged()
{
    if (!m_writing && !m_typing && isAccepted())
        tell();
}

void OptionalDateEdit::tell()
{
    const QDate date = optionalDate();
    if (date == m_told)
        return;
    m_told = date;
    emit optionalDateChanged(date);
}

OptionalDateEdit *newRequiredDate(const QString &name, QWidget *parent)
{
    auto *date = new OptionalDateEdit(parent);
    date->setObjectName(name);
    date->setRequired(true);
    return date;
}
