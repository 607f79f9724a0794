#pragma once

#include "core/datevalue.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// The one form of each kind of value a user reads, on screens and in reports alike.

// A date as MM/dd/yyyy ("12/13/2026"); empty for no date.
QString shownDateText(const QDate &date);
// A stored date (a QDate, a date and time, or the stored text "yyyy-MM-dd[ HH:mm:ss]") as
// shownDateText shows it; a value that holds no date is shown as it is.
QString shownDateText(const QVariant &stored);
// The day and time of day a stored value holds: a QDate, a QDateTime, or text in one of the
// forms parseDateValue reads; none for anything else.
std::optional<DateValue> storedDateValue(const QVariant &stored);
// A stored date or date and time: shownDateText, followed by the time of day ("12/01/2026 09:15
// AM") when the value holds one other than midnight. Text that holds no date is shown as it is.
QString dateTimeText(const QVariant &stored);
// A value as a list shows it: a date or date and time (a QDate, a QDateTime, or text in the
// stored form) as dateTimeText shows it, anything else as its text.
QString shownValueText(const QVariant &value);
// An amount of money as $#,##0.00 ("$14,500.00", "-$3.50").
QString moneyText(double amount);
// A stored amount as moneyText shows it; empty for Null, a value that is no number as it is.
QString moneyText(const QVariant &stored);
// The words a user reads for a column name ("CrewNumber" is "Crew Number", "EmployeeID"
// "Employee ID"); a caption already in words is returned as it is.
QString columnCaptionFor(const QString &name);
// The schedule period letters with the words a user reads for them, in the period list's order.
QList<QPair<QString, QString>> periodWords();
// SQL: the word a user reads for the schedule period letter held by the expression `period`
// ("M" is "Months", "H" "Hours"), in either letter case; NULL for any other value.
QString periodWordSql(const QString &period);
// A service's interval with the word of its period ("3 Months", "250 Hours"): the number alone
// without a word, nothing without a number.
QString intervalText(const QVariant &interval, const QString &periodWord);
