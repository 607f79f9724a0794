#include "kalendotesting.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QDate Today(2013, 1, 4);

struct KeyCase
{
    const char *name;
    const char *start;
    const char *keys;
    const char *text;
    Section selected;
};

void PrintTo(const KeyCase &c, std::ostream *stream)
{
    *stream << c.name;
}

// Every case starts on a new field holding `start`, with the month current.
class Keys : public ::testing::TestWithParam<KeyCase>
{
protected:
    FixedToday m_today{Today};
    Kalendo m_field;
};

TEST_P(Keys, editTheCurrentSectionAndSelectIt)
{
    const KeyCase &c = GetParam();
    m_field.setText(QString::fromLatin1(c.start));
    typeKeys(textBox(m_field), QString::fromLatin1(c.keys));
    EXPECT_EQ(m_field.text(), QString::fromLatin1(c.text));
    EXPECT_EQ(selectedSection(m_field), c.selected);
}

INSTANTIATE_TEST_SUITE_P(
    Digits,
    Keys,
    ::testing::Values(
        KeyCase{"firstDigitWaitsBehindAZero", "  /  /    ", "1", "01/  /    ", Section::Month},
        KeyCase{"secondDigitCompletesAndMovesOn", "  /  /    ", "12", "12/  /    ", Section::Day},
        KeyCase{"monthOverTwelveStandsAsTyped", "  /  /    ", "13", "13/  /    ", Section::Day},
        KeyCase{"zeroZeroPassesTheMonthTest", "  /  /    ", "00", "00/  /    ", Section::Day},
        KeyCase{"wholeDate", "  /  /    ", "03152012", "03/15/2012", Section::Month},
        KeyCase{
            "dayPastTheMonthStandsAsTyped", "02/  /2012", "<Right>30", "02/30/2012", Section::Year},
        KeyCase{"leapDayIsAccepted", "02/  /2012", "<Right>29", "02/29/2012", Section::Year},
        KeyCase{"blankYearTakesFebruary29", "02/  /    ", "<Right>29", "02/29/    ", Section::Year},
        KeyCase{"yearDigitsShiftInFromTheRight",
                "  /  /    ",
                "<Left>201",
                "  /  /0201",
                Section::Year},
        KeyCase{"fourthYearDigitCompletesTheYear",
                "  /  /    ",
                "<Left>2012",
                "  /  /2012",
                Section::Month},
        KeyCase{"digitsOverwriteADate", "03/15/2012", "1<Right>", "01/15/2012", Section::Day},
        KeyCase{"shapelessTextIsEditedAsTheMask", "next week", "1", "01/  /    ", Section::Month}));

INSTANTIATE_TEST_SUITE_P(
    PendingDigit,
    Keys,
    ::testing::Values(
        KeyCase{"rightEndsThePendingEntry", "  /  /    ", "1<Right>5", "01/05/    ", Section::Day},
        KeyCase{"leftAndRightEndIt", "  /  /    ", "1<Right><Left>2", "02/  /    ", Section::Month},
        KeyCase{"upKeepsItPending", "  /  /    ", "0<Up>2", "12/  /    ", Section::Day},
        KeyCase{"shortcutKeepsItPending", "  /  /    ", "1t2", "12/04/2013", Section::Day},
        KeyCase{"slashEndsItAsRightDoes", "  /  /    ", "1/", "01/  /    ", Section::Day},
        KeyCase{"slashAfterACompletedSectionEndsThatOne",
                "  /  /    ",
                "12/",
                "12/  /    ",
                Section::Day},
        KeyCase{"dashAndPointAreSeparatorsToo", "  /  /    ", "1-2.", "01/02/    ", Section::Year},
        KeyCase{"slashEndsAShortYear", "  /  /    ", "<Left>26/", "  /  /0026", Section::Month},
        KeyCase{"deleteEndsIt", "  /  /    ", "1<Del>2", "02/  /    ", Section::Month}));

// Dates as people type them, into an empty field and over a date: one or two digits a section,
// with or without separators, slips included. Each gives the date typed or a text that is no
// date (a day past the month's end, month 13), never another date; a two-digit year stays the
// two digits it is (year 26), which the container refuses.
INSTANTIATE_TEST_SUITE_P(
    AsPeopleTypeThem,
    Keys,
    ::testing::Values(
        KeyCase{"oneDigitSectionsIntoAnEmptyField",
                "  /  /    ",
                "1/15/2025",
                "01/15/2025",
                Section::Month},
        KeyCase{
            "oneDigitSectionsOverADate", "03/05/2012", "1/15/2025", "01/15/2025", Section::Month},
        KeyCase{"oneDigitMonthOverADate", "03/05/2012", "7/14/2024", "07/14/2024", Section::Month},
        KeyCase{"oneDigitDayOverADate", "03/05/2012", "12/5/2024", "12/05/2024", Section::Month},
        KeyCase{"leadingZeros", "03/05/2012", "01/05/2024", "01/05/2024", Section::Month},
        KeyCase{"noSeparators", "03/05/2012", "11302024", "11/30/2024", Section::Month},
        KeyCase{"dashes", "  /  /    ", "7-4-2024", "07/04/2024", Section::Month},
        KeyCase{"points", "03/05/2012", "12.1.2024", "12/01/2024", Section::Month},
        KeyCase{"aDoubledSlash", "  /  /    ", "1//15/2025", "01/15/2025", Section::Month},
        KeyCase{"monthAndDayKeepTheYear", "03/05/2012", "4/1/", "04/01/2012", Section::Year},
        KeyCase{"theMonthAloneKeepsTheRest", "03/05/2012", "11", "11/05/2012", Section::Day},
        KeyCase{"leapDay", "03/05/2012", "2/29/2024", "02/29/2024", Section::Month},
        KeyCase{"leapDayOfAYearWithout", "03/05/2012", "2/29/2025", "02/29/2025", Section::Month},
        KeyCase{"dayPastTheMonth", "03/05/2012", "02/30/2025", "02/30/2025", Section::Month},
        KeyCase{"monthThirteen", "03/05/2012", "13/1/2025", "13/01/2025", Section::Month},
        KeyCase{"monthZero", "  /  /    ", "00/15/2025", "00/15/2025", Section::Month},
        KeyCase{"twoDigitYearOverADate", "03/05/2012", "3/9/26", "03/09/0026", Section::Year},
        KeyCase{
            "twoDigitYearIntoAnEmptyField", "  /  /    ", "3/9/26", "03/09/0026", Section::Year}));

INSTANTIATE_TEST_SUITE_P(
    Moving,
    Keys,
    ::testing::Values(
        KeyCase{"leftFromMonthSelectsYear", "03/15/2012", "<Left>", "03/15/2012", Section::Year},
        KeyCase{"leftTwice", "03/15/2012", "<Left><Left>", "03/15/2012", Section::Day},
        KeyCase{"rightFromYearSelectsMonth",
                "03/15/2012",
                "<Right><Right><Right>",
                "03/15/2012",
                Section::Month}));

INSTANTIATE_TEST_SUITE_P(
    Stepping,
    Keys,
    ::testing::Values(
        KeyCase{"upStepsTheMonth", "12/15/2012", "<Up>", "01/15/2012", Section::Month},
        KeyCase{"downStepsTheDay", "03/01/2012", "<Right><Down>", "03/31/2012", Section::Day},
        KeyCase{"keypadPlusStepsTheYear", "03/15/2012", "<Left><KP+>", "03/15/2013", Section::Year},
        KeyCase{"keypadMinusStepsTheMonth", "03/15/2012", "<KP->", "02/15/2012", Section::Month}));

INSTANTIATE_TEST_SUITE_P(
    Delete,
    Keys,
    ::testing::Values(
        KeyCase{"blanksTheDay", "03/15/2012", "<Right><Del>", "03/  /2012", Section::Day},
        KeyCase{"blanksTheYear", "03/15/2012", "<Left><Del>", "03/15/    ", Section::Year},
        KeyCase{"turnsAnEmptyTextIntoTheMask", "", "<Del>", "  /  /    ", Section::Month}));

INSTANTIATE_TEST_SUITE_P(
    LetterShortcuts,
    Keys,
    ::testing::Values(
        KeyCase{"today", "03/15/2012", "t", "01/04/2013", Section::Month},
        KeyCase{"firstOfMonth", "03/15/2012", "M", "03/01/2012", Section::Month},
        KeyCase{"lastOfMonth", "03/15/2012", "h", "03/31/2012", Section::Month},
        KeyCase{"firstOfYear", "03/15/2012", "y", "01/01/2012", Section::Month},
        KeyCase{"lastOfYear", "03/15/2012", "R", "12/31/2012", Section::Month},
        KeyCase{"leapFebruary2000", "02/10/2000", "h", "02/29/2000", Section::Month},
        KeyCase{"february2100", "02/10/2100", "H", "02/28/2100", Section::Month},
        KeyCase{"leapFebruary2012", "02/10/2012", "h", "02/29/2012", Section::Month},
        KeyCase{"emptyFieldWorksFromToday", "  /  /    ", "h", "01/31/2013", Section::Month},
        KeyCase{"invalidDateWorksFromToday", "02/30/2012", "r", "12/31/2013", Section::Month},
        KeyCase{"keepsTheCurrentSection", "03/15/2012", "<Right>y", "01/01/2012", Section::Day}));

INSTANTIATE_TEST_SUITE_P(
    KeysThatChangeNothing,
    Keys,
    ::testing::Values(
        KeyCase{"otherCharacters", "03/15/2012", "a/ x", "03/15/2012", Section::Month},
        KeyCase{"editingKeys", "03/15/2012", "<BS><Home><End><PgUp>", "03/15/2012", Section::Month},
        KeyCase{"mainKeyboardPlusAndMinus", "03/15/2012", "+-", "03/15/2012", Section::Month},
        KeyCase{"controlLetter", "03/15/2012", "<Ctrl+T>", "03/15/2012", Section::Month}));

// Locked and disabled fields keep their text against every key; a locked one still lets the
// user move between sections.
TEST(LockedAndDisabledFields, refuseEveryKeyEdit)
{
    const QString keys = QStringLiteral("1t<Up><KP+><Del>2");
    Kalendo locked;
    locked.setText(QStringLiteral("03/15/2012"));
    locked.setLocked(true);
    Kalendo disabled;
    disabled.setText(QStringLiteral("03/15/2012"));
    disabled.setEnabled(false);
    QSignalSpy lockedChanges(&locked, &Kalendo::Change);
    QSignalSpy disabledChanges(&disabled, &Kalendo::Change);

    typeKeys(textBox(locked), keys + QStringLiteral("<Right>") + keys);
    typeKeys(textBox(disabled), keys);

    EXPECT_EQ(locked.text(), QStringLiteral("03/15/2012"));
    EXPECT_EQ(selectedSection(locked), Section::Day);
    EXPECT_EQ(disabled.text(), QStringLiteral("03/15/2012"));
    EXPECT_EQ(lockedChanges.count() + disabledChanges.count(), 0);

    // The container still writes the text of either.
    locked.setText(QStringLiteral("4/1/2012"));
    disabled.setText(QStringLiteral("4/1/2012"));
    EXPECT_EQ(locked.text(), QStringLiteral("04/01/2012"));
    EXPECT_EQ(disabled.text(), QStringLiteral("04/01/2012"));
}

// A pause between the digits of a section, longer than the interval a lone digit once waited,
// changes nothing: each digit waits for its partner.
TEST(PendingDigitTimer, aPauseBetweenDigitsChangesNothing)
{
    Kalendo field;
    field.setPendingDigitInterval(1);
    QLineEdit *box = textBox(field);
    const auto pause = [] {
        QTest::qWait(20);
    };

    for (const char *digits : {"1", "2", "3", "1", "2", "0", "2", "5"}) {
        typeKeys(box, QString::fromLatin1(digits));
        pause();
    }

    EXPECT_EQ(field.text(), QStringLiteral("12/31/2025"));
    EXPECT_EQ(selectedSection(field), Section::Month);
    EXPECT_EQ(field.pendingDigitInterval(), 1) << "kept for containers that set it";
}

TEST(PendingDigitTimer, waitsLongEnoughForTheSecondDigitByDefault)
{
    Kalendo field;
    typeKeys(textBox(field), QStringLiteral("1"));
    QTest::qWait(300);
    typeKeys(textBox(field), QStringLiteral("1"));
    EXPECT_EQ(field.text(), QStringLiteral("11/  /    "));
}

// A click chooses the section around the caret position it lands on.
class ClickAtCaret : public ::testing::TestWithParam<std::pair<int, Section>>
{
};

TEST_P(ClickAtCaret, selectsTheSectionAroundIt)
{
    const auto [position, section] = GetParam();
    Kalendo field;
    field.setText(QStringLiteral("03/15/2012"));
    field.show();
    QLineEdit *box = textBox(field);
    const QPoint point = caretPoint(box, position);

    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, point);

    EXPECT_EQ(selectedSection(field), section) << "caret " << position;
    EXPECT_EQ(field.text(), QStringLiteral("03/15/2012"));
}

INSTANTIATE_TEST_SUITE_P(Positions,
                         ClickAtCaret,
                         ::testing::Values(std::pair{0, Section::Month},
                                           std::pair{2, Section::Month},
                                           std::pair{3, Section::Day},
                                           std::pair{5, Section::Day},
                                           std::pair{6, Section::Year},
                                           std::pair{10, Section::Year}));

// A whole date typed after a click anywhere in the field's text box lands section by section,
// also after a click in the blank right of the text of a field that its container made wide.
class TypingAfterAClick : public ::testing::TestWithParam<std::pair<const char *, double>>
{
};

TEST_P(TypingAfterAClick, storesTheDateAsTyped)
{
    const auto [where, share] = GetParam();
    Kalendo field;
    field.setText(QStringLiteral("12/03/2020"));
    field.resize(700, field.sizeHint().height());
    field.show();
    QLineEdit *box = textBox(field);
    const QPoint point(int(box->width() * share), box->height() / 2);

    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, point);
    typeKeys(box, QStringLiteral("03/14/2022"));

    EXPECT_EQ(field.text(), QStringLiteral("03/14/2022")) << where;
}

INSTANTIATE_TEST_SUITE_P(Points,
                         TypingAfterAClick,
                         ::testing::Values(std::pair{"on the month", 0.005},
                                           std::pair{"in the blank after the text", 0.97}));

// With the whole text selected (as after a refused date, which selects it for correction), a
// typed date starts at the month, whichever section was selected and half typed before.
TEST(WholeTextSelected, typingStartsANewDateAtTheMonth)
{
    Kalendo field;
    field.setText(QStringLiteral("03/12/2012"));
    field.show();
    QLineEdit *box = textBox(field);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, caretPoint(box, 4));
    typeKeys(box, QStringLiteral("1"));
    box->selectAll();

    typeKeys(box, QStringLiteral("04/02/2027"));

    EXPECT_EQ(field.text(), QStringLiteral("04/02/2027"));
}

// A click on another section ends the digit waiting as an arrow does: the next digit starts the
// clicked section.
TEST(ClickDuringPendingDigit, startsTheClickedSectionAfresh)
{
    Kalendo field;
    field.setText(QStringLiteral("03/12/2012"));
    field.show();
    QLineEdit *box = textBox(field);
    typeKeys(box, QStringLiteral("1"));
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, caretPoint(box, 4));

    typeKeys(box, QStringLiteral("2"));

    EXPECT_EQ(field.text(), QStringLiteral("01/02/2012"));
    EXPECT_EQ(selectedSection(field), Section::Day);
}

} // namespace
