#pragma once

#include "core/result.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// Meter readings, crew history and labour costs of attached services, all through gcnMain so
// that they take part in the caller's data transaction. None opens a transaction of its own
// except ChangeServiceLabourEstimate, whose updates stand or fall together.

// One meter reading of a unit.
struct MeterReading
{
    qint32 value = 0;
    QDate date;
};

// The unit's latest reading of a meter word: the latest date and, of two readings on that date,
// the higher one. No value when the unit has none. Not reported: for callers that report under
// their own labels.
Result<std::optional<MeterReading>> latestMeterReading(qint32 equipmentId,
                                                       const QString &meterWord);

// Whether an open work-order line was made from the attached service.
bool ServiceInWorkOrder(qint32 serviceUsedId);

// The latest reading of a meter word (see latestMeterReading); 0 when there is none.
qint32 GetEquipmentCount(qint32 equipmentId, const QString &meterWord);
// The same for a period letter; calendar letters and unknown letters find no reading.
qint32 GetEquipmentCountByPeriod(qint32 equipmentId, const QString &period);

// The crew's average hourly labour cost over its active employees that count in work-order
// lists (one without a labour cost counts as 0), to the cent; 0 when it has none.
double SetLaborCost(qint32 crewId);

// Appends a crew change of a unit to its crew history; empty texts record the removal of the
// crew. The unit's own crew column is the caller's.
bool ChangeCrew(qint32 equipmentId, const QString &crewNumber, const QString &crewDescription);

// Sets the labour cost estimate of the crews' attached services and open work-order lines to
// their budgeted hours times their crew's labour cost, every crew in one change (the lines' work
// orders, the lines, the services, each kind in key order: Claims::changeLinesAndServices). Posted
// history keeps its estimates.
bool ChangeServiceLabourEstimate(const QList<qint32> &crewIds);
