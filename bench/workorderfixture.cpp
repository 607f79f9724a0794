/*
 * Makes and removes work-order rows with plain SQL on the main connection. servicesOf picks
 * services that post cleanly. makeCompletedWorkOrders interleaves calendar and meter services,
 * opens a new work order every `linesEach` lines, copies each service into a line and gives each
 * line two parts. lastWorkOrder and removeWorkOrdersAfter bracket a benchmark, so the rows made
 * after the saved number can be deleted again.
 */
#include "workorderfixture.h"

#include "benchmain.h"

#include "core/database.h"

namespace {

// Attached services that post cleanly: calendar ones rescheduled again, meter ones with an
// interval and a next count.
QList<qint64> servicesOf(const char *condition, int count)
{
    QList<qint64> ids;
    // `condition` is pasted into the statement's text, and only the limit is bound; a failed
    // select gives no ids.
    const auto rows = Sql::select(
        gcnMain.db(),
        QStringLiteral("SELECT ServiceUsedID FROM tblServiceUsed WHERE Inactive = 0 AND %1 "
                       "ORDER BY ServiceUsedID LIMIT ?")
            .arg(QLatin1String(condition)),
        {count});
    for (const QVariantList &r : rows.valueOr({}).rows())
        ids << r.at(0).toLongLong();
    return ids;
}

} // namespace

QList<qint64> makeCompletedWorkOrders(int count, int linesEach, int parts, const QDateTime &now)
{
    // Half the wanted lines come from each kind. For example, count 3 and linesEach 3 give 9 / 2 =
    // 4 of each, so 8 lines in work orders of 3, 3 and 2. Fewer services found mean fewer lines
    // and fewer work orders.
    const int half = count * linesEach / 2;
    const QList<qint64> calendar = servicesOf(
        "Period IN ('D','W','M','Y') AND RenewalOn IN ('W','S') AND EInterval IS NOT NULL", half);
    const QList<qint64> meter = servicesOf(
        "Period IN ('C','H','K','I') AND EInterval IS NOT NULL AND NextScheduledCount IS NOT NULL",
        half);
    QList<qint64> services;
    // Alternates calendar and meter services; once one list runs out, the rest come from the other
    // alone.
    for (int i = 0; i < half; ++i) {
        if (i < calendar.size())
            services << calendar[i];
        if (i < meter.size())
            services << meter[i];
    }
    QList<qint64> workOrders;
    qint64 workOrder = 0;
    int part = 0;
    for (int i = 0; i < services.size(); ++i) {
        // Each group of `linesEach` lines gets one work order, dated seven days before `now` and
        // completed on `now`'s day. It takes its EquipmentID from the group's first service, and a
        // failed insert yields 0 as its number.
        if (i % linesEach == 0) {
            workOrder =
                Sql::insert(
                    gcnMain.db(),
                    QStringLiteral(
                        "INSERT INTO tblWorkorder (EquipmentID, WoDate, Complete, CompletedDate) "
                        "SELECT EquipmentID, ?, 1, ? FROM tblServiceUsed WHERE ServiceUsedID = ?"),
                    {now.date().addDays(-7), now.date(), services[i]})
                    .valueOr(0);
            workOrders << workOrder;
        }
        // The line copies the service's own fields and is marked completed. Meter periods get a
        // CountValue 5 past their next scheduled count, or 5 when none is set; calendar periods
        // get NULL, since the CASE has no ELSE.
        const qint64 line =
            Sql::insert(gcnMain.db(),
                        QStringLiteral("INSERT INTO tblWoServiceUsed (WorkOrderNo, ServiceUsedID, "
                                       "ServiceID, EquipmentID, "
                                       "LastDateScheduled, LastDatePerformed, NextScheduledDate, "
                                       "Name, CrewID, CostCenterID, "
                                       "SeparateWo, LaborEstimate, CostEstimate, Note, Period, "
                                       "JobNo, Completed, CountValue, SupplierID) "
                                       "SELECT ?, ServiceUsedID, ServiceID, EquipmentID, "
                                       "LastDateScheduled, LastDatePerformed, "
                                       "NextScheduledDate, Name, CrewID, CostCenterID, SeparateWo, "
                                       "LaborEstimate, CostEstimate, Note, "
                                       "Period, JobNo, 1, CASE WHEN Period IN ('C','H','K','I') "
                                       "THEN COALESCE(NextScheduledCount, 0) + 5 "
                                       "END, 0 FROM tblServiceUsed WHERE ServiceUsedID = ?"),
                        {workOrder, services[i]})
                .valueOr(0);
        // `part` counts across all lines, so part numbers cycle through the fleet. With parts = 3
        // they run P100001, P100002, P100003, P100001 and so on.
        for (int p = 0; p < 2; ++p, ++part) {
            mustRun(Sql::execute(
                gcnMain.db(),
                QStringLiteral("INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, "
                               "QuantityRequired, QuantityUsed, "
                               "Price, Used, SupplierID) VALUES (?, ?, 1, 1, 5, 1, 0)"),
                {line, QStringLiteral("P%1").arg(100001 + part % parts)}));
        }
    }
    return workOrders;
}

QList<qint64> dueUnitsOnNoWorkOrder(const QDate &from, const QDate &to, int limit)
{
    // Both dates are inclusive. A unit counts once however many of its services are due, and a
    // service on any work-order line, complete or not, is left out.
    QList<qint64> units;
    const auto rows = Sql::select(
        gcnMain.db(),
        QStringLiteral("SELECT DISTINCT EquipmentID FROM tblServiceUsed "
                       "WHERE NextScheduledDate >= ? AND NextScheduledDate <= ? "
                       "AND Inactive = 0 AND SeparateWo IN ('0', '1') AND ServiceUsedID NOT IN "
                       "(SELECT ServiceUsedID FROM tblWoServiceUsed) ORDER BY EquipmentID LIMIT ?"),
        {from, to, limit});
    for (const QVariantList &row : rows.valueOr({}).rows())
        units << row.at(0).toLongLong();
    return units;
}

void removeWorkOrdersAfter(qint64 lastBefore)
{
    // Deletes parts first, then lines, then work orders, children before their parents. Parts are
    // found through the NServiceUsedID of lines on the later work orders.
    const QVariantList n{lastBefore};
    mustRun(Sql::execute(
        gcnMain.db(),
        QStringLiteral("DELETE FROM tblWoPartUsed WHERE ServiceUsedID IN (SELECT NServiceUsedID "
                       "FROM tblWoServiceUsed WHERE WorkOrderNo > ?)"),
        n));
    mustRun(Sql::execute(
        gcnMain.db(), QStringLiteral("DELETE FROM tblWoServiceUsed WHERE WorkOrderNo > ?"), n));
    mustRun(Sql::execute(
        gcnMain.db(), QStringLiteral("DELETE FROM tblWorkorder WHERE WorkorderNo > ?"), n));
}

qint64 lastWorkOrder()
{
    // On an empty table max() is NULL and a failed read gives an empty value; both come back as 0.
    return Sql::selectValue(gcnMain.db(),
                            QStringLiteral("SELECT max(WorkorderNo) FROM tblWorkorder"))
        .valueOr({})
        .toLongLong();
}
