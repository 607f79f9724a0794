// The record kinds of the return files: each handler checks its record and, while the run
// applies, writes it.

#include "handheld/handheldimport.h"
#include "handheld/handheldimportinternal.h"

#include "core/datevalue.h"
#include "parts/receiving.h"
#include "records/managersupport.h"
#include "records/openwork.h"
#include "schedules/schedulerule.h"
#include "schedules/servicehelpers.h"
#include "services/meterreading.h"

#include <QHash>

namespace HandheldImport::Internal {

namespace {

constexpr qint64 kMaxReading = 999999999;

// ---- what no office could mean ---------------------------------------------------------------

// Work and readings are kept only for units the office has.
Step requireUnit(const RecordContext &r, int position, const QVariant &unit)
{
    auto found = r.units().contains(unit.toLongLong());
    if (!found)
        return r.failed(found.error());
    if (!found.value())
        return r.notMeant(position,
                          QStringLiteral("the unit %1 does not exist").arg(unit.toLongLong()));
    return std::nullopt;
}

QString shownDate(const QVariant &isoDate)
{
    return QDate::fromString(isoDate.toString().left(10), Qt::ISODate)
        .toString(QStringLiteral("MM/dd/yyyy"));
}

// A meter only counts up: a reading may not lie before a reading of the same meter with a lower
// count, nor after one with a higher count. The readings stored before it in this import count.
Step requireReadingInOrder(const RecordContext &r, const CountReading &reading)
{
    auto other = Sql::select(gcnMain.db(),
                             QStringLiteral("SELECT ChangeDate, CountValue FROM tblEquipmentCount "
                                            "WHERE EquipmentID = ? AND CountType = ? "
                                            "AND ((ChangeDate > ? AND CountValue < ?) "
                                            "OR (ChangeDate < ? AND CountValue > ?)) "
                                            "ORDER BY ChangeDate LIMIT 1"),
                             {reading.equipmentId,
                              reading.countType,
                              reading.date,
                              reading.value,
                              reading.date,
                              reading.value});
    if (!other)
        return r.failed(other.error());
    if (other.value().isEmpty())
        return std::nullopt;
    const QVariantList &row = other.value().rows().at(0);
    return r.notMeant(
        3,
        QStringLiteral("the reading %1 on %2 does not fit the reading %3 on %4 of the "
                       "unit's %5: a meter never counts back")
            .arg(reading.value)
            .arg(reading.date.toString(QStringLiteral("MM/dd/yyyy")))
            .arg(row.at(1).toLongLong())
            .arg(shownDate(row.at(0)), reading.countType));
}

// Why a part's stock refused an amount (below); nothing when there is no such part.
Step refusedStock(const RecordContext &r, const QVariant &part, double amount)
{
    const auto found = stockAtRefusal(part.toString(), amount);
    if (!found)
        return r.failed(found.error());
    if (!found.value())
        return std::nullopt;
    const double left = found.value()->wouldLeave;
    const QString number = QString::number(amount, 'g', 12);
    if (amount < 0 && left < 0)
        return r.notMeant(
            6,
            QStringLiteral("taking %1 away leaves the part %2 with a stock of %3")
                .arg(number.mid(1), part.toString().left(40), QString::number(left, 'g', 12)));
    if (left > kMaxStock)
        return r.notMeant(6,
                          QStringLiteral("adding %1 gives the part %2 a stock of more than %3")
                              .arg(number, part.toString().left(40))
                              .arg(qint64(kMaxStock)));
    return r.failed(SqlError{kRefused, QStringLiteral("the stock could not be changed"), {}});
}

// Adds an amount to a part's stock, or takes it away, within the stock's bounds: taking stock
// away may not leave less than nothing (stock already below nothing after a posting may still be
// added to), and no part holds more than kMaxStock; a part without a stock keeps none. The
// statements hold the bounds, so the stock is read only when one refused the amount.
// Written from the file, not from a copy a person saw: the version is counted up, not tested.
const QString kAddToStock =
    QStringLiteral("UPDATE tblPart SET Quantity = Quantity + ?, RowVersion = RowVersion + 1 "
                   "WHERE PartID = ? AND (Quantity IS NULL OR Quantity + ? <= ?)");
// Written from the file as well: the version is counted up, not tested.
const QString kTakeFromStock =
    QStringLiteral("UPDATE tblPart SET Quantity = Quantity + ?, RowVersion = RowVersion + 1 "
                   "WHERE PartID = ? AND (Quantity IS NULL OR Quantity + ? >= 0)");

Step addToStock(const RecordContext &r, const QVariant &part, double amount)
{
    auto changed = amount < 0
                       ? Sql::execute(gcnMain.db(), kTakeFromStock, {amount, part, amount})
                       : Sql::execute(gcnMain.db(), kAddToStock, {amount, part, amount, kMaxStock});
    if (!changed)
        return r.failed(changed.error());
    if (changed.value() > 0)
        return std::nullopt;
    return refusedStock(r, part, amount);
}

QString unitNumberOf(qint32 equipmentId)
{
    auto number =
        Sql::selectValue(gcnMain.db(),
                         QStringLiteral("SELECT UnitNo FROM tblEquipment WHERE EquipmentID = ?"),
                         {equipmentId});
    if (number && !number.value().toString().isEmpty())
        return number.value().toString();
    return QString::number(equipmentId);
}

// A line or part line goes under a work order or line that is still there (OpenWork): one that
// another workstation posted or deleted meanwhile is no office's meaning, and the run is undone
// with its words; no later run could apply the record either.
Step heldUnder(const RecordContext &r, int position, const Status &held)
{
    if (held)
        return std::nullopt;
    if (held.error().number == ManagerSupport::kRecordNotFound)
        return r.addsToGone(position, held.error().description);
    return r.failed(held.error());
}

// ---- the record kinds ------------------------------------------------------------------------

Step newWorkOrder(const RecordContext &r)
{
    if (auto s = r.need(4))
        return s;
    QVariantList binds;
    if (auto s = values(r,
                        {{2, ColumnType::Date}, {3, ColumnType::Integer}, {4, ColumnType::Date}},
                        binds,
                        false))
        return s;
    if (auto s = requireUnit(r, 3, binds.at(1)))
        return s;
    // An id the map cannot hold: told as the work order's problem, before anything is written.
    if (r.text(0).size() > kIdWidth)
        return problem(kWorkOrderProblem);
    if (!r.applying())
        return std::nullopt;
    const QString id = r.text(0);
    const qint32 known = IsIDExist(QStringLiteral("W"), id);
    if (known >= 0) {
        binds.append(known);
        // Written from the file, not from a copy a person saw: the version is counted up, not
        // tested.
        return run(r,
                   QStringLiteral("UPDATE tblWorkorder SET Complete = 1, CompletedDate = ?, "
                                  "EquipmentID = ?, WoDate = ?, RowVersion = RowVersion + 1 "
                                  "WHERE WorkorderNo = ?"),
                   binds);
    }
    auto number =
        Sql::insert(gcnMain.db(),
                    QStringLiteral("INSERT INTO tblWorkorder "
                                   "(Printed, Complete, CompletedDate, EquipmentID, WoDate) "
                                   "VALUES (0, 1, ?, ?, ?)"),
                    binds);
    if (!number)
        return r.failed(number.error());
    if (!EnterID(QStringLiteral("W"), id, QString::number(number.value())))
        return problem(kWorkOrderProblem);
    return std::nullopt;
}

Step newService(const RecordContext &r)
{
    if (auto s = r.need(18))
        return s;
    // A number is the work order itself, anything else a work order of this run.
    QVariant workOrder;
    if (isWholeNumberText(r.text(3).trimmed())) {
        auto number = r.value(3, ColumnType::Integer);
        if (!number)
            return error(number.error());
        workOrder = number.value();
    }
    using T = ColumnType;
    QVariantList binds;
    if (auto s = values(r, {{1, T::Integer}, {2, T::Integer}}, binds, false))
        return s;
    if (auto s = values(r,
                        {{4, T::Text},
                         {5, T::YesNo},
                         {6, T::YesNo},
                         {7, T::Text},
                         {8, T::Text},
                         {9, T::Text},
                         {10, T::Real},
                         {11, T::Text},
                         {12, T::Integer},
                         {13, T::Text},
                         {14, T::Integer},
                         {15, T::Real},
                         {16, T::Integer},
                         {17, T::Integer},
                         {18, T::Date}},
                        binds,
                        true))
        return s;
    if (auto s = requireUnit(r, 1, binds.at(0)))
        return s;
    if (r.text(0).size() > kIdWidth)
        return problem(kServiceProblem);
    if (!r.applying())
        return std::nullopt;
    const QString id = r.text(0);
    if (IsIDExist(QStringLiteral("S"), id) >= 0)
        return problem(kDuplicateServiceProblem);
    if (workOrder.isNull()) {
        const qint32 mapped = IsIDExist(QStringLiteral("W"), r.text(3).trimmed());
        if (mapped < 0)
            return problem(kWorkOrderNotFoundProblem);
        workOrder = qint64(mapped);
    }
    if (auto s = heldUnder(r, 3, OpenWork::holdWorkOrder(workOrder.toLongLong())))
        return s;
    binds.insert(2, workOrder);
    auto line = Sql::insert(
        gcnMain.db(),
        QStringLiteral("INSERT INTO tblWoServiceUsed (ServiceUsedID, EquipmentID, "
                       "ServiceID, WorkOrderNo, Name, Completed, Skip, StartTime, "
                       "EndTime, Note, LaborEstimate, Period, CountValue, Workhrs, "
                       "JobNo, CostEstimate, CostCenterID, CrewID, NextScheduledDate) "
                       "VALUES (0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        binds);
    if (!line)
        return r.failed(line.error());
    if (!EnterID(QStringLiteral("S"), id, QString::number(line.value())))
        return problem(kServiceProblem);
    return std::nullopt;
}

// A work-order line: the handheld id of a line of this run, else a line number of the database.
// Only known while the run applies its records.
Result<QVariant> lineOf(const RecordContext &r, int position)
{
    const qint32 mapped = IsIDExist(QStringLiteral("S"), r.text(position));
    if (mapped >= 0)
        return QVariant(qint64(mapped));
    return r.value(position, ColumnType::Integer);
}

Step newServicePart(const RecordContext &r)
{
    if (auto s = r.need(5))
        return s;
    using T = ColumnType;
    QVariantList binds;
    if (auto s = values(r,
                        {{1, T::Text}, {2, T::Real}, {3, T::Real}, {4, T::YesNo}, {5, T::Quantity}},
                        binds,
                        false))
        return s;
    if (!r.applying())
        return std::nullopt;
    auto line = lineOf(r, 0);
    if (!line)
        return error(line.error());
    if (auto s = heldUnder(r, 0, OpenWork::holdLine(line.value().toLongLong())))
        return s;
    binds.prepend(line.value());
    return run(r,
               QStringLiteral("INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityRequired, "
                              "Price, Used, QuantityUsed) VALUES (?, ?, ?, ?, ?, ?)"),
               binds);
}

Step recordCrew(const RecordContext &r)
{
    if (auto s = r.need(8))
        return s;
    const Settable *column = findSettable(r.text(0), r.text(1), {}, r.text(4), MoveCrew);
    if (!column)
        return refuseColumn(r, r.text(0), r.text(4));
    auto unit = r.value(2, ColumnType::Integer);
    if (!unit)
        return error(unit.error());
    auto crew = r.value(6, ColumnType::Integer);
    if (!crew)
        return error(crew.error());
    if (auto s = requireUnit(r, 2, unit.value()))
        return s;
    if (!r.applying() || !IsCrewExist(qint32(crew.value().toLongLong())))
        return std::nullopt;
    // Written from the file, not from a copy a person saw: the version is counted up, not tested.
    if (auto s =
            run(r,
                QStringLiteral("UPDATE tblEquipment SET CrewID = ?, RowVersion = RowVersion + 1 "
                               "WHERE EquipmentID = ?"),
                {crew.value(), unit.value()}))
        return s;
    if (!ChangeCrew(qint32(unit.value().toLongLong()), r.text(7), r.text(8)))
        return r.failed(
            SqlError{kRefused, QStringLiteral("the crew history could not be written"), {}});
    return std::nullopt;
}

Step recordScanEquipment(const RecordContext &r)
{
    if (auto s = r.need(2))
        return s;
    using T = ColumnType;
    QVariantList binds;
    if (auto s = values(r, {{2, T::Integer}, {1, T::Date}, {0, T::Text}}, binds, false))
        return s;
    if (auto s = requireUnit(r, 2, binds.at(0)))
        return s;
    if (!r.applying())
        return std::nullopt;
    return run(r,
               QStringLiteral("INSERT INTO tblEquipmentScan (EquipmentID, ScanTime, ScanStatus) "
                              "VALUES (?, ?, ?)"),
               binds);
}

Step record(const RecordContext &r)
{
    if (auto s = r.need(6))
        return s;
    const QString keyType = r.text(3);
    if (r.fixedFolder() ? !isTypeLetter(keyType)
                        : keyType != QLatin1String("C") && keyType != QLatin1String("N"))
        return r.refuse(QStringLiteral("the key type \"%1\" is not accepted").arg(keyType.left(8)));
    if (!isTypeLetter(r.text(5)))
        return refuseLetter(r, 5);
    const Settable *column = findSettable(r.text(0), r.text(1), {}, r.text(4), Set);
    if (!column)
        return refuseColumn(r, r.text(0), r.text(4));
    auto value = r.value(6, column->type, column->type != ColumnType::YesNo);
    if (!value)
        return error(value.error());
    if (column->type == ColumnType::Quantity && value.value().toDouble() < 0)
        return r.notMeant(6, QStringLiteral("a part's stock cannot be set below 0"));
    auto key = r.value(2, column->key.type);
    if (!key)
        return error(key.error());
    if (!r.applying())
        return std::nullopt;
    return run(r, updateSql(*column), {value.value(), key.value()});
}

Step recordPart(const RecordContext &r)
{
    if (auto s = r.need(6))
        return s;
    const Settable *column = findSettable(r.text(0), r.text(1), {}, r.text(4), Add);
    if (!column)
        return refuseColumn(r, r.text(0), r.text(4));
    auto amount = r.value(6, column->type);
    if (!amount)
        return error(amount.error());
    auto key = r.value(2, column->key.type);
    if (!key)
        return error(key.error());
    if (!r.applying())
        return std::nullopt;
    return addToStock(r, key.value(), amount.value().toDouble());
}

Step recordTwoId(const RecordContext &r)
{
    if (auto s = r.need(9))
        return s;
    const QString firstType = r.text(3);
    if (!isTypeLetter(firstType) || (firstType == QLatin1String("D") && !r.fixedFolder()))
        return refuseLetter(r, 3);
    for (int position : {6, 8}) {
        if (!isTypeLetter(r.text(position)))
            return refuseLetter(r, position);
    }
    const Settable *column = findSettable(r.text(0), r.text(1), r.text(4), r.text(7), SetByTwoKeys);
    if (!column)
        return refuseColumn(r, r.text(0), r.text(7));
    const bool firstByMap = firstType != QLatin1String("N") && !r.fixedFolder();
    QVariant first;
    if (!firstByMap) {
        auto key = r.value(2, column->key.type);
        if (!key)
            return error(key.error());
        first = key.value();
    }
    auto second = r.value(5, column->secondKey.type);
    if (!second)
        return error(second.error());
    auto value = r.value(9, column->type, column->type != ColumnType::YesNo);
    if (!value)
        return error(value.error());
    if (!r.applying())
        return std::nullopt;
    if (firstByMap) {
        const qint32 mapped = IsIDExist(QStringLiteral("S"), r.text(2));
        if (mapped < 0)
            return std::nullopt; // a line of no run matches no row
        first = qint64(mapped);
    }
    if (QLatin1String(column->table) == QLatin1String("tblWoPartUsed")) {
        // A line may hold one part more than once, and the file names a part line by its line and
        // part only: each record changes one part line, the records of the file that name the
        // same line, part and column taking its part lines of that part one after the other.
        // Written from the file, not from a copy a person saw: the version is counted up, not
        // tested.
        const ManagerSupport::RowKey partLine = OpenWork::partLineNamed(
            first.toLongLong(), second.value().toString(), r.earlierNamingTheSame());
        return run(r,
                   QStringLiteral("UPDATE tblWoPartUsed SET %1 = ?, RowVersion = RowVersion + 1 "
                                  "WHERE %2")
                       .arg(QLatin1String(column->column), partLine.condition),
                   QVariantList{value.value()} + partLine.binds);
    }
    return run(r, updateSql(*column), {value.value(), first, second.value()});
}

Step countReading(const RecordContext &r)
{
    if (auto s = r.need(3))
        return s;
    const QString word = r.text(2);
    const QString letter = periodOfMeterWord(word);
    if (letter.isEmpty() || meterWordOfPeriod(letter) != word)
        return r.refuse(QStringLiteral("the count type \"%1\" is not Counts, Hours, "
                                       "Kilometers or Miles")
                            .arg(word.left(20)));
    auto unit = r.value(0, ColumnType::Integer);
    if (!unit)
        return error(unit.error());
    const auto date = parseDateValue(r.text(1));
    if (!date)
        return r.refuse(QStringLiteral("field 1: \"%1\" is not a date").arg(r.text(1).left(40)));
    const std::optional<qint32> value = countValueOf(r.text(3).trimmed());
    if (!value)
        return r.notMeant(3,
                          QStringLiteral("the reading \"%1\" is not a whole number from 0 to %2")
                              .arg(r.text(3).left(40))
                              .arg(kMaxReading));
    if (auto s = requireUnit(r, 0, unit.value()))
        return s;
    const CountReading reading{qint32(unit.value().toLongLong()), date->date, word, *value};
    if (auto s = requireReadingInOrder(r, reading))
        return s;
    QList<InProcessNotice> *notices = r.applying();
    if (!notices)
        return std::nullopt;
    bool inWork = false;
    if (!r.fixedFolder()) {
        auto found = meterServiceInWork(reading.equipmentId, letter);
        if (!found)
            return r.failed(found.error());
        inWork = found.value();
        if (inWork)
            notices->append({r.where(), unitNumberOf(reading.equipmentId), word, reading.value});
    }
    Status stored = storeCountReading(reading, 0, !inWork && !r.fixedFolder());
    if (!stored)
        return r.failed(stored.error());
    return std::nullopt;
}

using Handler = Step (*)(const RecordContext &);

Handler handlerOf(const QString &kind)
{
    static const QHash<QString, Handler> handlers{
        {"NewWorkOrder", newWorkOrder},
        {"NewService", newService},
        {"NewServicePart", newServicePart},
        {"RecordCrew", recordCrew},
        {"RecordScanEquipment", recordScanEquipment},
        {"Record", record},
        {"RecordPart", recordPart},
        {"RecordTwoID", recordTwoId},
        {"CountReading", countReading},
    };
    return handlers.value(kind);
}

// A number of the database a record names, as its handler reads it; none for other text.
std::optional<qint64> wholeNumberIn(const QStringList &fields, int position)
{
    bool ok = false;
    const qint64 number = fields.value(position).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

bool isTable(const QStringList &fields, const char *table)
{
    return fields.value(0).compare(QLatin1String(table), Qt::CaseInsensitive) == 0;
}

// What one record names of the rows that were there before the run. `runLines`: the handheld ids
// of the lines the run has added so far, which name no line of the database.
void noteRowsNamed(const QString &kind,
                   const QStringList &fields,
                   const Routine &routine,
                   QSet<QString> &runLines,
                   RowsNamed &named)
{
    const auto add = [&fields](QList<qint64> &numbers, int position) {
        if (const std::optional<qint64> n = wholeNumberIn(fields, position))
            numbers << *n;
    };
    if (kind == QLatin1String("NewService")) {
        runLines.insert(fields.value(0));
        add(named.workOrders, 3);
    } else if (kind == QLatin1String("NewServicePart")) {
        if (!runLines.contains(fields.value(0)))
            add(named.lines, 0);
    } else if (kind == QLatin1String("Record") || kind == QLatin1String("RecordPart")) {
        if (isTable(fields, "tblPart") && fields.size() > 2)
            named.parts << fields.at(2);
        else if (isTable(fields, "tblWorkorder"))
            add(named.workOrders, 2);
        else if (isTable(fields, "tblWoServiceUsed"))
            add(named.lines, 2);
        else if (isTable(fields, "tblEquipment"))
            add(named.units, 2);
    } else if (kind == QLatin1String("RecordCrew")) {
        if (isTable(fields, "tblEquipment"))
            add(named.units, 2);
    } else if (kind == QLatin1String("CountReading")) {
        // The fixed-folder routine stores readings without dating meter services.
        if (!routine.fixedFolder)
            add(named.readingUnits, 0);
    } else if (kind == QLatin1String("RecordTwoID")) {
        // A first key of this run's ids names a line the run added.
        const bool byRunId = fields.value(3) != QLatin1String("N") && !routine.fixedFolder;
        if (isTable(fields, "tblWoPartUsed") && !byRunId)
            add(named.lines, 2);
    }
}

} // namespace

RowsNamed rowsNamedBy(const QList<CheckedFile> &files, const Routine &routine)
{
    RowsNamed named;
    QSet<QString> runLines;
    for (const CheckedFile &checked : files) {
        for (const QString &kind : kindsOf(checked.file, routine)) {
            for (qsizetype i = 0; i < checked.records.count(kind); ++i)
                noteRowsNamed(
                    kind, checked.records.record(kind, i).fields, routine, runLines, named);
        }
    }
    return named;
}

// Hands every record of the file to its handler: only to check it when `notices` is null, else
// to apply it, gathering the notices to tell after the commit.
Step handleRecords(const CheckedFile &checked,
                   const Routine &routine,
                   KnownUnits &units,
                   QList<InProcessNotice> *notices)
{
    for (const QString &kind : kindsOf(checked.file, routine)) {
        const Handler handle = handlerOf(kind);
        // The records before each that name the same row and column: a RecordTwoID's key may name
        // several part lines of one part on a line (OpenWork::partLineNamed).
        QHash<QString, int> named;
        for (qsizetype i = 0; i < checked.records.count(kind); ++i) {
            const ReturnRecord record = checked.records.record(kind, i);
            const int earlier = named
                [record.fields.mid(0, record.fields.size() - 1).join(QChar(0x1f)).toCaseFolded()]++;
            if (auto stop = handle(
                    RecordContext(routine, checked.file.name, record, units, notices, earlier)))
                return stop;
        }
    }
    return std::nullopt;
}

} // namespace HandheldImport::Internal
