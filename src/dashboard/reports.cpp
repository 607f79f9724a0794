/*
 * Holds the dashboard's fixed table of reports and opens a report only when the user holds its
 * right. OpenReport looks up the report's entry by name and passes it, with the report's right, to
 * runWithReportRight, which checks the right first and then runs the entry.
 */
#include "dashboard/reports.h"

#include "admin/userrights.h"
#include "core/prompter.h"
#include "dashboard/entries.h"

const std::array<Report, kReportCount> &reportTable()
{
    // Built once, on first call. Each row gives the group, the caption, the right as a pointer to
    // a bool member of UserRights, the menu command names, and the entry name for dashboardEntry;
    // the rows of one group stay together, in navigator order.
    static const std::array<Report, kReportCount> reports{{
        {"Equipment Reports",
         "Equipment List",
         &UserRights::EqList,
         {"mnuEquipmentList"},
         "ShowEquipmentList"},
        {"Equipment Reports",
         "Equipment Details",
         &UserRights::EqDetail,
         {"mnuEquipmentDetails"},
         "ShowEquipmentDetails"},
        {"Equipment Reports",
         "Equipment Count Sheet",
         &UserRights::EqCountSheet,
         {"mnuPrintCount", "mnuRecordCount"},
         "ShowEquipmentCountReport"},
        {"Equipment Reports",
         "Expense On Equipment",
         &UserRights::ExpOnEq,
         {"mnuExpensesOnEquip"},
         "ShowEquipmentExpense"},
        {"Equipment Reports",
         "Equipment Crew History",
         &UserRights::EqCrewHistory,
         {"mnuEquipmentCrewHistory"},
         "ShowEquipmentCrewHistory"},
        {"Equipment Reports",
         "Equipment Utilization",
         &UserRights::EqUtilization,
         {"mnuEquipmentUtilization"},
         "ShowEqUtilization"},
        {"Equipment Reports",
         "Equipment Scan History",
         &UserRights::EqScanHistory,
         {"mnuEquipmentScanHistory"},
         "ShowScanHistory"},
        {"Equipment Reports",
         "Inspection Date Reading",
         &UserRights::InspDatReading,
         {"munInspectiondate", "mnuEquipmentInspectionReport"},
         "ShowInspectionDateReading"},
        {"Equipment Reports",
         "License Renewal Date Reading",
         &UserRights::LicRenDateReading,
         {"munLicenseDate", "mnuEquipmentLicenseReport"},
         "ShowLicenseDateReading"},
        {"Equipment Reports",
         "Work Order History",
         &UserRights::WOHistory,
         {"mnuWorkorderhistoryReport"},
         "ShowWorkOrderHistory"},
        {"Service Reports",
         "Service Lists",
         &UserRights::SerList,
         {"mnuServiceList"},
         "ShowServiceList"},
        {"Service Reports",
         "Services By Equipment Name",
         &UserRights::SerEqName,
         {"mnuServiceByUnitno"},
         "ShowEquipmentServices"},
        {"Service Reports",
         "Service History $",
         &UserRights::SerHistory,
         {"mnuServiceHistory"},
         "ShowServiceHistory"},
        {"Service Reports",
         "Services History Times",
         &UserRights::SerHistoryTime,
         {"mnuServicesHistoryTimes"},
         "ShowServiceHistoryTimes"},
        {"Inventory Reports",
         "Inventory Report",
         &UserRights::InvReport,
         {"mnuInventoryReport"},
         "ShowInventryDetails"},
        {"Inventory Reports",
         "Inventory Reorder Report",
         &UserRights::InvReorderReport,
         {"mnuInventoryReorder"},
         "ShowInventoryReorder"},
        {"Inventory Reports",
         "Inventory Order For Upcoming Services",
         &UserRights::InvOrUpSer,
         {"mnuInventoryOrderUpcommingServices"},
         "ShowInventoryOrderUpCommingServices"},
        {"Inventory Reports",
         "Inventory Part Usage",
         &UserRights::InvPartUsage,
         {"mnuInventoryPartUsage"},
         "ShowInventoryPartUsage"},
        {"Inventory Reports",
         "Inventory Part History",
         &UserRights::InvPartHistory,
         {"mnuInventoryPartHistory"},
         "ShowInventoryPartHistory"},
    }};
    return reports;
}

const Report *findReport(const QString &caption)
{
    for (const Report &r : reportTable()) {
        // Exact comparison, letter case included; the first row with the caption is returned, as a
        // pointer into the static table, which stays valid.
        if (caption == QLatin1String(r.caption))
            return &r;
    }
    return nullptr;
}

bool runWithReportRight(bool UserRights::*right, const std::function<void()> &task)
{
    // A null member pointer needs no right; otherwise the flag is read from gUserRights. Lacking
    // it, the user is told and false is returned before the task is even checked.
    if (right && !(gUserRights.*right)) {
        prompter().inform(QLatin1String(kNoReportRightsMessage));
        return false;
    }
    // An empty task, such as an entry not installed, opens nothing and tells the user nothing.
    if (!task)
        return false;
    task();
    return true;
}

bool OpenReport(const Report &report)
{
    // An entry name that was never installed gives an empty function here, so a user with the
    // right gets false and no message.
    return runWithReportRight(report.right, dashboardEntry(QLatin1String(report.entry)));
}
