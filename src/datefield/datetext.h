#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

// Rules of the date text "MM/dd/yyyy": month at 0-1, "/" at 2, day at 3-4, "/" at 5, year at
// 6-9. Sections are numbered by their selection column: 0 month, 1 day, 2 year.
namespace datetext {

inline constexpr quint8 MonthColumn = 0;
inline constexpr quint8 DayColumn = 1;
inline constexpr quint8 YearColumn = 2;
inline constexpr int TextLength = 10;

struct Section
{
    int start;
    int length;
};

// The empty date: two blanks, slash, two blanks, slash, four blanks.
QString mask();

// The positions of a section; any column above 2 counts as the year.
Section sectionOf(quint8 column);

// Whether the text has the ten-character shape with slashes at 2 and 5.
bool hasShape(const QString &text);

// The text to edit: the text itself when it has the shape, the mask otherwise.
QString editable(const QString &text);

QString replaceSection(QString text, quint8 column, const QString &sectionText);

// A section is numeric when it holds digits, blanks allowed around them but not alone.
bool isNumeric(QStringView sectionText);
int numericValue(QStringView sectionText);

bool isLeapYear(int year);

// Days of the month written in the text: month from the first two characters, year from the
// last four; 28 when the month is not a month, February of a blank year included.
quint8 daysInMonth(const QString &text);

// The section stepped one up or down, wrapping at its ends and kept at its width with leading
// zeros; a blank section becomes its first value.
QString steppedUp(QStringView sectionText, quint8 column, quint8 monthDays);
QString steppedDown(QStringView sectionText, quint8 column, quint8 monthDays);

// The date the field holds: month/day/year with slashes, one or two digits for the month and the
// day, four for the year, and nothing else.
std::optional<QDate> parseDate(const QString &text);
// A date written into the field: as parseDate, with blanks allowed around the numbers.
std::optional<QDate> parseWrittenDate(const QString &text);
QString formatDate(QDate date);

// Whether a typed character can be part of a date: a digit or a separator ("/", "-", ".").
bool isDateCharacter(QChar character);

// A typed entry read as a date: month/day/year with one kind of separator, one or two digits for
// the month and the day and four for the year ("1/15/2025", "7-4-2024", "12.01.2024"), or eight
// digits MMddyyyy ("11302024").
std::optional<QDate> parseTypedDate(const QString &typed);
// Where a typed entry was started: the text it replaced and the section then selected, none when
// the whole text was (or the text has no sections).
struct EntryStart
{
    QString text;
    std::optional<quint8> section;
};

// Digits typed into a section of a date: each section takes digits up to its width (two for the
// month and the day, the year all that are left), then the next section (month, day, year) takes
// the next ones. A last month or day of one digit stands for that value.
struct SectionFill
{
    // The date's text with the sections typed into put in place (a year of other than four
    // digits not put in).
    QString text;
    // The section the last digit went into, and whether it took its last digit there.
    quint8 lastColumn;
    bool lastComplete;
    // The digits typed for the year; empty when the digits did not reach it.
    QString typedYear;
};
// None when the entry was not started on a section of a date or holds anything but digits.
std::optional<SectionFill> fillSections(const EntryStart &start, const QString &typed);
// The date the digits typed into a section make of the date around them (fillSections); none
// when they make no date.
std::optional<QDate> sectionTypedDate(const EntryStart &start, const QString &typed);
// The section current after the digits: the next one once a section took its last digit (the
// month after the year's fourth), else the section typed into last.
quint8 sectionAfterTyping(const SectionFill &fill);
// Why a typed entry makes no date, in the words of its first section that is wrong (month, day,
// year), whether the date was typed whole (parseTypedDate's forms, with a year of any number of
// digits) or into a section (fillSections): "This field takes a month from 1 to 12.", "April
// has no 31st: this field takes a day from 1 to 30.", "You typed 2 digits of the year; this
// field takes a year of four digits.", "February 2027 has no 29th: this field takes a day from 1
// to 28."; empty when it makes a date or is neither form.
QString typingRefusal(const EntryStart &start, const QString &typed);
// The text a typed entry ends as: the date typed as "MM/dd/yyyy", else the date its digits make
// of the section it was typed into; the mask when nothing is left; the characters as typed
// otherwise (a text that is no date, which the container refuses).
QString enteredText(const QString &typed, const EntryStart &start = {});

// The date a letter shortcut writes from the base date: t today, m first and h last day of the
// month, y first and r last day of the year, small or capital. Other characters answer nothing.
std::optional<QDate> shortcutDate(QChar letter, QDate base, QDate today);

} // namespace datetext
