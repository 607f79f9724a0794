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

// A digit or a separator starts an entry that replaces the whole text and shows the characters as
// typed, never moving on from section to section. Enter ends it: a date typed is written as
// "MM/dd/yyyy" with the month selected; anything else stays as typed, wholly selected, as no date.
INSTANTIATE_TEST_SUITE_P(
    Digits,
    Keys,
    ::testing::Values(
        KeyCase{"aLoneDigitStaysAsTyped", "  /  /    ", "1<Enter>", "1", Section::Whole},
        KeyCase{"aMonthAloneIsNoDate", "  /  /    ", "12<Enter>", "12", Section::Whole},
        KeyCase{"monthOverTwelveStandsAsTyped", "  /  /    ", "13<Enter>", "13", Section::Whole},
        KeyCase{"zeroZeroStandsAsTyped", "  /  /    ", "00<Enter>", "00", Section::Whole},
        KeyCase{"wholeDate", "  /  /    ", "03152012<Enter>", "03/15/2012", Section::Month},
        KeyCase{"dayPastTheMonthStandsAsTyped",
                "02/  /2012",
                "<Right>02/30/2012<Enter>",
                "02/30/2012",
                Section::Whole},
        KeyCase{"leapDayIsAccepted",
                "02/  /2012",
                "<Right>2/29/2012<Enter>",
                "02/29/2012",
                Section::Month},
        KeyCase{
            "february29WithoutAYear", "02/  /    ", "<Right>2/29<Enter>", "2/29", Section::Whole},
        KeyCase{"yearDigitsStayAsTyped", "  /  /    ", "<Left>201<Enter>", "201", Section::Whole},
        KeyCase{"aFifthYearDigitNeverMovesOnToTheMonth",
                "  /  /    ",
                "<Left>1/15/20255<Enter>",
                "1/15/20255",
                Section::Whole},
        KeyCase{"aDigitOverADateIsTheMonth",
                "03/15/2012",
                "1<Right><Enter>",
                "01/15/2012",
                Section::Month},
        KeyCase{
            "aDateReplacesAnyText", "next week", "1/2/2013<Enter>", "01/02/2013", Section::Month}));

// Within an entry the caret keys move as in a text box and every character typed is kept.
INSTANTIATE_TEST_SUITE_P(
    InAnEntry,
    Keys,
    ::testing::Values(
        KeyCase{"rightAtTheEndTypesOn", "  /  /    ", "1<Right>5<Enter>", "15", Section::Whole},
        KeyCase{
            "leftMovesTheCaretBack", "  /  /    ", "1<Right><Left>2<Enter>", "21", Section::Whole},
        KeyCase{"upEndsTheEntry", "  /  /    ", "0<Up>2<Enter>", "2", Section::Whole},
        KeyCase{"aLetterIsKept", "  /  /    ", "1t2<Enter>", "1t2", Section::Whole},
        KeyCase{"aTrailingSlashIsNoDate", "  /  /    ", "1/<Enter>", "1/", Section::Whole},
        KeyCase{
            "monthAndDayAloneAreNoDate", "  /  /    ", "12/31/<Enter>", "12/31/", Section::Whole},
        KeyCase{"mixedSeparatorsAreNoDate",
                "  /  /    ",
                "1-2.2024<Enter>",
                "1-2.2024",
                Section::Whole},
        KeyCase{"aShortYearAloneIsNoDate", "  /  /    ", "<Left>26/<Enter>", "26/", Section::Whole},
        KeyCase{
            "deleteAtTheEndRemovesNothing", "  /  /    ", "1<Del>2<Enter>", "12", Section::Whole}));

// Dates as people type them, into an empty field and over a date: one or two digits a section,
// with or without separators, slips included. Each gives the date typed or stays as typed (a day
// past the month's end, month 13, a two-digit year), which the container refuses; never another
// date.
INSTANTIATE_TEST_SUITE_P(
    AsPeopleTypeThem,
    Keys,
    ::testing::Values(
        KeyCase{"oneDigitSectionsIntoAnEmptyField",
                "  /  /    ",
                "1/15/2025<Enter>",
                "01/15/2025",
                Section::Month},
        KeyCase{"oneDigitSectionsOverADate",
                "03/05/2012",
                "1/15/2025<Enter>",
                "01/15/2025",
                Section::Month},
        KeyCase{"oneDigitMonthOverADate",
                "03/05/2012",
                "7/14/2024<Enter>",
                "07/14/2024",
                Section::Month},
        KeyCase{
            "oneDigitDayOverADate", "03/05/2012", "12/5/2024<Enter>", "12/05/2024", Section::Month},
        KeyCase{"leadingZeros", "03/05/2012", "01/05/2024<Enter>", "01/05/2024", Section::Month},
        KeyCase{"noSeparators", "03/05/2012", "11302024<Enter>", "11/30/2024", Section::Month},
        KeyCase{"dashes", "  /  /    ", "7-4-2024<Enter>", "07/04/2024", Section::Month},
        KeyCase{"points", "03/05/2012", "12.1.2024<Enter>", "12/01/2024", Section::Month},
        KeyCase{"aDoubledSlash", "  /  /    ", "1//15/2025<Enter>", "1//15/2025", Section::Whole},
        KeyCase{"monthAndDayDoNotKeepTheYear", "03/05/2012", "4/1/<Enter>", "4/1/", Section::Whole},
        KeyCase{"theMonthAloneKeepsTheRest", "03/05/2012", "11<Enter>", "11/05/2012", Section::Day},
        KeyCase{"leapDay", "03/05/2012", "2/29/2024<Enter>", "02/29/2024", Section::Month},
        KeyCase{
            "leapDayOfAYearWithout", "03/05/2012", "2/29/2025<Enter>", "2/29/2025", Section::Whole},
        KeyCase{"dayPastTheMonth", "03/05/2012", "02/30/2025<Enter>", "02/30/2025", Section::Whole},
        KeyCase{"monthThirteen", "03/05/2012", "13/1/2025<Enter>", "13/1/2025", Section::Whole},
        KeyCase{"monthZero", "  /  /    ", "00/15/2025<Enter>", "00/15/2025", Section::Whole},
        KeyCase{"twoDigitYearOverADate", "03/05/2012", "3/9/26<Enter>", "3/9/26", Section::Whole},
        KeyCase{"twoDigitYearIntoAnEmptyField",
                "  /  /    ",
                "3/9/26<Enter>",
                "3/9/26",
                Section::Whole}));

// Digits typed into the section selected that make no whole date are that section's value, the
// next section current once it has its last digit; digits no date can hold there stay as typed,
// and a separator over a date changes nothing.
INSTANTIATE_TEST_SUITE_P(
    IntoOneSection,
    Keys,
    ::testing::Values(
        KeyCase{"theDay", "03/10/2026", "<Right>15<Enter>", "03/15/2026", Section::Year},
        KeyCase{"aOneDigitDay", "03/10/2026", "<Right>5<Enter>", "03/05/2026", Section::Day},
        KeyCase{"theYear", "03/10/2026", "<Left>2012<Enter>", "03/10/2012", Section::Month},
        KeyCase{"upAfterTheYearStepsTheMonth",
                "03/10/2026",
                "<Left>2012<Up>",
                "04/10/2012",
                Section::Month},
        KeyCase{
            "theDayAndTheYear", "03/10/2026", "<Right>152027<Enter>", "03/15/2027", Section::Month},
        KeyCase{"theMonth", "03/10/2026", "12<Enter>", "12/10/2026", Section::Day},
        KeyCase{"aBlankedDay", "03/10/2026", "<Right><Del>15<Enter>", "03/15/2026", Section::Year},
        KeyCase{
            "aCorrectedDay", "03/10/2026", "<Right>155<BS><Enter>", "03/15/2026", Section::Year},
        KeyCase{"aDayPastTheMonth", "02/10/2026", "<Right>29<Enter>", "29", Section::Whole},
        KeyCase{"monthThirteen", "03/10/2026", "13<Enter>", "13", Section::Whole},
        KeyCase{"aTwoDigitYear", "03/10/2026", "<Left>26<Enter>", "26", Section::Whole},
        KeyCase{"aFifthYearDigit", "03/10/2026", "<Left>20255<Enter>", "20255", Section::Whole},
        KeyCase{"aSlashChangesNothing", "03/10/2026", "<Right>/", "03/10/2026", Section::Day},
        KeyCase{"aMinusChangesNothing", "03/10/2026", "-", "03/10/2026", Section::Month},
        KeyCase{"aPointChangesNothing", "03/10/2026", "<Left>.", "03/10/2026", Section::Year},
        KeyCase{"digitsGoOnAfterASlash",
                "03/10/2026",
                "<Right>/15<Enter>",
                "03/15/2026",
                Section::Year}));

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
        KeyCase{"keypadMinusStepsTheMonth", "03/15/2012", "<KP->", "02/15/2012", Section::Month},
        KeyCase{"upAfterAnEntryStepsTheDateTyped",
                "03/15/2012",
                "1/15/2025<Up>",
                "02/15/2025",
                Section::Month},
        KeyCase{"downAfterAnEntryOfNoDateStepsNothing",
                "03/15/2012",
                "1/15/20255<Down>",
                "1/15/20255",
                Section::Whole}));

INSTANTIATE_TEST_SUITE_P(
    Delete,
    Keys,
    ::testing::Values(
        KeyCase{"blanksTheDay", "03/15/2012", "<Right><Del>", "03/  /2012", Section::Day},
        KeyCase{"blanksTheYear", "03/15/2012", "<Left><Del>", "03/15/    ", Section::Year},
        KeyCase{"turnsAnEmptyTextIntoTheMask", "", "<Del>", "  /  /    ", Section::Month},
        KeyCase{
            "selectAllSelectsTheWholeText", "03/15/2012", "<Ctrl+A>", "03/15/2012", Section::Whole},
        KeyCase{"anArrowSelectsASectionAgain",
                "03/15/2012",
                "<Ctrl+A><Right><Del>",
                "03/  /2012",
                Section::Day}));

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
        KeyCase{"otherCharacters", "03/15/2012", "a x", "03/15/2012", Section::Month},
        KeyCase{"pageAndLineKeys", "03/15/2012", "<Home><End><PgUp>", "03/15/2012", Section::Month},
        KeyCase{"mainKeyboardPlus", "03/15/2012", "+", "03/15/2012", Section::Month},
        KeyCase{"controlLetter", "03/15/2012", "<Ctrl+T>", "03/15/2012", Section::Month}));

// Locked and disabled fields keep their text against every key; a locked one still lets the
// user move between sections and select the whole text.
TEST(LockedAndDisabledFields, refuseEveryKeyEdit)
{
    const QString keys = QStringLiteral("1t<Up><KP+><Del><BS>/2");
    Kalendo locked;
    locked.setText(QStringLiteral("03/15/2012"));
    locked.setLocked(true);
    Kalendo disabled;
    disabled.setText(QStringLiteral("03/15/2012"));
    disabled.setEnabled(false);
    QSignalSpy lockedChanges(&locked, &Kalendo::Change);
    QSignalSpy disabledChanges(&disabled, &Kalendo::Change);

    typeKeys(textBox(locked), keys + QStringLiteral("<Ctrl+A><Del><Right>") + keys);
    typeKeys(textBox(disabled), keys + QStringLiteral("<Ctrl+A><Del>"));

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

// A pause between the digits, longer than the interval a lone digit once waited, changes nothing:
// the entry takes the digits as typed, however slowly.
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
    typeKeys(box, QStringLiteral("<Enter>"));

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
    EXPECT_EQ(textBox(field)->text(), QStringLiteral("11"));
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

// A click during an entry places the caret in it, as in any text box, and the entry goes on.
TEST(ClickDuringAnEntry, placesTheCaretInIt)
{
    Kalendo field;
    field.setText(QStringLiteral("03/12/2012"));
    field.show();
    QLineEdit *box = textBox(field);
    const QPoint start = caretPoint(box, 0);
    typeKeys(box, QStringLiteral("1/12/2012"));
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, start);

    typeKeys(box, QStringLiteral("1<Enter>"));

    EXPECT_EQ(field.text(), QStringLiteral("11/12/2012"));
    EXPECT_EQ(selectedSection(field), Section::Month);
}

} // namespace
