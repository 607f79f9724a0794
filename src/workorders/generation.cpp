#include "workorders/generation.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/transaction.h"

#include <optional>

namespace WorkOrderGeneration {

namespace {

// A generation owns the unit it makes work orders for. The statement changes no value, but on the
// server it holds the unit's row until the generation ends, so that another workstation's
// generation of the same unit waits and then reads the services it finds due anew, without those
// put on work orders here (SQLite's write transaction holds the whole file already).
const QString kClaimUnit =
    QStringLiteral("UPDATE tblEquipment SET EquipmentID = EquipmentID WHERE EquipmentID = ?");

// The fifteen columns a line copies from its attached service, in the order of kLineColumns.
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

const QString kNewWorkOrder =
    QStringLiteral("INSERT INTO tblWorkorder (EquipmentID, Printed, WoDate) VALUES (?, 0, ?)");

const QString kNewLine = QStringLiteral(
    "INSERT INTO tblWoServiceUsed (WorkOrderNo, ServiceUsedID, ServiceID, EquipmentID, "
    "LastDateScheduled, "
    "LastDatePerformed, NextScheduledDate, Name, CrewID, CostCenterID, SeparateWo, LaborEstimate, "
    "CostEstimate, Note, Period, JobNo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString kPartLines = QStringLiteral(
    "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityRequired, QuantityUsed, Price, "
    "SupplierID) "
    "SELECT ?, PartID, QuantityRequired, QuantityRequired, Price, COALESCE(SupplierID, 0) "
    "FROM tblServiceUsedPart WHERE PartID IS NOT NULL AND ServiceUsedID = ?");

constexpr int kServiceUsedId = 0;
constexpr int kCrewId = 7;
constexpr int kSeparateWo = 9;
constexpr int kColumns = 15;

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

Result<qint64> newWorkOrder(qint64 equipmentId, QList<qint64> &created)
{
    const Result<qint64> key =
        Sql::insert(gcnMain.db(), kNewWorkOrder, {equipmentId, Clock::today()});
    if (key)
        created << key.value();
    return key;
}

Status addLine(qint64 workOrderNo, const QVariantList &service)
{
    QVariantList binds{workOrderNo};
    binds += service.mid(0, kColumns);
    const Result<qint64> line = Sql::insert(gcnMain.db(), kNewLine, binds);
    if (!line)
        return line.error();
    const Result<int> parts =
        Sql::execute(gcnMain.db(), kPartLines, {line.value(), service.at(kServiceUsedId)});
    if (!parts)
        return parts.error();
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

} // namespace

QStringList statements(const FilterExpression &filter)
{
    return {kDueServices.arg(filter.sql), kNewWorkOrder, kNewLine, kPartLines};
}

Status AddGenerateWo(qint64 equipmentId, const FilterExpression &filter, Generated &made)
{
    const Result<int> claimed = Sql::execute(gcnMain.db(), kClaimUnit, {equipmentId});
    if (!claimed)
        return claimed.error();
    if (claimed.value() == 0)
        return success(); // the unit is gone, and its services with it
    const Result<RowSet> services = Sql::select(
        gcnMain.db(), statements(filter).at(0), filter.binds + QVariantList{equipmentId});
    if (!services)
        return services.error();
    if (services.value().isEmpty())
        return noteNothingDue(equipmentId, filter, made);
    std::optional<Group> current;
    qint64 workOrderNo = 0;
    for (const QVariantList &service : services.value().rows()) {
        const Group group{service.at(kSeparateWo).toString() == QLatin1String("1"),
                          service.at(kCrewId)};
        if (!current || !(*current == group)) {
            const Result<qint64> key = newWorkOrder(equipmentId, made.created);
            if (!key)
                return key.error();
            workOrderNo = key.value();
            current = group;
        }
        if (Status s = addLine(workOrderNo, service); !s)
            return s;
    }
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
