#pragma once

#include "reports/reportfilter.h"
#include "reports/reportprocedure.h"

#include <QHash>
#include <QString>
#include <span>

// What the report procedures share to build their statements (internal to src/reports).
namespace ReportStatements {

// Statement tables by the name the statement uses for them (alias -> table).
using Tables = QHash<QString, QString>;

// The reports of the catalogue, one definition row each (reportcatalogue.cpp). A procedure with
// two layouts or two statements has a row for each.
enum class ReportId {
    ScanHistory,
    EquipmentDetail,
    EquipmentCount,
    EquipmentExpense,
    EquipmentList,
    EquipmentListSiteWise,
    EquipmentListLandScape,
    EquipmentListCrewWise,
    EquipmentListVersion4,
    EquipmentListVersion5,
    EquipmentListVersion6,
    EquipmentServices,
    InventoryPartUsage,
    InventoryReorderOnHand,
    InventoryReorderLessWorkOrders,
    InventoryReport,
    ServiceHistory,
    ServiceHistoryCrewWise,
    ServiceHistorySiteWise,
    ServiceHistoryTimes,
    ServiceHistoryTimesByDate,
    ServiceList,
    EquipmentCrewHistory,
    ErrorList,
    Workorder,
    WorkorderByCrew,
    WorkorderHistory,
    WorkorderHistorySummary,
    InventoryPartHistorySummary,
    InventoryPartHistory,
    InventoryPartHistoryByDate,
    InventoryOrderForUpcomingServices,
    Supplier,
    Employee,
    EquipmentUtilizationSingle,
    EquipmentUtilization,
    EquipmentInspection,
    EquipmentLicense,
};

// What a report says and returns when it finds no rows: "No records met the conditions..." or
// "No records found.", and false or true.
enum class NoRows { MetFalse, MetTrue, FoundFalse, FoundTrue };

// A statement cut where its filter goes: the filter's clause stands between head and tail.
struct StatementParts
{
    QString head;
    QString tail;
    // The head a filter's clause follows, where a filter reads better another way; empty: head.
    QString filteredHead = {};

    const QString &headBeforeFilter() const { return filteredHead.isEmpty() ? head : filteredHead; }
};

// One report of the catalogue: all its procedure hands to runReportRequest but the filter and the
// texts that depend on the call.
struct ReportDefinition
{
    ReportId id;
    const char *procedure; // its name for HandleError
    const char *file;      // its layout
    int companySection;    // the section holding lblCompanyName
    const char *question;  // "Incorrect filter. Show all <question>?"; nullptr: an error report
    NoRows noRows;
    ReportFilter::Form form; // where the filter's clause goes (And: the head holds a condition)
    // What the filter may name: the aliases in scope where its clause goes, "alias" for a table
    // under its own name, "alias=table" otherwise; empty for a report that takes no filter.
    const char *tables;
    // The statement; nullptr for a report that is handed a whole statement.
    StatementParts (*statement)();
    // The rerun after Yes to the question; nullptr: head and tail without the filter.
    QString (*showAll)() = nullptr;
};

// Every row of the catalogue.
std::span<const ReportDefinition> reportDefinitions();
const ReportDefinition &reportDefinition(ReportId id);
// A row's filter tables as a map.
Tables tablesOf(const ReportDefinition &definition);

// The request of a report with the filter placed in its statement (a filter the tables refuse
// is the statement's error), or with a whole statement.
ReportRequest reportRequest(ReportId id, const ReportFilter &filter = ReportFilter());
ReportRequest reportRequest(ReportId id, const ReportStatement &statement);

// The one runner of the catalogue's procedures: the request, its further texts, runReportRequest.
bool runReport(ReportId id,
               const ReportFilter &filter = ReportFilter(),
               const QList<ReportText> &texts = {},
               const QString &formula = {});
bool runReport(ReportId id, const ReportStatement &statement);

// The crew as printed: its number, the separator and its description when `crewId` is not 0,
// else an empty text (NULL when the crew row is missing).
QString crewText(const QString &crewId, const QString &crewTable, const QString &separator);

// Hours and minutes of an "HH:mm" text expression; NULL for an empty or malformed one.
QString hoursOf(const QString &time);
QString minutesOf(const QString &time);

// An expression as a floating-point number, so that a division does not truncate.
QString real(const QString &expression);

// A unit's beginning mileage; the 0 the equipment screen stores while none was typed is none.
constexpr const char *kBeginningMileage = "NULLIF(tblEquipment.BeginingHub, 0)";

} // namespace ReportStatements
