#pragma once

#include "core/typingrules.h"

#include <QString>
#include <cmath>
#include <limits>
#include <optional>

// What a money field takes: an optional minus sign, up to ten digits and two decimals (at most
// 14 characters), typed plain or in the shown form ("$1,450.00").
NumberForm moneyForm();
// A stored amount as a money field holds it: two decimals ("14.50"), or up to ten when it has
// more ("14.505"), so that saving a record never rounds an amount the user did not type.
QString storedAmountText(double amount);
// The amount a money field's text stands for; a field without digits ("", "-", ".") is 0.
double moneyValue(const QString &text);

// A number typed into a record's field, read without regard to the system's locale; a blank box
// stands for 0. Nothing for a text that is no finite number.
std::optional<double> typedNumber(const QString &text);
// The same as a whole number of the type (halves to the even neighbour); nothing outside it.
template <typename Int> std::optional<Int> typedWholeNumber(const QString &text)
{
    const std::optional<double> value = typedNumber(text);
    if (!value)
        return std::nullopt;
    const double rounded = std::nearbyint(*value);
    if (rounded < std::numeric_limits<Int>::min() || rounded > std::numeric_limits<Int>::max())
        return std::nullopt;
    return static_cast<Int>(rounded);
}
