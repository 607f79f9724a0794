/*
 * Works out the next due date of a calendar schedule rule and maps meter period letters to their
 * words and back. nextCalendarDate moves the chosen last date on by the interval through Addday,
 * then either scans for a listed day of the month or runs CheckSchDate, which repeats CheckMonth,
 * CheckWeek and CheckDay until one date fits all three sets. Any date outside kFirstScheduleDate
 * to kLastScheduleDate counts as no date. Slot 0 of every set and list is never read.
 */
#include "schedules/schedulerule.h"

namespace {

const QDate kFirstScheduleDate(100, 1, 1);

// Error numbers of the reports, as the error list knows them.
constexpr int kInvalidArgument = 5;
constexpr int kOverflow = 6;

struct MeterPeriod
{
    const char *letter;
    const char *word;
};
constexpr MeterPeriod kMeterPeriods[] = {
    {"C", "Counts"}, {"H", "Hours"}, {"K", "Kilometers"}, {"I", "Miles"}};

bool inRange(const QDate &date)
{
    return date.isValid() && date >= kFirstScheduleDate && date <= kLastScheduleDate;
}

ErrorReport failure(const char *module, const char *procedure, int number, const char *text)
{
    return ErrorReport{
        QLatin1String(module), QLatin1String(procedure), number, QLatin1String(text), 0};
}

} // namespace

bool isCalendarPeriod(const QString &period)
{
    return period == QLatin1String("D") || period == QLatin1String("W") ||
           period == QLatin1String("M") || period == QLatin1String("Y");
}

QString meterWordOfPeriod(const QString &period)
{
    for (const MeterPeriod &m : kMeterPeriods) {
        // Exact, case-sensitive match: "h" finds no word and gives an empty QString.
        if (period == QLatin1String(m.letter))
            return QLatin1String(m.word);
    }
    return {};
}

QString periodOfMeterWord(const QString &word)
{
    for (const MeterPeriod &m : kMeterPeriods) {
        if (word == QLatin1String(m.word))
            return QLatin1String(m.letter);
    }
    return {};
}

// Gives Sunday = 1 to Saturday = 7: Monday is 1 % 7 + 1 = 2, Sunday 7 % 7 + 1 = 1.
int weekdayNumber(const QDate &date)
{
    // QDate counts Monday = 1 .. Sunday = 7.
    return date.dayOfWeek() % 7 + 1;
}

QDate Addday(const QString &period, qint32 interval, const QDate &date)
{
    QDate result;
    // An unknown period leaves the result invalid, which the range check keeps as no date.
    if (period == QLatin1String("D"))
        result = date.addDays(interval);
    else if (period == QLatin1String("W"))
        result = date.addDays(7 * qint64(interval));
    else if (period == QLatin1String("M"))
        result = date.addMonths(interval);
    else if (period == QLatin1String("Y"))
        result = date.addYears(interval);
    return inRange(result) ? result : QDate();
}

QDate CheckMonth(const MonthSet &months, const QDate &date)
{
    if (months[date.month()])
        return date;
    // Otherwise the 1st of the next flagged month; twelve steps return to the starting month, so
    // an empty set gives no date.
    QDate first(date.year(), date.month(), 1);
    for (int step = 1; step <= 12; ++step) {
        first = first.addMonths(1);
        if (months[first.month()])
            return inRange(first) ? first : QDate();
    }
    return {};
}

// Days 1 to 7 are week 1, 8 to 14 week 2, 29 to 31 week 5: (29 + 6) / 7 = 5.
int GetWeekNo(const QDate &date)
{
    return (date.day() + 6) / 7;
}

QDate CheckWeek(const WeekSet &weeks, const QDate &date, bool &monthChanged)
{
    const int week = GetWeekNo(date);
    if (weeks[week])
        return date;
    const QDate nextMonth = QDate(date.year(), date.month(), 1).addMonths(1);
    // The first later flagged week k starts on day (k - 1) * 7 + 1; week 5 starts on day 29, which
    // a 28-day February lacks, and later weeks start later still.
    for (int k = week + 1; k <= 5; ++k) {
        if (!weeks[k])
            continue;
        const int firstDay = (k - 1) * 7 + 1;
        if (firstDay <= date.daysInMonth())
            return QDate(date.year(), date.month(), firstDay);
        break;
    }
    monthChanged = true;
    return nextMonth;
}

QDate CheckDay(const WeekdaySet &weekdays, const QDate &date, bool &monthChanged, bool &weekChanged)
{
    const int month = date.month();
    // Week blocks start on days 1, 8, 15, 22 and 29, all on the 1st's weekday, so meeting that
    // weekday again starts a new block whose week must be rechecked.
    const int blockStart = weekdayNumber(QDate(date.year(), month, 1));
    int weekday = weekdayNumber(date);
    if (weekdays[weekday])
        return date;
    QDate day = date;
    for (;;) {
        day = day.addDays(1);
        weekday = weekday % 7 + 1;
        if (day.month() != month) {
            monthChanged = true;
            return day;
        }
        if (weekday == blockStart) {
            weekChanged = true;
            return day;
        }
        if (weekdays[weekday])
            return day;
    }
}

QDate CheckSchDate(const MonthSet &months,
                   const WeekSet &weeks,
                   const WeekdaySet &weekdays,
                   const QDate &date)
{
    // With a slot in each set the search always ends: weeks 1 to 4 hold every weekday, and the
    // weekdays of days 29 to 31 move from year to year. Only the last date can stop it.
    if (!CheckArray(months) || !CheckArray(weeks) || !CheckArray(weekdays))
        return {};
    QDate day = date;
    bool needMonth = true;
    while (inRange(day)) {
        if (needMonth) {
            day = CheckMonth(months, day);
            if (!day.isValid())
                return {};
        }
        bool monthChanged = false;
        day = CheckWeek(weeks, day, monthChanged);
        if (monthChanged) {
            needMonth = true;
            continue;
        }
        bool weekChanged = false;
        day = CheckDay(weekdays, day, monthChanged, weekChanged);
        if (monthChanged) {
            needMonth = true;
            continue;
        }
        if (!weekChanged)
            return day;
        // A week change stays in the month, so the next pass skips CheckMonth and rechecks only
        // the week and weekday.
        needMonth = false;
    }
    return {};
}

QDate CheckDom(const DayOfMonthList &days, const QDate &date)
{
    QDate day = date;
    // A list holding no number from 1 to 31 finds nothing within kDayOfMonthSearchLength days and
    // gives no date.
    for (int i = 0; i < kDayOfMonthSearchLength && inRange(day); ++i, day = day.addDays(1)) {
        for (int slot = 1; slot < int(days.size()); ++slot) {
            if (days[slot] == day.day())
                return day;
        }
    }
    return {};
}

bool CheckArray(std::span<const bool> flags)
{
    for (size_t i = 1; i < flags.size(); ++i) {
        if (flags[i])
            return true;
    }
    return false;
}

CalendarOutcome
nextCalendarDate(const ScheduleRule &rule, const QDate &lastPerformed, const QDate &lastScheduled)
{
    // "S" in either case counts from the last scheduled date; any other letter, or none, from the
    // last performed date.
    const bool fromScheduled = rule.renewalOn.toUpper() == QLatin1String("S");
    const QDate candidate =
        Addday(rule.period, rule.interval, fromScheduled ? lastScheduled : lastPerformed);
    if (!candidate.isValid())
        return failure("General Function", "Addday", kOverflow, "Overflow");

    if (rule.dayOfMonth) {
        const QDate due = CheckDom(rule.days, candidate);
        if (!due.isValid())
            return failure("General Function",
                           "CheckDom",
                           kInvalidArgument,
                           "The schedule has no day of the month from 1 to 31.");
        return due;
    }

    // Empty sets are told before any search, months first, then weeks, then weekdays.
    if (!CheckArray(rule.months))
        return EmptyPatternSet::Months;
    if (!CheckArray(rule.weeks))
        return EmptyPatternSet::Weeks;
    if (!CheckArray(rule.weekdays))
        return EmptyPatternSet::Weekdays;
    const QDate due = CheckSchDate(rule.months, rule.weeks, rule.weekdays, candidate);
    if (!due.isValid())
        return failure("General Module", "CheckSchDate", kOverflow, "Overflow");
    return due;
}
