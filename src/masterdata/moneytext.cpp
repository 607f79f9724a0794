#include "masterdata/moneytext.h"

NumberForm moneyForm()
{
    return {.digits = 10, .decimals = 2, .negative = true, .money = true};
}

QString storedAmountText(double amount)
{
    // Ten decimals hold every amount a person types; beyond them lies the noise of binary
    // fractions (12.149999999999999 is 12.15).
    QString text = QString::number(amount, 'f', 10);
    while (text.endsWith(QLatin1Char('0')) && text.indexOf(QLatin1Char('.')) < text.size() - 3)
        text.chop(1);
    return text;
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
