/*
 * Checks the text typed in a number box against its NumberForm (signs, dollar, digit and decimal
 * counts, thousands commas, length, range) and builds the sentences boxes show for refused input.
 * read() scans the text once and returns the first rule it breaks, plus whether the last comma
 * group is short; textOf() turns a refusal into its one sentence. numberRefusal applies read()
 * alone, while leftNumberRefusal, for the text a box is left with, also refuses a short group, a
 * text with no digit and a value out of range. The rest build the refusals for unstorable
 * characters, lengths, character kinds, number lists and ranges.
 */
#include "core/typingrules.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Each kind maps to exactly one sentence in textOf().
enum class Refusal { None, Kind, Negative, Plus, Digits, Decimals, Grouping, Length };

// How a text reads against a number form: the first rule it breaks, and whether the digits
// after its last comma (before the point) are fewer than a group of three.
struct Reading
{
    Refusal refusal = Refusal::None;
    // read() never refuses a short group itself, so "1,2" passes numberRefusal; only
    // leftNumberRefusal refuses it.
    bool shortGroup = false;
};

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A sign the form takes is a misplaced character anywhere but at the start.
Refusal minusRefusal(const NumberForm &form)
{
    return form.negative ? Refusal::Kind : Refusal::Negative;
}

Reading read(const NumberForm &form, const QString &text)
{
    // No box takes a plus sign: "+5" is told so, not as something that is no number.
    if (text.contains(QLatin1Char('+')))
        return {Refusal::Plus};
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool sign = false;
    bool dollar = false;
    // The leading run takes at most one '-' and one '$' in either order, so "-$5" and "$-5" both
    // read; a second of either is refused.
    for (; i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('$')); ++i) {
        if (text.at(i) == QLatin1Char('-')) {
            // On a form without negatives this is Negative; a second minus on a form that takes
            // them is Kind.
            if (!form.negative || sign)
                return {minusRefusal(form)};
            sign = true;
        } else {
            if (!form.money || dollar)
                return {Refusal::Kind};
            dollar = true;
        }
    }
    int digits = 0;
    int firstGroup = 0;
    // Example "12,345": firstGroup reaches 2, the comma sets group to 0, and three digits bring it
    // to 3. In "1234,5" the comma is refused (firstGroup 4); in "1,2345" the fourth digit after
    // the comma is refused.
    int group = -1; // digits since the last comma; -1 before the first one
    for (; i < n && text.at(i) != QLatin1Char('.'); ++i) {
        const QChar c = text.at(i);
        if (isDigit(c)) {
            ++digits;
            if (group < 0)
                ++firstGroup;
            else if (++group > 3)
                return {Refusal::Grouping};
        } else if (c == QLatin1Char(',')) {
            // A leading comma (firstGroup 0) is refused, as is any later comma not exactly three
            // digits after the previous one.
            if (group < 0 ? firstGroup == 0 || firstGroup > 3 : group != 3)
                return {Refusal::Grouping};
            group = 0;
        } else if (c == QLatin1Char('-')) {
            return {minusRefusal(form)};
        } else {
            return {Refusal::Kind};
        }
    }
    // Only digits before the point count here; commas, signs and decimals do not.
    if (digits > form.digits)
        return {Refusal::Digits};
    // For example "1,23" ends with group 2, a short group; a text with no comma keeps group at -1
    // and is never short.
    const bool shortGroup = group >= 0 && group < 3;
    if (i < n) {
        if (form.decimals == 0)
            return {Refusal::Kind};
        // The thousands end where the point stands.
        if (shortGroup)
            return {Refusal::Grouping};
        int decimals = 0;
        for (++i; i < n; ++i) {
            const QChar c = text.at(i);
            if (isDigit(c)) {
                if (++decimals > form.decimals)
                    return {Refusal::Decimals};
            } else if (c == QLatin1Char(',')) {
                return {Refusal::Grouping};
            } else if (c == QLatin1Char('-')) {
                return {minusRefusal(form)};
            } else {
                return {Refusal::Kind};
            }
        }
    }
    // The length is counted on plainNumber, so '$', commas and outer blanks do not count, while
    // the sign and the point do: "$1,234.5" counts 6.
    if (form.length > 0 && Typing::plainNumber(text).size() > form.length)
        return {Refusal::Length};
    return {Refusal::None, shortGroup};
}

QString upTo(int count, const char *one, const char *many)
{
    return QStringLiteral("up to %1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

QString sentence(const QString &what)
{
    return QStringLiteral("This field takes ") + what + QLatin1Char('.');
}

// The one table of what a number box says.
QString textOf(Refusal refusal, const NumberForm &form)
{
    const bool whole = form.decimals == 0;
    switch (refusal) {
    case Refusal::None:
        return {};
    case Refusal::Kind:
        return sentence(whole ? QStringLiteral("a whole number") : QStringLiteral("a number"));
    case Refusal::Negative:
        return sentence(QStringLiteral("no negative numbers"));
    case Refusal::Plus:
        return sentence(QStringLiteral("no plus sign"));
    case Refusal::Digits:
        return sentence(upTo(form.digits, "digit", "digits") +
                        (whole ? QString() : QStringLiteral(" before the point")));
    case Refusal::Decimals:
        return sentence(upTo(form.decimals, "decimal", "decimals"));
    case Refusal::Grouping:
        return sentence(whole ? QStringLiteral("commas only between thousands")
                              : QStringLiteral("a point before the decimals and commas only "
                                               "between thousands"));
    case Refusal::Length:
        return Typing::tooLong(form.length);
    }
    return {};
}

} // namespace

namespace Typing {

QString numberRefusal(const NumberForm &form, const QString &text)
{
    return textOf(read(form, text).refusal, form);
}

QString leftNumberRefusal(const NumberForm &form, const QString &text)
{
    const Reading reading = read(form, text);
    // A text read() refuses gets no text here; numberRefusal gives that one.
    if (reading.refusal != Refusal::None)
        return {};
    // Example: 3 digits and 2 decimals give 1000 - 0.01 = 999.99; with 0 decimals, 1000 - 1 = 999.
    const double largest = std::pow(10.0, form.digits) - std::pow(10.0, -form.decimals);
    const double minimum = form.minimum.value_or(form.negative ? -largest : 0);
    const double maximum = form.maximum.value_or(largest);
    // A box whose least number is above 0 needs one: emptied, it is refused, not taken as that
    // least number unsaid.
    if (text.trimmed().isEmpty())
        return minimum > 0 ? rangeRefusal(minimum, maximum, form.decimals) : QString();
    if (reading.shortGroup)
        return textOf(Refusal::Grouping, form);
    const QString plain = plainNumber(text);
    // Texts such as "-", "$" or "-$." pass read() but hold no digit.
    if (!std::any_of(plain.begin(), plain.end(), isDigit))
        return textOf(Refusal::Kind, form);
    // Without a set bound no range is checked: read() has already held the digits to form.digits.
    if (!form.minimum && !form.maximum)
        return {};
    // plain keeps the sign and the point, so "-$1,234.5" reads as -1234.5.
    const double value = plain.toDouble();
    return value < minimum || value > maximum ? rangeRefusal(minimum, maximum, form.decimals)
                                              : QString();
}

QString plainNumber(const QString &text)
{
    QString plain = text.trimmed();
    plain.remove(QLatin1Char('$'));
    plain.remove(QLatin1Char(','));
    return plain;
}

namespace {

// The place (from 1) of the first character of `text` that no database stores; 0 when none.
qsizetype unstorableCharacter(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A whole surrogate pair is skipped as one character; a lone surrogate half or a null
        // character is unstorable, and its place counts UTF-16 units from 1.
        const bool pairStart =
            c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (pairStart) {
            ++i;
            continue;
        }
        if (c.isNull() || c.isSurrogate())
            return i + 1;
    }
    return 0;
}

} // namespace

QString unstorableRefusal(const QString &text)
{
    const qsizetype at = unstorableCharacter(text);
    if (at == 0)
        return {};
    return QStringLiteral("This field cannot store character %1 of the text (a null or broken "
                          "character); please delete it.")
        .arg(at);
}

QString unstorableValue(const QString &text)
{
    const qsizetype at = unstorableCharacter(text);
    if (at == 0)
        return {};
    return QStringLiteral("The database cannot store character %1 of the text (a null or broken "
                          "character); nothing was stored.")
        .arg(at);
}

QString tooLong(int characters, qsizetype typed)
{
    // A typed count of zero or less gives the plain limit sentence; textOf() passes only the
    // limit.
    if (typed <= 0)
        return sentence(upTo(characters, "character", "characters"));
    return QStringLiteral("You typed %1 characters; this field takes up to %2.")
        .arg(typed)
        .arg(characters);
}

QString charactersOnly(bool letters, bool digits, bool points)
{
    QStringList kinds;
    if (letters)
        kinds << QStringLiteral("letters");
    if (digits)
        kinds << QStringLiteral("digits");
    if (points)
        kinds << QStringLiteral("points");
    // Blanks are listed whenever letters are allowed: letters and digits give "This field takes
    // letters, digits and blanks only."
    if (letters)
        kinds << QStringLiteral("blanks");
    if (kinds.isEmpty())
        return sentence(QStringLiteral("no typing"));
    // With one kind the sentence holds it alone; with more, the last is joined by "and".
    const QString last = kinds.takeLast();
    return takesOnly(
        kinds.isEmpty() ? last : kinds.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last);
}

QString takesOnly(const QString &what)
{
    return sentence(what + QStringLiteral(" only"));
}

QString numberListRefusal(bool ranges)
{
    return sentence(ranges ? QStringLiteral("numbers separated by commas, and ranges with a dash "
                                            "(1,3-5)")
                           : QStringLiteral("numbers separated by commas (1,3)"));
}

QString rangeRefusal(double minimum, double maximum, int decimals)
{
    const QString range =
        QStringLiteral(" from %1 to %2")
            .arg(QString::number(minimum, 'g', 15), QString::number(maximum, 'g', 15));
    if (decimals == 0)
        return sentence(QStringLiteral("a whole number") + range);
    return sentence(QStringLiteral("a number") + range + QStringLiteral(" with ") +
                    upTo(decimals, "decimal", "decimals"));
}

} // namespace Typing
