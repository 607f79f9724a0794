/*
 * Reads and corrects a unit's posted service history over the main connection. Readers build their
 * SELECTs around the shared range filter kInRange; on failure they report through HandleError and
 * return an empty row set, nullopt or 0. Every write is a list of Statement values that writeAll
 * runs inside one TransactionScope, and reported then turns the result into Stored, Gone or
 * Failed. An entry is addressed by the kEntry clause (work order plus line number). Statements
 * that must hit exactly one row turn a missing row into the entryGone refusal before anything is
 * committed.
 */
#include "equipment/servicehistory.h"
#include "core/shownformats.h"

#include "core/database.h"
#include "core/errorhandler.h"
#include "core/postedwork.h"
#include "core/transaction.h"
#include "records/managersupport.h"

#include <cmath>

namespace ServiceHistory {
namespace {

// Module name under which every failure in this file is reported.
const QString kModule = QStringLiteral("Equipment");

// The entries of the unit within the range; the day of a completion date (stored with or
// without a time) counts.
const char *const kInRange = "EquipmentID = ? AND substr(CompleteDate, 1, 10) >= ? AND "
                             "substr(CompleteDate, 1, 10) <= ?";

// Binds come in the order of kInRange's placeholders: unit, first day, last day. The days are ISO
// yyyy-MM-dd text, so they compare as strings with the first ten characters of CompleteDate, and a
// completion stored with a time still matches a range whose last day is that day.
QVariantList rangeBinds(qint32 equipmentId, const EquipmentLists::Range &range)
{
    return {equipmentId, range.from.toString(Qt::ISODate), range.to.toString(Qt::ISODate)};
}

// A statement of a write: one whose count of rows changed says whether the entry (or its part
// line) is still there changes exactly one row.
struct Statement
{
    QString sql;
    QVariantList binds;
    // False for a statement that may change any number of rows, including none, such as deleting
    // an entry's part lines.
    bool oneRow = true;
};

// Runs the statements as one write: inside the open edit as a savepoint, else on its own. A
// statement of one row that changes none refuses the write, which then keeps nothing.
Status writeAll(const QList<Statement> &statements)
{
    // If the scope cannot start, its failing status is returned before any statement runs.
    TransactionScope scope;
    if (!scope.started())
        return scope.started();
    for (const Statement &s : statements) {
        const Status done = s.oneRow
                                ? ManagerSupport::changeExactlyOneRow(gcnMain.db(), s.sql, s.binds)
                                : ManagerSupport::executeAny(gcnMain.db(), s.sql, s.binds);
        // A row not found is re-raised with entryGone's words and the failing statement, so
        // reported can recognise it and the user reads the plain message; returning here skips the
        // commit.
        if (!done && done.error().number == ManagerSupport::kRecordNotFound)
            return SqlError{ManagerSupport::kRecordNotFound, entryGone(), s.sql};
        if (!done)
            return done;
    }
    // The write is committed only after every statement has succeeded; a failing commit becomes
    // the result.
    return scope.commit();
}

// A gone entry told in plain words, any other failure reported.
Written reported(const Status &s, const char *procedure)
{
    // ManagerSupport::toldAsGone, given the module, procedure and error, decides between Gone and
    // Failed.
    if (s)
        return Written::Stored;
    return ManagerSupport::toldAsGone(kModule, QLatin1String(procedure), s.error())
               ? Written::Gone
               : Written::Failed;
}

// Maps each correctable column to its stored column, e.g. LaborCost to CostEstimate. These fixed
// names are the only text spliced into the SQL; values are always bound.
const char *columnName(Column column)
{
    switch (column) {
    case Column::Count:
        return "CountValue";
    case Column::CompleteDate:
        return "CompleteDate";
    case Column::Crew:
        return "CrewID";
    case Column::LaborCost:
        return "CostEstimate";
    }
    return "";
}

// Both keys are bound last and in this order, work order then line number; every caller appends
// its binds to match.
const QString kEntry = QStringLiteral(" WHERE WorkorderNo = ? AND ServiceUsedID = ?");

} // namespace

QString entryGone()
{
    return QStringLiteral("The history entry no longer exists; it may have been deleted on another "
                          "workstation.");
}

RowSet refreshServiceHistory(qint32 equipmentId, const EquipmentLists::Range &range)
{
    // The aliases are the list's captions. Labor Cost comes from PostedWork::laborCost's
    // expression, and rows run newest completion first, with ties broken by the higher work order.
    auto rows = Sql::select(
        gcnMain.db(),
        QStringLiteral("SELECT WorkorderNo AS \"WorkOrderNo\", ServiceUsedID AS \"ServiceUsedID\", "
                       "CompleteDate AS \"Date\", ServiceName AS \"Service Name\", CrewID AS "
                       "\"Service Crew\", CostCenterID AS \"Cost Center\", LaborEstimate AS "
                       "\"Budgeted Hrs\", ") +
            PostedWork::laborCost() +
            QStringLiteral(
                " AS \"Labor Cost\", StartTime AS \"StartTime\", EndTime AS \"EndTime\", "
                "Workhrs AS \"WorkHrs\", Skip AS \"Skip\", CountValue AS \"Count\", "
                "SupplierName AS \"SupplierName\" FROM tblWOServiceUsedHistory WHERE ") +
            QLatin1String(kInRange) +
            QStringLiteral(" ORDER BY CompleteDate DESC, WorkorderNo DESC"),
        rangeBinds(equipmentId, range));
    // The failure is reported here, and a default RowSet is returned.
    if (!rows) {
        HandleError(kModule, QStringLiteral("RefreshServiceHistoryGrid"), rows.error());
        return {};
    }
    return rows.value();
}

std::optional<QHash<qint32, double>> SetAllPastCost(qint32 equipmentId,
                                                    const EquipmentLists::Range &range)
{
    // One grouped statement covers the whole range: the subquery picks the range's line numbers
    // and the outer query sums quantity times price for each. Lines without parts get no key, and
    // two part lines of 3 at 2.5 and 1 at 4 give 11.5.
    auto rows = Sql::select(
        gcnMain.db(),
        QStringLiteral(
            "SELECT ServiceusedID, sum(QuantityUsed * Price) FROM tblWoPartHistory WHERE "
            "ServiceusedID IN (SELECT ServiceUsedID FROM tblWOServiceUsedHistory WHERE ") +
            QLatin1String(kInRange) + QStringLiteral(") GROUP BY ServiceusedID"),
        rangeBinds(equipmentId, range));
    if (!rows) {
        HandleError(kModule, QStringLiteral("SetAllPastCost"), rows.error());
        return std::nullopt;
    }
    QHash<qint32, double> costs;
    for (const QVariantList &row : rows.value().rows())
        costs.insert(row.at(0).toInt(), row.at(1).toDouble());
    return costs;
}

double SetPastCost(qint32 serviceUsedId)
{
    auto sum = Sql::selectValue(gcnMain.db(),
                                QStringLiteral("SELECT sum(QuantityUsed * Price) FROM "
                                               "tblWoPartHistory WHERE ServiceusedID = ?"),
                                {serviceUsedId});
    if (!sum) {
        HandleError(kModule, QStringLiteral("SetPastCost"), sum.error());
        return 0;
    }
    return std::round(sum.value().toDouble() * 100) / 100;
}

QString costText(double cost)
{
    return moneyText(cost);
}

// The part-line delete may change any number of rows and runs first. The entry's delete must
// change exactly one row, so if the entry is gone the whole write is refused and the part lines
// stay.
Written DeleteServiceHistoryRecord(const Entry &entry)
{
    // The part lines carry the line number only: they go with the last entry of that number.
    return reported(
        writeAll({{QStringLiteral("DELETE FROM tblWoPartHistory WHERE ServiceusedID = ? AND NOT "
                                  "EXISTS (SELECT 1 FROM tblWOServiceUsedHistory WHERE "
                                  "ServiceUsedID = ? AND WorkorderNo <> ?)"),
                   {entry.serviceUsedId, entry.serviceUsedId, entry.workorderNo},
                   false},
                  {QStringLiteral("DELETE FROM tblWOServiceUsedHistory") + kEntry,
                   {entry.workorderNo, entry.serviceUsedId}}}),
        "DeleteServiceHistoryRecord");
}

Written UpdateEquipmentServiceHistory(const Entry &entry, Column column, const QVariant &value)
{
    // Whitespace-only text also counts as empty; in every empty case stored stays an invalid
    // QVariant, which is bound as NULL.
    const bool empty = !value.isValid() || value.isNull() || value.toString().trimmed().isEmpty();
    QVariant stored;
    if (!empty) {
        // Each value is converted to the type its column stores. A date becomes yyyy-MM-dd text
        // with no time, which kInRange's ten-character comparison still matches.
        switch (column) {
        case Column::Count:
            stored = value.toLongLong();
            break;
        case Column::CompleteDate:
            stored = value.toDate().toString(Qt::ISODate);
            break;
        case Column::Crew:
            stored = value.toInt();
            break;
        case Column::LaborCost:
            stored = value.toDouble();
            break;
        }
    }
    // The value is bound first and the entry's keys after it, as kEntry expects.
    QList<Statement> statements{{QStringLiteral("UPDATE tblWOServiceUsedHistory SET %1 = ?")
                                         .arg(QLatin1String(columnName(column))) +
                                     kEntry,
                                 {stored, entry.workorderNo, entry.serviceUsedId}}};
    // The crew's bare number, as posting stores it.
    if (column == Column::Crew)
        statements.append({QStringLiteral("UPDATE tblWOServiceUsedHistory SET CrewNumber = (SELECT "
                                          "CrewNumber FROM tblCrew WHERE CrewID = ?)") +
                               kEntry,
                           {stored, entry.workorderNo, entry.serviceUsedId}});
    return reported(writeAll(statements), "UpdateEquipmentServiceHistory");
}

QVariant storedValue(const Entry &entry, Column column)
{
    // A failed read is not reported; valueOr then gives an invalid QVariant.
    auto v = Sql::selectValue(gcnMain.db(),
                              QStringLiteral("SELECT %1 FROM tblWOServiceUsedHistory")
                                      .arg(QLatin1String(columnName(column))) +
                                  kEntry,
                              {entry.workorderNo, entry.serviceUsedId});
    return v.valueOr({});
}

std::optional<QString> noteOf(const Entry &entry)
{
    auto rows = Sql::select(gcnMain.db(),
                            QStringLiteral("SELECT Note FROM tblWOServiceUsedHistory") + kEntry,
                            {entry.workorderNo, entry.serviceUsedId});
    if (!rows) {
        HandleError(kModule, QStringLiteral("RefreshServiceNoteGrid"), rows.error());
        return std::nullopt;
    }
    // No row means there is no such entry. A NULL note reads as an empty string.
    if (rows.value().isEmpty())
        return std::nullopt;
    return rows.value().valueAt(0, QStringLiteral("Note")).toString();
}

Written writeNote(const Entry &entry, const QString &note)
{
    // The procedure name given to reported is txtNote_Validate, and a failure is reported under
    // it.
    return reported(
        writeAll({{QStringLiteral("UPDATE tblWOServiceUsedHistory SET Note = ?") + kEntry,
                   {note, entry.workorderNo, entry.serviceUsedId}}}),
        "txtNote_Validate");
}

RowSet refreshPartHistory(std::optional<qint32> serviceUsedId)
{
    // The columns read and the captions the list shows them under.
    static const QList<std::pair<QString, QString>> columns{{"PartID", "Part Number"},
                                                            {"Description", "Description"},
                                                            {"QuantityUsed", "Qty Used"},
                                                            {"Price", "Price"},
                                                            {"PartCategoryID", "Category"},
                                                            {"SupplierID", "Supplier"},
                                                            {"WoPartHistoryID", "WoPartHistoryID"}};
    // With no entry selected, no statement runs: the captions alone give an empty list with the
    // right columns.
    if (!serviceUsedId) {
        QStringList captions;
        for (const auto &[column, caption] : columns)
            captions << caption;
        return RowSet(captions, {});
    }
    QStringList read;
    for (const auto &[column, caption] : columns)
        read << column + QStringLiteral(" AS \"") + caption + u'"';
    // Rows are ordered by part number, then by part-line key, so a part used twice keeps a stable
    // order.
    auto rows =
        Sql::select(gcnMain.db(),
                    QStringLiteral("SELECT %1 FROM tblWoPartHistory WHERE ServiceusedID = ? "
                                   "ORDER BY PartID, WoPartHistoryID")
                        .arg(read.join(QStringLiteral(", "))),
                    {*serviceUsedId});
    if (!rows) {
        HandleError(kModule, QStringLiteral("RefreshPartHistoryGrid"), rows.error());
        return {};
    }
    return rows.value();
}

Written UpdateEquipmentPartHistory(qint64 partHistoryId, PartColumn column, double value)
{
    // Any column other than Price writes QuantityUsed; both names are fixed text.
    const QString name =
        column == PartColumn::Price ? QStringLiteral("Price") : QStringLiteral("QuantityUsed");
    // A part line is named by its own key, so a line deleted elsewhere fails writeAll's one-row
    // check and comes back as Gone.
    return reported(writeAll({{QStringLiteral("UPDATE tblWoPartHistory SET %1 = ? WHERE "
                                              "WoPartHistoryID = ?")
                                   .arg(name),
                               {value, partHistoryId}}}),
                    "UpdateEquipmentPartHistory");
}

QList<Crew> crews()
{
    QList<Crew> out;
    auto rows = Sql::select(gcnMain.db(),
                            QStringLiteral("SELECT CrewID, CrewNumber, Description "
                                           "FROM tblCrew ORDER BY CrewNumber"));
    if (!rows) {
        // Failures are reported under the service list's procedure name and give an empty crew
        // list.
        HandleError(kModule, QStringLiteral("RefreshServiceHistoryGrid"), rows.error());
        return out;
    }
    for (const QVariantList &row : rows.value().rows())
        out.append({row.at(0).toInt(),
                    row.at(1).toString() + QStringLiteral("   ") + row.at(2).toString()});
    return out;
}

} // namespace ServiceHistory
