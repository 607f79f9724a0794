#include "workorders/crewfilter.h"

#include "core/database.h"
#include "core/keyfilter.h"
#include "core/listreads.h"

#include <QRegularExpression>
#include <optional>

namespace {

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// A crew number as typed: digits, with blanks around them.
bool crewNumber(const QString &part, qlonglong &number)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QString t = part.trimmed();
    if (!digits.match(t).hasMatch())
        return false;
    bool ok = false;
    number = t.toLongLong(&ok);
    return ok;
}

QString refusalFor(const QString &item)
{
    return QStringLiteral("\"%1\" is not a crew number or a range of crew numbers (such as 3-7). "
                          "Separate the crews with commas.")
        .arg(item.trimmed());
}

// An item of a crew list: a crew number, or a range of them (`to` set).
struct CrewItem
{
    qlonglong from;
    std::optional<qlonglong> to;
};

// The items of one crew list; false (with `refusal`) for an item that is no number.
bool parseCrewList(const QString &text, QList<CrewItem> &items, QString &refusal)
{
    for (const QString &item : text.split(QLatin1Char(','))) {
        if (isBlank(item))
            break;
        const QStringList parts = item.split(QLatin1Char('-'));
        qlonglong a = 0;
        if (!crewNumber(parts.at(0), a)) {
            refusal = refusalFor(item);
            return false;
        }
        if (parts.size() == 1) {
            items.append({a, std::nullopt});
        } else if (!isBlank(parts.at(1))) {
            qlonglong b = 0;
            if (!crewNumber(parts.at(1), b)) {
                refusal = refusalFor(item);
                return false;
            }
            items.append({a, b});
        }
        if (parts.size() > 2)
            break;
    }
    return true;
}

// The crews of the items on `field` (a crew number of the crew table, under the table's name or
// another), the ranges merged; a long list is read once against the crews' numbers.
Sql::ListPart crewsIn(const QList<CrewItem> &items, const QString &field)
{
    QList<Sql::NumberRange> ranges;
    for (const CrewItem &item : items)
        ranges << Sql::NumberRange{item.from, item.to.value_or(item.from)};
    return Sql::inRanges(
        gcnMain.db(), field, ranges, {QStringLiteral("tblCrew"), QStringLiteral("CrewNumber")});
}

// Puts "(crews) And " in front of the expression when the crew box yields a condition.
bool prependCrews(const QString &text, const QString &field, FilterExpression &e)
{
    if (isBlank(text))
        return true;
    QList<CrewItem> items;
    if (!parseCrewList(text, items, e.refusal))
        return false;
    if (items.isEmpty())
        return true;
    const Sql::ListPart crews = crewsIn(items, field);
    e.sql = QStringLiteral("(%1) And %2").arg(crews.sql, e.sql);
    e.binds = crews.binds + e.binds;
    return true;
}

FilterExpression refused(const QString &why)
{
    FilterExpression e;
    e.refusal = why;
    return e;
}

} // namespace

FilterExpression
BuildFilterExpression(const CrewDateFilter &filter, QString &fieldName, bool assignCrewFilter)
{
    if (fieldName.isEmpty())
        fieldName = QLatin1String(kServiceCrewField);
    if (!filter.from.isValid() || !filter.to.isValid())
        return refused(QStringLiteral("Enter both dates of the date range."));
    FilterExpression e;
    e.sql = QStringLiteral("(NextScheduledDate >= ? and NextScheduledDate <= ?)");
    e.binds = {filter.from.toString(Qt::ISODate), filter.to.toString(Qt::ISODate)};
    if (!prependCrews(filter.serviceCrew, fieldName, e))
        return refused(e.refusal);
    if (!assignCrewFilter)
        return e;
    fieldName = QLatin1String(kAssignCrewField);
    if (!prependCrews(filter.assignCrew, fieldName, e))
        return refused(e.refusal);
    return e;
}

bool crewRangeKeyAccepted(const QString &text, int keyCode)
{
    if (Type_Check(keyCode, QStringLiteral("INT"), 2))
        return true;
    if (keyCode != '-' && keyCode != ',')
        return false;
    if (isBlank(text))
        return false;
    return !text.endsWith(QLatin1Char('-')) && !text.endsWith(QLatin1Char(','));
}
