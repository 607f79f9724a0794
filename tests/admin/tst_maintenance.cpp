/*
 * Tests the Maintenance routines for backup, restore, compaction, the server start-up copy and
 * moving SQLite files into a server database. Each test runs on SQLite or, when testsOnServer() is
 * true, on a server database. The MaintenanceTest fixture fixes the clock so every dated file name
 * is predictable, and it creates the backups folder under the data root. Helpers in the anonymous
 * namespace insert and count suppliers, list leftover temporary files, and hand-edit a backup and
 * the indicator file image it carries, so tests can build unfit or hostile backups from a good
 * one. Tests then check each Report's outcome and that both live connections stay open and take
 * writes.
 */
#include "admin/maintenance.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/schema/schema.h"
#include "core/scratch.h"
#include "core/statementfault.h"
#include "core/worktick.h"
#include "support/filereads.h"
#include "support/testdataroot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Maintenance;

namespace {

// An ASSERT in a helper ends only this function, but the failure still marks the test failed and
// shows the database's own description.
void addSupplier(int id, const QString &name)
{
    auto r = Sql::execute(
        gcnMain.db(), "INSERT INTO tblSupplier (SupplierID, Name) VALUES (?, ?)", {id, name});
    ASSERT_TRUE(r.ok()) << r.error().description.toStdString();
}

int suppliers()
{
    // value() is taken unchecked, so this is only for a table known to exist; the tests use it to
    // see which rows a restore or refusal left.
    return Sql::selectValue(gcnMain.db(), "SELECT count(*) FROM tblSupplier").value().toInt();
}

QString backupFolder()
{
    return DataRoot::root() + "/backups";
}

QStringList leftovers()
{
    // Temporary files the maintenance steps create beside the live files. An empty list after a
    // step means the step cleaned up, whatever its outcome.
    return QDir(DataRoot::path(DataRoot::kDataFolder))
        .entryList({"*.old", "*.restore", "*.part", "*.compact"}, QDir::Files);
}

// The files of this process's scratch folder but its lock file.
QStringList scratchFiles()
{
    QStringList files = QDir(Scratch::folder()).entryList(QDir::Files);
    files.removeAll(QStringLiteral("held"));
    return files;
}

bool run(sqlite3 *h, const QString &sql)
{
    // sqlite3_exec allocates the message only on failure, and sqlite3_free of null is a no-op, so
    // freeing it unconditionally covers both cases.
    char *message = nullptr;
    const bool ok =
        sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK;
    EXPECT_TRUE(ok) << sql.toStdString() << ": " << (message ? message : "");
    sqlite3_free(message);
    return ok;
}

// Changes a backup file as a hand-made one would be: `mainSql` runs in the file itself,
// `indicatorSql` in the indicator file it carries.
void editBackup(const QString &backup, const QString &mainSql, const QString &indicatorSql = {})
{
    sqlite3 *h = nullptr;
    ASSERT_EQ(sqlite3_open(backup.toUtf8().constData(), &h), SQLITE_OK);
    // The indicator file travels as a blob inside the backup. Changing it means extracting the
    // blob to a file beside the backup, running the SQL there, and writing the new bytes back.
    if (!indicatorSql.isEmpty()) {
        const QString carried = backup + ".carried";
        const QVariant image =
            fileValue(backup, QStringLiteral("SELECT image FROM HarvenlodeIndicatorImage"));
        ASSERT_FALSE(image.isNull());
        QFile out(carried);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(image.toByteArray());
        out.close();
        sqlite3 *ind = nullptr;
        ASSERT_EQ(sqlite3_open(carried.toUtf8().constData(), &ind), SQLITE_OK);
        // Journal mode DELETE keeps every change in the single file, so the bytes read back are
        // the whole database; with a write-ahead log, pages could still sit in a -wal file.
        run(ind, "PRAGMA journal_mode = DELETE; " + indicatorSql);
        sqlite3_close(ind);
        QFile in(carried);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        {
            auto update = Sql::Statement::prepare(
                h, QStringLiteral("UPDATE HarvenlodeIndicatorImage SET image = ?"));
            ASSERT_TRUE(update.ok()) << update.error().description.toStdString();
            ASSERT_TRUE(update.value().run({bytes}).ok());
        }
        QFile::remove(carried);
    }
    // Either part may be empty. The main SQL runs last, after the blob has been written back.
    if (!mainSql.isEmpty())
        run(h, mainSql);
    sqlite3_close(h);
}

int objectsOfKind(const QSqlDatabase &db, const QString &kinds)
{
    // A server's catalogue differs. For 'index' it counts pg_indexes. Any other kinds string is
    // taken to mean triggers and views: user triggers plus views in the current schema. On SQLite
    // the string goes straight into the IN list, so it must be quoted type names such as
    // 'trigger','view'.
    if (testsOnServer()) {
        const QString sql =
            kinds == "'index'"
                ? "SELECT count(*) FROM pg_indexes WHERE schemaname = current_schema()"
                : "SELECT (SELECT count(*) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                  "JOIN pg_namespace n ON n.oid = c.relnamespace "
                  "WHERE NOT t.tgisinternal AND n.nspname = current_schema()) "
                  "+ (SELECT count(*) FROM information_schema.views "
                  "WHERE table_schema = current_schema())";
        return Sql::selectValue(db, sql).value().toInt();
    }
    return Sql::selectValue(
               db, QString("SELECT count(*) FROM main.sqlite_master WHERE type IN (%1)").arg(kinds))
        .value()
        .toInt();
}

} // namespace

class MaintenanceTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A fixed clock makes every dated name below predictable, both the compaction copy and the
        // BeforeRestore_ copy.
        Clock::set([] { return QDateTime(QDate(2012, 3, 7), QTime(10, 0)); });
        QDir().mkpath(backupFolder());
    }
};

TEST_F(MaintenanceTest, NamesOfTheCopies)
{
    // Month and day carry no leading zeros in either name, and the month comes before the day.
    EXPECT_EQ(compactionCopyName(QDate(2012, 3, 7)), "Backup_3_7_2012.db");
    EXPECT_EQ(defaultBackupName(QDate(2012, 3, 7)), "Harvenlode3-7-2012");
    EXPECT_EQ(defaultBackupName(QDate(2026, 12, 13)), "Harvenlode12-13-2026");
}

TEST_F(MaintenanceTest, ABackupRestoresBothFilesAndTheConnectionsStayUsable)
{
    addSupplier(1, "Kept");
    SetOption(OptionKey::CompanyName, "Before", false);
    const QString backup = backupFolder() + "/" + defaultBackupName(Clock::today());
    // The single backup file is enough to bring back both the supplier in the main data and the
    // company-name option kept in the indicator file.
    ASSERT_EQ(backupDatabase(backup).outcome, Outcome::Done);
    EXPECT_TRUE(IsValidFile(backup));

    addSupplier(2, "Later");
    SetOption(OptionKey::CompanyName, "After", false);
    ASSERT_EQ(restoreDatabase(backup).outcome, Outcome::Done);

    EXPECT_EQ(suppliers(), 1);
    EXPECT_EQ(GetOption(OptionKey::CompanyName, false), "Before");
    addSupplier(3, "Works");
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(",").toStdString();
    // The table that carries the indicator image inside a backup does not stay in the live main
    // database after a restore.
    EXPECT_FALSE(Sql::isTable(gcnMain.db(), "HarvenlodeIndicatorImage"));
}

TEST_F(MaintenanceTest, RestoreRefusesAnythingButACompleteBackupAndLeavesTheLiveDatabase)
{
    addSupplier(1, "Live");
    const QString good = backupFolder() + "/good";
    ASSERT_EQ(backupDatabase(good).outcome, Outcome::Done);
    // The good backup's bytes, from which the damaged variants below are built.
    const QByteArray goodBytes = [&] {
        QFile f(good);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(backupFolder() + "/" + name);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    // A sound backup made long by zeros after its last page (sparse on disk).
    const QString zeroTail = write("zero tail", goodBytes);
    // 2 << 30 bytes is 2 GiB. The file now extends far beyond its last page, and both IsValidFile
    // and restore refuse it.
    ASSERT_TRUE(QFile(zeroTail).resize(qint64(2) << 30));
    struct Case
    {
        QString path;
        Outcome expected;
    };
    // An empty or missing path is a bad path. A text file, the first half of a backup and the
    // zero-tailed file are not backups.
    QList<Case> cases = {
        {"", Outcome::InvalidPath},
        {backupFolder() + "/missing", Outcome::InvalidPath},
        {write("letter.txt", "Dear office, ..."), Outcome::NotABackup},
        {write("truncated", goodBytes.left(goodBytes.size() / 2)), Outcome::NotABackup},
        {zeroTail, Outcome::NotABackup},
    };
    if (!testsOnServer()) { // the live files of a SQLite installation
        // A copy of the main file alone lacks the lookup lists and options.
        const QString plainCopy = backupFolder() + "/plain.db";
        ASSERT_FALSE(DbFiles::copyDatabase(DataRoot::mainDbPath(), plainCopy).has_value());
        cases.append(
            {{DataRoot::indicatorDbPath(), Outcome::NotABackup}, {plainCopy, Outcome::NotABackup}});
    }
    EXPECT_FALSE(IsValidFile(zeroTail));
    // After each refusal both connections are still open and the single live supplier is still
    // there, so no refusal replaced the live database.
    for (const Case &c : cases) {
        EXPECT_EQ(restoreDatabase(c.path).outcome, c.expected) << c.path.toStdString();
        EXPECT_TRUE(gcnMain.isOpen() && gcnIndicator.isOpen());
        EXPECT_EQ(suppliers(), 1);
    }
    EXPECT_TRUE(leftovers().isEmpty());
}

// A sound backup whose header keeps a page count SQLite does not trust (none, or one written
// before the file's last change, as another tool or an older SQLite leaves it) is read by its
// length, as SQLite reads it, and restores.
TEST_F(MaintenanceTest, ABackupWhosePageCountSQLiteDoesNotTrustRestores)
{
    addSupplier(1, "Kept");
    const QString backup = backupFolder() + "/stale count";
    ASSERT_EQ(backupDatabase(backup).outcome, Outcome::Done);
    const struct
    {
        const char *what;
        quint32 pages;
        bool countFromAnEarlierChange;
    } cases[] = {{"no count", 0, false}, {"a count from before the last change", 1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            QFile f(backup);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // The first 100 bytes are the SQLite header. Offset 24 holds the file change counter,
            // 28 the page count, and 92 the change counter at which that page count was written.
            QByteArray header = f.read(100);
            // Case one writes a count of 0. Case two writes 1 page with a change number one behind
            // the counter. Either way SQLite ignores the count and sizes the database by the
            // file's length.
            qToBigEndian(c.pages, header.data() + 28);
            const quint32 changes = qFromBigEndian<quint32>(header.constData() + 24);
            qToBigEndian(c.countFromAnEarlierChange ? changes - 1 : changes, header.data() + 92);
            ASSERT_TRUE(f.seek(0));
            ASSERT_EQ(f.write(header), 100);
        }
        // SQLite itself still reads the edited file as sound, so restore must accept it too.
        EXPECT_EQ(fileValue(backup, QStringLiteral("PRAGMA integrity_check")).toString(), "ok");
        // Added each round so the restore has something to undo; the backup holds only supplier 1.
        addSupplier(2, "Later");
        ASSERT_EQ(restoreDatabase(backup).outcome, Outcome::Done);
        EXPECT_EQ(suppliers(), 1);
    }
}

// On a server, a backup or a restore whose read of the tables' identity columns fails, fails:
// without them the counters the server handed out would be left out of the backup (its restore
// would hand out used numbers again) or left behind by the restore.
TEST_F(MaintenanceTest, OnAServerAFailedReadOfTheIdentityColumnsFailsBackupAndRestore)
{
    if (!testsOnServer())
        GTEST_SKIP() << "PostgreSQL only: the server's identity columns";
    addSupplier(1, "Kept");
    const QString backup = backupFolder() + "/identities";
    ASSERT_EQ(backupDatabase(backup).outcome, Outcome::Done);
    addSupplier(2, "Later");
    // While it lives, the fault fails every statement whose text mentions is_identity. The
    // destructor clears the fault even when an assertion returns early, so later tests are
    // unaffected.
    struct FailedCatalogue
    {
        FailedCatalogue()
        {
            Sql::setStatementFault([](const QString &sql, const QVariantList &) {
                return sql.contains("is_identity")
                           ? std::optional(SqlError{-1, "the catalogue could not be read"})
                           : std::nullopt;
            });
        }
        ~FailedCatalogue() { Sql::setStatementFault({}); }
    } failing;
    const Report backedUp = backupDatabase(backupFolder() + "/without identities");
    EXPECT_EQ(backedUp.outcome, Outcome::Failed);
    EXPECT_TRUE(backedUp.failure.description.contains("the catalogue could not be read"));
    const Report restored = restoreDatabase(backup);
    EXPECT_EQ(restored.outcome, Outcome::Failed);
    EXPECT_TRUE(restored.failure.description.contains("the catalogue could not be read"));
    // Both suppliers remain, so the failed restore replaced none of the live rows.
    EXPECT_EQ(suppliers(), 2);
}

// A database that lacks a table the program needs at its version (one a tool dropped, say) makes
// a backup that Restore a BackUp refuses: it is never reported as made, and no such file stays
// to be relied on.
TEST_F(MaintenanceTest, ABackupThatRestoreWouldRefuseIsNotReportedAsMade)
{
    // Dropping a required table leaves a live database that a restore of its own backup would
    // refuse.
    ASSERT_TRUE(Sql::execute(gcnMain.db(), "DROP TABLE tblEquipmentScan").ok());
    const QString backup = backupFolder() + "/lacking";
    const Report r = backupDatabase(backup);
    EXPECT_EQ(r.outcome, Outcome::Failed);
    // No file exists at the backup path, not even a partial one.
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(",").toStdString();
    addSupplier(1, "Still works");
}

TEST_F(MaintenanceTest, ABackupIntoAMissingFolderFailsAndLeavesNothingBehind)
{
    const Report r = backupDatabase(DataRoot::root() + "/no/such/folder/backup");
    EXPECT_EQ(r.outcome, Outcome::InvalidPath);
    EXPECT_EQ(r.failure.number, 76);
    EXPECT_TRUE(gcnMain.isOpen() && gcnIndicator.isOpen());
    addSupplier(1, "Still works");
}

TEST_F(MaintenanceTest, CompactionKeepsTheDataAndItsCountersAndMakesTheDatedCopy)
{
    // Inserts a cost centre and returns the key the database gave it.
    auto key = [](const QString &name) {
        return Sql::insert(
                   gcnIndicator.db(), "INSERT INTO tblCostCenter (Description) VALUES (?)", {name})
            .value();
    };
    const qint64 first = key("A");
    // With the row deleted, the table is empty but its counter has moved past first; compaction
    // must keep that counter.
    ASSERT_TRUE(Sql::execute(gcnIndicator.db(), "DELETE FROM tblCostCenter").ok());
    addSupplier(1, "Kept");
    for (int run = 0; run < 2; ++run) { // the day's copy is replaced by a second run
        prompts().clear();
        CompactDatabase();
        EXPECT_EQ(prompts().texts(), QStringList{"System has finished compacting the database."});
    }
    EXPECT_TRUE(IsValidFile(DataRoot::path(DataRoot::kBackupFolder) + "/Backup_3_7_2012.db"));
    EXPECT_EQ(suppliers(), 1);
    EXPECT_GT(key("B"), first) << "a compacted database never hands out a used number again";
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(MaintenanceTest, TheDatedCopyIsTheDatabaseAsItWasWhereverTheBackupFolderLies)
{
    const QString backups = DataRoot::path(DataRoot::kBackupFolder);
    const QString dated = backups + "/Backup_3_7_2012.db";
    // Device and inode pair: equal pairs mean the same file on disk. A failed stat leaves both
    // values zero.
    const auto identity = [](const QString &path) {
        struct stat st = {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return std::pair{st.st_dev, st.st_ino};
    };
    // A backup folder on another file system cannot hold a link to the live main file.
    QTemporaryDir elsewhere("/dev/shm/harvenlode-backups-XXXXXX");
    QList<bool> places{false};
    // The other-file-system pass runs only if the temporary folder was made and lies on a
    // different device from the backups folder; otherwise only the same-file-system pass runs.
    if (elsewhere.isValid() && identity(elsewhere.path()).first != identity(backups).first)
        places << true;
    for (const bool onAnother : places) {
        SCOPED_TRACE(onAnother ? "another file system" : "the data root's file system");
        if (onAnother) {
            ASSERT_TRUE(QDir(backups).removeRecursively());
            // The backups folder becomes a symbolic link to that other folder.
            ASSERT_TRUE(QFile::link(elsewhere.path(), backups));
        }
        // The first pass's restore left supplier 1, so the second pass adds supplier 2, and its
        // restore then expects two rows.
        addSupplier(onAnother ? 2 : 1, "Before");
        SetOption(OptionKey::CompanyName, "Before", false);
        const auto live = identity(DataRoot::mainDbPath());
        CompactDatabase();
        ASSERT_EQ(prompts().texts(), QStringList{"System has finished compacting the database."});
        prompts().clear();
        if (!testsOnServer() && !onAnother) {
            EXPECT_EQ(identity(dated), live)
                << "the live main file becomes the copy; its data is not copied again";
        }
        // No intermediate files stay in the backups folder.
        EXPECT_TRUE(QDir(backups).entryList({"*.main", "*.indicator", "*.part"}).isEmpty());

        addSupplier(10, "After");
        SetOption(OptionKey::CompanyName, "After", false);
        // Restoring the dated copy brings back the state before compaction: supplier 10 and the
        // later company name are gone.
        ASSERT_EQ(restoreDatabase(dated).outcome, Outcome::Done);
        EXPECT_EQ(suppliers(), onAnother ? 2 : 1);
        EXPECT_EQ(GetOption(OptionKey::CompanyName, false), "Before");
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(",").toStdString();
    }
}

TEST_F(MaintenanceTest, ADatabaseInUseIsNotCompactedOrRestored)
{
    const QString backup = backupFolder() + "/b";
    ASSERT_EQ(backupDatabase(backup).outcome, Outcome::Done);
    addSupplier(1, "Live");
    // Another workstation: a session of its own on the server, a write lock on the SQLite file.
    const TestSql::OtherSession other(gcnMain);
    ASSERT_TRUE(other.connected());

    // Compaction reports the refusal through a prompt, while restore returns InUse; neither
    // changes any data.
    CompactDatabase();
    EXPECT_EQ(prompts().texts(),
              QStringList{"Database is in use. System cannot perform this task now."});
    EXPECT_EQ(restoreDatabase(backup).outcome, Outcome::InUse);
    EXPECT_EQ(suppliers(), 1);
    EXPECT_TRUE(gcnMain.isOpen() && gcnIndicator.isOpen());
    EXPECT_TRUE(leftovers().isEmpty());
}

// A backup's own triggers, views and indexes come back with it (tst_admin_restore), but nothing of
// the backup runs while the restore reads it: triggers that would fire on the rows the restore
// copies in (one rewriting the administrator's password, one refusing every option) are made only
// once the rows are in. On a server no object of a SQLite file reaches the database: each is told
// as staying in the backup.
TEST_F(MaintenanceTest, ARestoreRunsNothingOfTheBackupWhileItReadsIt)
{
    addSupplier(1, "Kept");
    SetOption(OptionKey::CompanyName, "Before", false);
    const QString backup = backupFolder() + "/triggered";
    ASSERT_EQ(backupDatabase(backup).outcome, Outcome::Done);
    // Counted before the backup is edited, so the SQLite branch can expect exactly two more
    // objects in the main file.
    const int objectsBefore = objectsOfKind(gcnMain.db(), "'trigger','view'");
    // Added to the backup's main file: a trigger that would overwrite the admin password on each
    // supplier insert, and a view over the users table. Added to its carried indicator file: a
    // trigger that aborts every option insert.
    editBackup(backup,
               "CREATE TRIGGER tr_pw AFTER INSERT ON tblSupplier BEGIN "
               "UPDATE tblUser SET Password = 'chosen' WHERE UserName = 'admin'; END;"
               "CREATE VIEW vwSpy AS SELECT * FROM tblUser;",
               "CREATE TRIGGER tr_nooption BEFORE INSERT ON tblSysOption BEGIN "
               "SELECT RAISE(ABORT, 'no options'); END;");
    addSupplier(2, "Later");
    SetOption(OptionKey::CompanyName, "After", false);
    const Report r = restoreDatabase(backup);
    ASSERT_EQ(r.outcome, Outcome::Done) << r.failure.description.toStdString();

    EXPECT_EQ(suppliers(), 1);
    // The option came back despite tr_nooption, so that trigger was not in place while the option
    // rows were copied.
    EXPECT_EQ(GetOption(OptionKey::CompanyName, false), "Before");
    // The backup's admin password is null; 'chosen' here would mean tr_pw fired during the
    // restore's supplier inserts.
    EXPECT_TRUE(
        Sql::selectValue(gcnMain.db(), "SELECT Password FROM tblUser WHERE UserName = 'admin'")
            .value()
            .isNull());
    // On a server, the count of triggers and views is unchanged and the restore message names each
    // object as staying in the backup. On SQLite, the two main-file objects and the one indicator
    // trigger come back.
    if (testsOnServer()) {
        EXPECT_EQ(objectsOfKind(gcnMain.db(), "'trigger','view'"), objectsBefore);
        const QString told = restoredMessage(r);
        for (const char *object :
             {"the trigger tr_pw", "the view vwSpy", "the trigger tr_nooption"})
            EXPECT_TRUE(told.contains(QLatin1String(object))) << told.toStdString();
    } else {
        EXPECT_EQ(objectsOfKind(gcnMain.db(), "'trigger','view'"), objectsBefore + 2);
        EXPECT_EQ(objectsOfKind(gcnIndicator.db(), "'trigger','view'"), 1);
    }
    // The restore's working files in the scratch folder are gone afterwards.
    EXPECT_TRUE(scratchFiles().isEmpty()) << scratchFiles().join(",").toStdString();
}

TEST_F(MaintenanceTest, AnUnfitBackupIsRefusedBeforeAnyLiveFileIsTouched)
{
    addSupplier(1, "Live");
    const QString good = backupFolder() + "/good";
    ASSERT_EQ(backupDatabase(good).outcome, Outcome::Done);
    // A recursive query with no stop. A view over it yields rows without end while standing where
    // a table should be.
    const QString loop =
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c";
    struct Case
    {
        const char *what;
        QString mainSql;
        QString indicatorSql;
        Outcome expected;
    };
    const Case cases[] = {
        {"no users table", "DROP TABLE tblUser", {}, Outcome::NotABackup},
        {"version 0", "PRAGMA user_version = 0", {}, Outcome::NotABackup},
        {"a newer main file",
         QString("PRAGMA user_version = %1").arg(Schema::latestVersion(DbFile::Main) + 1),
         {},
         Outcome::NewerBackup},
        {"a newer indicator file",
         {},
         QString("PRAGMA user_version = %1").arg(Schema::latestVersion(DbFile::Indicator) + 1),
         Outcome::NewerBackup},
        {"a recursive view for a table",
         "DROP TABLE tblSupplier; CREATE VIEW tblSupplier AS SELECT x AS SupplierID FROM (" + loop +
             ")",
         {},
         Outcome::NotABackup},
        {"a recursive view for the carried file",
         "DROP TABLE HarvenlodeIndicatorImage; CREATE VIEW HarvenlodeIndicatorImage AS SELECT x AS "
         "image FROM (" +
             loop + ")",
         {},
         Outcome::NotABackup},
        {"no options table in the carried file",
         {},
         "DROP TABLE tblSysOption",
         Outcome::NotABackup},
    };
    for (const Case &c : cases) {
        const QString path = backupFolder() + "/unfit";
        // Each case starts from a fresh copy of the good backup, so the edits of earlier cases
        // never pile up.
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(good, path));
        editBackup(path, c.mainSql, c.indicatorSql);
        EXPECT_EQ(restoreDatabase(path).outcome, c.expected) << c.what;
        // IsValidFile agrees with restore in every case.
        EXPECT_FALSE(IsValidFile(path)) << c.what;
        EXPECT_EQ(suppliers(), 1) << c.what;
        EXPECT_TRUE(gcnMain.isOpen() && gcnIndicator.isOpen()) << c.what;
        EXPECT_TRUE(scratchFiles().isEmpty())
            << c.what << " " << scratchFiles().join(",").toStdString();
        // No BeforeRestore_ copy was kept, so the refusal came before the live database was set
        // aside.
        EXPECT_TRUE(
            QDir(DataRoot::path(DataRoot::kBackupFolder)).entryList({"BeforeRestore_*"}).isEmpty())
            << c.what;
    }
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(MaintenanceTest, ARestoreKeepsTheReplacedDatabaseAsADatedBackupAndItsCounters)
{
    const qint64 used =
        Sql::insert(gcnIndicator.db(), "INSERT INTO tblCostCenter (Description) VALUES ('gone')")
            .value();
    ASSERT_TRUE(Sql::execute(gcnIndicator.db(), "DELETE FROM tblCostCenter").ok());
    const QString backup = backupFolder() + "/b";
    ASSERT_EQ(backupDatabase(backup).outcome, Outcome::Done);
    addSupplier(1, "Entered since");

    const Report r = restoreDatabase(backup);
    ASSERT_EQ(r.outcome, Outcome::Done);
    // The replaced database is kept in the backup folder under a name built from the fixed clock.
    EXPECT_EQ(r.keptCopy,
              DataRoot::path(DataRoot::kBackupFolder) + "/BeforeRestore_2012-03-07_10-00-00.db");
    EXPECT_EQ(restoreKeepName(QDateTime(QDate(2012, 3, 7), QTime(10, 0))),
              "BeforeRestore_2012-03-07_10-00-00.db");
    // The backup was taken before supplier 1 was added, so the restore leaves no suppliers.
    EXPECT_EQ(suppliers(), 0);
    EXPECT_GT(
        Sql::insert(gcnIndicator.db(), "INSERT INTO tblCostCenter (Description) VALUES ('new')")
            .value(),
        used)
        << "a restored database never hands out a used number again";

    // Restoring the kept copy undoes the restore.
    ASSERT_EQ(restoreDatabase(r.keptCopy).outcome, Outcome::Done);
    EXPECT_EQ(suppliers(), 1) << "the kept copy brings the replaced work back";
}

TEST_F(MaintenanceTest, ABackupIsNeverWrittenOverAFileOfTheLiveDatabase)
{
    SKIP_ON_SERVER("about the live SQLite files; a server installation has none");
    addSupplier(1, "Live");
    const QString data = DataRoot::path(DataRoot::kDataFolder);
    // A symbolic link to the main file, one to the data folder, and a dangling one to the
    // indicator's write-ahead log path, which need not exist.
    ASSERT_TRUE(QFile::link(DataRoot::mainDbPath(), backupFolder() + "/link-to-main"));
    ASSERT_TRUE(QFile::link(data, backupFolder() + "/data-folder"));
    ASSERT_TRUE(
        QFile::link(DataRoot::indicatorDbPath() + "-wal", backupFolder() + "/dangling-to-wal"));
    // Each target reaches a live file or one of its companions by some route: directly, through ./
    // and ../ segments, or through a link. Each must be refused with nothing written.
    const QString targets[] = {
        DataRoot::mainDbPath(),
        DataRoot::indicatorDbPath(),
        DataRoot::mainDbPath() + "-wal",
        DataRoot::indicatorDbPath() + "-shm",
        DataRoot::mainDbPath() + "-journal",
        data + "/../Data/./Harvenlode.db",
        backupFolder() + "/link-to-main",
        backupFolder() + "/data-folder/Harvenlode-indicator.db",
        backupFolder() + "/dangling-to-wal",
    };
    for (const QString &target : targets) {
        EXPECT_TRUE(isLiveDatabaseFile(target)) << target.toStdString();
        EXPECT_EQ(backupDatabase(target).outcome, Outcome::LiveTarget) << target.toStdString();
        EXPECT_EQ(suppliers(), 1);
    }
    // A hard link is tried only where the file system allows one. It shares the live file's inode,
    // so its path alone does not reveal it.
    if (::link(QFile::encodeName(DataRoot::mainDbPath()).constData(),
               QFile::encodeName(backupFolder() + "/hard-link").constData()) == 0) {
        EXPECT_EQ(backupDatabase(backupFolder() + "/hard-link").outcome, Outcome::LiveTarget);
    }
    // Names that merely resemble a live file are not refused.
    EXPECT_FALSE(isLiveDatabaseFile(data + "/Harvenlode.db.copy"));
    EXPECT_FALSE(isLiveDatabaseFile(backupFolder() + "/Harvenlode.db"));
    // With both connections closed, inspect reads the files alone; both are still sound after
    // every refused backup.
    gcnMain.close();
    gcnIndicator.close();
    EXPECT_EQ(DbFiles::inspect(DataRoot::mainDbPath(), DbFile::Main).value(),
              DbFiles::FileState::Sound);
    EXPECT_EQ(DbFiles::inspect(DataRoot::indicatorDbPath(), DbFile::Indicator).value(),
              DbFiles::FileState::Sound);
}

TEST_F(MaintenanceTest, CompactionOfADamagedFileSaysWhichAndRaisesNoErrorReport)
{
    SKIP_ON_SERVER("damages a SQLite file");
    for (const QString &path : {DataRoot::mainDbPath(), DataRoot::indicatorDbPath()}) {
        // Closed so the copy and the damage act on the file while no connection holds it.
        gcnMain.close();
        gcnIndicator.close();
        const QString intact = path + ".intact";
        ASSERT_TRUE(QFile::copy(path, intact));
        damageDatabaseFile(path);
        prompts().clear();
        CompactDatabase();
        // The only prompt names the damaged file, no error report is raised, and no dated copy is
        // made.
        EXPECT_EQ(prompts().texts(), QStringList{DbFiles::damagedMessage(path)});
        EXPECT_TRUE(errors().isEmpty());
        EXPECT_FALSE(
            QFileInfo::exists(DataRoot::path(DataRoot::kBackupFolder) + "/Backup_3_7_2012.db"));
        // Closed again so the intact file can be put back. removeCompanions then clears any
        // journal or log files left beside the damaged one.
        gcnMain.close();
        gcnIndicator.close();
        QFile::remove(path);
        ASSERT_TRUE(QFile::rename(intact, path));
        DbFiles::removeCompanions(path);
    }
}

TEST_F(MaintenanceTest, BackupRestoreAndCompactionTickWhileTheyWork)
{
    // 200 suppliers of 200 characters each give every step real work to do.
    for (int i = 0; i < 200; ++i)
        addSupplier(i + 1, QString(200, QChar('a' + i % 26)));
    int ticks = 0;
    // For the scope's lifetime, each tick increments this counter.
    const WorkTick::Scope scope([&] { ++ticks; });
    const QString backup = backupFolder() + "/ticks";
    struct Step
    {
        const char *what;
        std::function<Outcome()> run;
    };
    const Step steps[] = {
        {"backup",
         [&] {
             return backupDatabase(backup).outcome;
         }},
        {"restore",
         [&] {
             return restoreDatabase(backup).outcome;
         }},
        {"compaction",
         [&] {
             return compactDatabase().outcome;
         }},
    };
    // The steps run in order, so the restore reads the backup just made; ticks is reset before
    // each step.
    for (const Step &s : steps) {
        ticks = 0;
        EXPECT_EQ(s.run(), Outcome::Done) << s.what;
        EXPECT_GT(ticks, 0) << s.what;
    }
}

TEST_F(MaintenanceTest, TheStartUpCopyOfAServerDatabaseIsAPairOfSoundFilesWithItsRows)
{
    if (!testsOnServer())
        GTEST_SKIP() << "a SQLite installation copies its files (tst_startup)";
    addSupplier(1, "First");
    const QString main = DbFiles::startupCopyPath(DbFile::Main);
    const QString indicator = DbFiles::startupCopyPath(DbFile::Indicator);
    for (const char *name : {"First copy", "Second copy"}) { // the second replaces the first
        SetOption(OptionKey::CompanyName, name, false);
        ASSERT_FALSE(writeServerStartupCopy(gcnMain.server(), main, indicator).has_value());
    }
    EXPECT_EQ(DbFiles::inspect(main, DbFile::Main).value(), DbFiles::FileState::Sound);
    EXPECT_EQ(DbFiles::inspect(indicator, DbFile::Indicator).value(), DbFiles::FileState::Sound);
    auto value = [](const QString &path, const char *sql) {
        return fileValue(path, QLatin1String(sql)).toString();
    };
    // The supplier from the first state and the option from the second write show that the second
    // copy replaced the first.
    EXPECT_EQ(value(main, "SELECT Name FROM tblSupplier"), "First");
    EXPECT_EQ(
        value(indicator, "SELECT itemValue FROM tblSysOption WHERE SysOption = 'GEN_COMPANY_NAME'"),
        "Second copy");
    // Only the two files remain in the copy's folder, with no temporaries.
    EXPECT_EQ(QDir(QFileInfo(main).absolutePath()).entryList(QDir::Files).size(), 2)
        << QDir(QFileInfo(main).absolutePath()).entryList(QDir::Files).join(",").toStdString();
}

TEST_F(MaintenanceTest, ASqliteInstallationMovesIntoTheServerDatabaseWholeOrNotAtAll)
{
    if (!testsOnServer())
        GTEST_SKIP() << "moves SQLite files into a server database";
    const QString folder = DataRoot::root() + "/old-installation";
    QDir().mkpath(folder);
    const QString main = folder + "/Harvenlode.db";
    const QString indicator = folder + "/Harvenlode-indicator.db";
    ASSERT_TRUE(Schema::createDatabase(main, DbFile::Main).ok());
    ASSERT_TRUE(Schema::createDatabase(indicator, DbFile::Indicator).ok());
    auto write = [](const QString &path, const char *sql) {
        sqlite3 *h = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &h), SQLITE_OK);
        run(h, sql);
        sqlite3_close(h);
    };
    write(main,
          "INSERT INTO tblSupplier (SupplierID, Name) VALUES (7, 'From SQLite'), (8, 'Also')");
    write(indicator,
          "INSERT OR REPLACE INTO tblSysOption (SysOption, itemValue) VALUES ('GEN_COMPANY_NAME', "
          "'Old office')");
    addSupplier(1, "On the server");

    // A damaged copy of the main file, for a refusal of a file that is not a sound database.
    const QString damaged = folder + "/damaged.db";
    ASSERT_TRUE(QFile::copy(main, damaged));
    damageDatabaseFile(damaged);
    {
        // While another session is open the move is refused; the scope ends that session before
        // the later moves.
        const TestSql::OtherSession other(gcnMain);
        EXPECT_EQ(moveIntoServer(main, indicator).outcome, Outcome::InUse);
    }
    EXPECT_EQ(moveIntoServer(folder + "/missing.db", indicator).outcome, Outcome::InvalidPath);
    EXPECT_EQ(moveIntoServer(damaged, indicator).outcome, Outcome::NotABackup);
    // Swapping the two paths is refused, so each path must hold the kind of file expected in its
    // place.
    EXPECT_EQ(moveIntoServer(indicator, main).outcome, Outcome::NotABackup) << "files swapped";
    EXPECT_EQ(suppliers(), 1) << "nothing moved by a refusal";

    // After the move, the server holds the SQLite suppliers 7 and 8 in place of supplier 1 and the
    // old company name, and keptCopy names a valid backup of the server's data as it was.
    const Report r = moveIntoServer(main, indicator);
    ASSERT_EQ(r.outcome, Outcome::Done) << r.failure.description.toStdString();
    EXPECT_EQ(suppliers(), 2);
    EXPECT_EQ(GetOption(OptionKey::CompanyName, false), "Old office");
    EXPECT_TRUE(IsValidFile(r.keptCopy)) << "the server's data as it was";
    addSupplier(9, "Saved after the move");
    EXPECT_TRUE(scratchFiles().isEmpty()) << scratchFiles().join(",").toStdString();
}
