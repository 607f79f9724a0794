#include "core/shownformats.h"

#include "core/datevalue.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <iterator>

QString shownDateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("MM/dd/yyyy")) : QString();
}

std::optional<DateValue> storedDateValue(const QVariant &stored)
{
    if (stored.typeId() == QMetaType::QDate)
        return DateValue{stored.toDate(), std::nullopt};
    if (stored.typeId() == QMetaType::QDateTime)
        return DateValue{stored.toDateTime().date(), stored.toDateTime().time()};
    return parseDateValue(stored.toString());
}

QString shownDateText(const QVariant &stored)
{
    if (stored.isNull() || !stored.isValid())
        return {};
    const std::optional<DateValue> value = storedDateValue(stored);
    return value ? shownDateText(value->date) : stored.toString();
}

QString dateTimeText(const QVariant &stored)
{
    if (stored.isNull() || !stored.isValid())
        return {};
    const std::optional<DateValue> value = storedDateValue(stored);
    if (!value)
        return stored.toString();
    const QString day = shownDateText(value->date);
    if (!value->time || *value->time == QTime(0, 0))
        return day;
    return day + QLatin1Char(' ') + value->time->toString(QStringLiteral("hh:mm AP"));
}

QString shownValueText(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
        return dateTimeText(value);
    const QString text = value.toString();
    // Only the stored form: a list's other texts ("6/1") are no dates to it.
    static const QRegularExpression stored(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([ T]\\d{2}:\\d{2}(:\\d{2})?)?$"));
    return text.size() >= 10 && stored.match(text).hasMatch() ? dateTimeText(text) : text;
}

namespace {

// Below this an amount's cents are found exactly in doubles (the half-cent boundaries near 100
// times it are far below 2^52, so each is a double); larger amounts, infinity and NaN are left
// to the locale.
constexpr double kExactAmount = 1e12;

// The whole cents of an amount (0 <= amount < kExactAmount) as the locale rounds it: to the
// nearest, a half cent up. The estimate is mended by comparing 100 * amount with the half-cent
// boundaries through fma, which rounds only once, so the comparison is exact.
qint64 roundedCents(double amount)
{
    auto cents = qint64(amount * 100 + 0.5);
    while (cents > 0 && std::fma(100, amount, 0.5 - double(cents)) < 0)
        --cents;
    while (std::fma(100, amount, -0.5 - double(cents)) >= 0)
        ++cents;
    return cents;
}

// "$14,500.00" from its cents and sign, written back to front.
QString centsText(qint64 cents, bool negative)
{
    char text[32];
    char *start = std::end(text);
    const auto digit = [&](qint64 value) {
        *--start = char('0' + value % 10);
    };
    digit(cents);
    digit(cents / 10);
    *--start = '.';
    qint64 whole = cents / 100;
    for (int written = 0; written == 0 || whole > 0; ++written, whole /= 10) {
        if (written > 0 && written % 3 == 0)
            *--start = ',';
        digit(whole);
    }
    *--start = '$';
    if (negative)
        *--start = '-';
    return QString::fromLatin1(start, std::end(text) - start);
}

} // namespace

// Money is on every row of several reports, where the locale's general formatting took a tenth
// of a page's layout; amounts below a trillion are written here with the same digits.
QString moneyText(double amount)
{
    const bool negative = std::llround(amount * 100) < 0;
    if (const double size = std::abs(amount); size < kExactAmount)
        return centsText(roundedCents(size), negative);
    static const QLocale us(QLocale::English, QLocale::UnitedStates);
    return (negative ? QStringLiteral("-$") : QStringLiteral("$")) +
           us.toString(std::abs(amount), 'f', 2);
}

QString moneyText(const QVariant &stored)
{
    if (stored.isNull() || !stored.isValid())
        return {};
    bool isNumber = false;
    const double amount = stored.toDouble(&isNumber);
    return isNumber ? moneyText(amount) : stored.toString();
}

namespace {

// Names whose words the spacing rule cannot find.
const QHash<QString, QString> &namedCaptions()
{
    static const QHash<QString, QString> captions{
        {QStringLiteral("separatewo"), QStringLiteral("Separate WO")},
        {QStringLiteral("workorderno"), QStringLiteral("Work Order No")},
        {QStringLiteral("wodate"), QStringLiteral("WO Date")},
        {QStringLiteral("workhrs"), QStringLiteral("Work Hours")},
        {QStringLiteral("lastname"), QStringLiteral("Last Name")},
        {QStringLiteral("einterval"), QStringLiteral("Interval")},
        {QStringLiteral("nextscheduleddate"), QStringLiteral("Next Scheduled Date")},
        {QStringLiteral("acquisitiondate"), QStringLiteral("Acquisition Date")},
        {QStringLiteral("totalcost"), QStringLiteral("Total Cost")},
        {QStringLiteral("qtymax"), QStringLiteral("Max Qty")},
        {QStringLiteral("qtymin"), QStringLiteral("Min Qty")},
        {QStringLiteral("dom"), QStringLiteral("Day of Month")},
    };
    return captions;
}

} // namespace

QString columnCaptionFor(const QString &name)
{
    if (name.contains(QLatin1Char(' ')))
        return name;
    if (const auto named = namedCaptions().constFind(name.toLower());
        named != namedCaptions().constEnd())
        return *named;
    QString words;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == QLatin1Char('_')) {
            words += QLatin1Char(' ');
            continue;
        }
        const QChar before = i > 0 ? name.at(i - 1) : QChar();
        const bool after = i + 1 < name.size() && name.at(i + 1).isLower();
        // A word starts at a capital after a small letter or digit, or at the last capital of a
        // run of capitals that a small letter follows ("IDNumber": "ID Number").
        if (i > 0 && c.isUpper() && before != QLatin1Char('_') &&
            (before.isLower() || before.isDigit() || (before.isUpper() && after)))
            words += QLatin1Char(' ');
        words += i == 0 ? c.toUpper() : c;
    }
    return words;
}

QList<QPair<QString, QString>> periodWords()
{
    return {{"D", "Days"},
            {"W", "Weeks"},
            {"M", "Months"},
            {"Y", "Years"},
            {"C", "Counts"},
            {"H", "Hours"},
            {"K", "Kilometers"},
            {"I", "Miles"}};
}

QString periodWordSql(const QString &period)
{
    QString sql = QStringLiteral("CASE upper(%1)").arg(period);
    for (const auto &[letter, word] : periodWords())
        sql += QStringLiteral(" WHEN '%1' THEN '%2'").arg(letter, word);
    return sql + QStringLiteral(" END");
}

QString intervalText(const QVariant &interval, const QString &periodWord)
{
    const QString number = interval.isNull() ? QString() : interval.toString().trimmed();
    if (number.isEmpty() || periodWord.isEmpty())
        return number;
    return number + QLatin1Char(' ') + periodWord;
}
