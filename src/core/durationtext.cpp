/*
 * Formats signed minutes as h:mm, dropping the sign before dividing: -125 becomes "-2:05".
 */
#include "core/durationtext.h"

QString ChangeMinuteInHour(qint64 minutes)
{
    const QString sign = minutes < 0 ? QStringLiteral("-") : QString();
    const qint64 total = minutes < 0 ? -minutes : minutes;
    return sign + QString::number(total / 60) + QLatin1Char(':') +
           QStringLiteral("%1").arg(total % 60, 2, 10, QLatin1Char('0'));
}
