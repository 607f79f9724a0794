#pragma once

#include "core/result.h"
#include "workorders/crewfilter.h"

#include <QList>

// Turns the due services of units into work orders. A unit gets one work order per crew for its
// due services that share their crew's work order (SeparateWo "0"), services whose crew is no
// crew row sharing one of their own, and one work order for each service with SeparateWo "1"; a
// service with any other SeparateWo gets none. Each service becomes a line (its fifteen columns
// copied) and its parts part lines (a NULL quantity or price kept, a NULL supplier 0, a part line
// without a part number left out). Crew groups come in crew order, then the separate services,
// each by the service's key, so the same data gives the same numbering.
//
// `filter` is BuildFilterExpression's condition on the service crew and the next date.
//
// Several workstations may generate at once: a generation owns the units it generates for before
// it reads their due services (on the server it holds the units' rows until it ends; on SQLite
// the write transaction holds the file), so a service goes onto one work order only. The units'
// work orders, lines and part lines are each written by one statement, whatever their number
// (more only where their values would pass what a statement binds).
namespace WorkOrderGeneration {

// What a generation made: the new work-order numbers in creation order, and the units of the
// list that got none because their due services stand on work orders already (put there on
// another workstation since the list was read).
struct Generated
{
    QList<qint64> created;
    QList<qint64> alreadyOnWorkOrders;
};

// The work orders of the units (each once, in the order given), inside the caller's transaction
// (which it neither begins nor ends), added to `made`.
Status
AddGenerateWo(const QList<qint64> &equipmentIds, const FilterExpression &filter, Generated &made);

// Every unit's work orders in one transaction: all of them, or none when one fails.
Result<Generated> generateWorkorders(const QList<qint64> &equipmentIds,
                                     const FilterExpression &filter);

// The read of the due services of `units` units, in the order above after their unit's key, with
// a "?" for each unit after the filter's values: the fifteen columns a line copies, the unit at 2,
// the crew at 7 and SeparateWo at 9.
QString dueServicesStatement(const FilterExpression &filter, qsizetype units);

} // namespace WorkOrderGeneration
