/*
 * Builds and runs the query that lists either the service library or the services attached to one
 * unit, and converts the list kind to and from its two-letter text. servicesList takes the shared
 * SELECT from listStatement and appends a WHERE clause for the unit and for the excluded ids. It
 * binds their values positionally in the order the conditions were added, then sorts by the list's
 * key. parseServiceIdList turns a caller's comma-separated text into the ids passed as `excluded`,
 * and ServicesPick::idText writes ids back in a form that parser accepts. The two caption lookups
 * each read one row by key and report a missing row as an empty optional, not as an error.
 */
#include "services/serviceslist.h"

#include "core/database.h"
#include "core/listreads.h"
#include "core/shownformats.h"

#include <QStringList>

namespace {

// One statement for both lists; `%1` is the list's table, `%2` its key and `%3` its period's word.
QString listStatement(ServiceListKind kind)
{
    // The unit list reads tblServiceUsed keyed by ServiceUsedID and the library reads tblServices
    // keyed by ServiceID. Every other column in the statement is named the same in both tables.
    const bool unit = kind == ServiceListKind::Unit;
    const QString table = unit ? QStringLiteral("tblServiceUsed") : QStringLiteral("tblServices");
    const QString key = unit ? QStringLiteral("ServiceUsedID") : QStringLiteral("ServiceID");
    // The statement ends in a blank, so servicesList can append WHERE or ORDER BY without adding
    // its own separator.
    return QStringLiteral(
               "SELECT s.%2 AS \"Service ID\", s.JobNo AS \"Service No\", s.Name AS Name, "
               "CAST(tblCrew.CrewNumber AS TEXT) || '   ' || tblCrew.Description AS Crew, "
               "tblCostCenter.Description AS \"Cost Center\", s.EInterval AS Interval, "
               "CASE WHEN s.RenewalOn = 'W' THEN 'Work Order Completion' "
               "WHEN s.RenewalOn = 'S' THEN 'Service Original Scheduled' END AS RenewalOn, "
               "s.SeparateWo AS SeparateWo, s.LaborEstimate AS \"Budgeted Hrs\", "
               "s.CostEstimate AS \"Labor Cost\", %3 AS Period "
               "FROM %1 s LEFT JOIN tblCrew ON s.CrewID = tblCrew.CrewID "
               "LEFT JOIN tblCostCenter ON s.CostCenterID = tblCostCenter.CostCenterID ")
        .arg(table, key, periodWordSql(QStringLiteral("s.Period")));
}

} // namespace

QString serviceListKindText(ServiceListKind kind)
{
    // Always upper case, so a kind written here reads back through serviceListKindOf.
    return kind == ServiceListKind::Unit ? QStringLiteral("EL") : QStringLiteral("SL");
}

std::optional<ServiceListKind> serviceListKindOf(const QString &text)
{
    // Case-insensitive but untrimmed: "sl" is the library, while " SL" is no kind.
    if (text.compare(QLatin1String("SL"), Qt::CaseInsensitive) == 0)
        return ServiceListKind::Library;
    if (text.compare(QLatin1String("EL"), Qt::CaseInsensitive) == 0)
        return ServiceListKind::Unit;
    return std::nullopt;
}

QString ServicesPick::idText() const
{
    QStringList parts;
    // Ids keep the pick's order; an empty pick gives an empty text.
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QStringLiteral(", "));
}

Result<QList<qint64>> parseServiceIdList(const QString &text)
{
    QList<qint64> ids;
    // Only a wholly blank text gives no ids. An empty piece inside a list, as in "3,,7" or "3,",
    // fails toLongLong and is an error.
    if (text.trimmed().isEmpty())
        return ids;
    // For example, "3, 7" splits into "3" and " 7", which are trimmed and read as 3 and 7.
    for (const QString &part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        // The whole text is reported and no ids read before the bad piece are returned.
        if (!ok)
            return SqlError{
                13,
                QStringLiteral("Type mismatch: \"%1\" is not a service id list.").arg(text),
                {}};
        ids << id;
    }
    return ids;
}

Result<RowSet> servicesList(ServiceListKind kind, qint32 unitId, const QList<qint64> &excluded)
{
    QString sql = listStatement(kind);
    QVariantList binds;
    QStringList conditions;
    // The library list has no unit condition, so unitId is ignored for it.
    if (kind == ServiceListKind::Unit) {
        conditions << QStringLiteral("s.EquipmentID = ?");
        // Binds are appended in step with the conditions, because the placeholders are positional.
        binds << unitId;
    }
    // A unit's copies are left out by the library service they were copied from.
    if (!excluded.isEmpty()) {
        // The condition tests s.ServiceID. In the library list this drops the excluded library
        // services themselves.
        const Sql::ListPart left = Sql::notInList(gcnMain.db(),
                                                  QStringLiteral("s.ServiceID"),
                                                  Sql::listValues(excluded),
                                                  Sql::ListItems::Numbers);
        conditions << left.sql;
        binds << left.binds;
    }
    // With no conditions (the library list and nothing excluded), no WHERE clause is added.
    if (!conditions.isEmpty())
        sql +=
            QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND ")) + QLatin1Char(' ');
    // Sorting by the alias sorts by the table's key column.
    sql += QStringLiteral("ORDER BY \"Service ID\"");
    return Sql::select(gcnMain.db(), sql, binds);
}

Result<std::optional<UnitCaption>> unitCaptionOf(qint32 equipmentId)
{
    auto r = Sql::select(
        gcnMain.db(),
        QStringLiteral("SELECT UnitNo, EquipmentName FROM tblEquipment WHERE EquipmentID = ?"),
        {equipmentId});
    if (!r)
        return r.error();
    // A missing unit gives an empty optional so the caller can tell it apart from a failed query.
    if (r.value().isEmpty())
        return std::optional<UnitCaption>{};
    // Only the first row is read; the columns follow the SELECT order, unit number then name.
    const QVariantList &row = r.value().rows().first();
    return std::optional<UnitCaption>{UnitCaption{row.at(0).toString(), row.at(1).toString()}};
}

Result<std::optional<AttachedServiceCaption>> attachedServiceCaptionOf(qint32 serviceUsedId)
{
    // The LEFT JOIN still returns the service when its unit row is gone; the unit's name and
    // number then read as empty strings.
    auto r = Sql::select(
        gcnMain.db(),
        QStringLiteral(
            "SELECT tblEquipment.EquipmentName, tblEquipment.UnitNo, tblServiceUsed.Name "
            "FROM tblServiceUsed LEFT JOIN tblEquipment "
            "ON tblServiceUsed.EquipmentID = tblEquipment.EquipmentID "
            "WHERE tblServiceUsed.ServiceUsedID = ?"),
        {serviceUsedId});
    if (!r)
        return r.error();
    if (r.value().isEmpty())
        return std::optional<AttachedServiceCaption>{};
    const QVariantList &row = r.value().rows().first();
    // The columns are taken in SELECT order to match the struct: unit name, unit number, service
    // name.
    return std::optional<AttachedServiceCaption>{
        AttachedServiceCaption{row.at(0).toString(), row.at(1).toString(), row.at(2).toString()}};
}
