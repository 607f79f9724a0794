#include "workorders/recording.h"

#include "core/database.h"
#include "core/rowclaims.h"
#include "core/shownformats.h"
#include "records/managersupport.h"
#include "records/openwork.h"
#include "schedules/servicehelpers.h"
#include "workorders/inscope.h"

namespace WorkOrderRecording {

using WorkOrderWrites::inScope;

namespace {

const QString kWorkOrders = QStringLiteral(
    "SELECT tblWorkorder.Complete AS \"Complete\", tblWorkorder.CompletedDate AS "
    "\"CompletedDate\", "
    "tblWorkorder.WorkorderNo AS \"WorkOrderNo\", tblEquipment.UnitNo AS \"Unit No\", "
    "tblEquipment.EquipmentName AS \"Equipment Name\", Etype.ItemName AS \"Equipment Type\", "
    "tblWorkorder.Printed AS \"Printed\", tblWorkorder.EquipmentID AS \"EquipmentId\", "
    "tblWorkorder.WoDate AS \"Work Order Date\", tblWorkorder.RowVersion AS \"RowVersion\" "
    "FROM tblWorkorder LEFT JOIN tblEquipment ON tblWorkorder.EquipmentID = "
    "tblEquipment.EquipmentID "
    "LEFT JOIN tblIndicator AS Etype ON tblEquipment.EquipmentType = Etype.ItemID "
    "ORDER BY tblWorkorder.WorkorderNo DESC");

const QString kLateWorkOrders =
    QStringLiteral("SELECT WorkOrderNo FROM tblWoServiceUsed WHERE NextScheduledDate <= ? "
                   "GROUP BY WorkOrderNo HAVING count(NServiceUsedID) >= 2");

const QString kServiceLines =
    QStringLiteral(
        "SELECT Completed AS \"Completed\", Skip AS \"Skip\", JobNo AS \"Service No\", Name AS "
        "\"Service Name\", CrewID AS \"Service Crew\", NextScheduledDate AS \"Next Service "
        "Date\", Period AS \"Period\", ") +
    periodWordSql(QStringLiteral("Period")) +
    QStringLiteral(
        " AS \"Schedule Type\", CountValue AS \"Count\", StartTime AS \"StartTime\", "
        "EndTime AS \"EndTime\", Workhrs AS \"Workhrs\", CostEstimate AS \"Lbr Cost\", ServiceID "
        "AS "
        "\"ServiceID\", "
        "NServiceUsedID AS \"NServiceUsedID\", SupplierID AS \"Supplier\", RowVersion AS "
        "\"RowVersion\" "
        "FROM tblWoServiceUsed WHERE WorkOrderNo = ? ORDER BY NServiceUsedID");

const QString kPartLines = QStringLiteral(
    "SELECT tblWoPartUsed.PartID AS \"Part Number\", tblWoPartUsed.Used AS \"Used\", "
    "tblPart.Description AS \"Description\", tblWoPartUsed.QuantityRequired AS \"Qty Req\", "
    "tblWoPartUsed.QuantityUsed AS \"Qty Used\", tblWoPartUsed.Price AS \"Price\", "
    "tblWoPartUsed.SupplierID AS \"Supplier\", tblWoPartUsed.RowVersion AS \"RowVersion\", "
    "tblWoPartUsed.WoPartUsedID AS \"WoPartUsedID\" "
    "FROM tblWoPartUsed LEFT JOIN tblPart ON tblWoPartUsed.PartID = tblPart.PartID "
    "WHERE tblWoPartUsed.ServiceUsedID = ? ORDER BY tblWoPartUsed.PartID, "
    "tblWoPartUsed.WoPartUsedID");

QString lineColumn(LineColumn c)
{
    switch (c) {
    case LineColumn::CrewID:
        return QStringLiteral("CrewID");
    case LineColumn::CostEstimate:
        return QStringLiteral("CostEstimate");
    case LineColumn::SupplierID:
        return QStringLiteral("SupplierID");
    case LineColumn::CountValue:
        return QStringLiteral("CountValue");
    case LineColumn::Skip:
        return QStringLiteral("Skip");
    }
    return {};
}

QString partColumn(PartColumn c)
{
    switch (c) {
    case PartColumn::SupplierID:
        return QStringLiteral("SupplierID");
    case PartColumn::QuantityUsed:
        return QStringLiteral("QuantityUsed");
    case PartColumn::Used:
        return QStringLiteral("Used");
    case PartColumn::Price:
        return QStringLiteral("Price");
    }
    return {};
}

Status run(const QString &sql, const QVariantList &binds)
{
    const Result<int> r = Sql::execute(gcnMain.db(), sql, binds);
    if (!r)
        return r.error();
    return success();
}

// Updates the one line `lineId` and counts its version up; with a loaded version, a line changed
// since it was read is refused.
Status updateLine(qint64 lineId,
                  const QString &assignments,
                  const QVariantList &binds,
                  LoadedVersion loaded)
{
    return OpenWork::lineChanged(lineId,
                                 ManagerSupport::updateLoaded(gcnMain.db(),
                                                              QStringLiteral("tblWoServiceUsed"),
                                                              QStringLiteral("NServiceUsedID"),
                                                              lineId,
                                                              assignments,
                                                              binds,
                                                              loaded));
}

Status headerOnly(const std::optional<HeaderTick> &tick)
{
    if (!tick)
        return success();
    return UpdateWorkorder(tick->workOrderNo, tick->today, true);
}

// A tick of one line: the header's tick first when it comes with it (the work order's update takes
// its lock), then the line (`assignments`, read at `loaded`), whose update holds its work order's
// key first (OpenWork::lineUnderItsWorkOrder), so that a Delete or a posting, which take the work
// order first, meets the tick there; then its part lines, used or not as `partsUsed` says, which
// go with their line. A line found gone is refused in words that say whether it was posted.
Status tickLine(qint64 lineId,
                const std::optional<HeaderTick> &tick,
                const QString &assignments,
                const QVariantList &binds,
                LoadedVersion loaded,
                bool partsUsed)
{
    return OpenWork::lineChanged(
        lineId, inScope([&]() -> Status {
            if (Status s = headerOnly(tick); !s)
                return s;
            if (Status s = ManagerSupport::updateLoaded(gcnMain.db(),
                                                        QStringLiteral("tblWoServiceUsed"),
                                                        OpenWork::lineUnderItsWorkOrder(lineId),
                                                        assignments,
                                                        binds,
                                                        loaded);
                !s)
                return s;
            // The part lines follow their line's tick, whose version was tested above; no copy of
            // them was shown for it: their versions are counted up, not tested.
            return run(
                QStringLiteral("UPDATE tblWoPartUsed SET Used = ?, RowVersion = RowVersion + 1 "
                               "WHERE ServiceUsedID = ?"),
                {partsUsed ? 1 : 0, lineId});
        }));
}

// The lines of a work order that `condition` picks, as one condition on the lines' table.
Sql::ListPart linesOf(qint64 workOrderNo, const QString &condition)
{
    return {QStringLiteral("WorkOrderNo = ?") + condition, {workOrderNo}};
}

} // namespace

Result<RowSet> workOrders()
{
    return Sql::select(gcnMain.db(), kWorkOrders);
}

qint64 lateAfterDays(const Lateness::Thresholds &thresholds)
{
    return qMin(thresholds.red, thresholds.yellow);
}

Result<QSet<qint64>> lateWorkOrders(qint64 days, const QDate &today)
{
    QSet<qint64> late;
    if (days == 0)
        return late;
    const Result<RowSet> rows = Sql::select(gcnMain.db(), kLateWorkOrders, {today.addDays(-days)});
    if (!rows)
        return rows.error();
    for (const QVariantList &row : rows.value().rows())
        late.insert(row.at(0).toLongLong());
    return late;
}

Result<RowSet> serviceLines(qint64 workOrderNo)
{
    return Sql::select(gcnMain.db(), kServiceLines, {workOrderNo});
}

Result<RowSet> partLines(qint64 lineId)
{
    return Sql::select(gcnMain.db(), kPartLines, {lineId});
}

Result<RowSet> suppliers()
{
    return Sql::select(gcnMain.db(),
                       QStringLiteral("SELECT SupplierID, Name FROM tblSupplier ORDER BY Name"));
}

Result<double> budgetedHours(qint64 lineId)
{
    const Result<QVariant> v = Sql::selectValue(
        gcnMain.db(),
        QStringLiteral("SELECT LaborEstimate FROM tblWoServiceUsed WHERE NServiceUsedID = ?"),
        {lineId});
    if (!v)
        return v.error();
    return v.value().isNull() ? 0.0 : v.value().toDouble();
}

Result<bool> isServiceSkipped(qint64 lineId)
{
    const Result<QVariant> v = Sql::selectValue(
        gcnMain.db(),
        QStringLiteral("SELECT Skip FROM tblWoServiceUsed WHERE NServiceUsedID = ?"),
        {lineId});
    if (!v)
        return v.error();
    return !v.value().isNull() && v.value().toLongLong() != 0;
}

bool completedDateAllowed(const QDate &date, const QDate &today)
{
    return !date.isValid() || date >= today.addYears(-50);
}

Status UpdateWorkorderService(qint64 lineId,
                              LineColumn column,
                              const QVariant &value,
                              LoadedVersion loaded)
{
    return updateLine(lineId, lineColumn(column) + QStringLiteral(" = ?"), {value}, loaded);
}

Status UpdateWorkorderPart(qint64 lineId,
                           qint64 partLineId,
                           PartColumn column,
                           const QVariant &value,
                           LoadedVersion loaded)
{
    return OpenWork::partLineChanged(
        lineId,
        ManagerSupport::updateLoaded(gcnMain.db(),
                                     QStringLiteral("tblWoPartUsed"),
                                     OpenWork::partLine(partLineId),
                                     partColumn(column) + QStringLiteral(" = ?"),
                                     {value},
                                     loaded));
}

Status setLineCrew(qint64 lineId, qint64 crewId, LoadedVersion loaded)
{
    const Result<double> hours = budgetedHours(lineId);
    if (!hours)
        return hours.error();
    // One statement, so that the line's version counts the change once.
    return updateLine(lineId,
                      QStringLiteral("CrewID = ?, CostEstimate = ?"),
                      {crewId, SetLaborCost(qint32(crewId)) * hours.value()},
                      loaded);
}

Status
UpdateWorkorder(qint64 workOrderNo, const QDate &completed, bool headerOnly, LoadedVersion loaded)
{
    const bool done = completed.isValid();
    return inScope([&]() -> Status {
        if (Status s = ManagerSupport::updateLoaded(
                gcnMain.db(),
                QStringLiteral("tblWorkorder"),
                QStringLiteral("WorkorderNo"),
                workOrderNo,
                QStringLiteral("CompletedDate = ?, Complete = ?"),
                {done ? QVariant(completed) : QVariant(), done ? 1 : 0},
                loaded);
            !s)
            return s;
        if (headerOnly)
            return success();
        // The work order's update above holds it; its lines are claimed in key order as they
        // change (a writer of lines of many work orders holds only their keys and then takes the
        // lines in key order), and their part lines go with them. They follow the work order's
        // tick, tested against the version it was read at, not a copy of them a person saw:
        // their versions are counted up, not tested.
        const QString notSkipped = done ? QStringLiteral(" AND Skip = 0") : QString();
        const Result<int> lines =
            Claims::changeInKeyOrder(Claims::Kind::Lines,
                                     QStringLiteral("Completed = ?, RowVersion = RowVersion + 1"),
                                     {done ? 1 : 0},
                                     linesOf(workOrderNo, notSkipped));
        if (!lines)
            return lines.error();
        // Their part lines likewise: counted up, not tested.
        return run(QStringLiteral("UPDATE tblWoPartUsed SET Used = ?, RowVersion = RowVersion + 1 "
                                  "WHERE ServiceUsedID IN "
                                  "(SELECT NServiceUsedID FROM tblWoServiceUsed WHERE "
                                  "WorkOrderNo = ?") +
                       notSkipped + QLatin1Char(')'),
                   {done ? 1 : 0, workOrderNo});
    });
}

Status skipLine(qint64 lineId,
                const QString &reason,
                const std::optional<HeaderTick> &tick,
                LoadedVersion loaded)
{
    return tickLine(
        lineId, tick, QStringLiteral("Note = ?, Skip = 1, Completed = 0"), {reason}, loaded, false);
}

Status setLineCompleted(qint64 lineId,
                        bool completed,
                        const std::optional<HeaderTick> &tick,
                        LoadedVersion loaded)
{
    const QString line =
        completed ? QStringLiteral("Completed = 1, Skip = 0") : QStringLiteral("Completed = 0");
    return tickLine(lineId, tick, line, {}, loaded, completed);
}

Status skipAllLines(qint64 workOrderNo, const QString &reason)
{
    return inScope([&]() -> Status {
        // The work order first, with the lock Record Work's update of it takes, then its lines in
        // key order as they change, their part lines going with them: a posting, a Delete or
        // another change of the work order meets Skip All at the work order. Every line of the
        // work order, not a copy of one a person saw: the versions are counted up, not tested.
        if (Status s = Claims::claim(Claims::Kind::WorkOrders, {workOrderNo}, Claims::Hold::Change);
            !s)
            return s;
        const Result<int> skipped = Claims::changeInKeyOrder(
            Claims::Kind::Lines,
            QStringLiteral("Skip = 1, Completed = 0, Note = ?, RowVersion = RowVersion + 1"),
            {reason},
            linesOf(workOrderNo, {}));
        if (!skipped)
            return skipped.error();
        // No line: a work order without lines is left as it is, one that is gone (posted or
        // deleted on another workstation) is refused in words to tell.
        if (skipped.value() == 0)
            return OpenWork::holdWorkOrder(workOrderNo);
        // The part lines of every line skipped: counted up, not tested.
        return run(QStringLiteral("UPDATE tblWoPartUsed SET Used = 0, RowVersion = RowVersion + 1 "
                                  "WHERE ServiceUsedID IN "
                                  "(SELECT NServiceUsedID FROM tblWoServiceUsed WHERE "
                                  "WorkOrderNo = ?)"),
                   {workOrderNo});
    });
}

Status storeLineNote(qint64 lineId, const QString &note, LoadedVersion loaded)
{
    return updateLine(lineId, QStringLiteral("Note = ?"), {note}, loaded);
}

Status storeServiceNote(qint64 serviceUsedId, const QString &note, LoadedVersion loaded)
{
    const Status stored = ManagerSupport::updateLoaded(gcnMain.db(),
                                                       QStringLiteral("tblServiceUsed"),
                                                       QStringLiteral("ServiceUsedID"),
                                                       serviceUsedId,
                                                       QStringLiteral("Note = ?"),
                                                       {note},
                                                       loaded);
    if (!stored && stored.error().number == ManagerSupport::kRecordNotFound)
        return SqlError{ManagerSupport::kRecordNotFound,
                        QStringLiteral("The service no longer exists; it may have been detached "
                                       "from its unit on another workstation."),
                        stored.error().sql};
    return stored;
}

} // namespace WorkOrderRecording
