#include "core/shownformats.h"

#include "core/datevalue.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

QString DateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("MM/dd/yyyy")) : QString();
}

std::optional<DateValue> StoredDate(const QVariant &stored)
{
    if (stored.typeId() == QMetaType::QDate)
        return DateValue{stored.toDate(), std::nullopt};
    if (stored.typeId() == QMetaType::QDateTime)
        return DateValue{stored.toDateTime().date(), stored.toDateTime().time()};
    return parseDateValue(stored.toString());
}

QString DateText(const QVariant &stored)
{
    if (stored.isNull() || !stored.isValid())
        return {};
    const std::optional<DateValue> value = StoredDate(stored);
    return value ? DateText(value->date) : stored.toString();
}

QString DateTimeText(const QVariant &stored)
{
    if (stored.isNull() || !stored.isValid())
        return {};
    const std::optional<DateValue> value = StoredDate(stored);
    if (!value)
        return stored.toString();
    const QString day = DateText(value->date);
    if (!value->time || *value->time == QTime(0, 0))
        return day;
    return day + QLatin1Char(' ') + value->time->toString(QStringLiteral("hh:mm AP"));
}

QString ShownValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
        return DateTimeText(value);
    const QString text = value.toString();
    // Only the stored form: a list's other texts ("6/1") are no dates to it.
    static const QRegularExpression stored(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([ T]\\d{2}:\\d{2}(:\\d{2})?)?$"));
    return text.size() >= 10 && stored.match(text).hasMatch() ? DateTimeText(text) : text;
}

QString MoneyText(double amount)
{
    static const QLocale us(QLocale::English, QLocale::UnitedStates);
    const bool negative = std::llround(amount * 100) < 0;
    return (negative ? QStringLiteral("-$") : QStringLiteral("$")) +
           us.toString(std::abs(amount), 'f', 2);
}

QString MoneyText(const QVariant &stored)
{
    if (stored.isNull() || !stored.isValid())
        return {};
    bool isNumber = false;
    const double amount = stored.toDouble(&isNumber);
    return isNumber ? MoneyText(amount) : stored.toString();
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

QString ColumnCaption(const QString &name)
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
