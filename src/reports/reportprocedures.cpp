#include "reports/reportprocedures.h"

#include "core/database.h"

namespace ReportPreview {

namespace {

const char *const kListSelect =
    "SELECT tblEquipment.EquipmentName, tblEquipment.UnitNo, tblIndicator.ItemName AS EquipmentType, "
    "tblIndicator_1.ItemName AS EquipmentMake, tblIndicator_2.ItemName AS EquipmentModel, "
    "tblSite.SiteName AS SiteID, tblLocation.LocationName AS LocationID, tblCrew.CrewNumber AS CrewID";
const char *const kListFrom =
    " FROM (((((tblEquipment LEFT JOIN tblIndicator ON tblEquipment.EquipmentType = tblIndicator.ItemID) "
    "LEFT JOIN tblIndicator AS tblIndicator_1 ON tblEquipment.EquipmentMake = tblIndicator_1.ItemID) "
    "LEFT JOIN tblIndicator AS tblIndicator_2 ON tblEquipment.EquipmentModel = tblIndicator_2.ItemID) ";
const char *const kListJoinsA =
    " LEFT JOIN tblSite ON tblEquipment.SiteID = tblSite.SiteID) "
    "LEFT JOIN tblLocation ON tblEquipment.LocationID = tblLocation.LocationID) "
    "LEFT JOIN tblCrew ON tblEquipment.CrewID = tblCrew.CrewID";

const QHash<QString, QString> &listTables()
{
    static const QHash<QString, QString> tables{
        {QStringLiteral("tblEquipment"), QStringLiteral("tblEquipment")},
        {QStringLiteral("tblIndicator"), QStringLiteral("tblIndicator")},
        {QStringLiteral("tblIndicator_1"), QStringLiteral("tblIndicator")},
        {QStringLiteral("tblIndicator_2"), QStringLiteral("tblIndicator")},
        {QStringLiteral("tblSite"), QStringLiteral("tblSite")},
        {QStringLiteral("tblLocation"), QStringLiteral("tblLocation")},
        {QStringLiteral("tblCrew"), QStringLiteral("tblCrew")},
    };
    return tables;
}

// The fixed statement, the filter's clause where it goes, then the tail; and the statement
// without the filter for the show-all rerun.
void placeFilter(ReportRequest &request, const QString &fixed, const ReportFilter &filter,
                 const QHash<QString, QString> &tables, const QString &tail)
{
    const ReportStatement unfiltered{fixed + tail, {}};
    if (filter.isEmpty()) {
        request.statement = unfiltered;
        return;
    }
    request.showAll = unfiltered;
    const auto clause = filter.build(gcnMain.db(), tables);
    if (!clause)
        request.statement = clause.error();
    else
        request.statement = ReportStatement{fixed + clause.value().sql + tail, clause.value().binds};
}

QString crewText(const char *crew)
{
    return QStringLiteral("CASE WHEN %1.CrewID <> 0 THEN CAST(%1.CrewNumber AS TEXT) || '   ' || %1.Description "
                          "ELSE '' END")
        .arg(QLatin1String(crew));
}

} // namespace

ReportRequest EquipmentListRequest(const ReportFilter &filter)
{
    ReportRequest request;
    request.procedure = QStringLiteral("ShowEquipmentListDetail");
    request.fileName = QStringLiteral("rptEquipmentList.rpt");
    request.filterQuestion = QStringLiteral("Incorrect filter. Show all Equipment Details?");
    placeFilter(request, QLatin1String(kListSelect) + QLatin1String(kListFrom) + QLatin1String(kListJoinsA), filter,
                listTables(), QStringLiteral(" ORDER BY tblEquipment.EquipmentName ASC"));
    return request;
}

bool ShowEquipmentListDetail(const ReportFilter &filter)
{
    return RunReport(EquipmentListRequest(filter));
}

bool ShowWorkorderReport(const ReportStatement &statement, int groupWo)
{
    ReportRequest request;
    request.procedure = QStringLiteral("ShowWorkorderReport");
    request.fileName = groupWo == 1 ? QStringLiteral("rptWorkOrderByCrew.rpt") : QStringLiteral("rptWorkorder.rpt");
    request.companyNameSection = 3;
    request.statement = statement;
    request.noRowsMessage = QLatin1String(kNoRecordsFoundMessage);
    request.resultWithoutRows = true;
    return RunReport(request);
}

ReportStatement WorkorderPrintStatement(const QList<qint64> &workOrders, bool byCrew)
{
    QString sql =
        QStringLiteral("SELECT tblWorkorder.WorkorderNo, tblEquipment.UnitNo, tblEquipment.VehicleColor, ")
        + crewText("ECrew") + QStringLiteral(" AS ECrewNumber, tblEquipment.EquipmentName, "
          "EquipmentType.ItemName AS EquipmentType, EquipmentMake.ItemName AS EquipmentMake, "
          "EquipmentModel.ItemName AS EquipmentModel, tblEquipment.BeginingHub, "
          "tblSite.SiteName, tblLocation.LocationName, "
          "tblWoServiceUsed.Name, tblWoServiceUsed.NextScheduledDate, ")
        + crewText("tblCrew") + QStringLiteral(" AS CrewNumber, "
          "tblWoServiceUsed.LaborEstimate, tblWoServiceUsed.CostEstimate, tblWoPartUsed.PartID, "
          "tblPart.Description, tblWoPartUsed.Price, tblWoPartUsed.QuantityRequired, "
          "tblWoServiceUsed.Note, tblWoServiceUsed.StartTime, tblWoServiceUsed.EndTime, "
          "tblWoServiceUsed.CountValue, tblWoServiceUsed.NServiceUsedID "
          "FROM ((((((((((tblWorkorder LEFT JOIN tblWoServiceUsed ON tblWorkorder.WorkorderNo = tblWoServiceUsed.WorkOrderNo) "
          "LEFT JOIN tblWoPartUsed ON tblWoServiceUsed.NServiceUsedID = tblWoPartUsed.ServiceUsedID) "
          "LEFT JOIN tblEquipment ON tblWorkorder.EquipmentID = tblEquipment.EquipmentID) "
          "LEFT JOIN tblSite ON tblEquipment.SiteID = tblSite.SiteID) "
          "LEFT JOIN tblLocation ON tblEquipment.LocationID = tblLocation.LocationID) "
          "LEFT JOIN tblIndicator AS EquipmentMake ON tblEquipment.EquipmentMake = EquipmentMake.ItemID) "
          "LEFT JOIN tblIndicator AS EquipmentModel ON tblEquipment.EquipmentModel = EquipmentModel.ItemID) "
          "LEFT JOIN tblIndicator AS EquipmentType ON tblEquipment.EquipmentType = EquipmentType.ItemID) "
          "LEFT JOIN tblCrew ON tblWoServiceUsed.CrewID = tblCrew.CrewID) "
          "LEFT JOIN tblCrew AS ECrew ON tblEquipment.CrewID = ECrew.CrewID) "
          "LEFT JOIN tblPart ON tblWoPartUsed.PartID = tblPart.PartID "
          "WHERE tblWorkorder.WorkorderNo IN (");
    ReportStatement statement;
    for (qint64 number : workOrders)
        statement.binds << number;
    sql += workOrders.isEmpty() ? QStringLiteral("NULL") : QStringList(workOrders.size(), QStringLiteral("?")).join(QLatin1Char(','));
    sql += QStringLiteral(") AND NOT (tblWoServiceUsed.Skip <> 0 OR tblWoServiceUsed.Completed <> 0) ORDER BY ");
    if (byCrew)
        sql += QStringLiteral("ECrewNumber, ");
    sql += QStringLiteral("tblWorkorder.WorkorderNo, tblWoServiceUsed.NServiceUsedID, tblWoPartUsed.PartID");
    statement.sql = sql;
    return statement;
}

} // namespace ReportPreview
