/*
 * Builds the main window's command table as one flat list in display order, where each entry names
 * its parent menu by object name instead of being nested, and every parent here is listed before
 * its children. The small builders at the top fill in kind, parent, name, caption and shortcut.
 * The constructor loads the list once without handlers; handlers are added afterwards through
 * setHandler, and both setHandler and find look entries up by a linear scan on object name.
 * findAndOpenLoop builds the quick menu's repeated find-then-open action from two callbacks.
 */
#include "shell/maincommands.h"

namespace {

using Kind = MainCommand::Kind;

// A menu has no shortcut and no handler; its children point back to it through their parent field.
MainCommand menu(const char *parent, const char *name, const char *caption)
{
    return {Kind::Menu, QLatin1String(parent), QLatin1String(name), QLatin1String(caption)};
}

// The empty default shortcut text gives an empty QKeySequence, so a command built without one has
// no shortcut.
MainCommand
command(const char *parent, const char *name, const char *caption, const char *shortcut = "")
{
    return {Kind::Command,
            QLatin1String(parent),
            QLatin1String(name),
            QLatin1String(caption),
            QKeySequence(QLatin1String(shortcut))};
}

// A separator still carries an object name, so it can be found but setHandler refuses it.
MainCommand separator(const char *parent, const char *name)
{
    return {Kind::Separator, QLatin1String(parent), QLatin1String(name), QStringLiteral("-")};
}

// Quick-menu entries have no parent, and their object name comes from the index, so index 7 gives
// "lblQuickMenu_7", the name the help handler is installed on.
MainCommand quickMenu(int index, const char *caption)
{
    return {
        Kind::QuickMenu, {}, QStringLiteral("lblQuickMenu_%1").arg(index), QLatin1String(caption)};
}

// The order of insertion is the display order. A top menu is marked by an empty parent and a
// submenu by a parent that is itself a menu, as mnuEquipmentReports is under mnuReports.
QList<MainCommand> menuTree()
{
    QList<MainCommand> t;
    t << menu("", "mnuFile", "&File")
      << command("mnuFile", "mnuCompactDB", "&Compact And Repair Database", "Ctrl+C")
      << command("mnuFile", "mnuExportXml", "&Export To Windows Mobile")
      << command("mnuFile", "mnuImporttXml", "&Import From Windows Mobile")
      << command("mnuFile", "mnuSetup", "&Setup", "Ctrl+A")
      << menu("mnuFile", "munPasswords", "&Passwords")
      << command("munPasswords", "mnuChangePassword", "&Change Password")
      << command("munPasswords", "mnuusrmanagement", "&User Management")
      << command("mnuFile", "mnuUpdateDatabase", "&Update Database")
      << command("mnuFile", "mnumakebackup", "Make a &BackUp")
      << command("mnuFile", "mnurestorebackup", "&Restore a BackUp")
      << command("mnuFile", "mnuExit", "E&xit", "Ctrl+X");

    t << menu("", "mnuWorkOrder", "&Work Order")
      << command("mnuWorkOrder", "mnuRecordWork", "&Record Work", "Ctrl+W")
      << command("mnuWorkOrder", "mnuPrintWO", "&Print W/O", "Ctrl+P");

    t << menu("", "mnuView", "&View")
      << command("mnuView", "mnuViewEqipment", "&Equipment", "Ctrl+E")
      << command("mnuView", "mnuViewService", "&Service", "Ctrl+S")
      << command("mnuView", "mnuViewSupplier", "S&upplier", "Ctrl+U")
      << command("mnuView", "mnuViewEmployee", "E&mployee", "Ctrl+M")
      << command("mnuView", "mnuViewPart", "&Parts", "Ctrl+I");

    t << menu("", "mnuAdd", "&Add") << command("mnuAdd", "mnuAddEquipment", "&Equipment")
      << command("mnuAdd", "mnuAddService", "&Service")
      << command("mnuAdd", "mnuAddSupplier", "S&upplier")
      << command("mnuAdd", "mnuAddEmployee", "E&mployee")
      << command("mnuAdd", "mnuAddPart", "&Part");

    t << menu("", "mnuEquipment", "&Equipment")
      << command("mnuEquipment", "mnuRecordCount", "&Record Count", "Ctrl+Y")
      << command("mnuEquipment", "munInspectiondate", "&Inspection Date Reading")
      << command("mnuEquipment", "munLicenseDate", "&License Renewal Date Reading")
      << command("mnuEquipment", "mnuPrintCount", "&Print Count", "Ctrl+Z");

    t << menu("", "mnuReports", "&Reports")
      << menu("mnuReports", "mnuEquipmentReports", "&Equipment Reports")
      << command("mnuEquipmentReports", "mnuEquipmentList", "Equipment &List")
      << command("mnuEquipmentReports", "mnuEquipmentDetailList", "Equipment De&tail List")
      << command("mnuEquipmentReports", "mnuEquipmentDetails", "Equipment &Details")
      << command("mnuEquipmentReports", "mnuEquipmentCrewHistory", "Equipment &Crew History")
      << command("mnuEquipmentReports", "mnuExpensesOnEquip", "E&xpenses On Equipment")
      << command("mnuEquipmentReports", "mnuEquipmentUtilization", "Equipment &Utilization")
      << command("mnuEquipmentReports", "mnuEquipmentScanHistory", "Equipment &Scan History")
      << command(
             "mnuEquipmentReports", "mnuEquipmentInspectionReport", "Equipment &Inspection Report")
      << command("mnuEquipmentReports", "mnuEquipmentLicenseReport", "Equipment Lic&ense Report")
      << command("mnuEquipmentReports", "mnuWorkorderhistoryReport", "&Work Order History")
      << menu("mnuReports", "mnuServiceReports", "&Service Reports")
      << command("mnuServiceReports", "mnuServiceHistory", "Service &History $")
      << command("mnuServiceReports", "mnuServiceByUnitno", "Services By &Equipment Name")
      << command("mnuServiceReports", "mnuServiceList", "&List Of Services")
      << command("mnuServiceReports", "mnuServicesHistoryTimes", "Services History &Times")
      << menu("mnuReports", "mnuInventoryReports", "&Inventory Reports")
      << command("mnuInventoryReports", "mnuInventoryReport", "Inventory &Report")
      << command("mnuInventoryReports", "mnuInventoryReorder", "Inventory Re&order")
      << command("mnuInventoryReports",
                 "mnuInventoryOrderUpcommingServices",
                 "Inventory Order For &Upcoming Services")
      << command("mnuInventoryReports", "mnuInventoryPartUsage", "Inventory &Part Usage")
      << command("mnuInventoryReports", "mnuInventoryPartHistory", "Inventory Part &History")
      << command("mnuReports", "mnuErrorReport", "Error &Report")
      << separator("mnuReports", "mnuReportDash")
      << menu("mnuReports", "mnuCustomReport", "&Custom Reports")
      << command("mnuCustomReport", "mnuNewReport", "Create &New Report")
      << command("mnuCustomReport", "mnuViewUserReport", "&View Custom Report")
      << separator("mnuCustomReport", "mnuReportDash2")
      << command("mnuCustomReport", "mnuModifyReport", "&Modify Reports");

    t << menu("", "mnuHelp", "&Help") << command("mnuHelp", "mnuHarvenlodeHelp", "Harvenlode &Help")
      << command("mnuHelp", "mnuHarvenlodeOnline", "Harvenlode &Online")
      << command("mnuHelp", "mnuQickStart", "&Quick Start Manual")
      << command("mnuHelp", "mnuContactUs", "&Contact Us")
      << command("mnuHelp", "mnuCheckForUpdates", "Check For &Updates")
      << command("mnuHelp", "mnuAboutHarvenlode", "&About Harvenlode");

    // The entry is hidden, not removed, so find and setHandler still reach it.
    for (MainCommand &entry : t) {
        // The landscape equipment list stays in the tree but is never offered.
        if (entry.objectName == QLatin1String("mnuEquipmentDetailList"))
            entry.visible = false;
    }

    // The quick menu is appended after the whole tree, with indices 0 to 7 in side-bar order. "&&"
    // in the last caption shows a single ampersand.
    t << quickMenu(0, "Work Orders") << quickMenu(1, "Equipment") << quickMenu(2, "Services")
      << quickMenu(3, "Suppliers") << quickMenu(4, "Employees") << quickMenu(5, "Part Inventory")
      << quickMenu(6, "Reports") << quickMenu(7, "Help && Support");
    return t;
}

} // namespace

MainCommandTable::MainCommandTable()
    : m_entries(menuTree())
{
}

// Returns the first entry with that name, as a pointer into m_entries, or null when the name is
// absent.
const MainCommand *MainCommandTable::find(const QString &objectName) const
{
    for (const MainCommand &entry : m_entries) {
        if (entry.objectName == objectName)
            return &entry;
    }
    return nullptr;
}

// The first entry with the name decides the result. If it is a menu or separator, the call fails
// there without looking further. A second call on the same command replaces the earlier handler.
bool MainCommandTable::setHandler(const QString &objectName, std::function<void()> handler)
{
    for (MainCommand &entry : m_entries) {
        if (entry.objectName == objectName) {
            if (entry.kind != Kind::Command && entry.kind != Kind::QuickMenu)
                return false;
            entry.handler = std::move(handler);
            return true;
        }
    }
    return false;
}

// For example, key starts empty, so find("") returns "E12". open("E12") returns "E13" if the
// screen ended on another record, and find("E13") then preselects it. A blank or all-space answer
// ends the loop.
std::function<void()> findAndOpenLoop(RecordFinder find, RecordOpener open)
{
    // The callbacks are moved into the returned function, which owns them. Because key is declared
    // inside it, every run starts with nothing preselected.
    return [find = std::move(find), open = std::move(open)] {
        QString key;
        for (;;) {
            const QString chosen = find(key);
            if (chosen.trimmed().isEmpty())
                return;
            key = open(chosen);
        }
    };
}
