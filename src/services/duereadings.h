#pragma once

#include "core/result.h"
#include "core/rowset.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>

// The meter readings that are due, and storing a batch of them.

// Days between counts: the option COUNT_READING_DELAY as a whole number of days (empty: 0). A
// value that is not a whole number from 0 up is an error (not reported here).
Result<int> readCountReadingDelay();

// The due list: one row per active unit and meter word whose latest reading is older than
// `delayDays` days before `now`, for units with a meter service that no open work-order line was
// made from: EquipmentID, UnitNo, "Equipment Name", CountType, "Last Date", "Last Count" (the
// highest value on the latest date), by unit number. A unit without readings has no row. With
// a delay of 0 readings dated today are listed.
struct DueReadingsStatement
{
    QString sql;
    QVariantList binds;
};
DueReadingsStatement dueReadingsQuery(int delayDays, const QDateTime &now);
// The list at Clock::now().
Result<RowSet> dueMeterReadings(int delayDays);

// One typed reading of the batch.
struct BatchReading
{
    qint32 equipmentId = 0;
    QString countType;
    qint32 value = 0;
};

// Stores the readings, each dated `date`, with their rescheduling (as storeCountReading), in
// one transaction (a savepoint inside a caller's): every reading or none. A reading whose meter
// has a service of its unit on an open work-order line is passed over; the indexes of those
// come back.
Result<QList<int>> storeBatchReadings(const QList<BatchReading> &readings, const QDate &date);
