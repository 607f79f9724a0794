#pragma once

#include "admin/updatecheck.h"
#include "shell/maincommands.h"

#include <QString>
#include <functional>

// The main window's commands that run a procedure of their own (the handheld exchange, the
// custom-report lists, help, the maker's web pages, the quick-start manual, the online version
// check), and the one place that gives them their handlers.

// The entries of the handheld exchange: its export screen (the export runs there) and the import
// of the companion's files, true when it ran through and was committed (it tells its own
// problems).
struct HandheldEntries
{
    std::function<void()> showExportXmlDetails;
    std::function<bool()> importData;
};

// The entries of the report designer and its report lists. The lists return the chosen file's
// full path, "A" for a new report, or an empty text.
struct CustomReportEntries
{
    std::function<QString()> showUserDefinedReportDetatils; // the user-defined reports, to view
    std::function<QString()> showReportList;                // every report file, to modify
    std::function<void()> createNewReport;
    std::function<void(const QString &folder, const QString &fileName)> showReport;
    std::function<void(const QString &path)> showUserDefinedReport;
};

// What the program installs for these commands; a command whose entries are missing keeps no
// handler and so stays greyed.
struct WindowCommandEntries
{
    HandheldEntries handheld;
    CustomReportEntries customReports;
    ProgramRunner runProgram = [](const QString &program, const QStringList &arguments) {
        return RunAndWait(program, arguments);
    };
};
void installWindowCommands(MainCommandTable &commands, const WindowCommandEntries &entries);

// The handheld companion's programs in its folder (the maker key's value "Path").
QString companionSyncProgram(const QString &folder);
QString companionImportTool(const QString &folder);
inline constexpr const char *kCompanionFolderValue = "Path";
inline constexpr const char *kCompanionNotInstalledMessage =
    "Tasklane Sync Application is not Installed";
// What export and import tell when the companion's folder is not set: the message above and how
// to set the folder.
QString companionNotInstalledMessage();
inline constexpr const char *kImportDoneMessage = "Import process successfully completed";

// File > Export: the export screen, then the companion's synchronisation program.
void exportToHandheld(const HandheldEntries &entries, const ProgramRunner &run);
// File > Import: the companion's import tool, then the import. A tool that cannot be started or
// fails is told, and nothing is imported.
void importFromHandheld(const HandheldEntries &entries, const ProgramRunner &run);

// Reports > Custom Reports > View Custom Report and Modify Reports.
void viewCustomReport(const CustomReportEntries &entries);
void modifyReports(const CustomReportEntries &entries);

// Harvenlode Help and the quick menu's Help & Support: the help's first page (topic 0); a
// missing folder or page is told.
void showProgramHelp();

// Harvenlode Online and Contact Us: the maker's pages, addresses from the settings file (values
// of the program's key), else the maker's own.
inline constexpr const char *kWebSiteSetting = "WebSite";
inline constexpr const char *kDefaultWebSite = "https://www.harvenlode.com/";
inline constexpr const char *kContactPageSetting = "ContactPage";
inline constexpr const char *kDefaultContactPage = "https://www.harvenlode.com/contact";
void openMakerPage(const char *setting, const char *defaultAddress);

// Quick Start Manual: QuickStart.pdf in the data root, handed to the desktop's PDF program; a
// missing file, or no program to open it, is told.
inline constexpr const char *kQuickStartFileName = "QuickStart.pdf";
void openQuickStartManual();

// Check For Updates: the maker's version document against the installed version. A document
// that did not arrive (no network, no answer) is told plainly.
void checkForUpdatesOnline();
