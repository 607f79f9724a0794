#pragma once

#include "core/result.h"

#include <QDate>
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
