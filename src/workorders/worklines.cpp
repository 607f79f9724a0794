#include "workorders/worklines.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/listreads.h"
#include "core/rowclaims.h"
#include "records/managersupport.h"
#include "records/openwork.h"
#include "workorders/inscope.h"

#include <QRegularExpression>

namespace WorkOrderLines {

using WorkOrderWrites::inScope;

namespace {

// The eleven columns a line takes from its source, the last one being the attached service
// (0 for a library service).
const QString kLibrarySource =
    QStringLiteral("SELECT ServiceID, CrewID, Name, CostCenterID, SeparateWo, LaborEstimate, "
                   "CostEstimate, Note, Period, JobNo, "
                   "0 FROM tblServices WHERE ServiceID = ?");
const QString kUnitSource =
    QStringLiteral("SELECT ServiceID, CrewID, Name, CostCenterID, SeparateWo, LaborEstimate, "
                   "CostEstimate, Note, Period, JobNo, "
                   "ServiceUsedID FROM tblServiceUsed WHERE ServiceUsedID = ?");

// Whether the work order holds a line of the id's library service.
const QString kLibraryOnWorkOrder =
    QStringLiteral("SELECT count(*) FROM tblWoServiceUsed WHERE ServiceID = ? AND WorkOrderNo = ?");
const QString kUnitOnWorkOrder = QStringLiteral(
    "SELECT count(*) FROM tblWoServiceUsed WHERE ServiceID = "
    "(SELECT ServiceID FROM tblServiceUsed WHERE ServiceUsedID = ?) AND WorkOrderNo = ?");

const QString kNewLine = QStringLiteral(
    "INSERT INTO tblWoServiceUsed (WorkOrderNo, EquipmentID, LastDateScheduled, LastDatePerformed, "
    "NextScheduledDate, Completed, ServiceID, CrewID, Name, CostCenterID, SeparateWo, "
    "LaborEstimate, "
    "CostEstimate, Note, Period, JobNo, ServiceUsedID) VALUES (?, ?, NULL, NULL, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?)");

const QString kLibraryParts = QStringLiteral(
    "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityRequired, QuantityUsed, Price, "
    "SupplierID) "
    "SELECT ?, PartID, QuantityRequired, QuantityRequired, Price, COALESCE(SupplierID, 0) "
    "FROM tblServicesPart WHERE PartID IS NOT NULL AND ServiceID = ?");
const QString kUnitParts = QStringLiteral(
    "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityRequired, QuantityUsed, Price, "
    "SupplierID) "
    "SELECT ?, PartID, QuantityRequired, QuantityRequired, Price, COALESCE(SupplierID, 0) "
    "FROM tblServiceUsedPart WHERE PartID IS NOT NULL AND ServiceUsedID = ?");

// Refuses an addition of parts the line holds already: added on another workstation since the
// part list was read (the picker leaves out only the parts listed then). On the server two
// additions to one line take their turns here, so the second finds the part the first added.
Status refusePartsOnTheLine(qint64 lineId, const QList<PartPick> &picks)
{
    const QSqlDatabase db = gcnMain.db();
    if (Status held = ManagerSupport::holdNumber(db,
                                                 QStringLiteral("tblWoPartUsed"),
                                                 QStringLiteral("ServiceUsedID"),
                                                 QString::number(lineId));
        !held)
        return held;
    QStringList picked;
    for (const PartPick &p : picks)
        picked << p.partId;
    const Sql::ListPart named = Sql::inList(db, QStringLiteral("PartID"), picked);
    const Result<RowSet> held = Sql::select(
        db,
        QStringLiteral("SELECT DISTINCT PartID FROM tblWoPartUsed WHERE ServiceUsedID = ? AND ") +
            named.sql + QStringLiteral(" ORDER BY PartID"),
        QVariantList{lineId} + named.binds);
    if (!held)
        return held.error();
    if (held.value().isEmpty())
        return success();
    QStringList parts;
    for (const QVariantList &row : held.value().rows())
        parts << row.value(0).toString();
    return SqlError{ManagerSupport::kKeyTaken, partsOnTheLine(parts), {}};
}

// What came of one id: a line added (or the service on the work order already), or its source
// gone.
enum class Added { Line, SourceGone };

Result<Added>
addLine(qint64 id, qint64 workOrderNo, qint64 equipmentId, ServiceOrigin origin, int complete)
{
    const bool library = origin == ServiceOrigin::Library;
    const Result<QVariant> held = Sql::selectValue(
        gcnMain.db(), library ? kLibraryOnWorkOrder : kUnitOnWorkOrder, {id, workOrderNo});
    if (!held)
        return held.error();
    if (held.value().toLongLong() > 0)
        return Added::Line;
    const Result<RowSet> source =
        Sql::select(gcnMain.db(), library ? kLibrarySource : kUnitSource, {id});
    if (!source)
        return source.error();
    if (source.value().isEmpty())
        return Added::SourceGone;
    QVariantList binds{workOrderNo, equipmentId, Clock::today(), complete};
    binds += source.value().rows().at(0);
    const Result<qint64> line = Sql::insert(gcnMain.db(), kNewLine, binds);
    if (!line)
        return line.error();
    const Result<int> parts =
        Sql::execute(gcnMain.db(), library ? kLibraryParts : kUnitParts, {line.value(), id});
    if (!parts)
        return parts.error();
    return Added::Line;
}

} // namespace

std::optional<ServiceOrigin> serviceOrigin(const QString &code)
{
    if (code == QLatin1String("SL"))
        return ServiceOrigin::Library;
    if (code == QLatin1String("EL"))
        return ServiceOrigin::Unit;
    return std::nullopt;
}

std::optional<QList<qint64>> parseIds(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    QList<qint64> ids;
    for (const QString &piece : text.split(QLatin1Char(','))) {
        const QString t = piece.trimmed();
        if (t.isEmpty())
            continue;
        bool ok = false;
        const qint64 id = t.toLongLong(&ok);
        if (!digits.match(t).hasMatch() || !ok)
            return std::nullopt;
        ids << id;
    }
    return ids;
}

Result<QList<qint64>> AddServiceRecord(const QList<qint64> &ids,
                                       qint64 workOrderNo,
                                       qint64 equipmentId,
                                       ServiceOrigin origin,
                                       int complete)
{
    QList<qint64> gone;
    if (ids.isEmpty())
        return gone;
    const Status added = inScope([&]() -> Status {
        if (Status s = OpenWork::holdWorkOrder(workOrderNo); !s)
            return s;
        for (const qint64 id : ids) {
            const Result<Added> line = addLine(id, workOrderNo, equipmentId, origin, complete);
            if (!line)
                return line.error();
            if (line.value() == Added::SourceGone)
                gone << id;
        }
        return success();
    });
    if (!added)
        return added.error();
    return gone;
}

QString partsOnTheLine(const QStringList &parts)
{
    return parts.size() == 1
               ? QStringLiteral("Part %1 is on this line already: it was added on another "
                                "workstation since the list was shown. Nothing was added.")
                     .arg(parts.first())
               : QStringLiteral("Parts %1 are on this line already: they were added on another "
                                "workstation since the list was shown. Nothing was added.")
                     .arg(parts.join(QStringLiteral(", ")));
}

Status AddPartRecord(const QList<PartPick> &picks, qint64 lineId, int complete)
{
    if (picks.isEmpty())
        return success();
    return inScope([&]() -> Status {
        if (Status s = OpenWork::holdLine(lineId); !s)
            return s;
        if (Status s = refusePartsOnTheLine(lineId, picks); !s)
            return s;
        // Every part in one statement (more only past what one statement binds).
        QVariantList rows;
        for (const PartPick &p : picks)
            rows << lineId << p.partId << p.quantity << p.quantity << p.price << complete
                 << p.supplierId;
        const Result<qsizetype> r = Sql::executeOverList(
            gcnMain.db(),
            {.sql = QStringLiteral("INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, "
                                   "QuantityRequired, QuantityUsed, Price, Used, SupplierID) "
                                   "VALUES %1"),
             .row = QStringLiteral("(?, ?, ?, ?, ?, ?, ?)")},
            rows);
        if (!r)
            return r.error();
        return success();
    });
}

Status AddWorkorderRecord(qint64 equipmentId)
{
    const Result<qint64> r =
        Sql::insert(gcnMain.db(),
                    QStringLiteral("INSERT INTO tblWorkorder (EquipmentID, Printed) VALUES (?, 0)"),
                    {equipmentId});
    if (!r)
        return r.error();
    return success();
}

Status addWorkorderRecords(const QList<qint64> &equipmentIds)
{
    return inScope([&]() -> Status {
        for (const qint64 unit : equipmentIds) {
            if (Status s = AddWorkorderRecord(unit); !s)
                return s;
        }
        return success();
    });
}

Status DeleteServiceRecord(qint64 lineId)
{
    return inScope([&]() -> Status {
        // The line is taken first, its work order's key with it, so that a Delete of the work
        // order meets the removal there; its part lines go before it, as the schema's key
        // requires.
        if (Status taken = OpenWork::takeLine(lineId); !taken)
            return taken;
        for (const char *sql : {"DELETE FROM tblWoPartUsed WHERE ServiceUsedID = ?",
                                "DELETE FROM tblWoServiceUsed WHERE NServiceUsedID = ?"}) {
            const Result<int> r = Sql::execute(gcnMain.db(), QLatin1String(sql), {lineId});
            if (!r)
                return r.error();
        }
        return success();
    });
}

Status DeletePartRecord(qint64 lineId, qint64 partLineId)
{
    const Result<int> r = Sql::execute(
        gcnMain.db(),
        QStringLiteral("DELETE FROM tblWoPartUsed WHERE WoPartUsedID = ? AND ServiceUsedID = ?"),
        {partLineId, lineId});
    if (!r)
        return r.error();
    if (r.value() == 0)
        return OpenWork::refuseGonePartLine(lineId);
    return success();
}

Status updateWorkorderPartPrice(qint64 lineId,
                                qint64 partLineId,
                                double price,
                                std::optional<qint64> loaded)
{
    return OpenWork::partLineChanged(lineId,
                                     ManagerSupport::updateLoaded(gcnMain.db(),
                                                                  QStringLiteral("tblWoPartUsed"),
                                                                  OpenWork::partLine(partLineId),
                                                                  QStringLiteral("Price = ?"),
                                                                  {price},
                                                                  loaded));
}

Status UpdatePrintColInWorkOrder(const QList<qint64> &workOrders)
{
    if (workOrders.isEmpty())
        return success();
    // A list of any length (Sql::inList): the work orders printed at once have no bound. They are
    // claimed in ascending number as they change, as a posting locks its work orders: taken in
    // the order the update's plan reads them, one could be held while the mark waits for another
    // that a posting holds, waiting for the first.
    // A batch mark from no copy a person saw: the version is counted up, not tested.
    const Sql::ListPart named =
        Sql::inList(gcnMain.db(), QStringLiteral("WorkorderNo"), workOrders);
    const Result<int> r =
        Claims::changeInKeyOrder(Claims::Kind::WorkOrders,
                                 QStringLiteral("Printed = 1, RowVersion = RowVersion + 1"),
                                 {},
                                 named);
    if (!r)
        return r.error();
    return success();
}

} // namespace WorkOrderLines
