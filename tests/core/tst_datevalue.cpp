/*
 * Runs parseDateValue over a table of texts: month-first dates with four-digit years, ISO dates
 * joined to a time by "T" or a single blank, and times in 24-hour or AM/PM form. Accepted rows
 * must give exactly the expected isoText, and rows with an empty expected text must give no value.
 */
#include "core/datevalue.h"

#include <gtest/gtest.h>

namespace {

TEST(DateValue, ReadsMonthFirstAndIsoDatesWithOptionalTimes)
{
    const struct
    {
        const char *text;
        const char *iso; // empty: refused
    } cases[] = {
        {"6/1/2024", "2024-06-01"},
        {"06/01/2024", "2024-06-01"},
        {" 12/31/1999 ", "1999-12-31"},
        {"06/01/2024 16:30", "2024-06-01 16:30:00"},
        {"6/1/2024 4:30:05 PM", "2024-06-01 16:30:05"},
        {"6/1/2024 12:00:00 AM", "2024-06-01 00:00:00"},
        {"2024-06-01", "2024-06-01"},
        {"2024-06-01T07:05:09", "2024-06-01 07:05:09"},
        {"2024-06-01 07:05", "2024-06-01 07:05:00"},
        {"2/30/2024", ""},
        {"13/01/2024", ""},
        {"01.06.2024", ""},
        {"6/1/24", ""},
        {"06/01/2024 25:00", ""},
        {"6/1/2024 13:00 PM", ""},
        {"2024-06-01 #", ""},
        {"06/01/2024 \t 4:30pm", "2024-06-01 16:30:00"},
        {"2024-06-01T7:05 am", "2024-06-01 07:05:00"},
        {"2024-06-01  07:05", ""},
        {"6/1/2024 4:5", ""},
        {"6/1/2024 4:30 PMX", ""},
        {"6/1/20245", ""},
        {"123/1/2024", ""},
        {"2024-6-01", ""},
        {"6/1/2024\u00a04:30", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        const auto value = parseDateValue(QString::fromUtf8(c.text));
        if (*c.iso) {
            // ASSERT ends this row's check before value-> is used on an empty result.
            ASSERT_TRUE(value.has_value()) << c.text;
            EXPECT_EQ(value->isoText(), QLatin1String(c.iso)) << c.text;
        } else {
            EXPECT_FALSE(value.has_value()) << c.text;
        }
    }
}

} // namespace
