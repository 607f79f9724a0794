#include "equipment/equipmentlists.h"

#include "core/database.h"
#include "core/errorhandler.h"
#include "core/postedwork.h"
#include "core/shownformats.h"

namespace EquipmentLists {
namespace {

const QList<ListInfo> kLists = {
    {Kind::Services, "grdService", false, "cmdAddNewService", "cmdRemoveService"},
    {Kind::ServiceHistory, "grdServiceHistory", true, nullptr, "cmdDeleteHistory"},
    {Kind::Parts, "grdPart", true, "cmdAddNewPart", "cmdRemovePart"},
    {Kind::Counts, "grdCounts", true, "cmdAddCount", "cmdDeleteCount"},
    {Kind::Pictures, "grdImages", false, "cmdAddImage", "cmdRemoveImage"},
    {Kind::Documents, "grdDocuments", false, "cmdAddDocument", "cmdRemoveDocument"},
    {Kind::Depreciation, "grdDepreciation", false, nullptr, nullptr},
};

} // namespace

QString statement(Kind kind)
{
    switch (kind) {
    case Kind::Services:
        return QStringLiteral("SELECT ServiceUsedID, JobNo AS \"Service No\", ServiceID, Name, "
                              "NextScheduledDate AS "
                              "\"Next Schedule\", NextScheduledCount AS \"Next Count\", CrewID AS "
                              "\"Service Crew\", "
                              "LaborEstimate AS \"Budgeted Hrs\", CostEstimate AS \"Labor Cost\", "
                              "EInterval AS "
                              "Interval, ") +
               periodWordSql(QStringLiteral("Period")) +
               QStringLiteral(" AS \"Schedule Type\", SeparateWo, RowVersion "
                              "FROM tblServiceUsed WHERE EquipmentID = ? ORDER BY ServiceUsedID");
    case Kind::ServiceHistory:
        return QStringLiteral("SELECT ServiceUsedID, ServiceName AS Service, LastDatePerformed AS "
                              "Completed, ") +
               PostedWork::laborCost() +
               QStringLiteral(" AS Cost, Note FROM tblWOServiceUsedHistory WHERE EquipmentID = ? "
                              "AND substr(LastDatePerformed, 1, 10) BETWEEN ? AND ? "
                              "ORDER BY LastDatePerformed DESC");
    case Kind::Parts:
        return QStringLiteral(
            "SELECT tblEquipmentPart.PartID AS \"Part Number\", tblPart.Description, "
            "tblEquipmentPart.QuantityRequired AS \"Qty Req\", tblEquipmentPart.Price AS "
            "\"Extended Cost\" FROM tblEquipmentPart LEFT JOIN tblPart ON "
            "tblEquipmentPart.PartID = tblPart.PartID WHERE tblEquipmentPart.EquipmentID = ? "
            "ORDER BY tblEquipmentPart.PartID");
    case Kind::Counts:
        return QStringLiteral("SELECT ChangeDate AS \"Count Date\", CountType AS \"Count Type\", "
                              "CountValue AS \"Count Value\" FROM tblEquipmentCount WHERE "
                              "EquipmentID = ? ORDER BY ChangeDate DESC, CountValue DESC");
    case Kind::Pictures:
        return QStringLiteral("SELECT ImageName AS \"Picture Name\" FROM tblEquipmentImage "
                              "WHERE EquipmentID = ? ORDER BY ImageName");
    case Kind::Documents:
        return QStringLiteral("SELECT DocumentName AS \"Document Name\" FROM tblEquipmentDocument "
                              "WHERE EquipmentId = ? ORDER BY DocumentName");
    case Kind::Depreciation:
        return QStringLiteral("SELECT EndofYear AS \"End of Year\", AnnualDepreciation AS "
                              "\"Annual Depreciation\", AccumualtedDepreciation AS \"Accumulated "
                              "Depreciation\", BookValue AS \"Book Value\" FROM "
                              "tblEquipmentDepreciation WHERE EquipmentID = ? ORDER BY EndofYear");
    }
    return {};
}

const QList<ListInfo> &lists()
{
    return kLists;
}

PackedRows read(Kind kind, qint32 equipmentId, const Range &history)
{
    QVariantList binds{equipmentId};
    if (kind == Kind::ServiceHistory)
        binds << history.from.toString(Qt::ISODate) << history.to.toString(Qt::ISODate);
    auto rows = Sql::selectPacked(gcnMain.db(), statement(kind), binds);
    if (!rows) {
        HandleError(QStringLiteral("Equipment"), QStringLiteral("RefreshGrid"), rows.error());
        return {};
    }
    return rows.value();
}

} // namespace EquipmentLists
