// The report procedures over services, posted work, errors, part history, suppliers, employees,
// meter utilisation and the units' dates.
#include "reports/reportprocedures.h"

#include "core/database.h"
#include "core/errorhandler.h"
#include "core/listreads.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/postedwork.h"
#include "core/prompter.h"
#include "errorreport/errorreport.h"
#include "reports/reportstatements.h"

#include <QDir>
#include <QFileInfo>

using namespace ReportStatements;

namespace ReportPreview {

// Runs the catalogue row of the plain layout. reportRequest places the filter between the row's
// statement head and tail, and the result is whatever runReportRequest returns. The two procedures
// below differ only in the row they name.
bool ShowServiceHistory(const ReportFilter &filter)
{
    return runReport(ReportId::ServiceHistory, filter);
}

bool ShowServiceHistoryCrewWise(const ReportFilter &filter)
{
    return runReport(ReportId::ServiceHistoryCrewWise, filter);
}

bool ShowServiceHistorySiteWise(const ReportFilter &filter)
{
    return runReport(ReportId::ServiceHistorySiteWise, filter);
}

bool ShowServiceHistoryTimes(const ReportFilter &filter, const QString &reportName)
{
    // The test is an exact, case-sensitive comparison. For example, "rptServiceHistoryTimesCDate"
    // picks the by-date row, while "rptservicehistorytimescdate" or an empty name falls to the
    // by-service row.
    const bool byDate = reportName == QLatin1String("rptServiceHistoryTimesCDate");
    return runReport(byDate ? ReportId::ServiceHistoryTimesByDate : ReportId::ServiceHistoryTimes,
                     filter);
}

bool ShowServiceList()
{
    // There is no filter, so placeFilter uses the row's head and tail as they stand and sets no
    // show-all rerun. An incorrect-filter question therefore never arises here.
    return runReport(ReportId::ServiceList);
}

bool ShowEquipmentCrewHistory(const ReportFilter &filter)
{
    return runReport(ReportId::EquipmentCrewHistory, filter);
}

void ShowErrorList()
{
    // This name goes to HandleError as the procedure for both the read failure and nothing else.
    // Errors found later inside runReportRequest are that function's own concern.
    const QString procedure = QStringLiteral("ShowErrorList");
    const QString sql = errorListStatement().sql;
    // The rows are read before the layout is looked for, and only the shipped layout is used.
    const auto rows = Sql::select(gcnMain.db(), sql);
    // A read that fails reports the database error and stops before the layout is looked for, so
    // no "Report not found." message is shown in that case.
    if (!rows) {
        HandleError(QLatin1String(kReportPreviewModule), procedure, rows.error());
        return;
    }
    // Only the shipped file in the reports folder is checked, with its name fixed here. A user
    // layout of the same name elsewhere plays no part, which matches shippedOnly below.
    const QString shipped = QDir(DataRoot::path(DataRoot::kReportsFolder))
                                .filePath(QStringLiteral("rptErrorReport.rpt"));
    if (!QFileInfo(shipped).isFile()) {
        prompter().inform(QStringLiteral("Report not found."));
        return;
    }
    // The statement is handed over whole with no binds, so reportRequest places no filter and
    // leaves no show-all rerun. The no-rows message and the result still come from the ErrorList
    // row.
    ReportRequest r = reportRequest(ReportId::ErrorList, ReportStatement{sql, {}});
    r.shippedOnly = true;
    const ErrorReportContext context = currentErrorReportContext();
    // The five header labels receive the facts of currentErrorReportContext, each with the same
    // leading value 2. It is taken when the report runs, not when the errors were logged.
    r.texts = {{2, QStringLiteral("lblSystem"), context.windowsVersion},
               {2, QStringLiteral("lblServicePack"), context.servicePack},
               {2, QStringLiteral("lblComputerName"), context.computerName},
               {2, QStringLiteral("lblVersion"), context.appVersion},
               {2, QStringLiteral("lblDBversion"), context.dbVersion}};
    // ShowErrorList returns nothing, so runReportRequest's result is dropped. A caller cannot tell
    // whether the report was shown.
    runReportRequest(r);
}

ReportStatement errorListStatement()
{
    // The rows are ordered oldest error first. Each column is aliased to its own name, so the
    // layout's field names do not depend on how the database reports column names.
    return {
        QStringLiteral(
            "SELECT ErrNumber AS ErrNumber, LineNumber AS LineNumber, ModuleName AS ModuleName, "
            "ProcedureName AS ProcedureName, ErrDescription AS ErrDescription, UserMsg AS UserMsg, "
            "ErrDateTime AS ErrDateTime FROM tblErrorList ORDER BY ErrDateTime ASC"),
        {}};
}

void ShowUserDefinedReport(const QString &path)
{
    const QString procedure = QStringLiteral("ShowUserDefinedReport");
    // The steps are: open the file, fill it from its stored query, then show it. Each step runs
    // only if the one before succeeded.
    auto opened = gcrxApp().openReport(path);
    if (!opened) {
        HandleError(QLatin1String(kReportPreviewModule), procedure, opened.error());
        return;
    }
    Report &report = *opened.value();
    const Status filled = fillFromStoredQuery(report);
    // The stored-query stops are tested before the general failure. Otherwise a refused, bounded
    // or cancelled query would reach the error report instead of a plain message carrying the
    // error's own description.
    if (!filled && isStoredQueryStop(filled.error())) {
        prompter().inform(filled.error().description);
        return;
    }
    if (!filled) {
        HandleError(QLatin1String(kReportPreviewModule), procedure, filled.error());
        return;
    }
    // A failure to show the filled report also goes to the error report, under the same procedure
    // name.
    if (Status shown = showInReportWindow(report); !shown)
        HandleError(QLatin1String(kReportPreviewModule), procedure, shown.error());
}

bool ShowWorkorderReport(const ReportStatement &statement, int groupWo)
{
    // Only the value 1 picks the by-crew layout. Any other value, such as 0 or 2, prints the plain
    // work-order layout.
    return runReport(groupWo == 1 ? ReportId::WorkorderByCrew : ReportId::Workorder, statement);
}

ReportStatement workorderPrintStatement(const QList<qint64> &workOrders, bool byCrew)
{
    // Every join is a LEFT JOIN from tblWorkorder. A service line without parts therefore still
    // gives one row with NULL part columns, and a missing unit, site, location, indicator or crew
    // leaves those columns NULL rather than dropping the row.
    QString sql =
        QStringLiteral(
            "SELECT tblWorkorder.WorkorderNo, tblEquipment.UnitNo, tblEquipment.VehicleColor, ") +
        crewText(QStringLiteral("ECrew.CrewID"), QStringLiteral("ECrew"), QStringLiteral("   ")) +
        QStringLiteral(
            " AS ECrewNumber, tblEquipment.EquipmentName, "
            "EquipmentType.ItemName AS EquipmentType, EquipmentMake.ItemName AS EquipmentMake, "
            "EquipmentModel.ItemName AS EquipmentModel, ") +
        QLatin1String(kBeginningMileage) +
        QStringLiteral(" AS BeginingHub, tblSite.SiteName, tblLocation.LocationName, "
                       "tblWoServiceUsed.Name, tblWoServiceUsed.NextScheduledDate, ") +
        crewText(
            QStringLiteral("tblCrew.CrewID"), QStringLiteral("tblCrew"), QStringLiteral("   ")) +
        QStringLiteral(
            " AS CrewNumber, "
            "tblWoServiceUsed.LaborEstimate, tblWoServiceUsed.CostEstimate, tblWoPartUsed.PartID, "
            "tblPart.Description, tblWoPartUsed.Price, tblWoPartUsed.QuantityRequired, "
            "tblWoServiceUsed.Note, tblWoServiceUsed.StartTime, tblWoServiceUsed.EndTime, "
            "tblWoServiceUsed.CountValue, tblWoServiceUsed.NServiceUsedID "
            "FROM ((((((((((tblWorkorder LEFT JOIN tblWoServiceUsed ON tblWorkorder.WorkorderNo = "
            "tblWoServiceUsed.WorkOrderNo) "
            "LEFT JOIN tblWoPartUsed ON tblWoServiceUsed.NServiceUsedID = "
            "tblWoPartUsed.ServiceUsedID) "
            "LEFT JOIN tblEquipment ON tblWorkorder.EquipmentID = tblEquipment.EquipmentID) "
            "LEFT JOIN tblSite ON tblEquipment.SiteID = tblSite.SiteID) "
            "LEFT JOIN tblLocation ON tblEquipment.LocationID = tblLocation.LocationID) "
            "LEFT JOIN tblIndicator AS EquipmentMake ON tblEquipment.EquipmentMake = "
            "EquipmentMake.ItemID) "
            "LEFT JOIN tblIndicator AS EquipmentModel ON tblEquipment.EquipmentModel = "
            "EquipmentModel.ItemID) "
            "LEFT JOIN tblIndicator AS EquipmentType ON tblEquipment.EquipmentType = "
            "EquipmentType.ItemID) "
            "LEFT JOIN tblCrew ON tblWoServiceUsed.CrewID = tblCrew.CrewID) "
            "LEFT JOIN tblCrew AS ECrew ON tblEquipment.CrewID = ECrew.CrewID) "
            "LEFT JOIN tblPart ON tblWoPartUsed.PartID = tblPart.PartID "
            "WHERE ");
    // inList gives the list condition as text together with its bound values. The statement starts
    // with those binds, and its text is set only at the end, once the condition and the ordering
    // have been appended.
    const Sql::ListPart named =
        Sql::inList(gcnMain.db(), QStringLiteral("tblWorkorder.WorkorderNo"), workOrders);
    ReportStatement statement{{}, named.binds};
    sql += named.sql;
    // A line is kept only when both Skip and Completed are 0. For a work order with no service
    // lines both are NULL, the whole condition is NULL, and the row is dropped. Such a work order
    // prints nothing.
    sql += QStringLiteral(
        " AND NOT (tblWoServiceUsed.Skip <> 0 OR tblWoServiceUsed.Completed <> 0) ORDER BY ");
    // ECrewNumber is the crew text built above, so the by-crew order is a text order. A unit with
    // crew 0 gets '' and comes first, and crew "10 ..." sorts before crew "2 ...".
    if (byCrew)
        sql += QStringLiteral("ECrewNumber, ");
    // This order keeps each work order's rows together, then each service line with its part lines
    // by PartID, which the page-per-work-order grouping relies on.
    sql += QStringLiteral(
        "tblWorkorder.WorkorderNo, tblWoServiceUsed.NServiceUsedID, tblWoPartUsed.PartID");
    statement.sql = sql;
    return statement;
}

bool ShowWorkorderHistoryReport(const ReportStatement &statement, bool summary)
{
    return runReport(summary ? ReportId::WorkorderHistorySummary : ReportId::WorkorderHistory,
                     statement);
}

ReportStatement workorderHistoryStatement(const QList<qint64> &workOrders, bool summary)
{
    // The list condition is written against tblWOServiceUsedHistory.WorkorderNo, because that is
    // the table the shared statement below filters on.
    const Sql::ListPart named = Sql::inList(
        gcnMain.db(), QStringLiteral("tblWOServiceUsedHistory.WorkorderNo"), workOrders);
    return workorderHistoryStatement(ReportStatement{named.sql, named.binds}, summary);
}

ReportStatement workorderHistoryStatement(const ReportStatement &condition, bool summary)
{
    ReportStatement statement;
    statement.binds = condition.binds;
    // A non-empty condition gets a trailing space because the detail template has "%1ORDER BY"
    // with no space of its own. With an empty condition, nothing at all is inserted.
    const QString where = condition.sql.isEmpty()
                              ? QString()
                              : QStringLiteral("WHERE ") + condition.sql + QLatin1Char(' ');
    if (summary) {
        // Each line's labour spent once and its parts' cost by quantity used summed, then the
        // lines summed per work order.
        statement.sql =
            QStringLiteral(
                "SELECT line.WorkOrderNo AS WorkOrderNo, line.UnitNo AS UnitNo, "
                "SUM(line.CostEstimate) AS SumOfCostEstimate, "
                "SUM(line.PartCost) AS SumOfPrice, line.Description AS Description, "
                "line.EquipmentName AS EquipmentName "
                "FROM (SELECT tblWOServiceUsedHistory.WorkorderNo AS WorkOrderNo, "
                "tblEquipment.UnitNo AS UnitNo, "
                "%2 AS CostEstimate, %3 AS PartCost, "
                "tblCrew.Description AS Description, tblEquipment.EquipmentName AS EquipmentName "
                "FROM (tblWOServiceUsedHistory LEFT JOIN tblEquipment ON "
                "tblWOServiceUsedHistory.EquipmentID = tblEquipment.EquipmentID) "
                "LEFT JOIN tblCrew ON tblWOServiceUsedHistory.CrewID = tblCrew.CrewID "
                "%1) AS line "
                "GROUP BY line.WorkOrderNo, line.UnitNo, line.Description, line.EquipmentName "
                "ORDER BY line.WorkOrderNo")
                .arg(where,
                     PostedWork::laborCost(),
                     QStringLiteral("(SELECT SUM(tblWoPartHistory.QuantityUsed * "
                                    "tblWoPartHistory.Price) FROM tblWoPartHistory "
                                    "WHERE tblWoPartHistory.ServiceusedID = "
                                    "tblWOServiceUsedHistory.ServiceUsedID)"));
        return statement;
    }
    // There is one row per part line, with the service line's columns repeated on each. Two crews
    // are joined: Assigncrew is the unit's crew and ServiceCrew is the line's.
    statement.sql =
        QStringLiteral(
            "SELECT tblWOServiceUsedHistory.WorkorderNo AS WorkOrderNo, tblEquipment.UnitNo AS "
            "UnitNo, "
            "tblEquipment.EquipmentName AS EquipmentName, tblSite.SiteName AS SiteName, "
            "tblLocation.LocationName AS LocationName, "
            "tblEquipmentModel.ItemName AS EquipmentModel, tblEquipmentType.ItemName AS "
            "EquipmentType, "
            "tblEquipmentMake.ItemName AS EquipmentMake, tblCrew.Description AS Assigncrew, "
            "tblWOServiceUsedHistory.ServiceName AS Servicename, "
            "tblWOServiceUsedHistory.ServiceUsedID AS ServiceUSedID, "
            "tblWOServiceUsedHistory.NextScheduleddate AS NextScheduledDate, "
            "tblServiceCrew.Description AS ServiceCrew, "
            "%2 AS CostEstimate, "
            "%4 AS LaborEstimate, "
            "tblWOServiceUsedHistory.StartTime AS StartTime, tblWOServiceUsedHistory.EndTime AS "
            "EndTime, "
            "tblWOServiceUsedHistory.CountValue AS CountValue, "
            "tblWOServiceUsedHistory.CompleteDate AS Completedate, "
            "tblWOServiceUsedHistory.Note AS Note, tblWoPartHistory.PartID AS PartID, "
            "tblWoPartHistory.Description AS Description, "
            "tblWoPartHistory.Price AS Price, tblWoPartHistory.QuantityRequired AS "
            "QuantityRequired, "
            "tblWoPartHistory.QuantityUsed AS QuantityUsed, tblWoPartHistory.QuantityUsed * "
            "tblWoPartHistory.Price AS PartCost, "
            "%3 AS Skip "
            "FROM ((((((((tblWOServiceUsedHistory LEFT JOIN tblEquipment ON "
            "tblWOServiceUsedHistory.EquipmentID = tblEquipment.EquipmentID) "
            "LEFT JOIN tblIndicator AS tblEquipmentType ON tblEquipment.EquipmentType = "
            "tblEquipmentType.ItemID) "
            "LEFT JOIN tblIndicator AS tblEquipmentMake ON tblEquipment.EquipmentMake = "
            "tblEquipmentMake.ItemID) "
            "LEFT JOIN tblIndicator AS tblEquipmentModel ON tblEquipment.EquipmentModel = "
            "tblEquipmentModel.ItemID) "
            "LEFT JOIN tblSite ON tblEquipment.SiteID = tblSite.SiteID) "
            "LEFT JOIN tblLocation ON tblEquipment.LocationID = tblLocation.LocationID) "
            "LEFT JOIN tblWoPartHistory ON tblWOServiceUsedHistory.ServiceUsedID = "
            "tblWoPartHistory.ServiceusedID) "
            "LEFT JOIN tblCrew ON tblEquipment.CrewID = tblCrew.CrewID) "
            "LEFT JOIN tblCrew AS tblServiceCrew ON tblWOServiceUsedHistory.CrewID = "
            "tblServiceCrew.CrewID "
            "%1"
            "ORDER BY tblWOServiceUsedHistory.WorkorderNo, tblWOServiceUsedHistory.ServiceUsedID, "
            "tblWoPartHistory.PartID")
            .arg(where,
                 PostedWork::laborCost(),
                 PostedWork::skippedWord(),
                 PostedWork::laborHours());
    return statement;
}

// --- Part history, suppliers, employees, utilisation, dates ----------------------------------

bool ShowInventoryPartHistorySummary(const ReportFilter &filter)
{
    return runReport(ReportId::InventoryPartHistorySummary, filter);
}

bool ShowInventoryPartHistory(const ReportFilter &filter, const QString &reportName)
{
    // The test is an exact, case-sensitive comparison, as in ShowServiceHistoryTimes. Any other
    // name, including a different case of this one, gives the plain part-history layout.
    const bool byDate = reportName == QLatin1String("rptInventoryPartHistoryCDate");
    return runReport(byDate ? ReportId::InventoryPartHistoryByDate : ReportId::InventoryPartHistory,
                     filter);
}

bool ShowInventoryOrderForUpcommingServicesReport(const ReportFilter &filter)
{
    return runReport(ReportId::InventoryOrderForUpcomingServices, filter);
}

void ShowSupplierReport(const ReportFilter &filter)
{
    // The result is dropped because the procedure returns void. The supplier screen's Print gets
    // no answer about whether the sheet was shown.
    runReport(ReportId::Supplier, filter);
}

void ShowEmployeeReport(const ReportFilter &filter)
{
    runReport(ReportId::Employee, filter);
}

bool ShowEquipmentUtilizationSingle(const ReportFilter &filter,
                                    const QString &dateRange,
                                    const QString &startDate)
{
    // Section 1's lblDateFrom shows dateRange. startDate is placed as-is between double quotes in
    // the text formula="...", which travels with the request as its formula.
    return runReport(ReportId::EquipmentUtilizationSingle,
                     filter,
                     {{1, QStringLiteral("lblDateFrom"), dateRange}},
                     QStringLiteral("formula=\"%1\"").arg(startDate));
}

bool ShowEquipmentUtilization(const ReportFilter &filter, const QString &dateRange)
{
    // This takes the same date label as the single-unit report but no formula, so the formula
    // stays empty.
    return runReport(
        ReportId::EquipmentUtilization, filter, {{1, QStringLiteral("lblDateFrom"), dateRange}});
}

bool ShowEquipmentInspectionReport(const ReportFilter &filter)
{
    return runReport(ReportId::EquipmentInspection, filter);
}

bool ShowEquipmentLicenseReport(const ReportFilter &filter)
{
    return runReport(ReportId::EquipmentLicense, filter);
}

} // namespace ReportPreview
