#include "datetext.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace datetext {

namespace {

constexpr int MonthsInYear = 12;
constexpr int LastYear = 9999;

QString zeroPadded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

bool isDigit(QChar character)
{
    return character >= u'0' && character <= u'9';
}

bool isSeparator(QChar character)
{
    return character == u'/' || character == u'-' || character == u'.';
}

// The real day a match names with its groups month, day and year; none for no match.
std::optional<QDate> matchedDate(const QRegularExpressionMatch &match)
{
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(u"year").toInt(),
                     match.captured(u"month").toInt(),
                     match.captured(u"day").toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

int sectionWidth(quint8 column)
{
    return sectionOf(column).length;
}

// The highest value of a section; the day's depends on the month in the text.
int lastValue(quint8 column, quint8 monthDays)
{
    switch (column) {
    case MonthColumn:
        return MonthsInYear;
    case DayColumn:
        return monthDays;
    default:
        return LastYear;
    }
}

// "1st", "2nd", "3rd", "4th", "11th", "21st".
QString ordinal(int number)
{
    const int lastTwo = number % 100;
    const int last = number % 10;
    const bool teen = lastTwo >= 11 && lastTwo <= 13;
    const char *suffix = teen        ? "th"
                         : last == 1 ? "st"
                         : last == 2 ? "nd"
                         : last == 3 ? "rd"
                                     : "th";
    return QString::number(number) + QLatin1String(suffix);
}

// A section's number: 0 unless it is all digits (a blank section among them).
int sectionNumber(QStringView text)
{
    const bool digits = !text.isEmpty() && std::all_of(text.begin(), text.end(), isDigit);
    return digits ? text.toInt() : 0;
}

// A typed date's sections: the month and the day as numbers (0 for a blank or no number) and the
// digits of the year, empty when it has none.
struct TypedSections
{
    int month;
    int day;
    QString year;
};

// The sections of a date typed whole: month/day/year with one kind of separator, one or two
// digits for the month and the day and any number for the year, or eight digits MMddyyyy.
std::optional<TypedSections> wholeDateSections(const QString &typed)
{
    static const QRegularExpression separated(QRegularExpression::anchoredPattern(QStringLiteral(
        R"((?<month>[0-9]{1,2})(?<separator>[/.-])(?<day>[0-9]{1,2})\k<separator>(?<year>[0-9]+))")));
    static const QRegularExpression runTogether(QRegularExpression::anchoredPattern(
        QStringLiteral(R"((?<month>[0-9]{2})(?<day>[0-9]{2})(?<year>[0-9]{4}))")));
    QRegularExpressionMatch match = separated.match(typed);
    if (!match.hasMatch())
        match = runTogether.match(typed);
    if (!match.hasMatch())
        return std::nullopt;
    return TypedSections{
        match.captured(u"month").toInt(), match.captured(u"day").toInt(), match.captured(u"year")};
}

// The sections of digits typed into sections: the year typed, else the year of the date around
// when it has four digits.
TypedSections sectionsOf(const SectionFill &fill)
{
    const QStringView text(fill.text);
    const Section day = sectionOf(DayColumn);
    const Section year = sectionOf(YearColumn);
    const QStringView yearAround = text.mid(year.start, year.length);
    QString typedYear = fill.typedYear;
    if (typedYear.isEmpty() && sectionNumber(yearAround) > 0)
        typedYear = yearAround.toString();
    return {sectionNumber(text.left(2)), sectionNumber(text.mid(day.start, day.length)), typedYear};
}

std::optional<int> fourDigitYear(const TypedSections &sections)
{
    if (sections.year.size() != sectionWidth(YearColumn))
        return std::nullopt;
    return sections.year.toInt();
}

std::optional<QDate> dateOf(const TypedSections &sections)
{
    const std::optional<int> year = fourDigitYear(sections);
    if (!year)
        return std::nullopt;
    const QDate date(*year, sections.month, sections.day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// The days of a month; February's in its year, or 29 when its year is not known.
int monthDays(int month, std::optional<int> year)
{
    if (month == 2)
        return !year || isLeapYear(*year) ? 29 : 28;
    return QDate(2000, month, 1).daysInMonth();
}

// The month named as the day depends on it: February with its year, whose leap day it decides.
QString monthName(int month, std::optional<int> year)
{
    const QString name = QLocale(QLocale::English).standaloneMonthName(month);
    return month == 2 && year ? name + u' ' + QString::number(*year) : name;
}

QString dayRefusal(int month, std::optional<int> year, int day)
{
    const QString range = QStringLiteral("a day from 1 to %1.").arg(monthDays(month, year));
    if (day < 1)
        return QStringLiteral("This field takes ") + range;
    return QStringLiteral("%1 has no %2: this field takes %3")
        .arg(monthName(month, year), ordinal(day), range);
}

QString yearRefusal(qsizetype digits)
{
    return QStringLiteral("You typed %1 of the year; this field takes a year of four digits.")
        .arg(digits == 1 ? QStringLiteral("1 digit") : QStringLiteral("%1 digits").arg(digits));
}

// What is wrong with a typed date, in the sections' order: the month, a day no year of the month
// has, the year's digits, then a day its year does not have (February's 29th); empty for a date,
// and for a date whose year is not known.
QString refusalOf(const TypedSections &sections)
{
    const int month = sections.month;
    if (month < 1 || month > MonthsInYear)
        return QStringLiteral("This field takes a month from 1 to 12.");
    const std::optional<int> year = fourDigitYear(sections);
    if (sections.day < 1 || sections.day > monthDays(month, std::nullopt))
        return dayRefusal(month, year, sections.day);
    if (!sections.year.isEmpty() && !year)
        return yearRefusal(sections.year.size());
    if (year && sections.day > monthDays(month, year))
        return dayRefusal(month, year, sections.day);
    return {};
}

} // namespace

QString mask()
{
    return QStringLiteral("  /  /    ");
}

Section sectionOf(quint8 column)
{
    switch (column) {
    case MonthColumn:
        return {0, 2};
    case DayColumn:
        return {3, 2};
    default:
        return {6, 4};
    }
}

bool hasShape(const QString &text)
{
    return text.size() == TextLength && text.at(2) == u'/' && text.at(5) == u'/';
}

QString editable(const QString &text)
{
    return hasShape(text) ? text : mask();
}

QString replaceSection(QString text, quint8 column, const QString &sectionText)
{
    const Section section = sectionOf(column);
    return text.replace(section.start, section.length, sectionText);
}

bool isNumeric(QStringView sectionText)
{
    const QStringView digits = sectionText.trimmed();
    if (digits.isEmpty())
        return false;
    return std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
}

int numericValue(QStringView sectionText)
{
    return sectionText.trimmed().toInt();
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

quint8 daysInMonth(const QString &text)
{
    const QStringView month = QStringView(text).left(2);
    const QStringView year = QStringView(text).right(4);
    if (!isNumeric(month))
        return 28;
    switch (numericValue(month)) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
        return 31;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        return isNumeric(year) && isLeapYear(numericValue(year)) ? 29 : 28;
    default:
        return 28;
    }
}

QString steppedUp(QStringView sectionText, quint8 column, quint8 monthDays)
{
    const int width = sectionWidth(column);
    if (!isNumeric(sectionText))
        return zeroPadded(1, width);
    const int value = numericValue(sectionText) + 1;
    return zeroPadded(value > lastValue(column, monthDays) ? 1 : value, width);
}

// Below the first value (a typed "00" or "0000" as well as "01") the section wraps to its last
// value; a day left above the month's last day counts down one by one.
QString steppedDown(QStringView sectionText, quint8 column, quint8 monthDays)
{
    const int width = sectionWidth(column);
    if (!isNumeric(sectionText))
        return zeroPadded(1, width);
    const int value = numericValue(sectionText) - 1;
    return zeroPadded(value < 1 ? lastValue(column, monthDays) : value, width);
}

std::optional<QDate> parseDate(const QString &text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral(R"((?<month>\d{1,2})/(?<day>\d{1,2})/(?<year>\d{4}))")));
    return matchedDate(pattern.match(text));
}

std::optional<QDate> parseWrittenDate(const QString &text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral(R"(\s*(?<month>\d{1,2})\s*/\s*(?<day>\d{1,2})\s*/\s*(?<year>\d{4})\s*)")));
    return matchedDate(pattern.match(text));
}

QString formatDate(QDate date)
{
    return QStringLiteral("%1/%2/%3")
        .arg(zeroPadded(date.month(), 2), zeroPadded(date.day(), 2), zeroPadded(date.year(), 4));
}

bool isDateCharacter(QChar character)
{
    return isDigit(character) || isSeparator(character);
}

std::optional<QDate> parseTypedDate(const QString &typed)
{
    const std::optional<TypedSections> sections = wholeDateSections(typed);
    return sections ? dateOf(*sections) : std::nullopt;
}

std::optional<SectionFill> fillSections(const EntryStart &start, const QString &typed)
{
    if (!start.section || !hasShape(start.text) || typed.isEmpty() ||
        !std::all_of(typed.begin(), typed.end(), isDigit))
        return std::nullopt;
    SectionFill fill{start.text, *start.section, false, {}};
    QStringView left(typed);
    for (quint8 column = *start.section; !left.isEmpty(); ++column) {
        const int width = sectionWidth(column);
        const QStringView digits = column == YearColumn ? left : left.left(width);
        left = left.mid(digits.size());
        fill.lastColumn = column;
        fill.lastComplete = digits.size() == width;
        if (column == YearColumn)
            fill.typedYear = digits.toString();
        if (column != YearColumn || fill.lastComplete)
            fill.text = replaceSection(fill.text, column, zeroPadded(digits.toInt(), width));
    }
    return fill;
}

std::optional<QDate> sectionTypedDate(const EntryStart &start, const QString &typed)
{
    const std::optional<SectionFill> fill = fillSections(start, typed);
    return fill ? dateOf(sectionsOf(*fill)) : std::nullopt;
}

// Month to day, day to year, and the year's fourth digit back to the month.
quint8 sectionAfterTyping(const SectionFill &fill)
{
    if (!fill.lastComplete)
        return fill.lastColumn;
    return fill.lastColumn == YearColumn ? MonthColumn : fill.lastColumn + 1;
}

QString typingRefusal(const EntryStart &start, const QString &typed)
{
    if (const std::optional<TypedSections> whole = wholeDateSections(typed))
        return refusalOf(*whole);
    const std::optional<SectionFill> fill = fillSections(start, typed);
    return fill ? refusalOf(sectionsOf(*fill)) : QString();
}

QString enteredText(const QString &typed, const EntryStart &start)
{
    if (typed.isEmpty())
        return mask();
    std::optional<QDate> date = parseTypedDate(typed);
    if (!date)
        date = sectionTypedDate(start, typed);
    return date ? formatDate(*date) : typed;
}

std::optional<QDate> shortcutDate(QChar letter, QDate base, QDate today)
{
    switch (letter.toLower().unicode()) {
    case u't':
        return today;
    case u'm':
        return QDate(base.year(), base.month(), 1);
    case u'h':
        return QDate(base.year(), base.month(), base.daysInMonth());
    case u'y':
        return QDate(base.year(), 1, 1);
    case u'r':
        return QDate(base.year(), MonthsInYear, 31);
    default:
        return std::nullopt;
    }
}

} // namespace datetext
