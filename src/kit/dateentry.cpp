#include "kit/dateentry.h"

#include "core/clock.h"
#include "core/prompter.h"

#include <kalendo1/kalendo.h>

namespace {
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2099;
} // namespace

bool IsEnterableDate(const QDate &date)
{
    return date.isValid() && date.year() >= kFirstYear && date.year() <= kLastYear;
}

bool DateTextAccepted(const QString &text)
{
    return text == Kalendo::mask() || IsEnterableDate(Kalendo::parseDate(text));
}

bool AcceptDateText(const QString &text)
{
    if (DateTextAccepted(text))
        return true;
    prompter().inform(QStringLiteral("Please enter valid date."), Prompter::Icon::None);
    return false;
}

void TakeTodayFromClock()
{
    Kalendo::setTodayProvider(&Clock::today);
}
