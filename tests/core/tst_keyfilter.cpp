/*
 * Checks four small helpers, each against a table of rows that names its input on failure.
 * Type_Check decides from a key code, a field type and a key event whether a key is let through.
 * ChangeCase raises letter codes, and ChangeMinuteInHour writes minutes as hours and minutes. The
 * Typing rules say why a number box refuses a text, either while it is typed or when it is left,
 * and build the other messages boxes show.
 */
#include "core/durationtext.h"
#include "core/keyfilter.h"
#include "core/typingrules.h"

#include <gtest/gtest.h>

TEST(KeyFilter, AllowsTheKeysOfEachTypeAndEvent)
{
    // Type and event are variants because rows pass each either as a name, in any letter case, or
    // as a number; a number written as text such as "0" or "2", and unknown names or numbers such
    // as "TEXT", "CLICK", 3 or 5, refuse every key.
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
    // Only 97 to 122 are raised, by 32 (122 gives 90); the codes just outside that span, capitals,
    // a digit, code 8 and 0x00E9 come back unchanged.
    for (int code : {65, 90, 96, 123, 48, 8, 0x00E9})
        EXPECT_EQ(ChangeCase(code), code);
}

TEST(DurationText, MinutesShowAsHoursAndMinutes)
{
    // Hours do not wrap at a day: 1505 minutes is 25 hours and 5 minutes, "25:05". Minutes take
    // two digits, and a negative count gets a leading minus, so -30 gives "-0:30".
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

// What a number box holds while it is typed, and what it cannot be left with: one row per text
// as people type it, slips and separators among them.
TEST(TypingRules, NumberBoxesTakeNumbersOfTheirFormOnly)
{
    // digits caps the digits, counted before the point once decimals are allowed, and decimals
    // caps those after it. negative lets a minus in and money a dollar sign. length caps the whole
    // text, so amount refuses the 13-character "1234567890.12" even though its digits fit.
    const NumberForm count{.digits = 9};
    const NumberForm days{.digits = 2};
    const NumberForm price{.digits = 5, .decimals = 2};
    const NumberForm money{.digits = 10, .decimals = 2, .negative = true, .money = true};
    const NumberForm amount{.digits = 12, .decimals = 11, .money = true, .length = 12};
    const QString whole = "This field takes a whole number.";
    const QString number = "This field takes a number.";
    const QString negative = "This field takes no negative numbers.";
    const QString thousands = "This field takes commas only between thousands.";
    const QString pointAndThousands =
        "This field takes a point before the decimals and commas only between thousands.";
    struct Case
    {
        NumberForm form;
        QString text;
        QString typing;  // said while typing; empty: held
        QString leaving; // said when left with it
    };
    // Commas must fall between groups of three. "12,5000" and "1234,5" break that at once, while
    // "12,50" may still grow into "12,500" and is only refused when the box is left with it.
    const Case cases[] = {
        {count, "", "", ""},
        {count, "1234", "", ""},
        {count, "1234.", whole, ""},
        {count, "3,600", "", ""},
        {count, "123,456,789", "", ""},
        {count, "12,", "", thousands},
        {count, "12,50", "", thousands},
        {count, "12,500", "", ""},
        {count, "12,5000", thousands, ""},
        {count, "1234,5", thousands, ""},
        {count, ",5", thousands, ""},
        {count, "1,,5", thousands, ""},
        {count, "-", negative, ""},
        {count, "13-", negative, ""},
        {count, "1234567890", "This field takes up to 9 digits.", ""},
        {count, "1 2", whole, ""},
        {count, "$5", whole, ""},
        {days, "36", "", ""},
        {days, "360", "This field takes up to 2 digits.", ""},
        {{.digits = 1}, "12", "This field takes up to 1 digit.", ""},
        {price, "2.5", "", ""},
        {price, "12,50", "", pointAndThousands},
        {price, "12,50.", pointAndThousands, ""},
        {price, "1.45,", pointAndThousands, ""},
        {price, "1.450", "This field takes up to 2 decimals.", ""},
        {price, "1.4.", number, ""},
        {price, "3.456", "This field takes up to 2 decimals.", ""},
        {{.digits = 5, .decimals = 1}, "3.45", "This field takes up to 1 decimal.", ""},
        {price, "123456", "This field takes up to 5 digits before the point.", ""},
        {price, "-5", negative, ""},
        {price, "5.-", negative, ""},
        {price, "a", number, ""},
        {money, "$1,450.00", "", ""},
        {money, "-$3.50", "", ""},
        {money, "$-3.50", "", ""},
        {money, "--3", number, ""},
        {money, "$$3", number, ""},
        {money, "3$", number, ""},
        {money, "1,450.005", "This field takes up to 2 decimals.", ""},
        {amount, "123456789012", "", ""},
        {amount, "1234567890.12", "This field takes up to 12 characters.", ""},
        {amount, "-1", negative, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Typing::numberRefusal(c.form, c.text).toStdString(), c.typing.toStdString())
            << c.text.toStdString();
        // A text refused while typing is never checked on leaving. Every other text must also pass
        // leftNumberRefusal, which catches texts like "12," that may still be finished but cannot
        // be left as they are.
        if (c.typing.isEmpty()) {
            EXPECT_EQ(Typing::leftNumberRefusal(c.form, c.text).toStdString(),
                      c.leaving.toStdString())
                << c.text.toStdString();
        }
    }
    // plainNumber trims blanks and drops the dollar sign and commas, keeping the minus and the
    // decimals.
    EXPECT_EQ(Typing::plainNumber(" -$1,450.00 "), "-1450.00");
    EXPECT_EQ(Typing::plainNumber("3,600"), "3600");
}

TEST(TypingRules, OneTableOfWhatBoxesSay)
{
    EXPECT_EQ(Typing::tooLong(35), "This field takes up to 35 characters.");
    EXPECT_EQ(Typing::charactersOnly(false, true, false), "This field takes digits only.");
    EXPECT_EQ(Typing::charactersOnly(true, true, false),
              "This field takes letters, digits and blanks only.");
    EXPECT_EQ(Typing::charactersOnly(true, true, true),
              "This field takes letters, digits, points and blanks only.");
    // Zero decimals says "whole number"; otherwise the decimal count is added, with "decimal"
    // singular for one.
    EXPECT_EQ(Typing::rangeRefusal(0, 23, 0), "This field takes a whole number from 0 to 23.");
    EXPECT_EQ(Typing::rangeRefusal(4, 72, 1),
              "This field takes a number from 4 to 72 with up to 1 decimal.");
    EXPECT_EQ(Typing::numberListRefusal(true),
              "This field takes numbers separated by commas, and ranges with a dash (1,3-5).");
}
