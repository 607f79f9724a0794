#include "admin/maintenance.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/options.h"
#include "core/paths.h"
#include "support/testdataroot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

using namespace Maintenance;

namespace {

void addSupplier(int id, const QString &name)
{
    auto r = Sql::execute(gcnMain.db(), "INSERT INTO tblSupplier (SupplierID, Name) VALUES (?, ?)", {id, name});
    ASSERT_TRUE(r.ok()) << r.error().description.toStdString();
}

int suppliers()
{
    return Sql::selectValue(gcnMain.db(), "SELECT count(*) FROM tblSupplier").value().toInt();
}

QString backupFolder()
{
    return DataRoot::root() + "/backups";
}

QStringList leftovers()
{
    return QDir(DataRoot::path(DataRoot::kDataFolder))
        .entryList({"*.old", "*.restore", "*.part", "*.compact"}, QDir::Files);
}

} // namespace

class MaintenanceTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Clock::set([] { return QDateTime(QDate(2012, 3, 7), QTime(10, 0)); });
        QDir().mkpath(backupFolder());
    }
};

TEST_F(MaintenanceTest, NamesOfTheCopies)
{
    EXPECT_EQ(compactionCopyName(QDate(2012, 3, 7)), "Backup_3_7_2012.db");
    EXPECT_EQ(defaultBackupName(QDate(2012, 3, 7)), "Harvenlode3-7-2012");
    EXPECT_EQ(defaultBackupName(QDate(2026, 12, 13)), "Harvenlode12-13-2026");
}

TEST_F(MaintenanceTest, ABackupRestoresBothFilesAndTheConnectionsStayUsable)
{
    addSupplier(1, "Kept");
    SetOption(OptionKey::CompanyName, "Before", false);
    const QString backup = backupFolder() + "/" + defaultBackupName(Clock::today());
    ASSERT_EQ(backupDatabase(backup).outcome, Outcome::Done);
    EXPECT_TRUE(IsValidFile(backup));

    addSupplier(2, "Later");
    SetOption(OptionKey::CompanyName, "After", false);
    ASSERT_EQ(restoreDatabase(backup).outcome, Outcome::Done);

    EXPECT_EQ(suppliers(), 1);
    EXPECT_EQ(GetOption(OptionKey::CompanyName, false), "Before");
    addSupplier(3, "Works");
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(",").toStdString();
    EXPECT_FALSE(Sql::isTable(gcnMain.db(), "HarvenlodeIndicatorImage"));
}

TEST_F(MaintenanceTest, RestoreRefusesAnythingButACompleteBackupAndLeavesTheLiveDatabase)
{
    addSupplier(1, "Live");
    const QString good = backupFolder() + "/good";
    ASSERT_EQ(backupDatabase(good).outcome, Outcome::Done);
    const QByteArray goodBytes = [&] { QFile f(good); f.open(QIODevice::ReadOnly); return f.readAll(); }();

    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(backupFolder() + "/" + name);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    // A copy of the main file alone lacks the lookup lists and options.
    const QString plainCopy = backupFolder() + "/plain.db";
    ASSERT_FALSE(DbFiles::copyDatabase(DataRoot::mainDbPath(), plainCopy).has_value());
    struct Case { QString path; Outcome expected; };
    const Case cases[] = {
        {"", Outcome::InvalidPath},
        {backupFolder() + "/missing", Outcome::InvalidPath},
        {write("letter.txt", "Dear office, ..."), Outcome::NotABackup},
        {write("truncated", goodBytes.left(goodBytes.size() / 2)), Outcome::NotABackup},
        {DataRoot::indicatorDbPath(), Outcome::NotABackup},
        {plainCopy, Outcome::NotABackup},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(restoreDatabase(c.path).outcome, c.expected) << c.path.toStdString();
        EXPECT_TRUE(gcnMain.isOpen() && gcnIndicator.isOpen());
        EXPECT_EQ(suppliers(), 1);
    }
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(MaintenanceTest, ABackupIntoAMissingFolderFailsAndLeavesNothingBehind)
{
    const Report r = backupDatabase(DataRoot::root() + "/no/such/folder/backup");
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_EQ(r.failure.number, 76);
    EXPECT_TRUE(gcnMain.isOpen() && gcnIndicator.isOpen());
    addSupplier(1, "Still works");
}

TEST_F(MaintenanceTest, CompactionKeepsTheDataAndItsCountersAndMakesTheDatedCopy)
{
    auto key = [](const QString &name) {
        return Sql::insert(gcnIndicator.db(), "INSERT INTO tblCostCenter (Description) VALUES (?)", {name}).value();
    };
    const qint64 first = key("A");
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

TEST_F(MaintenanceTest, ADatabaseInUseIsNotCompactedOrRestored)
{
    const QString backup = backupFolder() + "/b";
    ASSERT_EQ(backupDatabase(backup).outcome, Outcome::Done);
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(DataRoot::mainDbPath().toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    CompactDatabase();
    EXPECT_EQ(prompts().texts(), QStringList{"Database is in use. System cannot perform this task now."});
    EXPECT_EQ(restoreDatabase(backup).outcome, Outcome::InUse);

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(gcnMain.isOpen() && gcnIndicator.isOpen());
    EXPECT_TRUE(leftovers().isEmpty());
}
