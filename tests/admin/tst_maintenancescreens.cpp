/*
 * Drives the backup and restore dialogs as an office user would, through a test database that each
 * test starts afresh. A fixture fixes the clock and swaps the folder and file pickers for
 * recorders, so that file names and dialog titles can be predicted. Each test fills the dialogs'
 * boxes, clicks their buttons and queues answers to the questions before it clicks. It then checks
 * the messages shown, the error reports, the files written and the rows in the live database. The
 * later tests cover hard cases: failed schema updates, backups from the previous release and
 * damaged live files.
 */
#include "admin/desktop.h"
#include "admin/frmbackup.h"
#include "admin/frmrestore.h"
#include "admin/maintenance.h"
#include "admin/userrights.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/dbfiles.h"
#include "core/paths.h"
#include "core/schema/schema.h"
#include "core/schema/schemaupdate.h"
#include "core/scratch.h"
#include "kit/urlopener.h"
#include "screendriving.h"
#include "support/filereads.h"
#include "support/testdataroot.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>

namespace {

QString text(QWidget &window, const char *box)
{
    // Looks up the named line edit under `window` with the shared `child` helper and returns what
    // is typed in it.
    return child<QLineEdit>(window, box)->text();
}

void setText(QWidget &window, const char *box, const QString &value)
{
    child<QLineEdit>(window, box)->setText(value);
}

void addSupplier(int id)
{
    // ASSERT_TRUE in a void helper returns only from this helper, so a failed insert marks the
    // test failed but the caller carries on.
    ASSERT_TRUE(Sql::execute(gcnMain.db(),
                             "INSERT INTO tblSupplier (SupplierID, Name) VALUES (?, 'S')",
                             {id})
                    .ok());
}

int suppliers()
{
    // Counts the rows in the live database. The tests use this count to see whether a restore
    // replaced the data: rows added after a backup vanish once that backup is restored.
    return Sql::selectValue(gcnMain.db(), "SELECT count(*) FROM tblSupplier").value().toInt();
}

int schemaVersion()
{
    return Sql::selectValue(gcnMain.db(),
                            testsOnServer() ? "SELECT SchemaVersion FROM tblSchemaInfo"
                                            : "PRAGMA main.user_version")
        .value()
        .toInt();
}

int historyRows()
{
    return Sql::selectValue(gcnMain.db(), "SELECT count(*) FROM tblWOServiceUsedHistory")
        .value()
        .toInt();
}

} // namespace

class MaintenanceScreenTest : public DatabaseTest
{
protected:
    // Each test gets a fixed clock and a fresh backups folder. It also gets pickers that record
    // their title and return the field set beforehand, where an empty field acts as a cancelled
    // dialog.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A fixed time makes the default backup name and the names of the kept-aside files the
        // same on every run, so tests can spell them out.
        Clock::set([] { return QDateTime(QDate(2012, 3, 7), QTime(9, 0)); });
        folder = root() + "/backups";
        QDir().mkpath(folder);
        setFolderPicker([this](const QString &title) {
            titles << title;
            return pickedFolder;
        });
        // The file picker records its title, filter and start folder joined by spaces, so one
        // string in `titles` shows all three.
        setFilePicker([this](const QString &title, const QString &filter, const QString &start) {
            titles << title + " " + filter + " " + start;
            return pickedFile;
        });
    }
    void TearDown() override
    {
        // Empty hooks hand the pickers and the URL opener back to the program's own code, so a
        // later test does not inherit this fixture's lambdas.
        setFolderPicker({});
        setFilePicker({});
        setUrlOpener({});
        DatabaseTest::TearDown();
    }

    // Restores `file` through the dialog, answering Yes; what was told: the question, that the
    // restore is done, then what the update after it says.
    QStringList restoreAnsweringYes(const QString &file)
    {
        frmRestore restore;
        restore.show();
        setText(restore, "txtFolderPath", file);
        prompts().queueAnswer(Prompter::Answer::Yes);
        click(restore, "cmdRestore");
        const QStringList texts = prompts().texts();
        EXPECT_EQ(texts.size(), 3) << texts.join("|").toStdString();
        EXPECT_TRUE(texts.value(1).startsWith("Database restored successfully."))
            << texts.join("|").toStdString();
        return texts;
    }

    // The backups folder under the test root. SetUp creates it empty for each test.
    QString folder;
    QString pickedFolder;
    QString pickedFile;
    // Every picker call appends one entry, so `titles.last()` belongs to the most recent Browse.
    QStringList titles;
};

TEST_F(MaintenanceScreenTest, BackupNeedsAFolderAndANameThenStartsAfresh)
{
    frmbackup w;
    w.show();
    // The folder starts blank, and the file name is a default built from the fixed clock's day.
    EXPECT_EQ(text(w, "txtFolderPath"), "");
    EXPECT_EQ(text(w, "txtFileName"), "Harvenlode3-7-2012");
    click(w, "cmdBackup");
    setText(w, "txtFolderPath", folder);
    setText(w, "txtFileName", "");
    // Both clicks are refused: the first has a blank folder, the second a blank file name. Both
    // report the same text, and nothing is written.
    click(w, "cmdBackup");
    EXPECT_EQ(prompts().texts(), QStringList(2, "Folder Path should not be blank."));
    EXPECT_TRUE(QDir(folder).isEmpty());

    // pickedFolder is still empty here, so the picker acts as cancelled and the folder box stays
    // blank.
    click(w, "cmdBrowse"); // cancelled
    EXPECT_EQ(text(w, "txtFolderPath"), "");
    pickedFolder = folder;
    click(w, "cmdBrowse");
    EXPECT_EQ(titles.last(), "Please choose a location for the backup");
    setText(w, "txtFileName", "monday");
    prompts().clear();
    click(w, "cmdBackup");
    EXPECT_EQ(prompts().texts(), QStringList{"Backup taken successfully."});
    EXPECT_TRUE(Maintenance::IsValidFile(folder + "/monday"));
    // After a successful backup the dialog clears the folder and restores the default file name,
    // ready for the next one.
    EXPECT_EQ(text(w, "txtFolderPath"), "");
    EXPECT_EQ(text(w, "txtFileName"), "Harvenlode3-7-2012");
    // Writing a row after the backup checks that the live database still accepts changes.
    addSupplier(1);
}

TEST_F(MaintenanceScreenTest, AMistypedBackupFolderIsToldPlainlyAndTheDialogStays)
{
    const QString typo = root() + "/backpus";
    frmbackup w;
    w.show();
    setText(w, "txtFolderPath", typo);
    click(w, "cmdBackup");
    EXPECT_TRUE(errors().isEmpty()) << "no error report for a typing slip";
    EXPECT_EQ(prompts().texts(), QStringList{Maintenance::missingFolderMessage(typo)});
    // The message quotes the path exactly as typed, so the user can spot the slip.
    EXPECT_TRUE(prompts().texts().value(0).contains('"' + typo + "\" does not exist"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(text(w, "txtFolderPath"), typo) << "what was typed stays to be corrected";
    // The backup must not create the mistyped folder.
    EXPECT_FALSE(QFileInfo::exists(typo));
    addSupplier(1);
}

// Enter presses Process from anywhere in the dialog; Escape closes it.
TEST_F(MaintenanceScreenTest, BackupAndRestoreKeys)
{
    struct Case
    {
        const char *dialog;
        std::function<std::unique_ptr<QDialog>()> make;
        const char *defaultButton;
    };
    // Both dialogs share the box name txtFolderPath, so one loop checks Enter and Escape on each
    // with only the default button differing.
    const Case cases[] = {
        {"frmbackup", [] { return std::make_unique<frmbackup>(); }, "cmdBackup"},
        {"frmRestore", [] { return std::make_unique<frmRestore>(); }, "cmdRestore"},
    };
    for (const Case &c : cases) {
        std::unique_ptr<QDialog> w = c.make();
        w->show();
        int pressed = 0;
        // Counts clicks on the default button, so the test sees that Enter reached it and not some
        // other handler.
        QObject::connect(
            child<QPushButton>(*w, c.defaultButton), &QPushButton::clicked, [&] { ++pressed; });
        // A blank folder is refused with a message; that it came shows the button was pressed.
        setText(*w, "txtFolderPath", "");
        QLineEdit *path = child<QLineEdit>(*w, "txtFolderPath");
        path->setFocus();
        QTest::keyClick(path, Qt::Key_Return);
        EXPECT_EQ(pressed, 1) << c.dialog << ": Enter presses " << c.defaultButton;
        EXPECT_TRUE(w->isVisible()) << c.dialog;
        QTest::keyClick(path, Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible()) << c.dialog << ": Escape closes";
        // The refused blank folder left a message behind. Clearing it stops it from leaking into
        // the next case.
        prompts().clear();
    }
}

TEST_F(MaintenanceScreenTest, ABackupThatCannotBeWrittenIsReportedAndChangesNothing)
{
    // Root may write into any folder it can reach; nobody may create files in /proc.
    QString locked = "/proc";
    if (geteuid() != 0) {
        locked = folder + "/locked";
        QDir().mkpath(locked);
        // Owner read and execute without write: an ordinary user can list the folder but cannot
        // create the backup file in it.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    }
    frmbackup w;
    w.show();
    setText(w, "txtFolderPath", locked);
    click(w, "cmdBackup");
    // A failed write is reported once through the error log, which names the dialog and its click
    // handler, and no ordinary prompt is shown.
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors()[0].module, "backup");
    EXPECT_EQ(errors()[0].procedure, "cmdBackup_Click");
    EXPECT_TRUE(prompts().messages().isEmpty());
    EXPECT_EQ(text(w, "txtFolderPath"), locked) << "what was typed stays";
    // No partial backup file of the default name is left behind in the locked folder.
    EXPECT_FALSE(QFileInfo::exists(locked + "/Harvenlode3-7-2012"));
    addSupplier(1);
    EXPECT_EQ(suppliers(), 1);
}

// A backup written whole whose reading back cannot run (its scratch file in the per-user folder
// cannot be made) is kept, and the office is told that it was not read back, not that Restore a
// BackUp would refuse it.
TEST_F(MaintenanceScreenTest, ABackupWhoseReadingBackCannotRunIsKeptAndSaysSo)
{
    addSupplier(1);
    const QString scratch = Scratch::path("backup.indicator-check");
    // A directory standing where the scratch file would go stops that file from being created, so
    // the read-back check cannot run while the write itself succeeds.
    ASSERT_TRUE(QDir().mkpath(scratch)) << "a folder where the scratch file would go";
    frmbackup w;
    w.show();
    setText(w, "txtFolderPath", folder);
    click(w, "cmdBackup");
    const QString file = folder + "/Harvenlode3-7-2012";
    ASSERT_EQ(errors().size(), 1);
    const QString told = errors()[0].description;
    EXPECT_TRUE(told.startsWith("The backup \"" + QDir::toNativeSeparators(file) +
                                "\" was written and kept, but reading it back as Restore a "
                                "BackUp does could not run ("))
        << told.toStdString();
    // The report names the scratch path, so the office can see what blocked the check.
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(scratch))) << told.toStdString();
    EXPECT_TRUE(QFileInfo::exists(file)) << "the backup is kept";

    // With the blocking directory removed, the same kept file passes the validity check, which
    // shows the backup was whole.
    QDir(scratch).removeRecursively();
    EXPECT_TRUE(Maintenance::IsValidFile(file)) << "and Restore a BackUp takes it";
}

TEST_F(MaintenanceScreenTest, RestoreTakesOnlyACompleteBackup)
{
    addSupplier(1);
    ASSERT_EQ(Maintenance::backupDatabase(folder + "/good").outcome, Maintenance::Outcome::Done);
    // Row 2 is added after the backup, so a restore would leave one supplier. Every refused case
    // below must leave two.
    addSupplier(2);
    QFile foreign(folder + "/notes.db");
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    // The length counts past the embedded NUL: "SQLite format 3" is 15 bytes, plus the NUL and the
    // 17 bytes after it, for 33. Without an explicit length the write would stop at the NUL. The
    // file begins like a SQLite file but is not a database.
    foreign.write("SQLite format 3\0 but nothing else", 33);
    foreign.close();

    frmRestore w;
    w.show();
    struct Case
    {
        QString path;
        QString message;
    };
    QList<Case> cases = {{"", "Invalid Path Selected"},
                         {folder + "/missing", "Invalid Path Selected"},
                         {foreign.fileName(), "Backup file is corrupt or not valid"}};
    if (!testsOnServer()) // the live file of a SQLite installation
        cases.append({DataRoot::mainDbPath(), "Backup file is corrupt or not valid"});
    for (const Case &c : cases) {
        prompts().clear();
        setText(w, "txtFolderPath", c.path);
        // The Restore dialog asks for confirmation only about a file that exists, so Yes is queued
        // just for those. An existing file gives two texts (the question, then the refusal) and a
        // missing one gives only the refusal.
        const bool exists = QFileInfo(c.path).isFile();
        if (exists)
            prompts().queueAnswer(Prompter::Answer::Yes);
        click(w, "cmdRestore");
        EXPECT_EQ(prompts().texts().size(), exists ? 2 : 1) << c.path.toStdString();
        EXPECT_EQ(prompts().texts().last(), c.message) << c.path.toStdString();
        EXPECT_EQ(suppliers(), 2);
    }

    pickedFile = folder + "/good";
    click(w, "cmdBrowse");
    pickedFile.clear();
    // The cancelled Browse opens with the last choice as its start folder, and the box keeps that
    // choice.
    click(w, "cmdBrowse"); // cancelled: the last choice stays
    EXPECT_EQ(titles.last(), "Please choose a backup file *.* " + folder + "/good");
    EXPECT_EQ(text(w, "txtFolderPath"), folder + "/good");
    prompts().clear();
    prompts().queueAnswer(Prompter::Answer::Yes);
    click(w, "cmdRestore");
    const QString kept =
        DataRoot::path(DataRoot::kBackupFolder) + "/BeforeRestore_2012-03-07_09-00-00.db";
    EXPECT_EQ(prompts().texts().last(),
              "Database restored successfully.\n\nThe database as it was before the "
              "restore is kept in \"" +
                  kept + "\".");
    EXPECT_EQ(text(w, "txtFolderPath"), "");
    // The good backup held supplier 1 only, so the restore dropped supplier 2.
    EXPECT_EQ(suppliers(), 1);
    EXPECT_TRUE(errors().isEmpty());
}

// Browse in the program's own file dialog lists a backup of the default name, which has no dot,
// and takes it: the filter "*.*" means every file.
TEST_F(MaintenanceScreenTest, BrowseListsTheBackupOfTheDefaultName)
{
    // Clearing the picker makes Browse open the real QFileDialog, which this test then drives from
    // a timer.
    setFilePicker({});
    const QString name = Maintenance::defaultBackupName(Clock::today());
    ASSERT_FALSE(name.contains('.'));
    const QString backup = folder + "/" + name;
    QFile file(backup);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    frmRestore w;
    w.show();
    bool listed = false;
    // The zero-delay timer fires once Browse has entered the modal dialog's own event loop, so the
    // dialog can be found and driven from inside it.
    QTimer::singleShot(0, [&] {
        QFileDialog *dialog = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            return dialog != nullptr;
        }));
        dialog->setDirectory(folder);
        auto *model = dialog->findChild<QFileSystemModel *>();
        ASSERT_NE(model, nullptr);
        const QModelIndex dir = model->index(folder);
        // The folder's entries come in the background; the backup is listed and may be chosen.
        listed = QTest::qWaitFor(
            [&] {
                for (int row = 0; row < model->rowCount(dir); ++row) {
                    const QModelIndex entry = model->index(row, 0, dir);
                    if (model->fileName(entry) == name && (model->flags(entry) & Qt::ItemIsEnabled))
                        return true;
                }
                return false;
            },
            5000);
        // Rejecting the dialog lets the Browse click return, so the test fails instead of hanging.
        if (!listed) {
            static_cast<QDialog *>(dialog)->reject();
            return;
        }
        // fileNameEdit is the object name of the line edit in Qt's non-native file dialog. Typing
        // the name and pressing Return accepts it.
        auto *fileName = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(fileName, nullptr);
        QTest::keyClicks(fileName, name);
        QTest::keyClick(fileName, Qt::Key_Return);
    });
    click(w, "cmdBrowse");
    EXPECT_TRUE(listed);
    // The expected box text follows `listed`, so a dialog that never listed the file reports one
    // failure rather than two.
    EXPECT_EQ(text(w, "txtFolderPath"), listed ? backup : QString());
}

TEST_F(MaintenanceScreenTest, OnlyTheAdministratorRestoresWhileLogInIsOn)
{
    ASSERT_EQ(Maintenance::backupDatabase(folder + "/good").outcome, Maintenance::Outcome::Done);
    addSupplier(1);
    frmRestore w;
    w.show();
    setText(w, "txtFolderPath", folder + "/good");
    // A user other than admin is refused before any question is asked, so the only text is the
    // rights message and the data stays.
    gstrUserName = "BOB";
    click(w, "cmdRestore");
    EXPECT_EQ(prompts().texts(), QStringList{kNoActionRightsMessage});
    EXPECT_EQ(suppliers(), 1);
    gstrUserName = "admin";
    // The same click as admin gets to the question, and answering Yes restores the backup, which
    // was taken before supplier 1 existed.
    prompts().queueAnswer(Prompter::Answer::Yes);
    click(w, "cmdRestore");
    EXPECT_EQ(suppliers(), 0);
}

TEST_F(MaintenanceScreenTest, ARestoreWhileAnotherProgramWritesIsReported)
{
    ASSERT_EQ(Maintenance::backupDatabase(folder + "/good").outcome, Maintenance::Outcome::Done);
    addSupplier(1);
    {
        // The second session stays open through the click and closes at the end of the block,
        // before the checks below run.
        const TestSql::OtherSession other(gcnMain);
        ASSERT_TRUE(other.connected());
        frmRestore w;
        w.show();
        setText(w, "txtFolderPath", folder + "/good");
        prompts().queueAnswer(Prompter::Answer::Yes);
        click(w, "cmdRestore");
    }
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors()[0].module, "Restore");
    EXPECT_EQ(errors()[0].procedure, "cmdRestore_Click");
    // The refused restore is logged under the Restore dialog's handler and leaves the added row in
    // place.
    EXPECT_EQ(suppliers(), 1);
}

TEST_F(MaintenanceScreenTest, RestoreAsksFirstWithNoAsTheDefaultAndSaysWhereTheReplacedDataIs)
{
    ASSERT_EQ(Maintenance::backupDatabase(folder + "/good").outcome, Maintenance::Outcome::Done);
    {
        QFile made(folder + "/good");
        ASSERT_TRUE(made.open(QIODevice::ReadWrite));
        // A fixed modification time makes the date in the question predictable. The expected text
        // shows it as month/day/year with a 12-hour clock.
        ASSERT_TRUE(made.setFileTime(QDateTime(QDate(2012, 3, 1), QTime(17, 30)),
                                     QFileDevice::FileModificationTime));
    }
    addSupplier(1);
    frmRestore w;
    w.show();
    setText(w, "txtFolderPath", folder + "/good");
    // Answering No leaves the data and the typed path as they were, so Restore can be clicked
    // again.
    prompts().queueAnswer(Prompter::Answer::No);
    click(w, "cmdRestore");
    ASSERT_EQ(prompts().messages().size(), 1);
    EXPECT_EQ(prompts().messages()[0].text,
              "Restoring replaces all data entered since this backup was made "
              "(the file is dated 03/01/2012 05:30 PM).\nContinue?");
    // The question offers Yes and No with No as the default, so pressing Enter alone does not
    // replace data.
    EXPECT_EQ(prompts().messages()[0].buttons, Prompter::Buttons::YesNoDefaultNo);
    EXPECT_EQ(suppliers(), 1);
    EXPECT_EQ(text(w, "txtFolderPath"), folder + "/good");

    prompts().clear();
    prompts().queueAnswer(Prompter::Answer::Yes);
    click(w, "cmdRestore");
    EXPECT_EQ(suppliers(), 0);
    const QString kept =
        DataRoot::path(DataRoot::kBackupFolder) + "/BeforeRestore_2012-03-07_09-00-00.db";
    EXPECT_TRUE(prompts().texts().last().contains(kept));
    // The copy of the database as it was before the restore is kept under the fixed clock's time
    // stamp, and is itself a valid backup.
    EXPECT_TRUE(Maintenance::IsValidFile(kept));
}

TEST_F(MaintenanceScreenTest, ABackupOverTheLiveDatabaseIsRefusedWithAPlainMessage)
{
    addSupplier(1);
    frmbackup w;
    w.show();
    setText(w, "txtFolderPath", DataRoot::path(DataRoot::kDataFolder));
    // The folder and name together point at a file of the live database, which must be refused
    // with a prompt rather than logged as an error.
    setText(w, "txtFileName", "Harvenlode-indicator.db");
    click(w, "cmdBackup");
    ASSERT_EQ(prompts().texts().size(), 1);
    EXPECT_TRUE(prompts().texts()[0].contains("is a file of the database itself"))
        << prompts().texts()[0].toStdString();
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(suppliers(), 1);
}

TEST_F(MaintenanceScreenTest, LongWorkKeepsTheWindowPaintingWithItsCommandsDisabled)
{
    ASSERT_EQ(Maintenance::backupDatabase(folder + "/good").outcome, Maintenance::Outcome::Done);
    struct Seen
    {
        bool ran = false, commandDisabled = false, busyShown = false;
    };
    // A timer runs only while the event loop does: during the work when it ticks.
    auto watch = [](QWidget &w, const char *command, Seen &seen) {
        QTimer::singleShot(0, &w, [&w, command, &seen] {
            if (seen.ran)
                return;
            seen.ran = true;
            seen.commandDisabled = !child<QPushButton>(w, command)->isEnabled();
            auto *busy = w.findChild<QProgressDialog *>("busyProgress");
            seen.busyShown = busy && busy->isVisible();
        });
    };
    {
        frmbackup w;
        w.show();
        setText(w, "txtFolderPath", folder);
        Seen seen;
        watch(w, "cmdBackup", seen);
        click(w, "cmdBackup");
        EXPECT_TRUE(seen.commandDisabled && seen.busyShown) << "backup";
        EXPECT_TRUE(child<QPushButton>(w, "cmdBackup")->isEnabled());
        // Once the work ends, the busy dialog is gone, not merely hidden.
        EXPECT_EQ(w.findChild<QProgressDialog *>("busyProgress"), nullptr);
    }
    {
        frmRestore w;
        w.show();
        setText(w, "txtFolderPath", folder + "/good");
        prompts().queueAnswer(Prompter::Answer::Yes);
        Seen seen;
        watch(w, "cmdRestore", seen);
        click(w, "cmdRestore");
        EXPECT_TRUE(seen.commandDisabled && seen.busyShown) << "restore";
        EXPECT_TRUE(child<QPushButton>(w, "cmdRestore")->isEnabled());
        // Exit is checked too: the work disables it along with Restore, and both must be enabled
        // again afterwards.
        EXPECT_TRUE(child<QPushButton>(w, "cmdExit")->isEnabled());
    }
    EXPECT_TRUE(errors().isEmpty());
}

// A file no program of the desktop takes is named in a plain message; one that opens says nothing.
TEST_F(MaintenanceScreenTest, LaunchItHandsTheFileToTheDesktop)
{
    QList<QUrl> opened;
    bool taken = true;
    // The fake opener records each URL and returns `taken`, so the test decides whether a program
    // accepts the file.
    setUrlOpener([&](const QUrl &url) {
        opened << url;
        return taken;
    });
    const QString file = root() + "/Doc/Quick Start.pdf";
    launchIt(file);
    EXPECT_TRUE(prompts().messages().isEmpty());
    taken = false;
    launchIt(file);
    // Both calls hand the same file URL to the opener. Only the refused second call shows a
    // warning.
    EXPECT_EQ(opened, QList<QUrl>(2, QUrl::fromLocalFile(file)));
    ASSERT_EQ(prompts().messages().size(), 1);
    EXPECT_EQ(prompts().messages().first().icon, Prompter::Icon::Warning);
    EXPECT_EQ(prompts().texts().first(),
              "\"" + QDir::toNativeSeparators(file) +
                  "\" could not be opened: no program on this computer is set to open this kind "
                  "of file.\n\nInstall a program for it (for a PDF file, a PDF reader) or choose "
                  "one in the desktop's settings, then try again.");
    EXPECT_TRUE(errors().isEmpty());
}

// A data root whose update cannot run: the previous release's schema, lines posted twice and a
// trigger of the office's that refuses the removal of the later copies from the history, which
// the step moving them aside does. Make a BackUp copies the database as it is (no step runs again
// to reopen it, on the server none is needed to read it), and restoring that backup puts it back,
// the office's trigger included, and then runs the update as a start does: it fails again as it
// did before, and says which database.
TEST_F(MaintenanceScreenTest, ADatabaseWhoseUpdateCannotRunIsBackedUpAndRestored)
{
    ASSERT_NO_FATAL_FAILURE(useSchemaUpTo(13));
    ASSERT_NO_FATAL_FAILURE(TestSql::postLinesTwice());
    ASSERT_NO_FATAL_FAILURE(TestSql::refuse(gcnMain,
                                            QStringLiteral("office_keeps_its_history"),
                                            QStringLiteral("DELETE"),
                                            QStringLiteral("tblWOServiceUsedHistory"),
                                            QStringLiteral("the office keeps its history")));
    // Per the existing note, a true result here means the update failed, which the trigger causes
    // by refusing the delete.
    ASSERT_TRUE(UpdateDatabase(false)) << "the update fails";

    frmbackup backup;
    backup.show();
    setText(backup, "txtFolderPath", folder);
    setText(backup, "txtFileName", "pending");
    click(backup, "cmdBackup");
    EXPECT_EQ(prompts().texts(), QStringList{"Backup taken successfully."});
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join("|").toStdString();
    const QString file = folder + "/pending";
    // Reading the backup file directly shows the schema version and the doubled history rows as
    // they were, untouched by any update step.
    EXPECT_EQ(fileValue(file, "PRAGMA user_version").toInt(), 13);
    EXPECT_EQ(fileValue(file, "SELECT count(*) FROM tblWOServiceUsedHistory").toInt(), 6);
    EXPECT_EQ(schemaVersion(), 13) << "the backup runs no step";

    addSupplier(1);
    prompts().clear();
    const QStringList texts = restoreAnsweringYes(file);
    // The restore runs the update as a start does. The trigger comes back with the backup, so the
    // update fails again and the flag is set.
    EXPECT_TRUE(gblnDBUpdateFailed) << "the update after the restore is offered again";
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join("|").toStdString();
    EXPECT_EQ(suppliers(), 0);
    // On a server the failure names the server database, while on SQLite it names the main file's
    // path followed by a line break.
    const QString failed = testsOnServer() ? QStringLiteral("the server database ")
                                           : DataRoot::mainDbPath() + QLatin1Char('\n');
    EXPECT_TRUE(texts[2].startsWith("Failed to update the database.\nStep: schema of " + failed))
        << texts[2].toStdString();
    EXPECT_EQ(schemaVersion(), 13);
    // The failed update changes nothing: the version and all six history rows stay as they were in
    // the backup.
    EXPECT_EQ(historyRows(), 6);
}

// A backup of the previous release whose history holds lines posted twice restores into a
// database of this release (on a server its files take the step before the server's rows are
// replaced), and the update that follows the restore tells the copies once.
TEST_F(MaintenanceScreenTest, ABackupOfThePreviousReleaseRestoresAndItsCopiesAreTold)
{
    ASSERT_NO_FATAL_FAILURE(useSchemaUpTo(13));
    ASSERT_NO_FATAL_FAILURE(TestSql::postLinesTwice());
    const QString file = folder + "/previous";
    ASSERT_EQ(Maintenance::backupDatabase(file).outcome, Maintenance::Outcome::Done);
    // Moves the live database up to this release's latest schema, so the restore brings an older
    // backup into a newer database.
    ASSERT_NO_FATAL_FAILURE(useSchemaUpTo(testsOnServer() ? Schema::latestServerVersion()
                                                          : Schema::latestVersion(DbFile::Main)));

    const QStringList texts = restoreAnsweringYes(file);
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts[2].contains("Work order 17: line 12 (posted 3 times), line 13 (posted 2 "
                                  "times)\n"))
        << texts[2].toStdString();
    EXPECT_EQ(historyRows(), 3);
    EXPECT_EQ(Sql::selectValue(gcnMain.db(),
                               "SELECT count(*) FROM tblServiceHistoryDuplicate WHERE Told <> 0")
                  .value()
                  .toInt(),
              3);
}

// A live file damaged while the program holds it: Make a BackUp finds it and says the program
// stays open and saves nothing, naming the backup it made before; Restore a BackUp then brings
// that backup back with every row of it and keeps the damaged files aside, byte for byte.
TEST_F(MaintenanceScreenTest, RestoreABackupOverADamagedDatabaseKeepsTheDamagedFilesAside)
{
    SKIP_ON_SERVER("damages a SQLite file");
    int id = 0;
    // Each file is damaged in turn. `id` keeps counting across both passes, so every inserted
    // supplier gets a new key.
    for (const QString &damagedFile : {DataRoot::mainDbPath(), DataRoot::indicatorDbPath()}) {
        SCOPED_TRACE(damagedFile.toStdString());
        addSupplier(++id);
        // `rows` counts suppliers as the office backup will hold them. The row added after the
        // backup is the one the damage loses.
        const int rows = suppliers();
        frmbackup backup;
        backup.show();
        setText(backup, "txtFolderPath", folder);
        setText(backup, "txtFileName", "office");
        prompts().clear();
        click(backup, "cmdBackup");
        ASSERT_EQ(prompts().texts(), QStringList{"Backup taken successfully."});
        addSupplier(++id); // lost with the damage

        ASSERT_FALSE(DbFiles::checkpoint(damagedFile));
        damageDatabaseFile(damagedFile);
        QFile file(damagedFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The damaged bytes are read now, so the copy kept aside can be compared with them byte
        // for byte.
        const QByteArray damaged = file.readAll();
        file.close();
        setText(backup, "txtFolderPath", folder);
        setText(backup, "txtFileName", "evening");
        prompts().clear();
        click(backup, "cmdBackup");
        // The damaged-file message is a prompt, not an error report, and names the office backup
        // made earlier.
        ASSERT_EQ(prompts().texts(), QStringList{DbFiles::damagedMessage(damagedFile)});
        const QString told = prompts().texts()[0];
        EXPECT_TRUE(told.contains("Harvenlode stays open, but it saves nothing more"));
        EXPECT_TRUE(told.contains('"' + folder + "/office\", made on")) << told.toStdString();
        // No new backup is written from a damaged file.
        EXPECT_FALSE(QFileInfo::exists(folder + "/evening"));

        prompts().clear();
        frmRestore restore;
        restore.show();
        setText(restore, "txtFolderPath", folder + "/office");
        prompts().queueAnswer(Prompter::Answer::Yes);
        click(restore, "cmdRestore");
        // The damaged files are moved into a folder named with the fixed clock's time stamp inside
        // the data folder.
        const QString kept = DataRoot::path(DataRoot::kDataFolder) + "/Damaged_2012-03-07_09-00-00";
        ASSERT_EQ(prompts().texts().size(), 2) << prompts().texts().join("|").toStdString();
        EXPECT_EQ(prompts().texts()[1],
                  "Database restored successfully.\n\nThe damaged database files are kept as they "
                  "were in \"" +
                      kept + "\". They are no backup: Restore a BackUp refuses them.");
        QFile keptFile(kept + '/' + QFileInfo(damagedFile).fileName());
        ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(keptFile.readAll(), damaged);
        // The kept damaged copy fails the validity check, so it cannot later be chosen as a
        // backup.
        EXPECT_FALSE(Maintenance::IsValidFile(keptFile.fileName()));
        EXPECT_EQ(suppliers(), rows) << "every row of the backup, none after it";
        addSupplier(++id);
        // Adding a row after the restore checks that the restored database is writable again.
        EXPECT_EQ(suppliers(), rows + 1) << "the restored database saves";
        EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join("|").toStdString();
    }
}
