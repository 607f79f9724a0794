#pragma once

#include "core/rowset.h"
#include "equipment/equipmentlists.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

// A unit's service history: the posted work-order lines (tblWOServiceUsedHistory) completed
// within a range of days, each with its note and the parts used on it (tblWoPartHistory), and
// the corrections the equipment screen makes to them. An entry is the pair of its work order
// and its line number (ServiceUsedID); part lines carry the line number only. Every write joins
// the screen's edit transaction (a savepoint) or, without one, is a transaction of its own;
// values are bound. Each names its one row by its key, and the count of rows it changed says
// whether it found the row: a row gone is refused, never taken for stored.
namespace ServiceHistory {

// The entry's identity as the list shows it.
struct Entry
{
    qint32 workorderNo = 0;
    qint32 serviceUsedId = 0;
};

// The unit's entries completed within the range (both days included, compared as days), as the
// list shows them: "WorkOrderNo", "ServiceUsedID", "Date", "Service Name", "Service Crew",
// "Cost Center", "Budgeted Hrs", "Labor Cost" (the labour spent: 0 for a skipped entry, see
// core/postedwork.h), "StartTime", "EndTime", "WorkHrs", "Skip" (the stored flag), "Count",
// "SupplierName". An unopened row set after a reported failure.
RowSet refreshServiceHistory(qint32 equipmentId, const EquipmentLists::Range &range);
// The part cost (sum of quantity used times price) of each of those entries that has part
// lines, by line number, from one grouped statement; nullopt after a reported failure.
std::optional<QHash<qint32, double>> SetAllPastCost(qint32 equipmentId,
                                                    const EquipmentLists::Range &range);
// The part cost of one entry, to the cent; 0 without part lines or after a reported failure.
double SetPastCost(qint32 serviceUsedId);
// "$" and the cost with two decimals.
QString costText(double cost);

// What came of a change of an entry or of one of its part lines: stored; refused because the entry
// is gone (deleted, or its unit deleted, on another workstation since the list showed it: nothing
// was written, the refusal was told in entryGone's words, and the screen reads its list again); or
// failed (reported).
enum class Written { Stored, Gone, Failed };
// "The history entry no longer exists; ...": a part line of history goes only with its entry.
QString entryGone();

// Deletes the entry and its part lines, both or neither.
Written DeleteServiceHistoryRecord(const Entry &entry);

// Columns of an entry that the list corrects.
enum class Column { Count, CompleteDate, Crew, LaborCost };
// Stores one corrected value of the entry (an invalid or empty value stores NULL; a date as ISO
// text; a crew as its id with its bare crew number).
Written UpdateEquipmentServiceHistory(const Entry &entry, Column column, const QVariant &value);
// The stored value of that column, as the list shows it.
QVariant storedValue(const Entry &entry, Column column);

// The entry's note; nullopt when there is no such entry (or after a reported failure).
std::optional<QString> noteOf(const Entry &entry);
Written writeNote(const Entry &entry, const QString &note);

// The part lines of an entry: "Part Number", "Description", "Qty Used", "Price", "Category",
// "Supplier", and "WoPartHistoryID" (the part line's key: a posted line may hold one part more
// than once), by part number and key; without an entry (none selected) those columns and no
// rows, read from nothing.
RowSet refreshPartHistory(std::optional<qint32> serviceUsedId);
enum class PartColumn { QuantityUsed, Price };
// Stores a corrected quantity or price of one part line, named by its key.
Written UpdateEquipmentPartHistory(qint64 partHistoryId, PartColumn column, double value);

// The crews to pick from: id and caption (number, three blanks, description), by number.
struct Crew
{
    qint32 id = 0;
    QString caption;
};
QList<Crew> crews();

} // namespace ServiceHistory
