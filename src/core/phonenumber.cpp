/*
 * Tells a complete masked phone number from a partly typed one by testing its ten digit positions
 * for ASCII digits.
 */
#include "core/phonenumber.h"

namespace {
// The positions of the ten digits in "(###) ###-####".
constexpr int kDigitPositions[] = {1, 2, 3, 6, 7, 8, 10, 11, 12, 13};
constexpr int kLength = 22;
} // namespace

QString emptyPhoneNumber()
{
    return QStringLiteral("(   )    -") + QString(kLength - 10, QLatin1Char(' '));
}

bool isPhoneNumberComplete(const QString &text)
{
    if (text.isEmpty() || text == emptyPhoneNumber())
        return true;
    for (int position : kDigitPositions) {
        // A text shorter than 14 characters fails here: "(555) 123" has 9 characters, so it fails
        // at position 10.
        if (position >= text.size())
            return false;
        const QChar c = text.at(position);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}
