/*
 * Checks the date field's properties from outside: how setText stores a text, how the static
 * parseDate reads one, what a new field starts with, how property maps are saved and loaded, how
 * the screen reaches members by name, and where the text box and calendar button are placed. Each
 * parameterised suite runs one test body over a table of inputs. The other tests build a field,
 * sometimes under a parent form, call setters in order and compare its state. The save and load
 * tests depend on saveProperties writing only keys that differ from their defaults, and on
 * loadProperties resetting any key that is absent.
 */
#include "kalendotesting.h"

#include <QApplication>
#include <QHBoxLayout>

#include <QMetaObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// One row of the text table: what setText receives and what text() must return afterwards.
struct TextCase
{
    const char *written;
    const char *stored;
};

class TextProperty : public ::testing::TestWithParam<TextCase>
{
};

// setText trims the blanks around a text and pads a valid month and day to two digits. Anything
// that is not a whole valid date with a four-digit year is kept exactly as written, including the
// 29th of February in a common year and a two-digit year.
TEST_P(TextProperty, storesValidDatesAsMonthDayYearAndOtherTextsUnchanged)
{
    Kalendo field;
    field.setText(QString::fromLatin1(GetParam().written));
    EXPECT_EQ(field.text(), QString::fromLatin1(GetParam().stored));
}

// Both the blank mask and the empty string pass through unchanged, so setText does not turn an
// empty text into the mask.
INSTANTIATE_TEST_SUITE_P(Texts,
                         TextProperty,
                         ::testing::Values(TextCase{"3/5/2012", "03/05/2012"},
                                           TextCase{" 12/31/9999 ", "12/31/9999"},
                                           TextCase{"2/29/2012", "02/29/2012"},
                                           TextCase{"1/1/0012", "01/01/0012"},
                                           TextCase{"  /  /    ", "  /  /    "},
                                           TextCase{"", ""},
                                           TextCase{"02/29/2013", "02/29/2013"},
                                           TextCase{"03/  /2012", "03/  /2012"},
                                           TextCase{"3/5/12", "3/5/12"},
                                           TextCase{"tomorrow", "tomorrow"}));

// A text and the date parseDate must give for it; a default-constructed QDate marks a text that
// must be rejected.
struct ParseCase
{
    const char *text;
    QDate date;
};

// Lets gtest label a failing case by its quoted text rather than by the struct's raw bytes; the
// date is left out of the label.
void PrintTo(const ParseCase &c, std::ostream *stream)
{
    *stream << '"' << c.text << '"';
}

class ParseDate : public ::testing::TestWithParam<ParseCase>
{
};

// A container reads the field's text so: a date only in the field's own form, so that whatever a
// typed entry leaves as typed (a blank, a fifth year digit, another separator) is no date.
TEST_P(ParseDate, readsTheFieldsOwnFormOnly)
{
    // parseDate is static, so no field is built. Unlike setText, it does not trim, which is why a
    // trailing blank gives no date.
    EXPECT_EQ(Kalendo::parseDate(QString::fromLatin1(GetParam().text)), GetParam().date);
}

// Single-digit months and days are accepted. A blank inside a section, a two- or five-digit year,
// dashes, and digits without separators all give an invalid QDate.
INSTANTIATE_TEST_SUITE_P(Texts,
                         ParseDate,
                         ::testing::Values(ParseCase{"03/15/2012", QDate(2012, 3, 15)},
                                           ParseCase{"3/5/2012", QDate(2012, 3, 5)},
                                           ParseCase{"  /  /    ", QDate()},
                                           ParseCase{"02/30/2012", QDate()},
                                           ParseCase{"3/5/12", QDate()},
                                           ParseCase{"1/15/20255", QDate()},
                                           ParseCase{"1/15/2025 ", QDate()},
                                           ParseCase{"1 /15/2025", QDate()},
                                           ParseCase{"7-4-2024", QDate()},
                                           ParseCase{"11302024", QDate()}));

// The mask has one character for each position of MM/DD/YYYY: 2 + 1 + 2 + 1 + 4 = 10. The
// selection starts on the month section.
TEST(NewField, showsTheMaskInArialAndStoresZeros)
{
    Kalendo field;
    EXPECT_EQ(field.text(), Kalendo::mask());
    EXPECT_EQ(Kalendo::mask(), QStringLiteral("  /  /    "));
    EXPECT_TRUE(field.isEnabled());
    EXPECT_FALSE(field.isLocked());
    EXPECT_EQ(field.font().family(), QStringLiteral("Arial"));
    EXPECT_DOUBLE_EQ(field.font().pointSizeF(), 8.25);
    // Colours and styles start at zero, which is why saving a new field writes none of them.
    EXPECT_EQ(field.backColor(), 0);
    EXPECT_EQ(field.foreColor(), 0);
    EXPECT_EQ(field.backStyle(), 0);
    EXPECT_EQ(field.borderStyle(), 0);
    EXPECT_EQ(selectedSection(field), Section::Month);
}

// Every property is moved away from its default, so saveProperties must write all eight keys.
// QVariantMap returns its keys sorted, which is why the expected list is alphabetical.
TEST(SavedProperties, roundTripEveryValueThatDiffersFromItsDefault)
{
    QWidget form;
    Kalendo original(&form);
    original.setBackColor(0xFF0000);
    original.setForeColor(-2147483640);
    original.setBackStyle(1);
    original.setBorderStyle(1);
    // Written unpadded so the copy has to read back the padded text that setText stored, not the
    // raw input.
    original.setText(QStringLiteral("3/15/2012"));
    original.setLocked(true);
    original.setEnabled(false);
    QFont font(QStringLiteral("Courier"));
    font.setPointSize(12);
    original.setFont(font);

    const QVariantMap saved = original.saveProperties();
    EXPECT_EQ(saved.keys(),
              (QStringList{"BackColor",
                           "BackStyle",
                           "BorderStyle",
                           "Enabled",
                           "Font",
                           "ForeColor",
                           "Locked",
                           "Text"}));

    Kalendo copy(&form);
    copy.loadProperties(saved);
    EXPECT_EQ(copy.backColor(), 0xFF0000);
    EXPECT_EQ(copy.foreColor(), -2147483640);
    EXPECT_EQ(copy.backStyle(), 1);
    EXPECT_EQ(copy.borderStyle(), 1);
    EXPECT_EQ(copy.text(), QStringLiteral("03/15/2012"));
    EXPECT_TRUE(copy.isLocked());
    EXPECT_FALSE(copy.isEnabled());
    EXPECT_EQ(copy.font(), font);
    // Saving the loaded copy must give back the same map, so a load followed by a save loses none
    // of these values.
    EXPECT_EQ(copy.saveProperties(), saved);
}

TEST(SavedProperties, leaveOutDefaultsAndGiveMissingKeysTheirDefaults)
{
    QWidget form;
    // The parent's font differs from the field's Arial, so the test can tell the field's own font
    // from the one it inherits.
    QFont ambient(QStringLiteral("Courier"));
    ambient.setPointSize(14);
    form.setFont(ambient);
    Kalendo field(&form);

    // A new field differs from its defaults only by its Arial font.
    EXPECT_EQ(field.saveProperties().keys(), QStringList{"Font"});

    field.setText(QStringLiteral("03/15/2012"));
    field.setLocked(true);
    field.setBackColor(7);
    // An empty map resets every property: the text goes back to the mask, the lock turns off, the
    // colour returns to zero and the font becomes the parent's. After that nothing differs, so the
    // saved map is empty.
    field.loadProperties({});

    EXPECT_EQ(field.text(), Kalendo::mask());
    EXPECT_FALSE(field.isLocked());
    EXPECT_EQ(field.backColor(), 0);
    EXPECT_EQ(field.font(), ambient);
    EXPECT_TRUE(field.saveProperties().isEmpty());
}

TEST(SavedProperties, loadTheTextAsStoredAndReportTheChange)
{
    Kalendo field;
    QSignalSpy changes(&field, &Kalendo::Change);
    // Loaded text skips the padding that setText applies, yet Change is still emitted exactly
    // once.
    field.loadProperties({{QStringLiteral("Text"), QStringLiteral("3/5/2012")}});
    EXPECT_EQ(field.text(), QStringLiteral("3/5/2012"));
    EXPECT_EQ(changes.count(), 1);
}

TEST(SavedProperties, keepTheFieldsOwnEnabledStateNotItsParents)
{
    QWidget form;
    Kalendo field(&form);
    // Disabling the parent disables the field in effect, but only the field's own flag counts, so
    // no Enabled key is written.
    form.setEnabled(false);
    EXPECT_FALSE(field.saveProperties().contains(QStringLiteral("Enabled")));
}

// The equipment screen binds to the field by name.
TEST(Binding, reachesPropertiesAndMethodsByName)
{
    Kalendo field;
    for (const char *name : {"BackColor",
                             "ForeColor",
                             "Enabled",
                             "Font",
                             "BackStyle",
                             "BorderStyle",
                             "Text",
                             "Locked"})
        EXPECT_GE(field.metaObject()->indexOfProperty(name), 0) << name;

    // The text is written through setProperty so that the name-based path is used from start to
    // end.
    field.setProperty("Text", QStringLiteral("4/30/2012"));
    quint8 days = 0;
    // CheckDay gives 30 for April. DateIncrement on column 1 then steps the day from 30, April's
    // last, round to 01.
    QMetaObject::invokeMethod(&field, "CheckDay", Q_RETURN_ARG(quint8, days));
    QMetaObject::invokeMethod(&field, "DateIncrement", Q_ARG(quint8, 1));
    QMetaObject::invokeMethod(&field, "Refresh");

    EXPECT_EQ(days, 30);
    EXPECT_EQ(field.property("Text").toString(), QStringLiteral("04/01/2012"));
}

TEST(Layout, putsASquareButtonAtTheRightEndAfterAGap)
{
    Kalendo field;
    const QSize preferred = field.sizeHint();
    EXPECT_EQ(field.size(), preferred);
    field.resize(preferred);
    field.show();

    const QWidget *box = textBox(field);
    const QWidget *button = field.findChild<QWidget *>(QStringLiteral("cmdCal"));
    // The gap is 120 twips turned into pixels; at 96 DPI that is 120 * 96 / 1440 = 8 pixels.
    const int gap = 120 * field.logicalDpiX() / 1440;
    // The button is a square as tall as the field, set flush against its right edge. The text box
    // takes the width left over after the button and the gap.
    EXPECT_EQ(
        button->geometry(),
        QRect(preferred.width() - preferred.height(), 0, preferred.height(), preferred.height()));
    EXPECT_EQ(box->geometry(),
              QRect(0, 0, preferred.width() - preferred.height() - gap, preferred.height()));

    // Squeezed to 10 pixels, the box shrinks to zero width and the button fills the whole field
    // instead of staying square.
    field.resize(10, preferred.height());
    EXPECT_EQ(box->width(), 0);
    EXPECT_EQ(button->geometry(), QRect(0, 0, 10, preferred.height()));
}

// Whatever room a layout offers, the field stays as wide as a date and its button, so its text
// box has no blank where a click would reach no section.
TEST(Layout, keepsTheWidthOfADateInAWideLayout)
{
    // Two font sizes show that the kept width follows the font rather than a fixed number of
    // pixels.
    for (const qreal points : {8.25, 12.0}) {
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *field = new Kalendo(&window);
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(points);
        field->setFont(font);
        row->addWidget(field, 1);
        window.resize(700, 60);
        window.show();
        QApplication::processEvents();

        const QLineEdit *box = textBox(*field);
        const int textWidth = box->fontMetrics().horizontalAdvance(QStringLiteral("03/14/2022"));
        // Although the row gives the field a stretch factor of 1 in 700 pixels, the field keeps
        // the width of its size hint.
        EXPECT_EQ(field->width(), field->sizeHint().width()) << points << " pt";
        EXPECT_GT(box->width(), textWidth) << points << " pt";
        // The box must be wider than a sample date but narrower than one and a half times it,
        // which limits any blank at its right.
        EXPECT_LT(box->width(), textWidth * 3 / 2) << points << " pt";
    }
}

} // namespace
