/*
 * Connects the program's modules. programCommands fills a MainCommandTable that maps the main
 * window's menu items and quick-menu labels to calls that open other modules' screens.
 * installProgramScreens registers callbacks in the seams those screens consult: dashboard entries,
 * record Q-Find and Print buttons, quick-find Add New entries and prompts. File-local helpers (the
 * three table finders, addPart, showServiceLibrary, showModal) are shared by both paths, so a menu
 * item and a dashboard entry for the same task reach one function. main calls
 * installProgramScreens before start-up and programCommands when it builds the main window.
 */
#include "app/programwiring.h"

#include "admin/frmbackup.h"
#include "admin/frmchangepassword.h"
#include "admin/frmrestore.h"
#include "admin/frmusermanagement.h"
#include "dashboard/entries.h"
#include "equipment/equipmentlistpages.h"
#include "equipment/frmequipment.h"
#include "finders/frmassigncrew.h"
#include "finders/frmpartquickfind.h"
#include "finders/frmquickfind.h"
#include "handheld/frmexportxml.h"
#include "handheld/handheldimport.h"
#include "masterdata/masterdataentry.h"
#include "masterdata/recordscreen.h"
#include "parts/frminventrycheckin.h"
#include "parts/frmpart.h"
#include "records/clsservicesmanager.h"
#include "reportfilters/frmdaterollforward.h"
#include "reportfilters/frmfilterdialogs.h"
#include "reportfilters/frmfilterscreen.h"
#include "reports/frmreportmodify.h"
#include "reports/frmreportpreview.h"
#include "reports/frmuserdefinedreports.h"
#include "reports/reportprocedures.h"
#include "services/frmcountreading.h"
#include "services/frmequipmentreading.h"
#include "services/frmservicedateconfirmation.h"
#include "services/frmservices.h"
#include "services/frmservicesmanager.h"
#include "shell/frmmainscreen.h"
#include "shell/frmsetup.h"
#include "shell/windowcommands.h"
#include "workorders/frmworkorder.h"
#include "workorders/posting.h"

#include <QApplication>

namespace {

// A dialog that works on its own, shown modally over the main window.
template <typename Dialog> void showModal()
{
    // The dialog lives on the stack with the active window as its parent, so it is destroyed as
    // soon as exec returns.
    Dialog dialog(QApplication::activeWindow());
    dialog.exec();
}

// The three table finders differ only in table, caption and key column; the key passed in goes as
// the last field, and the finder's text result is returned unchanged.
QString findSupplier(const QString &key)
{
    return frmQuickFind::ShowQuickFind({QStringLiteral("tblSupplier"),
                                        QStringLiteral("Supplier Name"),
                                        QStringLiteral("Name"),
                                        {},
                                        false,
                                        key});
}

QString findEquipment(const QString &key)
{
    return frmQuickFind::ShowQuickFind({QStringLiteral("tblEquipment"),
                                        QStringLiteral("Unit No"),
                                        QStringLiteral("UnitNo"),
                                        {},
                                        false,
                                        key});
}

QString findEmployee(const QString &key)
{
    return frmQuickFind::ShowQuickFind({QStringLiteral("tblEmployee"),
                                        QStringLiteral("Employee Number"),
                                        QStringLiteral("EmployeeID"),
                                        {},
                                        false,
                                        key});
}

// The part screen opened to add a part (menus, task bar, quick find).
void addPart()
{
    // One function serves the Add Part menu, the dashboard's ShowNewPart entry and the quick
    // find's Add New for tblPart.
    frmPart::showPartDetail(QStringLiteral("A"), QStringLiteral("0"));
}

// The record screens' Q-Find buttons and the quick find's Add New.
void installRecordFinders()
{
    // A null key becomes an empty string; any other key goes through toString, so 42 gives "42".
    const auto keyText = [](const QVariant &key) {
        return key.isNull() ? QString() : key.toString();
    };
    // Keyed by record-screen name; the part screen uses its own quick find rather than a table
    // finder.
    installRecordQuickFind(QStringLiteral("frmSupplier"),
                           [keyText](const QVariant &key) { return findSupplier(keyText(key)); });
    installRecordQuickFind(QStringLiteral("frmEmployee"),
                           [keyText](const QVariant &key) { return findEmployee(keyText(key)); });
    installRecordQuickFind(QStringLiteral("frmEquipment"),
                           [keyText](const QVariant &key) { return findEquipment(keyText(key)); });
    installRecordQuickFind(QStringLiteral("frmPart"), [keyText](const QVariant &key) {
        return frmPartQuickFind::ShowQuickFind(keyText(key));
    });
    // Add New entries are keyed by the table a finder searches; the supplier call passes the
    // integer 0, while the employee call passes the text "0".
    setQuickFindAddEntry(QStringLiteral("tblPart"), addPart);
    setQuickFindAddEntry(QStringLiteral("tblSupplier"),
                         [] { ShowSupplierDetail(QStringLiteral("A"), 0); });
    setQuickFindAddEntry(QStringLiteral("tblEquipment"),
                         [] { frmEquipment::ShowEquipmentDetail(QStringLiteral("A")); });
    setQuickFindAddEntry(QStringLiteral("tblEmployee"),
                         [] { ShowEmployeeDetail(QStringLiteral("A"), QStringLiteral("0")); });
}

// The service library: browse, add and delete services, each opened in the service screen.
void showServiceLibrary()
{
    QString id = QStringLiteral("Select");
    qint32 unit = 0;
    QString kind = QStringLiteral("SL");
    // Whatever the call leaves in these locals is not read afterwards.
    frmServicesManager::ShowServiceManager(id, unit, kind);
}

// The reports reached without a filter dialog: the navigator's and menus' entries, the record
// screens' Print buttons.
void installReports()
{
    using namespace ReportPreview;
    // Entry names are the strings the dashboard looks up; ShowErrorList is registered as the
    // function itself, and the others through lambdas.
    setDashboardEntry(QStringLiteral("ShowEquipmentCountReport"),
                      [] { ShowEquipmentCountReport(); });
    setDashboardEntry(QStringLiteral("ShowServiceList"), [] { ShowServiceList(); });
    setDashboardEntry(QStringLiteral("ShowErrorList"), ShowErrorList);
    // Print passes the record's key, which becomes an equality filter on the table's ID column;
    // supplier and equipment keys compare as integers, and the employee key uses the default kind.
    installRecordReport(QStringLiteral("frmSupplier"), [](const QVariant &key) {
        ShowSupplierReport(ReportFilter().equals(
            QStringLiteral("tblSupplier.SupplierID"), key, ReportFilter::Kind::Integer));
    });
    installRecordReport(QStringLiteral("frmEmployee"), [](const QVariant &key) {
        ShowEmployeeReport(ReportFilter().equals(QStringLiteral("tblEmployee.EmployeeID"), key));
    });
    installRecordReport(QStringLiteral("frmEquipment"), [](const QVariant &key) {
        ShowEquipmentDetailReport(ReportFilter().equals(
            QStringLiteral("tblEquipment.EquipmentID"), key, ReportFilter::Kind::Integer));
    });
}

// The reports asked for in the report filter dialog: the navigator's and menus' entries, and the
// part screen's Reorder.
void installFilterDialogs()
{
    for (const FilterEntry &e : filterEntries()) {
        // The report is copied into each lambda, so every entry keeps its own value after the loop
        // moves on.
        const FilterReport report = e.report;
        setDashboardEntry(QLatin1String(e.entry),
                          [report] { frmFilterScreen::ShowFilterScreen(report); });
    }
    // The part screen's Print ignores the key and always opens the reorder filter.
    installRecordReport(QStringLiteral("frmPart"), [](const QVariant &) {
        frmFilterScreen::ShowFilterScreen(FilterReport::InventoryReorder);
    });
    // These reports open their own dialogs instead of going through filterEntries.
    setDashboardEntry(QStringLiteral("ShowEquipmentList"),
                      [] { frmEquipmentListReport::ShowEquipmentList(); });
    setDashboardEntry(QStringLiteral("ShowEqUtilization"),
                      &frmEquipmentUtilization::ShowEqUtilization);
    setDashboardEntry(QStringLiteral("ShowServiceHistory"), &frmServiceHistory::ShowServiceHistory);
    setDashboardEntry(QStringLiteral("ShowScanHistory"), &frmScanHistory::ShowScanHistory);
    setDashboardEntry(QStringLiteral("ShowWorkOrderHistory"),
                      &frmWorkorderhistoryReport::ShowWorkOrderHistory);
}

// The dashboard's crew re-assignment: a unit from the quick find, then the dialog for it.
void reassignCrew()
{
    // Starts the equipment finder with no key, unlike findEquipment, which passes one.
    const QString unit = frmQuickFind::ShowQuickFind({QStringLiteral("tblEquipment"),
                                                      QStringLiteral("Unit No"),
                                                      QStringLiteral("UnitNo"),
                                                      {},
                                                      false,
                                                      {}});
    // A blank or spaces-only choice ends here; otherwise the trimmed text is read as the unit
    // number, so " 17 " opens the dialog for unit 17.
    if (!unit.trimmed().isEmpty())
        frmAssignCrew::ShowAssignCrewForm(unit.trimmed().toInt());
}

} // namespace

// The main window's commands that open the screens of other modules.
MainCommandTable programCommands()
{
    MainCommandTable commands;
    // Handlers are keyed by the name of the main window's menu item or quick-menu label.
    commands.setHandler(QStringLiteral("mnuChangePassword"),
                        [] { frmChangePassword::ShowChangePassword(); });
    commands.setHandler(QStringLiteral("mnuusrmanagement"),
                        [] { frmUserManageMent::ShowUserDetail(); });
    commands.setHandler(QStringLiteral("mnumakebackup"), showModal<frmbackup>);
    commands.setHandler(QStringLiteral("mnurestorebackup"), showModal<frmRestore>);
    // findAndOpenLoop joins a finder to an opener that returns text; the supplier and equipment
    // openers turn their numeric result into text with QString::number.
    commands.setHandler(QStringLiteral("lblQuickMenu_4"),
                        findAndOpenLoop(findEmployee, [](const QString &key) {
                            return ShowEmployeeDetail(QStringLiteral("B"), key);
                        }));
    commands.setHandler(
        QStringLiteral("lblQuickMenu_3"), findAndOpenLoop(findSupplier, [](const QString &key) {
            // The chosen key is converted to the supplier's integer ID, so "12" opens supplier 12.
            return QString::number(ShowSupplierDetail(QStringLiteral("B"), key.toInt()));
        }));
    // View menus pass an empty mode, Add menus pass "A", and the find-and-open paths pass "B".
    commands.setHandler(QStringLiteral("mnuViewSupplier"), [] { ShowSupplierDetail({}, 0); });
    commands.setHandler(QStringLiteral("mnuAddSupplier"),
                        [] { ShowSupplierDetail(QStringLiteral("A"), 0); });
    commands.setHandler(QStringLiteral("mnuViewEmployee"), [] { ShowEmployeeDetail({}); });
    commands.setHandler(QStringLiteral("mnuViewEqipment"),
                        [] { frmEquipment::ShowEquipmentDetail({}); });
    commands.setHandler(QStringLiteral("mnuAddEquipment"),
                        [] { frmEquipment::ShowEquipmentDetail(QStringLiteral("A")); });
    commands.setHandler(QStringLiteral("mnuViewService"), showServiceLibrary);
    // The same modal reading dialog as the dashboard's ShowEquipmentReading entry.
    commands.setHandler(QStringLiteral("mnuRecordCount"), showModal<frmEquipmentReading>);
    // The Services menu and quick-menu label 2 open the same library.
    commands.setHandler(QStringLiteral("lblQuickMenu_2"), showServiceLibrary);
    commands.setHandler(QStringLiteral("mnuAddService"),
                        [] { frmServices::ShowServicesDetail(QStringLiteral("A")); });
    commands.setHandler(
        QStringLiteral("lblQuickMenu_1"), findAndOpenLoop(findEquipment, [](const QString &key) {
            return QString::number(
                frmEquipment::ShowEquipmentDetail(QStringLiteral("B"), key.toInt()));
        }));
    // The work-order screen on its print page.
    const auto printWorkOrders = [] {
        // Shared by the Print Work Orders menu and quick-menu label 0; both pass an empty
        // argument.
        frmWorkorder::OpenPrintWorkorder({});
    };
    commands.setHandler(QStringLiteral("mnuPrintWO"), printWorkOrders);
    commands.setHandler(QStringLiteral("lblQuickMenu_0"), printWorkOrders);
    // The work-order screen on its record page.
    commands.setHandler(QStringLiteral("mnuRecordWork"),
                        [] { frmWorkorder::OpenCompleteWorkorder(0); });
    // Viewing parts uses mode "B" with key "0", the same call the part finder's opener makes with
    // a chosen key.
    commands.setHandler(QStringLiteral("mnuViewPart"),
                        [] { frmPart::showPartDetail(QStringLiteral("B"), QStringLiteral("0")); });
    commands.setHandler(QStringLiteral("mnuAddPart"), addPart);
    // The part quick find already takes a key, so it is passed directly as the finder.
    commands.setHandler(QStringLiteral("lblQuickMenu_5"),
                        findAndOpenLoop(&frmPartQuickFind::ShowQuickFind, [](const QString &key) {
                            return frmPart::showPartDetail(QStringLiteral("B"), key);
                        }));
    commands.setHandler(QStringLiteral("mnuAddEmployee"),
                        [] { ShowEmployeeDetail(QStringLiteral("A"), QStringLiteral("0")); });
    // Help, the maker's pages, the manual, the version check, the Reports menu's reports, the
    // report designer with its report lists, and the handheld exchange.
    WindowCommandEntries entries;
    // The handheld pair is the export dialog and the import, whose result the lambda returns.
    entries.handheld = {frmExportXML::ShowExportXmlDetails, [] {
                            return HandheldImport::Importdata();
                        }};
    // Five report-designer callbacks, in order: user-defined report details, the report list, a
    // new report, a saved report opened by folder and file name, and ReportPreview's user-defined
    // report.
    entries.customReports = {[] { return frmUserDefinedReports::ShowUserDefinedReportDetatils(); },
                             [] { return frmUserDefinedReports::ShowReportList(); },
                             [] { frmReportModify::CreateNewReport(); },
                             [](const QString &folder, const QString &fileName) {
                                 frmReportModify::ShowReport(folder, fileName);
                             },
                             ReportPreview::ShowUserDefinedReport};
    // Adds the window commands to the same table before the remaining handlers are set.
    installWindowCommands(commands, entries);
    // The settings screen opens at tab 0 here, while the equipment options dialog below opens it
    // at a chosen tab.
    commands.setHandler(QStringLiteral("mnuSetup"), [] { frmSetup::ShowSystemSettings(0); });
    commands.setHandler(QStringLiteral("mnuPrintCount"),
                        [] { ReportPreview::ShowEquipmentCountReport(); });
    // The date roll-forward windows, beside the main window.
    commands.setHandler(QStringLiteral("munInspectiondate"),
                        [] { frmDateRollForward::ShowRollForward(RollDate::Inspection); });
    commands.setHandler(QStringLiteral("munLicenseDate"),
                        [] { frmDateRollForward::ShowRollForward(RollDate::License); });
    // Never shown, kept with its dialog.
    commands.setHandler(QStringLiteral("mnuEquipmentDetailList"),
                        [] { frmEquipmentListReport::ShowEquipmentList(true); });
    // Returned by value; main builds the main window from it.
    return commands;
}

// main calls this before start-up, so every seam is in place before the main window is built.
void installProgramScreens()
{
    // Every report is shown in the preview window and printed through the print dialog.
    frmReportPreview::installWindows();

    // Saving a unit's meter service asks for its first reading in this dialog.
    setFirstReadingPrompt(&frmCountReading::ShowCountReadingForService);
    // Posting asks here for a next date that its rule puts before the completed date.
    WorkOrderPosting::setNextDateConfirmation(
        &frmServiceDateConfirmation::ShowServiceDateConfirmationForm);
    // Q-Find buttons and quick-find Add New entries for suppliers, employees, equipment and parts.
    installRecordFinders();
    // The chosen tab is narrowed from int to the short that the settings screen takes.
    installEquipmentOptionsDialog([](int tab) { frmSetup::ShowSystemSettings(short(tab)); });
    // The equipment screen's lists of services, readings and parts.
    installEquipmentListPages(&createEquipmentListPage);
    // User management opens the employee screen through this callback; the mode and the employee
    // ID reference pass straight through, and the screen's result is returned.
    frmUserManageMent::setEmployeeScreen([](const QString &mode, QString &employeeId) {
        return ShowEmployeeDetail(mode, employeeId);
    });

    // installReports covers the supplier, employee and equipment Print buttons, and
    // installFilterDialogs covers the part's.
    installReports();
    installFilterDialogs();
    setDashboardEntry(QStringLiteral("CrewReAssign"), reassignCrew);
    // The dashboard's Print Work Orders button and its overdue units' links, its Record Work Order
    // button and its open work orders' links.
    setWorkOrderEntries({&frmWorkorder::OpenPrintWorkorder, [](qint32 n) {
                             // An open work order's number n opens that order's record page; the
                             // Record Work menu item passes 0 instead.
                             frmWorkorder::OpenCompleteWorkorder(n);
                         }});
    // The work-order screen's Add Service picks from the services list, ticks shown.
    frmWorkorder::setServicePicker([](QString &ids, qint64 equipmentId, QString &origin) {
        // The 64-bit equipment ID is narrowed to the manager's 32-bit unit; this is the only
        // manager call that passes true.
        qint32 unit = qint32(equipmentId);
        return frmServicesManager::ShowServiceManager(ids, unit, origin, true);
    });
    // The remaining dashboard entries reuse addPart and the modal reading dialog shared with the
    // menus.
    setDashboardEntry(QStringLiteral("ShowInventoryCheckIn"),
                      &frmInventryCheckIn::ShowInventoryCheckIn);
    setDashboardEntry(QStringLiteral("ShowNewPart"), addPart);
    setDashboardEntry(QStringLiteral("ShowEquipmentReading"), showModal<frmEquipmentReading>);
}
