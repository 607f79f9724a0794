#pragma once

// Work orders over the benchmark fleet, for the benchmarks that post or generate them.

#include <QDate>
#include <QDateTime>
#include <QList>

// `count` completed work orders of `linesEach` lines (calendar and meter services alternately,
// each with two used parts of the fleet's `parts` part numbers), completed on `now`'s day and
// made inside the caller's transaction; their numbers.
QList<qint64> makeCompletedWorkOrders(int count, int linesEach, int parts, const QDateTime &now);

// Up to `limit` units with services due from `from` to `to` that are on no work order.
QList<qint64> dueUnitsOnNoWorkOrder(const QDate &from, const QDate &to, int limit);

// The greatest work-order number, and the work orders made after such a number taken away again
// (outside the measured time).
qint64 lastWorkOrder();
void removeWorkOrdersAfter(qint64 lastBefore);
