#include "kit/dateentry.h"

#include "core/clock.h"
#include "core/prompter.h"
#include "kit/leavecheck.h"

#include <kalendo1/kalendo.h>

namespace {
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2099;

// Every date field of a program built with this entry checks its leaving (Validate) with the
// kit's leave check from the first field made, so that a refusal swallows the click that left
// it as it does for every other field.
[[maybe_unused]] const bool kLeavesChecked = [] {
    Kalendo::setLeaveCheck(&installLeaveCheck);
    return true;
}();
} // namespace

// The years named are kFirstYear and kLastYear.
const QString kDateRefusal =
    QStringLiteral("Please enter a date as MM/dd/yyyy, years 1900 to 2099.");

bool isEnterableDate(const QDate &date)
{
    return date.isValid() && date.year() >= kFirstYear && date.year() <= kLastYear;
}

bool dateTextAccepted(const QString &text, bool emptyAllowed)
{
    return (emptyAllowed && text == Kalendo::mask()) || isEnterableDate(Kalendo::parseDate(text));
}

QString dateFieldRefusal(const Kalendo &field, bool emptyAllowed)
{
    if (dateTextAccepted(field.text(), emptyAllowed))
        return {};
    const QString why = field.typingRefusal();
    return why.isEmpty() ? kDateRefusal : why + QLatin1Char(' ') + kDateRefusal;
}

bool acceptDateField(const Kalendo &field, bool emptyAllowed)
{
    const QString refusal = dateFieldRefusal(field, emptyAllowed);
    if (!refusal.isEmpty())
        prompter().inform(refusal, Prompter::Icon::None);
    return refusal.isEmpty();
}

void takeTodayFromClock()
{
    Kalendo::setTodayProvider(&Clock::today);
}
