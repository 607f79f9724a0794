// The report procedures over services, posted work, errors, part history, suppliers, employees,
// meter utilisation and the units' dates.
#include "reports/reportprocedures.h"

#include "core/database.h"
#include "core/errorhandler.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "errorreport/errorreport.h"
#include "reports/reportstatements.h"

#include <QDir>
#include <QFileInfo>

using namespace ReportStatements;

namespace ReportPreview {

namespace {

const QString kServiceHistoryQuestion = QStringLiteral("Incorrect filter. Show all Service History?");
const QString kRecordsQuestion = QStringLiteral("Incorrect filter. Show all Records?");

const Tables &historyTables()
{
    static const Tables tables{
        {QStringLiteral("tblWOServiceUsedHistory"), QStringLiteral("tblWOServiceUsedHistory")},
        {QStringLiteral("tblWoPartHistory"), QStringLiteral("tblWoPartHistory")},
        {QStringLiteral("tblEquipment"), QStringLiteral("tblEquipment")},
        {QStringLiteral("tblSite"), QStringLiteral("tblSite")},
        {QStringLiteral("tblCrew"), QStringLiteral("tblCrew")},
    };
    return tables;
}

// The service-history statements: one row per posted line (grouped by its key, so that two lines
// alike in every printed column stay two rows), its parts' price x quantity used summed; a
// skipped line is listed with no labour and no parts spent.
struct HistoryVariant
{
    const char *procedure;
    const char *file;
    const char *extraColumns; // after PartCost
    const char *extraJoins;
    const char *extraGroup;
    const char *crewNumber;   // the history line's crew
};
const HistoryVariant kPlainHistory{"ShowServiceHistory", "rptServiceHistory.rpt", "", "", "",
                                   "tblWOServiceUsedHistory.CrewNumber"};
const HistoryVariant kCrewHistory{
    "ShowServiceHistoryCrewWise", "rptServiceHistoryCrewWise.rpt",
    ", tblSite.SiteName AS SiteName, tblCrew.CrewNumber AS AssignedTo, tblCrew.Description AS Description",
    " LEFT JOIN tblSite ON tblEquipment.SiteID = tblSite.SiteID LEFT JOIN tblCrew ON tblEquipment.CrewID = tblCrew.CrewID",
    ", tblSite.SiteName, tblCrew.CrewNumber, tblCrew.Description", "tblWOServiceUsedHistory.CrewNumber"};
const HistoryVariant kSiteHistory{"ShowServiceHistorySiteWise", "rptServiceHistorySiteWise.rpt",
                                  ", tblSite.SiteName AS SiteName",
                                  " LEFT JOIN tblSite ON tblEquipment.SiteID = tblSite.SiteID", ", tblSite.SiteName",
                                  "tblWOServiceUsedHistory.CrewNumber"};

bool showServiceHistory(const HistoryVariant &v, const ReportFilter &filter)
{
    ReportRequest r = request(v.procedure, QLatin1String(v.file), 2, kServiceHistoryQuestion);
    const QString fixed =
        QStringLiteral("SELECT tblWOServiceUsedHistory.WorkorderNo AS WorkorderNo, tblEquipment.EquipmentID AS EquipmentID, "
                       "tblEquipment.UnitNo AS UnitNo, tblEquipment.EquipmentName AS EquipmentName, "
                       "tblWOServiceUsedHistory.ServiceName AS Servicename, tblWOServiceUsedHistory.CompleteDate AS CompleteDate, "
                       "%1 AS CrewNumber, %2 AS CostEstimate, "
                       "tblWOServiceUsedHistory.CountValue AS CountValue, "
                       "SUM(%3) AS PartCost%4 "
                       "FROM tblWOServiceUsedHistory LEFT JOIN tblEquipment ON tblWOServiceUsedHistory.EquipmentID = tblEquipment.EquipmentID "
                       "LEFT JOIN tblWoPartHistory ON tblWOServiceUsedHistory.ServiceUsedID = tblWoPartHistory.ServiceusedID%5")
            .arg(QLatin1String(v.crewNumber), performedCost(QStringLiteral("tblWOServiceUsedHistory.CostEstimate")),
                 performedCost(QStringLiteral("tblWoPartHistory.Price * tblWoPartHistory.QuantityUsed")),
                 QLatin1String(v.extraColumns), QLatin1String(v.extraJoins));
    const QString tail =
        QStringLiteral(" GROUP BY tblWOServiceUsedHistory.ServiceUsedID, tblWOServiceUsedHistory.WorkorderNo, "
                       "tblEquipment.EquipmentID, tblEquipment.UnitNo, tblEquipment.EquipmentName, "
                       "tblWOServiceUsedHistory.ServiceName, tblWOServiceUsedHistory.CompleteDate, %1, "
                       "tblWOServiceUsedHistory.CostEstimate, tblWOServiceUsedHistory.Skip, "
                       "tblWOServiceUsedHistory.CountValue%2")
            .arg(QLatin1String(v.crewNumber), QLatin1String(v.extraGroup));
    placeFilter(r, fixed, filter, historyTables(), tail);
    return RunReport(r);
}

} // namespace

bool ShowServiceHistory(const ReportFilter &filter)
{
    return showServiceHistory(kPlainHistory, filter);
}

bool ShowServiceHistoryCrewWise(const ReportFilter &filter)
{
    return showServiceHistory(kCrewHistory, filter);
}

bool ShowServiceHistorySiteWise(const ReportFilter &filter)
{
    return showServiceHistory(kSiteHistory, filter);
}

bool ShowServiceHistoryTimes(const ReportFilter &filter, const QString &reportName)
{
    const bool byDate = reportName == QLatin1String("rptServiceHistoryTimesCDate");
    ReportRequest r = request("ShowServiceHistoryTimes", byDate ? QStringLiteral("rptServiceHistoryTimesCDate.rpt")
                                                                : QStringLiteral("rptServiceHistoryTimes.rpt"),
                              2, kServiceHistoryQuestion);
    const QString hours = QStringLiteral("tblWOServiceUsedHistory.Workhrs");
    const QString fixed =
        QStringLiteral("SELECT tblEquipment.EquipmentName AS EquipmentName, tblEquipment.UnitNo AS UnitNo, "
                       "tblWOServiceUsedHistory.CompleteDate AS Completedate, tblWOServiceUsedHistory.StartTime AS StartTime, "
                       "tblWOServiceUsedHistory.EndTime AS EndTime, tblWOServiceUsedHistory.Workhrs AS Workhrs, "
                       "tblWOServiceUsedHistory.ServiceName AS Servicename, tblWOServiceUsedHistory.jobNo AS JobNo, ")
        + hoursOf(hours) + QStringLiteral(" AS shrs, ") + minutesOf(hours)
        + QStringLiteral(" AS sMin FROM tblWOServiceUsedHistory INNER JOIN tblEquipment "
                         "ON tblWOServiceUsedHistory.EquipmentID = tblEquipment.EquipmentID");
    const QString order = byDate ? QStringLiteral(" ORDER BY tblEquipment.EquipmentName")
                                 : QStringLiteral(" ORDER BY tblWOServiceUsedHistory.ServiceName");
    placeFilter(r, fixed, filter, historyTables(), order);
    return RunReport(r);
}

bool ShowServiceList()
{
    ReportRequest r = request("ShowServiceList", QStringLiteral("rptServiceList.rpt"), 2, {});
    // A library service without a crew (CrewID 0) or cost centre is listed too.
    r.statement = ReportStatement{
        QStringLiteral("SELECT tblServices.Name AS Name, tblServices.Period AS Period, tblServices.EInterval AS EInterval, "
                       "tblServices.LaborEstimate AS LaborEstimate, tblCostCenter.Description AS Description, "
                       "tblServices.CostEstimate AS CostEstimate "
                       "FROM tblServices LEFT JOIN tblCostCenter ON tblServices.CostCenterID = tblCostCenter.CostCenterID "
                       "ORDER BY tblServices.Name"),
        {}};
    r.resultWithoutRows = true;
    return RunReport(r);
}

bool ShowEquipmentCrewHistory(const ReportFilter &filter)
{
    ReportRequest r = request("ShowEquipmentCrewHistory", QStringLiteral("rptEquipmentCrewHistory.rpt"), 2,
                              QStringLiteral("Incorrect filter. Show all Equipment Crew History?"));
    const QString fixed = QStringLiteral(
        "SELECT tblEquipment.EquipmentName AS EquipmentName, tblEquipment.UnitNo AS UnitNo, "
        "tblEquipmentCrewHistory.CrewNumber AS CrewNumber, tblEquipmentCrewHistory.CrewDescription AS CrewDescription, "
        "tblEquipmentCrewHistory.CrewDate AS CrewDate "
        "FROM tblEquipmentCrewHistory LEFT JOIN tblEquipment ON tblEquipmentCrewHistory.EquipmentID = tblEquipment.EquipmentID");
    const Tables tables{{QStringLiteral("tblEquipmentCrewHistory"), QStringLiteral("tblEquipmentCrewHistory")},
                        {QStringLiteral("tblEquipment"), QStringLiteral("tblEquipment")}};
    placeFilter(r, fixed, filter, tables, QStringLiteral(" ORDER BY tblEquipment.EquipmentName, tblEquipmentCrewHistory.CrewDate"));
    return RunReport(r);
}

void ShowErrorList()
{
    const QString procedure = QStringLiteral("ShowErrorList");
    const QString sql = ErrorListStatement().sql;
    // The rows are read before the layout is looked for, and only the shipped layout is used.
    const auto rows = Sql::select(gcnMain.db(), sql);
    if (!rows) {
        HandleError(QLatin1String(kReportPreviewModule), procedure, rows.error());
        return;
    }
    const QString shipped = QDir(DataRoot::path(DataRoot::kReportsFolder)).filePath(QStringLiteral("rptErrorReport.rpt"));
    if (!QFileInfo(shipped).isFile()) {
        prompter().inform(QStringLiteral("Report not found."));
        return;
    }
    ReportRequest r = request("ShowErrorList", QStringLiteral("rptErrorReport.rpt"), 2, {});
    r.shippedOnly = true;
    r.statement = ReportStatement{sql, {}};
    r.noRowsMessage = QLatin1String(kNoRecordsFoundMessage);
    const ErrorReportContext context = CurrentErrorReportContext();
    r.texts = {{2, QStringLiteral("lblSystem"), context.windowsVersion},
               {2, QStringLiteral("lblServicePack"), context.servicePack},
               {2, QStringLiteral("lblComputerName"), context.computerName},
               {2, QStringLiteral("lblVersion"), context.appVersion},
               {2, QStringLiteral("lblDBversion"), context.dbVersion}};
    RunReport(r);
}

ReportStatement ErrorListStatement()
{
    return {QStringLiteral("SELECT ErrNumber AS ErrNumber, LineNumber AS LineNumber, ModuleName AS ModuleName, "
                           "ProcedureName AS ProcedureName, ErrDescription AS ErrDescription, UserMsg AS UserMsg, "
                           "ErrDateTime AS ErrDateTime FROM tblErrorList ORDER BY ErrDateTime ASC"),
            {}};
}

void ShowUserDefinedReport(const QString &path)
{
    const QString procedure = QStringLiteral("ShowUserDefinedReport");
    auto opened = gcrxApp().openReport(path);
    if (!opened) {
        HandleError(QLatin1String(kReportPreviewModule), procedure, opened.error());
        return;
    }
    Report &report = *opened.value();
    const Status filled = FillFromStoredQuery(report);
    if (!filled && isStoredQueryStop(filled.error())) {
        prompter().inform(filled.error().description);
        return;
    }
    if (!filled) {
        HandleError(QLatin1String(kReportPreviewModule), procedure, filled.error());
        return;
    }
    if (Status shown = ShowInReportWindow(report); !shown)
        HandleError(QLatin1String(kReportPreviewModule), procedure, shown.error());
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
        + crewText(QStringLiteral("ECrew.CrewID"), QStringLiteral("ECrew"), QStringLiteral("   ")) + QStringLiteral(" AS ECrewNumber, tblEquipment.EquipmentName, "
          "EquipmentType.ItemName AS EquipmentType, EquipmentMake.ItemName AS EquipmentMake, "
          "EquipmentModel.ItemName AS EquipmentModel, tblEquipment.BeginingHub, "
          "tblSite.SiteName, tblLocation.LocationName, "
          "tblWoServiceUsed.Name, tblWoServiceUsed.NextScheduledDate, ")
        + crewText(QStringLiteral("tblCrew.CrewID"), QStringLiteral("tblCrew"), QStringLiteral("   ")) + QStringLiteral(" AS CrewNumber, "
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


bool ShowWorkorderHistoryReport(const ReportStatement &statement, bool summary)
{
    ReportRequest r = request("ShowWorkorderHistoryReport",
                              summary ? QStringLiteral("rptWorkorderHistorySummary.rpt") : QStringLiteral("rptWorkOrderHistory.rpt"),
                              3, {});
    r.statement = statement;
    r.noRowsMessage = QLatin1String(kNoRecordsFoundMessage);
    r.resultWithoutRows = true;
    return RunReport(r);
}

ReportStatement WorkorderHistoryStatement(const QList<qint64> &workOrders, bool summary)
{
    ReportStatement condition;
    for (qint64 number : workOrders)
        condition.binds << number;
    const QString list = workOrders.isEmpty() ? QStringLiteral("NULL")
                                              : QStringList(workOrders.size(), QStringLiteral("?")).join(QLatin1Char(','));
    condition.sql = QStringLiteral("tblWOServiceUsedHistory.WorkorderNo IN (%1)").arg(list);
    return WorkorderHistoryStatement(condition, summary);
}

ReportStatement WorkorderHistoryStatement(const ReportStatement &condition, bool summary)
{
    ReportStatement statement;
    statement.binds = condition.binds;
    const QString where = condition.sql.isEmpty() ? QString() : QStringLiteral("WHERE ") + condition.sql + QLatin1Char(' ');
    if (summary) {
        // Each line's labour once and its parts' cost by quantity used summed (a skipped line's
        // as nothing spent), then the lines summed per work order.
        statement.sql = QStringLiteral(
            "SELECT line.WorkOrderNo AS WorkOrderNo, line.UnitNo AS UnitNo, SUM(line.CostEstimate) AS SumOfCostEstimate, "
            "SUM(line.PartCost) AS SumOfPrice, line.Description AS Description, line.EquipmentName AS EquipmentName "
            "FROM (SELECT tblWOServiceUsedHistory.WorkorderNo AS WorkOrderNo, tblEquipment.UnitNo AS UnitNo, "
            "%2 AS CostEstimate, %3 AS PartCost, "
            "tblCrew.Description AS Description, tblEquipment.EquipmentName AS EquipmentName "
            "FROM (tblWOServiceUsedHistory LEFT JOIN tblEquipment ON tblWOServiceUsedHistory.EquipmentID = tblEquipment.EquipmentID) "
            "LEFT JOIN tblCrew ON tblWOServiceUsedHistory.CrewID = tblCrew.CrewID "
            "%1) AS line "
            "GROUP BY line.WorkOrderNo, line.UnitNo, line.Description, line.EquipmentName "
            "ORDER BY line.WorkOrderNo")
                            .arg(where, performedCost(QStringLiteral("tblWOServiceUsedHistory.CostEstimate")),
                                 performedCost(QStringLiteral(
                                     "(SELECT SUM(tblWoPartHistory.QuantityUsed * tblWoPartHistory.Price) FROM tblWoPartHistory "
                                     "WHERE tblWoPartHistory.ServiceusedID = tblWOServiceUsedHistory.ServiceUsedID)")));
        return statement;
    }
    statement.sql = QStringLiteral(
        "SELECT tblWOServiceUsedHistory.WorkorderNo AS WorkOrderNo, tblEquipment.UnitNo AS UnitNo, "
        "tblEquipment.EquipmentName AS EquipmentName, tblSite.SiteName AS SiteName, tblLocation.LocationName AS LocationName, "
        "tblEquipmentModel.ItemName AS EquipmentModel, tblEquipmentType.ItemName AS EquipmentType, "
        "tblEquipmentMake.ItemName AS EquipmentMake, tblCrew.Description AS Assigncrew, "
        "tblWOServiceUsedHistory.ServiceName AS Servicename, tblWOServiceUsedHistory.ServiceUsedID AS ServiceUSedID, "
        "tblWOServiceUsedHistory.NextScheduleddate AS NextScheduledDate, tblServiceCrew.Description AS ServiceCrew, "
        "tblWOServiceUsedHistory.CostEstimate AS CostEstimate, tblWOServiceUsedHistory.LaborEstimate AS LaborEstimate, "
        "tblWOServiceUsedHistory.StartTime AS StartTime, tblWOServiceUsedHistory.EndTime AS EndTime, "
        "tblWOServiceUsedHistory.CountValue AS CountValue, tblWOServiceUsedHistory.CompleteDate AS Completedate, "
        "tblWOServiceUsedHistory.Note AS Note, tblWoPartHistory.PartID AS PartID, tblWoPartHistory.Description AS Description, "
        "tblWoPartHistory.Price AS Price, tblWoPartHistory.QuantityRequired AS QuantityRequired, "
        "tblWoPartHistory.QuantityUsed AS QuantityUsed, tblWoPartHistory.QuantityUsed * tblWoPartHistory.Price AS PartCost, "
        "tblWOServiceUsedHistory.Skip AS Skip "
        "FROM ((((((((tblWOServiceUsedHistory LEFT JOIN tblEquipment ON tblWOServiceUsedHistory.EquipmentID = tblEquipment.EquipmentID) "
        "LEFT JOIN tblIndicator AS tblEquipmentType ON tblEquipment.EquipmentType = tblEquipmentType.ItemID) "
        "LEFT JOIN tblIndicator AS tblEquipmentMake ON tblEquipment.EquipmentMake = tblEquipmentMake.ItemID) "
        "LEFT JOIN tblIndicator AS tblEquipmentModel ON tblEquipment.EquipmentModel = tblEquipmentModel.ItemID) "
        "LEFT JOIN tblSite ON tblEquipment.SiteID = tblSite.SiteID) "
        "LEFT JOIN tblLocation ON tblEquipment.LocationID = tblLocation.LocationID) "
        "LEFT JOIN tblWoPartHistory ON tblWOServiceUsedHistory.ServiceUsedID = tblWoPartHistory.ServiceusedID) "
        "LEFT JOIN tblCrew ON tblEquipment.CrewID = tblCrew.CrewID) "
        "LEFT JOIN tblCrew AS tblServiceCrew ON tblWOServiceUsedHistory.CrewID = tblServiceCrew.CrewID "
        "%1"
        "ORDER BY tblWOServiceUsedHistory.WorkorderNo, tblWOServiceUsedHistory.ServiceUsedID, tblWoPartHistory.PartID")
                        .arg(where);
    return statement;
}

// --- Part history, suppliers, employees, utilisation, dates ----------------------------------

namespace {

const Tables &partHistoryTables()
{
    static const Tables tables{
        {QStringLiteral("tblWOServiceUsedHistory"), QStringLiteral("tblWOServiceUsedHistory")},
        {QStringLiteral("tblWoPartHistory"), QStringLiteral("tblWoPartHistory")},
        {QStringLiteral("tblPart"), QStringLiteral("tblPart")},
        {QStringLiteral("tblEquipment"), QStringLiteral("tblEquipment")},
    };
    return tables;
}

} // namespace

bool ShowInventoryPartHistorySummary(const ReportFilter &filter)
{
    ReportRequest r = request("ShowInventoryPartHistorySummary", QStringLiteral("rptInventoryPartHistorySummary.rpt"), 2,
                              QStringLiteral("Incorrect filter. Show all Inventory History?"));
    const QString fixed = QStringLiteral(
        "SELECT tblWoPartHistory.PartID AS PartID, tblWoPartHistory.Description AS Description, "
        "SUM(tblWoPartHistory.QuantityUsed) AS Qty, tblPart.Bin AS Bin "
        "FROM (tblWOServiceUsedHistory INNER JOIN tblWoPartHistory ON tblWOServiceUsedHistory.ServiceUsedID = tblWoPartHistory.ServiceusedID) "
        "LEFT JOIN tblPart ON tblWoPartHistory.PartID = tblPart.PartID");
    placeFilter(r, fixed, filter, partHistoryTables(),
                QStringLiteral(" GROUP BY tblWoPartHistory.PartID, tblWoPartHistory.Description, tblPart.Bin"));
    return RunReport(r);
}

bool ShowInventoryPartHistory(const ReportFilter &filter, const QString &reportName)
{
    const bool byDate = reportName == QLatin1String("rptInventoryPartHistoryCDate");
    ReportRequest r = request("ShowInventoryPartHistory", byDate ? QStringLiteral("rptInventoryPartHistoryCDate.rpt")
                                                                 : QStringLiteral("rptInventoryPartHistory.rpt"),
                              2, QStringLiteral("Incorrect filter. Show all Inventory History?"));
    const QString fixed = QStringLiteral(
        "SELECT tblWOServiceUsedHistory.CompleteDate AS Completedate, tblEquipment.UnitNo AS UnitNo, "
        "tblWoPartHistory.PartID AS PartID, tblWOServiceUsedHistory.ServiceName AS Servicename, "
        "tblWoPartHistory.Description AS Description, tblWoPartHistory.QuantityUsed AS QuantityUsed, "
        "tblWoPartHistory.Price AS Price "
        "FROM (tblWOServiceUsedHistory INNER JOIN tblWoPartHistory ON tblWOServiceUsedHistory.ServiceUsedID = tblWoPartHistory.ServiceusedID) "
        "LEFT JOIN tblEquipment ON tblWOServiceUsedHistory.EquipmentID = tblEquipment.EquipmentID");
    placeFilter(r, fixed, filter, partHistoryTables(), QStringLiteral(" ORDER BY tblWOServiceUsedHistory.ServiceName"));
    return RunReport(r);
}

bool ShowInventoryOrderForUpcommingServicesReport(const ReportFilter &filter)
{
    ReportRequest r = request("ShowInventoryOrderForUpcommingServicesReport",
                              QStringLiteral("rptInventoryOrder_UpCommingServices.rpt"), 2, kRecordsQuestion);
    // The part's stock once per group (every row of a group joins the same part row).
    const QString fixed = QStringLiteral(
        "SELECT tblServiceUsedPart.PartID AS PartID, tblPart.Description AS Description, tblIndicator.ItemName AS ItemName, "
        "tblSupplier.Name AS SupplierName, MAX(tblPart.Quantity) AS \"Current Inventory\", "
        "SUM(tblServiceUsedPart.QuantityRequired) AS \"Quantity Required\" "
        "FROM (((tblServiceUsedPart INNER JOIN tblServiceUsed ON tblServiceUsed.ServiceUsedID = tblServiceUsedPart.ServiceUsedID) "
        "LEFT JOIN tblPart ON tblPart.PartID = tblServiceUsedPart.PartID) "
        "LEFT JOIN tblSupplier ON tblSupplier.SupplierID = tblServiceUsedPart.SupplierID) "
        "LEFT JOIN tblIndicator ON tblPart.PartCategoryID = tblIndicator.ItemID");
    const Tables tables{{QStringLiteral("tblServiceUsedPart"), QStringLiteral("tblServiceUsedPart")},
                        {QStringLiteral("tblServiceUsed"), QStringLiteral("tblServiceUsed")},
                        {QStringLiteral("tblPart"), QStringLiteral("tblPart")},
                        {QStringLiteral("tblSupplier"), QStringLiteral("tblSupplier")},
                        {QStringLiteral("tblIndicator"), QStringLiteral("tblIndicator")}};
    placeFilter(r, fixed, filter, tables,
                QStringLiteral(" GROUP BY tblServiceUsedPart.PartID, tblPart.Description, tblIndicator.ItemName, tblSupplier.Name"));
    return RunReport(r);
}

void ShowSupplierReport(const ReportFilter &filter)
{
    ReportRequest r = request("ShowSupplierReport", QStringLiteral("rptSupplierReport.rpt"), 2,
                              QStringLiteral("Incorrect filter. Show all Supplier Details?"));
    const QString fixed = QStringLiteral(
        "SELECT tblSupplier.SupplierID AS SupplierID, tblSupplier.Name AS Name, tblSupplier.Tax AS Tax, "
        "tblSupplier.Terms AS Terms, tblSupplier.CreditLimit AS CreditLimit, tblSupplier.Email AS Email, "
        "tblSupplier.WebSite AS WebSite, tblSupplier.Address AS Address, tblSupplier.Address2 AS Address2, "
        "tblSupplier.City AS City, tblIndicator.ItemName AS ItemName, tblSupplier.Zip AS Zip, tblSupplier.Phone AS Phone, "
        "tblSupplier.Fax AS Fax, tblSupplier.Atten AS Atten, tblSupplier.LicenseNo AS LicenseNo, "
        "tblSupplier.ContactName AS ContactName, tblSupplier.Notes AS Notes "
        "FROM tblSupplier LEFT JOIN tblIndicator ON tblSupplier.State = tblIndicator.ItemID");
    const Tables tables{{QStringLiteral("tblSupplier"), QStringLiteral("tblSupplier")},
                        {QStringLiteral("tblIndicator"), QStringLiteral("tblIndicator")}};
    placeFilter(r, fixed, filter, tables, QStringLiteral(" ORDER BY tblSupplier.Name"));
    RunReport(r);
}

void ShowEmployeeReport(const ReportFilter &filter)
{
    ReportRequest r = request("ShowEmployeeReport", QStringLiteral("rptEmployeeReport.rpt"), 2,
                              QStringLiteral("Incorrect filter. Show all Employee Details?"));
    const QString fixed =
        QStringLiteral("SELECT tblEmployee.EmployeeID AS EmployeeID, tblEmployee.FirstName AS FirstName, "
                       "tblEmployee.InitialName AS InitialName, tblEmployee.Lastname AS Lastname, "
                       "tblEmployee.BirthDate AS BirthDate, tblEmployee.Gender AS Gender, tblEmployee.Address AS Address, "
                       "tblEmployee.City AS City, tblIndicator.ItemName AS StateName, tblEmployee.Zip AS Zip, "
                       "tblIndicator_1.ItemName AS CountryName, tblEmployee.Phone AS Phone, tblEmployee.CellPhone AS CellPhone, "
                       "tblEmployee.Email AS Email, tblEmployee.Pager AS Pager, tblEmployee.SS AS SS, "
                       "tblEmployee.LicenseNo AS LicenseNo, tblSite.SiteName AS SiteName, tblEmployee.Skills AS Skills, ")
        + crewText(QStringLiteral("tblCrew.CrewID"), QStringLiteral("tblCrew"), QStringLiteral("   "))
        + QStringLiteral(" AS Crew, tblIndicator_2.ItemName AS PositionName, tblEmployee.LaborCost AS LaborCost, "
                         "tblEmployee.LaborRate AS LaborRate, tblEmployee.Inactive AS Inactive, "
                         "tblEmployee.IncludeWoList AS IncludeWoList "
                         "FROM ((((tblEmployee LEFT JOIN tblIndicator ON tblEmployee.State = tblIndicator.ItemID) "
                         "LEFT JOIN tblIndicator AS tblIndicator_1 ON tblEmployee.Country = tblIndicator_1.ItemID) "
                         "LEFT JOIN tblSite ON tblEmployee.Site = tblSite.SiteID) "
                         "LEFT JOIN tblCrew ON tblEmployee.Crew = tblCrew.CrewID) "
                         "LEFT JOIN tblIndicator AS tblIndicator_2 ON tblEmployee.EmpPosition = tblIndicator_2.ItemID");
    const Tables tables{{QStringLiteral("tblEmployee"), QStringLiteral("tblEmployee")},
                        {QStringLiteral("tblIndicator"), QStringLiteral("tblIndicator")},
                        {QStringLiteral("tblIndicator_1"), QStringLiteral("tblIndicator")},
                        {QStringLiteral("tblIndicator_2"), QStringLiteral("tblIndicator")},
                        {QStringLiteral("tblSite"), QStringLiteral("tblSite")},
                        {QStringLiteral("tblCrew"), QStringLiteral("tblCrew")}};
    placeFilter(r, fixed, filter, tables, QStringLiteral(" ORDER BY tblEmployee.FirstName"));
    RunReport(r);
}

bool ShowEquipmentUtilizationSingle(const ReportFilter &filter, const QString &dateRange, const QString &startDate)
{
    ReportRequest r = request("ShowEquipmentUtilizationSingle", QStringLiteral("rptEquipmentUtilization_Single.rpt"), 1,
                              kRecordsQuestion);
    // The reading before is the unit's latest earlier reading of the same meter kind; the rise
    // per day is empty where there is none (or no day lies between them).
    const QString days = Sql::Dialect::daysBetween(gcnMain.db(), QStringLiteral("p.PrevDate"), QStringLiteral("p.ChangeDate"));
    const QString fixed =
        QStringLiteral("SELECT d.EquipmentID AS EquipmentID, d.UnitNo AS UnitNo, d.EquipmentName AS EquipmentName, "
                       "d.CountType AS CountType, d.ChangeDate AS ChangeDate, d.CountValue AS CountValue, "
                       "d.PrevDate AS PrevDate, d.PrevCount AS PrevCount, d.NoOfDays AS NoOfDays, d.CountChange AS CountChange, "
                       "CASE WHEN d.NoOfDays > 0 THEN %1 / d.NoOfDays END AS AvgUse, "
                       "CASE WHEN d.NoOfDays > 0 THEN %1 / d.NoOfDays / 24 END AS Utilizarion "
                       "FROM (SELECT p.EquipmentID AS EquipmentID, p.UnitNo AS UnitNo, p.EquipmentName AS EquipmentName, "
                       "p.CountType AS CountType, p.ChangeDate AS ChangeDate, p.CountValue AS CountValue, "
                       "p.PrevDate AS PrevDate, p.PrevCount AS PrevCount, %2 AS NoOfDays, "
                       "p.CountValue - p.PrevCount AS CountChange "
                       "FROM (SELECT a.EquipmentID AS EquipmentID, tblEquipment.UnitNo AS UnitNo, "
                       "tblEquipment.EquipmentName AS EquipmentName, a.CountType AS CountType, a.ChangeDate AS ChangeDate, "
                       "a.CountValue AS CountValue, "
                       "(SELECT MAX(b.ChangeDate) FROM tblEquipmentCount AS b WHERE b.EquipmentID = a.EquipmentID "
                       "AND b.CountType = a.CountType AND b.ChangeDate < a.ChangeDate) AS PrevDate, "
                       "(SELECT MAX(c.CountValue) FROM tblEquipmentCount AS c WHERE c.EquipmentID = a.EquipmentID "
                       "AND c.CountType = a.CountType AND c.CountValue < a.CountValue) AS PrevCount "
                       "FROM tblEquipmentCount AS a INNER JOIN tblEquipment ON a.EquipmentID = tblEquipment.EquipmentID")
            .arg(real(QStringLiteral("d.CountChange")), days);
    const Tables tables{{QStringLiteral("a"), QStringLiteral("tblEquipmentCount")},
                        {QStringLiteral("tblEquipment"), QStringLiteral("tblEquipment")}};
    placeFilter(r, fixed, filter, tables, QStringLiteral(") AS p) AS d ORDER BY d.ChangeDate, d.CountType"));
    r.texts = {{1, QStringLiteral("lblDateFrom"), dateRange}};
    r.formula = QStringLiteral("formula=\"%1\"").arg(startDate);
    return RunReport(r);
}

bool ShowEquipmentUtilization(const ReportFilter &filter, const QString &dateRange)
{
    ReportRequest r = request("ShowEquipmentUtilization", QStringLiteral("rptEquipmentUtilization.rpt"), 1, kRecordsQuestion);
    const QString days = Sql::Dialect::daysBetween(gcnMain.db(), QStringLiteral("MIN(tblEquipmentCount.ChangeDate)"),
                                                   QStringLiteral("MAX(tblEquipmentCount.ChangeDate)"));
    const QString fixed =
        QStringLiteral("SELECT u.EquipmentName AS EquipmentName, u.UnitNo AS UnitNo, u.EquipmentID AS EquipmentID, "
                       "u.LastDate AS LastDate, u.LastReading AS LastReading, u.NoofDays AS NoofDays, u.MeterRise AS \"Count\", "
                       "CASE WHEN u.NoofDays = 0 THEN 0 ELSE %1 / u.NoofDays END AS perDay, "
                       "CASE WHEN u.NoofDays = 0 THEN 0 ELSE %1 / u.NoofDays / 24 END AS Utilization, "
                       "u.CrewNumber AS CrewNumber, u.ItemName AS ItemName "
                       "FROM (SELECT tblEquipment.EquipmentName AS EquipmentName, tblEquipment.UnitNo AS UnitNo, "
                       "tblEquipmentCount.EquipmentID AS EquipmentID, MAX(tblEquipmentCount.ChangeDate) AS LastDate, "
                       "MAX(tblEquipmentCount.CountValue) AS LastReading, %2 AS NoofDays, "
                       "MAX(tblEquipmentCount.CountValue) - MIN(tblEquipmentCount.CountValue) AS MeterRise, "
                       "tblCrew.CrewNumber AS CrewNumber, tblIndicator.ItemName AS ItemName "
                       "FROM ((tblEquipmentCount INNER JOIN tblEquipment ON tblEquipmentCount.EquipmentID = tblEquipment.EquipmentID) "
                       "LEFT JOIN tblCrew ON tblEquipment.CrewID = tblCrew.CrewID) "
                       "LEFT JOIN tblIndicator ON tblEquipment.EquipmentType = tblIndicator.ItemID "
                       "WHERE tblEquipmentCount.CountType = 'Hours'")
            .arg(real(QStringLiteral("u.MeterRise")), days);
    const Tables tables{{QStringLiteral("tblEquipmentCount"), QStringLiteral("tblEquipmentCount")},
                        {QStringLiteral("tblEquipment"), QStringLiteral("tblEquipment")},
                        {QStringLiteral("tblCrew"), QStringLiteral("tblCrew")},
                        {QStringLiteral("tblIndicator"), QStringLiteral("tblIndicator")}};
    placeFilter(r, fixed, filter, tables,
                QStringLiteral(" GROUP BY tblEquipment.EquipmentName, tblEquipment.UnitNo, tblEquipmentCount.EquipmentID, "
                               "tblCrew.CrewNumber, tblIndicator.ItemName) AS u"),
                ReportFilter::Form::And);
    r.texts = {{1, QStringLiteral("lblDateFrom"), dateRange}};
    return RunReport(r);
}

namespace {

bool showUnitDates(const char *procedure, const char *file, const char *column, const ReportFilter &filter)
{
    ReportRequest r = request(procedure, QLatin1String(file), 1, {});
    r.noRowsMessage = QLatin1String(kNoRecordsFoundMessage);
    r.resultWithoutRows = true;
    const QString fixed = QStringLiteral("SELECT EquipmentID AS EquipmentID, UnitNo AS UnitNo, EquipmentName AS EquipmentName, "
                                         "%1 AS %1 FROM tblEquipment")
                              .arg(QLatin1String(column));
    placeFilter(r, fixed, filter, {{QStringLiteral("tblEquipment"), QStringLiteral("tblEquipment")}},
                QStringLiteral(" ORDER BY UnitNo, EquipmentName"));
    return RunReport(r);
}

} // namespace

bool ShowEquipmentInspectionReport(const ReportFilter &filter)
{
    return showUnitDates("ShowEquipmentInspectionReport", "rptEquipmentInspectionDate.rpt", "InspectionDate", filter);
}

bool ShowEquipmentLicenseReport(const ReportFilter &filter)
{
    return showUnitDates("ShowEquipmentLicenseReport", "rptEquipmentLicenseDate.rpt", "LicenseRenewalDate", filter);
}

} // namespace ReportPreview
