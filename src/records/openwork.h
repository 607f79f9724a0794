#pragma once

#include "core/listreads.h"
#include "core/result.h"
#include "records/managersupport.h"

#include <QList>
#include <QString>

// What a new line or part line of an open work order goes under, and what a removal of a work
// order or line takes first. A posting on another workstation deletes the lines it posts and a
// work order left without lines, and Delete and Remove Service delete a work order or a line with
// what hangs under it: a row added under one of them as it goes would be shown nowhere and posted
// never. The schema's keys refuse such a row (step 0018), but a refusal is the second best: so an
// addition first holds what it goes under until its transaction ends, in the order a posting
// locks them (the work order, then the line), and finds it still there, and a removal takes what
// it removes before it deletes anything. On the server an addition's hold waits for a posting or
// removal that holds the work order or line and keeps one from starting on it until the addition
// has ended, so the addition either comes first and is posted or removed with it, or comes after
// and is refused; on SQLite the write transaction holds the whole file already.
namespace OpenWork {

// "Work order 17 was posted on another workstation."
QString postedOnAnotherWorkstation(qint64 workOrder);

// Holds the work order for an addition under it. A work order that is gone is refused
// (ManagerSupport::kRecordNotFound): with postedOnAnotherWorkstation's words when the service
// history holds its lines, else as deleted.
Status holdWorkOrder(qint64 workOrder);

// Holds the line and its work order for an addition under the line; a line that is gone is
// refused as holdWorkOrder refuses a work order (posted when the service history holds it).
Status holdLine(qint64 line);

// Takes a work order for its removal with everything under it: on the server it is locked for
// update until the transaction ends, so an addition under it (or under one of its lines) waits
// for the removal and then finds it gone, and the removal waits for an addition that holds it
// and then removes what it added. A work order that is gone is refused as holdWorkOrder refuses
// one.
Status takeWorkOrder(qint64 workOrder);

// Takes a line for its removal with its part lines: its work order's key first and then the line,
// locked for update, in one statement, so that a Delete of the work order (or a posting) and the
// removal meet at the work order, where one waits for the other, and never hold a line and part
// lines each the other wants. A line that is gone is refused as holdLine refuses one.
Status takeLine(qint64 line);

// The refusal of a change of a part line of `line` that found the part line gone: told as a line
// that is gone (posted on another workstation when the service history holds the line) while the
// line is gone too, else as a part line removed on another workstation.
Status refuseGonePartLine(qint64 line);
// The refusal of a change of the line `line` that found it gone: posted on another workstation
// when the service history holds the line (a line's number is never given again), else removed.
Status refuseGoneLine(qint64 line);

// A part line as the update of one part line names it: by its key (WoPartUsedID). A line may hold
// one part more than once; each part line the lists show is a row of its own.
ManagerSupport::RowKey partLine(qint64 partLineId);
// A part line as a file names it, by its line and part: the part line of that part on the line
// that the record after `earlier` records naming the same ones changes, in key order (the order
// the handheld's export lists them), the last one for any record beyond. A line that holds the
// part once: that part line for every record, as before a line could hold a part twice.
ManagerSupport::RowKey partLineNamed(qint64 line, const QString &part, int earlier);
// The outcome of a change of one part line of `line` (of the line itself): a part line (line)
// found gone is refused in the words of refuseGonePartLine (refuseGoneLine); any other outcome as
// it is.
Status partLineChanged(qint64 line, const Status &changed);
Status lineChanged(qint64 line, const Status &changed);

// The refusal of a change of a row of the work order `workOrder` (the work order itself, one of
// its lines or part lines) that found its row gone (`refused`, kRecordNotFound): in the work
// order's own words (holdWorkOrder's: posted, or deleted, on another workstation) when the work
// order is gone too, for it is what went; else, and for any other failure, `refused` as it is.
SqlError goneUnder(qint64 workOrder, const SqlError &refused);

// The line `line` as its update names it for a change of it and of its part lines (Record Work's
// tick of a line): on the server the update holds the line's work order's key as it reads the
// line, before it changes it, so that a Delete or a posting meets the change at the work order,
// and another change of the line waits at the line before either has changed a part line, with
// no statement of its own. A line under no work order has none to hold and is named all the
// same; one whose work order is gone is not there.
ManagerSupport::RowKey lineUnderItsWorkOrder(qint64 line);

// The work orders named and those of the lines named, as a condition on tblWorkorder.
Sql::ListPart workOrdersNamed(const QList<qint64> &workOrders, const QList<qint64> &lines);

// Claims, for a change of many records at once (an import), the work orders it names and those
// of the lines it names, then the lines, each kind in one statement in ascending key order (as a
// posting locks them), with the lock the change's updates take (Claims::Hold::Change): another
// writer that changes one of them (Record Work's tick of a work order, then of its lines) waits at
// the first one it shares, holding nothing the change wants, and so does a posting or a removal;
// an addition under them, which holds only their keys, goes on. Taken before the change locks any
// other row (a service, a part's stock, a unit), so that the change's records may then write
// them in any order. Work orders and lines that are gone are passed over: the records that name
// them tell so (holdWorkOrder, holdLine), as they hold their own again. SQLite sends nothing.
Status claimWorkOrdersAndLines(const QList<qint64> &workOrders, const QList<qint64> &lines);

} // namespace OpenWork
