#pragma once

#include "core/result.h"
#include "core/rowset.h"
#include "workorders/crewfilter.h"

#include <QDate>
#include <optional>

// The reads and the few writes of the work-order screen's print tab, without widgets. Every
// value is bound; the filter's condition comes from BuildFilterExpression.
namespace WorkOrderLists {

// A statement and its values.
struct Statement
{
    QString sql;
    QVariantList binds;
};

// The print list: units with an active due service on no work order (an empty "WorkOrderNo"),
// then the work orders with a line in the filter, a line without a next date, or no line.
// Columns "EquipmentId", "WorkOrderNo", "Unit No", "Equipment Name", "Equipment Type",
// "Printed"; ordered by unit number, then by the unit's key, a unit's own row before its work
// orders. `filter` is built with the assigned-crew part.
Statement printListStatement(const FilterExpression &filter);
Result<PackedRows> printList(const FilterExpression &filter);

// The lines of a work order that meet the filter (service crew and dates) or have no next date:
// "Service No", "Service Name", "Service Crew", "Next Service Date", "Skip", "SeparateWo",
// "ServiceID", "NServiceUsedID".
Result<RowSet> printServiceLines(qint64 workOrderNo, const FilterExpression &filter);
// The part lines of a work-order line: "Part Number" (the line's own, so a line whose part was
// deleted can still be priced and removed), "Description", "Qty Req", "Price", and hidden
// "RowVersion" and "WoPartUsedID" (the part line's key), by part number and key.
Result<RowSet> printPartLines(qint64 lineId);

// The due services of a unit that generation would copy: "ServiceUsedID", "Service No",
// "Service Name", "Service Crew", "Next Service Date", "SeparateWo".
Result<RowSet> generationServices(qint64 equipmentId, const FilterExpression &filter);
// The parts of an attached service: "Part Number", "Description", "Qty Req", "Price".
Result<RowSet> generationParts(qint64 serviceUsedId);

// A note as stored, with the version of its row.
struct StoredNote
{
    QString text;
    qint64 version = 0;
};
// The note of an attached service (generation) or of a work-order line (print); no value when
// there is no such row, an empty text for a NULL note.
Result<std::optional<StoredNote>> serviceNote(qint64 serviceUsedId);
Result<std::optional<StoredNote>> lineNote(qint64 lineId);

// Deletes a work order with its part lines and service lines, all or nothing, once it has taken
// the work order (OpenWork::takeWorkOrder); one that is gone is refused (kRecordNotFound) in
// words the screen tells as they are.
Status deleteWorkOrder(qint64 workOrderNo);

} // namespace WorkOrderLists

// The filter options the screen remembers per machine.
struct WorkOrderOptions
{
    QDate from;
    QDate to;
    QString crewRange;
    QString assignCrew;
    // Unset when nothing is stored: the box keeps its state.
    std::optional<bool> group;
};
// Reads the options; an empty or unreadable date reads as today.
WorkOrderOptions loadWorkOrderOptions();
void storeWorkOrderOptions(const WorkOrderOptions &options);

// Which list buttons of the screen are enabled, from the row counts of their section's lists.
namespace WorkOrderButtons {

enum class Section { Print, Record, Generation };
// What a button needs: rows in the header list, also in the line list, or in all three.
enum class Needs { Header, Lines, Parts };
struct Rule
{
    const char *button;
    Section section;
    Needs needs;
};
struct Counts
{
    int header = 0;
    int lines = 0;
    int parts = 0;
};
// Every list button of the three sections, print first, then record, then generation.
const QList<Rule> &rules();
bool enabled(Needs needs, const Counts &counts);

} // namespace WorkOrderButtons
