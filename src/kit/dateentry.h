#pragma once

#include <QDate>
#include <QString>

// Every date field (kalendo1) of a program that links this entry checks its leaving (Validate)
// with the kit's leave check (leavecheck.h): a refusal swallows the click that left it.

// What the program takes from a person in a date field: no date (the empty field) or a real day
// of the years 1900 to 2099. A year outside them comes from a slip far more often than from a
// record (digits shifted into the year, two digits where four belong), so it is refused with the
// other dates that are no dates, before anything keeps it.
bool isEnterableDate(const QDate &date);

// Whether a date field's text may be kept: an enterable date, or the empty mask where the field
// may be empty.
bool dateTextAccepted(const QString &text, bool emptyAllowed = true);

// The date refusal, which says the form a date is typed in and the years taken: "Please enter a
// date as MM/dd/yyyy, years 1900 to 2099."
extern const QString kDateRefusal;

class Kalendo;

// What a date field says when it is left holding its text: empty when the text may be kept, else
// the date refusal, after what is wrong with the date typed where the field knows it (no 31st in
// April, a year of three digits, month 13), whether it was typed whole or into a section.
QString dateFieldRefusal(const Kalendo &field, bool emptyAllowed = true);

// Says the field's refusal (dateFieldRefusal) unless its text may be kept; answers whether it
// may.
bool acceptDateField(const Kalendo &field, bool emptyAllowed = true);

// Lets every date field take "today" (the t key, the calendar's first page) from the program's
// Clock.
void takeTodayFromClock();
