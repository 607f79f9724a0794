/*
 * Gives the main window's commands that depend on other modules their handlers: handheld export
 * and import through a companion program, report commands matched to installed dashboard entries,
 * custom-report commands, and help, web pages, the quick start manual and the online update check.
 * installWindowCommands is the entry point. Each installer sets a handler only when the entries
 * that handler calls are present, so an absent entry leaves its command without one. The actions
 * themselves report every problem through the prompter or the error handler instead of returning
 * it.
 */
#include "shell/windowcommands.h"

#include "admin/desktop.h"
#include "admin/onlineversion.h"
#include "core/errorhandler.h"
#include "core/helpbook.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "core/registry.h"
#include "dashboard/entries.h"
#include "dashboard/reports.h"
#include "kit/busystate.h"
#include "kit/helptopics.h"
#include "kit/urlopener.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace {

const QString kModule = QStringLiteral("MainForm");

// On Windows the program's file name gains ".exe", so "HarvenlodeSync" becomes
// "HarvenlodeSync.exe"; elsewhere it is used as given.
QString programName(const char *name)
{
#ifdef Q_OS_WIN
    return QLatin1String(name) + QStringLiteral(".exe");
#else
    return QLatin1String(name);
#endif
}

void tellPlain(const QString &text)
{
    prompter().inform(text, Prompter::Icon::None);
}

void tellUnreachable(const SqlError &why)
{
    prompter().inform(unreachableServerMessage(why.description), Prompter::Icon::Warning);
}

// The companion's folder, or empty after telling that it is not installed and how to name it.
QString companionFolder()
{
    // The folder comes from the maker's registry value and is trimmed, so a value of only spaces
    // counts as not installed. Callers stop on the empty result.
    const QString folder = GetMakerRegistryValue(QLatin1String(kCompanionFolderValue)).trimmed();
    if (folder.isEmpty())
        tellPlain(companionNotInstalledMessage());
    return folder;
}

// Runs a companion program while the window shows that it waits; false after telling why it
// did not run through.
bool runCompanion(const ProgramRunner &run, const QString &program)
{
    // busy lives only while the program runs, so it is gone by the time a warning shows. outcome
    // is declared outside that scope so it survives the run.
    Status outcome = success();
    {
        QWidget *window = QApplication::activeWindow();
        const BusyState busy(
            window,
            QStringLiteral("Waiting for %1 to finish...").arg(QFileInfo(program).fileName()),
            {});
        outcome = run(program, {});
    }
    if (!outcome)
        prompter().inform(outcome.error().description, Prompter::Icon::Warning);
    return outcome.ok();
}

// Walks up the parent links from the named entry and succeeds when any ancestor's parent is menu.
// For example, mnuEquipmentList → mnuEquipmentReports, whose parent is mnuReports. An unknown name
// or a top menu ends the walk with false.
bool underMenu(const MainCommandTable &commands, const QString &name, const QString &menu)
{
    for (const MainCommand *entry = commands.find(name); entry;
         entry = commands.find(entry->parent)) {
        if (entry->parent == menu)
            return true;
        if (entry->parent.isEmpty())
            break;
    }
    return false;
}

// The Reports menu's report commands share the entries of the dashboard's navigator: one
// installed entry enables both.
void installReportCommands(MainCommandTable &commands)
{
    // A report gets handlers only when its dashboard entry is installed, and only for its commands
    // that sit somewhere under the Reports menu.
    for (const Report &report : reportTable()) {
        if (!dashboardEntry(QLatin1String(report.entry)))
            continue;
        for (const char *name : report.menuCommands) {
            if (underMenu(commands, QLatin1String(name), QStringLiteral("mnuReports")))
                commands.setHandler(QLatin1String(name), [&report] { OpenReport(report); });
        }
    }
    // The error report reuses the dashboard's own entry as its handler.
    if (auto errorList = dashboardEntry(QStringLiteral("ShowErrorList")))
        commands.setHandler(QStringLiteral("mnuErrorReport"), errorList);
}

void installCustomReportCommands(MainCommandTable &commands, const CustomReportEntries &e)
{
    if (e.createNewReport)
        commands.setHandler(QStringLiteral("mnuNewReport"), e.createNewReport);
    // Viewing may either show a chosen report or create a new one, so its handler needs all three
    // entries it can call.
    if (e.showUserDefinedReportDetatils && e.createNewReport && e.showUserDefinedReport)
        commands.setHandler(QStringLiteral("mnuViewUserReport"), [e] { viewCustomReport(e); });
    if (e.showReportList && e.createNewReport && e.showReport)
        commands.setHandler(QStringLiteral("mnuModifyReport"), [e] { modifyReports(e); });
}

void installHandheldCommands(MainCommandTable &commands, const WindowCommandEntries &e)
{
    // Export is installed when its details entry exists, and import when its data entry exists.
    // Both copy the handheld entries and the runner into the handler.
    if (e.handheld.showExportXmlDetails)
        commands.setHandler(QStringLiteral("mnuExportXml"),
                            [h = e.handheld, run = e.runProgram] { exportToHandheld(h, run); });
    if (e.handheld.importData)
        commands.setHandler(QStringLiteral("mnuImporttXml"),
                            [h = e.handheld, run = e.runProgram] { importFromHandheld(h, run); });
}

} // namespace

void installWindowCommands(MainCommandTable &commands, const WindowCommandEntries &entries)
{
    installHandheldCommands(commands, entries);
    installReportCommands(commands);
    installCustomReportCommands(commands, entries.customReports);
    commands.setHandler(QStringLiteral("mnuHarvenlodeHelp"), showProgramHelp);
    // The quick menu's eighth entry opens the same help contents as the Help menu item.
    commands.setHandler(QStringLiteral("lblQuickMenu_7"), showProgramHelp);
    commands.setHandler(QStringLiteral("mnuHarvenlodeOnline"),
                        [] { openMakerPage(kWebSiteSetting, kDefaultWebSite); });
    commands.setHandler(QStringLiteral("mnuContactUs"),
                        [] { openMakerPage(kContactPageSetting, kDefaultContactPage); });
    commands.setHandler(QStringLiteral("mnuQickStart"), openQuickStartManual);
    commands.setHandler(QStringLiteral("mnuCheckForUpdates"), checkForUpdatesOnline);
}

QString companionNotInstalledMessage()
{
    // The text names the settings file in native separators and the line to add: the maker key, a
    // backslash, the folder value name, then "=" and the folder.
    return QLatin1String(kCompanionNotInstalledMessage) +
           QStringLiteral(
               ".\n\nHarvenlode exchanges data with the handheld through the companion's "
               "programs, and the companion's folder is not set. Install the companion, then "
               "name its folder in the settings file \"%1\": under [HKEY_LOCAL_MACHINE] add "
               "the line\n%2\\%3=<the companion's folder>")
               .arg(QDir::toNativeSeparators(DataRoot::settingsPath()),
                    QLatin1String(kMakerKey),
                    QLatin1String(kCompanionFolderValue));
}

QString companionSyncProgram(const QString &folder)
{
    return QDir(folder).filePath(programName("HarvenlodeSync"));
}

QString companionImportTool(const QString &folder)
{
    return QDir(folder).filePath(programName("Tasklane Keshel"));
}

void exportToHandheld(const HandheldEntries &entries, const ProgramRunner &run)
{
    // The export details are shown even when no companion folder is set; only the sync program is
    // then skipped.
    entries.showExportXmlDetails();
    const QString folder = companionFolder();
    if (!folder.isEmpty())
        runCompanion(run, companionSyncProgram(folder));
}

void importFromHandheld(const HandheldEntries &entries, const ProgramRunner &run)
{
    const QString folder = companionFolder();
    if (folder.isEmpty() || !runCompanion(run, companionImportTool(folder)))
        return;
    // The data is read only after the import tool ran through, and the done message appears only
    // when that read succeeds.
    if (entries.importData())
        tellPlain(QLatin1String(kImportDoneMessage));
}

void viewCustomReport(const CustomReportEntries &entries)
{
    const QString chosen = entries.showUserDefinedReportDetatils().trimmed();
    if (chosen.isEmpty())
        return;
    // An answer of "A" creates a new report instead of showing one; any other non-blank answer is
    // taken as the report to show.
    if (chosen == QLatin1String("A"))
        entries.createNewReport();
    else
        entries.showUserDefinedReport(chosen);
}

void modifyReports(const CustomReportEntries &entries)
{
    const QString chosen = entries.showReportList().trimmed();
    if (chosen.isEmpty())
        return;
    if (chosen == QLatin1String("A")) {
        entries.createNewReport();
        return;
    }
    // The designer takes the folder, ending in its separator, and the file's name.
    const QFileInfo file(chosen);
    entries.showReport(QDir::toNativeSeparators(file.path() + QLatin1Char('/')), file.fileName());
}

void showProgramHelp()
{
    openHelpTopic(HelpTopic::Contents);
}

void openMakerPage(const char *setting, const char *defaultAddress)
{
    // A configured address, trimmed, takes precedence; a blank or missing setting falls back to
    // the built-in address.
    const QString configured = GetRegistryValue(QLatin1String(setting)).trimmed();
    openUrlOrTell(QUrl(configured.isEmpty() ? QLatin1String(defaultAddress) : configured));
}

void openQuickStartManual()
{
    const QString path = QDir(DataRoot::root()).filePath(QLatin1String(kQuickStartFileName));
    // A missing manual is reported with its full path instead of being launched.
    if (!QFileInfo(path).isFile()) {
        prompter().inform(QStringLiteral("The quick start manual \"%1\" is missing.").arg(path));
        return;
    }
    launchIt(path);
}

void checkForUpdatesOnline()
{
    const QString procedure = QStringLiteral("mnuCheckForUpdates_Click");
    // reply lives outside the busy scope so the busy display ends before any message about the
    // result.
    Result<QByteArray> reply = QByteArray();
    {
        QWidget *window = QApplication::activeWindow();
        const BusyState busy(window, QStringLiteral("Checking for updates..."), {});
        reply = fetchVersionDocument(versionDocumentAddress());
    }
    if (!reply) {
        tellUnreachable(reply.error());
        return;
    }
    const auto announcement = readVersionDocument(reply.value());
    if (!announcement) {
        // A reply that is not XML is reported like an unreachable server; any other reading error
        // goes to the error handler under MainForm.
        if (announcement.error().number == kNotXmlReply)
            tellUnreachable(announcement.error());
        else
            HandleError(kModule, procedure, announcement.error());
        return;
    }
    const OnlineCheckOutcome outcome =
        decideOnlineUpdate(announcement.value(), GetRegistryValue(QStringLiteral("Version")));
    prompter().inform(outcome.message);
    // The outcome's message is always shown first. A valid download address is then opened, and a
    // non-blank address that was refused is named instead.
    if (outcome.download.isValid())
        openUrlOrTell(outcome.download);
    else if (!outcome.refusedDownload.isEmpty())
        prompter().inform(
            QStringLiteral("The announced download address \"%1\" is not a web address; "
                           "it was not opened.")
                .arg(outcome.refusedDownload));
}
