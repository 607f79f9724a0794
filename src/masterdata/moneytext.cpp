#include "masterdata/moneytext.h"

QString moneyPattern()
{
    return QStringLiteral("-?\\d{0,10}(\\.\\d{0,2})?");
}

double moneyValue(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}
