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
// Several workstations may generate at once: a generation owns each unit it generates for before
// it reads the unit's due services (on the server it holds the unit's row until it ends; on SQLite
// the write transaction holds the file), so a service goes onto one work order only. A unit's
// work orders, lines and part lines are each written by one statement.
namespace WorkOrderGeneration {

// What a generation made: the new work-order numbers in creation order, and the units of the
// list that got none because their due services stand on work orders already (put there on
// another workstation since the list was read).
struct Generated
{
    QList<qint64> created;
    QList<qint64> alreadyOnWorkOrders;
};

// The work orders of one unit, inside the caller's transaction (which it neither begins nor
// ends), added to `made`.
Status AddGenerateWo(qint64 equipmentId, const FilterExpression &filter, Generated &made);

// Every unit's work orders in one transaction: all of them, or none when one fails.
Result<Generated> generateWorkorders(const QList<qint64> &equipmentIds,
                                     const FilterExpression &filter);

// The read of a unit's due services, in the order above, with a "?" for the unit after the
// filter's values: the fifteen columns a line copies, the crew at 7 and SeparateWo at 9.
QString dueServicesStatement(const FilterExpression &filter);

} // namespace WorkOrderGeneration
