#include "core/shownformats.h"

#include <QDateTime>
#include <gtest/gtest.h>

struct ShownCase
{
    QVariant stored;
    const char *shown;
};

class DateTextTest : public ::testing::TestWithParam<ShownCase>
{
};

TEST_P(DateTextTest, ShowsMonthDayYear)
{
    EXPECT_EQ(DateText(GetParam().stored).toStdString(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Dates,
    DateTextTest,
    ::testing::Values(ShownCase{QDate(2026, 12, 13), "12/13/2026"},
                      ShownCase{QDateTime(QDate(2026, 3, 5), QTime(9, 15)), "03/05/2026"},
                      ShownCase{QStringLiteral("2026-03-05"), "03/05/2026"},
                      ShownCase{QStringLiteral("2026-03-05 09:15:00"), "03/05/2026"},
                      ShownCase{QStringLiteral("3/5/2026"), "03/05/2026"},
                      ShownCase{QVariant(), ""},
                      ShownCase{QStringLiteral("not a day"), "not a day"}));

// What a list shows for a value: stored dates and times in the one form, other texts as they are.
class ShownValueTest : public ::testing::TestWithParam<ShownCase>
{
};

TEST_P(ShownValueTest, ShowsStoredDatesAsMonthDayYear)
{
    EXPECT_EQ(ShownValue(GetParam().stored).toStdString(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Values,
    ShownValueTest,
    ::testing::Values(ShownCase{QStringLiteral("2026-12-13"), "12/13/2026"},
                      ShownCase{QStringLiteral("2026-12-01 09:15:00"), "12/01/2026 09:15 AM"},
                      ShownCase{QStringLiteral("2026-12-01 00:00:00"), "12/01/2026"},
                      ShownCase{QDateTime(QDate(2026, 3, 5), QTime(14, 30)), "03/05/2026 02:30 PM"},
                      ShownCase{QDate(2026, 3, 5), "03/05/2026"},
                      ShownCase{QStringLiteral("1260"), "1260"},
                      ShownCase{QStringLiteral("2026-13-45"), "2026-13-45"},
                      ShownCase{QStringLiteral("Oil filter"), "Oil filter"}));

class MoneyTextTest : public ::testing::TestWithParam<ShownCase>
{
};

TEST_P(MoneyTextTest, ShowsDollarsWithThousandsAndCents)
{
    EXPECT_EQ(MoneyText(GetParam().stored).toStdString(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Amounts,
                         MoneyTextTest,
                         ::testing::Values(ShownCase{80.0, "$80.00"},
                                           ShownCase{14.5, "$14.50"},
                                           ShownCase{2600, "$2,600.00"},
                                           ShownCase{1234567.891, "$1,234,567.89"},
                                           ShownCase{-3.5, "-$3.50"},
                                           ShownCase{-0.001, "$0.00"},
                                           ShownCase{QStringLiteral("37.95"), "$37.95"},
                                           ShownCase{QVariant(), ""}));

class ColumnCaptionTest : public ::testing::TestWithParam<std::pair<const char *, const char *>>
{
};

TEST_P(ColumnCaptionTest, ShowsTheWordsOfAColumnName)
{
    EXPECT_EQ(ColumnCaption(QLatin1String(GetParam().first)).toStdString(), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Names,
                         ColumnCaptionTest,
                         ::testing::Values(std::pair{"CrewNumber", "Crew Number"},
                                           std::pair{"EmployeeID", "Employee ID"},
                                           std::pair{"SiteName", "Site Name"},
                                           std::pair{"UnitNo", "Unit No"},
                                           std::pair{"jobNo", "Job No"},
                                           std::pair{"Bar_Code", "Bar Code"},
                                           std::pair{"SeparateWo", "Separate WO"},
                                           std::pair{"WorkOrderNo", "Work Order No"},
                                           std::pair{"IDNumber", "ID Number"},
                                           std::pair{"Description", "Description"},
                                           std::pair{"Crew Number", "Crew Number"}));
