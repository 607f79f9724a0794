/*
 * Checks what users read for stored values: one parameterized test pairs a formatting function
 * with a stored value and the exact text expected, in suites for dates, list values, money and
 * column captions. intervalText is checked from a table of cases. moneyText is compared with a
 * reference built on QLocale over a generated list of amounts chosen where rounding to cents is
 * hardest, reporting at most ten that differ.
 */
#include "core/shownformats.h"

#include <QDateTime>
#include <QLocale>
#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

// date, money and caption adapt the formatters to the one signature ShownCase holds; caption
// passes the value's text.
QString date(const QVariant &v)
{
    return shownDateText(v);
}
QString money(const QVariant &v)
{
    return moneyText(v);
}
QString caption(const QVariant &v)
{
    return columnCaptionFor(v.toString());
}

// One value and what a user reads for it.
struct ShownCase
{
    // The formatter under test, called with stored; its result must equal shown exactly.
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
    // On failure the stored value's text is printed so the failing case can be told apart.
    EXPECT_EQ(GetParam().show(GetParam().stored).toStdString(), GetParam().shown)
        << GetParam().stored.toString().toStdString();
}

// A date or date-time in any accepted form shows as MM/dd/yyyy with no time, e.g. "3/5/2026" is
// padded to "03/05/2026"; a null value shows as empty text and text that is no date passes through
// unchanged.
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
        ShownCase{shownValueText, QStringLiteral("2026-12-13"), "12/13/2026"},
        ShownCase{shownValueText, QStringLiteral("2026-12-01 09:15:00"), "12/01/2026 09:15 AM"},
        ShownCase{shownValueText, QStringLiteral("2026-12-01 00:00:00"), "12/01/2026"},
        ShownCase{
            shownValueText, QDateTime(QDate(2026, 3, 5), QTime(14, 30)), "03/05/2026 02:30 PM"},
        ShownCase{shownValueText, QDate(2026, 3, 5), "03/05/2026"},
        ShownCase{shownValueText, QStringLiteral("1260"), "1260"},
        ShownCase{shownValueText, QStringLiteral("2026-13-45"), "2026-13-45"},
        ShownCase{shownValueText, QStringLiteral("Oil filter"), "Oil filter"}));

// Amounts show with a dollar sign, thousands grouping and exactly two decimals: 1234567.891 gives
// "$1,234,567.89"; -0.001 rounds to zero cents and so loses its minus sign; text such as "37.95"
// is read as a number.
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

// A service's interval with the word of its period.
TEST(intervalText, GivesTheNumberWithItsPeriodsWord)
{
    // Each case is an interval, its period's word and the text expected: an empty word leaves the
    // number alone, and a null interval gives empty text whatever the word.
    const struct
    {
        QVariant interval;
        const char *word;
        const char *shown;
    } cases[] = {
        {3, "Months", "3 Months"},
        {250, "Hours", "250 Hours"},
        {QStringLiteral("12"), "Weeks", "12 Weeks"},
        {30, "", "30"},
        {QVariant(), "Days", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(intervalText(c.interval, QLatin1String(c.word)).toStdString(), c.shown)
            << c.shown;
}

namespace {

// Money as the locale writes it, the form moneyText keeps.
QString localeMoney(double amount)
{
    static const QLocale us(QLocale::English, QLocale::UnitedStates);
    // The sign comes from the amount rounded to whole cents, so a negative amount that rounds to
    // zero shows no minus: -0.001 gives -0.1 cents, llround gives 0, and the text is "$0.00"; the
    // magnitude is written by the US English locale with two decimals and grouping.
    const bool negative = std::llround(amount * 100) < 0;
    return (negative ? QStringLiteral("-$") : QStringLiteral("$")) +
           us.toString(std::abs(amount), 'f', 2);
}

// Amounts where rounding to cents is hardest: exact half cents, the doubles on either side of
// a half cent, whole amounts at each grouping, the edges of every magnitude, any bit pattern.
QList<double> hardAmounts()
{
    // Signed zeros, infinities, NaNs of both signs, the smallest and largest doubles and a few
    // decimal amounts that no double holds exactly, such as 2.675.
    QList<double> amounts{0.0,
                          -0.0,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(),
                          -std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::lowest(),
                          0.005,
                          0.015,
                          1.005,
                          2.675,
                          1e12,
                          std::nextafter(1e12, 0.0),
                          9.2233720368547758e16,
                          9.2233720368547758e18};
    // Every multiple of 1/8 from 0 to 6249.875, which doubles hold exactly, both alone and added
    // to 999999999 so the groups of thousands are exercised.
    for (qint64 eighths = 0; eighths < 50000; ++eighths)
        amounts << eighths / 8.0 << 999999999.0 + eighths / 8.0;
    // Odd half-cent counts give every amount ending in a half cent from 0.005 to 2999.995, each
    // with the nearest double below and above it.
    for (qint64 halfCents = 1; halfCents < 600000; halfCents += 2) {
        const double half = halfCents / 200.0;
        amounts << half << std::nextafter(half, 0.0) << std::nextafter(half, 1e300);
    }
    // Each power of ten from 1 to 1e19, one and a half times it, the double just below it and it
    // less half a cent, each with its next double up and its negation.
    for (double power = 1; power < 1e20; power *= 10) {
        for (double near : {power, power * 1.5, std::nextafter(power, 0.0), power - 0.005})
            amounts << near << std::nextafter(near, 1e300) << -near;
    }
    // A fixed seed makes the list the same on every run; raw bit patterns reach NaNs, infinities
    // and subnormals, ldexp scales amounts by powers of two from 2^-30 to 2^40, and the last term
    // gives negative whole-cent amounts down to -999999.99.
    std::mt19937_64 random(45);
    std::uniform_real_distribution<double> upToTrillion(0, 1.1e12);
    std::uniform_int_distribution<int> exponent(-30, 40);
    for (int i = 0; i < 100000; ++i) {
        amounts << std::bit_cast<double>(random()) << upToTrillion(random)
                << std::ldexp(upToTrillion(random) / 1.1e12, exponent(random))
                << -double(random() % 100000000) / 100;
    }
    return amounts;
}

} // namespace

TEST(moneyText, WritesEveryAmountAsTheLocaleDoes)
{
    // Every differing amount is counted, but only the first ten are reported, each in hexadecimal
    // floating point so the exact double can be told.
    int differing = 0;
    for (double amount : hardAmounts()) {
        const QString expected = localeMoney(amount);
        if (moneyText(amount) != expected && ++differing <= 10)
            ADD_FAILURE() << std::hexfloat << amount << ": " << moneyText(amount).toStdString()
                          << " is not " << expected.toStdString();
    }
    EXPECT_EQ(differing, 0);
}
