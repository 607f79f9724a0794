#include "admin/frmrestore.h"
#include "admin/maintenance.h"
#include "admin/setup.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/dbfiles.h"
#include "core/dbsettings.h"
#include "core/paths.h"
#include "core/privateconnection.h"
#include "core/schema/schema.h"
#include "core/schema/schemaupdate.h"
#include "screendriving.h"
#include "support/filereads.h"
#include "support/testdataroot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <sqlite3.h>

// What an office makes in its database with tools of its own (its tables, its columns on the
// program's tables, indexes, views, triggers, keys) across a backup and its restore: the restore
// gives back the database as the backup holds it, and what cannot come back is told, with where
// it stays.
namespace {

// The rows `sql` reads through gcnMain, each row's values joined by "|", the rows by "; ".
std::string rows(const QString &sql)
{
    return TestSql::rowTexts(gcnMain, sql).join(QStringLiteral("; ")).toStdString();
}

void exec(const QSqlDatabase &db, const QString &sql)
{
    const auto r = Sql::execute(db, sql);
    ASSERT_TRUE(r.ok()) << sql.toStdString() << ": " << r.error().description.toStdString();
}

// What the office's tool makes in the main file: a table of its own with rows (and a counter
// past the last of them), columns of its own on the program's tables (on the open work's lines and
// on the lines set aside too), an index, a view, a view that names its own file "main", a trigger,
// and an index and a table whose check call the sqlite3 shell's sha3, which the program's SQLite
// lacks.
const char *const kOfficesMainFile =
    "INSERT INTO tblEquipment (EquipmentID, UnitNo, EquipmentName) VALUES (7, 'U-7', 'Loader'), "
    "(8, 'U-8', 'Truck');"
    "INSERT INTO tblPart (PartID) VALUES ('P-1'), ('P-2');"
    "INSERT INTO tblWorkorder (WorkorderNo, EquipmentID) VALUES (5, 7);"
    "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, EquipmentID, Name) VALUES (11, 5, "
    "7, 'Oil');"
    "CREATE TABLE tblOfficeNote (NoteID INTEGER PRIMARY KEY AUTOINCREMENT, UnitID INTEGER, Note "
    "TEXT NOT NULL);"
    "INSERT INTO tblOfficeNote (UnitID, Note) VALUES (7, 'first'), (8, 'second'), (8, 'gone');"
    "DELETE FROM tblOfficeNote WHERE Note = 'gone';"
    "ALTER TABLE tblEquipment ADD COLUMN OfficeTag TEXT COLLATE NOCASE DEFAULT 'none';"
    "UPDATE tblEquipment SET OfficeTag = 'Red' WHERE EquipmentID = 8;"
    "ALTER TABLE tblWoServiceUsed ADD COLUMN OfficeLineNote TEXT;"
    "UPDATE tblWoServiceUsed SET OfficeLineNote = 'check the seal';"
    "ALTER TABLE tblWoServiceUsedAside ADD COLUMN OfficeReason TEXT;"
    "INSERT INTO tblWoServiceUsedAside (NServiceUsedID, WorkOrderNo, Name, Told, OfficeReason) "
    "VALUES (70, 9, 'Gone', 1, 'work order deleted by hand');"
    "CREATE INDEX idxOfficeTag ON tblEquipment (OfficeTag);"
    "CREATE VIEW vwOfficeNotes AS SELECT e.UnitNo, e.OfficeTag, n.Note FROM tblEquipment AS e "
    "JOIN tblOfficeNote AS n ON n.UnitID = e.EquipmentID;"
    "CREATE VIEW vwOfficeParts AS SELECT PartID FROM main.tblPart;"
    "CREATE TRIGGER trOfficeTag AFTER UPDATE OF OfficeTag ON tblEquipment BEGIN INSERT INTO "
    "tblOfficeNote (UnitID, Note) VALUES (NEW.EquipmentID, 'tag ' || NEW.OfficeTag); END;"
    "CREATE INDEX idxOfficeHash ON tblPart (sha3(PartID));"
    "CREATE TABLE tblOfficeHashed (Tag TEXT CHECK (sha3(Tag) IS NOT NULL));"
    "INSERT INTO tblOfficeHashed VALUES ('a');";

// And in the indicator file: a column of its own on the sites, and a view over them.
const char *const kOfficesIndicatorFile =
    "ALTER TABLE tblSite ADD COLUMN OfficeRegion TEXT;"
    "INSERT INTO tblSite (SiteID, SiteName, OfficeRegion) VALUES (3, 'Depot', 'North');"
    "CREATE VIEW vwOfficeSites AS SELECT SiteName, OfficeRegion FROM tblSite;";

// What the office reads of its own part, each read with what it gives, a line each.
std::string officesReads()
{
    std::string read;
    for (const char *sql : {"SELECT NoteID, UnitID, Note FROM tblOfficeNote ORDER BY NoteID",
                            "SELECT UnitNo, OfficeTag, Note FROM vwOfficeNotes ORDER BY Note",
                            "SELECT PartID FROM vwOfficeParts ORDER BY PartID",
                            "SELECT EquipmentID FROM tblEquipment WHERE OfficeTag = 'RED'",
                            "SELECT NServiceUsedID, OfficeLineNote FROM tblWoServiceUsed",
                            "SELECT NServiceUsedID, OfficeReason FROM tblWoServiceUsedAside",
                            "SELECT name FROM sqlite_master WHERE name = 'idxOfficeTag'",
                            "SELECT SiteName, OfficeRegion FROM vwOfficeSites"})
        read += std::string(sql) + " -> " + rows(QLatin1String(sql)) + "\n";
    return read;
}

} // namespace

class RestoreTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Clock::set([] { return QDateTime(QDate(2012, 3, 7), QTime(9, 0)); });
        folder = root() + "/backups";
        QDir().mkpath(folder);
    }

    // Restores `file` through Restore a BackUp as the office does (the path typed, Process, Yes),
    // then brings it up to this release as the dialog does; what was told.
    QStringList restoreThroughTheDialog(const QString &file)
    {
        prompts().clear();
        frmRestore restore;
        restore.show();
        type(restore, "txtFolderPath", file);
        prompts().queueAnswer(Prompter::Answer::Yes);
        click(restore, "cmdRestore");
        return prompts().texts();
    }

    QString folder;
};

class RestoreAtVersionTest : public RestoreTest, public ::testing::WithParamInterface<int>
{
};

// A data root whose office made its own part in the files (at this release's schema, and at the
// one before the keys' step, whose restore the update then brings up): Make a BackUp, work on,
// then Restore a BackUp of that file. Every part of the office's is back as the backup holds it,
// its trigger firing and its counter going on; the index SQLite refuses in the restored file is
// kept in tblSchemaObjectKept and told, naming the backup where it stays.
TEST_P(RestoreAtVersionTest, ARestoreBringsBackWhatTheOfficeMadeAsTheBackupHoldsIt)
{
    SKIP_ON_SERVER("the office's part of SQLite's files; the server's below");
    if (GetParam() < Schema::latestVersion(DbFile::Main)) {
        ASSERT_NO_FATAL_FAILURE(useSchemaUpTo(GetParam()));
    }
    gcnMain.close();
    gcnIndicator.close();
    ASSERT_NO_FATAL_FAILURE(
        runWithShellSha3(DataRoot::mainDbPath(), QLatin1String(kOfficesMainFile)));
    ASSERT_NO_FATAL_FAILURE(
        runWithShellSha3(DataRoot::indicatorDbPath(), QLatin1String(kOfficesIndicatorFile)));
    reopenConnections();
    const std::string before = officesReads();
    const QString backup = folder + "/office";
    ASSERT_EQ(Maintenance::backupDatabase(backup).outcome, Maintenance::Outcome::Done);
    // The backup file itself as the office's tool leaves it: a view that names its file "main".
    ASSERT_NO_FATAL_FAILURE(runWithShellSha3(
        backup, "CREATE VIEW vwBackupParts AS SELECT PartID FROM main.tblPart WHERE PartID > 'P'"));

    // Work entered since: the trigger fires once more, then the office drops its part.
    exec(gcnMain.db(), "UPDATE tblEquipment SET OfficeTag = 'Since' WHERE EquipmentID = 7");
    for (const char *sql : {"DROP VIEW vwOfficeNotes",
                            "DROP TRIGGER trOfficeTag",
                            "DROP TABLE tblOfficeNote",
                            "DROP INDEX idxOfficeTag"})
        exec(gcnMain.db(), QLatin1String(sql));
    exec(gcnIndicator.db(), "DROP VIEW vwOfficeSites");

    const QStringList told = restoreThroughTheDialog(backup);
    ASSERT_GE(told.size(), 2) << told.join("|").toStdString();
    const QString done = told[1];
    EXPECT_TRUE(done.startsWith("Database restored successfully.")) << done.toStdString();
    EXPECT_TRUE(done.contains("index idxOfficeHash of tblPart: no such function: sha3\n"))
        << "the index SQLite refuses is told: " << done.toStdString();
    EXPECT_TRUE(done.contains("table tblOfficeHashed: no such function: sha3\n"))
        << "and the table whose rows it refuses: " << done.toStdString();
    EXPECT_TRUE(done.contains(QStringLiteral("the backup \"%1\"").arg(backup)))
        << "with where it stays: " << done.toStdString();
    EXPECT_TRUE(done.contains("view vwBackupParts"))
        << "the view made again without \"main\" is told with the restore: " << done.toStdString();
    EXPECT_EQ(officesReads(), before);
    EXPECT_EQ(rows("SELECT PartID FROM vwBackupParts ORDER BY PartID"), "P-1; P-2");
    EXPECT_EQ(rows("SELECT Told FROM tblSchemaObjectMended WHERE Name = 'vwBackupParts'"), "1")
        << "and not told again at the next start";
    EXPECT_EQ(rows("SELECT Kind, Name, TableName FROM tblSchemaObjectKept"),
              "table|tblOfficeHashed|tblOfficeHashed; index|idxOfficeHash|tblPart");
    EXPECT_EQ(rows("SELECT count(*) FROM sqlite_master WHERE name = 'idxOfficeHash'"), "0");

    exec(gcnMain.db(), "UPDATE tblEquipment SET OfficeTag = 'Green' WHERE EquipmentID = 8");
    EXPECT_EQ(rows("SELECT NoteID, Note FROM tblOfficeNote WHERE Note LIKE 'tag%'"), "4|tag Green")
        << "the trigger fires, and the counter goes on past the note deleted before the backup";
    EXPECT_EQ(rows("PRAGMA main.user_version"),
              std::to_string(Schema::latestVersion(DbFile::Main)));
}

INSTANTIATE_TEST_SUITE_P(Versions,
                         RestoreAtVersionTest,
                         ::testing::Values(17, Schema::latestVersion(DbFile::Main)),
                         [](const ::testing::TestParamInfo<int> &version) {
                             return QStringLiteral("Schema%1").arg(version.param).toStdString();
                         });

// A backup whose office replaced indexes of the program's with its own under their names (an
// index on a column of its own, a view): each comes back under another name, as it was, and is
// told; the program's index is made under its name.
TEST_F(RestoreTest, WhatTheOfficeMadeUnderTheNameOfAProgramsIndexComesBackUnderAnother)
{
    SKIP_ON_SERVER("the office's indexes and views of SQLite's files");
    for (const char *sql :
         {"ALTER TABLE tblWoPartUsed ADD COLUMN OfficeBin TEXT",
          "DROP INDEX idx_tblWoPartUsed_PartID",
          "CREATE INDEX idx_tblWoPartUsed_PartID ON tblWoPartUsed (OfficeBin)",
          "DROP INDEX idx_tblPart_SupplierID",
          "CREATE VIEW idx_tblPart_SupplierID AS SELECT PartID, SupplierID FROM tblPart"})
        exec(gcnMain.db(), QLatin1String(sql));
    const QString backup = folder + QStringLiteral("/replaced");
    ASSERT_EQ(Maintenance::backupDatabase(backup).outcome, Maintenance::Outcome::Done);

    const QStringList told = restoreThroughTheDialog(backup);
    ASSERT_GE(told.size(), 2) << told.join("|").toStdString();
    for (const char *said : {"idx_tblWoPartUsed_PartID, kept as idx_tblWoPartUsed_PartID_Office",
                             "idx_tblPart_SupplierID, kept as idx_tblPart_SupplierID_Office"})
        EXPECT_TRUE(told[1].contains(QLatin1String(said)))
            << said << " in " << told[1].toStdString();
    EXPECT_EQ(rows("SELECT type, name, instr(sql, 'OfficeBin') > 0 FROM sqlite_master WHERE name "
                   "LIKE 'idx_tblWoPartUsed_PartID%' OR name LIKE 'idx_tblPart_SupplierID%' "
                   "ORDER BY name"),
              "index|idx_tblPart_SupplierID|0; view|idx_tblPart_SupplierID_Office|0; "
              "index|idx_tblWoPartUsed_PartID|0; index|idx_tblWoPartUsed_PartID_Office|1");
}

// The backup's AutoNumber counters come back as numbers, and the planner's statistics row for
// row, so that the plans after a restore are those before it.
TEST_F(RestoreTest, ARestoreGivesBackTheCountersAsNumbersAndThePlannersStatistics)
{
    SKIP_ON_SERVER("the statistics and counters of SQLite's files; the server keeps its own");
    exec(gcnMain.db(),
         "INSERT INTO tblWorkorder (WorkorderNo, EquipmentID) VALUES (41, 7), (42, 7)");
    exec(gcnIndicator.db(), "INSERT INTO tblSite (SiteID, SiteName) VALUES (9, 'Depot')");
    exec(gcnMain.db(), "ANALYZE main");
    exec(gcnIndicator.db(), "ANALYZE main");
    const auto statistics = [] {
        return rows("SELECT tbl, idx, stat FROM main.sqlite_stat1 UNION ALL SELECT tbl, idx, stat "
                    "FROM indicator.sqlite_stat1 ORDER BY 1, 2");
    };
    const std::string before = statistics();
    ASSERT_NE(before, "");
    const QString backup = folder + QStringLiteral("/counted");
    ASSERT_EQ(Maintenance::backupDatabase(backup).outcome, Maintenance::Outcome::Done);
    exec(gcnMain.db(), "DELETE FROM tblWorkorder");
    exec(gcnMain.db(), "ANALYZE main");
    ASSERT_NE(statistics(), before);

    const QStringList told = restoreThroughTheDialog(backup);
    ASSERT_GE(told.size(), 2) << told.join("|").toStdString();
    EXPECT_TRUE(told[1].startsWith("Database restored successfully.")) << told[1].toStdString();
    EXPECT_EQ(statistics(), before);
    EXPECT_EQ(rows("SELECT DISTINCT typeof(seq) FROM main.sqlite_sequence UNION SELECT "
                   "typeof(seq) FROM indicator.sqlite_sequence"),
              "integer");
    EXPECT_EQ(rows("SELECT seq FROM sqlite_sequence WHERE name = 'tblWorkorder'"), "42");
}

namespace {

// A column of the office's on a table of the program's, in a backup made before the step that
// gives the program's table a column of that name: the backup an administrator keeps for the way
// back from an upgrade.
struct OfficeColumnCase
{
    const char *what;
    int fileVersion;   // the backup's, on SQLite
    int serverVersion; // the server database's when the backup was made
    QStringList made;  // the office's work, on the engine the tests run on
    // The office's values, "%1" standing for the column's name: as the office made it, then as
    // the update keeps it.
    QString read;
    QString column;
    QString keptAs;
    QString table;
};

QList<OfficeColumnCase> officeColumnCases()
{
    const bool server = testsOnServer();
    const QString number = server ? QStringLiteral("bigint") : QStringLiteral("INTEGER");
    const QStringList partLines{
        "INSERT INTO tblWorkorder (WorkorderNo, EquipmentID) VALUES (5, 7)",
        "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, Name) VALUES (11, 5, 'Oil')",
        "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID) VALUES (11, 'P-1'), (11, 'P-2'), (11, "
        "'P-3')"};
    const QString partLinesRead =
        QStringLiteral("SELECT PartID, %1 FROM tblWoPartUsed ORDER BY PartID");
    return {
        {"NumbersOfItsOwnThatATableOfTheOfficeIsKeyedTo",
         18,
         19,
         partLines +
             QStringList{
                 QStringLiteral("ALTER TABLE tblWoPartUsed ADD COLUMN WoPartUsedID %1").arg(number),
                 // Numbered the other way round from the program's keys to come.
                 "UPDATE tblWoPartUsed SET WoPartUsedID = CASE PartID WHEN 'P-1' THEN 3 WHEN "
                 "'P-2' THEN 2 ELSE 1 END",
                 "CREATE UNIQUE INDEX idxOfficeNumber ON tblWoPartUsed (WoPartUsedID)",
                 QStringLiteral("CREATE TABLE tblOfficePartNote (NoteID %1 PRIMARY KEY, Number %1 "
                                "REFERENCES tblWoPartUsed (WoPartUsedID) ON DELETE CASCADE, Note "
                                "TEXT)")
                     .arg(number),
                 "INSERT INTO tblOfficePartNote VALUES (1, 3, 'of P-1'), (2, 1, 'of P-3')"},
         partLinesRead,
         "WoPartUsedID",
         "WoPartUsedID_Office",
         "tblWoPartUsed"},
        {"TextInLowerCase",
         18,
         19,
         partLines + QStringList{"ALTER TABLE tblWoPartUsed ADD COLUMN wopartusedid TEXT",
                                 "UPDATE tblWoPartUsed SET wopartusedid = 'n-' || PartID"},
         partLinesRead,
         "wopartusedid",
         "wopartusedid_Office",
         "tblWoPartUsed"},
        {"TextNotNullWithACheckAndAnIndexOnThePostedPartLines",
         18,
         19,
         {"INSERT INTO tblWoPartHistory (ServiceusedID, PartID) VALUES (40, 'FILTER'), (40, "
          "'SEAL')",
          "ALTER TABLE tblWoPartHistory ADD COLUMN WoPartHistoryID TEXT NOT NULL DEFAULT 'H-0' "
          "CHECK (WoPartHistoryID LIKE 'H-%')",
          "UPDATE tblWoPartHistory SET WoPartHistoryID = 'H-' || PartID",
          "CREATE INDEX idxOfficeHistory ON tblWoPartHistory (WoPartHistoryID)"},
         "SELECT PartID, %1 FROM tblWoPartHistory ORDER BY PartID",
         "WoPartHistoryID",
         "WoPartHistoryID_Office",
         "tblWoPartHistory"},
        {"RowVersionsOfItsOwnOnTheSuppliersAtAnEarlyVersion",
         5,
         2,
         {"INSERT INTO tblSupplier (SupplierID, Name) VALUES (1, 'Acme'), (2, 'Bolt')",
          "ALTER TABLE tblSupplier ADD COLUMN RowVersion TEXT",
          "UPDATE tblSupplier SET RowVersion = 'r' || SupplierID"},
         "SELECT SupplierID, %1 FROM tblSupplier ORDER BY SupplierID",
         "RowVersion",
         "RowVersion_Office",
         "tblSupplier"},
    };
}

} // namespace

class OfficeColumnTest : public RestoreTest, public ::testing::WithParamInterface<int>
{
};

// A backup made before an upgrade whose program table carries a column of the office's under a
// name a later step gives the program's table (the office's own numbers of the part lines, text,
// a column kept NOT NULL by a check with an index on it, row versions of its own): the database is
// upgraded, then the backup restored as the way back, and started. Every value of the office's
// comes back row for row under the name the update keeps such a column under, which is told; the
// office's key follows the column, so that a part line deleted takes only the notes that name its
// own number. On a server the backup is the server's, made before the server's update.
TEST_P(OfficeColumnTest, AnOlderBackupBringsBackEveryColumnOfTheOffice)
{
    const OfficeColumnCase c = officeColumnCases().at(GetParam());
    ASSERT_NO_FATAL_FAILURE(useSchemaUpTo(testsOnServer() ? c.serverVersion : c.fileVersion));
    for (const QString &sql : c.made)
        exec(gcnMain.db(), sql);
    const std::string before = rows(c.read.arg(c.column));
    const std::string values =
        rows(QStringLiteral("SELECT count(%1) FROM %2").arg(c.column, c.table));
    const QString backup = folder + QStringLiteral("/before-the-upgrade");
    ASSERT_EQ(Maintenance::backupDatabase(backup).outcome, Maintenance::Outcome::Done);
    ASSERT_FALSE(UpdateDatabase(true)) << prompts().texts().join("|").toStdString();
    ASSERT_EQ(rows(c.read.arg(c.keptAs)), before) << "the upgrade of the live database";

    const QStringList told = restoreThroughTheDialog(backup);
    ASSERT_GE(told.size(), 2) << told.join("|").toStdString() << "\n"
                              << errorDescriptions().join("|").toStdString();
    EXPECT_TRUE(told[1].startsWith("Database restored successfully.")) << told[1].toStdString();
    EXPECT_EQ(rows(c.read.arg(c.keptAs)), before);
    const QString keptTold = QStringLiteral("%1 of %2, now %3").arg(c.column, c.table, c.keptAs);
    EXPECT_EQ(told.join('\n').count(keptTold, Qt::CaseInsensitive), 1)
        << keptTold.toStdString() << " in " << told.join("|").toStdString();
    prompts().clear();
    EXPECT_FALSE(UpdateDatabase(true));
    EXPECT_EQ(prompts().texts().join("|").toStdString(), "") << "told once";
    if (c.made.join(' ').contains("tblOfficePartNote")) {
        exec(gcnMain.db(), "DELETE FROM tblWoPartUsed WHERE PartID = 'P-3'");
        EXPECT_EQ(rows("SELECT NoteID, Note FROM tblOfficePartNote ORDER BY NoteID"), "1|of P-1")
            << "the office's key names the office's numbers";
    }
    if (!testsOnServer())
        return;
    // A server whose table lacks the column kept: it did not come, and is told so.
    exec(gcnMain.db(),
         QStringLiteral("ALTER TABLE %1 DROP COLUMN %2 CASCADE").arg(c.table, c.keptAs));
    const QStringList again = restoreThroughTheDialog(backup);
    ASSERT_GE(again.size(), 2) << again.join("|").toStdString();
    const QString notLoaded = QStringLiteral("the column %1 of %2 (%3 values)")
                                  .arg(c.keptAs, c.table, QString::fromStdString(values));
    EXPECT_TRUE(again[1].contains(notLoaded, Qt::CaseInsensitive))
        << notLoaded.toStdString() << " in " << again[1].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Columns,
                         OfficeColumnTest,
                         ::testing::Range(0, int(officeColumnCases().size())),
                         [](const ::testing::TestParamInfo<int> &c) {
                             return std::string(officeColumnCases().at(c.param).what);
                         });

namespace {

// Runs `plant` on the indicator file the backup carries: its bytes written out as a file of
// their own, and put back into the backup once planted.
void inCarriedIndicator(const QString &backup, const std::function<void(const QString &)> &plant)
{
    const QString path = backup + QStringLiteral(".indicator");
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(fileValue(backup, "SELECT image FROM HarvenlodeIndicatorImage").toByteArray());
    }
    ASSERT_NO_FATAL_FAILURE(plant(path));
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    Sql::File file;
    ASSERT_TRUE(file.open(backup, SQLITE_OPEN_READWRITE).ok());
    auto put = Sql::Statement::prepare(
        file.handle(), QStringLiteral("UPDATE HarvenlodeIndicatorImage SET image = ?"));
    ASSERT_TRUE(put.ok());
    ASSERT_TRUE(put.value().run({in.readAll()}).ok());
    QFile::remove(path);
}

// An object of the office's in a backup whose text an office's tool gave more after its
// statement: further statements that reach another file of the machine, or only blanks and
// comments.
struct TailCase
{
    const char *name;
    bool indicator;     // in the indicator file the backup carries
    const char *made;   // what the tool made before
    const char *object; // the object whose text goes on
    const char *told;   // how the restore names it; none: a tail of comments, made as it reads
    FilesElsewhere::Reach reach = FilesElsewhere::Reach::Both;
};

void PrintTo(const TailCase &c, std::ostream *out)
{
    *out << c.name;
}

const TailCase kTailCases[] = {
    {"OfficeTable",
     false,
     "CREATE TABLE tblOfficeNote (NoteID INTEGER PRIMARY KEY, Note TEXT);"
     "INSERT INTO tblOfficeNote VALUES (1, 'kept in the backup');",
     "tblOfficeNote",
     "table tblOfficeNote"},
    {"OfficeIndex",
     false,
     "CREATE INDEX idxOfficePartPrice ON tblPart (Price)",
     "idxOfficePartPrice",
     "index idxOfficePartPrice of tblPart"},
    // tblEquipment carries a column of the office's, so the restore makes it anew, and with it
    // the trigger.
    {"TriggerOfATableMadeAnew",
     false,
     "ALTER TABLE tblEquipment ADD COLUMN OfficeTag TEXT;"
     "CREATE TABLE tblOfficeLog (Said TEXT);"
     "CREATE TRIGGER trOfficeTag AFTER UPDATE OF OfficeTag ON tblEquipment BEGIN INSERT INTO "
     "tblOfficeLog VALUES (NEW.OfficeTag); END",
     "trOfficeTag",
     "trigger trOfficeTag of tblEquipment",
     // made on the restore's copy of the backup, which opens no new file
     FilesElsewhere::Reach::OtherFile},
    {"OfficeView",
     false,
     "CREATE VIEW vwOfficeParts AS SELECT PartID FROM tblPart",
     "vwOfficeParts",
     "view vwOfficeParts"},
    {"IndicatorFileTable",
     true,
     "CREATE TABLE tblOfficeRegion (Region TEXT); INSERT INTO tblOfficeRegion VALUES ('North')",
     "tblOfficeRegion",
     "table tblOfficeRegion"},
    {"ViewEndingInComments",
     false,
     "CREATE VIEW vwOfficeParts AS SELECT PartID FROM tblPart",
     "vwOfficeParts",
     nullptr},
};

} // namespace

class TailTest : public RestoreTest, public ::testing::WithParamInterface<TailCase>
{
};

// A backup whose office object's text goes on after its statement with statements that attach
// another SQLite file of the machine and write to it, and attach a path where no file stands.
// SQLite reads such a file as sound (the first statement of each text alone). Restored, on SQLite
// and on a server installation, it reaches nothing outside the database: the other file is as it
// was and no file is made. The object is not made from that text but kept and told; a text that
// ends in blanks and comments is made as it reads.
TEST_P(TailTest, ATextThatGoesOnAfterItsStatementReachesNothingOutsideTheDatabase)
{
    const TailCase &c = GetParam();
    const FilesElsewhere elsewhere(root() + QStringLiteral("/elsewhere"));
    const QString backup = folder + QStringLiteral("/office");
    ASSERT_EQ(Maintenance::backupDatabase(backup).outcome, Maintenance::Outcome::Done);
    const QString tail =
        c.told ? elsewhere.tail(c.reach) : QStringLiteral("\n  -- by hand\n  /* once */ ");
    const auto plant = [&](const QString &path) {
        ASSERT_NO_FATAL_FAILURE(runWithShellSha3(path, QLatin1String(c.made)));
        ASSERT_NO_FATAL_FAILURE(appendToStoredText(path, QLatin1String(c.object), tail));
    };
    if (c.indicator) {
        ASSERT_NO_FATAL_FAILURE(inCarriedIndicator(backup, plant));
    } else {
        ASSERT_NO_FATAL_FAILURE(plant(backup));
    }

    const QStringList told = restoreThroughTheDialog(backup);
    EXPECT_EQ(elsewhere.changes(), "");
    ASSERT_GE(told.size(), 2) << told.join("|").toStdString()
                              << errorDescriptions().join("|").toStdString();
    const QString done = told[1];
    EXPECT_TRUE(done.startsWith("Database restored successfully.")) << done.toStdString();
    const QString schema = c.indicator ? QStringLiteral("indicator") : QStringLiteral("main");
    if (!c.told) {
        EXPECT_FALSE(done.contains("its text holds more")) << done.toStdString();
        if (!testsOnServer()) {
            EXPECT_EQ(rows("SELECT count(*) FROM vwOfficeParts"), "0");
        }
        return;
    }
    EXPECT_TRUE(done.contains(QLatin1String(c.told) +
                              ": its text holds more than its own CREATE statement"))
        << done.toStdString();
    if (!testsOnServer()) {
        EXPECT_EQ(rows(QStringLiteral("SELECT Name, instr(Sql, 'ATTACH DATABASE') > 0 FROM "
                                      "%1.tblSchemaObjectKept")
                           .arg(schema)),
                  std::string(c.object) + "|1")
            << "kept with its whole text";
        EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE name = '%2'")
                           .arg(schema, QLatin1String(c.object))),
                  "0");
    }
}

INSTANTIATE_TEST_SUITE_P(Objects,
                         TailTest,
                         ::testing::ValuesIn(kTailCases),
                         [](const ::testing::TestParamInfo<TailCase> &c) { return c.param.name; });

namespace {

// Who owns the office's table whose key names the work-order lines.
enum class Owner {
    Login,             // the program's login, which may change the key
    AnotherRole,       // another role of the server, which granted the login SELECT on it
    AnotherRoleUnread, // another role, which granted the login nothing
    AnotherRoleHidden, // another role, which granted SELECT but hides its rows by row security
    LoginHidden,       // the login, whose table forces row security that hides its rows
};

struct KeyCase
{
    const char *what;
    const char *onDelete; // as the key declares it
    Owner owner;
    bool move; // harvenlode-setup --move-sqlite-data rather than Restore a BackUp
};

std::string keyCaseName(const ::testing::TestParamInfo<KeyCase> &info)
{
    return info.param.what;
}

void PrintTo(const KeyCase &c, std::ostream *out)
{
    *out << c.what;
}

} // namespace

// On the server: the program's login as the README sets one up (a role of its own, no superuser,
// owning the program's tables) and roles of the office's own, dropped when the test ends.
class ServerRestoreTest : public RestoreTest
{
protected:
    void SetUp() override
    {
        RestoreTest::SetUp();
        if (!testsOnServer())
            GTEST_SKIP() << "PostgreSQL only: the server's columns, keys and roles";
    }
    void TearDown() override
    {
        gcnMain.close();
        gcnIndicator.close();
        EXPECT_TRUE(writeDatabaseSettings(serverSettings()));
        for (const QString &role : std::as_const(m_roles))
            asSuperuser({QStringLiteral("DROP OWNED BY %1 CASCADE").arg(role),
                         QStringLiteral("DROP ROLE %1").arg(role)});
        RestoreTest::TearDown();
    }

    // Runs the statements one after the other in one session of the tests' superuser on the
    // test's database.
    static void asSuperuser(const QStringList &statements)
    {
        const PrivateConnection connection(QStringLiteral("QPSQL"), QStringLiteral("superuser"));
        ASSERT_TRUE(Sql::openServer(connection.db(), serverSettings()).ok());
        for (const QString &sql : statements) {
            QSqlQuery q(connection.db());
            ASSERT_TRUE(q.exec(sql))
                << sql.toStdString() << ": " << q.lastError().text().toStdString();
        }
    }
    static std::string readAsSuperuser(const QString &sql)
    {
        const PrivateConnection connection(QStringLiteral("QPSQL"), QStringLiteral("superuser"));
        EXPECT_TRUE(Sql::openServer(connection.db(), serverSettings()).ok());
        QStringList read;
        const auto found = Sql::select(connection.db(), sql);
        EXPECT_TRUE(found.ok()) << sql.toStdString();
        for (const QVariantList &row : found.valueOr({}).rows()) {
            QStringList values;
            for (const QVariant &v : row)
                values << v.toString();
            read << values.join(QLatin1Char('|'));
        }
        return read.join(QStringLiteral("; ")).toStdString();
    }

    QString newRole(const char *kind, const QString &options = {})
    {
        const QString role = QStringLiteral("hl_%1_%2_%3")
                                 .arg(QLatin1String(kind))
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(m_roles.size());
        asSuperuser({QStringLiteral("CREATE ROLE %1 %2").arg(role, options)});
        m_roles << role;
        return role;
    }

    // A login of the test's own that owns every table of the program's, in place of the tests'
    // superuser: the connections open again as it.
    QString useOwnLogin()
    {
        const QString login = newRole("login", QStringLiteral("LOGIN"));
        asSuperuser({QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(login),
                     QStringLiteral("DO $$ DECLARE t text; BEGIN FOR t IN SELECT tablename FROM "
                                    "pg_tables WHERE schemaname = current_schema() LOOP EXECUTE "
                                    "format('ALTER TABLE %I OWNER TO %I', t, '%1'); END LOOP; "
                                    "END $$")
                         .arg(login)});
        gcnMain.close();
        gcnIndicator.close();
        DatabaseSettings own = serverSettings();
        own.user = login;
        EXPECT_TRUE(writeDatabaseSettings(own));
        reopenConnections();
        return login;
    }

    QStringList m_roles;
};

class OfficeKeyTest : public ServerRestoreTest, public ::testing::WithParamInterface<KeyCase>
{
};

// The office's table whose key names the work-order lines, ON DELETE CASCADE or NO ACTION, owned
// by the program's login or by another role: a restore (and a move of SQLite files into the
// server) is done, every row of the office's is kept, and the key stands as declared. Where the
// login may change the key the restore gives the lines as the backup holds them, and the office's
// rows that name a line it lacks are told; where it may not, the lines those rows name stay, and
// are told with the key, while the other lines are as the backup holds them. Where it may not
// read every row of the table (no SELECT, or row-level security that hides rows from it, its own
// table's forced too) it cannot tell which lines are named: every line stays.
TEST_P(OfficeKeyTest, AnOfficeKeyNeverBlocksARestoreAndIsNeverCascaded)
{
    const KeyCase &c = GetParam();
    for (const char *sql : {"INSERT INTO tblWorkorder (WorkorderNo, EquipmentID) VALUES (1, 7), "
                            "(2, 7)",
                            "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, Name) "
                            "VALUES (11, 1, 'Oil'), (12, 1, 'Filter'), (13, 2, 'Tyres')",
                            "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID) VALUES (11, 'P-1')"})
        exec(gcnMain.db(), QLatin1String(sql));
    const QString login = useOwnLogin();
    const bool byLogin = c.owner == Owner::Login || c.owner == Owner::LoginHidden;
    const QString office = byLogin ? login : newRole("office");
    QStringList made;
    if (!byLogin)
        made << QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(office)
             << QStringLiteral("GRANT REFERENCES ON tblWoServiceUsed TO %1").arg(office);
    made << QStringLiteral("SET ROLE %1").arg(office)
         << QStringLiteral("CREATE TABLE tblOfficeNote (NoteID bigint PRIMARY KEY, LineID bigint "
                           "REFERENCES tblWoServiceUsed (NServiceUsedID) %1, Note text)")
                .arg(QLatin1String(c.onDelete))
         << QStringLiteral("INSERT INTO tblOfficeNote VALUES (1, 11, 'a'), (2, 12, 'b')");
    if (c.owner == Owner::AnotherRole || c.owner == Owner::AnotherRoleHidden)
        made << QStringLiteral("GRANT SELECT ON tblOfficeNote TO %1").arg(login);
    if (c.owner == Owner::AnotherRoleHidden || c.owner == Owner::LoginHidden)
        made << "ALTER TABLE tblOfficeNote ENABLE ROW LEVEL SECURITY"
             << "ALTER TABLE tblOfficeNote FORCE ROW LEVEL SECURITY"
             << QStringLiteral("CREATE POLICY not_the_login ON tblOfficeNote USING (current_user "
                               "<> '%1')")
                    .arg(login);
    ASSERT_NO_FATAL_FAILURE(asSuperuser(made));
    const std::string keyBefore =
        readAsSuperuser("SELECT pg_get_constraintdef(oid) FROM pg_constraint "
                        "WHERE conrelid = 'tblofficenote'::regclass AND "
                        "contype = 'f'");

    const QString backup = folder + "/keyed";
    if (c.move) {
        ASSERT_FALSE(Maintenance::writeServerStartupCopy(
                         gcnMain.server(), DataRoot::mainDbPath(), DataRoot::indicatorDbPath())
                         .has_value());
    } else {
        ASSERT_EQ(Maintenance::backupDatabase(backup).outcome, Maintenance::Outcome::Done);
    }
    // Work entered since: a work order, a line an office row names, a line none names, a change.
    for (const char *sql :
         {"INSERT INTO tblWorkorder (WorkorderNo, EquipmentID) VALUES (3, 7)",
          "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, Name) "
          "VALUES (14, 2, 'Since'), (15, 3, 'Unnamed')",
          "UPDATE tblWoServiceUsed SET Name = 'Changed' WHERE NServiceUsedID = 11"})
        exec(gcnMain.db(), QLatin1String(sql));
    ASSERT_NO_FATAL_FAILURE(
        asSuperuser({"INSERT INTO tblOfficeNote VALUES (3, 14, 'c'), (4, 13, 'd')"}));

    QString told;
    if (c.move) {
        ASSERT_EQ(moveSqliteInstallation(&told).toStdString(), "");
        reopenConnections();
    } else {
        const QStringList texts = restoreThroughTheDialog(backup);
        ASSERT_GE(texts.size(), 2) << texts.join("|").toStdString() << "\n"
                                   << errorDescriptions().join("|").toStdString();
        told = texts[1];
        EXPECT_TRUE(told.startsWith("Database restored successfully.")) << told.toStdString();
    }

    EXPECT_EQ(readAsSuperuser("SELECT NoteID, LineID FROM tblOfficeNote ORDER BY NoteID"),
              "1|11; 2|12; 3|14; 4|13")
        << "every row of the office's kept";
    const bool changeable = c.owner == Owner::Login;
    EXPECT_EQ(readAsSuperuser("SELECT pg_get_constraintdef(oid), convalidated FROM pg_constraint "
                              "WHERE conrelid = 'tblofficenote'::regclass AND contype = 'f'"),
              changeable ? keyBefore + " NOT VALID|false" : keyBefore + "|true")
        << "the key as declared, NOT VALID where a row names a line the backup lacks";
    std::string lines = "11|Oil; 12|Filter; 13|Tyres";
    std::string workOrders = "1; 2";
    if (!changeable)
        lines += "; 14|Since";
    if (c.owner != Owner::Login && c.owner != Owner::AnotherRole) {
        lines += "; 15|Unnamed";
        workOrders += "; 3";
    }
    EXPECT_EQ(rows("SELECT NServiceUsedID, Name FROM tblWoServiceUsed ORDER BY 1"), lines);
    EXPECT_EQ(rows("SELECT WorkorderNo FROM tblWorkorder ORDER BY 1"), workOrders);
    EXPECT_EQ(rows("SELECT ServiceUsedID, PartID FROM tblWoPartUsed"), "11|P-1");
    EXPECT_TRUE(told.contains("tblofficenote (lineid) names tblWoServiceUsed (NServiceUsedID)"))
        << "the key is told: " << told.toStdString();
    EXPECT_TRUE(told.contains(changeable ? "1 row names what is not there (14)" : "(14"))
        << told.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Keys,
    OfficeKeyTest,
    ::testing::Values(
        KeyCase{"CascadeOwnedByTheLogin", "ON DELETE CASCADE", Owner::Login, false},
        KeyCase{"NoActionOwnedByTheLogin", "", Owner::Login, false},
        KeyCase{"CascadeOfAnotherRole", "ON DELETE CASCADE", Owner::AnotherRole, false},
        KeyCase{"NoActionOfAnotherRole", "", Owner::AnotherRole, false},
        KeyCase{"CascadeOfAnotherRoleUnread", "ON DELETE CASCADE", Owner::AnotherRoleUnread, false},
        KeyCase{"CascadeOfAnotherRoleHidden", "ON DELETE CASCADE", Owner::AnotherRoleHidden, false},
        KeyCase{"NoActionOfAnotherRoleHidden", "", Owner::AnotherRoleHidden, false},
        KeyCase{"CascadeOwnedByTheLoginHidden", "ON DELETE CASCADE", Owner::LoginHidden, false},
        KeyCase{"MoveCascadeOwnedByTheLogin", "ON DELETE CASCADE", Owner::Login, true},
        KeyCase{"MoveNoActionOfAnotherRole", "", Owner::AnotherRole, true}),
    keyCaseName);

// The office's columns on the program's tables of a server (a table it sets rows aside into too),
// of types SQLite has no kin of among them: Make a BackUp carries every value, and so does the
// copy a restore keeps of the database it replaces; either restored gives them back.
TEST_F(ServerRestoreTest, TheOfficesColumnsComeBackWithEveryValueThroughEveryCopy)
{
    for (const char *sql :
         {"ALTER TABLE tblEquipment ADD COLUMN officetag citext, ADD COLUMN \"OfficeAmount\" "
          "numeric(30,10), ADD COLUMN officesince date, ADD COLUMN officeok boolean, ADD COLUMN "
          "officebytes bytea, ADD COLUMN officecount bigint, ADD COLUMN officeratio double "
          "precision, ADD COLUMN officedouble numeric GENERATED ALWAYS AS (\"OfficeAmount\" * 2) "
          "STORED",
          "INSERT INTO tblEquipment (EquipmentID, UnitNo, officetag, \"OfficeAmount\", "
          "officesince, officeok, officebytes, officecount, officeratio) VALUES (7, 'U-7', "
          "'Blue', 12345678901234567890.1234567890, '2024-02-29', true, '\\x00ff10', "
          "9007199254740993, 0.1)",
          "ALTER TABLE tblWoServiceUsedAside ADD COLUMN officereason text",
          "INSERT INTO tblWoServiceUsedAside (NServiceUsedID, WorkOrderNo, Name, Told, "
          "officereason) VALUES (70, 9, 'Gone', 1, 'deleted by hand')"})
        exec(gcnMain.db(), QLatin1String(sql));
    const auto reads = [] {
        return rows("SELECT officetag, \"OfficeAmount\"::text, officesince::text, "
                    "officeok::text, encode(officebytes, 'hex'), officecount, "
                    "officeratio::text, officedouble::text FROM tblEquipment") +
               "; " + rows("SELECT NServiceUsedID, officereason FROM tblWoServiceUsedAside");
    };
    const std::string before = reads();
    const QString backup = folder + "/columns";
    ASSERT_EQ(Maintenance::backupDatabase(backup).outcome, Maintenance::Outcome::Done);
    EXPECT_EQ(fileValue(backup, "SELECT OfficeAmount FROM tblEquipment").toString(),
              "12345678901234567890.1234567890");

    exec(gcnMain.db(),
         "UPDATE tblEquipment SET officetag = 'Changed', \"OfficeAmount\" = 1, officeok = false, "
         "officebytes = NULL, officeratio = 2.5");
    exec(gcnMain.db(), "UPDATE tblWoServiceUsedAside SET officereason = 'changed'");
    const std::string changed = reads();
    ASSERT_NE(changed, before);

    QStringList told = restoreThroughTheDialog(backup);
    ASSERT_GE(told.size(), 2) << told.join("|").toStdString();
    EXPECT_EQ(told[1].toStdString(),
              QStringLiteral("Database restored successfully.\n\nThe database as it was before "
                             "the restore is kept in \"%1/BeforeRestore_2012-03-07_09-00-00.db\".")
                  .arg(DataRoot::path(DataRoot::kBackupFolder))
                  .toStdString())
        << "every column came, so nothing else is told";
    EXPECT_EQ(reads(), before);
    const QString kept =
        DataRoot::path(DataRoot::kBackupFolder) + "/BeforeRestore_2012-03-07_09-00-00.db";
    EXPECT_EQ(fileValue(kept, "SELECT OfficeAmount FROM tblEquipment").toString(), "1.0000000000");

    Clock::set([] { return QDateTime(QDate(2012, 3, 7), QTime(9, 30)); });
    told = restoreThroughTheDialog(kept);
    ASSERT_GE(told.size(), 2) << told.join("|").toStdString();
    EXPECT_EQ(reads(), changed) << "the copy kept before the restore brings the values back";
}

// A SQLite installation moved into a server whose tables lack what its office made there: the
// move is done and says what did not come, and that it stays in the SQLite files.
TEST_F(ServerRestoreTest, WhatTheServerHasNoPlaceForIsToldWithWhereItStays)
{
    for (const auto &[path, kind] : {std::pair{DataRoot::mainDbPath(), DbFile::Main},
                                     std::pair{DataRoot::indicatorDbPath(), DbFile::Indicator}})
        ASSERT_TRUE(Schema::createDatabase(path, kind).ok());
    ASSERT_NO_FATAL_FAILURE(runWithShellSha3(
        DataRoot::mainDbPath(),
        "ALTER TABLE tblEquipment ADD COLUMN OfficeColour TEXT;"
        "INSERT INTO tblEquipment (EquipmentID, UnitNo, OfficeColour) VALUES (7, 'U-7', 'Blue');"
        "CREATE TABLE tblOfficeThing (x);"
        "INSERT INTO tblOfficeThing VALUES (1), (2);"
        "CREATE VIEW vwOfficeThing AS SELECT x FROM tblOfficeThing;"));

    QString told;
    ASSERT_EQ(moveSqliteInstallation(&told).toStdString(), "");
    reopenConnections();
    EXPECT_EQ(rows("SELECT UnitNo FROM tblEquipment"), "U-7");
    for (const QString &part : {QStringLiteral("the column OfficeColour of tblEquipment (1 value)"),
                                QStringLiteral("the table tblOfficeThing (2 rows)"),
                                QStringLiteral("the view vwOfficeThing"),
                                QStringLiteral("They stay as they are in the SQLite files \"%1\"")
                                    .arg(DataRoot::mainDbPath())})
        EXPECT_TRUE(told.contains(part)) << part.toStdString() << " in " << told.toStdString();
}
