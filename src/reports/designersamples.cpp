/*
 * Maps a shipped layout's file name to the statement its report procedure would read, for the
 * designer's sample rows. Each Sample pairs a name with a function that builds the statement only
 * when it is asked for. Most of these functions run a Show… procedure with an empty ReportFilter
 * under captureReportRequest; a few build the statement directly. QueryString walks the list and
 * returns the first exact match.
 */
#include "reports/designersamples.h"

#include "reports/reportprocedures.h"

#include <functional>

using namespace ReportPreview;

namespace {

struct Sample
{
    const char *fileName;
    std::function<ReportStatement()> statement;
};

// The statement a procedure hands to runReportRequest, without running it.
ReportStatement readBy(const std::function<void()> &procedure)
{
    // When the captured request carries no statement, the empty statement comes back, as it does
    // for an unknown name.
    const ReportRequest request = captureReportRequest(procedure);
    return request.statement ? request.statement.value() : ReportStatement{};
}

std::function<ReportStatement()> unfiltered(bool (*procedure)(const ReportFilter &))
{
    // The procedure pointer is captured by value in both lambdas, so the function stays usable
    // after unfiltered returns.
    return [procedure] {
        return readBy([procedure] { procedure(ReportFilter()); });
    };
}

// In the order they are compared.
const QList<Sample> &samples()
{
    // Built once, on first use.
    static const QList<Sample> list{
        {"rptEmployeeReport.rpt",
         [] {
             return readBy([] { ShowEmployeeReport(ReportFilter()); });
         }},
        {"rptEquipmentCount.rpt",
         [] {
             return countSheetStatement(5);
         }},
        {"rptEquipmentCrewHistory.rpt", unfiltered(ShowEquipmentCrewHistory)},
        {"rptEquipmentDetail.rpt", unfiltered(ShowEquipmentDetailReport)},
        {"rptEquipmentExpense.rpt", unfiltered(ShowEquipmentExpense)},
        {"rptEquipmentList.rpt", unfiltered(ShowEquipmentListDetail)},
        {"rptEquipmentServices.rpt", unfiltered(ShowEquipmentServices)},
        {"rptErrorReport.rpt",
         [] {
             return errorListStatement();
         }},
        {"rptInventoryOrder_UpCommingServices.rpt",
         unfiltered(ShowInventoryOrderForUpcommingServicesReport)},
        {"rptInventoryPartHistory.rpt",
         [] {
             return readBy([] {
                 // One procedure serves two layouts; its second argument chooses the layout, and
                 // so the statement.
                 ShowInventoryPartHistory(ReportFilter(),
                                          QStringLiteral("rptInventoryPartHistory"));
             });
         }},
        {"rptInventoryPartHistoryCDate.rpt",
         [] {
             return readBy([] {
                 ShowInventoryPartHistory(ReportFilter(),
                                          QStringLiteral("rptInventoryPartHistoryCDate"));
             });
         }},
        {"rptInventoryPartUsage.rpt", unfiltered(ShowInventoryPartUsage)},
        {"rptInventoryReorderReport.rpt",
         [] {
             return readBy([] { ShowInventoryReOrderReport(ReportFilter()); });
         }},
        {"rptInventoryReport.rpt", unfiltered(ShowInventoryReport)},
        {"rptServiceHistory.rpt", unfiltered(ShowServiceHistory)},
        {"rptServiceHistoryTimes.rpt",
         [] {
             return readBy([] {
                 ShowServiceHistoryTimes(ReportFilter(), QStringLiteral("rptServiceHistoryTimes"));
             });
         }},
        {"rptServiceHistoryTimesCDate.rpt",
         [] {
             return readBy([] {
                 ShowServiceHistoryTimes(ReportFilter(),
                                         QStringLiteral("rptServiceHistoryTimesCDate"));
             });
         }},
        {"rptServiceList.rpt",
         [] {
             return readBy([] { ShowServiceList(); });
         }},
        {"rptSupplierReport.rpt",
         [] {
             return readBy([] { ShowSupplierReport(ReportFilter()); });
         }},
        // The shipped work-order layout's own name, so that its sample reaches it.
        {"rptWorkorder.rpt",
         [] {
             return workorderPrintStatement({});
         }},
        {"rptWorkOrderByCrew.rpt",
         [] {
             return workorderPrintStatement({}, true);
         }},
    };
    return list;
}

} // namespace

ReportStatement QueryString(const QString &reportFileName)
{
    for (const Sample &sample : samples()) {
        // Compared as typed; a name differing only in letter case gets no sample.
        if (reportFileName == QLatin1String(sample.fileName))
            return sample.statement();
    }
    return {};
}
