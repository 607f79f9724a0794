#include "core/shownformats.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

QString date(const QVariant &v)
{
    return DateText(v);
}
QString money(const QVariant &v)
{
    return MoneyText(v);
}
QString caption(const QVariant &v)
{
    return ColumnCaption(v.toString());
}

// One value and what a user reads for it.
struct ShownCase
{
    QString (*show)(const QVariant &);
    QVariant stored;
    const char *shown;
};

class ShownFormats : public ::testing::TestWithParam<ShownCase>
{
};

} // namespace

TEST_P(ShownFormats, ShowTheOneFormOfEachKindOfValue)
{
    EXPECT_EQ(GetParam().show(GetParam().stored).toStdString(), GetParam().shown)
        << GetParam().stored.toString().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Dates,
    ShownFormats,
    ::testing::Values(ShownCase{date, QDate(2026, 12, 13), "12/13/2026"},
                      ShownCase{date, QDateTime(QDate(2026, 3, 5), QTime(9, 15)), "03/05/2026"},
                      ShownCase{date, QStringLiteral("2026-03-05"), "03/05/2026"},
                      ShownCase{date, QStringLiteral("2026-03-05 09:15:00"), "03/05/2026"},
                      ShownCase{date, QStringLiteral("3/5/2026"), "03/05/2026"},
                      ShownCase{date, QVariant(), ""},
                      ShownCase{date, QStringLiteral("not a day"), "not a day"}));

// What a list shows for a value: stored dates and times in the one form, other texts as they are.
INSTANTIATE_TEST_SUITE_P(
    ListValues,
    ShownFormats,
    ::testing::Values(
        ShownCase{ShownValue, QStringLiteral("2026-12-13"), "12/13/2026"},
        ShownCase{ShownValue, QStringLiteral("2026-12-01 09:15:00"), "12/01/2026 09:15 AM"},
        ShownCase{ShownValue, QStringLiteral("2026-12-01 00:00:00"), "12/01/2026"},
        ShownCase{ShownValue, QDateTime(QDate(2026, 3, 5), QTime(14, 30)), "03/05/2026 02:30 PM"},
        ShownCase{ShownValue, QDate(2026, 3, 5), "03/05/2026"},
        ShownCase{ShownValue, QStringLiteral("1260"), "1260"},
        ShownCase{ShownValue, QStringLiteral("2026-13-45"), "2026-13-45"},
        ShownCase{ShownValue, QStringLiteral("Oil filter"), "Oil filter"}));

INSTANTIATE_TEST_SUITE_P(Amounts,
                         ShownFormats,
                         ::testing::Values(ShownCase{money, 80.0, "$80.00"},
                                           ShownCase{money, 14.5, "$14.50"},
                                           ShownCase{money, 2600, "$2,600.00"},
                                           ShownCase{money, 1234567.891, "$1,234,567.89"},
                                           ShownCase{money, -3.5, "-$3.50"},
                                           ShownCase{money, -0.001, "$0.00"},
                                           ShownCase{money, QStringLiteral("37.95"), "$37.95"},
                                           ShownCase{money, QVariant(), ""}));

INSTANTIATE_TEST_SUITE_P(
    ColumnNames,
    ShownFormats,
    ::testing::Values(ShownCase{caption, QStringLiteral("CrewNumber"), "Crew Number"},
                      ShownCase{caption, QStringLiteral("EmployeeID"), "Employee ID"},
                      ShownCase{caption, QStringLiteral("SiteName"), "Site Name"},
                      ShownCase{caption, QStringLiteral("UnitNo"), "Unit No"},
                      ShownCase{caption, QStringLiteral("jobNo"), "Job No"},
                      ShownCase{caption, QStringLiteral("Bar_Code"), "Bar Code"},
                      ShownCase{caption, QStringLiteral("SeparateWo"), "Separate WO"},
                      ShownCase{caption, QStringLiteral("WorkOrderNo"), "Work Order No"},
                      ShownCase{caption, QStringLiteral("IDNumber"), "ID Number"},
                      ShownCase{caption, QStringLiteral("Description"), "Description"},
                      ShownCase{caption, QStringLiteral("Crew Number"), "Crew Number"}));
