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
        KeyCase{"monthOverTwelveIsIgnored", "  /  /    ", "132", "12/  /    ", Section::Day},
        KeyCase{"zeroZeroPassesTheMonthTest", "  /  /    ", "00", "00/  /    ", Section::Day},
        KeyCase{"wholeDate", "  /  /    ", "03152012", "03/15/2012", Section::Month},
        KeyCase{
            "dayLimitIsFebruaryOfALeapYear", "02/  /2012", "<Right>30", "02/03/2012", Section::Day},
        KeyCase{"leapDayIsAccepted", "02/  /2012", "<Right>29", "02/29/2012", Section::Year},
        KeyCase{"blankYearGivesFebruary28", "02/  /    ", "<Right>29", "02/02/    ", Section::Day},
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
        KeyCase{"shortcutKeepsItPending", "  /  /    ", "1t2", "12/04/2013", Section::Day}));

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

TEST(PendingDigitTimer, endsALoneFirstDigitSoTheNextStartsAfresh)
{
    Kalendo field;
    field.setPendingDigitInterval(20);
    QLineEdit *box = textBox(field);

    typeKeys(box, QStringLiteral("1"));
    QTest::qWait(100);
    typeKeys(box, QStringLiteral("2"));
    EXPECT_EQ(field.text(), QStringLiteral("02/  /    "));
    EXPECT_EQ(selectedSection(field), Section::Month);

    typeKeys(box, QStringLiteral("<Left>20"));
    QTest::qWait(100);
    typeKeys(box, QStringLiteral("1"));
    EXPECT_EQ(field.text(), QStringLiteral("02/  /0001"));
    EXPECT_EQ(selectedSection(field), Section::Year);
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

TEST(ClickDuringPendingDigit, takesTheNextDigitAsTheSecondOfTheNewSection)
{
    Kalendo field;
    field.setText(QStringLiteral("03/12/2012"));
    field.show();
    QLineEdit *box = textBox(field);
    typeKeys(box, QStringLiteral("1"));
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, caretPoint(box, 4));

    // The digit completes the day behind the day's second character.
    typeKeys(box, QStringLiteral("2"));

    EXPECT_EQ(field.text(), QStringLiteral("01/22/2012"));
    EXPECT_EQ(selectedSection(field), Section::Year);
}

} // namespace
