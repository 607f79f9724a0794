#pragma once

#include "core/result.h"

#include <QDate>
#include <QList>
#include <QString>
#include <map>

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

// The next due dates of attached services once their last dates are those given (an invalid
// one counts as today, as a missing one does), each as GetNextScheduledDate would give it after
// they were written, read in one statement a run of services: a posting works them out before it
// writes anything. A service that is gone has no entry. A failed read is the error, already
// reported.
struct LastDates
{
    qint32 serviceUsedId = 0;
    QDate performed;
    QDate scheduled;
};
Result<std::map<qint32, Result<QDate>>> nextDatesAfter(const QList<LastDates> &services);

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
