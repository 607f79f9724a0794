#pragma once

#include "core/result.h"
#include "core/rowset.h"
#include "workorders/lateness.h"

#include <QDate>
#include <QSet>
#include <QVariant>
#include <optional>

// What the record tab reads and writes: the open work orders, their lines and part lines, and
// every recording of work on them (crew, supplier, count, skip with its reason, completion,
// parts used, notes). Every value is bound; the one-column updates take their column from a
// fixed list. Each write is one TransactionScope: joined as a savepoint inside a caller's
// transaction, whose end stays the caller's.
namespace WorkOrderRecording {

// Every open work order, newest number first: "Complete", "CompletedDate", "WorkOrderNo",
// "Unit No", "Equipment Name", "Equipment Type", "Printed", "EquipmentId", "Work Order Date".
Result<RowSet> workOrders();
// The days after which a work order is late: the smaller threshold; 0 (not in use) when either
// is 0.
qint64 lateAfterDays(const Lateness::Thresholds &thresholds);
// The late work orders: those with two or more lines whose next date lies `days` or more
// before today (one grouped read); none when `days` is 0.
Result<QSet<qint64>> lateWorkOrders(qint64 days, const QDate &today);

// The lines of a work order: "Completed", "Skip", "Service No", "Service Name", "Service Crew",
// "Next Service Date", "Period", "Schedule Type" (the period as a word), "Count", "StartTime",
// "EndTime", "Workhrs", "Lbr Cost", "ServiceID", "NServiceUsedID", "Supplier".
Result<RowSet> serviceLines(qint64 workOrderNo);
// The part lines of a line: "Part Number" (the line's own, so a line whose part was deleted can
// still be recorded), "Used", "Description", "Qty Req", "Qty Used", "Price", "Supplier", and
// hidden "RowVersion" and "WoPartUsedID" (the part line's key: a line may hold one part more than
// once), by part number and key.
Result<RowSet> partLines(qint64 lineId);
// The suppliers offered in the lists: SupplierID, Name, by name. (The crews are GetCrewInfo's.)
Result<RowSet> suppliers();
// A line's budgeted hours (0 when none or no such line).
Result<double> budgetedHours(qint64 lineId);
// Whether the line exists and is skipped.
Result<bool> isServiceSkipped(qint64 lineId);

// The oldest completed date taken: 50 years before today (29 February going to the 28th).
bool completedDateAllowed(const QDate &date, const QDate &today);

// The one-column updates of a line and of a part line.
enum class LineColumn { CrewID, CostEstimate, SupplierID, CountValue, Skip };
enum class PartColumn { SupplierID, QuantityUsed, Used, Price };
// With the version the line (part line) was read at (its "RowVersion"), a line that another
// user changed since is refused (ManagerSupport::kRecordChanged) and nothing is written. A line
// (part line) that is gone is refused (kRecordNotFound) in words that say whether it was posted
// or removed on another workstation (OpenWork::refuseGoneLine, refuseGonePartLine). A part line
// is named by its key (`partLineId`, its WoPartUsedID) under its line `lineId`.
using LoadedVersion = std::optional<qint64>;
Status UpdateWorkorderService(qint64 lineId,
                              LineColumn column,
                              const QVariant &value,
                              LoadedVersion loaded = {});
Status UpdateWorkorderPart(qint64 lineId,
                           qint64 partLineId,
                           PartColumn column,
                           const QVariant &value,
                           LoadedVersion loaded = {});

// The line's crew, and its labour cost estimate at that crew's rate for its budgeted hours; the
// line read at `loaded` as above.
Status setLineCrew(qint64 lineId, qint64 crewId, LoadedVersion loaded = {});

// A work order's header: completed on `completed` (an invalid date: not done). Unless
// `headerOnly`, its lines follow: with a date every line not skipped is completed with all its
// parts used; without, every line is not completed and no part used (skips stay). The header
// read at `loaded` as above.
Status UpdateWorkorder(qint64 workOrderNo,
                       const QDate &completed,
                       bool headerOnly = false,
                       LoadedVersion loaded = {});

// The work order to tick complete (its header alone, on `today`) as part of a line's change;
// none when it is ticked already.
struct HeaderTick
{
    qint64 workOrderNo = 0;
    QDate today;
};
// Skips a line for a reason, all or nothing: the reason as its note, skipped and not completed,
// no part used, and the header ticked. The line read at `loaded` as above.
Status skipLine(qint64 lineId,
                const QString &reason,
                const std::optional<HeaderTick> &tick,
                LoadedVersion loaded = {});
// Completes a line (not skipped, every part used) or reopens it (no part used, the skip as it
// is), and ticks the header, all or nothing. The line read at `loaded` as above.
Status setLineCompleted(qint64 lineId,
                        bool completed,
                        const std::optional<HeaderTick> &tick,
                        LoadedVersion loaded = {});
// Skips every line of a work order (none completed, no part used) with the reason as every
// line's note, all or nothing. A work order that is gone (posted or deleted on another
// workstation) is refused (ManagerSupport::kRecordNotFound) in words to tell.
Status skipAllLines(qint64 workOrderNo, const QString &reason);

// Stores a note: of a work-order line, or of a unit's attached service (each read at `loaded` as
// above; a service gone is refused as detached from its unit).
Status storeLineNote(qint64 lineId, const QString &note, LoadedVersion loaded = {});
Status storeServiceNote(qint64 serviceUsedId, const QString &note, LoadedVersion loaded = {});

} // namespace WorkOrderRecording
