/*
 * Writes the changes behind the equipment screen's lists: attached services, meter readings and
 * parts of a unit, with each write inside inTransaction. Attaching copies service rows and their
 * parts, either from the service library or from another unit's services, into the unit's own
 * service rows. Attaching runs in three steps: every copy is inserted in one transaction, then,
 * with no write under way, the user is asked for a first reading of each meter a copied service
 * counts by, and a second transaction sets each such service's next count from the latest reading.
 * Updating one cell converts the typed value to the column's stored type before any transaction
 * opens.
 */
#include "equipment/equipmentservices.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/listreads.h"
#include "core/transaction.h"
#include "records/clsservicesmanager.h"
#include "records/managersupport.h"
#include "schedules/schedulerule.h"
#include "schedules/servicehelpers.h"

#include <QHash>
#include <limits>

using namespace ManagerSupport;

namespace {

// The error code that seedMeter reports when a next count falls outside the 32-bit range.
constexpr int kOverflow = 6;

// The columns a copy takes from its source, as stored.
const char *const kCopiedColumns[] = {
    "ServiceID", "Name",    "CrewID",     "CostCenterID",  "Period",       "EInterval", "RenewalOn",
    "Mon",       "Tue",     "Wed",        "Thu",           "Fri",          "Sat",       "Sun",
    "FirstW",    "SecondW", "ThirdW",     "ForthW",        "LastW",        "DOM",       "DOM1",
    "DOM2",      "DOM3",    "DOM4",       "DOM5",          "Jan",          "Feb",       "Mar",
    "Apr",       "May",     "Jun",        "Jul",           "Aug",          "Sep",       "Oct",
    "Nov",       "Dece",    "SeparateWo", "LaborEstimate", "CostEstimate", "Note",      "JobNo"};

// sourceRows selects these columns and attachOne inserts them in this same order, so a source
// row's values line up with the insert's columns by position alone.
QStringList copiedColumns()
{
    QStringList names;
    for (const char *c : kCopiedColumns)
        names << QLatin1String(c);
    return names;
}

// The source rows by their key: library services by ServiceID, another unit's by ServiceUsedID.
Result<QHash<qint64, QVariantList>> sourceRows(EquipmentServices::Source source,
                                               const QList<qint64> &ids)
{
    // A library row is keyed by ServiceID and another unit's row by ServiceUsedID; this key column
    // is selected first under the alias SourceKey.
    const QString key = source == EquipmentServices::Source::Library
                            ? QStringLiteral("ServiceID")
                            : QStringLiteral("ServiceUsedID");
    const QString table = source == EquipmentServices::Source::Library
                              ? QStringLiteral("tblServices")
                              : QStringLiteral("tblServiceUsed");
    // The ids are bound as parameters through the list part, not written into the statement's
    // text.
    const Sql::ListPart named = Sql::inList(gcnMain.db(), key, ids);
    auto rows =
        Sql::select(gcnMain.db(),
                    QStringLiteral("SELECT %1 AS SourceKey, %2 FROM %3 WHERE %4")
                        .arg(key, copiedColumns().join(QStringLiteral(", ")), table, named.sql),
                    named.binds);
    if (!rows)
        return rows.error();
    QHash<qint64, QVariantList> byKey;
    for (const QVariantList &row : rows.value().rows())
        byKey.insert(row.value(0).toLongLong(), row.mid(1));
    return byKey;
}

// Copies the source service's parts to the new row `serviceUsedId`, skipping rows without a
// PartID. The first failing insert ends the copy, and its error is passed up to attach's
// transaction.
Status copyParts(EquipmentServices::Source source, qint64 sourceKey, qint64 serviceUsedId)
{
    const QSqlDatabase db = gcnMain.db();
    const QString sql =
        source == EquipmentServices::Source::Library
            ? QStringLiteral("SELECT PartID, QuantityRequired, Price, SupplierID FROM "
                             "tblServicesPart WHERE PartID IS NOT NULL AND ServiceID = ?")
            : QStringLiteral("SELECT PartID, QuantityRequired, Price, SupplierID FROM "
                             "tblServiceUsedPart WHERE PartID IS NOT NULL AND "
                             "ServiceUsedID = ?");
    auto parts = Sql::select(db, sql, {sourceKey});
    if (!parts)
        return parts.error();
    // A null quantity, price or supplier is stored as 0; a present value is kept as read.
    const auto orZero = [](const QVariant &v) {
        return v.isNull() ? QVariant(0) : v;
    };
    for (const QVariantList &p : parts.value().rows()) {
        Status st = executeAny(
            db,
            QStringLiteral("INSERT INTO tblServiceUsedPart (PartID, ServiceUsedID, "
                           "QuantityRequired, Price, SupplierID) VALUES (?, ?, ?, ?, ?)"),
            {p[0], serviceUsedId, orZero(p[1]), orZero(p[2]), orZero(p[3])});
        if (!st)
            return st;
    }
    return success();
}

// An attached meter service, which counts from the unit's latest reading of its meter.
struct MeterSeed
{
    // The new row's key, as the insert in attachOne returned it.
    qint64 serviceUsedId;
    QString name;
    // From meterWordOfPeriod of the copied Period; only a non-empty word makes a seed.
    QString meterWord;
    // The copied EInterval as stored, which may be null.
    QVariant interval;
};

// Asks for the unit's first reading of the seed's meter when it has none. Runs with no write
// under way: the dialog waits for the user. The seed takes the meter the reading was saved under.
Status askFirstReading(qint32 equipmentId, MeterSeed &seed)
{
    const auto latest = latestMeterReading(equipmentId, seed.meterWord);
    if (!latest)
        return latest.error();
    // A unit that already has a reading of this meter needs no dialog.
    if (latest.value())
        return success();
    // attach stops at the first failing dialog.
    return takeFirstMeterReading(
        equipmentId, qint32(seed.serviceUsedId), seed.name, seed.meterWord);
}

// The next count from the latest reading plus the interval (a missing interval counts as 1); no
// next date.
Status seedMeter(qint32 equipmentId, const MeterSeed &seed)
{
    const auto latest = latestMeterReading(equipmentId, seed.meterWord);
    if (!latest)
        return latest.error();
    // A unit still without a reading (one the dialog did not save) is left unseeded, with no
    // error.
    if (!latest.value())
        return success();
    // For example, a latest reading of 12000 and an interval of 250 give a next count of 12250; a
    // null interval gives 12001.
    const qint64 step = seed.interval.isNull() ? 1 : seed.interval.toLongLong();
    const qint64 next = qint64(latest.value()->value) + step;
    // The sum is taken in 64 bits so that it can be range-checked before the cast to 32 bits.
    if (next > std::numeric_limits<qint32>::max() || next < std::numeric_limits<qint32>::min())
        return SqlError{kOverflow, QStringLiteral("Overflow"), {}};
    // The row was inserted by the attach just before, never shown to anybody: the version is
    // counted up, not tested.
    return changeExactlyOneRow(gcnMain.db(),
                               QStringLiteral("UPDATE tblServiceUsed SET NextScheduledDate = NULL, "
                                              "NextScheduledCount = ?, RowVersion = RowVersion + 1 "
                                              "WHERE ServiceUsedID = ?"),
                               {qint32(next), seed.serviceUsedId});
}

// Inserts the copy with its parts; a meter service is added to `seeds`.
Status attachOne(qint32 equipmentId,
                 EquipmentServices::Source source,
                 qint64 sourceKey,
                 const QVariantList &values,
                 QList<MeterSeed> &seeds)
{
    const QStringList columns = copiedColumns();
    // Binds the unit's EquipmentID, then the 42 copied values, then today's date as
    // NextScheduledDate, which is the order of the statement's columns: 44 placeholders in all.
    QVariantList binds{equipmentId};
    binds << values << Clock::today();
    auto key = Sql::insert(
        gcnMain.db(),
        QStringLiteral("INSERT INTO tblServiceUsed (EquipmentID, %1, NextScheduledDate) "
                       "VALUES (%2)")
            .arg(columns.join(QStringLiteral(", ")), Sql::placeholders(binds.size())),
        binds);
    if (!key)
        return key.error();
    // The parts are copied after the insert because they need the new row's key.
    if (Status st = copyParts(source, sourceKey, key.value()); !st)
        return st;
    // Finds a copied value by its column name, through its position in kCopiedColumns.
    const auto valueOf = [&](const char *column) {
        return values.value(columns.indexOf(QLatin1String(column)));
    };
    const QString word = meterWordOfPeriod(valueOf("Period").toString());
    // A period that gives no meter word adds no seed, and its service keeps the date set by the
    // insert.
    if (!word.isEmpty())
        seeds.append({key.value(), valueOf("Name").toString(), word, valueOf("EInterval")});
    return success();
}

// Maps the screen's column to the stored column; nullptr only for a value outside the enumerators.
const char *columnName(EquipmentServices::Column column)
{
    using C = EquipmentServices::Column;
    switch (column) {
    case C::Crew:
        return "CrewID";
    case C::Interval:
        return "EInterval";
    case C::LaborCost:
        return "CostEstimate";
    case C::BudgetedHours:
        return "LaborEstimate";
    case C::NextDate:
        return "NextScheduledDate";
    case C::NextCount:
        return "NextScheduledCount";
    }
    return nullptr;
}

// The value as the column stores it, or no value when it cannot hold it.
std::optional<QVariant> storedValue(EquipmentServices::Column column, const QVariant &value)
{
    using C = EquipmentServices::Column;
    // Returns no value for a value that does not read as the column's type, which update reports
    // as a type mismatch.
    bool ok = false;
    switch (column) {
    case C::Crew:
    case C::Interval:
    case C::NextCount: {
        // The text is trimmed and read as 64 bits, then range-checked: " 42 " gives 42, while
        // "3000000000" and "" give no value.
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
            return std::nullopt;
        return QVariant(qint32(n));
    }
    case C::LaborCost:
    case C::BudgetedHours: {
        // "12.5" gives 12.5; an empty or unreadable text gives no value, so it is refused rather
        // than stored as 0.
        const double d = value.toString().trimmed().toDouble(&ok);
        return ok ? std::optional<QVariant>(d) : std::nullopt;
    }
    case C::NextDate: {
        // A QDate is kept; any other value is read from its first ten characters as an ISO date,
        // so a date-time text keeps only its date part, and an unreadable text gives an invalid
        // date and no value.
        const QDate date = value.typeId() == QMetaType::QDate
                               ? value.toDate()
                               : QDate::fromString(value.toString().left(10), Qt::ISODate);
        return date.isValid() ? std::optional<QVariant>(date) : std::nullopt;
    }
    }
    return std::nullopt;
}

} // namespace

namespace EquipmentServices {

// Returns the ids for which no source row was found; the other ids are attached. An empty list
// returns at once with nothing written and no dialog.
Result<QList<qint64>> attach(qint32 equipmentId, Source source, const QList<qint64> &ids)
{
    QList<qint64> gone;
    if (ids.isEmpty())
        return gone;
    QList<MeterSeed> seeds;
    Status attached = inTransaction([&]() -> Status {
        auto rows = sourceRows(source, ids);
        if (!rows)
            return rows.error();
        for (qint64 id : ids) {
            const auto row = rows.value().constFind(id);
            if (row == rows.value().cend()) {
                gone << id;
                continue;
            }
            // The first failing copy ends the transaction with its error.
            if (Status st = attachOne(equipmentId, source, id, *row, seeds); !st)
                return st;
        }
        return success();
    });
    if (!attached)
        return attached.error();
    // The first readings are asked for between the two writes, never inside one.
    for (MeterSeed &seed : seeds) {
        // A failing dialog ends attach here, after the first transaction has ended, so its copies
        // are left without seeded counts.
        if (Status st = askFirstReading(equipmentId, seed); !st)
            return st.error();
    }
    // All seeds are written together after every dialog, so each seed reads the reading its dialog
    // saved.
    const Status seeded = inTransaction([&]() -> Status {
        for (const MeterSeed &seed : seeds) {
            if (Status st = seedMeter(equipmentId, seed); !st)
                return st;
        }
        return success();
    });
    if (!seeded)
        return seeded.error();
    return gone;
}

// The service row must be deleted exactly once before its parts are; if no row matches, the
// transaction ends with that error and the parts are not touched. The parts' delete accepts any
// count, none included.
Status detach(qint32 serviceUsedId)
{
    return inTransaction([&]() -> Status {
        const QSqlDatabase db = gcnMain.db();
        Status st = changeExactlyOneRow(
            db,
            QStringLiteral("DELETE FROM tblServiceUsed WHERE ServiceUsedID = ?"),
            {serviceUsedId});
        if (!st)
            return st;
        return executeAny(db,
                          QStringLiteral("DELETE FROM tblServiceUsedPart WHERE ServiceUsedID = ?"),
                          {serviceUsedId});
    });
}

// The value is converted before the transaction opens, so a value that does not convert causes no
// write. The row and column go to updateLoaded together with `loaded`, the value the screen passed
// in.
Status
update(qint32 serviceUsedId, Column column, const QVariant &value, std::optional<qint64> loaded)
{
    const std::optional<QVariant> stored = storedValue(column, value);
    if (!stored)
        return SqlError{kTypeMismatch, QStringLiteral("Type mismatch"), {}};
    return inTransaction([&] {
        return updateLoaded(gcnMain.db(),
                            QStringLiteral("tblServiceUsed"),
                            QStringLiteral("ServiceUsedID"),
                            serviceUsedId,
                            QLatin1String(columnName(column)) + QStringLiteral(" = ?"),
                            {*stored},
                            loaded);
    });
}

} // namespace EquipmentServices

namespace EquipmentReadings {

// A reading is matched by all four values; every row that equals them in all four is deleted, and
// no match is no error.
Status remove(qint32 equipmentId,
              const QString &countType,
              const QVariant &changeDate,
              const QVariant &countValue)
{
    return inTransaction([&] {
        return executeAny(gcnMain.db(),
                          QStringLiteral("DELETE FROM tblEquipmentCount WHERE EquipmentID = ? AND "
                                         "CountType = ? AND ChangeDate = ? AND CountValue = ?"),
                          {equipmentId, countType, changeDate, countValue});
    });
}

} // namespace EquipmentReadings

namespace EquipmentParts {

// Quotes each id for an SQL list, doubling any single quote inside it: ab'c becomes 'ab''c', and
// the ids 1 and 2 give '1','2'. The copy taken by the loop leaves the caller's list unchanged.
QString exclusionList(const QStringList &partIds)
{
    QStringList quoted;
    for (QString id : partIds)
        quoted << QLatin1Char('\'') + id.replace(QLatin1Char('\''), QStringLiteral("''")) +
                      QLatin1Char('\'');
    return quoted.join(QLatin1Char(','));
}

// Every pick is inserted in one transaction; the first failing insert ends it with its error. No
// test for a part already on the unit is made here.
Status add(qint32 equipmentId, const QList<PartPick> &picks)
{
    return inTransaction([&]() -> Status {
        for (const PartPick &p : picks) {
            Status st = executeAny(
                gcnMain.db(),
                QStringLiteral("INSERT INTO tblEquipmentPart (EquipmentID, PartID, "
                               "QuantityRequired, Price, SupplierID) VALUES (?, ?, ?, ?, ?)"),
                {equipmentId, p.partId, p.quantity, p.price, p.supplierId});
            if (!st)
                return st;
        }
        return success();
    });
}

// Deletes every row of that part on the unit; no match is no error.
Status remove(qint32 equipmentId, const QString &partId)
{
    return inTransaction([&] {
        return executeAny(
            gcnMain.db(),
            QStringLiteral("DELETE FROM tblEquipmentPart WHERE EquipmentID = ? AND PartID = ?"),
            {equipmentId, partId});
    });
}

} // namespace EquipmentParts
