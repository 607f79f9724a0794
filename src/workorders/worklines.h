#pragma once

#include "core/result.h"
#include "parts/partselection.h"

#include <QList>
#include <optional>

// The changes of open work orders outside generation: service lines from the library or from a
// unit's services, part lines from a part selection, removals, a part line's price and the
// printed mark. Every value is bound; keys come from Sql::insert.
namespace WorkOrderLines {

// Where the ids of new service lines come from: the service library ("SL", tblServices) or one
// unit's attached services ("EL", tblServiceUsed).
enum class ServiceOrigin { Library, Unit };
// "SL" and "EL"; no value for any other code.
std::optional<ServiceOrigin> serviceOrigin(const QString &code);

// Ids as the services list hands them ("12, 15"): whole numbers separated by commas; blanks
// around them allowed, empty pieces skipped. No value when a piece is no whole number.
std::optional<QList<qint64>> parseIds(const QString &text);

// Adds a line (with the service's parts) for every id whose library service is not on the work
// order yet: no last dates, today (Clock) as its next date, `complete` as Completed; a library
// line ties up no attached service (ServiceUsedID 0). The work order is held first
// (OpenWork::holdWorkOrder): one posted or deleted on another workstation meanwhile refuses the
// addition (ManagerSupport::kRecordNotFound, in words to tell) and nothing is written. An id
// without a row (a service deleted from the library, or detached from its unit, on another
// workstation since the list was shown) adds nothing and is given back, for the screen to tell
// (servicesPickedGone); the others are added. One TransactionScope: joined as a savepoint inside
// a caller's transaction, whose end stays the caller's.
Result<QList<qint64>> AddServiceRecord(const QList<qint64> &ids,
                                       qint64 workOrderNo,
                                       qint64 equipmentId,
                                       ServiceOrigin origin,
                                       int complete = 0);
// One part line per pick: the quantity picked required and used, `complete` as Used. The line
// and its work order are held first (OpenWork::holdLine): a line posted or removed on another
// workstation meanwhile refuses the addition as AddServiceRecord does. A picked part that the line
// holds already (added on another workstation since the part list was read) refuses the addition
// (ManagerSupport::kKeyTaken, in partsOnTheLine's words) and nothing is added; on the server two
// additions to one line at once take their turns, so the second is refused.
Status AddPartRecord(const QList<PartPick> &picks, qint64 lineId, int complete = 0);
// "Part P is on this line already: ... Nothing was added." (several parts named together).
QString partsOnTheLine(const QStringList &parts);
// A new empty work order of the unit, not printed, dated today by the database.
Status AddWorkorderRecord(qint64 equipmentId);
// The unscheduled work orders: one empty work order for each unit, all or none, in one
// TransactionScope (a savepoint inside a caller's transaction).
Status addWorkorderRecords(const QList<qint64> &equipmentIds);
// A service line with its part lines, once it has taken the line with its work order's key
// (OpenWork::takeLine); one that is gone is refused (kRecordNotFound) in words the screen tells as
// they are.
Status DeleteServiceRecord(qint64 lineId);
// One part line (by its key, WoPartUsedID) of a service line. One that is gone (posted with its
// line, or removed on another workstation since it was shown) is refused (kRecordNotFound,
// OpenWork::refuseGonePartLine) in words the screen tells as they are.
Status DeletePartRecord(qint64 lineId, qint64 partLineId);

// A part line's price (no transaction of its own), the part line named by its key. With the
// version the part line was read at, a part line that another user changed since is refused
// (ManagerSupport::kRecordChanged); one that is gone as DeletePartRecord refuses it.
Status updateWorkorderPartPrice(qint64 lineId,
                                qint64 partLineId,
                                double price,
                                std::optional<qint64> loaded = std::nullopt);
// Marks the work orders as printed.
Status UpdatePrintColInWorkOrder(const QList<qint64> &workOrders);

} // namespace WorkOrderLines
