#include "dashboard/worktree.h"

#include "core/database.h"
#include "core/options.h"
#include "dashboard/entries.h"

namespace {

// A service on a work-order line is left out; a line without a service (NULL) leaves out none.
// The due services' units are gathered first and their rows read in the order the table keeps
// them (the IN list is sorted), not once per due service at random: the cost then grows with the
// rows found, not with the size of the unit table. UNION drops repeated lines of both halves.
const QString kWorkTreeQuery = QStringLiteral(
    "SELECT tblEquipment.UnitNo || ' - ' || tblEquipment.EquipmentName AS \"Unit No\", "
    "CAST(NULL AS INTEGER) AS \"WorkOrderNo\", tblEquipment.UnitNo AS \"UnitNo\" "
    "FROM tblEquipment WHERE tblEquipment.EquipmentID IN "
    "(SELECT tblServiceUsed.EquipmentID FROM tblServiceUsed "
    "WHERE tblServiceUsed.NextScheduledDate >= ? AND tblServiceUsed.NextScheduledDate <= ? "
    "AND tblServiceUsed.Inactive = 0 "
    "AND tblServiceUsed.ServiceUsedID NOT IN "
    "(SELECT ServiceUsedID FROM tblWoServiceUsed WHERE ServiceUsedID IS NOT NULL)) "
    "UNION "
    "SELECT tblEquipment.UnitNo || ' - ' || tblEquipment.EquipmentName, "
    "tblWorkorder.WorkorderNo, tblEquipment.UnitNo "
    "FROM tblWorkorder LEFT JOIN tblEquipment ON tblWorkorder.EquipmentID = "
    "tblEquipment.EquipmentID "
    "WHERE tblWorkorder.CompletedDate IS NULL");

// The same conditions as the tree's, each ended at its first row.
const QString kWorkTreeGroupsQuery = QStringLiteral(
    "SELECT (SELECT count(*) FROM (SELECT 1 FROM tblWorkorder WHERE CompletedDate IS NULL "
    "LIMIT 1) AS w) AS OpenWork, "
    "(SELECT count(*) FROM (SELECT 1 FROM tblServiceUsed "
    "WHERE tblServiceUsed.NextScheduledDate >= ? AND tblServiceUsed.NextScheduledDate <= ? "
    "AND tblServiceUsed.Inactive = 0 "
    "AND EXISTS (SELECT 1 FROM tblEquipment "
    "WHERE tblEquipment.EquipmentID = tblServiceUsed.EquipmentID) "
    "AND NOT EXISTS (SELECT 1 FROM tblWoServiceUsed "
    "WHERE tblWoServiceUsed.ServiceUsedID = tblServiceUsed.ServiceUsedID) "
    "LIMIT 1) AS s) AS Overdue");

} // namespace

const QString &workTreeQuery()
{
    return kWorkTreeQuery;
}

Result<QList<WorkTreeLine>> loadWorkTree(const QDateTime &now)
{
    auto rows = Sql::select(gcnMain.db(), kWorkTreeQuery, {now.addDays(-30), now});
    if (!rows)
        return rows.error();
    QList<WorkTreeLine> lines;
    for (const QVariantList &row : rows.value().rows())
        lines << WorkTreeLine{row.value(0), row.value(1), row.value(2).toString()};
    return lines;
}

Result<WorkTreeGroups> workTreeGroups(const QDateTime &now)
{
    auto rows = Sql::select(gcnMain.db(), kWorkTreeGroupsQuery, {now.addDays(-30), now});
    if (!rows)
        return rows.error();
    return WorkTreeGroups{rows.value().valueAt(0, QStringLiteral("OpenWork")).toInt() > 0,
                          rows.value().valueAt(0, QStringLiteral("Overdue")).toInt() > 0};
}

bool workTreeLineOpens(const WorkTreeLine &line)
{
    const WorkOrderEntries &e = workOrderEntries();
    return line.workOrderNo.isNull() ? bool(e.showPrintWorkorder) : bool(e.showCompleteWorkorder);
}

bool openWorkTreeLine(const WorkTreeLine &line, const QDate &today)
{
    if (!workTreeLineOpens(line))
        return false;
    const WorkOrderEntries &e = workOrderEntries();
    if (line.workOrderNo.isNull()) {
        SetOption(QLatin1String(OptionKey::WoDateFrom), today.addDays(-30), true);
        SetOption(QLatin1String(OptionKey::WoDateTo), today, true);
        e.showPrintWorkorder(line.unitNo);
    } else {
        e.showCompleteWorkorder(line.workOrderNo.toInt());
    }
    return true;
}
