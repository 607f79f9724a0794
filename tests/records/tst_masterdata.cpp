/*
 * Drives the master-data managers (locations, cost centres, crews, sites, employees, indicator
 * items and users) through SaveRecord, DeleteRecord, ID generation, listings and CanDelete use
 * tests, then checks the stored rows with direct queries. Master tables are read on gcnIndicator,
 * while employees, equipment, services and work-order lines are on gcnMain. That split is why
 * rolling back the data transaction leaves manager writes in place, and why the site use test must
 * read both. The tests keep two kinds of failure apart: a fault of the program goes into errors()
 * under the manager's module and procedure labels, while a refusal the user can act on only shows
 * a prompt.
 */
#include "core/paths.h"
#include "core/transaction.h"
#include "records/clscostcentermanager.h"
#include "records/clscrewmanager.h"
#include "records/clsemployeemanager.h"
#include "records/clsindicatormanager.h"
#include "records/clslocationmanager.h"
#include "records/clssitemanager.h"
#include "records/clsusermanager.h"
#include "records/managersupport.h"
#include "recordtestsupport.h"

#include <functional>
#include <limits>

using namespace RecordTest;

using MasterDataTest = DatabaseTest;

TEST_F(MasterDataTest, LocationRoundTrip)
{
    // Round trip of Add, Modify and Delete; the apostrophes in the text must come back unchanged.
    clsLocation_Manager manager;
    clsLocation loc;
    loc.setPrLocationName("O'Hare yard");
    loc.setPrDescription("north 'gate'");
    loc.setPrSite(12);
    ASSERT_TRUE(manager.SaveRecord(loc, "A"));
    // Adding writes the newly assigned id back into the record, and the Modify and Delete below
    // rely on that id.
    ASSERT_GT(loc.prLocationID(), 0);
    const RowSet row =
        GetTableInfoWithIndicator("tblLocation", {}, "LocationID = ?", {loc.prLocationID()});
    ASSERT_EQ(row.count(), 1);
    EXPECT_EQ(row.value("LocationName").toString(), "O'Hare yard");
    EXPECT_EQ(row.value("Description").toString(), "north 'gate'");
    // The expected text joins the stored type name and the value, so "integer12" checks in one
    // string that Site was kept as the number 12.
    EXPECT_EQ(value(gcnIndicator, "SELECT " + TestSql::typeOf("Site") + " || Site FROM tblLocation")
                  .toString(),
              "integer12");

    loc.setPrLocationName("Dock");
    loc.setPrSite(3);
    ASSERT_TRUE(manager.SaveRecord(loc, "M"));
    EXPECT_EQ(count(gcnIndicator, "tblLocation", "LocationName = 'Dock' AND Site = 3"), 1);

    ASSERT_TRUE(manager.DeleteRecord(loc.prLocationID()));
    EXPECT_EQ(count(gcnIndicator, "tblLocation"), 0);
    EXPECT_TRUE(errors().isEmpty());
}

// Location ids are numbered by the database and pass 32767 in a long-lived installation.
TEST_F(MasterDataTest, LocationIdsBeyondSixteenBitsAreKept)
{
    // Seeding id 40000 means the next Add must get 40001, one past the largest id; the Modify then
    // has to find the row by that same id.
    exec(gcnIndicator, "INSERT INTO tblLocation (LocationID, LocationName) VALUES (40000, 'Old')");
    clsLocation_Manager manager;
    clsLocation loc;
    loc.setPrLocationName("New");
    ASSERT_TRUE(manager.SaveRecord(loc, "A"));
    EXPECT_EQ(loc.prLocationID(), 40001);
    loc.setPrLocationName("Renamed");
    EXPECT_TRUE(manager.SaveRecord(loc, "M"));
    EXPECT_EQ(count(gcnIndicator, "tblLocation", "LocationID = 40001 AND LocationName = 'Renamed'"),
              1);
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(MasterDataTest, CostCenterRoundTripAndListing)
{
    clsCostCenterManager manager;
    // On an empty table the next id is 1, and afterwards it is one past the largest id; here first
    // gets 1, second 2, and GenrateID then answers 3.
    EXPECT_EQ(manager.GenrateID(), 1);
    clsCostCenter first;
    first.setDescription("Parks & 'Rec'");
    first.setBudget(1500.5);
    ASSERT_TRUE(manager.SaveRecord(first, "A"));
    clsCostCenter second;
    second.setDescription("Roads");
    ASSERT_TRUE(manager.SaveRecord(second, "A"));
    EXPECT_EQ(second.CostCenterID(), first.CostCenterID() + 1);
    EXPECT_EQ(manager.GenrateID(), second.CostCenterID() + 1);

    second.setBudget(99.25);
    ASSERT_TRUE(manager.SaveRecord(second, "M"));
    // The listing is expected to return the first-created centre first, with the budget 1500.5 it
    // was saved with, and then the modified 99.25.
    RowSet all = manager.GetCostCenterInfo();
    ASSERT_EQ(all.count(), 2);
    EXPECT_EQ(all.value("Description").toString(), "Parks & 'Rec'");
    EXPECT_DOUBLE_EQ(all.value("Budget").toDouble(), 1500.5);
    all.moveNext();
    EXPECT_DOUBLE_EQ(all.value("Budget").toDouble(), 99.25);

    ASSERT_TRUE(manager.DeleteRecord(first.CostCenterID()));
    EXPECT_EQ(manager.GetCostCenterInfo().count(), 1);
}

TEST_F(MasterDataTest, CostCenterIdBeyondSixteenBitsIsReportedAsZero)
{
    // With 32766 stored, the next id 32767 still fits; once 32767 is stored, the next id would be
    // 32768, so GenrateID gives 0 and logs exactly one report with these labels and number 6.
    exec(gcnIndicator, "INSERT INTO tblCostCenter (CostCenterID, Description) VALUES (32766, 'a')");
    clsCostCenterManager manager;
    EXPECT_EQ(manager.GenrateID(), 32767);
    exec(gcnIndicator, "INSERT INTO tblCostCenter (CostCenterID, Description) VALUES (32767, 'b')");
    EXPECT_EQ(manager.GenrateID(), 0);
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors()[0].module, "clsCostCenterManager");
    EXPECT_EQ(errors()[0].procedure, "GenrateID");
    EXPECT_EQ(errors()[0].number, 6);
}

TEST_F(MasterDataTest, CrewRoundTripAndNumberMustBeWhole)
{
    clsCrewManager manager;
    clsCrew crew;
    // The number is trimmed and stored as an integer, so " 7 " is checked as "integer7".
    crew.setCrewNumber(" 7 ");
    crew.setDescription("Mowers' crew");
    ASSERT_TRUE(manager.SaveRecord(crew, "A"));
    EXPECT_EQ(value(gcnIndicator,
                    "SELECT " + TestSql::typeOf("CrewNumber") + " || CrewNumber FROM tblCrew")
                  .toString(),
              "integer7");
    crew.setCrewNumber("8");
    ASSERT_TRUE(manager.SaveRecord(crew, "M"));
    EXPECT_EQ(manager.GetCrewInfo().value("CrewNumber").toInt(), 8);

    // Each of the three bad numbers fails both Add and Modify, which makes six reports; no row is
    // added and the stored number stays 8.
    for (const char *bad : {"7a", "", "1.5"}) {
        crew.setCrewNumber(bad);
        EXPECT_FALSE(manager.SaveRecord(crew, "A")) << bad;
        EXPECT_FALSE(manager.SaveRecord(crew, "M")) << bad;
    }
    EXPECT_EQ(count(gcnIndicator, "tblCrew"), 1);
    EXPECT_EQ(manager.GetCrewInfo().value("CrewNumber").toInt(), 8);
    ASSERT_EQ(errors().size(), 6);
    EXPECT_EQ(errors()[0].module, "clsCrewManager");
    EXPECT_EQ(errors()[0].procedure, "SaveRecord");
    EXPECT_EQ(errors()[0].number, ManagerSupport::kTypeMismatch);

    ASSERT_TRUE(manager.DeleteRecord(crew.CrewID()));
    EXPECT_EQ(manager.GetCrewInfo().count(), 0);
}

// The manager's writes hold the crew number's test themselves: a number another crew holds is
// told as taken, never stored; a crew of a number stored twice before still saves.
TEST_F(MasterDataTest, ACrewNumberIsStoredOnceAndARepeatedOneKeepsWorking)
{
    // Crew number 5 is already held by crews 1 and 2, and number 6 by crew 3.
    exec(gcnIndicator,
         "INSERT INTO tblCrew (CrewID, CrewNumber, Description) VALUES (1, 5, 'a'), (2, 5, 'b'), "
         "(3, 6, 'c')");
    clsCrewManager manager;
    const auto save = [&](qint32 id, const char *number, const char *mode) {
        clsCrew crew;
        crew.setCrewID(id);
        crew.setCrewNumber(number);
        crew.setDescription("new");
        return manager.SaveRecord(crew, mode);
    };
    // Adding 6 and moving crew 3 to 5 are both refused as taken; crew 2 keeps its 5 and saves even
    // though crew 1 holds it too; 7 is new and is added, giving four rows.
    EXPECT_FALSE(save(0, "6", "A"));
    EXPECT_FALSE(save(3, "5", "M"));
    EXPECT_TRUE(save(2, "5", "M")) << "a number stored twice before stays workable";
    EXPECT_TRUE(save(0, "7", "A"));
    EXPECT_EQ(count(gcnIndicator, "tblCrew"), 4);
    EXPECT_EQ(count(gcnIndicator, "tblCrew", "CrewNumber = 5 AND Description = 'new'"), 1);
    EXPECT_EQ(count(gcnIndicator, "tblCrew", "CrewNumber = 6 AND Description = 'c'"), 1);
    EXPECT_EQ(count(gcnIndicator, "tblCrew", "CrewNumber = 7"), 1);
    const QString taken =
        "Crew Number you specified already exists. Please enter a different Crew Number.";
    // Each of the two refusals shows the same prompt and logs no report.
    EXPECT_EQ(prompts().texts(), (QStringList{taken, taken}));
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(MasterDataTest, SiteRoundTripStoresTheStateAsANumber)
{
    clsSiteManager manager;
    clsSite site;
    site.setSiteName("St. Mary's");
    site.setAddress("1 'Main' St");
    site.setCity("Coeur d'Alene");
    // The state text "12" is checked below to be stored with an integer type, unlike Zip, which
    // stays text.
    site.setState("12");
    site.setZip("83814");
    ASSERT_TRUE(manager.SaveRecord(site, "A"));
    RowSet all = manager.GetSiteInfo();
    ASSERT_EQ(all.count(), 1);
    EXPECT_EQ(all.value("SiteName").toString(), "St. Mary's");
    EXPECT_EQ(all.value("City").toString(), "Coeur d'Alene");
    EXPECT_EQ(
        value(gcnIndicator, "SELECT " + TestSql::typeOf("StateID") + " FROM tblSite").toString(),
        "integer");

    // A state that is not a whole number fails the save; this is the single report counted at the
    // end.
    site.setState("x");
    EXPECT_FALSE(manager.SaveRecord(site, "M"));
    site.setState("0");
    // Zip stays text, so the leading zeros of "00000" are kept.
    site.setZip("00000");
    ASSERT_TRUE(manager.SaveRecord(site, "M"));
    EXPECT_EQ(count(gcnIndicator, "tblSite", "StateID = 0 AND Zip = '00000'"), 1);
    ASSERT_TRUE(manager.DeleteRecord(site.SiteId()));
    EXPECT_EQ(count(gcnIndicator, "tblSite"), 0);
    EXPECT_EQ(errors().size(), 1);
}

// Saving or deleting a row that is not there is a reported failure, never a silent success, and
// so is a mode other than "A" and "M".
// A row gone (deleted on another workstation since it was read) is told in plain words, never as
// an error report; an unknown mode is the program's fault, reported under the manager's labels.
TEST_F(MasterDataTest, MissingRowsAreToldAndUnknownModesFailUnderTheManagersLabels)
{
    // Each case gives a failing call and, for an unknown mode, the labels and number the report
    // must carry.
    struct Case
    {
        const char *what;
        std::function<bool()> call;
        const char *module;
        const char *procedure;
        int number;
    };
    const int notFound = ManagerSupport::kRecordNotFound;
    const Case cases[] = {
        {"location update",
         [] {
             clsLocation r;
             r.setPrLocationID(9);
             return clsLocation_Manager().SaveRecord(r, "M");
         },
         "Class Location manager",
         "SaveRecord",
         notFound},
        {"location delete",
         [] { return clsLocation_Manager().DeleteRecord(9); },
         "Class Location manager",
         "DeleteRecord",
         notFound},
        {"location mode",
         [] {
             clsLocation r;
             // A lower-case "a" is not a known mode.
             return clsLocation_Manager().SaveRecord(r, "a");
         },
         "Class Location manager",
         "SaveRecord",
         ManagerSupport::kUnknownMode},
        {"cost centre update",
         [] {
             clsCostCenter r;
             r.setCostCenterID(9);
             return clsCostCenterManager().SaveRecord(r, "M");
         },
         "clsCostCenterManager",
         "SaveRecord",
         notFound},
        {"cost centre delete",
         [] { return clsCostCenterManager().DeleteRecord(9); },
         "clsCostCenterManager",
         "DeleteRecord ",
         notFound},
        {"crew update",
         [] {
             clsCrew r;
             // A valid crew number is set so that the failure comes from the missing row 9 and not
             // from the number check.
             r.setCrewNumber("1");
             r.setCrewID(9);
             return clsCrewManager().SaveRecord(r, "M");
         },
         "clsCrewManager",
         "SaveRecord",
         notFound},
        {"crew delete",
         [] { return clsCrewManager().DeleteRecord(9); },
         "clsCrewManager",
         "DeleteRecord ",
         notFound},
        {"site update",
         [] {
             clsSite r;
             // A valid state is set for the same reason: the failure must come from the missing
             // row or the unknown mode.
             r.setState("1");
             r.setSiteId(9);
             return clsSiteManager().SaveRecord(r, "M");
         },
         "clsSiteManager",
         "SaveRecord",
         notFound},
        {"site delete",
         [] { return clsSiteManager().DeleteRecord(9); },
         "clsSiteManager",
         "DeleteRecord ",
         notFound},
        {"site mode",
         [] {
             clsSite r;
             r.setState("1");
             return clsSiteManager().SaveRecord(r, "");
         },
         "clsSiteManager",
         "SaveRecord",
         ManagerSupport::kUnknownMode},
    };
    for (const Case &c : cases) {
        const qsizetype before = errors().size();
        // Prompts are cleared on each pass, so the comparison below sees only this call's prompt.
        prompts().clear();
        EXPECT_FALSE(c.call()) << c.what;
        // A missing row logs nothing and shows exactly one plain prompt; any other failure must
        // add exactly one report with the case's labels.
        if (c.number == notFound) {
            EXPECT_EQ(errors().size(), before) << c.what;
            EXPECT_EQ(prompts().texts(),
                      QStringList{"The record no longer exists; it may have been deleted."})
                << c.what;
            continue;
        }
        ASSERT_EQ(errors().size(), before + 1) << c.what;
        EXPECT_EQ(errors().last().module, c.module) << c.what;
        EXPECT_EQ(errors().last().procedure, c.procedure) << c.what;
        EXPECT_EQ(errors().last().number, c.number) << c.what;
    }
    // None of the failing calls left a row behind.
    for (const char *table : {"tblLocation", "tblCostCenter", "tblCrew", "tblSite"})
        EXPECT_EQ(count(gcnIndicator, table), 0) << table;
}

// Two users load the same row, edit and save: the second save is refused instead of silently
// overwriting the first, for each manager whose rows carry a version.
TEST_F(MasterDataTest, ASaveOfARowChangedSinceItWasReadIsRefused)
{
    // One row is made in each table that carries a row version, so every case below has a row to
    // load.
    clsCostCenter center;
    center.setDescription("Roads");
    ASSERT_TRUE(clsCostCenterManager().SaveRecord(center, "A"));
    clsCrew crew;
    crew.setCrewNumber("7");
    crew.setDescription("Day");
    ASSERT_TRUE(clsCrewManager().SaveRecord(crew, "A"));

    clsIndicator item;
    item.setParentID(3);
    item.setItemName("Driver");
    ASSERT_TRUE(clsIndicatorManager().SaveRecord(item, "A"));

    clsUser user;
    user.setUserName("Ann");
    user.setPassword("secret");
    ASSERT_TRUE(clsUser_Manager().SaveRecord(user, "A"));

    struct Case
    {
        const char *table;
        const char *column; // the column the save writes
        // loaded is the version the save claims it read; std::nullopt means no version was read,
        // so no check is made.
        std::function<bool(std::optional<qint64> loaded, const QString &text)> save;
    };
    const Case cases[] = {
        {"tblUser",
         "EmployeeID",
         [&](std::optional<qint64> loaded, const QString &text) {
             clsUser u = user;
             u.setPassword({});
             u.setEmployeeID(text);
             u.setRowVersion(loaded);
             return clsUser_Manager().SaveRecord(u, "M");
         }},
        {"tblCostCenter",
         "Description",
         [&](std::optional<qint64> loaded, const QString &text) {
             clsCostCenter c = center;
             c.setDescription(text);
             c.setRowVersion(loaded);
             return clsCostCenterManager().SaveRecord(c, "M");
         }},
        {"tblCrew",
         "Description",
         [&](std::optional<qint64> loaded, const QString &text) {
             clsCrew c = crew;
             c.setDescription(text);
             c.setRowVersion(loaded);
             return clsCrewManager().SaveRecord(c, "M");
         }},
        {"tblIndicator",
         "ItemName",
         [&](std::optional<qint64> loaded, const QString &text) {
             clsIndicator i = item;
             i.setItemName(text);
             i.setRowVersion(loaded);
             return clsIndicatorManager().SaveRecord(i, "M");
         }},
    };
    // Picks the case's row: the user by name, the indicator item by its id, and the single row for
    // the other tables.
    const auto where = [&](const QString &table) {
        if (table == QLatin1String("tblUser"))
            return QStringLiteral("UserName = 'Ann'");
        if (table == QLatin1String("tblIndicator"))
            return QStringLiteral("ItemID = %1").arg(item.ItemID());
        return QStringLiteral("1 = 1");
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        prompts().clear();
        auto stored = [&](const char *column) {
            return Sql::selectValue(
                       gcnIndicator.db(),
                       QString("SELECT %1 FROM %2 WHERE %3").arg(column, c.table, where(c.table)))
                .value();
        };
        // Both saves use the same version read here. The first save succeeds and bumps the stored
        // version, so the second is stale and refused: the column keeps "first user" and one
        // kRecordChangedMessage prompt is shown.
        const qint64 loaded = stored("RowVersion").toLongLong();
        EXPECT_TRUE(c.save(loaded, "first user"));
        EXPECT_FALSE(c.save(loaded, "second user")) << "read before the first save";
        EXPECT_EQ(stored(c.column).toString(), "first user");
        EXPECT_EQ(prompts().texts(), QStringList{ManagerSupport::kRecordChangedMessage});
        // loaded+1 matches the version after the first save, so this save succeeds; the unchecked
        // save succeeds too. Three successful saves, for example 1 to 2, 3 and 4, end at loaded+3.
        EXPECT_TRUE(c.save(loaded + 1, "second user, read again"));
        EXPECT_TRUE(c.save(std::nullopt, "not read: no test"));
        EXPECT_EQ(stored("RowVersion").toLongLong(), loaded + 3);
    }
    // Stale-version refusals show prompts only and log no report.
    EXPECT_TRUE(errors().isEmpty()) << "not a fault of the program";
}

TEST_F(MasterDataTest, WritesSurviveARollbackOfTheDataTransaction)
{
    clsSite site;
    site.setSiteName("Kept");
    site.setState("0");
    clsCrew crew;
    crew.setCrewNumber("3");
    {
        // The employee goes to gcnMain inside the data transaction, while the site and crew saves
        // land on gcnIndicator. The rollback therefore removes only the employee.
        TransactionScope edit;
        ASSERT_TRUE(edit.started());
        exec(gcnMain, "INSERT INTO tblEmployee (EmployeeID) VALUES ('E1')");
        ASSERT_TRUE(clsSiteManager().SaveRecord(site, "A"));
        ASSERT_TRUE(clsCrewManager().SaveRecord(crew, "A"));
        edit.rollback();
    }
    EXPECT_EQ(count(gcnMain, "tblEmployee"), 0);
    EXPECT_EQ(count(gcnIndicator, "tblSite"), 1);
    EXPECT_EQ(count(gcnIndicator, "tblCrew"), 1);
}

TEST_F(MasterDataTest, ALockedFileFailsTheSaveAndWritesNothing)
{
    // The Add runs while the indicator file is locked; it must fail without giving the record an
    // id or writing a row.
    failBusyAtOnce(gcnIndicator);
    clsLocation loc;
    loc.setPrLocationName("Blocked");
    {
        FileLock lock(DataRoot::indicatorDbPath());
        EXPECT_FALSE(clsLocation_Manager().SaveRecord(loc, "A"));
    }
    expectLockedOut();
    // If the failure is reported, the report must carry the location manager's label.
    if (!errors().isEmpty()) {
        EXPECT_EQ(errors()[0].module, "Class Location manager");
    }
    EXPECT_EQ(loc.prLocationID(), 0);
    EXPECT_EQ(count(gcnIndicator, "tblLocation"), 0);
    // Once the lock is released, the same record saves normally.
    EXPECT_TRUE(clsLocation_Manager().SaveRecord(loc, "A"));
}

// One row per place a use test looks in: the fixture that creates the use, the test, and the
// place it must name.
TEST_F(MasterDataTest, UseTestsNameTheFirstPlaceInTheirOrder)
{
    // Each case has a fixture run on gcnMain (empty means no use), a use test for key 5, and the
    // place it must name; an empty place means the value is in use nowhere.
    struct Case
    {
        const char *fixture;
        std::function<std::optional<QString>()> test;
        const char *place;
    };
    const auto location = [] {
        return clsLocation_Manager().CanDeleteLocation(5);
    };
    const auto costCenter = [] {
        return clsCostCenterManager().CanDeleteCostCenter(5);
    };
    const auto crew = [] {
        return clsCrewManager().CanDeleteCrew(5);
    };
    const auto site = [] {
        return clsSiteManager().CanDeleteSite(5);
    };
    const Case cases[] = {
        {"", location, ""},
        {"INSERT INTO tblEquipment (EquipmentID, LocationID) VALUES (1, 5)", location, "Equipment"},
        {"", costCenter, ""},
        {"INSERT INTO tblServices (ServiceID, CostCenterID) VALUES (1, 5)", costCenter, "Services"},
        {"INSERT INTO tblServiceUsed (EquipmentID, CostCenterID) VALUES (1, 5)",
         costCenter,
         "ServiceUsed"},
        {"INSERT INTO tblWoServiceUsed (WorkOrderNo, CostCenterID) VALUES (1, 5)",
         costCenter,
         "WorkOrder"},
        {"", crew, ""},
        {"INSERT INTO tblServices (ServiceID, CrewID) VALUES (1, 5)", crew, "Services"},
        {"INSERT INTO tblServiceUsed (EquipmentID, CrewID) VALUES (1, 5)", crew, "ServiceUsed"},
        {"INSERT INTO tblEmployee (EmployeeID, Crew) VALUES ('E', 5)", crew, "Employee"},
        {"INSERT INTO tblEquipment (EquipmentID, CrewID) VALUES (1, 5)", crew, "Equipment"},
        {"INSERT INTO tblWoServiceUsed (WorkOrderNo, CrewID) VALUES (1, 5)", crew, "WorkOrder"},
        {"", site, ""},
        {"INSERT INTO tblEquipment (EquipmentID, SiteID) VALUES (1, 5)", site, "tblEquipment"},
        {"INSERT INTO tblEmployee (EmployeeID, Site) VALUES ('E', 5)", site, "tblEmployee"},
    };
    exec(gcnMain, "INSERT INTO tblWorkorder (WorkorderNo) VALUES (1)"); // the lines' work order
    for (const Case &c : cases) {
        // An empty fixture string is skipped, which leaves those cases with no use at all.
        if (*c.fixture)
            exec(gcnMain, c.fixture);
        EXPECT_EQ(c.test(), c.place) << c.fixture;
        // Every table a fixture can fill is cleared, so each case starts with no use of key 5.
        exec(gcnMain, "DELETE FROM tblEquipment");
        exec(gcnMain, "DELETE FROM tblServices");
        exec(gcnMain, "DELETE FROM tblServiceUsed");
        exec(gcnMain, "DELETE FROM tblEmployee");
        exec(gcnMain, "DELETE FROM tblWoServiceUsed");
    }
    // A location of the site lives in the other file; the test sees it all the same.
    exec(gcnIndicator, "INSERT INTO tblLocation (LocationName, Site) VALUES ('L', 5)");
    // The site test names this place by its table name, like its other places, and the location
    // row lives in the indicator file.
    EXPECT_EQ(site(), "tblLocation");

    // The first place in the order wins: a crew used by a library service and an employee.
    exec(gcnMain, "INSERT INTO tblEmployee (EmployeeID, Crew) VALUES ('E', 5)");
    exec(gcnMain, "INSERT INTO tblServices (ServiceID, CrewID) VALUES (1, 5)");
    // Services comes before Employee in the crew test's order, so it is named even though both use
    // crew 5.
    EXPECT_EQ(crew(), "Services");
    EXPECT_TRUE(errors().isEmpty());
}

// A screen opened from one that holds the data transaction (a lookup button of the equipment
// screen) adds a location; the site's use test must see it, not the transaction's older view.
TEST_F(MasterDataTest, TheSiteTestSeesLocationsAddedDuringADataTransaction)
{
    TransactionScope edit;
    ASSERT_TRUE(edit.started().ok());
    // This first read through the data connection, inside the transaction, sees no location yet.
    EXPECT_EQ(GetRecordCount("tblLocation"), 0); // the data connection's view begins here
    clsLocation loc;
    loc.setPrLocationName("Yard");
    loc.setPrSite(5);
    ASSERT_TRUE(clsLocation_Manager().SaveRecord(loc, "A"));
    // SQLite's data connection keeps the view its transaction began with; PostgreSQL reads what
    // is committed. The use test must see the new row on both.
    EXPECT_EQ(GetRecordCount("tblLocation"), testsOnServer() ? 1 : 0);
    // Whatever the data connection sees, the site test must find the new location of site 5.
    EXPECT_EQ(clsSiteManager().CanDeleteSite(5), "tblLocation");
    EXPECT_TRUE(errors().isEmpty());
}

// A use test that cannot be made refuses the delete, reported, and names no place: the value is
// not known to be used anywhere.
TEST_F(MasterDataTest, AUseTestThatCannotBeMadeRefusesTheDelete)
{
    gcnMain.close(); // the use tests read through the data connection
    // With the data connection closed, neither use test can run; each answers nullopt and logs one
    // report, two in all.
    EXPECT_EQ(clsCrewManager().CanDeleteCrew(5), std::nullopt);
    EXPECT_EQ(clsSiteManager().CanDeleteSite(5), std::nullopt);
    EXPECT_EQ(errors().size(), 2);
}

// Values that the database would keep as something else (no date, NULL, a text missing a
// character) are refused with a report, and nothing is written.
TEST_F(MasterDataTest, ValuesThatWouldBeStoredAsSomethingElseAreRefused)
{
    // Returns a save of a fixed employee with the given birth date; the other coded fields are set
    // to "0" so that the date is the only value that can fail.
    const auto employeeBorn = [](QDate born) {
        return [born] {
            clsEmployee e;
            e.setPrEmployeeID("E1");
            e.setPrState("0");
            e.setPrCountry("0");
            e.setPrPosition("0");
            e.setPrGender("0");
            e.setPrInactive("0");
            e.setPrIncludeWoList("0");
            e.setPrBirthDate(born);
            return clsEmployee_Manager().SaveRecord(e, "A");
        };
    };
    const auto budget = [](double value) {
        return [value] {
            clsCostCenter c;
            c.setDescription("Roads");
            c.setBudget(value);
            return clsCostCenterManager().SaveRecord(c, "A");
        };
    };
    const auto crewDescribed = [](QString description) {
        return [description] {
            clsCrew c;
            c.setCrewNumber("1");
            c.setDescription(description);
            return clsCrewManager().SaveRecord(c, "A");
        };
    };
    // An unpaired UTF-16 high surrogate, which has no UTF-8 form, followed by an ordinary letter.
    const QString loneSurrogate = QString(QChar(0xD800)) + "x";
    struct Case
    {
        const char *what;
        std::function<bool()> save;
        const char *module;
    };
    // Each value is outside what its column can hold: dates past year 9999 or before year 1, a NaN
    // budget, and text that cannot be encoded.
    const Case cases[] = {
        {"year 10000", employeeBorn(QDate(10000, 1, 1)), "Class Employee manager"},
        {"before year 1", employeeBorn(QDate(-1, 12, 31)), "Class Employee manager"},
        {"NaN", budget(std::numeric_limits<double>::quiet_NaN()), "clsCostCenterManager"},
        {"lone surrogate", crewDescribed(loneSurrogate), "clsCrewManager"},
    };
    for (const Case &c : cases) {
        const qsizetype reported = errors().size();
        // Each save must fail with exactly one report under its manager's module label.
        EXPECT_FALSE(c.save()) << c.what;
        ASSERT_EQ(errors().size(), reported + 1) << c.what;
        EXPECT_EQ(errors().last().module, c.module) << c.what;
    }
    // None of the refused saves left a row in any of the three tables.
    EXPECT_EQ(count(gcnMain, "tblEmployee"), 0);
    EXPECT_EQ(count(gcnIndicator, "tblCostCenter"), 0);
    EXPECT_EQ(count(gcnIndicator, "tblCrew"), 0);

    // The edges of the stored years are kept as they are.
    for (const QDate &edge : {QDate(1, 1, 1), QDate(9999, 12, 31)}) {
        // The edge dates must come back as their ISO text, "0001-01-01" and "9999-12-31", and the
        // table is emptied before the next date.
        ASSERT_TRUE(employeeBorn(edge)());
        EXPECT_EQ(value(gcnMain, "SELECT BirthDate FROM tblEmployee").toString(),
                  edge.toString(Qt::ISODate));
        exec(gcnMain, "DELETE FROM tblEmployee");
    }
}
