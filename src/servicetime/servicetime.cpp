#include "servicetime/servicetime.h"

#include "core/database.h"
#include "core/tableaccess.h"
#include "records/managersupport.h"
#include "schedules/servicehelpers.h"

#include <cstdlib>

namespace ServiceTime {

namespace {

// A number of one or two digits, no blanks or signs.
std::optional<int> digitsOf(const QString &text)
{
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    for (const QChar c : text) {
        if (!c.isDigit())
            return std::nullopt;
    }
    return text.toInt();
}

// The text of six characters: shorter texts are filled with blanks, longer ones cut.
QString sixCharacters(const QString &text)
{
    return text.leftJustified(6, QLatin1Char(' '), true);
}

QString hourFixed(const QString &t, Box box, bool &blankHour)
{
    const QString h = t.left(2).trimmed();
    if (h.isEmpty()) {
        blankHour = true;
        return box == Box::Start ? QStringLiteral("08:00A") : QStringLiteral("12:00A");
    }
    if (h.size() == 1)
        return QLatin1Char('0') + h + t.right(4);
    const std::optional<int> hour = digitsOf(h);
    if (hour && *hour > 12)
        return QLatin1Char('0') + t.at(0) + QLatin1Char(':') + t.at(1) + t.at(3) + t.at(5);
    return t;
}

QString minutesFixed(const QString &t)
{
    const QString m = t.mid(3, 2).trimmed();
    if (m.isEmpty())
        return t.left(3) + QStringLiteral("00") + t.at(5);
    if (m.size() == 1)
        return t.left(3) + QLatin1Char('0') + m + t.at(5);
    const std::optional<int> minutes = digitsOf(m);
    if (minutes && *minutes > 59)
        return t.left(3) + QLatin1Char('0') + t.at(4) + t.at(5);
    return t;
}

QString halfFixed(const QString &t)
{
    if (QString(t.at(5)).trimmed().isEmpty())
        return t.left(5) + QLatin1Char('A');
    return t;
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
    const int hour = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QStringLiteral("%1:%2%3")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() < 12 ? QLatin1Char('A') : QLatin1Char('P'));
}

std::optional<WorkHours> workHoursOf(const QString &hhmm)
{
    const QTime t = QTime::fromString(hhmm.trimmed(), QStringLiteral("HH:mm"));
    if (!t.isValid())
        return std::nullopt;
    return WorkHours{t.hour(), t.minute()};
}

QString workHoursText(const WorkHours &hours)
{
    return QStringLiteral("%1:%2")
        .arg(hours.hours, 2, 10, QLatin1Char('0'))
        .arg(hours.minutes, 2, 10, QLatin1Char('0'));
}

Normalised normalise(const QString &text, Box box)
{
    Normalised n;
    QString t = sixCharacters(text);
    t = sixCharacters(hourFixed(t, box, n.blankHour));
    t = sixCharacters(minutesFixed(t));
    n.text = halfFixed(t);
    return n;
}

std::optional<QTime> timeOf(const QString &text)
{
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
    const int minutes = std::abs(a.secsTo(b)) / 60;
    return {minutes / 60, minutes % 60};
}

Left leave(const Times &times, Box box)
{
    Left left{times, false};
    QString &own = box == Box::Start ? left.times.start : left.times.end;
    QString &other = box == Box::Start ? left.times.end : left.times.start;
    const Normalised n = normalise(own, box);
    own = n.text;
    left.blankHour = n.blankHour;
    const std::optional<QTime> ownTime = timeOf(own);
    if (!ownTime || *ownTime == QTime(0, 0))
        return left;
    const std::optional<QTime> start = timeOf(left.times.start);
    const std::optional<QTime> end = timeOf(left.times.end);
    if (!start || !end)
        return left;
    if (*start > *end)
        other = own;
    left.times.hours = between(*timeOf(left.times.start), *timeOf(left.times.end));
    return left;
}

double costEstimate(const WorkHours &hours, double rate)
{
    return (hours.minutes / 60.0 + hours.hours) * rate;
}

Status saveServiceTime(Table table, qint64 key, const Times &times, std::optional<qint64> loaded)
{
    const std::optional<QTime> start = timeOf(times.start);
    const std::optional<QTime> end = timeOf(times.end);
    if (!start || !end)
        return SqlError{13, QStringLiteral("Type mismatch"), {}};
    const QString name = tableName(table);
    const double rate = SetLaborCost(GetCrewIDByService(qint32(key), name));
    const QString assignments =
        QStringLiteral("StartTime = ?, EndTime = ?, WorkHrs = ?, CostEstimate = ?");
    const QVariantList values{start->toString(QStringLiteral("HH:mm")),
                              end->toString(QStringLiteral("HH:mm")),
                              workHoursText(times.hours),
                              costEstimate(times.hours, rate)};
    if (table == Table::WorkOrderLine)
        return ManagerSupport::updateLoaded(
            gcnMain.db(), name, QStringLiteral("NServiceUsedID"), key, assignments, values, loaded);
    // The posted history carries no version.
    const Result<int> r = Sql::execute(
        gcnMain.db(),
        QStringLiteral("UPDATE %1 SET %2 WHERE ServiceUsedID = ?").arg(name, assignments),
        values + QVariantList{key});
    if (!r)
        return r.error();
    return success();
}

} // namespace ServiceTime
