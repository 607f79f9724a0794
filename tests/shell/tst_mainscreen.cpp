/*
 * Checks the main window against its command table: each menu command and quick-menu label comes
 * from a MainCommandTable entry and is enabled only when the entry has a handler and the user's
 * rights allow it. The window also reads the globals gstrUserName, gUserRights and
 * gblnDBUpdateFailed, so each test sets them before it constructs a window, and some tests reset
 * them at the end. Other tests drive a window through show, activation and close to check the
 * stored size, the help window and the dashboard fills. Two tests run the compact command over
 * part lines seeded into the test database, and the findAndOpenLoop test runs without a window.
 */
#include "admin/onlineversion.h"
#include "admin/setup.h"
#include "admin/userrights.h"
#include "core/database.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/registry.h"
#include "kit/helptopics.h"
#include "kit/urlopener.h"
#include "shell/frmmainscreen.h"
#include "shell/frmoverduework.h"
#include "shell/maincommands.h"
#include "shell/windowcommands.h"
#include "startup/startup.h"
#include "support/testdataroot.h"

#include <QAction>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>

using MainScreenTest = DatabaseTest;

namespace {

// The commands the window carries out itself; their handlers come from the window.
const QStringList kOwnCommands = {
    "mnuCompactDB", "mnuUpdateDatabase", "mnuAboutHarvenlode", "mnuExit", "lblQuickMenu_6"};

// A table whose every other command and quick-menu entry records its name when it runs.
MainCommandTable recordingTable(QStringList &ran)
{
    // A new table holds every entry without handlers. Handlers are added for all entries except
    // the window's own, so running any of those entries appends its name to ran.
    MainCommandTable table;
    for (const MainCommand &entry : table.entries()) {
        if (kOwnCommands.contains(entry.objectName))
            continue;
        // ran is captured by reference and the name by copy, so ran must outlive the table and any
        // window built from it. In the tests, ran is declared before both.
        table.setHandler(entry.objectName, [&ran, name = entry.objectName] { ran << name; });
    }
    return table;
}

// Only Command entries are looked up. Menus and quick-menu labels are left out, and each remaining
// entry is matched to the window's QAction by object name.
QList<QAction *> commandActions(const frmMainScreen &window, const MainCommandTable &table)
{
    QList<QAction *> actions;
    for (const MainCommand &entry : table.entries()) {
        if (entry.kind == MainCommand::Kind::Command)
            actions << window.findChild<QAction *>(entry.objectName);
    }
    return actions;
}

// This does nothing unless HARVENLODE_SCREENSHOT_DIR is set, so ordinary runs show no extra
// windows. The widget is shown first so that grab renders it, and the folder is created if
// missing.
void saveScreenshot(QWidget *window, const QString &name)
{
    const QString shots = qEnvironmentVariable("HARVENLODE_SCREENSHOT_DIR");
    if (shots.isEmpty())
        return;
    window->show();
    QDir().mkpath(shots);
    window->grab().save(shots + QLatin1Char('/') + name);
}

} // namespace

TEST_F(MainScreenTest, MenuStateFollowsTheLoggedInUser)
{
    struct Case
    {
        const char *user;
        bool passwords;
        bool management;
    };
    // An empty name shows neither menu, and any named user gets the passwords menu. Only the exact
    // lowercase "admin" gets user management, so "ADMIN" does not.
    const Case cases[] = {
        {"", false, false}, {"clerk", true, false}, {"ADMIN", true, false}, {"admin", true, true}};
    for (const Case &c : cases) {
        gstrUserName = QLatin1String(c.user);
        // A fresh window is built for each case because the menu state is checked straight after
        // construction.
        frmMainScreen window;
        // munPasswords is a menu, so its visibility is read from its menuAction.
        EXPECT_EQ(window.munPasswords()->menuAction()->isVisible(), c.passwords) << c.user;
        EXPECT_EQ(window.mnuusrmanagement()->isVisible(), c.management) << c.user;
    }
}

TEST_F(MainScreenTest, CaptionAndUpdateDatabaseCommand)
{
    for (bool failed : {false, true}) {
        gblnDBUpdateFailed = failed;
        frmMainScreen window;
        // The caption is "Harvenlode " followed by kInstalledVersion, whatever the flag.
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Harvenlode ") + kInstalledVersion);
        EXPECT_EQ(window.mnuUpdateDatabase()->isEnabled(), failed);
        if (failed) {
            // Running the update turns the command off again. No prompt appears because the
            // fixture's database is already current.
            window.mnuUpdateDatabase()->trigger();
            EXPECT_FALSE(window.mnuUpdateDatabase()->isEnabled()) << "the command is offered once";
            EXPECT_TRUE(prompts().messages().isEmpty())
                << "the update succeeds on a current database";
        }
    }
    // An update that fails while the window is open (the one a restore runs) is offered when the
    // window is active again.
    gblnDBUpdateFailed = false;
    // In this second part the flag is false at construction, so the command starts disabled.
    frmMainScreen window;
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_FALSE(window.mnuUpdateDatabase()->isEnabled());
    // A second top-level window takes the activation so that the main window can become active
    // again afterwards.
    QWidget restoreWindow;
    restoreWindow.show();
    QApplication::setActiveWindow(&restoreWindow);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&restoreWindow));
    // The flag changes only while the other window is active. The main window picks it up when it
    // is activated again, not when it is built.
    gblnDBUpdateFailed = true;
    restoreWindow.close();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(window.mnuUpdateDatabase()->isEnabled());
    // The flag is reset so that later tests construct windows with the command disabled.
    gblnDBUpdateFailed = false;
}

TEST_F(MainScreenTest, ClosingStoresTheSizeForThisMachine)
{
    {
        frmMainScreen window;
        QSignalSpy end(&window, &frmMainScreen::programEndRequested);
        window.resize(800, 600);
        window.show();
        window.close();
        EXPECT_EQ(end.count(), 1) << "closing the main window ends the program";
    }
    // These are read with the same true flag that the Exit test uses, and a positive value means
    // close stored the size.
    EXPECT_GT(GetOption("frmMainScreenWIDTH", true).toInt(), 0);
    EXPECT_GT(GetOption("frmMainScreenHEIGHT", true).toInt(), 0);
    frmMainScreen again;
    // A new window restores the 800x600 stored by the closed one.
    EXPECT_EQ(again.size(), QSize(800, 600));
    saveScreenshot(&again, QStringLiteral("main-window.png"));
    // Each menu is popped up only for its screenshot and is hidden again before the next one.
    for (const char *name : {"mnuFile", "mnuReports"}) {
        auto *menu = again.findChild<QMenu *>(name);
        menu->popup(again.mapToGlobal(QPoint(0, 0)));
        saveScreenshot(menu, QStringLiteral("main-window-%1.png").arg(name));
        menu->hide();
    }
}

TEST_F(MainScreenTest, TheHelpFolderIsSetAtLoadAndTheHelpClosesWithTheWindow)
{
    const QString folder = root() + "/Help pages";
    QDir().mkpath(folder);
    QFile page(folder + "/contents.html");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body>Contents</body></html>");
    page.close();
    // SYSFOLDER points the window at the new folder, and the window takes it over at load, as the
    // next check shows.
    SetRegistryValue("SYSFOLDER", folder);
    frmMainScreen window;
    window.show();
    EXPECT_EQ(helpFolder(), folder);
    // An empty result means the topic opened, so the help window must now exist and be visible.
    ASSERT_EQ(showHelpTopic(0), "");
    ASSERT_TRUE(helpWindow() && helpWindow()->isVisible());
    // Closing the main window also closes the help window.
    window.close();
    EXPECT_FALSE(helpWindow() && helpWindow()->isVisible());
    // The help folder is cleared so that later tests do not use this folder.
    setHelpFolder({});
}

TEST_F(MainScreenTest, ExitEndsTheProgramWithoutStoringTheSize)
{
    frmMainScreen window;
    QSignalSpy end(&window, &frmMainScreen::programEndRequested);
    window.show();
    window.findChild<QAction *>("mnuExit")->trigger();
    EXPECT_EQ(end.count(), 1);
    // Exit leaves both options empty. This check holds only if no stored size carries over from an
    // earlier test.
    EXPECT_TRUE(GetOption("frmMainScreenWIDTH", true).isEmpty());
    EXPECT_TRUE(GetOption("frmMainScreenHEIGHT", true).isEmpty());
}

TEST_F(MainScreenTest, CommandsWithoutAHandlerAreDisabledAndOthersRunTheirOwnHandler)
{
    // The admin user has every right, so the only thing that can disable a command here is a
    // missing handler.
    gstrUserName = QStringLiteral("admin");
    gUserRights.setAll(true);

    // Without screens only the window's own commands are offered.
    {
        // A default table has no handlers.
        const MainCommandTable plain;
        frmMainScreen window;
        for (QAction *action : commandActions(window, plain)) {
            // mnuUpdateDatabase is one of the window's own commands, but it is offered only after
            // a failed update, so it is expected to be disabled here.
            const bool own = kOwnCommands.contains(action->objectName()) &&
                             action->objectName() != QLatin1String("mnuUpdateDatabase");
            EXPECT_EQ(action->isEnabled(), own) << action->objectName().toStdString();
        }
        // There are eight quick-menu labels, 0 to 7. Of these, only lblQuickMenu_6 belongs to the
        // window.
        for (int i = 0; i < 8; ++i) {
            auto *label = window.findChild<QLabel *>(QStringLiteral("lblQuickMenu_%1").arg(i));
            ASSERT_TRUE(label);
            EXPECT_EQ(label->isEnabled(), kOwnCommands.contains(label->objectName()));
            // Clicking a disabled label must run nothing and must not fail.
            if (!label->isEnabled())
                QTest::mouseClick(label, Qt::LeftButton); // nothing to run, nothing happens
        }
        // Reports shows and hides the dashboard's report pane.
        auto *reports = window.findChild<QLabel *>(QStringLiteral("lblQuickMenu_6"));
        // The report pane starts shown: the first click hides it and the second shows it again.
        QTest::mouseClick(reports, Qt::LeftButton);
        EXPECT_FALSE(window.dashboard()->reportsShown());
        QTest::mouseClick(reports, Qt::LeftButton);
        EXPECT_TRUE(window.dashboard()->reportsShown());
    }

    // With a handler each command is enabled and runs its own handler, and only that one.
    QStringList ran;
    // This table only lists the entries. The window gets its own table from a second call, and
    // both record into ran.
    const MainCommandTable table = recordingTable(ran);
    frmMainScreen window(recordingTable(ran));
    for (QAction *action : commandActions(window, table)) {
        // Hidden actions such as mnuEquipmentDetailList are skipped, along with the window's own
        // commands.
        if (kOwnCommands.contains(action->objectName()) || !action->isVisible())
            continue;
        ASSERT_TRUE(action->isEnabled()) << action->objectName().toStdString();
        ran.clear();
        action->trigger();
        // Joining the names catches a handler that ran twice or a wrong handler. Either would
        // change the string away from the single name.
        EXPECT_EQ(ran.join(' ').toStdString(), action->objectName().toStdString());
    }
    // A quick-menu entry runs from its picture and from its caption alike.
    for (int i = 0; i < 8; ++i) {
        const QString name = QStringLiteral("lblQuickMenu_%1").arg(i);
        if (kOwnCommands.contains(name))
            continue;
        ran.clear();
        QTest::mouseClick(window.findChild<QLabel *>(name), Qt::LeftButton);
        // The picture imgQuickMenu_i runs the same handler as the caption, so the name is expected
        // twice.
        QTest::mouseClick(window.findChild<QLabel *>(QStringLiteral("imgQuickMenu_%1").arg(i)),
                          Qt::LeftButton);
        EXPECT_EQ(ran.join(' ').toStdString(), (name + ' ' + name).toStdString());
    }
}

// The letter after a single "&" ("&&" shows an ampersand), or nothing.
static QChar accessKey(const QString &caption)
{
    // The loop stops before the last character because a final "&" has no letter after it. For
    // example, in "Save && &Close" the "&&" is skipped in one step, and the next "&" returns 'C'.
    // The letter is uppercased so that 'c' and 'C' count as the same key.
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        if (caption.at(i + 1) != QLatin1Char('&'))
            return caption.at(i + 1).toUpper();
        ++i;
    }
    return {};
}

TEST_F(MainScreenTest, EveryMenuAndMenuEntryHasItsOwnAccessKey)
{
    MainCommandTable table;
    // Keys are grouped by parent menu, so the same letter may appear in different menus.
    QHash<QString, QSet<QChar>> keysPerMenu;
    for (const MainCommand &entry : table.entries()) {
        // Only menus and commands are checked; quick-menu entries have no access key to compare.
        if (entry.kind != MainCommand::Kind::Menu && entry.kind != MainCommand::Kind::Command)
            continue;
        const QChar key = accessKey(entry.caption);
        EXPECT_FALSE(key.isNull()) << entry.objectName.toStdString() << " has no access key";
        EXPECT_FALSE(keysPerMenu[entry.parent].contains(key))
            << entry.objectName.toStdString() << " repeats Alt+" << QString(key).toStdString();
        // The key is added after the check, so the second entry with that key is the one reported.
        keysPerMenu[entry.parent] << key;
    }
}

TEST_F(MainScreenTest, CommandTableNamesAndShortcutsAreUnique)
{
    MainCommandTable table;
    QSet<QString> names;
    QSet<QKeySequence> shortcuts;
    for (const MainCommand &entry : table.entries()) {
        EXPECT_FALSE(names.contains(entry.objectName)) << entry.objectName.toStdString();
        names << entry.objectName;
        // Entries without a shortcut are skipped so that they do not count as duplicates of one
        // another.
        if (!entry.shortcut.isEmpty()) {
            EXPECT_FALSE(shortcuts.contains(entry.shortcut)) << entry.objectName.toStdString();
            shortcuts << entry.shortcut;
        }
    }
    // setHandler returns false for both a menu entry and an unknown name.
    EXPECT_FALSE(table.setHandler("mnuFile", [] {})) << "a menu only opens its children";
    EXPECT_FALSE(table.setHandler("mnuNoSuchCommand", [] {}));

    frmMainScreen window;
    QStringList top;
    // The top-level menu captions are collected in menu-bar order.
    for (QAction *menu : window.menuBar()->actions())
        top << menu->text();
    EXPECT_EQ(
        top,
        QStringList({"&File", "&Work Order", "&View", "&Add", "&Equipment", "&Reports", "&Help"}));
    // This action exists but is hidden.
    EXPECT_FALSE(window.findChild<QAction *>("mnuEquipmentDetailList")->isVisible());
}

TEST_F(MainScreenTest, ReportCommandsFollowTheUsersRights)
{
    // This is the expected disabled set when the user has no rights at all.
    const QStringList reportCommands = {"mnuEquipmentList",
                                        "mnuEquipmentDetails",
                                        "mnuPrintCount",
                                        "mnuRecordCount",
                                        "mnuExpensesOnEquip",
                                        "mnuEquipmentUtilization",
                                        "mnuEquipmentCrewHistory",
                                        "mnuEquipmentScanHistory",
                                        "munInspectiondate",
                                        "mnuEquipmentInspectionReport",
                                        "munLicenseDate",
                                        "mnuEquipmentLicenseReport",
                                        "mnuWorkorderhistoryReport",
                                        "mnuServiceList",
                                        "mnuServiceByUnitno",
                                        "mnuServiceHistory",
                                        "mnuServicesHistoryTimes",
                                        "mnuInventoryReport",
                                        "mnuInventoryReorder",
                                        "mnuInventoryOrderUpcommingServices",
                                        "mnuInventoryPartUsage",
                                        "mnuInventoryPartHistory"};
    struct Case
    {
        const char *what;
        std::function<void()> rights;
        QStringList disabled;
    };
    // Each middle case removes one right from a full set. EqCountSheet disables the two count
    // commands, and InspDatReading disables the two inspection commands.
    const Case cases[] = {
        {"all rights", [] { gUserRights.setAll(true); }, {}},
        {"no count sheet",
         [] {
             gUserRights.setAll(true);
             gUserRights.EqCountSheet = false;
         },
         {"mnuPrintCount", "mnuRecordCount"}},
        {"no inspection dates",
         [] {
             gUserRights.setAll(true);
             gUserRights.InspDatReading = false;
         },
         {"munInspectiondate", "mnuEquipmentInspectionReport"}},
        {"no rights", [] { gUserRights.setAll(false); }, reportCommands},
    };
    for (const Case &c : cases) {
        // Rights are set before the window is built, because the checks read the state right after
        // construction.
        c.rights();
        QStringList ran;
        // A recording table gives every command a handler, so any command still disabled is
        // disabled by rights.
        frmMainScreen window(recordingTable(ran));
        QStringList disabled;
        for (QAction *action : window.findChildren<QAction *>()) {
            // Only named plain commands that are visible and disabled are kept. Submenus and
            // separators are left out.
            if (!action->objectName().isEmpty() && !action->menu() && !action->isSeparator() &&
                action->isVisible() && !action->isEnabled())
                disabled << action->objectName();
        }
        // removeOne drops the single mnuUpdateDatabase entry, which is disabled for another
        // reason.
        disabled.removeOne("mnuUpdateDatabase"); // offered only after a failed update
        // Both lists are sorted so that the order of findChildren does not matter.
        disabled.sort();
        QStringList expected = c.disabled;
        expected.sort();
        EXPECT_EQ(disabled.join(' ').toStdString(), expected.join(' ').toStdString()) << c.what;
    }
}

// A display may show the main window without making it active: the dashboard is filled when
// the window is first shown, and the activation that may follow fills nothing twice.
TEST_F(MainScreenTest, TheDashboardIsFilledWhenTheWindowIsFirstShown)
{
    frmMainScreen window;
    QSignalSpy fills(window.dashboard(), &frmOverDueWork::dataLoaded);
    // With WA_ShowWithoutActivating the window is shown but not activated, so the one fill must
    // come from showing it.
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.show();
    EXPECT_FALSE(window.isActiveWindow());
    EXPECT_EQ(fills.count(), 1);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The later activation must not fill the dashboard a second time.
    EXPECT_EQ(fills.count(), 1);
}

TEST_F(MainScreenTest, BecomingActiveAgainReloadsTheDashboard)
{
    frmMainScreen window;
    QSignalSpy reloads(window.dashboard(), &frmOverDueWork::dataLoaded);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Showing plus the first activation together count as a single fill.
    EXPECT_EQ(reloads.count(), 1);

    // A second window takes the activation from the main window.
    QWidget screenOverIt;
    screenOverIt.show();
    screenOverIt.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screenOverIt));
    EXPECT_EQ(reloads.count(), 1) << "losing the focus reloads nothing";
    screenOverIt.close();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Only becoming active again triggers the second load.
    EXPECT_EQ(reloads.count(), 2);
}

namespace {
// Every table here has a PartID column, and the compact clean-up goes through them in this order.
const char *const kPartTables[] = {"tblPart",
                                   "tblEquipmentPart",
                                   "tblServicesPart",
                                   "tblServiceUsedPart",
                                   "tblWoPartUsed",
                                   "tblWoPartHistory"};

// One line with a part number, one with an empty one and (where the table allows) one with none.
void addPartLines()
{
    // Each table gets "P-1" and an empty string. Every table except tblPart also gets a NULL, so
    // the clean-up has to remove both empty and missing numbers.
    for (const char *table : kPartTables) {
        const QString sql = QStringLiteral("INSERT INTO %1 (PartID) VALUES (?)").arg(table);
        // ASSERT in a void helper returns from the helper only, not from the calling test.
        ASSERT_TRUE(Sql::execute(gcnMain.db(), sql, {QStringLiteral("P-1")}).ok());
        ASSERT_TRUE(Sql::execute(gcnMain.db(), sql, {QStringLiteral("")}).ok());
        if (QLatin1String(table) != QLatin1String("tblPart")) {
            ASSERT_TRUE(Sql::execute(gcnMain.db(), sql, {QVariant()}).ok());
        }
    }
}

// This returns an empty list if the select fails. A NULL PartID reads as an empty string through
// toString.
QStringList partNumbers(const char *table)
{
    QStringList numbers;
    const auto rows = Sql::select(gcnMain.db(), QStringLiteral("SELECT PartID FROM %1").arg(table));
    for (int i = 0; rows && i < rows.value().count(); ++i)
        numbers << rows.value().valueAt(i, "PartID").toString();
    return numbers;
}

// This counts the Backup_* files in the backup folder, and one is left for each compaction that
// ran.
int compactionCopies()
{
    return QDir(DataRoot::path(DataRoot::kBackupFolder))
        .entryList({"Backup_*"}, QDir::Files)
        .count();
}
} // namespace

TEST_F(MainScreenTest, CompactRemovesPartLinesWithoutANumberThenCompacts)
{
    addPartLines();
    frmMainScreen window;
    window.findChild<QAction *>("mnuCompactDB")->trigger();

    // Two prompts are expected: the notice before the work and the message when it is done.
    EXPECT_EQ(prompts().texts(),
              QStringList({"System will compact the database. It might take a while. Please wait.",
                           "System has finished compacting the database."}));
    EXPECT_EQ(prompts().messages().first().buttons, Prompter::Buttons::Ok);
    // After the clean-up only "P-1" remains in each table. The empty and NULL lines are gone.
    for (const char *table : kPartTables)
        EXPECT_EQ(partNumbers(table), QStringList{"P-1"}) << table;
    EXPECT_EQ(compactionCopies(), 1);
    // The window is enabled again and both connections are reopened after the compaction.
    EXPECT_TRUE(window.isEnabled());
    EXPECT_TRUE(gcnMain.isOpen() && gcnIndicator.isOpen());
}

TEST_F(MainScreenTest, AFailedCleanUpKeepsWhatItDidAndDoesNotCompact)
{
    addPartLines();
    // Dropping the last table makes the clean-up fail there, after all the earlier tables have
    // already been cleaned.
    ASSERT_TRUE(Sql::execute(gcnMain.db(), "DROP TABLE tblWoPartHistory").ok());
    frmMainScreen window;
    window.findChild<QAction *>("mnuCompactDB")->trigger();

    // The failure is reported once, under frmMainScreen and CleanUpParts.
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors().first().module, "frmMainScreen");
    EXPECT_EQ(errors().first().procedure, "CleanUpParts");
    EXPECT_EQ(prompts().texts().size(), 1) << "only the notice; no compaction ran";
    // tblWoPartUsed comes earlier in the order, so its removed lines stay removed.
    EXPECT_EQ(partNumbers("tblWoPartUsed"), QStringList{"P-1"}) << "earlier tables stay cleaned";
    EXPECT_EQ(compactionCopies(), 0);
    EXPECT_TRUE(window.isEnabled());
}

TEST(findAndOpenLoop, ReopensTheFinderOnTheLastRecordUntilNothingIsChosen)
{
    struct Case
    {
        const char *what;
        QStringList choices;
        QStringList finderSaw;
        QStringList opened;
    };
    // The finder first gets an empty selection, and after that whatever the last record showed
    // when it closed. In "two records" it sees "", then "shown 7", then "shown 9".
    const Case cases[] = {
        {"left at once", {""}, {""}, {}},
        {"blank choice ends it", {"  "}, {""}, {}},
        {"two records", {"7", "9", ""}, {"", "shown 7", "shown 9"}, {"7", "9"}},
    };
    for (const Case &c : cases) {
        QStringList choices = c.choices, finderSaw, opened;
        auto loop = findAndOpenLoop(
            [&](const QString &selected) {
                finderSaw << selected;
                // Once the choices run out, the finder returns an empty string, which ends the
                // loop.
                return choices.isEmpty() ? QString() : choices.takeFirst();
            },
            [&](const QString &key) {
                opened << key;
                // The returned text is what the loop passes to the next finder call.
                return QStringLiteral("shown ") + key; // the record shown when it closed
            });
        loop();
        EXPECT_EQ(finderSaw, c.finderSaw) << c.what;
        EXPECT_EQ(opened, c.opened) << c.what;
    }
}

// The Help menu on a computer without a PDF program and without a network: each command answers
// in plain words, and no error report is made.
TEST_F(MainScreenTest, TheHelpMenuAnswersPlainlyWithoutAPdfProgramOrANetwork)
{
    gUserRights.setAll(true);
    // An empty result means the documents were installed, including QuickStart.pdf in the data
    // root.
    ASSERT_EQ(installDocuments(), "");
    clsRegistry registry;
    registry.RootKey(clsRegistry::HKEY_LOCAL_MACHINE);
    // The program key is created so that the setting below has a key to go under.
    registry.CreateKey(QLatin1String(kProgramKey));
    // Nothing listens on port 1 of this computer: the server cannot be reached.
    SetRegistryValue(QLatin1String(kVersionDocumentSetting),
                     QStringLiteral("http://127.0.0.1:1/Harvenlode.xml"));
    // An opener that refuses every address plays a computer with neither a PDF program nor a
    // browser.
    setUrlOpener([](const QUrl &) { return false; });
    MainCommandTable commands;
    // installWindowCommands supplies the Help menu's handlers to the table.
    installWindowCommands(commands, {});
    frmMainScreen window(commands);

    window.findChild<QAction *>("mnuQickStart")->trigger();
    window.findChild<QAction *>("mnuCheckForUpdates")->trigger();
    // The opener is reset so that later tests use the normal one.
    setUrlOpener({});

    const QStringList told = prompts().texts();
    // Exactly one plain message is expected from each of the two commands.
    ASSERT_EQ(told.size(), 2) << told.join(" | ").toStdString();
    // The message names the manual in native separators and in quotes.
    const QString manual = QDir::toNativeSeparators(DataRoot::root() + "/QuickStart.pdf");
    EXPECT_TRUE(told[0].startsWith("\"" + manual +
                                   "\" could not be opened: no program on this "
                                   "computer is set to open this kind of file."))
        << told[0].toStdString();
    EXPECT_TRUE(told[1].startsWith("Harvenlode could not reach the update server"))
        << told[1].toStdString();
    EXPECT_TRUE(errors().isEmpty());
}
