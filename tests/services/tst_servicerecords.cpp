/*
 * Tests the window-free rules of a service's schedule. It covers which schedule controls are live,
 * the cascading day-of-month lists, and how ServiceWriter::SetObjectValues copies control values
 * into a clsServices object. It also checks the order and texts of the checks made before a save,
 * and the rules for stepping and leaving the interval and the next count. ruleValues builds one
 * complete set of control values, with every pattern box ticked, and each test changes a few keys
 * of it. Nothing here opens a screen or a database.
 */
#include "services/servicerecords.h"

#include <gtest/gtest.h>

using namespace Services;

namespace {

TEST(ServiceRule, LiveControlsTakeTheFirstMatchingRow)
{
    struct Case
    {
        bool inactive;
        bool dontScheduleAgain;
        const char *period;
        bool useDayOfMonth;
        LiveControls live; // pattern, day of month, interval, basis
    };
    // Inactive turns everything off. Don't-schedule-again leaves only the basis. A yearly rule
    // using days of the month keeps days and basis. D and M without days keep all four. Other
    // periods keep interval and basis. Period letters are compared case-sensitively.
    const Case cases[] = {
        {true, true, "W", true, {false, false, false, false}},
        {true, false, "C", false, {false, false, false, false}},
        {false, true, "W", true, {false, false, false, true}},
        {false, true, "H", false, {false, false, false, true}},
        {false, false, "Y", true, {false, true, false, true}},
        {false, false, "D", false, {true, true, true, true}},
        {false, false, "M", false, {true, true, true, true}},
        {false, false, "K", false, {false, false, true, true}},
        {false, false, "I", true, {false, false, true, true}},
        {false, false, "", false, {false, false, true, true}},
        {false, false, "d", false, {false, false, true, true}}, // letters are exact
    };
    for (const Case &c : cases) {
        EXPECT_EQ(
            liveControls(c.inactive, c.dontScheduleAgain, QLatin1String(c.period), c.useDayOfMonth),
            c.live)
            << c.inactive << c.dontScheduleAgain << c.period << c.useDayOfMonth;
    }
    // The record-values overload reads the period and basis itself; a basis of "D" gives the same
    // result as the don't-schedule-again rows.
    EXPECT_EQ(liveControls(RecordValues{{kPeriod, "W"}, {kBasis, "D"}}),
              (LiveControls{false, false, false, true}));
}

TEST(ServiceRule, EachDayListOffersTheDaysAfterTheOneBefore)
{
    const LookupMap afterTen = daysAfter("10");
    EXPECT_EQ(afterTen.size(), 22); // the blank entry and 11 .. 31
    EXPECT_FALSE(afterTen.contains("10"));
    EXPECT_TRUE(afterTen.contains("11") && afterTen.contains("31") && afterTen.contains("0"));
    // After 31 only the blank entry "0" is left, and a blank day likewise offers only blank.
    EXPECT_EQ(daysAfter("31"), (LookupMap{{"0", ""}}));
    EXPECT_EQ(daysAfter("0"), (LookupMap{{"0", ""}}));
    // The blank entry plus days 1 to 31.
    EXPECT_EQ(allDays().size(), 32);
}

// The name is padded with spaces to check trimming; useDays switches kUseDayOfMonth, while DOM1 5
// and DOM2 20 are always present.
RecordValues ruleValues(const QString &period, bool useDays)
{
    RecordValues v{{"txtName", " Oil change "},
                   {"txtJobNo", "12"},
                   {"cboCrew", "3"},
                   {"cboCostCenter", "4"},
                   {"ChkSeparateWO", "1"},
                   {"txtBudgetedlabor", "1.50"},
                   {"txtLaborCost", "30.00"},
                   {kInterval, "3"},
                   {kPeriod, period},
                   {kBasis, "S"},
                   {kUseDayOfMonth, useDays ? "1" : "0"},
                   {"cboDOM1", "5"},
                   {"cboDOM2", "20"},
                   {"txtNotes", "note"}};
    // Ticks every box of all three pattern groups, so a rule that ignores a group must zero it.
    for (Group g : {Group::DaysOfWeek, Group::WeeksOfMonth, Group::MonthsOfYear}) {
        for (const PatternBox &box : patternBoxes(g))
            v.insert(box.control, "1");
    }
    return v;
}

// The record receives what the rule uses and nothing else: the rest stays 0.
TEST(ServiceRule, TheRecordTakesOnlyWhatTheRuleUses)
{
    clsServices weekly;
    ASSERT_TRUE(ServiceWriter::SetObjectValues(ruleValues("W", false), weekly));
    EXPECT_EQ(weekly.Name(), "Oil change");
    EXPECT_EQ(weekly.JobNo(), 12);
    EXPECT_EQ(weekly.RenewalPeriod(), "W");
    EXPECT_EQ(weekly.RenewalInterval(), 3);
    EXPECT_EQ(weekly.RenewalBasedOn(), "S");
    EXPECT_EQ(weekly.SeparateWorkOrder(), "1");
    EXPECT_DOUBLE_EQ(weekly.BudgetedLabor(), 1.5);
    EXPECT_DOUBLE_EQ(weekly.BudgetedCost(), 30.0);
    // All four boxes were ticked and each is stored as 1, so the sum is 4.
    EXPECT_EQ(weekly.Sunday() + weekly.LastWeek() + weekly.April() + weekly.December(), 4);
    // A weekly rule without day of month stores no day-of-month values, though ruleValues supplies
    // them.
    EXPECT_EQ(weekly.DayOfMonth(), 0);
    EXPECT_EQ(weekly.DOM1(), 0);

    clsServices monthly;
    ASSERT_TRUE(ServiceWriter::SetObjectValues(ruleValues("M", true), monthly));
    // With days of the month in use, DOM1 and DOM2 keep 5 and 20 and the unused DOM3 stays 0; the
    // pattern boxes are zeroed.
    EXPECT_EQ(monthly.DayOfMonth(), 1);
    EXPECT_EQ(monthly.DOM1(), 5);
    EXPECT_EQ(monthly.DOM2(), 20);
    EXPECT_EQ(monthly.DOM3(), 0);
    EXPECT_EQ(monthly.Sunday() + monthly.FirstWeek() + monthly.January(), 0);

    clsServices meter;
    RecordValues hours = ruleValues("H", true);
    hours[kInterval] = "abc"; // pasted text counts as empty: 1
    ASSERT_TRUE(ServiceWriter::SetObjectValues(hours, meter));
    EXPECT_EQ(meter.RenewalInterval(), 1);
    // A meter period stores neither days of the month nor pattern boxes, even with useDays on.
    EXPECT_EQ(meter.DayOfMonth() + meter.DOM1() + meter.Sunday() + meter.January(), 0);
}

TEST(ServiceRule, AnIntervalOutsideItsRangeCountsAsOne)
{
    // Blank, zero, negative, above 99999 and non-numeric text all fall back to 1.
    for (const char *text : {"", "0", "-4", "100000", "1.5x"}) {
        RecordValues v = ruleValues("D", false);
        v[kInterval] = text;
        clsServices s;
        ASSERT_TRUE(ServiceWriter::SetObjectValues(v, s));
        EXPECT_EQ(s.RenewalInterval(), 1) << text;
    }
    RecordValues v = ruleValues("D", false);
    // The upper bound itself is kept.
    v[kInterval] = "99999";
    clsServices s;
    ASSERT_TRUE(ServiceWriter::SetObjectValues(v, s));
    EXPECT_EQ(s.RenewalInterval(), 99999);
}

} // namespace

namespace {

// The checks before a save, in their order, with their exact texts and focus.
TEST(ServiceRule, TheFirstMissingEntryIsTold)
{
    struct Case
    {
        const char *period;
        bool useDays;
        RecordValues changes;
        const char *message; // nullptr: may be saved
        // The control expected to take the focus; empty when the check names none.
        const char *focus;
    };
    const RecordValues noDays{{"chkSun", "0"},
                              {"chkMon", "0"},
                              {"chkTue", "0"},
                              {"chkWed", "0"},
                              {"chkThu", "0"},
                              {"chkFri", "0"},
                              {"chkSat", "0"}};
    // Later rows blank several fields at once: the name is reported before the crew, and the cost
    // centre before the crew. A monthly rule by day of month needs no weekdays, and period C needs
    // no pattern.
    const Case cases[] = {
        {"W", false, {}, nullptr, ""},
        {"W", false, {{"txtName", "  "}, {"cboCrew", "0"}}, "Name should not be blank", "txtName"},
        {"W",
         false,
         {{"cboCostCenter", "0"}, {"cboCrew", "0"}},
         "Select one Cost Center",
         "cboCostCenter"},
        {"H", false, {{"cboCrew", "0"}}, "Select one Crew", "cboCrew"},
        {"M",
         true,
         {{"cboDOM1", "0"}},
         "User Should fill at least one day of the month",
         "cboDOM1"},
        {"M", true, noDays, nullptr, ""},
        {"D", false, noDays, "At least select one day of week.", ""},
        {"Y",
         false,
         {{"chkFirst", "0"},
          {"chkSecond", "0"},
          {"chkThird", "0"},
          {"chkFourth", "0"},
          {"chkLast", "0"}},
         "At least select one week of month.",
         ""},
        {"M",
         false,
         {{"chkJan", "0"},
          {"chkFeb", "0"},
          {"chkMar", "0"},
          {"chkApr", "0"},
          {"chkMay", "0"},
          {"chkJun", "0"},
          {"chkJul", "0"},
          {"chkAug", "0"},
          {"chkSep", "0"},
          {"chkOct", "0"},
          {"chkNov", "0"},
          {"chkDec", "0"}},
         "At least select one month of year.",
         ""},
        {"C", false, noDays, nullptr, ""},
    };
    ServiceWriter writer(std::make_shared<Target>());
    // The shown values carry the same job number as every case, so validation asks no job-number
    // question.
    writer.setShownValues(ruleValues("W", false)); // the job number is unchanged
    for (const Case &c : cases) {
        RecordValues values = ruleValues(c.period, c.useDays);
        for (auto it = c.changes.cbegin(); it != c.changes.cend(); ++it)
            values[it.key()] = it.value();
        // An empty result means the values may be saved; otherwise it holds the message, its icon,
        // the focus field and whether it is a question.
        const auto check = writer.validate(RecordMode::Modify, values, {});
        if (!c.message) {
            EXPECT_FALSE(check) << c.period << " "
                                << (check ? check->message.text.toStdString() : "");
            continue;
        }
        ASSERT_TRUE(check) << c.message;
        EXPECT_EQ(check->message.text, c.message);
        EXPECT_EQ(check->message.icon, Prompter::Icon::None) << "a required field's message";
        EXPECT_EQ(check->focusField, c.focus);
        // A missing entry is reported as a plain message, never as a question.
        EXPECT_FALSE(check->question);
    }
    // "Don't Schedule Again" needs no pattern.
    RecordValues dontSchedule = ruleValues("D", false);
    for (auto it = noDays.cbegin(); it != noDays.cend(); ++it)
        dontSchedule[it.key()] = it.value();
    // A basis of "D" with no weekdays ticked passes where the plain D rule above was refused.
    dontSchedule[kBasis] = "D";
    EXPECT_FALSE(writer.validate(RecordMode::Modify, dontSchedule, {}));
}

// The interval's steps stop at 1 and 99999; a field without a number gets "1", and leaving it
// empty, at 0 or with pasted text gives "1".
TEST(ServiceRule, IntervalStepsStayInRange)
{
    // up and down step the text; left is what leaving the box makes of it. For example "0" steps
    // up to "1" but down stays "0", while leaving it gives "1".
    const struct
    {
        const char *text;
        const char *up;
        const char *down;
        const char *left;
    } cases[] = {
        {"5", "6", "4", "5"},
        {"1", "2", "1", "1"},
        {"99999", "99999", "99998", "99999"},
        {"", "1", "1", "1"},
        {"0", "1", "0", "1"},
        {"abc", "1", "1", "1"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(stepInterval(c.text, true), c.up) << c.text;
        EXPECT_EQ(stepInterval(c.text, false), c.down) << c.text;
        EXPECT_EQ(leftInterval(c.text), c.left) << c.text;
    }
}

TEST(ServiceRule, LeavingTheNextCount)
{
    const QString blank = "Please enter the next schedule count";
    const QString notPositive = "Count value shouldn't be less than or equal to 0";
    const struct
    {
        const char *text;
        QString message;
        Prompter::Icon icon;
        const char *after;
    } cases[] = {
        {"", blank, Prompter::Icon::None, ""},
        {"  ", blank, Prompter::Icon::None, "  "},
        {"0", notPositive, Prompter::Icon::None, "251"},
        {"-4", notPositive, Prompter::Icon::None, "251"},
        {"300", {}, Prompter::Icon::None, "300"},
    };
    for (const auto &c : cases) {
        // 250 is the unit's latest reading; a count of 0 or below becomes 250 + 1 = 251, while a
        // blank count is kept as typed, spaces included.
        const CountLeave left = leftNextCount(c.text, 250);
        EXPECT_EQ(left.message, c.message) << c.text;
        // The icon matters only when a message is shown.
        if (!c.message.isEmpty()) {
            EXPECT_EQ(left.icon, c.icon) << c.text;
        }
        EXPECT_EQ(left.text, c.after) << c.text;
    }
}

} // namespace
