/*
 * Tests the calendar side of ScheduleRule with rules built in memory, without a database.
 * patternRule and domRule fill a ScheduleRule, and nextCalendarDate returns a CalendarOutcome.
 * That outcome holds a QDate, an ErrorReport carrying module and procedure, or an EmptyPatternSet
 * naming the first empty set. The tests also call CheckDom, Addday, GetWeekNo and the mappings
 * between period letters and meter words directly. Flag and day arrays are indexed from 1, and the
 * tests show that slot 0 is never consulted.
 */
#include "schedules/schedulerule.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

// Dates show as ISO text in failure messages.
static void PrintTo(const QDate &date, std::ostream *os)
{
    *os << date.toString(Qt::ISODate).toStdString();
}

namespace {

// A set with the listed slots on; an empty list means every slot.
template <size_t N> std::array<bool, N> flagSet(std::initializer_list<int> on)
{
    // Zero-initialised, so slot 0 stays false unless listed. flagSet<6>({}) gives {F,T,T,T,T,T}
    // and flagSet<6>({1}) gives {F,T,F,F,F,F}.
    std::array<bool, N> set{};
    for (size_t i = 1; i < N; ++i)
        set[i] = on.size() == 0;
    for (int i : on)
        set[i] = true;
    return set;
}

// Weekday slot numbers, Sunday first.
constexpr int Sun = 1, Mon = 2, Tue = 3, Wed = 4, Thu = 5, Fri = 6, Sat = 7;

struct PatternCase
{
    const char *name;
    const char *period;
    int interval;
    QDate base;
    std::initializer_list<int> months, weeks, weekdays; // empty: every slot
    QDate expected;
};

// Renewal "W" makes nextCalendarDate count from its second argument, the performed date. The array
// sizes hold slots 1-12 for months, 1-5 for weeks and 1-7 for weekdays.
ScheduleRule patternRule(const PatternCase &c)
{
    ScheduleRule r;
    r.period = QLatin1String(c.period);
    r.interval = c.interval;
    r.renewalOn = QStringLiteral("W");
    r.months = flagSet<13>(c.months);
    r.weeks = flagSet<6>(c.weeks);
    r.weekdays = flagSet<8>(c.weekdays);
    return r;
}

// Days fill slots from 1 in the given order; slots past the list keep what a default ScheduleRule
// holds.
ScheduleRule domRule(const std::vector<int> &days)
{
    ScheduleRule r;
    r.period = QStringLiteral("M");
    r.interval = 1;
    r.renewalOn = QStringLiteral("W");
    r.dayOfMonth = true;
    int slot = 1;
    for (int d : days)
        r.days[slot++] = d;
    return r;
}

// An ErrorReport adds a non-fatal failure naming its procedure. Both it and EmptyPatternSet give
// an invalid date, so the caller's EXPECT_EQ fails too.
QDate dateOf(const CalendarOutcome &o)
{
    if (const auto *failure = std::get_if<ErrorReport>(&o))
        ADD_FAILURE() << failure->procedure.toStdString() << ": "
                      << failure->description.toStdString();
    return std::holds_alternative<QDate>(o) ? std::get<QDate>(o) : QDate();
}

} // namespace

TEST(ScheduleRule, PatternRulesMoveToTheFirstAllowedDate)
{
    // Month and year steps clamp to the month's last day, so 31 Jan + 1 M gives 28 Feb, and 29 Feb
    // 2024 + 1 Y gives 28 Feb 2025. Then the date moves forward to the first allowed one. 2 Dec
    // 2026 + 2 weeks is Wednesday 16 Dec, so the next Monday is 21 Dec. For week-5 Fridays,
    // neither March (29-31 are Sun-Tue) nor April (29-30 are Wed-Thu) has one, which leaves 29
    // May.
    const PatternCase cases[] = {
        {"month end, 2 months", "M", 2, {2026, 1, 31}, {}, {}, {}, {2026, 3, 31}},
        {"month end into February", "M", 1, {2026, 1, 31}, {}, {}, {}, {2026, 2, 28}},
        {"month end into leap February", "M", 1, {2024, 1, 31}, {}, {}, {}, {2024, 2, 29}},
        {"29 February plus a year", "Y", 1, {2024, 2, 29}, {}, {}, {}, {2025, 2, 28}},
        {"29 February plus four years", "Y", 4, {2024, 2, 29}, {}, {}, {}, {2028, 2, 29}},
        {"29 February plus 12 months", "M", 12, {2024, 2, 29}, {}, {}, {}, {2025, 2, 28}},
        {"month step over the year end", "M", 1, {2025, 12, 31}, {}, {}, {}, {2026, 1, 31}},
        {"fortnightly, Mondays", "W", 2, {2026, 12, 2}, {}, {}, {Mon}, {2026, 12, 21}},
        {"7 days, working days",
         "D",
         7,
         {2026, 12, 12},
         {},
         {},
         {Mon, Tue, Wed, Thu, Fri},
         {2026, 12, 21}},
        {"week 1 Mondays, next month", "M", 1, {2026, 1, 15}, {}, {1}, {Mon}, {2026, 3, 2}},
        {"week 5 Fridays, months without one",
         "M",
         1,
         {2026, 1, 15},
         {},
         {5},
         {Fri},
         {2026, 5, 29}},
        {"week 3 Wednesdays", "W", 1, {2026, 1, 1}, {}, {3}, {Wed}, {2026, 1, 21}},
        {"week 2 starts on day 8", "D", 1, {2026, 1, 5}, {}, {2}, {}, {2026, 1, 8}},
        {"quarter months", "M", 1, {2026, 1, 15}, {3, 6, 9, 12}, {}, {}, {2026, 3, 1}},
        {"only January, over the year end", "M", 1, {2026, 11, 15}, {1}, {}, {}, {2027, 1, 1}},
        {"Monday 29 February, years later", "W", 1, {2026, 12, 1}, {2}, {5}, {Mon}, {2044, 2, 29}},
        {"week 5 of a short February", "M", 1, {2026, 1, 31}, {}, {5}, {}, {2026, 3, 29}},
        {"week 5 of a 30-day month", "D", 1, {2026, 4, 27}, {}, {5}, {}, {2026, 4, 29}},
        // March 2026 begins on a Sunday: the next Sunday starts week 2, which is not allowed.
        {"new week block, then the next allowed week",
         "D",
         1,
         {2026, 3, 1},
         {},
         {1, 3},
         {Sun},
         {2026, 3, 15}},
        {"a Saturday in week 1 of the next month",
         "D",
         1,
         {2026, 1, 10},
         {},
         {1},
         {Sat},
         {2026, 2, 7}},
        {"already allowed", "D", 3, {2026, 6, 1}, {6}, {1}, {Thu}, {2026, 6, 4}},
    };
    for (const PatternCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The scheduled date is left invalid; with renewal "W" it is not read.
        EXPECT_EQ(dateOf(nextCalendarDate(patternRule(c), c.base, QDate())), c.expected);
    }
}

TEST(ScheduleRule, DayOfMonthRulesIgnoreThePatternSets)
{
    struct Case
    {
        std::vector<int> days;
        QDate base, expected;
    };
    const Case cases[] = {
        {{15}, {2026, 1, 10}, {2026, 2, 15}},
        {{31}, {2026, 1, 20}, {2026, 3, 31}},
        {{5, 20}, {2026, 1, 20}, {2026, 2, 20}},
        {{20, 5}, {2026, 1, 20}, {2026, 2, 20}},
        {{0, 0, 0, 0, 29}, {2027, 1, 30}, {2027, 3, 29}},
        {{29}, {2028, 1, 29}, {2028, 2, 29}},
    };
    for (const Case &c : cases) {
        ScheduleRule rule = domRule(c.days);
        // With every month off, a pattern rule would report an empty set; the day list is used
        // instead.
        rule.months = {}; // a day-of-month rule keeps whatever pattern it had
        // The order of the list does not matter, and 0 slots are skipped. With {29} from 30 Jan
        // 2027, 30 Feb does not exist, so the next 29th is 29 March.
        EXPECT_EQ(dateOf(nextCalendarDate(rule, c.base, QDate())), c.expected)
            << c.base.toString().toStdString();
    }
}

TEST(ScheduleRule, DayOfMonthSearchEndsAfterSixtyOneDates)
{
    // The longest wait for a valid day: from 1 April to 31 May, the 61st date.
    EXPECT_EQ(CheckDom(domRule({31}).days, QDate(2026, 4, 1)), QDate(2026, 5, 31));
    // Lists with no day in 1..31: none, all zeros, 32, and -1 with 40.
    const std::vector<int> invalidLists[] = {{}, {0, 0, 0, 0, 0}, {32}, {-1, 40}};
    for (const std::vector<int> &days : invalidLists) {
        const CalendarOutcome o = nextCalendarDate(domRule(days), QDate(2026, 1, 10), QDate());
        ASSERT_TRUE(std::holds_alternative<ErrorReport>(o));
        EXPECT_EQ(std::get<ErrorReport>(o).module, "General Function");
        EXPECT_EQ(std::get<ErrorReport>(o).procedure, "CheckDom");
    }
}

TEST(ScheduleRule, RenewalBasisChoosesTheBaseDate)
{
    const QDate performed(2026, 3, 10), scheduled(2026, 3, 1);
    PatternCase c{"", "D", 1, {}, {}, {}, {}, {}};
    // "S" and "s" both count from the scheduled date, 1 March, giving 2 March.
    for (const char *basis : {"S", "s"}) {
        ScheduleRule rule = patternRule(c);
        rule.renewalOn = QLatin1String(basis);
        EXPECT_EQ(dateOf(nextCalendarDate(rule, performed, scheduled)), QDate(2026, 3, 2)) << basis;
    }
    // Any other basis, including "" and an unknown letter, counts from the performed date, 10
    // March.
    for (const char *basis : {"W", "D", "", "x"}) {
        ScheduleRule rule = patternRule(c);
        rule.renewalOn = QLatin1String(basis);
        EXPECT_EQ(dateOf(nextCalendarDate(rule, performed, scheduled)), QDate(2026, 3, 11))
            << basis;
    }
}

TEST(ScheduleRule, TheFirstEmptyPatternSetIsNamed)
{
    struct Case
    {
        std::initializer_list<int> months, weeks, weekdays;
        EmptyPatternSet empty;
    };
    // Each case empties the named set and every set before it is full, so the result shows the
    // order of checking: months, then weeks, then weekdays.
    const Case cases[] = {{{0}, {0}, {0}, EmptyPatternSet::Months},
                          {{}, {0}, {0}, EmptyPatternSet::Weeks},
                          {{}, {}, {0}, EmptyPatternSet::Weekdays}};
    for (const Case &c : cases) {
        // Slot 0 is never looked at, so a set holding only slot 0 is empty.
        PatternCase p{"", "M", 1, {2026, 1, 15}, c.months, c.weeks, c.weekdays, {}};
        ScheduleRule rule = patternRule(p);
        // Setting slot 0 in all three sets shows that it does not make a set non-empty.
        rule.months[0] = rule.weeks[0] = rule.weekdays[0] = true;
        const CalendarOutcome o = nextCalendarDate(rule, p.base, QDate());
        ASSERT_TRUE(std::holds_alternative<EmptyPatternSet>(o));
        EXPECT_EQ(std::get<EmptyPatternSet>(o), c.empty);
    }
}

TEST(ScheduleRule, DatesPastTheLastStorableYearFail)
{
    PatternCase far{"", "Y", 99999, {2026, 1, 1}, {}, {}, {}, {}};
    // 2026 + 99999 years passes year 9999, so Addday reports.
    CalendarOutcome o = nextCalendarDate(patternRule(far), far.base, QDate());
    ASSERT_TRUE(std::holds_alternative<ErrorReport>(o));
    EXPECT_EQ(std::get<ErrorReport>(o).procedure, "Addday");

    // No Monday 29 February is left before the year 10000.
    PatternCase late{"", "W", 1, {9990, 1, 1}, {2}, {5}, {Mon}, {}};
    o = nextCalendarDate(patternRule(late), late.base, QDate());
    ASSERT_TRUE(std::holds_alternative<ErrorReport>(o));
    // This search failure is reported under "General Module"/"CheckSchDate", not under Addday.
    EXPECT_EQ(std::get<ErrorReport>(o).module, "General Module");
    EXPECT_EQ(std::get<ErrorReport>(o).procedure, "CheckSchDate");

    // An unknown period letter, or a lower-case one, gives an invalid date rather than a report.
    EXPECT_FALSE(Addday("X", 1, QDate(2026, 1, 1)).isValid());
    EXPECT_FALSE(Addday("d", 1, QDate(2026, 1, 1)).isValid());
}

TEST(ScheduleRule, WeekNumbersAreSevenDayBlocksFromTheFirst)
{
    // Days 1-7 are week 1, days 8-14 week 2, and so on; days 29-31 are week 5.
    const std::pair<int, int> dayToWeek[] = {
        {1, 1}, {7, 1}, {8, 2}, {14, 2}, {15, 3}, {22, 4}, {28, 4}, {29, 5}, {31, 5}};
    for (auto [day, week] : dayToWeek)
        EXPECT_EQ(GetWeekNo(QDate(2026, 1, day)), week) << day;
}

TEST(ScheduleRule, PeriodLettersAndMeterWords)
{
    // Letters are case-exact: "D" is a calendar period, "d" is not, and "H" is a meter period.
    EXPECT_TRUE(isCalendarPeriod("D"));
    EXPECT_FALSE(isCalendarPeriod("d"));
    EXPECT_FALSE(isCalendarPeriod("H"));
    EXPECT_EQ(meterWordOfPeriod("I"), "Miles");
    EXPECT_EQ(meterWordOfPeriod("h"), "");
    EXPECT_EQ(meterWordOfPeriod("D"), "");
    EXPECT_EQ(periodOfMeterWord("Kilometers"), "K");
    // Words that are not meter words map to an empty letter.
    EXPECT_EQ(periodOfMeterWord("Days"), "");
}
