/*
 * Tests the employee manager against a test database: each case saves, renumbers or deletes
 * employees through clsEmployee_Manager, then reads tblEmployee and tblUser directly to check what
 * was stored. The employee helper builds one fully filled record. The DatabaseTest fixture's
 * errors() and prompts() collect what the manager reports. Saves take a mode string: "A" adds a
 * row, and "M" changes the row named by the old id. The tests also check that refused saves, a
 * locked file and an abandoned transaction leave nothing written.
 */
#include "core/paths.h"
#include "core/transaction.h"
#include "records/clsemployeemanager.h"
#include "records/managersupport.h"
#include "recordtestsupport.h"

using namespace RecordTest;

namespace {
// Builds a record with every field set. The last name carries an apostrophe and the birth date is
// a leap day, so both quoting and date storage are exercised.
clsEmployee employee(const QString &id)
{
    clsEmployee e;
    e.setPrEmployeeID(id);
    e.setPrFirstName("Pat");
    e.setPrLastName("O'Brien");
    e.setPrBirthDate(QDate(1980, 2, 29));
    // Lookup fields are passed as digit strings; the insert test checks that they are stored as
    // integers.
    e.setPrGender("1");
    e.setPrState("12");
    e.setPrCountry("5");
    e.setPrPosition("0");
    e.setPrSite(3);
    e.setPrCrew(4);
    e.setPrLaborCost(12.5);
    e.setPrLaborRate(20.25);
    e.setPrInactive("0");
    e.setPrIncludeWoList("1");
    return e;
}
} // namespace

class EmployeeTest : public DatabaseTest
{
protected:
    clsEmployee_Manager m_manager;
};

TEST_F(EmployeeTest, InsertTrimsTheNumberAndStoresEveryColumn)
{
    // The id has spaces around it and an apostrophe inside. The save trims the spaces and keeps
    // the apostrophe, so E'7 is the key used from here on.
    ASSERT_TRUE(m_manager.SaveRecord(employee("  E'7 "), "A"));
    RowSet rows = m_manager.getEmployeeInfo();
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.value("EmployeeID").toString(), "E'7");
    EXPECT_EQ(rows.value("Lastname").toString(), "O'Brien");
    EXPECT_EQ(rows.value("BirthDate").toString(), "1980-02-29");
    EXPECT_DOUBLE_EQ(rows.value("LaborCost").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(rows.value("LaborRate").toDouble(), 20.25);
    EXPECT_EQ(rows.value("IncludeWoList").toString(), "1");
    // Joining each column's storage type with its value checks that the digit strings were stored
    // as numbers: State "12" gives integer12 and Country "5" gives integer5. For EmpPosition only
    // the type is appended.
    EXPECT_EQ(value(gcnMain,
                    "SELECT " + TestSql::typeOf("State") + " || State || " +
                        TestSql::typeOf("Country") + " || Country || " +
                        TestSql::typeOf("EmpPosition") +
                        " "
                        "FROM tblEmployee")
                  .toString(),
              "integer12integer5integer");
    // Site 3 and crew 4 combine to 3 * 10 + 4 = 34, so one query checks both numbers and that they
    // were not swapped, which would give 43.
    EXPECT_EQ(value(gcnMain, "SELECT Site * 10 + Crew FROM tblEmployee").toInt(), 34);

    ASSERT_TRUE(m_manager.DeleteRecord("E'7"));
    EXPECT_EQ(count(gcnMain, "tblEmployee"), 0);
    prompts().clear();
    // A second delete of the same id finds no row, so it returns false and shows the plain-words
    // prompt instead of logging an error.
    EXPECT_FALSE(m_manager.DeleteRecord("E'7"));
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(prompts().texts(),
              QStringList{"The record no longer exists; it may have been deleted."});
}

TEST_F(EmployeeTest, AnEmptyBirthDateIsStoredAsNoDate)
{
    clsEmployee e = employee("E1");
    // An empty QDate must be stored as NULL, both on insert and on a later update.
    e.setPrBirthDate({});
    ASSERT_TRUE(m_manager.SaveRecord(e, "A"));
    EXPECT_EQ(count(gcnMain, "tblEmployee", "BirthDate IS NULL"), 1);
    // Mode "M" finds the row by the old id, so the old id must be set before any update.
    e.setPrEmployeeOldID("E1");
    e.setPrBirthDate(QDate(1975, 6, 1));
    ASSERT_TRUE(m_manager.SaveRecord(e, "M"));
    EXPECT_EQ(value(gcnMain, "SELECT BirthDate FROM tblEmployee").toString(), "1975-06-01");
    // Clearing the date again on update turns the stored value back into NULL.
    e.setPrBirthDate({});
    ASSERT_TRUE(m_manager.SaveRecord(e, "M"));
    EXPECT_EQ(count(gcnMain, "tblEmployee", "BirthDate IS NULL"), 1);
}

TEST_F(EmployeeTest, RenumberingMovesTheUsersOfTheEmployeeAlong)
{
    ASSERT_TRUE(m_manager.SaveRecord(employee("E1"), "A"));
    // User 'lee' holds only spaces, so it stands for no employee, and the renumbering must not
    // move it.
    exec(gcnMain, "INSERT INTO tblUser (UserName, EmployeeID) VALUES ('pat', 'E1'), ('lee', '  ')");

    // The padded new id is trimmed to E2 before the users are moved to it.
    clsEmployee e = employee(" E2 ");
    e.setPrEmployeeOldID("E1");
    e.setPrFirstName("Patricia");
    ASSERT_TRUE(m_manager.SaveRecord(e, "M"));
    // The change renames the row in place, so only one employee remains.
    EXPECT_EQ(count(gcnMain, "tblEmployee"), 1);
    EXPECT_EQ(count(gcnMain, "tblEmployee", "EmployeeID = 'E2' AND FirstName = 'Patricia'"), 1);
    EXPECT_EQ(value(gcnMain, "SELECT EmployeeID FROM tblUser WHERE UserName = 'pat'").toString(),
              "E2");
    EXPECT_EQ(value(gcnMain, "SELECT EmployeeID FROM tblUser WHERE UserName = 'lee'").toString(),
              "  ");
}

TEST_F(EmployeeTest, ARenumberingOntoATakenNumberChangesNothing)
{
    ASSERT_TRUE(m_manager.SaveRecord(employee("E1"), "A"));
    ASSERT_TRUE(m_manager.SaveRecord(employee("E2"), "A"));
    exec(gcnMain, "INSERT INTO tblUser (UserName, EmployeeID) VALUES ('pat', 'E1')");
    // Lower-case e2 collides with the existing E2, which shows that uniqueness ignores case.
    clsEmployee e = employee("e2");
    e.setPrEmployeeOldID("E1");
    e.setPrFirstName("Changed");
    // The refused save must leave the employee row, the user's link and the transaction flag as
    // they were. The rename and the user update therefore take effect together or not at all.
    EXPECT_FALSE(m_manager.SaveRecord(e, "M"));
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors()[0].procedure, "SaveRecord");
    EXPECT_EQ(count(gcnMain, "tblEmployee", "FirstName = 'Changed'"), 0);
    EXPECT_EQ(value(gcnMain, "SELECT EmployeeID FROM tblUser WHERE UserName = 'pat'").toString(),
              "E1");
    EXPECT_FALSE(gblnTransaction);
}

TEST_F(EmployeeTest, RefusedSavesWriteNothing)
{
    // Each case gives a record, a mode and the error number it must report. The loop checks that
    // every case fails and that none of them writes a row.
    struct Case
    {
        const char *what;
        clsEmployee record;
        const char *mode;
        int number;
    };
    // State and country must be numbers, so "TX" and an empty string are both refused as type
    // mismatches.
    clsEmployee badState = employee("E9");
    badState.setPrState("TX");
    clsEmployee blankCountry = employee("E9");
    blankCountry.setPrCountry("");
    // An old id that matches no row makes the update find nothing.
    clsEmployee missing = employee("E9");
    missing.setPrEmployeeOldID("NOBODY");
    const Case cases[] = {
        {"state not a number", badState, "A", ManagerSupport::kTypeMismatch},
        {"blank country", blankCountry, "A", ManagerSupport::kTypeMismatch},
        {"no such employee", missing, "M", ManagerSupport::kRecordNotFound},
        {"unknown mode", employee("E9"), "B", ManagerSupport::kUnknownMode},
    };
    for (const Case &c : cases) {
        // Errors are counted before each save so that the not-found case can show it added none.
        const qsizetype reported = errors().size();
        prompts().clear();
        EXPECT_FALSE(m_manager.SaveRecord(c.record, c.mode)) << c.what;
        // A row gone is told in plain words; the others are reported.
        if (c.number == ManagerSupport::kRecordNotFound) {
            EXPECT_EQ(errors().size(), reported) << c.what;
            EXPECT_EQ(prompts().texts(),
                      QStringList{"The record no longer exists; it may have been deleted."})
                << c.what;
        } else {
            EXPECT_EQ(errors().last().number, c.number) << c.what;
        }
    }
    // After all the refusals the table is still empty.
    EXPECT_EQ(count(gcnMain, "tblEmployee"), 0);
    ASSERT_TRUE(m_manager.SaveRecord(employee("E1"), "A"));
    EXPECT_FALSE(m_manager.SaveRecord(employee("e1"), "A")); // the number is unique in any case
    EXPECT_EQ(count(gcnMain, "tblEmployee"), 1);
}

TEST_F(EmployeeTest, ASaveBelongsToTheScreensEditTransaction)
{
    {
        // The scope opens the screen's edit transaction. The save joins it instead of committing
        // on its own, so leaving the scope without a commit undoes the row.
        TransactionScope edit;
        ASSERT_TRUE(edit.started());
        ASSERT_TRUE(m_manager.SaveRecord(employee("E1"), "A"));
        EXPECT_TRUE(gblnTransaction);
        EXPECT_EQ(count(gcnMain, "tblEmployee"), 1);
    }
    EXPECT_EQ(count(gcnMain, "tblEmployee"), 0);
}

TEST_F(EmployeeTest, ALockedFileFailsTheSave)
{
    // The save runs while FileLock holds the main file. Afterwards expectLockedOut checks what was
    // reported, and no open transaction and no row may remain.
    failBusyAtOnce(gcnMain);
    {
        FileLock lock(DataRoot::mainDbPath());
        EXPECT_FALSE(m_manager.SaveRecord(employee("E1"), "A"));
    }
    expectLockedOut();
    EXPECT_FALSE(gblnTransaction);
    EXPECT_EQ(count(gcnMain, "tblEmployee"), 0);
}

TEST_F(EmployeeTest, ListsReadSitesAndCrewsOfTheOtherFile)
{
    // Sites and crews are read from the indicator database, not the main one. Site 2 is inserted
    // before site 1, so getting A first shows the list is ordered rather than returned in
    // insertion order.
    exec(gcnIndicator, "INSERT INTO tblSite (SiteID, SiteName) VALUES (2, 'B'), (1, 'A')");
    exec(gcnIndicator, "INSERT INTO tblCrew (CrewID, CrewNumber) VALUES (5, 50)");
    RowSet sites = m_manager.GetSiteInfo();
    ASSERT_EQ(sites.count(), 2);
    EXPECT_EQ(sites.value("SiteName").toString(), "A");
    EXPECT_EQ(m_manager.GetCrewInfo().value("CrewNumber").toInt(), 50);
    // With the main connection closed, the employee list comes back as a result set that is not
    // open, and the failure is logged under GetEmployeeInfo.
    gcnMain.close();
    EXPECT_FALSE(m_manager.getEmployeeInfo().isOpen());
    EXPECT_EQ(errors().last().procedure, "GetEmployeeInfo");
}
