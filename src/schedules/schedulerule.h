#pragma once

#include "core/errorhandler.h"

#include <QDate>
#include <QString>
#include <array>
#include <span>
#include <variant>

// A service's schedule rule and the calendar arithmetic that turns it into a due date. Nothing
// here reads the database or the clock, so every rule can be checked against fixed dates.

// Flag sets are numbered from 1 as the screens number them; slot 0 exists and is never used.
using WeekdaySet = std::array<bool, 8>;    // 1 = Sunday .. 7 = Saturday
using WeekSet = std::array<bool, 6>;       // 1 = days 1-7 .. 5 = days 29-31
using MonthSet = std::array<bool, 13>;     // 1 = January .. 12 = December
using DayOfMonthList = std::array<int, 6>; // slots 1..5: days 1..31, 0 = no day in the slot

// The rule columns of one attached service.
struct ScheduleRule
{
    QString period; // D W M Y: calendar rule; anything else is handled as a meter rule
    qint32 interval = 0;
    QString renewalOn; // S: count from the last scheduled date; anything else: last performed
    WeekdaySet weekdays{};
    WeekSet weeks{};
    MonthSet months{};
    bool dayOfMonth = false;
    DayOfMonthList days{};
};

// Period letters and meter words. Readings carry the word, services the letter; letters are
// compared exactly, so "h" is no meter letter and "d" no calendar letter.
bool isCalendarPeriod(const QString &period);
// "Counts", "Hours", "Kilometers" or "Miles" for C, H, K, I; empty for any other letter.
QString meterWordOfPeriod(const QString &period);
// The letter of a meter word (C, H, K, I); empty for any other text.
QString periodOfMeterWord(const QString &word);

// Weekday of a date numbered 1 = Sunday .. 7 = Saturday.
int weekdayNumber(const QDate &date);

// The latest date a due date may take: dates are stored as four-digit years.
inline const QDate kLastScheduleDate(9999, 12, 31);

// The date `interval` periods after `date`; a month or year step that lands on a day the
// target month lacks takes the month's last day. Invalid for an unknown letter or a result
// outside the years 100 to 9999.
QDate Addday(const QString &period, qint32 interval, const QDate &date);

// The date itself when its month is allowed, else the 1st of the next allowed month. Invalid
// when no month is allowed or the step passes the last date.
QDate CheckMonth(const MonthSet &months, const QDate &date);

// Week of the month: whole seven-day blocks counted from the 1st, 1 to 5.
int GetWeekNo(const QDate &date);

// The date itself when its week is allowed, else the first day of the next allowed week of the
// same month; when the month has no such week, the 1st of the next month with monthChanged set.
QDate CheckWeek(const WeekSet &weeks, const QDate &date, bool &monthChanged);

// The date itself when its weekday is allowed, else the next allowed weekday; the search stops
// early at the 1st of the next month (monthChanged) or at the start of the next seven-day block
// (weekChanged), returning that date.
QDate CheckDay(const WeekdaySet &weekdays,
               const QDate &date,
               bool &monthChanged,
               bool &weekChanged);

// The first date on or after `date` whose month, week of the month and weekday are all
// allowed. Invalid when a set is empty or the search passes the last date. A rule allowing only
// week 5 of a few months can take years to match.
QDate CheckSchDate(const MonthSet &months,
                   const WeekSet &weeks,
                   const WeekdaySet &weekdays,
                   const QDate &date);

// The first date on or after `date` whose day of the month is in the list; a day the month lacks
// is passed over for that month. Any day from 1 to 31 matches within 61 dates, so the search
// stops there: invalid when the list holds no such day.
QDate CheckDom(const DayOfMonthList &days, const QDate &date);
inline constexpr int kDayOfMonthSearchLength = 61;

// Whether any slot from 1 to the last is set.
bool CheckArray(std::span<const bool> flags);

// The pattern set that leaves a rule without any date; it is told to the user.
enum class EmptyPatternSet { Months, Weeks, Weekdays };

// What a calendar rule yields: the due date, the first empty pattern set, or the step that
// failed with the labels it is reported under.
using CalendarOutcome = std::variant<QDate, EmptyPatternSet, ErrorReport>;

// The next due date of a calendar rule from the service's last performed and last scheduled
// dates: the rule's interval added to its base date, moved forward to the first date the
// day-of-month list, or else the month, week and weekday sets, allow.
CalendarOutcome
nextCalendarDate(const ScheduleRule &rule, const QDate &lastPerformed, const QDate &lastScheduled);
