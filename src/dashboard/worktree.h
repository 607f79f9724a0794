#pragma once

#include "core/result.h"

#include <QDateTime>
#include <QList>
#include <QVariant>

// One line of the dashboard's work tree: a unit with services due in the last 30 days that are
// on no work-order line (workOrderNo Null), or an open work order.
struct WorkTreeLine
{
    QVariant text;        // "unit number - unit name"; Null when either is missing
    QVariant workOrderNo; // Null for a unit with services due
    QString unitNo;       // the unit's number, whole
};

// The lines as of `now`: services whose next date lies from 30 days before now up to now, both
// inclusive, active and on no work-order line; work orders without a completion date.
Result<QList<WorkTreeLine>> loadWorkTree(const QDateTime &now);
// Its statement, bound with now less 30 days and now (for its benchmark).
const QString &workTreeQuery();

// Whether the tree as of `now` has lines under each of its groups, found without reading them:
// the first open work order and the first unit's due service are enough.
struct WorkTreeGroups
{
    bool openWorkOrders = false;
    bool overdueServices = false;
};
Result<WorkTreeGroups> workTreeGroups(const QDateTime &now);

// A click on a line's link: for a unit with services due the per-machine date range of the
// work-order print page becomes the last 30 days up to `today` and the print page opens on the
// unit; for a work order the record-work page opens on it. False when the entry is missing.
bool openWorkTreeLine(const WorkTreeLine &line, const QDate &today);
// Whether a line's link has an entry to open.
bool workTreeLineOpens(const WorkTreeLine &line);
