#include "services/duereadings.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorhandler.h"
#include "core/options.h"
#include "core/transaction.h"
#include "records/claims.h"
#include "schedules/schedulerule.h"
#include "services/meterreading.h"

namespace {

// The latest date per unit and meter first (read from the index on unit, meter and date), then
// the highest value on that date. Work-order lines without an attached service do not hide
// every unit.
const char *const kDueReadings =
    "SELECT d.EquipmentID, d.UnitNo, d.EquipmentName AS \"Equipment Name\", d.CountType, "
    "d.LastDate AS \"Last Date\", MAX(c.CountValue) AS \"Last Count\" "
    "FROM (SELECT r.EquipmentID, e.UnitNo, e.EquipmentName, r.CountType, MAX(r.ChangeDate) AS "
    "LastDate "
    "FROM tblEquipmentCount r JOIN tblEquipment e ON e.EquipmentID = r.EquipmentID "
    "WHERE e.Inactive = '0' AND r.EquipmentID IN (SELECT s.EquipmentID FROM tblServiceUsed s "
    "WHERE s.Period IN ('C', 'H', 'K', 'I') AND s.ServiceUsedID NOT IN "
    "(SELECT w.ServiceUsedID FROM tblWoServiceUsed w WHERE w.ServiceUsedID IS NOT NULL)) "
    "GROUP BY r.EquipmentID, e.UnitNo, e.EquipmentName, r.CountType "
    "HAVING MAX(r.ChangeDate) < ?) d "
    "JOIN tblEquipmentCount c ON c.EquipmentID = d.EquipmentID AND c.CountType = d.CountType "
    "AND c.ChangeDate = d.LastDate "
    "GROUP BY d.EquipmentID, d.UnitNo, d.EquipmentName, d.CountType, d.LastDate "
    "ORDER BY d.UnitNo, d.EquipmentName, d.CountType";

} // namespace

Result<int> readCountReadingDelay()
{
    auto text = readOption(QLatin1String(OptionKey::CountReadingDelay), false);
    if (!text)
        return text.error();
    const QString value = text.value().trimmed();
    if (value.isEmpty())
        return 0;
    bool ok = false;
    const int days = value.toInt(&ok);
    if (!ok || days < 0)
        return SqlError{
            13,
            QStringLiteral("Type mismatch: the days between counts (%1) are no whole number.")
                .arg(value),
            {}};
    return days;
}

DueReadingsStatement dueReadingsQuery(int delayDays, const QDateTime &now)
{
    // Dates are ISO text: a reading of today's date sorts before today's date and time.
    const QString before = now.addDays(-delayDays).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return {QLatin1String(kDueReadings), {before}};
}

Result<RowSet> dueMeterReadings(int delayDays)
{
    const DueReadingsStatement q = dueReadingsQuery(delayDays, Clock::now());
    return Sql::select(gcnMain.db(), q.sql, q.binds);
}

Result<QList<int>> storeBatchReadings(const QList<BatchReading> &readings, const QDate &date)
{
    TransactionScope scope;
    if (!scope.started())
        return scope.started().error();
    // Each reading dates its unit's meter services; the batch takes every unit's in one claim, in
    // key order, instead of unit by unit in the grid's order.
    QList<qint64> units;
    for (const BatchReading &r : readings)
        units << r.equipmentId;
    if (Status claimed = claimMeterServices(units); !claimed)
        return claimed.error();
    QList<int> inWork;
    for (int i = 0; i < readings.size(); ++i) {
        const BatchReading &r = readings.at(i);
        auto busy = meterServiceInWork(r.equipmentId, periodOfMeterWord(r.countType));
        if (!busy)
            return busy.error();
        if (busy.value()) {
            inWork << i;
            continue;
        }
        Status s = storeCountReading({r.equipmentId, date, r.countType, r.value}, 0);
        if (!s)
            return s.error();
    }
    Status s = scope.commit();
    if (!s)
        return s.error();
    return inWork;
}
