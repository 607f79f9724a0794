/*
 * Checks that installWindowCommands fills a MainCommandTable with handlers for the main window's
 * export, import, custom report, help and web commands, and that each handler does its work or
 * says why it cannot. The tests pass WindowCommandEntries whose callbacks record steps in m_steps,
 * replace the URL opener with one that records, and set registry values, then run one command
 * through its table handler and compare the recorded steps and prompt texts. The companion program
 * is played by shell scripts written into a folder under the test data root whose name holds a
 * blank, and the Path value under kMakerKey decides whether that folder is known.
 */
#include "admin/setup.h"
#include "admin/userrights.h"
#include "core/paths.h"
#include "core/registry.h"
#include "dashboard/entries.h"
#include "kit/helptopics.h"
#include "kit/urlopener.h"
#include "shell/windowcommands.h"
#include "support/testdataroot.h"

#include <QDir>
#include <QFile>
#include <QTextBrowser>

// Readable texts in failure messages.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Creates the key before setting the value, so the value can be written even when the key does not
// exist yet.
void setValue(const char *key, const QString &name, const QString &value)
{
    clsRegistry registry;
    registry.RootKey(clsRegistry::HKEY_LOCAL_MACHINE);
    registry.CreateKey(QLatin1String(key));
    registry.SetValue(QLatin1String(key), name, value);
}

void setMakerValue(const QString &name, const QString &value)
{
    setValue(kMakerKey, name, value);
}

void setProgramValue(const QString &name, const QString &value)
{
    setValue(kProgramKey, name, value);
}

class WindowCommandsTest : public DataRootTest
{
protected:
    void SetUp() override
    {
        DataRootTest::SetUp();
        // The folder name holds a blank, so the scripts below quote every path they use.
        m_companion = root() + QStringLiteral("/Tasklane Sync");
        QDir().mkpath(m_companion);
        // The import tool writes this file, and importData notes whether it exists, which shows
        // the tool ran before the import.
        m_doneFile = m_companion + QStringLiteral("/XML_IN/done.txt");
        // Records "open" and the address and reports success, so no page really opens.
        setUrlOpener([this](const QUrl &url) {
            m_steps << QStringLiteral("open ") + url.toString();
            return true;
        });
        // Grants every right, so no command is held back by the user's rights.
        gUserRights.setAll(true);
    }
    void TearDown() override
    {
        // The opener captures this, so it is reset along with the help folder and any open help
        // windows before the base tear-down.
        closeHelpWindows();
        setHelpFolder({});
        setUrlOpener({});
        DataRootTest::TearDown();
    }

    // A companion program: a shell script in the companion folder (whose name holds a blank).
    void writeProgram(const QString &path, const QString &body, bool executable = true)
    {
        // An ASSERT here returns only from writeProgram; the caller carries on without the script.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        file.close();
        // Without the owner's execute bit the script exists but cannot start, which
        // ACompanionThatCannotStartIsToldAndNothingIsImported relies on.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner |
                            (executable ? QFile::ExeOwner : QFile::Permissions()));
    }
    void installCompanion()
    {
        // Records the folder in the registry, then writes both scripts into it.
        setMakerValue(QStringLiteral("Path"), m_companion);
        writeCompanionPrograms();
    }
    void writeCompanionPrograms()
    {
        // The sync script leaves a "synced" file in the folder, which the export test looks for
        // after the command.
        writeProgram(companionSyncProgram(m_companion),
                     QStringLiteral("touch '%1/synced'").arg(m_companion));
        // The import tool creates XML_IN and writes done.txt there.
        writeProgram(companionImportTool(m_companion),
                     QStringLiteral("mkdir -p '%1/XML_IN' && echo ready > '%2'")
                         .arg(m_companion, m_doneFile));
    }

    // Entries that record, in order, what they were asked for; each notes the messages shown
    // before it ran.
    WindowCommandEntries recordingEntries()
    {
        WindowCommandEntries e;
        // Each note carries the count of messages shown so far, so "export screen after 0
        // messages" means the export screen ran before any message appeared.
        const auto note = [this](const QString &step) {
            m_steps << QStringLiteral("%1 after %2 messages")
                           .arg(step)
                           .arg(prompts().messages().size());
        };
        e.handheld.showExportXmlDetails = [note] {
            note(QStringLiteral("export screen"));
        };
        e.handheld.importData = [this, note] {
            note(QFile::exists(m_doneFile) ? QStringLiteral("import with done.txt")
                                           : QStringLiteral("import"));
            // When m_importSucceeds is false the import fails, and no done message is expected.
            return m_importSucceeds;
        };
        // Both list entries return m_listChoice, so one field decides what the user picked from
        // either list.
        e.customReports.showUserDefinedReportDetatils = [this] {
            return m_listChoice;
        };
        e.customReports.showReportList = [this] {
            return m_listChoice;
        };
        e.customReports.createNewReport = [note] {
            note(QStringLiteral("new report"));
        };
        // The designer receives the folder and the file name as separate arguments, joined by "|"
        // in the recorded step.
        e.customReports.showReport = [note](const QString &folder, const QString &file) {
            note(QStringLiteral("designer %1|%2").arg(folder, file));
        };
        e.customReports.showUserDefinedReport = [note](const QString &path) {
            note(QStringLiteral("preview %1").arg(path));
        };
        return e;
    }

    // Builds a fresh table on every run, so each command picks up the current entries, registry
    // values and files. A missing command or handler fails and returns from run alone.
    void run(const char *command)
    {
        MainCommandTable table;
        installWindowCommands(table, recordingEntries());
        const MainCommand *entry = table.find(QLatin1String(command));
        ASSERT_TRUE(entry && entry->handler) << command;
        entry->handler();
    }

    QString m_companion;
    QString m_doneFile;
    QStringList m_steps;
    bool m_importSucceeds = true;
    QString m_listChoice;
};

// Keeps, in their given order, the names that have a handler; find is dereferenced without a
// check, so every name passed must be in the table.
QStringList handled(const MainCommandTable &table, const QStringList &names)
{
    QStringList result;
    for (const QString &name : names) {
        if (table.find(name)->handler)
            result << name;
    }
    return result;
}

} // namespace

TEST_F(WindowCommandsTest, ACommandWithoutItsEntriesKeepsNoHandler)
{
    const QStringList commands = {"mnuExportXml",
                                  "mnuImporttXml",
                                  "mnuNewReport",
                                  "mnuViewUserReport",
                                  "mnuModifyReport",
                                  "mnuErrorReport",
                                  "mnuEquipmentList",
                                  "mnuEquipmentInspectionReport",
                                  "munInspectiondate",
                                  "mnuPrintCount",
                                  "mnuHarvenlodeHelp",
                                  "lblQuickMenu_7",
                                  "mnuHarvenlodeOnline",
                                  "mnuContactUs",
                                  "mnuQickStart",
                                  "mnuCheckForUpdates"};
    const QStringList always = {"mnuHarvenlodeHelp",
                                "lblQuickMenu_7",
                                "mnuHarvenlodeOnline",
                                "mnuContactUs",
                                "mnuQickStart",
                                "mnuCheckForUpdates"};
    {
        MainCommandTable table;
        // With empty entries only the six commands in always get a handler.
        installWindowCommands(table, WindowCommandEntries{});
        EXPECT_EQ(handled(table, commands), always);
    }
    // A report entry of the navigator enables the Reports menu's commands of that report, not
    // the Equipment menu's screens that share its right.
    setDashboardEntry("ShowEquipmentList", [this] { m_steps << "equipment list"; });
    // These dashboard entries are global and their lambdas capture this, so the test clears them
    // all again at its end.
    setDashboardEntry("ShowInspectionDateReading", [this] { m_steps << "inspection filter"; });
    setDashboardEntry("ShowEquipmentCountReport", [this] { m_steps << "count sheet"; });
    setDashboardEntry("ShowErrorList", [this] { m_steps << "error list"; });
    MainCommandTable table;
    installWindowCommands(table, recordingEntries());
    EXPECT_EQ(handled(table, commands),
              QStringList({"mnuExportXml",
                           "mnuImporttXml",
                           "mnuNewReport",
                           "mnuViewUserReport",
                           "mnuModifyReport",
                           "mnuErrorReport",
                           "mnuEquipmentList",
                           "mnuEquipmentInspectionReport"}) +
                  always);
    // Each listed command must run its own dashboard entry, in the order shown: the inspection
    // report command runs the inspection filter.
    for (const char *name : {"mnuEquipmentList", "mnuEquipmentInspectionReport", "mnuErrorReport"})
        table.find(name)->handler();
    EXPECT_EQ(m_steps, QStringList({"equipment list", "inspection filter", "error list"}));
    for (const char *entry : {"ShowEquipmentList",
                              "ShowInspectionDateReading",
                              "ShowEquipmentCountReport",
                              "ShowErrorList"})
        setDashboardEntry(entry, {});
}

TEST_F(WindowCommandsTest, ExportAndImportWithAndWithoutTheCompanion)
{
    const QString notInstalled = companionNotInstalledMessage();
    const QString tool = companionImportTool(m_companion);
    struct Case
    {
        const char *name;
        const char *command;
        std::function<void()> prepare;
        bool importSucceeds;
        QStringList steps;
        QStringList messages;
    };
    // Worked cases: export without the companion still shows the export screen and then the
    // not-installed message; with it, the sync script also runs. An import needs the folder: an
    // empty or blank-only Path gives the not-installed message, a missing tool or a tool that
    // exits with 3 gives its own message, and nothing is imported in any of these.
    const Case cases[] = {
        {"export, no companion",
         "mnuExportXml",
         [] {},
         true,
         {"export screen after 0 messages"},
         {notInstalled}},
        {"export, companion",
         "mnuExportXml",
         [this] { installCompanion(); },
         true,
         {"export screen after 0 messages", "synced"},
         {}},
        {"import, no companion", "mnuImporttXml", [] {}, true, {}, {notInstalled}},
        {"import, blank path",
         "mnuImporttXml",
         [] { setMakerValue("Path", "   "); },
         true,
         {},
         {notInstalled}},
        {"import, companion",
         "mnuImporttXml",
         [this] { installCompanion(); },
         true,
         {"import with done.txt after 0 messages"},
         {kImportDoneMessage}},
        {"import, import fails",
         "mnuImporttXml",
         [this] { installCompanion(); },
         false,
         {"import with done.txt after 0 messages"},
         {}},
        {"import, tool missing",
         "mnuImporttXml",
         [&] {
             installCompanion();
             QFile::remove(tool);
         },
         true,
         {},
         {QStringLiteral("The program \"%1\" does not exist.").arg(tool)}},
        {"import, tool fails",
         "mnuImporttXml",
         [&] {
             installCompanion();
             writeProgram(tool, "exit 3");
         },
         true,
         {},
         {QStringLiteral("The program \"%1\" ended with exit code 3.").arg(tool)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with no companion path and an empty folder, so only the case's prepare
        // step sets them up.
        setMakerValue("Path", "");
        QDir(m_companion).removeRecursively();
        QDir().mkpath(m_companion);
        m_steps.clear();
        prompts().clear();
        c.prepare();
        // Set before run, since importData reads it while the command runs.
        m_importSucceeds = c.importSucceeds;
        run(c.command);
        // The synced file is looked for after the command, so its step always comes after the
        // recorded steps.
        if (QFile::exists(m_companion + "/synced"))
            m_steps << "synced";
        EXPECT_EQ(m_steps, c.steps);
        EXPECT_EQ(prompts().texts(), c.messages);
        // Every message shown has an Ok button only.
        for (const auto &m : prompts().messages())
            EXPECT_EQ(m.buttons, Prompter::Buttons::Ok);
    }
}

// Without the companion's folder the import says what it needs: the settings file and the line to
// add to it. The line, added as told, lets the next import run the companion.
TEST_F(WindowCommandsTest, TheMissingCompanionFolderIsExplainedAndTheAdvisedLineSetsIt)
{
    // The scripts exist but Path is never set, so the import must report the folder as missing.
    writeCompanionPrograms();
    run("mnuImporttXml");
    ASSERT_EQ(prompts().texts().size(), 1);
    const QString told = prompts().texts().first();
    EXPECT_TRUE(told.startsWith(QLatin1String(kCompanionNotInstalledMessage)))
        << told.toStdString();
    EXPECT_TRUE(told.contains("\"" + QDir::toNativeSeparators(DataRoot::settingsPath()) + "\""))
        << told.toStdString();
    EXPECT_TRUE(m_steps.isEmpty());

    // The last line of the message is the advised settings line, ending with a placeholder for the
    // folder.
    const QString advised = told.section('\n', -1);
    ASSERT_TRUE(advised.endsWith("=<the companion's folder>")) << told.toStdString();
    QFile settings(DataRoot::settingsPath());
    ASSERT_TRUE(settings.open(QIODevice::Append));
    // The advised line is appended under a [HKEY_LOCAL_MACHINE] section with the placeholder
    // replaced by the real folder; the second run then finds the companion and imports.
    settings.write("\n[HKEY_LOCAL_MACHINE]\n" +
                   QString(advised).replace("<the companion's folder>", m_companion).toUtf8() +
                   "\n");
    settings.close();
    prompts().clear();
    run("mnuImporttXml");
    EXPECT_EQ(m_steps, QStringList{"import with done.txt after 0 messages"});
    EXPECT_EQ(prompts().texts(), QStringList{kImportDoneMessage});
}

TEST_F(WindowCommandsTest, ACompanionThatCannotStartIsToldAndNothingIsImported)
{
    installCompanion();
    const QString tool = companionImportTool(m_companion);
    // The tool is written without the execute bit, so it cannot start, and the import entry must
    // not run.
    writeProgram(tool, "exit 0", false);
    run("mnuImporttXml");
    EXPECT_TRUE(m_steps.isEmpty());
    ASSERT_EQ(prompts().texts().size(), 1);
    EXPECT_TRUE(prompts().texts()[0].startsWith(
        QStringLiteral("The program \"%1\" could not be started").arg(tool)))
        << prompts().texts()[0].toStdString();
}

// An empty or blank-only choice does nothing, "A" creates a new report, and a report path is
// previewed or opened in the designer with the folder, ending in "/", split from the file name; no
// command shows a message.
TEST_F(WindowCommandsTest, ViewAndModifyCustomReportsByTheListsAnswer)
{
    const QString path = root() + "/User Defined Reports/Fleet by site.rpt";
    struct Case
    {
        const char *command;
        QString choice;
        QStringList steps;
    };
    const Case cases[] = {
        {"mnuViewUserReport", "", {}},
        {"mnuViewUserReport", "  ", {}},
        {"mnuViewUserReport", "A", {"new report after 0 messages"}},
        {"mnuViewUserReport", path, {"preview " + path + " after 0 messages"}},
        {"mnuModifyReport", "", {}},
        {"mnuModifyReport", "A", {"new report after 0 messages"}},
        {"mnuModifyReport",
         path,
         {"designer " + root() + "/User Defined Reports/|Fleet by site.rpt after 0 messages"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.choice.toStdString());
        m_steps.clear();
        m_listChoice = c.choice;
        run(c.command);
        EXPECT_EQ(m_steps, c.steps);
        EXPECT_TRUE(prompts().texts().isEmpty());
    }
}

TEST_F(WindowCommandsTest, HelpOpensItsFirstPageOrSaysWhyNot)
{
    const QString folder = root() + "/Help pages";
    struct Case
    {
        const char *name;
        QString folder;
        bool makeFolder;
        bool makePage;
        QString message;
    };
    const Case cases[] = {
        {"no folder set",
         "",
         false,
         false,
         "No help folder is set up (the setting SYSFOLDER is empty)."},
        {"folder missing",
         folder,
         false,
         false,
         "The help folder \"" + folder + "\" does not exist."},
        {"page missing",
         folder,
         true,
         false,
         "The help page \"" + folder + "/contents.html\" does not exist."},
        {"page present", folder, true, true, ""},
    };
    // The cases build on each other: the folder made by the third case is still there for the
    // fourth, which adds only the page.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompts().clear();
        if (c.makeFolder)
            QDir().mkpath(folder);
        if (c.makePage) {
            QFile page(folder + "/contents.html");
            ASSERT_TRUE(page.open(QIODevice::WriteOnly));
            page.write("<html><body><h1>Contents</h1></body></html>");
        }
        setHelpFolder(c.folder);
        // Both commands open help, so each message is expected twice.
        run("mnuHarvenlodeHelp");
        run("lblQuickMenu_7");
        EXPECT_EQ(prompts().texts(),
                  c.message.isEmpty() ? QStringList() : QStringList({c.message, c.message}));
        EXPECT_EQ(helpWindow() && helpWindow()->isVisible(), c.message.isEmpty());
    }
    // The last case left a help window showing the page written above.
    EXPECT_TRUE(helpWindow()->browser()->toPlainText().contains("Contents"));
    closeHelpWindows();
    EXPECT_FALSE(helpWindow() && helpWindow()->isVisible());
}

TEST_F(WindowCommandsTest, MakerPagesAndTheManualGoThroughTheDesktop)
{
    // Without the web site and contact settings the commands open the program's built-in
    // addresses; after they are set, the configured ones open.
    run("mnuHarvenlodeOnline");
    run("mnuContactUs");
    setProgramValue(kWebSiteSetting, "https://fleet.example.org/");
    setProgramValue(kContactPageSetting, "https://fleet.example.org/contact");
    run("mnuHarvenlodeOnline");
    run("mnuContactUs");
    const QString manual = DataRoot::root() + "/QuickStart.pdf";
    run("mnuQickStart");
    EXPECT_EQ(prompts().texts(),
              QStringList({"The quick start manual \"" + manual + "\" is missing."}));
    EXPECT_EQ(m_steps,
              QStringList({"open https://www.harvenlode.com/",
                           "open https://www.harvenlode.com/contact",
                           "open https://fleet.example.org/",
                           "open https://fleet.example.org/contact"}));

    // The set-up places the manual, the licence and the help pages, and names the help folder.
    ASSERT_EQ(installDocuments(), "");
    run("mnuQickStart");
    EXPECT_EQ(m_steps.last(), "open " + QUrl::fromLocalFile(manual).toString());
    EXPECT_TRUE(QFile::exists(DataRoot::root() + "/License.txt"));
    QFile pdf(manual);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));
    EXPECT_EQ(GetRegistryValue("SYSFOLDER"), DataRoot::path(DataRoot::kHelpFolder));
    setHelpFolder(GetRegistryValue("SYSFOLDER"));
    prompts().clear();
    run("mnuHarvenlodeHelp");
    EXPECT_TRUE(prompts().texts().isEmpty());
    ASSERT_TRUE(helpWindow());
    EXPECT_TRUE(helpWindow()->browser()->toPlainText().contains("Harvenlode Help"));

    // A help folder the installation chose is kept.
    setProgramValue("SYSFOLDER", root() + "/Our help");
    ASSERT_EQ(installDocuments(), "");
    EXPECT_EQ(GetRegistryValue("SYSFOLDER"), root() + "/Our help");
}
