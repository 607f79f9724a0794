#include "workorders/generation.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/transaction.h"
#include "records/claims.h"

#include <QSet>
#include <algorithm>
#include <optional>

namespace WorkOrderGeneration {

namespace {

// The fifteen columns a line copies from its attached service, the services of several units
// (a "?" each after the filter's values), each unit's together. (A unit that is gone has nothing
// due: its services went with it.)
const QString kDueServices = QStringLiteral(
    "SELECT tblServiceUsed.ServiceUsedID, tblServiceUsed.ServiceID, tblServiceUsed.EquipmentID, "
    "tblServiceUsed.LastDateScheduled, tblServiceUsed.LastDatePerformed, "
    "tblServiceUsed.NextScheduledDate, "
    "tblServiceUsed.Name, tblCrew.CrewID, tblServiceUsed.CostCenterID, tblServiceUsed.SeparateWo, "
    "tblServiceUsed.LaborEstimate, tblServiceUsed.CostEstimate, tblServiceUsed.Note, "
    "tblServiceUsed.Period, "
    "tblServiceUsed.JobNo "
    "FROM tblServiceUsed LEFT JOIN tblCrew ON tblServiceUsed.CrewID = tblCrew.CrewID "
    "WHERE %1 AND NOT EXISTS (SELECT 1 FROM tblWoServiceUsed "
    "WHERE tblWoServiceUsed.ServiceUsedID = tblServiceUsed.ServiceUsedID) "
    "AND tblServiceUsed.Inactive = 0 AND tblServiceUsed.EquipmentID IN (%2) "
    "AND tblServiceUsed.SeparateWo IN ('0', '1') "
    "ORDER BY tblServiceUsed.EquipmentID, tblServiceUsed.SeparateWo, "
    "CASE WHEN tblCrew.CrewID IS NULL THEN 1 ELSE 0 END, tblCrew.CrewID, "
    "tblServiceUsed.ServiceUsedID");

// Which of the units have services that the filter makes due standing on work-order lines (the
// service's crew joined as the due services join it, for the filter's crews).
const QString kOnWorkOrders = QStringLiteral(
    "SELECT DISTINCT tblServiceUsed.EquipmentID FROM tblServiceUsed LEFT JOIN tblCrew ON "
    "tblServiceUsed.CrewID = tblCrew.CrewID WHERE %1 AND EXISTS "
    "(SELECT 1 FROM tblWoServiceUsed "
    "WHERE tblWoServiceUsed.ServiceUsedID = tblServiceUsed.ServiceUsedID) "
    "AND tblServiceUsed.Inactive = 0 AND tblServiceUsed.EquipmentID IN (%2) "
    "AND tblServiceUsed.SeparateWo IN ('0', '1')");

// New work orders, one row of values (unit, date) each; their keys come back.
const QString kNewWorkOrders = QStringLiteral(
    "INSERT INTO tblWorkorder (EquipmentID, Printed, WoDate) VALUES %1 RETURNING WorkorderNo");
const QString kNewWorkOrderRow = QStringLiteral("(?, 0, ?)");

// The lines, copied from their services: a row of values (work order, service, place) each, the
// keys given in that order. The values are typed, as the server takes a bare parameter in a
// VALUES list for text.
const QString kNewLines = QStringLiteral(
    "INSERT INTO tblWoServiceUsed (WorkOrderNo, ServiceUsedID, ServiceID, EquipmentID, "
    "LastDateScheduled, LastDatePerformed, NextScheduledDate, Name, CrewID, CostCenterID, "
    "SeparateWo, LaborEstimate, CostEstimate, Note, Period, JobNo) "
    "SELECT v.column1, s.ServiceUsedID, s.ServiceID, s.EquipmentID, s.LastDateScheduled, "
    "s.LastDatePerformed, s.NextScheduledDate, s.Name, tblCrew.CrewID, s.CostCenterID, "
    "s.SeparateWo, s.LaborEstimate, s.CostEstimate, s.Note, s.Period, s.JobNo "
    "FROM (VALUES %1) AS v JOIN tblServiceUsed AS s ON s.ServiceUsedID = v.column2 "
    "LEFT JOIN tblCrew ON s.CrewID = tblCrew.CrewID ORDER BY v.column3");
const QString kNewLineRow =
    QStringLiteral("(CAST(? AS BIGINT), CAST(? AS BIGINT), CAST(? AS BIGINT))");

// The part lines of every new line of the work orders.
const QString kPartLines = QStringLiteral(
    "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityRequired, QuantityUsed, Price, "
    "SupplierID) "
    "SELECT l.NServiceUsedID, p.PartID, p.QuantityRequired, p.QuantityRequired, p.Price, "
    "COALESCE(p.SupplierID, 0) "
    "FROM tblWoServiceUsed AS l JOIN tblServiceUsedPart AS p ON p.ServiceUsedID = "
    "l.ServiceUsedID WHERE p.PartID IS NOT NULL AND l.WorkOrderNo IN (%1)");

constexpr int kServiceUsedId = 0;
constexpr int kEquipmentId = 2;
constexpr int kCrewId = 7;
constexpr int kSeparateWo = 9;

// Each unit once, in the order first given.
QList<qint64> distinct(const QList<qint64> &units)
{
    QList<qint64> once;
    for (const qint64 unit : units) {
        if (!once.contains(unit))
            once << unit;
    }
    return once;
}

// The due services of each unit, in the order above.
Result<QHash<qint64, QList<QVariantList>>> dueServices(const QList<qint64> &units,
                                                       const FilterExpression &filter)
{
    const Result<RowSet> services = Sql::selectOverList(
        gcnMain.db(),
        {.sql = kDueServices.arg(filter.sql, QStringLiteral("%1")), .before = filter.binds},
        Sql::listValues(units));
    if (!services)
        return services.error();
    QHash<qint64, QList<QVariantList>> due;
    for (const QVariantList &service : services.value().rows())
        due[service.at(kEquipmentId).toLongLong()] << service;
    return due;
}

// Those of the units with nothing due that have services on work orders already: they were put
// there since the list was read, on another workstation.
Status noteNothingDue(const QList<qint64> &units, const FilterExpression &filter, Generated &made)
{
    const Result<RowSet> rows = Sql::selectOverList(
        gcnMain.db(),
        {.sql = kOnWorkOrders.arg(filter.sql, QStringLiteral("%1")), .before = filter.binds},
        Sql::listValues(units));
    if (!rows)
        return rows.error();
    QSet<qint64> on;
    for (const QVariantList &row : rows.value().rows())
        on.insert(row.at(0).toLongLong());
    for (const qint64 unit : units) {
        if (on.contains(unit))
            made.alreadyOnWorkOrders << unit;
    }
    return success();
}

// The group a service shares a work order with: its crew (none for a crewless one), or no
// group for a separate service.
struct Group
{
    bool separate;
    QVariant crew;
    bool operator==(const Group &o) const
    {
        return !separate && !o.separate && crew.isNull() == o.crew.isNull() &&
               (crew.isNull() || crew.toLongLong() == o.crew.toLongLong());
    }
};

// What the units' due services make: a unit for each new work order, and for each line (in
// the order written) its service and the number of its work order among the new ones.
struct Planned
{
    QList<qint64> workOrderUnits;
    struct Line
    {
        QVariant service;
        qsizetype workOrder;
    };
    QList<Line> lines;

    // A unit's due services (in the order read) onto its new work orders.
    void add(qint64 unit, const QList<QVariantList> &services)
    {
        std::optional<Group> current;
        for (const QVariantList &service : services) {
            const Group group{service.at(kSeparateWo).toString() == QLatin1String("1"),
                              service.at(kCrewId)};
            if (!current || !(*current == group)) {
                workOrderUnits << unit;
                current = group;
            }
            lines.append({service.at(kServiceUsedId), workOrderUnits.size() - 1});
        }
    }
};

// The new work orders of the units, their keys in creation order (the order they were given).
Result<QList<qint64>> newWorkOrders(const QList<qint64> &units)
{
    const QDate today = Clock::today();
    QVariantList rows;
    for (const qint64 unit : units)
        rows << unit << today;
    const Result<RowSet> keys =
        Sql::changeReturningOverList(gcnMain.db(), {kNewWorkOrders, kNewWorkOrderRow}, rows);
    if (!keys)
        return keys.error();
    QList<qint64> numbers;
    for (const QVariantList &row : keys.value().rows())
        numbers << row.at(0).toLongLong();
    // Keys grow from run to run: sorted, they are in the order the rows were given.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

Status addLines(const QList<Planned::Line> &lines, const QList<qint64> &keys)
{
    QVariantList rows;
    for (qsizetype i = 0; i < lines.size(); ++i)
        rows << keys.at(lines.at(i).workOrder) << lines.at(i).service << i;
    if (const Result<qsizetype> added =
            Sql::executeOverList(gcnMain.db(), {kNewLines, kNewLineRow}, rows);
        !added)
        return added.error();
    const Result<qsizetype> parts =
        Sql::executeOverList(gcnMain.db(), {kPartLines}, Sql::listValues(keys));
    if (!parts)
        return parts.error();
    return success();
}

} // namespace

QString dueServicesStatement(const FilterExpression &filter, qsizetype units)
{
    return kDueServices.arg(filter.sql, Sql::placeholders(units));
}

Status
AddGenerateWo(const QList<qint64> &equipmentIds, const FilterExpression &filter, Generated &made)
{
    const QList<qint64> units = distinct(equipmentIds);
    if (units.isEmpty())
        return success();
    // A generation owns the units it makes work orders for (claimUnits): another workstation's
    // generation of the same unit waits and then reads the services it finds due anew, without
    // those put on work orders here.
    if (Status s = claimUnits(units); !s)
        return s;
    const auto due = dueServices(units, filter);
    if (!due)
        return due.error();
    Planned planned;
    QList<qint64> nothingDue;
    for (const qint64 unit : units) {
        const QList<QVariantList> services = due.value().value(unit);
        if (services.isEmpty())
            nothingDue << unit;
        else
            planned.add(unit, services);
    }
    if (!nothingDue.isEmpty()) {
        if (Status s = noteNothingDue(nothingDue, filter, made); !s)
            return s;
    }
    if (planned.lines.isEmpty())
        return success();
    const Result<QList<qint64>> keys = newWorkOrders(planned.workOrderUnits);
    if (!keys)
        return keys.error();
    if (Status s = addLines(planned.lines, keys.value()); !s)
        return s;
    made.created += keys.value();
    return success();
}

Result<Generated> generateWorkorders(const QList<qint64> &equipmentIds,
                                     const FilterExpression &filter)
{
    TransactionScope scope;
    if (!scope.started())
        return scope.started().error();
    Generated made;
    if (Status s = AddGenerateWo(equipmentIds, filter, made); !s)
        return s.error();
    if (Status s = scope.commit(); !s)
        return s.error();
    return made;
}

} // namespace WorkOrderGeneration
