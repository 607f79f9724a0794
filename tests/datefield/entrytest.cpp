#include "kalendotesting.h"

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

const char *const Mask = "  /  /    ";

// Where the click into the field landed before the typing.
enum class Click { Month, Day, Year, PastTheText };
// How the field is left after the typing.
enum class Leave { Tab, Enter };

struct TypingCase
{
    const char *name;
    Click click;
    const char *keys;
    Leave leave;
    const char *text;
};

void PrintTo(const TypingCase &c, std::ostream *stream)
{
    *stream << c.name;
}

// A dialog holding a date field made wide by its container, between a button before it and the
// default button after it; the focus starts on the first button. The field holds 12/03/2020.
class TypedIntoAField : public ::testing::TestWithParam<TypingCase>
{
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&m_dialog);
        layout->addWidget(m_before);
        layout->addWidget(m_field);
        layout->addWidget(m_ok);
        m_field->setFixedWidth(m_field->sizeHint().width() * 2);
        m_field->setText(QStringLiteral("12/03/2020"));
        m_ok->setDefault(true);
        QObject::connect(m_ok, &QPushButton::clicked, &m_dialog, &QDialog::accept);
        m_dialog.show();
        m_dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_dialog));
        m_before->setFocus();
    }

    QPoint clickPoint(QLineEdit *box, Click click) const
    {
        switch (click) {
        case Click::Month:
            return caretPoint(box, 1);
        case Click::Day:
            return caretPoint(box, 4);
        case Click::Year:
            return caretPoint(box, 8);
        default:
            return {box->width() - 4, box->height() / 2};
        }
    }

    void leave(QLineEdit *box, Leave how)
    {
        if (how == Leave::Tab) {
            QTest::keyClick(box, Qt::Key_Tab);
            EXPECT_TRUE(m_ok->hasFocus());
        } else {
            QTest::keyClick(box, Qt::Key_Return);
            EXPECT_EQ(m_dialog.result(), QDialog::Accepted);
        }
    }

    QDialog m_dialog;
    QPushButton *m_before = new QPushButton(QStringLiteral("Before"), &m_dialog);
    Kalendo *m_field = new Kalendo(&m_dialog);
    QPushButton *m_ok = new QPushButton(QStringLiteral("OK"), &m_dialog);
};

// Typed as a fast typist types, after a click anywhere in the field: what is typed is read as the
// whole date when the field is left, or stays as typed (no date, which the container refuses),
// never another date.
TEST_P(TypedIntoAField, endsAsTheDateTypedOrAsTyped)
{
    const TypingCase &c = GetParam();
    QLineEdit *box = textBox(*m_field);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, clickPoint(box, c.click));
    typeKeys(box, QString::fromLatin1(c.keys));
    leave(box, c.leave);
    EXPECT_EQ(m_field->text(), QString::fromLatin1(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Dates,
    TypedIntoAField,
    ::testing::Values(
        TypingCase{"afterAClickOnTheMonth", Click::Month, "1/15/2025", Leave::Tab, "01/15/2025"},
        TypingCase{"afterAClickOnTheDay", Click::Day, "1/15/2025", Leave::Tab, "01/15/2025"},
        TypingCase{"afterAClickOnTheYear", Click::Year, "1/15/2025", Leave::Enter, "01/15/2025"},
        TypingCase{
            "afterAClickPastTheText", Click::PastTheText, "1/15/2025", Leave::Tab, "01/15/2025"},
        TypingCase{"eightDigits", Click::Year, "11302024", Leave::Tab, "11/30/2024"},
        TypingCase{"dashes", Click::Day, "7-4-2024", Leave::Enter, "07/04/2024"},
        TypingCase{"leadingZeros", Click::Year, "02/29/2024", Leave::Tab, "02/29/2024"}));

INSTANTIATE_TEST_SUITE_P(
    Slips,
    TypedIntoAField,
    ::testing::Values(
        TypingCase{"lastYearDigitTwice", Click::Month, "1/15/20255", Leave::Tab, "1/15/20255"},
        TypingCase{
            "lastYearDigitTwiceThenEnter", Click::Year, "1/15/20266", Leave::Enter, "1/15/20266"},
        TypingCase{"twoDigitYear", Click::Month, "3/9/26", Leave::Tab, "3/9/26"},
        TypingCase{"twoKindsOfSeparator", Click::Month, "1/15-2025", Leave::Tab, "1/15-2025"},
        TypingCase{"aBlank", Click::Year, "1/15/2025 ", Leave::Tab, "1/15/2025 "},
        TypingCase{"aLetter", Click::Month, "1/15/202x", Leave::Tab, "1/15/202x"},
        TypingCase{"halfTyped", Click::Day, "1/1", Leave::Enter, "1/1"}));

INSTANTIATE_TEST_SUITE_P(
    Corrections,
    TypedIntoAField,
    ::testing::Values(
        TypingCase{
            "backspaceTakesTheSlipBack", Click::Month, "1/15/20255<BS>", Leave::Tab, "01/15/2025"},
        TypingCase{
            "homeThenDelete", Click::Year, "1/15/2025<Home><Del>2", Leave::Tab, "02/15/2025"},
        TypingCase{"leftThenBackspace",
                   Click::Month,
                   "1/155/2025<Left><Left><Left><Left><Left><BS>",
                   Leave::Enter,
                   "01/15/2025"},
        TypingCase{"backspaceEmptiesTheEntry", Click::Day, "1/1<BS><BS><BS>", Leave::Tab, Mask},
        TypingCase{"selectAllInTheEntryThenADate",
                   Click::Month,
                   "9/9<Ctrl+A>4/2/2027",
                   Leave::Tab,
                   "04/02/2027"},
        TypingCase{"selectAllThenDelete", Click::Year, "<Ctrl+A><Del>", Leave::Tab, Mask},
        TypingCase{"selectAllThenBackspace", Click::Month, "<Ctrl+A><BS>", Leave::Enter, Mask},
        TypingCase{"selectAllThenADate", Click::Day, "<Ctrl+A>4/2/2027", Leave::Tab, "04/02/2027"},
        TypingCase{"deleteBlanksTheClickedSection", Click::Day, "<Del>", Leave::Tab, "12/  /2020"},
        TypingCase{
            "backspaceBlanksTheClickedSection", Click::Year, "<BS>", Leave::Tab, "12/03/    "}));

// Typed into the section clicked: digits that make no whole date are that section's value, and a
// slip stays as typed.
INSTANTIATE_TEST_SUITE_P(
    IntoTheSectionClicked,
    TypedIntoAField,
    ::testing::Values(TypingCase{"theDay", Click::Day, "15", Leave::Tab, "12/15/2020"},
                      TypingCase{"theYear", Click::Year, "2012", Leave::Enter, "12/03/2012"},
                      TypingCase{"theMonth", Click::Month, "7", Leave::Tab, "07/03/2020"},
                      TypingCase{"aSlashThenTheDay", Click::Day, "/15", Leave::Tab, "12/15/2020"},
                      TypingCase{"aDayPastTheMonth", Click::Day, "32", Leave::Tab, "32"},
                      TypingCase{"aFifthYearDigit", Click::Year, "20255", Leave::Enter, "20255"}));

struct EntryCase
{
    const char *name;
    const char *keys;
    const char *shown;
    const char *text;
};

void PrintTo(const EntryCase &c, std::ostream *stream)
{
    *stream << c.name;
}

class RunningEntry : public ::testing::TestWithParam<EntryCase>
{
};

// While an entry runs, the box shows the characters typed and the field's text is what the entry
// will end as: a container reading the date never sees a half-typed date as another date.
TEST_P(RunningEntry, showsWhatIsTypedAndReadsAsItWillEnd)
{
    const EntryCase &c = GetParam();
    Kalendo field;
    field.setText(QStringLiteral("12/03/2020"));
    QLineEdit *box = textBox(field);

    typeKeys(box, QString::fromLatin1(c.keys));

    EXPECT_EQ(box->text(), QString::fromLatin1(c.shown));
    EXPECT_EQ(field.text(), QString::fromLatin1(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Typings,
    RunningEntry,
    ::testing::Values(EntryCase{"aDigitOverADate", "1", "1", "01/03/2020"},
                      EntryCase{"aSeparatorFirst", "/", "12/03/2020", "12/03/2020"},
                      EntryCase{"halfTyped", "1/1", "1/1", "1/1"},
                      EntryCase{"aWholeDate", "1/15/2025", "1/15/2025", "01/15/2025"},
                      EntryCase{"dashes", "7-4-2024", "7-4-2024", "07/04/2024"},
                      EntryCase{"aFifthYearDigit", "1/15/20255", "1/15/20255", "1/15/20255"},
                      EntryCase{"emptied", "1/<BS><BS>", "", Mask},
                      EntryCase{
                          "keypadMinusIsTyped", "7<KP->4<KP->2024", "7-4-2024", "07/04/2024"}));

void commit(QWidget *box, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(box, &event);
}

// Text an input method commits and characters typed with AltGr (Ctrl and Alt together) are typed
// as any key's: they start an entry, join it, and stay in it when no date can hold them.
TEST(InputMethodAndAltGrText, areTypedIntoTheEntry)
{
    Kalendo field;
    field.setText(QStringLiteral("12/03/2020"));
    QLineEdit *box = textBox(field);
    ASSERT_TRUE(box->testAttribute(Qt::WA_InputMethodEnabled));

    commit(box, QStringLiteral("1/1"));
    QTest::keyClick(box, '5', Qt::ControlModifier | Qt::AltModifier);
    commit(box, QStringLiteral("/2025"));
    EXPECT_EQ(field.text(), QStringLiteral("01/15/2025"));

    commit(box, QStringLiteral("\u00b4"));
    typeKeys(box, QStringLiteral("<Enter>"));
    EXPECT_EQ(box->text(), QStringLiteral("1/15/2025\u00b4"));
}

TEST(InputMethodAndAltGrText, startAnEntryLikeTheKeys)
{
    Kalendo altGr;
    Kalendo inputMethod;
    QTest::keyClick(textBox(altGr), '7', Qt::ControlModifier | Qt::AltModifier);
    commit(textBox(inputMethod), QStringLiteral("\u00b41"));
    EXPECT_EQ(textBox(altGr)->text(), QStringLiteral("7"));
    EXPECT_EQ(inputMethod.text(), QStringLiteral("\u00b41"));
}

// A message or another window taking the focus for a while leaves the entry running; it ends
// when the focus leaves for another control of the field's window.
TEST(EntryAndFocus, goesOnWhileAnotherWindowHasTheFocus)
{
    Kalendo field;
    QLineEdit *box = textBox(field);
    typeKeys(box, QStringLiteral("1/15/"));

    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(box, &out);
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(box, &in);
    typeKeys(box, QStringLiteral("20255<BS>"));
    QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &left);

    EXPECT_EQ(box->text(), QStringLiteral("01/15/2025"));
}

} // namespace

namespace {

struct SectionTypingCase
{
    const char *name;
    Click click;
    const char *keys;
    const char *text;
    Section selected;
    const char *refusal;
};

void PrintTo(const SectionTypingCase &c, std::ostream *stream)
{
    *stream << c.name;
}

class TypedIntoASection : public ::testing::TestWithParam<SectionTypingCase>
{
};

} // namespace

// Digits typed over a date after selecting one of its sections fill that section and then the
// next ones (month, day, year), as a typist goes on through the date; Enter ends the entry with
// the section after the last one filled current. Digits that make no date stay as typed, and the
// field says what is wrong with them.
TEST_P(TypedIntoASection, fillsItAndTheSectionsAfterIt)
{
    const SectionTypingCase &c = GetParam();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new Kalendo(&window);
    layout->addWidget(field);
    field->setText(QStringLiteral("03/10/2026"));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QLineEdit *box = textBox(*field);
    const int clickedCharacter[] = {1, 4, 8};
    QTest::mouseClick(box,
                      Qt::LeftButton,
                      Qt::NoModifier,
                      caretPoint(box, clickedCharacter[static_cast<int>(c.click)]));

    typeKeys(box, QString::fromLatin1(c.keys) + QStringLiteral("<Enter>"));

    EXPECT_EQ(field->text(), QString::fromLatin1(c.text));
    EXPECT_EQ(selectedSection(*field), c.selected);
    EXPECT_EQ(field->typingRefusal(), QString::fromLatin1(c.refusal));
}

INSTANTIATE_TEST_SUITE_P(
    Typings,
    TypedIntoASection,
    ::testing::Values(
        SectionTypingCase{
            "theDayThenTheYear", Click::Day, "152027", "03/15/2027", Section::Month, ""},
        SectionTypingCase{
            "theDayByTheRightKey", Click::Month, "<Right>152027", "03/15/2027", Section::Month, ""},
        SectionTypingCase{"theYear", Click::Year, "2012", "03/10/2012", Section::Month, ""},
        SectionTypingCase{
            "theYearByTheLeftKey", Click::Month, "<Left>2012", "03/10/2012", Section::Month, ""},
        SectionTypingCase{"theMonthAlone", Click::Month, "12", "12/10/2026", Section::Day, ""},
        SectionTypingCase{"aOneDigitMonth", Click::Month, "4", "04/10/2026", Section::Month, ""},
        SectionTypingCase{"aOneDigitDay", Click::Day, "4", "03/04/2026", Section::Day, ""},
        SectionTypingCase{
            "theWholeDateOverTheDay", Click::Day, "12252027", "12/25/2027", Section::Month, ""},
        SectionTypingCase{
            "theMonthThenTheDay", Click::Month, "1225", "12/25/2026", Section::Year, ""},
        SectionTypingCase{"aDayPastTheMonth",
                          Click::Month,
                          "0431",
                          "0431",
                          Section::Whole,
                          "April has no 31st: this field takes a day from 1 to 30."},
        SectionTypingCase{"aLeapDayOfACommonYear",
                          Click::Month,
                          "02292027",
                          "02292027",
                          Section::Whole,
                          "February 2027 has no 29th: this field takes a day from 1 to 28."},
        SectionTypingCase{"dayZero",
                          Click::Day,
                          "00",
                          "00",
                          Section::Whole,
                          "This field takes a day from 1 to 31."},
        SectionTypingCase{
            "aShortYear",
            Click::Day,
            "1527",
            "1527",
            Section::Whole,
            "You typed 2 digits of the year; this field takes a year of four digits."},
        SectionTypingCase{
            "aFifthYearDigit",
            Click::Year,
            "20255",
            "20255",
            Section::Whole,
            "You typed 5 digits of the year; this field takes a year of four digits."},
        SectionTypingCase{"month13",
                          Click::Month,
                          "13",
                          "13",
                          Section::Whole,
                          "This field takes a month from 1 to 12."},
        // A day of one digit, then the year: the day takes the year's first digit, and that day
        // is what is wrong.
        SectionTypingCase{"aDayDigitThenTheYear",
                          Click::Day,
                          "92027",
                          "92027",
                          Section::Whole,
                          "March has no 92nd: this field takes a day from 1 to 31."},
        // Two sections wrong: the first one's reason.
        SectionTypingCase{"aDayPastTheMonthAndAShortYear",
                          Click::Day,
                          "3202",
                          "3202",
                          Section::Whole,
                          "March has no 32nd: this field takes a day from 1 to 31."}));

// A whole date typed wherever the click put the caret, with or without separators, says what is
// wrong with it in the words of the section that is wrong, as digits typed into that section do.
INSTANTIATE_TEST_SUITE_P(
    WholeDates,
    TypedIntoASection,
    ::testing::Values(
        SectionTypingCase{"eightDigitsOverTheMonth",
                          Click::Month,
                          "04312026",
                          "04312026",
                          Section::Whole,
                          "April has no 31st: this field takes a day from 1 to 30."},
        SectionTypingCase{"eightDigitsOverTheDay",
                          Click::Day,
                          "04312026",
                          "04312026",
                          Section::Whole,
                          "April has no 31st: this field takes a day from 1 to 30."},
        SectionTypingCase{"eightDigitsOverTheYear",
                          Click::Year,
                          "04312026",
                          "04312026",
                          Section::Whole,
                          "April has no 31st: this field takes a day from 1 to 30."},
        SectionTypingCase{"slashes",
                          Click::Day,
                          "4/31/2026",
                          "4/31/2026",
                          Section::Whole,
                          "April has no 31st: this field takes a day from 1 to 30."},
        SectionTypingCase{"dashes",
                          Click::Year,
                          "2-29-2027",
                          "2-29-2027",
                          Section::Whole,
                          "February 2027 has no 29th: this field takes a day from 1 to 28."},
        SectionTypingCase{"february30WithAShortYear",
                          Click::Month,
                          "2/30/27",
                          "2/30/27",
                          Section::Whole,
                          "February has no 30th: this field takes a day from 1 to 29."},
        SectionTypingCase{"dayZero",
                          Click::Month,
                          "6/0/2026",
                          "6/0/2026",
                          Section::Whole,
                          "This field takes a day from 1 to 30."},
        SectionTypingCase{"month13",
                          Click::Month,
                          "13/1/2026",
                          "13/1/2026",
                          Section::Whole,
                          "This field takes a month from 1 to 12."},
        SectionTypingCase{"monthZeroRunTogether",
                          Click::Day,
                          "00152026",
                          "00152026",
                          Section::Whole,
                          "This field takes a month from 1 to 12."},
        SectionTypingCase{
            "aTwoDigitYear",
            Click::Month,
            "3/9/26",
            "3/9/26",
            Section::Whole,
            "You typed 2 digits of the year; this field takes a year of four digits."},
        SectionTypingCase{
            "aFifthYearDigit",
            Click::Day,
            "1/15/20255",
            "1/15/20255",
            Section::Whole,
            "You typed 5 digits of the year; this field takes a year of four digits."},
        SectionTypingCase{
            "noFormOfADate", Click::Month, "1//15/2025", "1//15/2025", Section::Whole, ""},
        SectionTypingCase{"aLeapDay", Click::Day, "2/29/2028", "02/29/2028", Section::Month, ""}));
