#pragma once

#include "core/result.h"

#include <QDate>
#include <QString>

// Storing one meter reading of a unit, and what a new reading does to the unit's meter services.

// One reading as typed: the unit, its date, the meter word and the value.
struct CountReading
{
    qint32 equipmentId = 0;
    QDate date;
    QString countType;
    qint64 value = 0;
};

// Whether a service of the unit with that period letter stands on an open work order: its count
// must not move until the work is posted.
Result<bool> MeterServiceInWork(qint32 equipmentId, const QString &period);

// Stores the reading and gives the unit's meter services that have no next date the date their
// rule gives now, where one is due (not with `dateMeterServices` false: while a meter line of the
// unit is on a work order). When `serviceUsedId` is not 0 the service is switched to the
// reading's meter. Everything is written through gcnMain, inside the caller's transaction when
// one is open, and stands or falls together.
Status StoreCountReading(const CountReading &reading, qint32 serviceUsedId,
                         bool dateMeterServices = true);
