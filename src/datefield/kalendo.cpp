/*
 * The public date field forwards its properties and methods to the private part, which holds the
 * text box and the stored values, while the static helpers hand text conversions to the datetext
 * rules. The today provider and the leave check live in function-local statics, so one setting
 * serves every field of the process. The leave check is read only in the constructor, so it must
 * be set before a field is made. Moving between sections ends any running typed entry before
 * selecting.
 */
#include <kalendo1/kalendo.h>

#include "datetext.h"
#include "datetextbox.h"
#include "kalendoprivate.h"

#include <QEvent>

namespace {

// Built on first use; an empty function makes today() fall back to the system clock.
Kalendo::TodayProvider &todayProvider()
{
    static Kalendo::TodayProvider provider;
    return provider;
}

Kalendo::LeaveCheck &leaveCheck()
{
    static Kalendo::LeaveCheck check;
    return check;
}

} // namespace

Kalendo::Kalendo(QWidget *parent)
    : QWidget(parent)
    , m_d(std::make_unique<KalendoPrivate>(*this))
{
    resize(sizeHint());
    m_d->layOut();
    // Read once per field, here: a check set later reaches only fields made after it.
    if (const LeaveCheck &check = leaveCheck()) {
        // Tells the private part that the outside check owns the focus-leave test, so the field
        // does not make that check itself.
        m_d->m_leaveCheckedOutside = true;
        // The box passed is the text box, which the destructor deletes first.
        check(m_d->m_txtDate, [this] { return m_d->validates(); });
    }
}

// The text box goes first: destroyed with the focus, it would tell its focus leaving to the private
// part, which is gone by then.
Kalendo::~Kalendo()
{
    delete m_d->m_txtDate;
}

QString Kalendo::mask()
{
    return datetext::mask();
}

QDate Kalendo::parseDate(const QString &text)
{
    // An invalid QDate stands for the mask and for any text that is no date.
    return datetext::parseDate(text).value_or(QDate());
}

QString Kalendo::formatDate(const QDate &date)
{
    // Keeps the pair consistent: formatDate(QDate()) gives the mask, and parseDate of the mask
    // gives an invalid date again.
    return date.isValid() ? datetext::formatDate(date) : datetext::mask();
}

void Kalendo::setTodayProvider(TodayProvider provider)
{
    todayProvider() = std::move(provider);
}

void Kalendo::setLeaveCheck(LeaveCheck check)
{
    leaveCheck() = std::move(check);
}

QDate Kalendo::today()
{
    const TodayProvider &provider = todayProvider();
    return provider ? provider() : QDate::currentDate();
}

qint32 Kalendo::backColor() const
{
    return m_d->m_backColor;
}

void Kalendo::setBackColor(qint32 color)
{
    m_d->m_backColor = color;
}

qint32 Kalendo::foreColor() const
{
    return m_d->m_foreColor;
}

void Kalendo::setForeColor(qint32 color)
{
    m_d->m_foreColor = color;
}

qint16 Kalendo::backStyle() const
{
    return m_d->m_backStyle;
}

void Kalendo::setBackStyle(qint16 style)
{
    m_d->m_backStyle = style;
}

qint16 Kalendo::borderStyle() const
{
    return m_d->m_borderStyle;
}

void Kalendo::setBorderStyle(qint16 style)
{
    m_d->m_borderStyle = style;
}

QString Kalendo::text() const
{
    return m_d->text();
}

void Kalendo::setText(const QString &text)
{
    // A written date is put in the field's form: " 7/4/2024" is stored as "07/04/2024"; other text
    // is stored unchanged.
    const std::optional<QDate> date = datetext::parseWrittenDate(text);
    m_d->writeText(date ? datetext::formatDate(*date) : text);
}

QString Kalendo::typingRefusal() const
{
    return m_d->typingRefusal();
}

bool Kalendo::isLocked() const
{
    return m_d->m_txtDate->isReadOnly();
}

void Kalendo::setLocked(bool locked)
{
    // Ending the entry first settles its text before the box turns read-only.
    m_d->endEntry();
    m_d->m_txtDate->setReadOnly(locked);
}

bool Kalendo::calendarPopup() const
{
    return m_d->m_calendarPopupOn;
}

void Kalendo::setCalendarPopup(bool on)
{
    m_d->m_calendarPopupOn = on;
}

int Kalendo::pendingDigitInterval() const
{
    return m_d->m_pendingDigitInterval;
}

void Kalendo::setPendingDigitInterval(int milliseconds)
{
    m_d->m_pendingDigitInterval = milliseconds;
}

QVariantMap Kalendo::saveProperties() const
{
    return m_d->save();
}

void Kalendo::loadProperties(const QVariantMap &properties)
{
    m_d->load(properties);
}

void Kalendo::Refresh()
{
    update();
}

void Kalendo::txtselectionForward(quint8 selectionColumn)
{
    m_d->endEntry();
    // Wraps after the year; any column above 1 counts as the year, so 5 moves to the month.
    switch (selectionColumn) {
    case datetext::MonthColumn:
        m_d->selectSection(datetext::DayColumn);
        break;
    case datetext::DayColumn:
        m_d->selectSection(datetext::YearColumn);
        break;
    default:
        m_d->selectSection(datetext::MonthColumn);
        break;
    }
}

void Kalendo::txtselectionBackward(quint8 selectionColumn)
{
    m_d->endEntry();
    // Wraps before the month: 0 goes to the year, and any column above 1 goes to the day.
    switch (selectionColumn) {
    case datetext::MonthColumn:
        m_d->selectSection(datetext::YearColumn);
        break;
    case datetext::DayColumn:
        m_d->selectSection(datetext::MonthColumn);
        break;
    default:
        m_d->selectSection(datetext::DayColumn);
        break;
    }
}

quint8 Kalendo::CheckDay() const
{
    // Reads the shown text: "02/10/2024" gives 29, a blank month gives 28.
    return datetext::daysInMonth(text());
}

void Kalendo::DateIncrement(quint8 selectionColumn)
{
    m_d->stepSection(selectionColumn, true);
}

void Kalendo::DateSubtract(quint8 selectionColumn)
{
    m_d->stepSection(selectionColumn, false);
}

QSize Kalendo::sizeHint() const
{
    return m_d->preferredSize();
}

void Kalendo::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_d->layOut();
}

void Kalendo::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A font or style change alters the width sizeHint answers, so the layout is asked to read it
    // again.
    if (event->type() == QEvent::EnabledChange)
        m_d->enabledChanged();
    else if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
}
