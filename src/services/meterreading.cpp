/*
 * Checks typed meter readings and stores them through gcnMain. storeCountReading opens a
 * transaction scope and claims the unit's meter services unless a writer is already under way. It
 * then calls writeCountReading, which inserts the count row, may switch one service's Period to
 * the reading's meter word, and may date the unit's undated meter services. A failed step returns
 * before the commit. countValueOf and settleReadingDate check input before a reading is built, and
 * meterServiceInWork tells the caller whether dating must be held back.
 */
#include "services/meterreading.h"

#include "core/database.h"
#include "core/transaction.h"
#include "records/claims.h"
#include "schedules/nextscheduleddate.h"
#include "schedules/schedulerule.h"

#include <algorithm>

namespace {

// Keeps only the outcome of one statement and drops any rows or counts, so the writers below can
// chain plain Status values.
Status execute(const QString &sql, const QVariantList &binds)
{
    auto r = Sql::execute(gcnMain.db(), sql, binds);
    if (!r)
        return r.error();
    return success();
}

// A service whose date cannot be computed has been reported by the computation and keeps no
// date; the others are still dated.
Status dateUndatedMeterServices(qint32 equipmentId)
{
    auto services = nextDatesOfUndatedMeterServices(equipmentId);
    if (!services)
        return services.error();
    // Each computed date is written with RowVersion bumped. The first failed update stops the
    // loop, and the updates already made are left to the enclosing transaction.
    for (const ServiceDate &service : services.value()) {
        Status s = execute(QStringLiteral("UPDATE tblServiceUsed SET NextScheduledDate = ?, "
                                          "RowVersion = RowVersion + 1 WHERE ServiceUsedID = ?"),
                           {service.date, service.serviceUsedId});
        if (!s)
            return s;
    }
    return success();
}

} // namespace

// Only ASCII digits pass, and at most nine of them, so the value always fits in qint32:
// "999999999" gives 999999999, while "", "-5" or "12a" give no value.
std::optional<qint32> countValueOf(const QString &text)
{
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    return text.toInt();
}

ReadingDate settleReadingDate(const QDate &date, const QDate &latest, const QDate &today)
{
    // A reading always has a date: an emptied box means today.
    if (!date.isValid())
        return {today, {}};
    // The after-today check runs first, so a future date settles on today whatever the latest
    // reading is.
    if (date > today)
        return {today, QLatin1String(kDateAfterTodayMessage)};
    // A latest reading after today is capped at today. With today 10 May, latest 12 May and date 8
    // May, the earliest allowed date is 10 May, so the date settles there with the before-latest
    // message.
    const QDate earliest = latest.isValid() ? std::min(latest, today) : QDate();
    if (earliest.isValid() && date < earliest)
        return {earliest, QLatin1String(kDateBeforeLatestMessage)};
    return {date, {}};
}

Result<bool> meterServiceInWork(qint32 equipmentId, const QString &period)
{
    auto r = Sql::selectValue(gcnMain.db(),
                              QStringLiteral("SELECT 1 FROM tblWoServiceUsed "
                                             "WHERE Period = ? AND EquipmentID = ? LIMIT 1"),
                              {period, equipmentId});
    if (!r)
        return r.error();
    // A null value counts as no matching work-order line; any match gives true.
    return !r.value().isNull();
}

Status writeCountReading(const CountReading &reading, qint32 serviceUsedId, bool dateMeterServices)
{
    Status s = execute(QStringLiteral("INSERT INTO tblEquipmentCount "
                                      "(EquipmentID, ChangeDate, CountType, CountValue) "
                                      "VALUES (?, ?, ?, ?)"),
                       {reading.equipmentId, reading.date, reading.countType, reading.value});
    // The Period switch runs only after the insert succeeded and only for a nonzero service id.
    if (s && serviceUsedId != 0)
        s = execute(
            QStringLiteral("UPDATE tblServiceUsed SET Period = ?, RowVersion = RowVersion + 1 "
                           "WHERE ServiceUsedID = ?"),
            {periodOfMeterWord(reading.countType), serviceUsedId});
    // With dateMeterServices false the unit's undated services keep no date.
    if (s && dateMeterServices)
        s = dateUndatedMeterServices(reading.equipmentId);
    return s;
}

Status storeCountReading(const CountReading &reading, qint32 serviceUsedId, bool dateMeterServices)
{
    // A writer of several readings (a batch, an import) claimed the services of all its units
    // before its first reading; one reading of its own claims its unit's.
    const bool ownWrite = !writeUnderWay();
    TransactionScope scope;
    if (!scope.started())
        return scope.started();
    if (ownWrite) {
        if (Status claimed = claimMeterServices({reading.equipmentId}); !claimed)
            return claimed;
    }
    if (Status s = writeCountReading(reading, serviceUsedId, dateMeterServices); !s)
        return s;
    // Nothing is committed unless the claim, when one is made, and every write succeeded.
    return scope.commit();
}
