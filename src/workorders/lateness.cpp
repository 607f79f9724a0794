/*
 * Reads the red and yellow lateness thresholds from the option store and turns a due date into a
 * mark. thresholdOf parses one stored text, and readThresholds applies it to both keys, keeping
 * only the first refusal message. markOf counts the days late of a QDate. Marker instead works out
 * each threshold's last due date once, as yyyy-MM-dd text, so each line's stored text is compared
 * with it as text.
 */
#include "workorders/lateness.h"

#include "core/options.h"

#include <QRegularExpression>

namespace Lateness {

std::optional<qint64> thresholdOf(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    // The pattern rejects anything but an optional sign and digits; ok still catches a run of
    // digits too large for qint64.
    if (!number.match(t).hasMatch() || !ok)
        return std::nullopt;
    return n;
}

Thresholds readThresholds()
{
    Thresholds t;
    const auto read = [&t](const char *key, qint64 &into) {
        const QString text = GetOption(QLatin1String(key), false);
        const std::optional<qint64> n = thresholdOf(text);
        if (n) {
            into = *n;
        } else if (t.refusal.isEmpty()) {
            t.refusal =
                QStringLiteral(
                    "The days late stored for the lateness colours (%1) hold \"%2\", which is not "
                    "a "
                    "whole number; it counts as 0. Correct it under File > Setup, Settings.")
                    .arg(QLatin1String(key), text);
        }
    };
    read(OptionKey::ServiceLateRed, t.red);
    read(OptionKey::ServiceLateYellow, t.yellow);
    return t;
}

Mark markOf(const QDate &next, const QDate &today, const Thresholds &t)
{
    if (!next.isValid())
        return Mark::None;
    // Positive when today is past the due date: due three days ago gives 3, which reaches a red
    // threshold of 3.
    const qint64 late = next.daysTo(today);
    if (t.red != 0 && late >= t.red)
        return Mark::Red;
    if (t.yellow != 0 && late >= t.yellow)
        return Mark::Yellow;
    return Mark::None;
}

namespace {

// The last due date that is `days` or more late today, as yyyy-MM-dd; empty when the threshold
// is not in use or the date lies before the calendar's first day.
QString lastDueDate(const QDate &today, qint64 days)
{
    // With days 5, any due text at or before today minus 5 days is at least 5 days late.
    const QDate last = days == 0 ? QDate() : today.addDays(-days);
    return last.isValid() ? last.toString(Qt::ISODate) : QString();
}

int digits(QStringView text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

bool startsWithDate(QStringView text)
{
    if (text.size() < 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return false;
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    // digits gives -1 for a non-digit, and year 0 is refused.
    return year > 0 && month >= 0 && day >= 0 && QDate::isValid(year, month, day);
}

} // namespace

Marker::Marker(const QDate &today, const Thresholds &thresholds)
    : m_red(lastDueDate(today, thresholds.red))
    , m_yellow(lastDueDate(today, thresholds.yellow))
{
}

Mark Marker::markOf(QStringView stored) const
{
    if (!startsWithDate(stored))
        return Mark::None;
    // Only the date part is compared, so a time stamp's time is ignored.
    const QStringView due = stored.left(10);
    if (!m_red.isEmpty() && due <= QStringView(m_red))
        return Mark::Red;
    if (!m_yellow.isEmpty() && due <= QStringView(m_yellow))
        return Mark::Yellow;
    return Mark::None;
}

} // namespace Lateness
