#include "core/durationtext.h"
#include "core/keyfilter.h"

#include <gtest/gtest.h>

TEST(KeyFilter, AllowsTheKeysOfEachTypeAndEvent)
{
    struct Case
    {
        int key;
        QVariant type;
        QVariant event;
        bool allowed;
    };
    const Case cases[] = {
        {97, "string", "keypress", true},
        {49, "STRING", 2, false},
        {32, "String", 2, true},
        {46, "DOUBLE", 2, true},
        {46, "INT", 2, false},
        {8, 1, 2, true},
        {13, "Int", "KeyPress", true},
        {45, "DOUBLE", 2, false},
        {57, 2, "KEYPRESS", true},
        {9, "INT", "KEYDOWN", false},
        {9, "STRING", "KEYDOWN", true},
        {100, "INT", 0, true},
        {32, "INT", "KEYUP", false},
        {37, "INT", 1, true},
        {112, "STRING", "keyup", true},
        {96, "STRING", 0, false},
        {190, "DOUBLE", 0, false},
        {46, "DOUBLE", "KEYDOWN", true},
        {9, "DOUBLE", 1, false},
        // a text never matches a number, unknown names refuse everything
        {97, "0", 2, false},
        {97, 0, "2", false},
        {97, "TEXT", 2, false},
        {97, "STRING", "CLICK", false},
        {65, 3, 0, false},
        {65, "STRING", 5, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Type_Check(c.key, c.type, c.event), c.allowed)
            << c.key << " " << c.type.toString().toStdString() << " "
            << c.event.toString().toStdString();
}

TEST(KeyFilter, ChangeCaseRaisesOnlyLowerCaseLetters)
{
    EXPECT_EQ(ChangeCase(122), 90);
    EXPECT_EQ(ChangeCase(97), 65);
    for (int code : {65, 90, 96, 123, 48, 8, 0x00E9})
        EXPECT_EQ(ChangeCase(code), code);
}

TEST(DurationText, MinutesShowAsHoursAndMinutes)
{
    const std::pair<qint64, const char *> cases[] = {{0, "0:00"},
                                                     {5, "0:05"},
                                                     {125, "2:05"},
                                                     {1439, "23:59"},
                                                     {1440, "24:00"},
                                                     {1505, "25:05"},
                                                     {-30, "-0:30"}};
    for (const auto &[minutes, text] : cases)
        EXPECT_EQ(ChangeMinuteInHour(minutes), QLatin1String(text)) << minutes;
}
