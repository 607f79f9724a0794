/*
 * Exercises the field's section stepping, DateIncrement and DateSubtract, and CheckDay, which
 * reports a month's length. Each case sets a text, steps one column (0 month, 1 day, 2 year) up or
 * down, then compares the whole text. Together the suites fix how a section wraps at its ends, how
 * leap years count, and what happens to blank sections, typed zeros, and texts or columns outside
 * the expected shape.
 */
#include "kalendotesting.h"

#include <gtest/gtest.h>

namespace {

// Column numbers in the form DateIncrement and DateSubtract take them.
constexpr quint8 Month = 0;
constexpr quint8 Day = 1;
constexpr quint8 Year = 2;

enum class Step { Up, Down };

struct StepCase
{
    const char *start;
    quint8 column;
    Step step;
    const char *expected;
};

// Labels a case in gtest output by its start text, column and direction.
void PrintTo(const StepCase &c, std::ostream *stream)
{
    *stream << '"' << c.start << "\" column " << int(c.column)
            << (c.step == Step::Up ? " up" : " down");
}

class Stepping : public ::testing::TestWithParam<StepCase>
{
};

// Only the chosen section may change; the test compares the full text, so any change to another
// section also fails.
TEST_P(Stepping, stepsOneSectionAndWrapsAtItsEnds)
{
    const StepCase &c = GetParam();
    Kalendo field;
    field.setText(QString::fromLatin1(c.start));
    if (c.step == Step::Up)
        field.DateIncrement(c.column);
    else
        field.DateSubtract(c.column);
    EXPECT_EQ(field.text(), QString::fromLatin1(c.expected));
}

// Months wrap from 12 to 01 and back without touching the year. Steps across 09 and 10 keep two
// digits.
INSTANTIATE_TEST_SUITE_P(
    MonthEnds,
    Stepping,
    ::testing::Values(StepCase{"12/15/2012", Month, Step::Up, "01/15/2012"},
                      StepCase{"01/15/2012", Month, Step::Down, "12/15/2012"},
                      StepCase{"09/15/2012", Month, Step::Up, "10/15/2012"},
                      StepCase{"10/15/2012", Month, Step::Down, "09/15/2012"},
                      // The day is left alone, even where the new month is shorter.
                      StepCase{"01/31/2012", Month, Step::Up, "02/31/2012"}));

// A day wraps by the month's length as read from the text: 31 for March, 30 for April. February
// has 29 days in 2012 and 2000 but 28 in 1900 and 2013, so a year divisible by 100 but not by 400
// counts as common. With a blank year, February counts 28 days.
INSTANTIATE_TEST_SUITE_P(
    DayEndsAndLeapDays,
    Stepping,
    ::testing::Values(StepCase{"03/31/2012", Day, Step::Up, "03/01/2012"},
                      StepCase{"04/30/2012", Day, Step::Up, "04/01/2012"},
                      StepCase{"04/01/2012", Day, Step::Down, "04/30/2012"},
                      StepCase{"02/28/2012", Day, Step::Up, "02/29/2012"},
                      StepCase{"02/28/2013", Day, Step::Up, "02/01/2013"},
                      StepCase{"02/01/2012", Day, Step::Down, "02/29/2012"},
                      StepCase{"02/01/2013", Day, Step::Down, "02/28/2013"},
                      StepCase{"02/01/1900", Day, Step::Down, "02/28/1900"},
                      StepCase{"02/01/2000", Day, Step::Down, "02/29/2000"},
                      StepCase{"02/01/    ", Day, Step::Down, "02/28/    "},
                      // A day left past the month's end wraps up to 01 or counts down.
                      StepCase{"02/31/2012", Day, Step::Up, "02/01/2012"},
                      StepCase{"02/31/2012", Day, Step::Down, "02/30/2012"}));

// Years wrap between 9999 and 0001 and keep four digits. Stepping the year leaves a 29th of
// February in place even when the new year is common.
INSTANTIATE_TEST_SUITE_P(YearEnds,
                         Stepping,
                         ::testing::Values(StepCase{"01/01/9999", Year, Step::Up, "01/01/0001"},
                                           StepCase{"01/01/0001", Year, Step::Down, "01/01/9999"},
                                           StepCase{"01/01/0099", Year, Step::Up, "01/01/0100"},
                                           StepCase{"01/01/2012", Year, Step::Down, "01/01/2011"},
                                           StepCase{"02/29/2012", Year, Step::Up, "02/29/2013"}));

// A blank section takes its first value, 01 or 0001, whichever way it is stepped, and the other
// sections stay blank.
INSTANTIATE_TEST_SUITE_P(BlankSectionsStartAtTheirFirstValue,
                         Stepping,
                         ::testing::Values(StepCase{"  /  /    ", Month, Step::Up, "01/  /    "},
                                           StepCase{"  /  /    ", Month, Step::Down, "01/  /    "},
                                           StepCase{"  /  /    ", Day, Step::Down, "  /01/    "},
                                           StepCase{"  /  /    ", Year, Step::Up, "  /  /0001"},
                                           StepCase{"  /  /    ", Year, Step::Down, "  /  /0001"}));

// Zeros typed into a section step down to the section's last value, never below its first.
INSTANTIATE_TEST_SUITE_P(TypedZerosWrapDownwards,
                         Stepping,
                         ::testing::Values(StepCase{"00/15/2012", Month, Step::Down, "12/15/2012"},
                                           StepCase{"00/15/2012", Month, Step::Up, "01/15/2012"},
                                           StepCase{"03/00/2012", Day, Step::Down, "03/31/2012"},
                                           StepCase{"03/15/0000", Year, Step::Down, "03/15/9999"}));

// An empty or unreadable text is stepped as though it were the blank mask. A column past 2 changes
// nothing, however large it is.
INSTANTIATE_TEST_SUITE_P(TextsOfOtherShapesAndColumns,
                         Stepping,
                         ::testing::Values(StepCase{"", Day, Step::Up, "  /01/    "},
                                           StepCase{"next week", Month, Step::Down, "01/  /    "},
                                           StepCase{"03/15/2012", 3, Step::Up, "03/15/2012"},
                                           StepCase{"03/15/2012", 200, Step::Down, "03/15/2012"}));

// A text and the month length CheckDay must report for it.
struct CheckDayCase
{
    const char *text;
    int days;
};

class CheckDay : public ::testing::TestWithParam<CheckDayCase>
{
};

TEST_P(CheckDay, countsTheDaysOfTheMonthInTheText)
{
    Kalendo field;
    field.setText(QString::fromLatin1(GetParam().text));
    // CheckDay returns a quint8, which is compared here with an int.
    EXPECT_EQ(field.CheckDay(), GetParam().days) << GetParam().text;
}

// A blank or out-of-range month, or an empty text, falls back to 28. February with a blank year
// also counts 28, in line with the stepping cases.
INSTANTIATE_TEST_SUITE_P(Months,
                         CheckDay,
                         ::testing::Values(CheckDayCase{"  /  /    ", 28},
                                           CheckDayCase{"02/  /    ", 28},
                                           CheckDayCase{"02/01/2012", 29},
                                           CheckDayCase{"02/01/1900", 28},
                                           CheckDayCase{"02/01/2000", 29},
                                           CheckDayCase{"04/15/2012", 30},
                                           CheckDayCase{"12/  /    ", 31},
                                           CheckDayCase{"13/01/2012", 28},
                                           CheckDayCase{"", 28}));

} // namespace
