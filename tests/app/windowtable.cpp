/*
 * Lists every program window that the window check opens, each as a name and a factory that builds
 * and prepares the window only when it is called. The small helpers capture their arguments by
 * value, so one factory can run later, and more than once, each time making a fresh window in the
 * same state. A name with a suffix, such as "-adding" or "-reading", marks a second state of the
 * same window class. Factories that need files on disk (report layouts, help documents, import
 * files, a log file) create them inside the factory, each time it runs. programWindows installs
 * the program's screen wiring before it returns the list.
 */
#include "app/windowtable.h"

#include "admin/frmbackup.h"
#include "admin/frmchangepassword.h"
#include "admin/frmlogin.h"
#include "admin/frmrestore.h"
#include "admin/frmusermanagement.h"
#include "admin/frmuserroles.h"
#include "admin/setup.h"
#include "app/programwiring.h"
#include "core/paths.h"
#include "equipment/frmequipment.h"
#include "equipment/frmequipmentimage.h"
#include "errorreport/frmmessages.h"
#include "errorreport/frmsenddbupdate.h"
#include "errorreport/frmsendemail.h"
#include "finders/frmassigncrew.h"
#include "finders/frmitemlist.h"
#include "finders/frmpartquickfind.h"
#include "finders/frmquickfind.h"
#include "handheld/frmexportxml.h"
#include "handheld/frmimportxml.h"
#include "handheld/frmtmlog.h"
#include "handheld/tablesimport.h"
#include "kit/frmcalender.h"
#include "kit/helptopics.h"
#include "masterdata/frmcostcenter.h"
#include "masterdata/frmcrew.h"
#include "masterdata/frmemployee.h"
#include "masterdata/frmindicator.h"
#include "masterdata/frmsite.h"
#include "masterdata/frmsupplier.h"
#include "parts/frminventrycheckin.h"
#include "parts/frmpart.h"
#include "parts/frmpartmanager.h"
#include "reportfilters/frmdaterollforward.h"
#include "reportfilters/frmfilterdialogs.h"
#include "reportfilters/frmfilterscreen.h"
#include "reports/bandview.h"
#include "reports/frmreportmodify.h"
#include "reports/frmreportpreview.h"
#include "reports/frmuserdefinedreports.h"
#include "reports/reportengine.h"
#include "reports/reportprocedure.h"
#include "services/frmcountreading.h"
#include "services/frmequipmentreading.h"
#include "services/frmservicedateconfirmation.h"
#include "services/frmservices.h"
#include "services/frmservicesmanager.h"
#include "servicetime/frmservicetime.h"
#include "shell/frmabout.h"
#include "shell/frmmainscreen.h"
#include "shell/frmsetup.h"
#include "workorders/frmwocompleteddate.h"
#include "workorders/frmworkorder.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>

namespace {

// The lambda copies args... and is not mutable, so each call constructs Window from const copies
// of the same values. Window therefore needs a constructor that accepts them in that form.
template <typename Window, typename... Args> ProgramWindow window(const char *name, Args... args)
{
    // Builds the ProgramWindow from the name, turned into a QString, and the factory.
    return {QLatin1String(name), [args...] {
                return std::unique_ptr<QWidget>(new Window(args...));
            }};
}

// A record screen loaded as its entry procedure loads it.
template <typename Screen> ProgramWindow recordScreen(const char *name, const char *mode)
{
    // mode is captured as a pointer, so it must outlive the factory. Every caller passes a string
    // literal.
    return {QLatin1String(name), [mode] {
                auto screen = std::make_unique<Screen>();
                // Uses a null QVariant as the record id. In the list, mode "A" goes with the
                // "-adding" names and "B" with the plain ones.
                screen->Load(QLatin1String(mode), QVariant());
                return std::unique_ptr<QWidget>(std::move(screen));
            }};
}

// The lookup-list editor on a list, as ShowIndicatorDetail opens it.
ProgramWindow lookupEditor(const char *name, qint32 list)
{
    // list is captured by value. The lists used, 3 and 11, are the parent ids that the seeded
    // lookup rows carry, so the editor has rows to show.
    return {QLatin1String(name), [list] {
                auto editor = std::make_unique<frmIndicator>(IndicatorArguments{list});
                // Always loads in mode "B" with 0, whatever the list.
                editor->Load(QStringLiteral("B"), 0);
                return std::unique_ptr<QWidget>(std::move(editor));
            }};
}

// The report is built once, outside the factory, and copied into it, so every window built gets
// the same fixed form, procedure, error number, message and final number.
ProgramWindow errorReport()
{
    const ErrorReport report{QStringLiteral("frmEquipment"),
                             QStringLiteral("cmdUpdate_Click"),
                             3021,
                             QStringLiteral("Either BOF or EOF is True, or the current record has "
                                            "been deleted. Requested operation requires a current "
                                            "record."),
                             120};
    return {QStringLiteral("frmSendEmail"), [report] {
                return std::unique_ptr<QWidget>(new frmSendEmail(report));
            }};
}

ProgramWindow countReading()
{
    // The service variant of the count-reading dialog. countReadingForm builds the same class
    // through prepareForReading.
    return {QStringLiteral("frmCountReading"), [] {
                auto dialog = std::make_unique<frmCountReading>();
                // Called before the window is returned, so the check sees the dialog already
                // filled.
                dialog->prepareForService(
                    1, 1, QStringLiteral("Oil and filter change"), QStringLiteral("Hours"));
                return std::unique_ptr<QWidget>(std::move(dialog));
            }};
}

// The ordinary reading entry, as the equipment screen's readings list opens it.
ProgramWindow countReadingForm()
{
    // Same class as countReading. The "-reading" suffix keeps the two entries apart.
    return {QStringLiteral("frmCountReading-reading"), [] {
                auto dialog = std::make_unique<frmCountReading>();
                dialog->prepareForReading(1, QStringLiteral("Hours"));
                return std::unique_ptr<QWidget>(std::move(dialog));
            }};
}

ProgramWindow serviceTime()
{
    return {QStringLiteral("frmServiceTime"), [] {
                auto dialog = std::make_unique<frmServiceTime>();
                // The times are consistent: 12:30 minus 08:00 is 4 hours 30 minutes, which matches
                // the "04:30" passed as the third text. The last argument chooses the work-order
                // line table.
                dialog->load(1,
                             QStringLiteral("08:00"),
                             QStringLiteral("12:30"),
                             QStringLiteral("04:30"),
                             ServiceTime::Table::WorkOrderLine);
                return std::unique_ptr<QWidget>(std::move(dialog));
            }};
}

ProgramWindow dateConfirmation()
{
    return {QStringLiteral("frmServiceDateConfirmation"), [] {
                auto dialog = std::make_unique<frmServiceDateConfirmation>();
                // Prepares the dialog on 5 March 2026 with 1.
                dialog->prepare(QDate(2026, 3, 5), 1);
                return std::unique_ptr<QWidget>(std::move(dialog));
            }};
}

// The completed-date question of posting, as its entry shows it.
ProgramWindow completedDate()
{
    return {QStringLiteral("frmWOCompletedDate"), [] {
                auto dialog = std::make_unique<frmWOCompletedDate>();
                // Prepares the dialog with no arguments before it is returned.
                dialog->prepare();
                return std::unique_ptr<QWidget>(std::move(dialog));
            }};
}

// The service screen on a library service and on a unit's copy, as its entries open them.
ProgramWindow serviceScreen(const char *name, bool unitsCopy, const char *mode, qint32 id)
{
    // mode is captured as a pointer, like in recordScreen, and callers pass literals. unitsCopy
    // goes to the constructor, while mode and id go to LoadService.
    return {QLatin1String(name), [unitsCopy, mode, id] {
                auto screen = std::make_unique<frmServices>(unitsCopy);
                screen->LoadService(QLatin1String(mode), id);
                return std::unique_ptr<QWidget>(std::move(screen));
            }};
}

// A quick find filled for a table, as ShowQuickFind fills it.
template <typename Finder>
ProgramWindow quickFind(const char *name, const QuickFindRequest &request)
{
    // The request is copied into the factory, so the caller's temporary can go away after the list
    // is built.
    return {QLatin1String(name), [request] {
                auto finder = std::make_unique<Finder>();
                finder->ShowQuickFindMain(request);
                return std::unique_ptr<QWidget>(std::move(finder));
            }};
}

ProgramWindow pickList()
{
    // The SQL renames CrewNumber to "Crew", the name given as the key field, and returns crews 1
    // and 2 in CrewNumber order. The remaining fields pair a caption with column names and type
    // names.
    const PickListRequest request{
        QStringLiteral(
            "SELECT CrewNumber AS \"Crew\", Description FROM tblCrew ORDER BY CrewNumber"),
        QStringLiteral("Crew"),
        {},
        QStringLiteral("Crew Number/Description"),
        QStringLiteral("Crew"),
        QStringLiteral("Int"),
        QStringLiteral("Description"),
        QStringLiteral("Varchar")};
    return {QStringLiteral("frmItemList"), [request] {
                return std::unique_ptr<QWidget>(new frmItemList(request, false));
            }};
}

// The preview showing the shipped equipment list over two units.
ProgramWindow reportPreview()
{
    // The preview window is returned whether or not the report opens. If openReport fails, the
    // window is simply shown with no report in it.
    return {QStringLiteral("frmReportPreview"), [] {
                auto window = std::make_unique<frmReportPreview>();
                auto report =
                    gcrxApp().openReport(QStringLiteral(":/reports/rptEquipmentList.rpt"));
                if (report) {
                    // Replaces the report's data with two rows over the columns EquipmentName and
                    // UnitNo, for example "Dump truck" with unit "101".
                    report.value()->setData(
                        RowSet({QStringLiteral("EquipmentName"), QStringLiteral("UnitNo")},
                               {{"Dump truck", "101"}, {"Loader", "102"}}));
                    window->ViewReport(*report.value());
                }
                return std::unique_ptr<QWidget>(std::move(window));
            }};
}

// The report lists over the shipped layouts, and the designer on the shipped equipment list with
// its sample rows (an object of the detail band selected) and on a new report.
ProgramWindow reportList(const char *name, frmUserDefinedReports::Entry entry)
{
    return {QLatin1String(name), [entry] {
                // Runs on every build, so the list finds the shipped layouts even if an earlier
                // window or test removed them.
                installReportLayouts();
                return std::unique_ptr<QWidget>(new frmUserDefinedReports(entry));
            }};
}

ProgramWindow reportDesigner()
{
    return {QStringLiteral("frmReportModify"), [] {
                installReportLayouts();
                // Opens rptEquipmentList.rpt from the reports folder, which installReportLayouts
                // has just filled.
                auto design = ReportDesign::open(DataRoot::path(DataRoot::kReportsFolder),
                                                 QStringLiteral("rptEquipmentList.rpt"));
                // The designer opens with or without its sample rows.
                (void)design.value().loadSampleRows();
                // The design is moved into the window. From here on it is read back only through
                // window->design().
                auto window = std::make_unique<frmReportModify>(std::move(design.value()));
                const auto &bands = window->design().report().layout().bands;
                // Calls select on object 0 of every detail band that has objects, not only the
                // first such band.
                for (int b = 0; b < bands.size(); ++b)
                    if (bands[b].kind == ReportBand::Kind::Detail && !bands[b].objects.isEmpty())
                        window->bandView()->select(b, 0);
                return std::unique_ptr<QWidget>(std::move(window));
            }};
}

// The Options dialog on one of its four tabs.
ProgramWindow optionsTab(const char *name, int tab)
{
    return {QLatin1String(name), [tab] {
                // showTab is given 0 to 3 by the four entries in the list.
                auto dialog = std::make_unique<frmSetup>();
                dialog->showTab(tab);
                return std::unique_ptr<QWidget>(std::move(dialog));
            }};
}

// The help window on the shipped first page.
ProgramWindow helpPage()
{
    return {QStringLiteral("frmHelp"), [] {
                // The documents are installed before the help folder is set and topic 0 is shown,
                // so the first page exists when it is shown.
                installDocuments();
                setHelpFolder(DataRoot::path(DataRoot::kHelpFolder));
                showHelpTopic(0);
                // The unique_ptr takes ownership of the window that helpWindow() returns.
                return std::unique_ptr<QWidget>(helpWindow());
            }};
}

// The work-order screen on its print page (tab 0) or its record page (tab 1).
ProgramWindow workOrderScreen(const char *name, int tab)
{
    return {QLatin1String(name), [tab] {
                auto screen = std::make_unique<frmWorkorder>();
                // Tab 0 opens the print page. Any other value opens the record page.
                if (tab == 0)
                    screen->ShowPrintWorkorder(true);
                else
                    screen->ShowCompleteWorkorder(true);
                return std::unique_ptr<QWidget>(std::move(screen));
            }};
}

// The second import screen over two files of the import folder.
ProgramWindow importScreen()
{
    return {QStringLiteral("frmImportXML"), [] {
                // mkpath(".") creates the import folder, along with any missing parents, if it is
                // not there yet.
                const QDir folder(DataRoot::path(DataRoot::kXmlInFolder));
                folder.mkpath(QStringLiteral("."));
                for (const char *name : {"Handheld-0614.xml", "Handheld-0615.xml"}) {
                    QFile file(folder.filePath(QLatin1String(name)));
                    // Opening for writing creates each file empty, or empties one that already
                    // exists. The result of open is not checked.
                    file.open(QIODevice::WriteOnly);
                }
                return std::unique_ptr<QWidget>(new frmImportXML());
            }};
}

// The log viewer on a log with two failed records.
ProgramWindow logViewer()
{
    return {QStringLiteral("frmTM_Log"), [] {
                // Records two failures of different kinds, each with a heading, a key text and a
                // reason, for the viewer to show.
                TablesImport::ImportLog log;
                log.failed(TablesImport::ImportLog::Kind::EquipmentCount,
                           {QStringLiteral("Failed to Import Equipment Count Record"),
                            QStringLiteral("EquipmentID=17")},
                           QStringLiteral("Equipment has been deleted or modified"));
                log.failed(TablesImport::ImportLog::Kind::Part,
                           {QStringLiteral("Failed to Import Part Record"),
                            QStringLiteral("Part No=P-104")},
                           QStringLiteral("Part has been deleted or modified"));
                // The viewer opens with or without its log file.
                (void)TablesImport::writeLogFile(log);
                // Constructed only after the log file has been written, so the viewer can find it
                // when it opens.
                return std::unique_ptr<QWidget>(new frmTM_Log());
            }};
}

} // namespace

// Each call rebuilds the list and runs installProgramScreens again. The factories themselves do
// not run until the check calls them.
QList<ProgramWindow> programWindows()
{
    // The windows are built over the program's own wiring (the equipment screen's list pages,
    // the finders, ...), as the program shows them.
    installProgramScreens();
    return {
        {QStringLiteral("frmMainScreen"),
         [] {
             // The main screen gets its commands from programCommands(), read when the factory
             // runs.
             return std::unique_ptr<QWidget>(new frmMainScreen(programCommands()));
         }},
        window<frmAbout>("frmAbout"),
        window<frmLogin>("frmLogin"),
        window<frmChangePassword>("frmChangePassword"),
        window<frmUserManageMent>("frmUserManageMent"),
        window<frmUserRoles>("frmUserRoles", QStringLiteral("ADMIN")),
        window<frmbackup>("frmbackup"),
        window<frmRestore>("frmRestore"),
        errorReport(),
        window<frmSendDBUpdate>("frmSendDBUpdate"),
        window<frmMessages>("frmMessages"),
        window<frmCalender>("frmCalender"),
        recordScreen<frmCostCenter>("frmCostCenter", "B"),
        recordScreen<frmCostCenter>("frmCostCenter-adding", "A"),
        recordScreen<frmCrew>("frmCrew", "B"),
        recordScreen<frmCrew>("frmCrew-adding", "A"),
        recordScreen<frmEmployee>("frmEmployee", "B"),
        recordScreen<frmEmployee>("frmEmployee-adding", "A"),
        recordScreen<frmSupplier>("frmSupplier", "B"),
        recordScreen<frmSupplier>("frmSupplier-adding", "A"),
        recordScreen<frmSite>("frmSite", "B"),
        recordScreen<frmSite>("frmSite-adding", "A"),
        recordScreen<frmLocation>("frmLocation", "B"),
        recordScreen<frmLocation>("frmLocation-adding", "A"),
        lookupEditor("frmIndicator", 3),
        lookupEditor("frmIndicator-states", 11),
        recordScreen<frmEquipment>("frmEquipment", "B"),
        recordScreen<frmEquipment>("frmEquipment-adding", "A"),
        window<frmEquipmentImage>("frmEquipmentImage", 0),
        quickFind<frmQuickFind>("frmQuickFind",
                                {QStringLiteral("tblEquipment"),
                                 QStringLiteral("Unit No"),
                                 QStringLiteral("UnitNo"),
                                 {},
                                 false,
                                 {}}),
        quickFind<frmPartQuickFind>("frmPartQuickFind",
                                    {QStringLiteral("tblPart"),
                                     QStringLiteral("Part Number"),
                                     QStringLiteral("PartID"),
                                     {},
                                     false,
                                     {}}),
        pickList(),
        recordScreen<frmPart>("frmPart", "B"),
        recordScreen<frmPart>("frmPart-adding", "A"),
        window<frmPartManager>("frmPartManager", QStringList(), true),
        window<frmInventryCheckIn>("frmInventryCheckIn"),
        window<frmAssignCrew>("frmAssignCrew"),
        countReading(),
        countReadingForm(),
        dateConfirmation(),
        serviceTime(),
        window<frmEquipmentReading>("frmEquipmentReading"),
        window<frmServicesManager>("frmServicesManager", frmServicesManager::Request{{}, true}),
        window<frmServicesManager>(
            "frmServicesManager-picker",
            frmServicesManager::Request{{}, false, 0, ServiceListKind::Library, true, true}),
        serviceScreen("frmServices", false, "A", 0),
        serviceScreen("frmServices-unit", true, "B", 1), // the fleet's unit 101's oil change
        reportPreview(),
        window<frmFilterScreen>("frmFilterScreen", FilterReport::EquipmentServices),
        window<frmFilterScreen>("frmFilterScreen-reorder", FilterReport::InventoryReorder),
        window<frmFilterScreen>("frmFilterScreen-parthistory", FilterReport::InventoryPartHistory),
        window<frmEquipmentUtilization>("frmEquipmentUtilization"),
        window<frmServiceHistory>("frmServiceHistory"),
        window<frmEquipmentListReport>("frmEquipmentListReport", false),
        window<frmEquipmentListReport>("frmEquipmentListLandScape", true),
        window<frmScanHistory>("frmScanHistory"),
        window<frmWorkorderhistoryReport>("frmWorkorderhistoryReport"),
        window<frmDateRollForward>("frmInspectionDateReading", RollDate::Inspection),
        window<frmDateRollForward>("frmLicenseDateReading", RollDate::License),
        reportList("frmUserDefinedReports", frmUserDefinedReports::Entry::Modify),
        reportList("frmUserDefinedReports-view", frmUserDefinedReports::Entry::View),
        reportDesigner(),
        {QStringLiteral("frmReportModify-new"),
         [] {
             // The "-new" entry builds the designer on an empty design from
             // ReportDesign::createNew, with no layouts installed first.
             return std::unique_ptr<QWidget>(new frmReportModify(ReportDesign::createNew()));
         }},
        optionsTab("frmSetup-general", 0),
        optionsTab("frmSetup-userfields", 1),
        optionsTab("frmSetup-lookups", 2),
        optionsTab("frmSetup-settings", 3),
        helpPage(),
        window<frmExportXML>("frmExportXML"),
        workOrderScreen("frmWorkorder", 0),
        workOrderScreen("frmWorkorder-record", 1),
        completedDate(),
        importScreen(),
        logViewer(),
    };
}
