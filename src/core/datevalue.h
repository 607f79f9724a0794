#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

// A date, with or without a time of day, as exchanged in text with other programs: "M/d/yyyy"
// (month first, one or two digits) or ISO "yyyy-MM-dd", each optionally followed by a time
// "H:mm" or "H:mm:ss" (after a blank, or after "T" for ISO) with an optional "AM"/"PM".
struct DateValue
{
    QDate date;
    std::optional<QTime> time;

    // The stored form: "yyyy-MM-dd", or "yyyy-MM-dd HH:mm:ss" with a time.
    QString isoText() const;
};

// The value of the text; none when it is not one of the forms above or names no real day.
std::optional<DateValue> parseDateValue(const QString &text);
