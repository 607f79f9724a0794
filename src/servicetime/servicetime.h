#pragma once

#include "core/result.h"

#include <QString>
#include <QTime>
#include <optional>

// The times of one service line. A time box shows a time of day as six characters "hh:mmA" (or
// "P"): the hour on the 12-hour clock, a colon, the minutes and the half of the day. The rows
// store "HH:mm" on the 24-hour clock.
namespace ServiceTime {

enum class Box { Start, End };

// Whole hours and the remaining minutes.
struct WorkHours
{
    int hours = 0;
    int minutes = 0;
    bool operator==(const WorkHours &) const = default;
};

// The box text of a stored "HH:mm" ("00:00" is "12:00A", "14:30" is "02:30P"); no value for a
// text that is no time of day.
std::optional<QString> boxText(const QString &hhmm);
// The hours and minutes of a stored "HH:mm"; no value for a text that is no time of day.
std::optional<WorkHours> workHoursOf(const QString &hhmm);
// "HH:mm" of work hours (what a row stores).
QString workHoursText(const WorkHours &hours);

// What a time box says when it is left holding no time.
inline constexpr const char *kNoTimeMessage = "Please enter a time as hh:mm followed by A or P.";

// The box text of what was typed into a time box, written when the box is left: an hour of one
// or two digits (0 to 12); then, after a colon or straight after the hour, two digits of minutes
// (0 to 59); then A or P for the half of the day (an M after it and blanks before it are taken).
// "8:30P", "830P", "08:30 PM" are "08:30P". The completions made cannot give another time than
// the one typed: a one-digit hour gets its zero, blank minutes are "00" ("8", "8:" and "8P" are
// on the hour) and a blank half of the day is "A". No value for anything else: an hour above 12
// or minutes above 59 ("83:00", "8:75"), one digit of minutes ("8:5"), a blank hour, an empty
// box, another character.
std::optional<QString> normalise(const QString &text);

// The time of day a normalised box text stands for; no value for anything else.
std::optional<QTime> timeOf(const QString &text);
// The time between two times of day, whichever is later.
WorkHours between(const QTime &a, const QTime &b);

// The two boxes and the hours box as the dialog shows them.
struct Times
{
    QString start;
    QString end;
    WorkHours hours;
    bool operator==(const Times &) const = default;
};
// Leaving a box: its text normalised; then, unless it reads midnight, a start later than the end
// is moved onto the box just left (the other box takes its text), and the hours box shows the
// time between the two boxes as shown afterwards (0 when the move made them equal). No value
// when the box holds no time: leaving it is refused and nothing changes.
std::optional<Times> leave(const Times &times, Box box);

// The labour cost of the hours at an hourly rate, unrounded (1 h 30 at 22.5 is 33.75).
double costEstimate(const WorkHours &hours, double rate);

// The two tables whose rows carry service times: an open work order's line (key NServiceUsedID)
// and a posted history entry (key ServiceUsedID, which holds the posted line's own number).
enum class Table { WorkOrderLine, History };

// Writes the start, end and hours ("HH:mm") and the cost estimate at the labour cost of the
// row's crew; inside the open data transaction when there is one. An error when the boxes do
// not hold times. An open line is written only over the version it was read at (`loaded`, its
// RowVersion): a line another user saved since is refused (ManagerSupport::kRecordChanged), one
// deleted meanwhile too; the history carries no version.
Status saveServiceTime(Table table,
                       qint64 key,
                       const Times &times,
                       std::optional<qint64> loaded = std::nullopt);

} // namespace ServiceTime
