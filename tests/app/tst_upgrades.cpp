#include "admin/maintenance.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/paths.h"
#include "core/schema/schema.h"
#include "core/schema/schemaupdate.h"
#include "startup/startup.h"
#include "startup/startupcopy.h"
#include "support/filereads.h"
#include "support/testdataroot.h"
#include "workorders/posting.h"

#include <QDir>

// Every state an earlier build of the program can have left a database in (each step of its
// schema, and the first form of step 0014 with whatever followed it) is brought up to this
// release by a start; the office then posts, backs up and restores that very backup, and also
// restores the backup it made with the earlier build.
namespace {

struct EarlierState
{
    QString name; // as a test's name: UpTo0016, FirstForm0014UpTo0016
    int version;
    bool firstForm14;
};

void PrintTo(const EarlierState &state, std::ostream *out)
{
    *out << state.name.toStdString();
}

// Each step short of the last; and the first form of step 0014 followed by each later step, the
// last included (a database that took the first form takes every step after it).
QList<EarlierState> earlierStates()
{
    const QList<Schema::Step> steps =
        testsOnServer() ? Schema::serverSteps() : Schema::steps(DbFile::Main);
    QList<EarlierState> states;
    for (const Schema::Step &step : steps) {
        const QString upTo = QStringLiteral("UpTo%1").arg(step.version, 4, 10, QLatin1Char('0'));
        if (step.version < steps.last().version)
            states << EarlierState{upTo, step.version, false};
        if (step.version >= 14)
            states << EarlierState{QStringLiteral("FirstForm0014") + upTo, step.version, true};
    }
    return states;
}

QVariant value(const QString &sql)
{
    const auto read = Sql::selectValue(gcnMain.db(), sql);
    EXPECT_TRUE(read.ok()) << sql.toStdString() << ": "
                           << (read.ok() ? "" : read.error().description.toStdString());
    return read.valueOr({});
}

int schemaVersion()
{
    return value(testsOnServer() ? QStringLiteral("SELECT SchemaVersion FROM tblSchemaInfo")
                                 : QStringLiteral("PRAGMA main.user_version"))
        .toInt();
}

int latestVersion()
{
    return testsOnServer() ? Schema::latestServerVersion() : Schema::latestVersion(DbFile::Main);
}

int postedLines()
{
    return value(QStringLiteral("SELECT count(*) FROM tblWOServiceUsedHistory")).toInt();
}

void exec(const QString &sql, const QVariantList &binds = {})
{
    const auto r = Sql::execute(gcnMain.db(), sql, binds);
    ASSERT_TRUE(r.ok()) << sql.toStdString() << ": " << r.error().description.toStdString();
}

// A unit with a monthly service done on a work order, completed and ready to post.
qint64 workOrderReadyToPost()
{
    exec(QStringLiteral("INSERT INTO tblEquipment (EquipmentID, UnitNo, EquipmentName, Inactive) "
                        "VALUES (7, 'U-7', 'Loader', '0')"));
    const QString everyDay = QStringLiteral("Mon, Tue, Wed, Thu, Fri, Sat, Sun, FirstW, SecondW, "
                                            "ThirdW, ForthW, LastW, Jan, Feb, Mar, Apr, May, Jun, "
                                            "Jul, Aug, Sep, Oct, Nov, Dece");
    exec(QStringLiteral("INSERT INTO tblServiceUsed (ServiceUsedID, EquipmentID, ServiceID, Name, "
                        "Period, EInterval, RenewalOn, DOM, NextScheduledDate, LastDateScheduled, "
                        "LastDatePerformed, %1) VALUES (70, 7, 170, 'Oil', 'M', 1, 'W', '0', ?, "
                        "?, ?%2)")
             .arg(everyDay, QStringLiteral(", '1'").repeated(everyDay.count(',') + 1)),
         {QDate(2026, 3, 1), QDate(2026, 2, 1), QDate(2026, 2, 1)});
    const auto wo = Sql::insert(gcnMain.db(),
                                QStringLiteral("INSERT INTO tblWorkorder (EquipmentID, WoDate, "
                                               "Complete, CompletedDate) VALUES (7, ?, 1, ?)"),
                                {QDate(2026, 3, 1), QDate(2026, 3, 10)});
    EXPECT_TRUE(wo.ok()) << (wo.ok() ? "" : wo.error().description.toStdString());
    const auto line = Sql::insert(
        gcnMain.db(),
        QStringLiteral("INSERT INTO tblWoServiceUsed (WorkOrderNo, ServiceUsedID, ServiceID, "
                       "EquipmentID, NextScheduledDate, Name, Period, Completed, Skip) "
                       "VALUES (?, 70, 170, 7, ?, 'Oil', 'M', 1, 0)"),
        {wo.valueOr(0), QDate(2026, 3, 1)});
    EXPECT_TRUE(line.ok()) << (line.ok() ? "" : line.error().description.toStdString());
    return wo.valueOr(0);
}

} // namespace

class UpgradeTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Clock::set([] { return QDateTime(QDate(2026, 3, 15), QTime(10, 0)); });
        WorkOrderPosting::setNextDateConfirmation(
            [](const QDate &, qint32) -> Result<QDate> { return QDate(2026, 4, 10); });
        QDir().mkpath(folder);
    }
    void TearDown() override
    {
        WorkOrderPosting::setNextDateConfirmation({});
        DatabaseTest::TearDown();
    }

    // Restores the backup as Restore a BackUp does, with the update after it; the update's
    // failure, if any.
    bool restoreAndUpdate(const QString &backup)
    {
        const Maintenance::Report restored = Maintenance::restoreDatabase(backup);
        EXPECT_EQ(restored.outcome, Maintenance::Outcome::Done)
            << restored.failure.description.toStdString();
        return UpdateDatabase(true);
    }

    // The program started on the database as it stands (its connections closed first): the
    // update brings it to this release.
    void startBringsItUpToDate()
    {
        gcnMain.close();
        gcnIndicator.close();
        ASSERT_EQ(Main(quietHooks()), StartupOutcome::Running)
            << prompts().texts().join('|').toStdString();
        StartupCopy::finish();
        EXPECT_FALSE(gblnDBUpdateFailed);
        EXPECT_EQ(schemaVersion(), latestVersion());
    }

    // Makes a backup of the database at `path` as Make a BackUp does.
    static void backUp(const QString &path)
    {
        const Maintenance::Report made = Maintenance::backupDatabase(path);
        ASSERT_EQ(made.outcome, Maintenance::Outcome::Done)
            << made.failure.description.toStdString();
    }

    // Backs the database up as `earlier` (in the backups' folder) and starts the program on it,
    // which brings it up to this release.
    void backUpAndStart(const QString &earlier)
    {
        ASSERT_NO_FATAL_FAILURE(backUp(earlier));
        ASSERT_NO_FATAL_FAILURE(startBringsItUpToDate());
    }

    const QString folder = root() + QStringLiteral("/backups");
};

// Each earlier state is a test of its own, so that they run side by side (CMakeLists.txt).
class EarlierInstallationTest : public UpgradeTest,
                                public ::testing::WithParamInterface<EarlierState>
{
};

TEST_P(EarlierInstallationTest, EveryEarlierInstallationStartsPostsAndRestoresItsBackups)
{
    const EarlierState &state = GetParam();
    const int indicatorLatest = Schema::latestVersion(DbFile::Indicator);
    ASSERT_NO_FATAL_FAILURE(
        useSchemaUpTo(state.version,
                      state.firstForm14 ? std::optional(firstFormOfStep14()) : std::nullopt,
                      std::min(state.version, indicatorLatest)));
    const QString earlier = folder + QStringLiteral("/earlier.db");
    ASSERT_NO_FATAL_FAILURE(backUp(earlier));
    gcnMain.close();
    gcnIndicator.close();

    ASSERT_EQ(Main(quietHooks()), StartupOutcome::Running);
    StartupCopy::finish();
    EXPECT_FALSE(gblnDBUpdateFailed);
    EXPECT_EQ(schemaVersion(), latestVersion());
    EXPECT_TRUE(Sql::isTable(gcnMain.db(), QStringLiteral("tblServiceHistoryDuplicate")));

    QList<qint64> posted{workOrderReadyToPost()};
    ASSERT_TRUE(WorkOrderPosting::PostWorkOrder(posted));
    EXPECT_EQ(postedLines(), 1);

    const QString now = folder + QStringLiteral("/now.db");
    ASSERT_NO_FATAL_FAILURE(backUp(now));
    exec(QStringLiteral("DELETE FROM tblWOServiceUsedHistory"));
    EXPECT_FALSE(restoreAndUpdate(now));
    EXPECT_EQ(postedLines(), 1) << "the backup made now restores";

    EXPECT_FALSE(restoreAndUpdate(earlier));
    EXPECT_EQ(schemaVersion(), latestVersion()) << "the earlier build's backup restores";
    EXPECT_EQ(postedLines(), 0);
    EXPECT_TRUE(Sql::isTable(gcnMain.db(), QStringLiteral("tblServiceHistoryDuplicate")));

    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join('|').toStdString();
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('|').toStdString();
    closeDatabase();
}

INSTANTIATE_TEST_SUITE_P(Each,
                         EarlierInstallationTest,
                         ::testing::ValuesIn(earlierStates()),
                         [](const ::testing::TestParamInfo<EarlierState> &state) {
                             return state.param.name.toStdString();
                         });

// A database that took the first form of step 0014 and holds a tblServiceHistoryDuplicate of
// other columns (made by hand, or by a build between releases) in the way of the step that makes
// the table where it is missing: its backup does not depend on that table, the start sets it
// aside under another name with its rows, makes the table the program needs and tells the
// office once; the backups made before and after restore.
TEST_F(UpgradeTest, ATableOfAnotherShapeInTheWayOfAStepIsSetAsideAndToldOnce)
{
    const int beforeStep16 = testsOnServer() ? 15 : 14;
    ASSERT_NO_FATAL_FAILURE(useSchemaUpTo(beforeStep16, firstFormOfStep14()));
    exec(QStringLiteral("CREATE TABLE tblServiceHistoryDuplicate (Note TEXT, Amount INTEGER)"));
    exec(
        QStringLiteral("INSERT INTO tblServiceHistoryDuplicate (Note, Amount) VALUES ('mine', 3)"));
    const QString earlier = folder + QStringLiteral("/earlier.db");
    ASSERT_NO_FATAL_FAILURE(backUpAndStart(earlier));
    ASSERT_EQ(prompts().texts().size(), 1) << prompts().texts().join('|').toStdString();
    EXPECT_TRUE(prompts().texts().first().contains(
        "tblServiceHistoryDuplicate, kept as tblServiceHistoryDuplicate_SetAside"))
        << prompts().texts().first().toStdString();
    EXPECT_EQ(
        value(QStringLiteral("SELECT Note || Amount FROM tblServiceHistoryDuplicate_SetAside"))
            .toString(),
        "mine3")
        << "kept with its rows";
    EXPECT_EQ(
        value(QStringLiteral("SELECT count(*) FROM tblServiceHistoryDuplicate WHERE Told = 0"))
            .toInt(),
        0)
        << "the table the program needs";

    QList<qint64> posted{workOrderReadyToPost()};
    ASSERT_TRUE(WorkOrderPosting::PostWorkOrder(posted));
    const QString now = folder + QStringLiteral("/now.db");
    ASSERT_NO_FATAL_FAILURE(backUp(now));
    EXPECT_FALSE(restoreAndUpdate(earlier));
    EXPECT_EQ(schemaVersion(), latestVersion()) << "the backup made before the start restores";
    EXPECT_FALSE(restoreAndUpdate(now));
    EXPECT_EQ(postedLines(), 1) << "the backup made after it restores";
    EXPECT_EQ(prompts().texts().size(), 1)
        << "told once: " << prompts().texts().join('|').toStdString();
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('|').toStdString();
    closeDatabase();
}

// A table that a step makes with a plain CREATE TABLE already stands in the database before the
// step (made by hand, or by a build between releases): the step's work is done all the same at the
// next start. One of another shape is set aside with its rows and told once; one of the step's
// own shape is the program's and keeps its rows.
TEST_F(UpgradeTest, ATableAStepMakesThatAlreadyStandsIsSetAsideOrKept)
{
    const struct
    {
        const char *what;
        int before; // the version before the step that makes the table
        QString table;
        QString columns;
        QString row;
        QString setAsideAs;      // empty: kept
        QString stillReads = {}; // a value of the row that must stand after the start
    } cases[] = {
        {"step 0017's lines aside, of another shape",
         16,
         "tblWoServiceUsedAside",
         "(Note TEXT, Amount INTEGER)",
         "(Note, Amount) VALUES ('mine', 3)",
         "tblWoServiceUsedAside_SetAside"},
        {"step 0017's part lines aside, of the step's shape",
         16,
         "tblWoPartUsedAside",
         "(ServiceUsedID INTEGER, PartID TEXT, QuantityRequired REAL, QuantityUsed REAL, "
         "Price REAL, Used INTEGER, SupplierID INTEGER, RowVersion INTEGER, Told INTEGER)",
         "(ServiceUsedID, PartID, Told) VALUES (9, 'mine', 1)",
         {}},
        {"step 0017's part lines aside, of the step's shape and a column of the office's",
         16,
         "tblWoPartUsedAside",
         "(ServiceUsedID INTEGER, PartID TEXT, QuantityRequired REAL, QuantityUsed REAL, "
         "Price REAL, Used INTEGER, SupplierID INTEGER, RowVersion INTEGER, Told INTEGER, "
         "OfficeBin TEXT)",
         "(ServiceUsedID, PartID, Told, OfficeBin) VALUES (9, 'mine', 1, 'bin 9')",
         {},
         "SELECT PartID || ' in ' || OfficeBin FROM tblWoPartUsedAside"},
        {"step 0014's later copies, of another shape",
         13,
         "tblServiceHistoryDuplicate",
         "(Note TEXT, Amount INTEGER)",
         "(Note, Amount) VALUES ('mine', 3)",
         "tblServiceHistoryDuplicate_SetAside"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(useSchemaUpTo(c.before));
        exec(QStringLiteral("CREATE TABLE %1 %2").arg(c.table, c.columns));
        exec(QStringLiteral("INSERT INTO %1 %2").arg(c.table, c.row));
        ASSERT_NO_FATAL_FAILURE(startBringsItUpToDate());
        const QString kept = c.setAsideAs.isEmpty() ? c.table : c.setAsideAs;
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM %1").arg(kept)).toInt(), 1)
            << "kept with its row";
        if (!c.stillReads.isEmpty()) {
            EXPECT_EQ(value(c.stillReads).toString(), "mine in bin 9") << "with every column";
        }
        if (c.setAsideAs.isEmpty()) {
            EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join('|').toStdString();
        } else {
            EXPECT_EQ(prompts().texts().size(), 1) << prompts().texts().join('|').toStdString();
            EXPECT_TRUE(prompts().texts().value(0).contains(c.table + ", kept as " + kept));
            EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM %1").arg(c.table)).toInt(), 0)
                << "the table the program needs";
        }
        EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('|').toStdString();
        prompts().clear();
        closeDatabase();
    }
}

// A database of a build after step 0017 may hold a line whose work order, and a part line whose
// line, another workstation deleted while they were added. The start that brings the keys sets
// them aside and tells the office once; the office posts, and both the backup made before the
// start (which still holds them) and the one made after it restore, the first telling them again
// as its update sets them aside anew.
TEST_F(UpgradeTest, OpenWorkWithoutItsParentIsSetAsideAtTheStartAndInItsBackups)
{
    ASSERT_NO_FATAL_FAILURE(useSchemaUpTo(17));
    exec(QStringLiteral("INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, Name) "
                        "VALUES (60, 6, 'Left under a deleted work order')"));
    exec(QStringLiteral("INSERT INTO tblWoPartUsed (ServiceUsedID, PartID) VALUES (61, 'LEFT')"));
    const QString earlier = folder + QStringLiteral("/earlier.db");
    ASSERT_NO_FATAL_FAILURE(backUpAndStart(earlier));
    const auto toldOfTheRows = [this](int times) {
        const QStringList told =
            prompts().texts().filter("1 line of a work order that no longer exists (work order 6)");
        EXPECT_EQ(told.size(), times) << prompts().texts().join('|').toStdString();
    };
    toldOfTheRows(1);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM tblWoServiceUsed")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM tblWoPartUsedAside")).toInt(), 1);

    QList<qint64> posted{workOrderReadyToPost()};
    ASSERT_TRUE(WorkOrderPosting::PostWorkOrder(posted));
    const QString now = folder + QStringLiteral("/now.db");
    ASSERT_NO_FATAL_FAILURE(backUp(now));
    EXPECT_FALSE(restoreAndUpdate(earlier));
    EXPECT_EQ(schemaVersion(), latestVersion()) << "the backup made before the start restores";
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM tblWoServiceUsed")).toInt(), 0);
    toldOfTheRows(2);
    EXPECT_FALSE(restoreAndUpdate(now));
    EXPECT_EQ(postedLines(), 1) << "the backup made after it restores";
    toldOfTheRows(2);
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('|').toStdString();
    closeDatabase();
}

// A database of an earlier release whose office objects' texts go on after their statement with
// statements that attach another SQLite file of the machine and write to it, and attach a path
// where no file stands (an office's tool wrote the schema itself; SQLite reads the file as sound):
// a trigger, an index and a view of the part lines, which the next step makes anew; a view under
// the name that step makes them anew under, which it sets aside; a view that names its own file
// "main", which the start makes again. The start updates the database and reaches nothing outside
// it; each such object is not made from its text but kept with it, and told.
TEST_F(UpgradeTest, TextsThatGoOnAfterTheirStatementReachNothingOutsideAtAnUpdate)
{
    SKIP_ON_SERVER("the texts SQLite's files keep of their objects");
    ASSERT_NO_FATAL_FAILURE(useSchemaUpTo(18));
    const FilesElsewhere elsewhere(root() + QStringLiteral("/elsewhere"));
    gcnMain.close();
    gcnIndicator.close();
    const QStringList objects{QStringLiteral("trOfficePart"),
                              QStringLiteral("idxOfficePrice"),
                              QStringLiteral("vwOfficePartLines"),
                              QStringLiteral("tblWoPartUsed_Keyed"),
                              QStringLiteral("vwOfficeParts")};
    ASSERT_NO_FATAL_FAILURE(runWithShellSha3(
        DataRoot::mainDbPath(),
        "CREATE TABLE tblOfficeLog (Said TEXT);"
        "CREATE TRIGGER trOfficePart AFTER INSERT ON tblWoPartUsed BEGIN INSERT INTO tblOfficeLog "
        "VALUES (NEW.PartID); END;"
        "CREATE INDEX idxOfficePrice ON tblWoPartUsed (Price);"
        "CREATE VIEW vwOfficePartLines AS SELECT PartID FROM tblWoPartUsed;"
        "CREATE VIEW tblWoPartUsed_Keyed AS SELECT 1 AS x;"
        "CREATE VIEW vwOfficeParts AS SELECT PartID FROM main.tblPart;"));
    for (const QString &object : objects)
        ASSERT_NO_FATAL_FAILURE(
            appendToStoredText(DataRoot::mainDbPath(), object, elsewhere.tail()));

    ASSERT_NO_FATAL_FAILURE(startBringsItUpToDate());
    EXPECT_EQ(elsewhere.changes(), "");
    const QString told = prompts().texts().join(QStringLiteral("\n"));
    for (const QString &object : objects) {
        EXPECT_EQ(
            value(
                QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = '%1'").arg(object))
                .toInt(),
            0)
            << object.toStdString() << " is not made from its text";
        EXPECT_TRUE(told.contains(object)) << object.toStdString() << " in " << told.toStdString();
    }
    EXPECT_TRUE(told.contains("its text holds more than its own CREATE statement"))
        << told.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM tblSchemaObjectKept WHERE instr(Sql, "
                                   "'ATTACH DATABASE') > 0"))
                  .toInt(),
              4)
        << "each kept with its whole text, the view made again without main in its own table";
    EXPECT_EQ(value(QStringLiteral("SELECT MadeAs IS NULL FROM tblSchemaObjectMended WHERE Name = "
                                   "'vwOfficeParts'"))
                  .toInt(),
              1);
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('|').toStdString();
}

// A table a step makes that stands already in the step's shape, with a column of the office's
// whose declared type is a quoted name that holds statements reaching another SQLite file of the
// machine (SQLite takes any name for a type): the start keeps the table with that column, of that
// very type, and runs nothing of it.
TEST_F(UpgradeTest, AnOfficeColumnsTypeIsCarriedAsTheTypeItIs)
{
    SKIP_ON_SERVER("the types SQLite's files keep of their columns");
    ASSERT_NO_FATAL_FAILURE(useSchemaUpTo(16));
    const FilesElsewhere elsewhere(root() + QStringLiteral("/elsewhere"));
    const QString type = QStringLiteral("TEXT") + elsewhere.tail(FilesElsewhere::Reach::OtherFile);
    exec(QStringLiteral("CREATE TABLE tblWoPartUsedAside (ServiceUsedID INTEGER, PartID TEXT, "
                        "QuantityRequired REAL, QuantityUsed REAL, Price REAL, Used INTEGER, "
                        "SupplierID INTEGER, RowVersion INTEGER, Told INTEGER, OfficeBin %1)")
             .arg(Sql::quotedIdentifier(type)));
    exec(QStringLiteral("INSERT INTO tblWoPartUsedAside (ServiceUsedID, PartID, Told, OfficeBin) "
                        "VALUES (9, 'mine', 1, 'bin 9')"));

    ASSERT_NO_FATAL_FAILURE(startBringsItUpToDate());
    EXPECT_EQ(elsewhere.changes(), "");
    EXPECT_EQ(value(QStringLiteral("SELECT PartID || ' in ' || OfficeBin FROM tblWoPartUsedAside"))
                  .toString(),
              "mine in bin 9");
    EXPECT_EQ(value(QStringLiteral("SELECT type FROM pragma_table_info('tblWoPartUsedAside') "
                                   "WHERE name = 'OfficeBin'"))
                  .toString(),
              type);
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('|').toStdString();
}
