/*
 * Serves the work-order screens' lists and settings: the print list of units and work orders, the
 * lines and part lines shown under a work order, a unit's services and parts for generation, and
 * notes read together with their RowVersion. It also removes a whole work order in one
 * TransactionScope, holding it first with OpenWork::takeWorkOrder. It loads and stores the
 * screen's date, crew and group options. It decides which buttons are enabled from how many header
 * rows, lines and part lines are listed. Each read binds its values, and filters arrive as a
 * FilterExpression whose SQL is spliced in and whose binds are placed where its placeholders fall.
 */
#include "workorders/workorderlists.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/options.h"
#include "core/transaction.h"
#include "records/openwork.h"

namespace WorkOrderLists {

namespace {

// "3   Night shift": the crew number, three blanks and its description; empty without a crew.
const QString kCrewCaption = QStringLiteral(
    "CAST(tblCrew.CrewNumber AS TEXT) || '   ' || COALESCE(tblCrew.Description, '')");

// The attached service is on no work-order line.
const QString kOnNoWorkOrder =
    QStringLiteral("NOT EXISTS (SELECT 1 FROM tblWoServiceUsed WHERE "
                   "tblWoServiceUsed.ServiceUsedID = tblServiceUsed.ServiceUsedID)");

// Reads a note and its version through a one-key select whose columns must be aliased "Note" and
// "RowVersion", because the first row is read by those names. No row gives an empty optional, not
// an error, so the caller can tell a row that is gone apart from a failed read.
Result<std::optional<StoredNote>> note(const QString &sql, qint64 key)
{
    const Result<RowSet> rows = Sql::select(gcnMain.db(), sql, {key});
    if (!rows)
        return rows.error();
    if (rows.value().isEmpty())
        return std::optional<StoredNote>();
    return std::optional<StoredNote>(
        StoredNote{rows.value().valueAt(0, QStringLiteral("Note")).toString(),
                   rows.value().valueAt(0, QStringLiteral("RowVersion")).toLongLong()});
}

} // namespace

// The units' half gathers the due services' units first and reads their rows in the order the
// table keeps them (the IN list is sorted), not once for each due service at random: its cost
// then grows with the rows found, not with how much of the unit table the page cache misses. The
// services already on a line are set apart once (NOT IN), not looked up for each due service.
// The unit's crew, which the assigned-crew part of the filter compares, is reached through a
// subquery, so without that part the join falls away and no unit row is read there. Each half
// lists a unit or a work order once, so UNION ALL gives the rows UNION gave; the order names the
// keys SQLite's UNION broke ties with, so both engines list ties alike.
Statement printListStatement(const FilterExpression &filter)
{
    // The first half lists active units that have an active attached service which matches the
    // filter and is on no line, with a null WorkOrderNo and Printed 0. The second half lists each
    // work order that has no line at all, or has a line that matches the filter or has no next
    // date. NULLS FIRST applies to the last key only, so within a unit its own row comes before
    // its work orders.
    const QString sql = QStringLiteral(
        "SELECT tblEquipment.EquipmentID AS \"EquipmentId\", CAST(NULL AS INTEGER) AS "
        "\"WorkOrderNo\", "
        "tblEquipment.UnitNo AS \"Unit No\", tblEquipment.EquipmentName AS \"Equipment Name\", "
        "Etype.ItemName AS \"Equipment Type\", 0 AS \"Printed\" "
        "FROM tblEquipment "
        "LEFT JOIN tblIndicator AS Etype ON tblEquipment.EquipmentType = Etype.ItemID "
        "WHERE tblEquipment.Inactive = '0' AND tblEquipment.EquipmentID IN "
        "(SELECT tblServiceUsed.EquipmentID FROM tblServiceUsed "
        "LEFT JOIN tblCrew ON tblServiceUsed.CrewID = tblCrew.CrewID "
        "LEFT JOIN tblCrew AS ECrew ON ECrew.CrewID = (SELECT Unit.CrewID FROM tblEquipment AS "
        "Unit WHERE Unit.EquipmentID = tblServiceUsed.EquipmentID) "
        "WHERE %1 AND tblServiceUsed.Inactive = 0 AND tblServiceUsed.ServiceUsedID NOT IN "
        "(SELECT ServiceUsedID FROM tblWoServiceUsed WHERE ServiceUsedID IS NOT NULL)) "
        "UNION ALL "
        "SELECT tblWorkorder.EquipmentID, tblWorkorder.WorkorderNo, tblEquipment.UnitNo, "
        "tblEquipment.EquipmentName, Etype.ItemName, tblWorkorder.Printed "
        "FROM tblWorkorder "
        "LEFT JOIN tblEquipment ON tblWorkorder.EquipmentID = tblEquipment.EquipmentID "
        "LEFT JOIN tblIndicator AS Etype ON tblEquipment.EquipmentType = Etype.ItemID "
        "LEFT JOIN tblCrew AS ECrew ON tblEquipment.CrewID = ECrew.CrewID "
        "WHERE NOT EXISTS (SELECT 1 FROM tblWoServiceUsed "
        "WHERE tblWoServiceUsed.WorkOrderNo = tblWorkorder.WorkorderNo) "
        "OR EXISTS (SELECT 1 FROM tblWoServiceUsed "
        "LEFT JOIN tblCrew ON tblWoServiceUsed.CrewID = tblCrew.CrewID "
        "WHERE tblWoServiceUsed.WorkOrderNo = tblWorkorder.WorkorderNo "
        "AND (%1 OR tblWoServiceUsed.NextScheduledDate IS NULL)) "
        "ORDER BY 3, 1, 2 NULLS FIRST");
    // arg fills both %1 markers with the filter's SQL, so its placeholders occur twice, first in
    // the units' half and then in the work orders' half. The binds are therefore doubled in that
    // order: a filter with 2 binds gives 4.
    return {sql.arg(filter.sql), filter.binds + filter.binds};
}

Result<PackedRows> printList(const FilterExpression &filter)
{
    // The same statement is read packed; printListStatement is separate so its SQL and binds can
    // be built without running them.
    const Statement s = printListStatement(filter);
    return Sql::selectPacked(gcnMain.db(), s.sql, s.binds);
}

Result<RowSet> printServiceLines(qint64 workOrderNo, const FilterExpression &filter)
{
    // Only the lines whose next date passes the filter are listed, plus those with no next date,
    // so undated lines never drop out of the print.
    const QString sql = QStringLiteral(
        "SELECT tblWoServiceUsed.JobNo AS \"Service No\", tblWoServiceUsed.Name AS \"Service "
        "Name\", "
        "%1 AS \"Service Crew\", tblWoServiceUsed.NextScheduledDate AS \"Next Service Date\", "
        "tblWoServiceUsed.Skip AS \"Skip\", tblWoServiceUsed.SeparateWo AS \"SeparateWo\", "
        "tblWoServiceUsed.ServiceID AS \"ServiceID\", tblWoServiceUsed.NServiceUsedID AS "
        "\"NServiceUsedID\" "
        "FROM tblWoServiceUsed LEFT JOIN tblCrew ON tblWoServiceUsed.CrewID = tblCrew.CrewID "
        "WHERE tblWoServiceUsed.WorkOrderNo = ? AND (%2 OR tblWoServiceUsed.NextScheduledDate IS "
        "NULL) "
        "ORDER BY tblWoServiceUsed.NServiceUsedID");
    // The work order's ? comes before %2 in the text, so its value is bound ahead of the filter's
    // binds.
    return Sql::select(
        gcnMain.db(), sql.arg(kCrewCaption, filter.sql), QVariantList{workOrderNo} + filter.binds);
}

Result<RowSet> printPartLines(qint64 lineId)
{
    // The order by part number and then key keeps a part that is on a line more than once in a
    // stable order. RowVersion and the key are carried along so a later price change can name the
    // part line and test its version.
    return Sql::select(
        gcnMain.db(),
        QStringLiteral(
            "SELECT tblWoPartUsed.PartID AS \"Part Number\", tblPart.Description AS "
            "\"Description\", "
            "tblWoPartUsed.QuantityRequired AS \"Qty Req\", tblWoPartUsed.Price AS \"Price\", "
            "tblWoPartUsed.RowVersion AS \"RowVersion\", "
            "tblWoPartUsed.WoPartUsedID AS \"WoPartUsedID\" "
            "FROM tblWoPartUsed LEFT JOIN tblPart ON tblWoPartUsed.PartID = tblPart.PartID "
            "WHERE tblWoPartUsed.ServiceUsedID = ? "
            "ORDER BY tblWoPartUsed.PartID, tblWoPartUsed.WoPartUsedID"),
        {lineId});
}

Result<RowSet> generationServices(qint64 equipmentId, const FilterExpression &filter)
{
    // Only a unit's active services that pass the filter and are on no work-order line are offered
    // for generation.
    const QString sql = QStringLiteral(
        "SELECT tblServiceUsed.ServiceUsedID AS \"ServiceUsedID\", tblServiceUsed.JobNo AS "
        "\"Service No\", "
        "tblServiceUsed.Name AS \"Service Name\", %1 AS \"Service Crew\", "
        "tblServiceUsed.NextScheduledDate AS \"Next Service Date\", tblServiceUsed.SeparateWo AS "
        "\"SeparateWo\" "
        "FROM tblServiceUsed LEFT JOIN tblCrew ON tblServiceUsed.CrewID = tblCrew.CrewID "
        "WHERE %2 AND %3 AND tblServiceUsed.Inactive = 0 AND tblServiceUsed.EquipmentID = ? "
        "ORDER BY tblServiceUsed.ServiceUsedID");
    // The text holds the filter's placeholders before EquipmentID = ?, so the filter's binds go
    // first and the unit's id goes last.
    return Sql::select(gcnMain.db(),
                       sql.arg(kCrewCaption, filter.sql, kOnNoWorkOrder),
                       filter.binds + QVariantList{equipmentId});
}

Result<RowSet> generationParts(qint64 serviceUsedId)
{
    // Part Number comes from tblPart through a LEFT JOIN, so a service part whose part row is
    // missing is listed with a null number. There is no ORDER BY, so the rows have no set order.
    return Sql::select(
        gcnMain.db(),
        QStringLiteral(
            "SELECT tblPart.PartID AS \"Part Number\", tblPart.Description AS \"Description\", "
            "tblServiceUsedPart.QuantityRequired AS \"Qty Req\", "
            "tblServiceUsedPart.Price AS \"Price\" "
            "FROM tblServiceUsedPart LEFT JOIN tblPart ON tblPart.PartID = "
            "tblServiceUsedPart.PartID "
            "WHERE tblServiceUsedPart.ServiceUsedID = ?"),
        {serviceUsedId});
}

Result<std::optional<StoredNote>> serviceNote(qint64 serviceUsedId)
{
    // The aliases match the names note() reads by.
    return note(QStringLiteral("SELECT Note AS \"Note\", RowVersion AS \"RowVersion\" FROM "
                               "tblServiceUsed WHERE ServiceUsedID = ?"),
                serviceUsedId);
}

Result<std::optional<StoredNote>> lineNote(qint64 lineId)
{
    return note(QStringLiteral("SELECT Note AS \"Note\", RowVersion AS \"RowVersion\" FROM "
                               "tblWoServiceUsed WHERE NServiceUsedID = ?"),
                lineId);
}

// The part lines, the lines and the header go together, or none of them does.
Status deleteWorkOrder(qint64 workOrderNo)
{
    TransactionScope scope;
    // Returns the failed start as the status, before anything is taken or deleted.
    if (!scope.started())
        return scope.started();
    // The work order is taken before anything under it goes: an addition under it on another
    // workstation either came first and goes with it, or waits and finds it gone.
    if (Status taken = OpenWork::takeWorkOrder(workOrderNo); !taken)
        return taken;
    // Deletes from the bottom up, first the part lines of the work order's lines, then the lines,
    // then the header, so that no row is left pointing at a parent that is already gone.
    const QStringList statements{
        QStringLiteral("DELETE FROM tblWoPartUsed WHERE ServiceUsedID IN "
                       "(SELECT NServiceUsedID FROM tblWoServiceUsed WHERE WorkOrderNo = ?)"),
        QStringLiteral("DELETE FROM tblWoServiceUsed WHERE WorkOrderNo = ?"),
        QStringLiteral("DELETE FROM tblWorkorder WHERE WorkorderNo = ?")};
    for (const QString &sql : statements) {
        const Result<int> r = Sql::execute(gcnMain.db(), sql, {workOrderNo});
        if (!r)
            return r.error();
    }
    // Only this path commits; every earlier return leaves the scope uncommitted.
    return scope.commit();
}

} // namespace WorkOrderLists

namespace {

// Reads a stored option as an ISO date after trimming it; an empty or unparsable value gives
// today.
QDate storedDate(const char *key)
{
    const QDate d = QDate::fromString(GetOption(QLatin1String(key), true).trimmed(), Qt::ISODate);
    return d.isValid() ? d : Clock::today();
}

} // namespace

// Each date falls back to today on its own. The crew range and assigned-crew text are taken as
// stored.
WorkOrderOptions loadWorkOrderOptions()
{
    WorkOrderOptions o;
    o.from = storedDate(OptionKey::WoDateFrom);
    o.to = storedDate(OptionKey::WoDateTo);
    o.crewRange = GetOption(QLatin1String(OptionKey::WoCrewNo), true);
    o.assignCrew = GetOption(QLatin1String(OptionKey::WoAssignCrew), true);
    const QString group = GetOption(QLatin1String(OptionKey::WoGroup), true).trimmed();
    bool ok = false;
    // A stored group that is not a whole number leaves o.group unset; "0" gives false and any
    // other number gives true.
    const int value = group.toInt(&ok);
    if (ok)
        o.group = value != 0;
    return o;
}

void storeWorkOrderOptions(const WorkOrderOptions &o)
{
    SetOption(QLatin1String(OptionKey::WoAssignCrew), o.assignCrew, true);
    SetOption(QLatin1String(OptionKey::WoCrewNo), o.crewRange, true);
    // An unset group is stored as 0, so the next load reads it back as false, not unset.
    SetOption(QLatin1String(OptionKey::WoGroup), o.group.value_or(false) ? 1 : 0, true);
    SetOption(QLatin1String(OptionKey::WoDateFrom), o.from, true);
    SetOption(QLatin1String(OptionKey::WoDateTo), o.to, true);
}

namespace WorkOrderButtons {

const QList<Rule> &rules()
{
    // Each rule pairs a button's object name with its section and with what must be listed before
    // it can be used. The Needs levels nest, so a button that needs Parts also needs lines and a
    // header.
    static const QList<Rule> table{
        {"cmdPrintSelect", Section::Print, Needs::Header},
        {"cmdPrintUnSelect", Section::Print, Needs::Header},
        {"cmdDelete", Section::Print, Needs::Header},
        {"cmdPrintAddService", Section::Print, Needs::Header},
        {"cmdPrintRemoveService", Section::Print, Needs::Lines},
        {"cmdPrintAddPart", Section::Print, Needs::Lines},
        {"cmdPrintRemovePart", Section::Print, Needs::Parts},
        {"cmdRecordAddService", Section::Record, Needs::Header},
        {"cmdRecordAddPart", Section::Record, Needs::Lines},
        {"cmdRecordRemovePart", Section::Record, Needs::Parts},
        {"cmdGenrateWo", Section::Generation, Needs::Header},
        {"cmdGenAddService", Section::Generation, Needs::Header},
        {"cmdGenRemoveService", Section::Generation, Needs::Lines},
        {"cmdGenAddPart", Section::Generation, Needs::Lines},
        {"cmdGenRemovePart", Section::Generation, Needs::Parts},
    };
    return table;
}

bool enabled(Needs needs, const Counts &c)
{
    switch (needs) {
    case Needs::Header:
        return c.header > 0;
    case Needs::Lines:
        return c.header > 0 && c.lines > 0;
    case Needs::Parts:
        return c.header > 0 && c.lines > 0 && c.parts > 0;
    }
    // Reached only for a Needs value outside the listed cases, which is then treated as disabled.
    return false;
}

} // namespace WorkOrderButtons
