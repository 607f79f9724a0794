#include "workorders/generation.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/transaction.h"
#include "workorders/valuelists.h"

#include <algorithm>
#include <optional>

namespace WorkOrderGeneration {

using WorkOrderWrites::values;

namespace {

// A generation owns the unit it makes work orders for. The statement changes no value, but on the
// server it holds the unit's row until the generation ends, so that another workstation's
// generation of the same unit waits and then reads the services it finds due anew, without those
// put on work orders here. SQLite's write transaction holds the whole file already, so there the
// unit is not claimed: rewriting its row and index entries would only cost time.
const QString kClaimUnit =
    QStringLiteral("UPDATE tblEquipment SET EquipmentID = EquipmentID WHERE EquipmentID = ?");

// The fifteen columns a line copies from its attached service. (A unit that is gone has nothing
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
    "AND tblServiceUsed.Inactive = 0 AND tblServiceUsed.EquipmentID = ? "
    "AND tblServiceUsed.SeparateWo IN ('0', '1') "
    "ORDER BY tblServiceUsed.SeparateWo, CASE WHEN tblCrew.CrewID IS NULL THEN 1 ELSE 0 END, "
    "tblCrew.CrewID, "
    "tblServiceUsed.ServiceUsedID");

// Whether services of the unit that the filter makes due stand on work-order lines already.
const QString kOnWorkOrders = QStringLiteral(
    "SELECT 1 FROM tblServiceUsed WHERE %1 AND EXISTS (SELECT 1 FROM tblWoServiceUsed "
    "WHERE tblWoServiceUsed.ServiceUsedID = tblServiceUsed.ServiceUsedID) "
    "AND tblServiceUsed.Inactive = 0 AND tblServiceUsed.EquipmentID = ? "
    "AND tblServiceUsed.SeparateWo IN ('0', '1') LIMIT 1");

// The unit's new work orders, one row of values each; their keys come back.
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
constexpr int kCrewId = 7;
constexpr int kSeparateWo = 9;

// Nothing due for a unit that has services on work orders already: they were put there since the
// list was read, on another workstation.
Status noteNothingDue(qint64 equipmentId, const FilterExpression &filter, Generated &made)
{
    const Result<QVariant> on = Sql::selectValue(
        gcnMain.db(), kOnWorkOrders.arg(filter.sql), filter.binds + QVariantList{equipmentId});
    if (!on)
        return on.error();
    if (!on.value().isNull())
        made.alreadyOnWorkOrders << equipmentId;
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

// For each due service (in the order read), the number of its work order among the unit's new
// ones, counted from 0.
QList<int> workOrderOfEach(const RowSet &services)
{
    QList<int> of;
    std::optional<Group> current;
    int n = -1;
    for (const QVariantList &service : services.rows()) {
        const Group group{service.at(kSeparateWo).toString() == QLatin1String("1"),
                          service.at(kCrewId)};
        if (!current || !(*current == group)) {
            ++n;
            current = group;
        }
        of << n;
    }
    return of;
}

// The unit's `count` new work orders, their keys in creation order (the order they were given).
Result<QList<qint64>> newWorkOrders(qint64 equipmentId, int count)
{
    QVariantList binds;
    const QDate today = Clock::today();
    for (int i = 0; i < count; ++i)
        binds << equipmentId << today;
    const Result<RowSet> keys = Sql::changeReturning(
        gcnMain.db(), kNewWorkOrders.arg(Sql::placeholders(count, kNewWorkOrderRow)), binds);
    if (!keys)
        return keys.error();
    QList<qint64> numbers;
    for (const QVariantList &row : keys.value().rows())
        numbers << row.at(0).toLongLong();
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

Status addLines(const RowSet &services, const QList<int> &workOrderOf, const QList<qint64> &keys)
{
    QVariantList binds;
    for (int i = 0; i < services.count(); ++i)
        binds << keys.at(workOrderOf.at(i)) << services.rows().at(i).at(kServiceUsedId) << i;
    if (Result<int> r = Sql::execute(
            gcnMain.db(), kNewLines.arg(Sql::placeholders(services.count(), kNewLineRow)), binds);
        !r)
        return r.error();
    const Result<int> parts =
        Sql::execute(gcnMain.db(), kPartLines.arg(Sql::placeholders(keys.size())), values(keys));
    if (!parts)
        return parts.error();
    return success();
}

} // namespace

QString dueServicesStatement(const FilterExpression &filter)
{
    return kDueServices.arg(filter.sql);
}

Status AddGenerateWo(qint64 equipmentId, const FilterExpression &filter, Generated &made)
{
    if (Sql::isServer(gcnMain.db())) {
        const Result<int> claimed = Sql::execute(gcnMain.db(), kClaimUnit, {equipmentId});
        if (!claimed)
            return claimed.error();
        if (claimed.value() == 0)
            return success(); // the unit is gone, and its services with it
    }
    const Result<RowSet> services = Sql::select(
        gcnMain.db(), dueServicesStatement(filter), filter.binds + QVariantList{equipmentId});
    if (!services)
        return services.error();
    if (services.value().isEmpty())
        return noteNothingDue(equipmentId, filter, made);
    const QList<int> workOrderOf = workOrderOfEach(services.value());
    const Result<QList<qint64>> keys = newWorkOrders(equipmentId, workOrderOf.last() + 1);
    if (!keys)
        return keys.error();
    if (Status s = addLines(services.value(), workOrderOf, keys.value()); !s)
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
    for (const qint64 unit : equipmentIds) {
        if (Status s = AddGenerateWo(unit, filter, made); !s)
            return s.error();
    }
    if (Status s = scope.commit(); !s)
        return s.error();
    return made;
}

} // namespace WorkOrderGeneration
