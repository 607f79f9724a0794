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
    const qint64 late = next.daysTo(today);
    if (t.red != 0 && late >= t.red)
        return Mark::Red;
    if (t.yellow != 0 && late >= t.yellow)
        return Mark::Yellow;
    return Mark::None;
}

} // namespace Lateness
