#pragma once

#include <QString>

// Money fields hold at most 14 characters: an optional minus sign, digits and up to two
// decimals. The pattern of what such a field accepts while typing.
QString moneyPattern();
// The amount a money field's text stands for; a field without digits ("", "-", ".") is 0.
double moneyValue(const QString &text);
