#include "kit/optionaldateedit.h"

#include "core/clock.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
// The lowest date the control offers stands for "no date" and shows as a blank.
const QDate kNoDate(100, 1, 1);
} // namespace

OptionalDateEdit::OptionalDateEdit(QWidget *parent)
    : QDateEdit(parent)
{
    setMinimumDate(kNoDate);
    setSpecialValueText(QStringLiteral(" "));
    setCalendarPopup(true);
    setDate(kNoDate);
    connect(this, &QDateEdit::dateChanged, this, [this](const QDate &date) {
        emit optionalDateChanged(date == kNoDate ? QDate() : date);
    });
}

QDate OptionalDateEdit::optionalDate() const
{
    return isEmpty() ? QDate() : date();
}

void OptionalDateEdit::setOptionalDate(const QDate &date)
{
    setDate(date.isValid() && date > kNoDate ? date : kNoDate);
}

bool OptionalDateEdit::isEmpty() const
{
    return date() == kNoDate;
}

void OptionalDateEdit::clear()
{
    setDate(kNoDate);
}

void OptionalDateEdit::keyPressEvent(QKeyEvent *event)
{
    const bool erase = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    if (erase && (isEmpty() || lineEdit()->selectedText() == lineEdit()->text())) {
        clear();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void OptionalDateEdit::mousePressEvent(QMouseEvent *event)
{
    QDateEdit::mousePressEvent(event);
    // The calendar of an empty control opens on this month, not on the year 100.
    if (isEmpty() && calendarWidget())
        calendarWidget()->setCurrentPage(Clock::today().year(), Clock::today().month());
}

void OptionalDateEdit::stepBy(int steps)
{
    if (isEmpty()) {
        setDate(Clock::today());
        return;
    }
    QDateEdit::stepBy(steps);
}

QAbstractSpinBox::StepEnabled OptionalDateEdit::stepEnabled() const
{
    return isEmpty() ? StepUpEnabled | StepDownEnabled : QDateEdit::stepEnabled();
}
