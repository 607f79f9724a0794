#pragma once

#include "reports/reportfilter.h"
#include "reports/reportprocedure.h"

#include <QList>

// The report procedures of the preview window. Each returns whether the report was shown; see
// docs/reports.md for their layouts, statements, messages and the tables their filters may name.
namespace ReportPreview {

// --- Units and parts -------------------------------------------------------------------------

// The scan history of a whole statement (columns EquipmentName, UnitNo, ScanTime1).
bool ShowScanHistory(const ReportStatement &statement);
// The detail sheet of the units the filter lets through (the equipment screen: its unit's
// tblEquipment.EquipmentID), with the ten user-defined captions.
bool ShowEquipmentDetailReport(const ReportFilter &filter);
// The meter count sheet: the latest reading of each meter kind of every active unit with a meter
// service not on a work order, older than COUNT_READING_DELAY days before now.
bool ShowEquipmentCountReport();
// The count sheet's statement for readings older than `delayDays` days before now.
ReportStatement countSheetStatement(int delayDays);
// Labour, parts and time of the posted work per unit.
bool ShowEquipmentExpense(const ReportFilter &filter);

// The equipment list in its seven layouts; Version6 takes a Having filter.
bool ShowEquipmentListDetail(const ReportFilter &filter);
bool ShowEquipmentListDetailSiteWise(const ReportFilter &filter);
bool ShowEquipmentListLandScapeDetail(const ReportFilter &filter);
bool ShowEquipmentListCrewWise(const ReportFilter &filter);
bool ShowEquipmentListVersion4(const ReportFilter &filter);
bool ShowEquipmentListVersion5(const ReportFilter &filter);
bool ShowEquipmentListVersion6(const ReportFilter &filter);
// What ShowEquipmentListDetail runs (its statement for the benchmark).
ReportRequest equipmentListRequest(const ReportFilter &filter);

// The services attached to units.
bool ShowEquipmentServices(const ReportFilter &filter);
// The parts the attached services need.
bool ShowInventoryPartUsage(const ReportFilter &filter);
// Which stock the reorder list compares with the minimum: the stock on hand, or also what the
// open work orders will take from it.
enum class ReorderStock { OnHand, LessWorkOrders };
// Active tracked parts below their minimum, further filtered (And form).
bool ShowInventoryReOrderReport(const ReportFilter &filter,
                                ReorderStock stock = ReorderStock::OnHand);
// Tracked parts (And form), by part number.
bool ShowInventoryReport(const ReportFilter &filter);

// --- Services, work orders, errors -----------------------------------------------------------

// Posted service lines, one row per line with its parts' cost; plain, by crew, by site.
bool ShowServiceHistory(const ReportFilter &filter);
bool ShowServiceHistoryCrewWise(const ReportFilter &filter);
bool ShowServiceHistorySiteWise(const ReportFilter &filter);
// Posted lines with their times; `reportName` "rptServiceHistoryTimesCDate" (exact case) lists by
// unit name, anything else by service name.
bool ShowServiceHistoryTimes(const ReportFilter &filter, const QString &reportName);
// The service library. True also without rows.
bool ShowServiceList();
// The crew changes of units.
bool ShowEquipmentCrewHistory(const ReportFilter &filter);
// The error log, with the system's facts in its header; only the shipped layout.
void ShowErrorList();
// Its statement.
ReportStatement errorListStatement();

// A user's own report file at `path` (as the report list gives it), on the rows of its stored
// query, which runs only as one read-only query on a read-only connection (ReadOnlyQuery,
// through the busy window with Cancel); a layout without a query is shown as it is. No company
// name is set. A query refused, stopped at its bounds or cancelled is told in a plain message;
// a file or query that cannot be used otherwise goes to the error report.
void ShowUserDefinedReport(const QString &path);

// The work orders of a whole statement (workorderPrintStatement), grouped a page per work order;
// `groupWo` 1 prints them grouped by crew. True also when the statement finds no rows.
bool ShowWorkorderReport(const ReportStatement &statement, int groupWo);
// The work-order screen's print statement for these work orders: one row per part line of each
// open service line (one with empty part columns for a line without parts), ordered by work
// order (by the unit's crew first for the by-crew layout).
ReportStatement workorderPrintStatement(const QList<qint64> &workOrders, bool byCrew = false);

// Posted work orders of a whole statement: the detail layout, or the summary. True also without
// rows.
bool ShowWorkorderHistoryReport(const ReportStatement &statement, bool summary = false);
// The posted lines of these work orders with their part lines (detail), or one row per work
// order with its labour and its parts' cost, each line's labour counted once (summary).
ReportStatement workorderHistoryStatement(const QList<qint64> &workOrders, bool summary);
// The same for the posted lines a condition of the program's own selects (text with ? for its
// bound values, on tblWOServiceUsedHistory and tblEquipment); an empty condition selects every
// line.
ReportStatement workorderHistoryStatement(const ReportStatement &condition, bool summary);

// --- Part history, suppliers, employees, utilisation, dates ----------------------------------

// Parts used in posted work, summed per part.
bool ShowInventoryPartHistorySummary(const ReportFilter &filter);
// Posted part lines; `reportName` "rptInventoryPartHistoryCDate" (exact case) for the date layout.
bool ShowInventoryPartHistory(const ReportFilter &filter, const QString &reportName);
// Parts the attached services need, per part and supplier, with the stock on hand.
bool ShowInventoryOrderForUpcommingServicesReport(const ReportFilter &filter);
// The supplier and employee sheets (the screens' Print: one supplier, one employee).
void ShowSupplierReport(const ReportFilter &filter);
void ShowEmployeeReport(const ReportFilter &filter);
// One unit's readings with the rise since the reading before of the same meter kind.
bool ShowEquipmentUtilizationSingle(const ReportFilter &filter,
                                    const QString &dateRange,
                                    const QString &startDate);
// Hour-meter use per unit (And form).
bool ShowEquipmentUtilization(const ReportFilter &filter, const QString &dateRange);
// The units' inspection and licence-renewal dates. True also without rows.
bool ShowEquipmentInspectionReport(const ReportFilter &filter);
bool ShowEquipmentLicenseReport(const ReportFilter &filter);

} // namespace ReportPreview
