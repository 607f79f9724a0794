/*
 * Converts between three forms of a time: the stored 24-hour "HH:mm", the six-character box text
 * "hh:mmA" or "hh:mmP", and what the user types. Typed text passes through typedTimeOf (a pattern
 * match) to a QTime, and boxTextOf turns that back into box text. timeOf accepts only the strict
 * box form, so later steps rely only on normalised boxes. leave chains these to normalise one box,
 * reorder the pair and compute the hours. saveServiceTime converts the boxes back to "HH:mm",
 * prices the hours at the crew's rate and updates the row, by version for an open line and by key
 * alone for the history.
 */
#include "servicetime/servicetime.h"

#include "core/database.h"
#include "core/tableaccess.h"
#include "records/managersupport.h"
#include "schedules/servicehelpers.h"

#include <QRegularExpression>
#include <cstdlib>

namespace ServiceTime {

namespace {

// A number of one or two digits, no blanks or signs.
std::optional<int> digitsOf(const QString &text)
{
    // Rejects "" and "123"; checking each character keeps signs and blanks out before toInt reads
    // the text.
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    for (const QChar c : text) {
        if (!c.isDigit())
            return std::nullopt;
    }
    return text.toInt();
}

// What a time box takes (see normalise): the hour, the minutes and the half of the day.
const QRegularExpression &typedTime()
{
    // Built once. For example, "830P" first tries the hour "83", finds no minutes left for it, and
    // settles on hour 8, minutes 30 and half P.
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{1,2})(?::?([0-9]{2})|:)?\\s*(?:([AP])M?)?$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The time of day typed into a time box; no value for a text that is no time.
std::optional<QTime> typedTimeOf(const QString &text)
{
    const QRegularExpressionMatch typed = typedTime().match(text.trimmed());
    if (!typed.hasMatch())
        return std::nullopt;
    // When no minutes were typed, the capture is empty and toInt gives 0, so the time is on the
    // hour.
    const int hour = typed.captured(1).toInt();
    const int minutes = typed.captured(2).toInt();
    // An hour of 0 passes: "0:15" is 00:15 and shows as "12:15A".
    if (hour > 12 || minutes > 59)
        return std::nullopt;
    const bool afternoon = typed.captured(3).compare(QLatin1Char('P'), Qt::CaseInsensitive) == 0;
    // "12:30A" is 00:30, "12P" is 12:00 and "8:30P" is 20:30: twelve wraps to 0 before the half is
    // added.
    return QTime(hour % 12 + (afternoon ? 12 : 0), minutes);
}

QString boxTextOf(const QTime &t)
{
    // Hours 0 and 12 both show as 12; 13:05 shows as "01:05P".
    const int hour = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QStringLiteral("%1:%2%3")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() < 12 ? QLatin1Char('A') : QLatin1Char('P'));
}

QString tableName(Table table)
{
    return table == Table::WorkOrderLine ? QStringLiteral("tblWoserviceUsed")
                                         : QStringLiteral("tblWOServiceUsedHistory");
}

} // namespace

std::optional<QString> boxText(const QString &hhmm)
{
    const QTime t = QTime::fromString(hhmm.trimmed(), QStringLiteral("HH:mm"));
    if (!t.isValid())
        return std::nullopt;
    return boxTextOf(t);
}

std::optional<WorkHours> workHoursOf(const QString &hhmm)
{
    const QTime t = QTime::fromString(hhmm.trimmed(), QStringLiteral("HH:mm"));
    if (!t.isValid())
        return std::nullopt;
    // Work hours are read as a time of day, so a stored value cannot exceed 23:59.
    return WorkHours{t.hour(), t.minute()};
}

QString workHoursText(const WorkHours &hours)
{
    // Pads each part to two digits; 1 h 5 is "01:05".
    return QStringLiteral("%1:%2")
        .arg(hours.hours, 2, 10, QLatin1Char('0'))
        .arg(hours.minutes, 2, 10, QLatin1Char('0'));
}

std::optional<QString> normalise(const QString &text)
{
    const std::optional<QTime> typed = typedTimeOf(text);
    if (!typed)
        return std::nullopt;
    return boxTextOf(*typed);
}

std::optional<QTime> timeOf(const QString &text)
{
    // Only the exact box form passes: "08:30P" and "08:30p" are read, while "8:30P" and "08:30PM"
    // are not.
    if (text.size() != 6 || text.at(2) != QLatin1Char(':'))
        return std::nullopt;
    const std::optional<int> hour = digitsOf(text.left(2));
    const std::optional<int> minutes = digitsOf(text.mid(3, 2));
    const QChar half = text.at(5).toUpper();
    if (!hour || !minutes || *hour > 12 || *minutes > 59 ||
        (half != QLatin1Char('A') && half != QLatin1Char('P')))
        return std::nullopt;
    return QTime(*hour % 12 + (half == QLatin1Char('P') ? 12 : 0), *minutes);
}

WorkHours between(const QTime &a, const QTime &b)
{
    // The absolute difference makes the order irrelevant. From 08:00 to 17:30 is 34200 s, or 570
    // min, which gives 9 h 30.
    const int minutes = std::abs(a.secsTo(b)) / 60;
    return {minutes / 60, minutes % 60};
}

std::optional<Times> leave(const Times &times, Box box)
{
    // Only the box being left is parsed leniently; the other box must already be in box form.
    const QString &typed = box == Box::Start ? times.start : times.end;
    const std::optional<QTime> ownTime = typedTimeOf(typed);
    if (!ownTime)
        return std::nullopt;
    Times left = times;
    QString &own = box == Box::Start ? left.start : left.end;
    QString &other = box == Box::Start ? left.end : left.start;
    own = boxTextOf(*ownTime);
    // A box reading midnight ("0", "12A", "12:00A") changes only its own text: the other box and
    // the hours stay as they were.
    if (*ownTime == QTime(0, 0))
        return left;
    const std::optional<QTime> start = timeOf(left.start);
    const std::optional<QTime> end = timeOf(left.end);
    // If the other box does not yet hold box text, nothing is reordered and the hours stay.
    if (!start || !end)
        return left;
    // Leaving the end at "09:00A" while the start shows "05:00P" copies "09:00A" into the start,
    // so the hours come out as 0.
    if (*start > *end)
        other = own;
    // The texts are read again because the move may have changed the other box.
    left.hours = between(*timeOf(left.start), *timeOf(left.end));
    return left;
}

double costEstimate(const WorkHours &hours, double rate)
{
    // 0 h 45 at a rate of 20 is 0.75 × 20 = 15.
    return (hours.minutes / 60.0 + hours.hours) * rate;
}

Status saveServiceTime(Table table, qint64 key, const Times &times, std::optional<qint64> loaded)
{
    const std::optional<QTime> start = timeOf(times.start);
    const std::optional<QTime> end = timeOf(times.end);
    // The hours box is not checked against the two times; it is stored as shown.
    if (!start || !end)
        return SqlError{13, QStringLiteral("Type mismatch"), {}};
    const QString name = tableName(table);
    // The crew is looked up from the row's key in the chosen table, and its labour cost becomes
    // the hourly rate.
    const double rate = SetLaborCost(GetCrewIDByService(qint32(key), name));
    const QString assignments =
        QStringLiteral("StartTime = ?, EndTime = ?, WorkHrs = ?, CostEstimate = ?");
    // The box texts are stored on the 24-hour clock: "02:30P" is written as "14:30".
    const QVariantList values{start->toString(QStringLiteral("HH:mm")),
                              end->toString(QStringLiteral("HH:mm")),
                              workHoursText(times.hours),
                              costEstimate(times.hours, rate)};
    if (table == Table::WorkOrderLine)
        return ManagerSupport::updateLoaded(
            gcnMain.db(), name, QStringLiteral("NServiceUsedID"), key, assignments, values, loaded);
    // The posted history carries no version; an entry that is gone (its unit deleted on another
    // workstation) is refused as a line that is gone is.
    const QString sql =
        QStringLiteral("UPDATE %1 SET %2 WHERE ServiceUsedID = ?").arg(name, assignments);
    // The key is appended last to match the WHERE placeholder, which follows the four SET
    // placeholders.
    const Result<int> r = Sql::execute(gcnMain.db(), sql, values + QVariantList{key});
    if (!r)
        return r.error();
    // No row changed means no history entry has that key.
    if (r.value() == 0)
        return ManagerSupport::recordNotFound(sql);
    return success();
}

} // namespace ServiceTime
