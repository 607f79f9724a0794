#pragma once

#include "core/result.h"

#include <QDate>
#include <QList>
#include <QString>

// The next due date of one attached service (a tblServiceUsed row), read afresh through gcnMain
// on every call, so a caller holding the data transaction sees its own changes.
//
// The value is the due date, or an invalid QDate when a meter rule is not due yet (the same "no
// date" that a NULL date column holds). A calendar rule whose month, week or weekday set is
// empty is told to the user and falls due tomorrow. An error means no date could be computed:
// the caller leaves the stored next date as it is. Every error but a missing row has already
// been reported through HandleError.
//
// With useGivenDate the given date is both the last performed and the last scheduled date;
// otherwise the row's dates count, a missing one as today.
Result<QDate>
GetNextScheduledDate(qint32 serviceUsedId, bool useGivenDate = false, const QDate &givenDate = {});

// The next due dates of the unit's meter services that have no next date, each as
// GetNextScheduledDate gives it, read in one statement: only the services that fall due. A
// service whose date cannot be computed has been reported as GetNextScheduledDate reports it,
// and is left out with those not due yet. A failed read is the error, not yet reported.
struct ServiceDate
{
    qint32 serviceUsedId = 0;
    QDate date;
};
Result<QList<ServiceDate>> nextDatesOfUndatedMeterServices(qint32 equipmentId);
