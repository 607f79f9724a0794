#pragma once

#include "core/result.h"
#include "parts/partselection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// What the equipment screen's lists write for the unit shown: its attached services
// (tblServiceUsed with their parts), its meter readings and its parts. Every write runs on
// gcnMain in a TransactionScope, so inside the screen's edit transaction it joins as a savepoint:
// a failure undoes only its own rows, and the screen's Save or Revert decides about the rest.
namespace EquipmentServices {

// Where attached services are copied from: the service library (ids are ServiceIDs) or the
// services attached to another unit (ids are ServiceUsedIDs).
enum class Source { Library, Unit };

// Attaches copies of the services (ids in the order to copy them) to the unit: the rule, crew,
// cost centre, estimates, note and job number as stored (a NULL stays NULL), the library
// ServiceID, today as the next date, and the service's parts (a missing quantity, price or
// supplier is 0). A meter service then counts from the unit's latest reading of its meter: when
// the unit has none, the first reading is asked for (takeFirstMeterReading, which may switch the
// meter), and the next count is that reading plus the interval (a missing interval counts as 1,
// as the service screen stores it), with no next date. An id without a row (a service deleted, or
// detached from its unit, on another workstation since the list was shown) copies nothing and is
// given back, for the screen to tell (servicesPickedGone). The copies are written all or nothing,
// then the first readings are asked for with no write under way, then the next counts are written
// all or nothing; the failure is not reported.
Result<QList<qint64>> attach(qint32 equipmentId, Source source, const QList<qint64> &ids);

// Detaches one service with its parts; its history, its open work-order lines and the unit's
// readings stay. A service that is gone (detached, or its unit deleted, on another workstation
// since it was shown) is refused (ManagerSupport::kRecordNotFound) and nothing is written.
Status detach(qint32 serviceUsedId);

// The columns of an attached service that the services list changes in place.
enum class Column { Crew, Interval, LaborCost, BudgetedHours, NextDate, NextCount };
// Writes one column of an attached service; a value that the column cannot hold (a date that is
// no date, a number that is no number) is refused before anything is written. With the version
// the row was read at (its RowVersion), a row that another user changed since is refused.
Status update(qint32 serviceUsedId,
              Column column,
              const QVariant &value,
              std::optional<qint64> loaded = std::nullopt);

} // namespace EquipmentServices

namespace EquipmentReadings {

// Deletes every reading of the unit with this meter word, date and value (a reading has no key
// of its own, so identical readings go together).
Status remove(qint32 equipmentId,
              const QString &countType,
              const QVariant &changeDate,
              const QVariant &countValue);

} // namespace EquipmentReadings

namespace EquipmentParts {

// The part picker's exclusion list of the unit's part numbers: each in single quotes with inner
// quotes doubled, joined by commas without blanks.
QString exclusionList(const QStringList &partIds);
// One row per picked part with its quantity, price and supplier; all or nothing.
Status add(qint32 equipmentId, const QList<PartPick> &picks);
Status remove(qint32 equipmentId, const QString &partId);

} // namespace EquipmentParts
