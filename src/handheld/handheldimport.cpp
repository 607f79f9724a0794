#include "handheld/handheldimport.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/datevalue.h"
#include "core/errorhandler.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "core/registry.h"
#include "core/safefiles.h"
#include "core/schema.h"
#include "core/shownformats.h"
#include "core/transaction.h"
#include "handheld/returnfile.h"
#include "records/clspart.h"
#include "schedules/schedulerule.h"
#include "schedules/servicehelpers.h"
#include "services/meterreading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace HandheldImport {

namespace {

const QString kModule = QStringLiteral("frmMainScreen");

// What sets the two import routines apart: the main window's (id map, "Sy" work files with every
// kind) and the second import screen's fixed-folder routine ("TM" work files with the generic
// kinds only, any of the four letters for both keys, no id map, readings stored without dating
// the meter services and without the in-process test).
struct Routine
{
    bool fixedFolder = false;
    QString module;
    QLatin1String workPrefix;
    QStringList workKinds;
};

const Routine &mainRoutine()
{
    static const Routine routine{false, kModule, QLatin1String("Sy"), ReturnFile::workKinds()};
    return routine;
}

const Routine &fixedFolderRoutine()
{
    static const Routine routine{true,
                                 QStringLiteral("frmImportXml"),
                                 QLatin1String("TM"),
                                 {"Record", "RecordPart", "RecordTwoID"}};
    return routine;
}
constexpr int kIdWidth = 15;
constexpr int kRefused = 3001; // a record whose work could not be written
// What is wrong with a return file or with what it asks: a file that cannot be read or is not
// well-formed, a record the import does not accept (a column it may not change, an unknown type
// letter, a missing field), a value that does not convert, or one no office could mean (a unit
// that does not exist, a reading that runs backwards, stock that would go below nothing). The
// handheld delivers such files in everyday work: the user is told in a plain message naming
// file, record, line and field, not in an error report.
constexpr int kNotMeant = 3002;
// Ids and whole numbers of the program's tables are 32-bit; a larger number must never be cut
// down to another row's id.
constexpr qint64 kMaxWholeNumber = std::numeric_limits<qint32>::max();
constexpr double kMaxStock = clsPart::kMaxStock;
constexpr qint64 kMaxReading = 999999999;
// In-process notices listed by name in the summary after the import; the rest are counted.
constexpr int kListedNotices = 20;

// How a value of a return file is converted before it is bound. Quantity: a part's stock, an
// amount added to it or a quantity used from it, bounded by kMaxStock either way.
enum class ColumnType { Integer, Real, Text, YesNo, Date, Quantity };

// What a generic record may do with a column.
enum Use { Set = 1, Add = 2, SetByTwoKeys = 4, MoveCrew = 8 };

struct KeyColumn
{
    const char *name;
    ColumnType type;
};

// The columns a return file may change: the unit's crew and bar code, a part's stock and bar
// code, a work order's completion, and what a work-order line and its part lines record. All
// live in the main file. Names reach SQL only from this table, never from a file.
struct Settable
{
    const char *table;
    KeyColumn key;
    KeyColumn secondKey; // name null: no second key
    const char *column;
    ColumnType type;
    int uses;
};

const QList<Settable> &settableColumns()
{
    using T = ColumnType;
    static const KeyColumn none{nullptr, T::Text};
    static const KeyColumn unit{"EquipmentID", T::Integer};
    static const KeyColumn part{"PartID", T::Text};
    static const KeyColumn workOrder{"WorkorderNo", T::Integer};
    static const KeyColumn line{"NServiceUsedID", T::Integer};
    static const KeyColumn partLine{"ServiceUsedID", T::Integer};
    static const QList<Settable> columns{
        {"tblEquipment", unit, none, "CrewID", T::Integer, Set | MoveCrew},
        {"tblEquipment", unit, none, "Bar_Code", T::Text, Set},
        {"tblPart", part, none, "Quantity", T::Quantity, Set | Add},
        {"tblPart", part, none, "Bar_Code", T::Text, Set},
        {"tblWorkorder", workOrder, none, "Complete", T::YesNo, Set},
        {"tblWorkorder", workOrder, none, "CompletedDate", T::Date, Set},
        {"tblWoServiceUsed", line, none, "Completed", T::YesNo, Set},
        {"tblWoServiceUsed", line, none, "Skip", T::YesNo, Set},
        {"tblWoServiceUsed", line, none, "StartTime", T::Text, Set},
        {"tblWoServiceUsed", line, none, "EndTime", T::Text, Set},
        {"tblWoServiceUsed", line, none, "Workhrs", T::Text, Set},
        {"tblWoServiceUsed", line, none, "Note", T::Text, Set},
        {"tblWoServiceUsed", line, none, "CountValue", T::Integer, Set},
        {"tblWoServiceUsed", line, none, "CrewID", T::Integer, Set},
        {"tblWoServiceUsed", line, none, "LaborEstimate", T::Real, Set},
        {"tblWoPartUsed", partLine, part, "QuantityUsed", T::Quantity, SetByTwoKeys},
        {"tblWoPartUsed", partLine, part, "QuantityRequired", T::Real, SetByTwoKeys},
        {"tblWoPartUsed", partLine, part, "Price", T::Real, SetByTwoKeys},
        {"tblWoPartUsed", partLine, part, "Used", T::YesNo, SetByTwoKeys},
    };
    return columns;
}

// Why the run stops: a problem the user is told in a message of its own, or an error report.
struct Stop
{
    QString problem;
    SqlError error;
};

using Step = std::optional<Stop>;

Stop problem(const char *message)
{
    return Stop{QLatin1String(message), {}};
}

Stop error(const SqlError &e)
{
    return Stop{{}, e};
}

// A reading stored while a meter line of its unit is on a work order: told after the commit.
struct InProcessNotice
{
    QString where;
    QString unit;
    QString meterWord;
    qint64 value = 0;
};

// The office's units, read once for all records of a phase (the check, the applying) instead of
// once for each record: an import adds and removes no unit.
class KnownUnits
{
public:
    Result<bool> contains(qint64 unit)
    {
        if (!m_units) {
            QSet<qint64> units;
            auto read = Sql::selectEach(gcnMain.db(),
                                        QStringLiteral("SELECT EquipmentID FROM tblEquipment"),
                                        {},
                                        [&units](QVariantList &&row) {
                                            units.insert(row.at(0).toLongLong());
                                            return true;
                                        });
            if (!read)
                return read.error();
            m_units = std::move(units);
        }
        return m_units->contains(unit);
    }

private:
    std::optional<QSet<qint64>> m_units;
};

// One record being checked (before the write transaction: every conversion and what can be
// checked against the stored rows, nothing written) or applied, for its fields and the messages
// that name it.
class RecordContext
{
public:
    RecordContext(const Routine &routine,
                  const QString &file,
                  const ReturnRecord &record,
                  KnownUnits &units,
                  QList<InProcessNotice> *notices)
        : m_routine(routine)
        , m_file(file)
        , m_record(record)
        , m_units(units)
        , m_notices(notices)
    {
    }

    bool fixedFolder() const { return m_routine.fixedFolder; }
    // Null while the record is only checked.
    QList<InProcessNotice> *applying() const { return m_notices; }
    KnownUnits &units() const { return m_units; }

    QString where() const
    {
        return QStringLiteral("File %1, %2 record %3 (line %4)")
            .arg(m_file, m_record.kind)
            .arg(m_record.ordinal)
            .arg(m_record.line);
    }
    Stop refuse(const QString &why) const
    {
        return error(SqlError{kNotMeant, where() + QStringLiteral(": ") + why, {}});
    }
    // A value no office could mean, in field `position`.
    Stop notMeant(int position, const QString &why) const
    {
        return error(
            SqlError{kNotMeant, where() + QStringLiteral(", field %1: ").arg(position) + why, {}});
    }
    Stop failed(const SqlError &e) const
    {
        SqlError out = e;
        out.description = where() + QStringLiteral(": ") + e.description;
        return error(out);
    }
    bool has(int position) const { return position < m_record.fields.size(); }
    // The text at a position; a record without it stops the run (checked by need()).
    QString text(int position) const
    {
        return has(position) ? m_record.fields.at(position) : QString();
    }
    Step need(int lastPosition) const
    {
        if (has(lastPosition))
            return std::nullopt;
        return refuse(QStringLiteral("it has %1 fields, field %2 is missing")
                          .arg(m_record.fields.size())
                          .arg(lastPosition));
    }

    // The field converted for a column of that type; an empty field is NULL where `emptyIsNull`.
    Result<QVariant> value(int position, ColumnType type, bool emptyIsNull = false) const;

private:
    const Routine &m_routine;
    const QString &m_file;
    const ReturnRecord &m_record;
    KnownUnits &m_units;
    QList<InProcessNotice> *m_notices;
};

// An optional sign and digits: a whole number, however large.
bool isWholeNumberText(const QString &text)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    return whole.match(text).hasMatch();
}

Result<QVariant> convert(const QString &raw, ColumnType type, bool emptyIsNull)
{
    const QString text = type == ColumnType::Text ? raw : raw.trimmed();
    if (text.isEmpty() && emptyIsNull && type != ColumnType::YesNo)
        return QVariant();
    bool ok = false;
    switch (type) {
    case ColumnType::Text:
        return QVariant(text);
    case ColumnType::Integer: {
        const qint64 v = text.toLongLong(&ok);
        if (ok && v >= 0 && v <= kMaxWholeNumber)
            return QVariant(v);
        if (isWholeNumberText(text))
            return SqlError{kNotMeant,
                            QStringLiteral("\"%1\" is not a whole number from 0 to %2")
                                .arg(raw.left(40))
                                .arg(kMaxWholeNumber),
                            {}};
        break;
    }
    case ColumnType::Quantity: {
        const double v = QLocale::c().toDouble(text, &ok);
        if (ok && std::abs(v) <= kMaxStock)
            return QVariant(v);
        if (ok || isWholeNumberText(text))
            return SqlError{kNotMeant,
                            QStringLiteral("\"%1\" is not a quantity from -%2 to %2")
                                .arg(raw.left(40))
                                .arg(qint64(kMaxStock)),
                            {}};
        break;
    }
    case ColumnType::Real: {
        const double v = QLocale::c().toDouble(text, &ok);
        if (ok && std::isfinite(v))
            return QVariant(v);
        break;
    }
    case ColumnType::YesNo: {
        static const QStringList yes{"True", "1", "-1"};
        static const QStringList no{"False", "0"};
        if (yes.contains(text, Qt::CaseInsensitive))
            return QVariant(1);
        if (no.contains(text, Qt::CaseInsensitive))
            return QVariant(0);
        break;
    }
    case ColumnType::Date:
        if (const auto d = parseDateValue(text))
            return QVariant(d->isoText());
        break;
    }
    static const char *const names[] = {
        "a whole number", "a number", "a text", "a yes/no value", "a date", "a number"};
    return SqlError{
        kNotMeant,
        QStringLiteral("\"%1\" is not %2").arg(raw.left(40), QLatin1String(names[int(type)])),
        {}};
}

Result<QVariant> RecordContext::value(int position, ColumnType type, bool emptyIsNull) const
{
    auto v = convert(text(position), type, emptyIsNull);
    if (!v) {
        SqlError e = v.error();
        e.description = where() + QStringLiteral(", field %1: ").arg(position) + e.description;
        return e;
    }
    return v;
}

// Converts each listed field; the first that does not convert stops the run.
Step values(const RecordContext &r,
            const QList<std::pair<int, ColumnType>> &fields,
            QVariantList &out,
            bool emptyIsNull)
{
    for (const auto &[position, type] : fields) {
        auto v = r.value(position, type, emptyIsNull);
        if (!v)
            return error(v.error());
        out.append(v.value());
    }
    return std::nullopt;
}

Step run(const RecordContext &r, const QString &sql, const QVariantList &binds)
{
    auto done = Sql::execute(gcnMain.db(), sql, binds);
    if (!done)
        return r.failed(done.error());
    return std::nullopt;
}

const Settable *findSettable(const QString &table,
                             const QString &key,
                             const QString &secondKey,
                             const QString &column,
                             Use use)
{
    for (const Settable &s : settableColumns()) {
        if ((s.uses & use) && table.compare(QLatin1String(s.table), Qt::CaseInsensitive) == 0 &&
            key.compare(QLatin1String(s.key.name), Qt::CaseInsensitive) == 0 &&
            (s.secondKey.name
                 ? secondKey.compare(QLatin1String(s.secondKey.name), Qt::CaseInsensitive) == 0
                 : secondKey.isNull()) &&
            column.compare(QLatin1String(s.column), Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

Step refuseColumn(const RecordContext &r, const QString &table, const QString &column)
{
    return r.refuse(QStringLiteral("the column \"%1\" of table \"%2\" (by these keys) "
                                   "may not be changed by the handheld")
                        .arg(column.left(64), table.left(64)));
}

bool isTypeLetter(const QString &letter)
{
    return letter == QLatin1String("D") || letter == QLatin1String("N") ||
           letter == QLatin1String("T") || letter == QLatin1String("C");
}

Step refuseLetter(const RecordContext &r, int position)
{
    return r.refuse(QStringLiteral("field %1 holds the unknown type letter \"%2\"")
                        .arg(position)
                        .arg(r.text(position).left(8)));
}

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
    auto stock = Sql::selectValue(
        gcnMain.db(), QStringLiteral("SELECT Quantity FROM tblPart WHERE PartID = ?"), {part});
    if (!stock)
        return r.failed(stock.error());
    if (stock.value().isNull())
        return std::nullopt;
    const double left = stock.value().toDouble() + amount;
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

QString updateSql(const Settable &s, bool twoKeys)
{
    // Every row a file may change carries a row version: counting it up makes a screen's copy
    // read before the import refuse its save instead of writing over the import. Written from the
    // file, not from a copy a person saw, the row's version is counted up, not tested.
    QString sql =
        QStringLiteral("UPDATE %1 SET %2 = ?, RowVersion = RowVersion + 1 WHERE %3 = ?")
            .arg(QLatin1String(s.table), QLatin1String(s.column), QLatin1String(s.key.name));
    if (twoKeys)
        sql += QStringLiteral(" AND %1 = ?").arg(QLatin1String(s.secondKey.name));
    return sql;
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
    return run(r, updateSql(*column, false), {value.value(), key.value()});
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
    return run(r, updateSql(*column, true), {value.value(), first, second.value()});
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

// ---- the run -----------------------------------------------------------------------------------

enum class FileKind { Work, Count, Other };

// By its name alone: a link, a pipe or a folder named as a return file is refused when it is read.
FileKind kindOf(const QString &name, const Routine &routine)
{
    if (name.startsWith(routine.workPrefix))
        return FileKind::Work;
    if (name.startsWith(QLatin1String("Count")))
        return FileKind::Count;
    return FileKind::Other;
}

struct ImportFile
{
    QString path;
    QString name;
    FileKind kind;
};

// A return file that an import committed: its name then and when.
struct EarlierImport
{
    QString name;
    QString importedOn; // as stored, "yyyy-MM-dd HH:mm:ss"
};

// A return file read and checked before the write transaction begins.
struct CheckedFile
{
    ImportFile file;
    ReturnRecords records;
    // A file of its name and content was imported before, and it is imported again (the user said
    // so, or it holds no record): the run claims that import's row instead of adding one.
    std::optional<EarlierImport> importedBefore;
};

const QStringList &kindsOf(const ImportFile &file, const Routine &routine)
{
    return file.kind == FileKind::Work ? routine.workKinds : ReturnFile::countKinds();
}

Stop fileNotMeant(const QString &name, const QString &why)
{
    return error(SqlError{kNotMeant, QStringLiteral("File %1: %2").arg(name, why), {}});
}

Stop fileTooLarge(const QString &name)
{
    return fileNotMeant(
        name,
        QStringLiteral("it is larger than %1 MB, more than the handheld ever returns")
            .arg(kMaxFileSize / (1024 * 1024)));
}

// The records of a return file, which must be a regular file (not a link, a pipe, a device or a
// folder) of at most kMaxFileSize bytes, read from the opened file as it streams in: a file is
// never held whole.
Result<ReturnRecords> readReturnFile(const ImportFile &file, const QStringList &kinds)
{
    const auto opened = SafeFiles::openRegularFile(file.path, SafeFiles::Links::Refused);
    if (!opened)
        return SqlError{kNotMeant,
                        QStringLiteral("File %1 %2; only a regular file is read as a return file")
                            .arg(file.name, opened.error().description),
                        {}};
    QFile &in = *opened.value();
    if (in.size() > kMaxFileSize)
        return fileTooLarge(file.name).error;
    auto records = ReturnFile::read(in, kinds, kMaxFileSize);
    if (records)
        return records;
    if (records.error().number == SafeFiles::kFileTooLarge)
        return fileTooLarge(file.name).error;
    return fileNotMeant(file.name, records.error().description).error;
}

// The imports that committed a content, the latest first.
Result<QList<EarlierImport>> importsOfContent(const QString &hash)
{
    auto rows = Sql::select(gcnMain.db(),
                            QStringLiteral("SELECT FileName, ImportedOn FROM tblHandheldImport "
                                           "WHERE ContentHash = ? ORDER BY ImportedOn DESC"),
                            {hash});
    if (!rows)
        return rows.error();
    QList<EarlierImport> imports;
    for (const QVariantList &row : rows.value().rows())
        imports.append({row.at(0).toString(), row.at(1).toString()});
    return imports;
}

// A file that holds the records of another: the handheld may send the same records again for
// new work (a second delivery of the same parts), and only the user knows whether it did, so the
// user is asked (no write transaction is open yet). No, the default, imports nothing.
Step confirmRepeat(const QString &name, const QString &repeated, const QString &importedOn)
{
    const QString source =
        importedOn.isEmpty()
            ? QStringLiteral("%1, which this import reads too").arg(repeated)
            : QStringLiteral("%1, imported on %2").arg(repeated, dateTimeText(importedOn));
    const QString question =
        QStringLiteral("File %1 holds the same records as %2.\n\nImport them again? Answer Yes "
                       "only when the handheld sent them again for new work (a second delivery "
                       "of the same parts, for example); a copy of %3 would apply them twice.")
            .arg(name, source, repeated);
    if (prompter().ask(question,
                       Prompter::Icon::Question,
                       Prompter::Buttons::YesNoDefaultNo,
                       {},
                       Prompter::Answer::No) == Prompter::Answer::Yes)
        return std::nullopt;
    return fileNotMeant(name,
                        QStringLiteral("its records, the same as those of %1, were not imported "
                                       "again. Remove it from the import folder to import the "
                                       "other files")
                            .arg(repeated));
}

// Reads one file into its records and asks about a file that repeats the records of another, or
// of a file imported before under the same name or another (a copy, a file whose removal after
// its import failed, or the handheld's second delivery of the same parts): it is imported only
// when the user says so. A file without records changes nothing and never repeats another (the
// handheld may send the same empty file every time). `namesByHash`: the files of this run so far.
Step readFile(const ImportFile &file,
              const Routine &routine,
              QHash<QString, QString> &namesByHash,
              QList<CheckedFile> &checked)
{
    auto records = readReturnFile(file, kindsOf(file, routine));
    if (!records)
        return error(records.error());
    const QString hash = records.value().contentHash();
    auto earlier = importsOfContent(hash);
    if (!earlier)
        return error(earlier.error());
    std::optional<EarlierImport> sameName;
    for (const EarlierImport &e : earlier.value()) {
        if (e.name == file.name)
            sameName = e; // one row at most: name and content are the table's key
    }
    if (!records.value().isEmpty()) {
        const QString inRun = namesByHash.value(hash);
        Step asked = std::nullopt;
        if (!inRun.isEmpty())
            asked = confirmRepeat(file.name, inRun, {});
        else if (!earlier.value().isEmpty())
            asked = confirmRepeat(
                file.name, earlier.value().first().name, earlier.value().first().importedOn);
        if (asked)
            return asked;
    }
    namesByHash.insert(hash, file.name);
    checked.append({file, std::move(records.value()), sameName});
    return std::nullopt;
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
        for (qsizetype i = 0; i < checked.records.count(kind); ++i) {
            const ReturnRecord record = checked.records.record(kind, i);
            if (auto stop =
                    handle(RecordContext(routine, checked.file.name, record, units, notices)))
                return stop;
        }
    }
    return std::nullopt;
}

// The checks' reads in one read transaction: outside a transaction each of them would take and
// release the database files' locks of its own. Inside a transaction of the caller they are in
// that one already.
class CheckReads
{
public:
    CheckReads()
        : m_began(!gblnTransaction && Sql::execute(gcnMain.db(), QStringLiteral("BEGIN")).ok())
    {
    }
    ~CheckReads()
    {
        if (m_began)
            (void)Sql::execute(gcnMain.db(), QStringLiteral("COMMIT"));
    }
    CheckReads(const CheckReads &) = delete;
    CheckReads &operator=(const CheckReads &) = delete;

private:
    bool m_began;
};

// Reads and checks every file before anything is written, so that the write transaction holds
// the lock only while the records are applied. A file, and all files of the run together, may
// hold at most kMaxFileSize bytes: what is kept of them stays within that.
Step checkFiles(const QList<ImportFile> &files, const Routine &routine, QList<CheckedFile> &checked)
{
    qint64 total = 0;
    for (const ImportFile &file : files) {
        const qint64 size = QFileInfo(file.path).size();
        if (size > kMaxFileSize)
            return fileTooLarge(file.name);
        total += size;
    }
    if (total > kMaxFileSize)
        return error(
            SqlError{kNotMeant,
                     QStringLiteral("The return files are larger than %1 MB together. Move some "
                                    "of them out of the import folder and import them afterwards.")
                         .arg(kMaxFileSize / (1024 * 1024)),
                     {}});
    QHash<QString, QString> namesByHash;
    for (const ImportFile &file : files) {
        if (auto stop = readFile(file, routine, namesByHash, checked))
            return stop;
    }
    const CheckReads reads;
    KnownUnits units;
    for (const CheckedFile &file : checked) {
        if (auto stop = handleRecords(file, routine, units, nullptr))
            return stop;
    }
    return std::nullopt;
}

// Notes the file as imported in the run's transaction. Two workstations may import one file at
// the same moment: the name and content are the table's key, and a file imported again claims
// the earlier import's row as it was read. A file that another workstation's import noted first
// stops this run, which then writes nothing.
Step noteImported(const CheckedFile &file)
{
    const QString now = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString hash = file.records.contentHash();
    const Result<int> noted =
        file.importedBefore
            ? Sql::execute(gcnMain.db(),
                           QStringLiteral("UPDATE tblHandheldImport SET ImportedOn = ? WHERE "
                                          "FileName = ? AND ContentHash = ? AND ImportedOn = ?"),
                           {now, file.file.name, hash, file.importedBefore->importedOn})
            : Sql::execute(gcnMain.db(),
                           QStringLiteral("INSERT INTO tblHandheldImport (FileName, ContentHash, "
                                          "ImportedOn) VALUES (?, ?, ?)"),
                           {file.file.name, hash, now});
    if (noted && noted.value() > 0)
        return std::nullopt;
    if (!noted && !noted.error().isPrimaryKeyConflict())
        return error(noted.error());
    return fileNotMeant(file.file.name,
                        QStringLiteral("it was imported on another workstation while this "
                                       "import read it"));
}

void tell(const Stop &stop, const Routine &routine)
{
    if (!stop.problem.isEmpty())
        prompter().inform(stop.problem, Prompter::Icon::Information);
    else if (stop.error.number == kNotMeant)
        prompter().inform(
            stop.error.description +
                QStringLiteral("\n\nNothing was imported; the files stay in the import folder."),
            Prompter::Icon::Warning);
    else
        HandleError(routine.module, QStringLiteral("Importdata"), stop.error);
}

// One message for all readings stored while a meter line of their unit is on a work order.
void tellInProcess(const QList<InProcessNotice> &notices)
{
    if (notices.isEmpty())
        return;
    QStringList lines;
    for (const InProcessNotice &n :
         notices.first(std::min<qsizetype>(notices.size(), kListedNotices)))
        lines
            << QStringLiteral("%1: unit %2, %3 %4").arg(n.where, n.unit, n.meterWord).arg(n.value);
    if (notices.size() > kListedNotices)
        lines << QStringLiteral("and %1 more readings").arg(notices.size() - kListedNotices);
    prompter().inform(QLatin1String(kInProcessNotice) + QStringLiteral("\n\n") +
                          lines.join(QLatin1Char('\n')),
                      Prompter::Icon::None);
}

// The id map belongs to one run: emptied as the run begins and again before it commits, so that
// its rows are never committed. Another workstation's import, which reads the map inside its own
// transaction, would otherwise take them for ids of its own run.
Status emptyIdMap(const Routine &routine)
{
    if (routine.fixedFolder)
        return success();
    auto emptied = Sql::execute(gcnMain.db(), QStringLiteral("DELETE FROM tblWotemp"));
    if (!emptied)
        return emptied.error();
    return success();
}

// Applies every checked file in one transaction. `began`: whether this run's scope began the
// transaction (and so really committed it).
Step applyFiles(const QList<CheckedFile> &files,
                bool &began,
                const Routine &routine,
                QList<InProcessNotice> &notices)
{
    if (!routine.fixedFolder) {
        if (Status s = Schema::ensureWotempTable(gcnMain.db()); !s)
            return error(s.error());
    }
    TransactionScope scope;
    if (!scope.started())
        return error(scope.started().error());
    if (Status s = emptyIdMap(routine); !s)
        return error(s.error());
    KnownUnits units; // read again inside the transaction
    for (const CheckedFile &file : files) {
        if (auto stop = handleRecords(file, routine, units, &notices))
            return stop;
        if (auto stop = noteImported(file))
            return stop;
    }
    if (Status s = emptyIdMap(routine); !s)
        return error(s.error());
    if (Status s = scope.commit(); !s)
        return error(s.error());
    began = scope.beganTransaction();
    return std::nullopt;
}

} // namespace

QString importFolder()
{
    const QString base = GetRegistryValue(QStringLiteral("Path")).trimmed();
    return QDir(base.isEmpty() ? DataRoot::root() : base)
        .filePath(QLatin1String(DataRoot::kXmlInFolder));
}

namespace {

// The return files of the folder by name, whatever they are (reading refuses all but regular
// files), and the other entries but folders and the marker, which stay.
void listFolder(const QDir &folder,
                const Routine &routine,
                QList<ImportFile> &files,
                QStringList &left)
{
    const QFileInfoList entries = folder.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const FileKind kind = kindOf(entry.fileName(), routine);
        if (kind != FileKind::Other)
            files.append({entry.absoluteFilePath(), entry.fileName(), kind});
        else if (!entry.isDir() && entry.fileName() != QLatin1String(kReadyMarker))
            left << entry.fileName();
    }
}

bool runImport(const Routine &routine,
               const QDir &folder,
               const char *noMarkerMessage,
               const FileRemover &remove)
{
    if (!QFileInfo(folder.filePath(QLatin1String(kReadyMarker))).isFile()) {
        prompter().inform(QLatin1String(noMarkerMessage), Prompter::Icon::None);
        return false;
    }
    QList<ImportFile> files;
    QStringList left;
    listFolder(folder, routine, files, left);
    QList<CheckedFile> checked;
    if (auto stop = checkFiles(files, routine, checked)) {
        tell(*stop, routine);
        return false;
    }
    bool began = false;
    QList<InProcessNotice> notices;
    if (auto stop = applyFiles(checked, began, routine, notices)) {
        tell(*stop, routine);
        return false;
    }
    tellInProcess(notices);
    if (!began)
        return true; // the caller's transaction decides; the files are known by their hashes
    const FileRemover removeFile = remove ? remove : [](const QString &path) {
        return QFile::remove(path);
    };
    QStringList kept;
    for (const ImportFile &file : files) {
        if (!removeFile(file.path))
            kept << file.name;
    }
    if (!removeFile(folder.filePath(QLatin1String(kReadyMarker))))
        kept << QLatin1String(kReadyMarker);
    if (!left.isEmpty())
        prompter().inform(
            QStringLiteral("These files are not return files of the handheld and were "
                           "left in %1:\n%2")
                .arg(QDir::toNativeSeparators(folder.path()), left.join(QLatin1Char('\n'))),
            Prompter::Icon::Information);
    if (!kept.isEmpty()) {
        // Another program holding a file open: the data is safe, and the next run asks about them.
        prompter().inform(
            QStringLiteral("The import was saved, but these files could not be removed from %1: "
                           "%2. Delete them yourself: the next import would ask whether to import "
                           "their records again.")
                .arg(QDir::toNativeSeparators(folder.path()), kept.join(QStringLiteral(", "))),
            Prompter::Icon::Warning);
        return false;
    }
    return true;
}

} // namespace

bool Importdata(const FileRemover &remove)
{
    return runImport(mainRoutine(), QDir(importFolder()), kNoFilesMessage, remove);
}

QString fixedImportFolder()
{
    const QString folder = GetRegistryValue(QLatin1String(kFixedFolderValue)).trimmed();
    return folder.isEmpty() ? QDir(DataRoot::root()).filePath(QLatin1String(kFixedFolderDefault))
                            : folder;
}

bool importFixedFolder(const FileRemover &remove)
{
    return runImport(fixedFolderRoutine(), QDir(fixedImportFolder()), kNoMarkerMessage, remove);
}

bool CheckTable()
{
    return Sql::isTable(gcnMain.db(), QStringLiteral("tblWotemp"));
}

qint32 IsIDExist(const QString &kind, const QString &id)
{
    if (id.size() > kIdWidth)
        return -1;
    auto r = Sql::selectValue(
        gcnMain.db(),
        QStringLiteral("SELECT strno FROM tblWotemp WHERE strname = ? AND strid = ?"),
        {kind, id});
    if (!r) {
        HandleError(kModule, QStringLiteral("IsIDExist"), r.error());
        return -1;
    }
    if (r.value().isNull())
        return -1;
    bool ok = false;
    const qint32 number = r.value().toString().toInt(&ok);
    return ok ? number : -1;
}

bool EnterID(const QString &kind, const QString &id, const QString &number)
{
    if (kind.size() != 1 || id.size() > kIdWidth || number.size() > kIdWidth) {
        HandleError(kModule,
                    QStringLiteral("EnterID"),
                    SqlError{kRefused,
                             QStringLiteral("The handheld id \"%1\" is longer than %2 characters.")
                                 .arg(id.left(40))
                                 .arg(kIdWidth),
                             {}});
        return false;
    }
    auto r = Sql::execute(
        gcnMain.db(),
        QStringLiteral("INSERT INTO tblWotemp (strname, strid, strno) VALUES (?, ?, ?)"),
        {kind, id, number});
    if (!r) {
        HandleError(kModule, QStringLiteral("EnterID"), r.error());
        return false;
    }
    return true;
}

bool IsCrewExist(qint32 crewId)
{
    auto r = Sql::selectValue(
        gcnMain.db(), QStringLiteral("SELECT 1 FROM tblCrew WHERE CrewID = ?"), {crewId});
    if (!r) {
        HandleError(kModule, QStringLiteral("IsCrewExist"), r.error());
        return false;
    }
    return !r.value().isNull();
}

} // namespace HandheldImport
