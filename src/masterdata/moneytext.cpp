#include "masterdata/moneytext.h"

#include <QLocale>

QString moneyPattern()
{
    return QStringLiteral("-?\\d{0,10}(\\.\\d{0,2})?");
}

QString storedAmountText(double amount)
{
    const QString cents = QString::number(amount, 'f', 2);
    if (cents.toDouble() == amount)
        return cents;
    return QString::number(amount, 'f', QLocale::FloatingPointShortest);
}

double moneyValue(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

std::optional<double> typedNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}
