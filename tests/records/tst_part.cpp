/*
 * Exercises clsPartManager against the DatabaseTest database: saving in add ("A") and modify ("M")
 * modes, deleting, the CanDeletePart usage check, the lookup lists, and the query plan of a stock
 * claim. Each test builds its records with part(), then checks the outcome three ways: by reading
 * the tables directly through count() and value(), through errors() for reported failures, and
 * through prompts() for messages shown to the user. Several tests also check gblnTransaction, to
 * see whether a transaction is still open after the manager returns.
 */
#include "core/transaction.h"
#include "records/claims.h"
#include "records/clspartmanager.h"
#include "records/managersupport.h"
#include "recordtestsupport.h"
#include "support/queryplans.h"

using namespace RecordTest;

namespace {
// Fills every settable field with a distinct value. The text values contain apostrophes and the
// quantities are fractional, and the tests check both come back unchanged. The two flags are given
// as the texts "0" and "1".
clsPart part(const QString &id)
{
    clsPart p;
    p.setPartID(id);
    p.setDescription("Belt 'A' section");
    p.setPartCategory(21);
    p.setQuantity(2.5);
    p.setPrice(19.99);
    p.setSupplier(4);
    p.setMax(10);
    p.setMin(1.5);
    p.setInactive("0");
    p.setNotes("don't stock");
    p.setBin("B'7");
    p.setTrackInventory("1");
    p.setBar_Code("12'34");
    return p;
}
} // namespace

class PartTest : public DatabaseTest
{
protected:
    // One manager serves every step of a test, and gtest builds a fresh fixture for each TEST_F.
    clsPartManager m_manager;
};

TEST_F(PartTest, InsertTrimsTheNumberAndStoresEveryColumn)
{
    // The number is padded with spaces, yet the row read back holds "BELT-1", so an insert trims
    // the number.
    ASSERT_TRUE(m_manager.SaveRecord(part("  BELT-1 "), "A"));
    const RowSet row = m_manager.GetPartInfo();
    ASSERT_EQ(row.count(), 1);
    EXPECT_EQ(row.value("PartID").toString(), "BELT-1");
    EXPECT_EQ(row.value("Description").toString(), "Belt 'A' section");
    EXPECT_EQ(row.value("PartCategoryID").toInt(), 21);
    EXPECT_DOUBLE_EQ(row.value("Quantity").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(row.value("Price").toDouble(), 19.99);
    EXPECT_EQ(row.value("SupplierID").toInt(), 4);
    EXPECT_DOUBLE_EQ(row.value("QtyMax").toDouble(), 10);
    EXPECT_DOUBLE_EQ(row.value("QtyMin").toDouble(), 1.5);
    EXPECT_EQ(row.value("Notes").toString(), "don't stock");
    EXPECT_EQ(row.value("Bin").toString(), "B'7");
    EXPECT_EQ(row.value("Bar_Code").toString(), "12'34");
    // The flags are yes/no columns: the inventory reports select TrackInventory = 0.
    EXPECT_EQ(value(gcnMain,
                    "SELECT " + TestSql::typeOf("Inactive") + " || Inactive || " +
                        TestSql::typeOf("TrackInventory") +
                        " || TrackInventory "
                        "FROM tblPart")
                  .toString(),
              "integer0integer1");
    // No rows match, because the TrackInventory given as "1" is stored as the integer 1 and so
    // stays out of any "= 0" filter.
    EXPECT_EQ(count(gcnMain, "tblPart", "TrackInventory = 0"), 0);
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(PartTest, AnUpdateFindsThePartByItsOldNumberAndMayRenumberIt)
{
    ASSERT_TRUE(m_manager.SaveRecord(part("BELT-1"), "A"));
    // A history row under the old number, used to see whether renumbering reaches it.
    exec(gcnMain, "INSERT INTO tblWoPartHistory (PartID) VALUES ('BELT-1')");
    clsPart p = part(" BELT-2 ");
    // PartOldID picks the row to update, and PartID (trimmed to "BELT-2") is the number it takes.
    p.setPartOldID("BELT-1");
    p.setQuantity(7.75);
    p.setInactive("1");
    ASSERT_TRUE(m_manager.SaveRecord(p, "M"));
    // The row count stays at one, so the modify replaced BELT-1 rather than adding a part.
    EXPECT_EQ(count(gcnMain, "tblPart"), 1);
    EXPECT_EQ(count(gcnMain, "tblPart", "PartID = 'BELT-2' AND Quantity = 7.75 AND Inactive <> 0"),
              1);
    // The history row still names BELT-1, so renumbering a part leaves tblWoPartHistory as it was.
    EXPECT_EQ(value(gcnMain, "SELECT PartID FROM tblWoPartHistory").toString(), "BELT-1");

    // The old number is used as given: it must be the stored form.
    p.setPartOldID(" BELT-2 ");
    // The untrimmed old number matches no row, so the save fails with a prompt and no error
    // report.
    EXPECT_FALSE(m_manager.SaveRecord(p, "M"));
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(prompts().texts(),
              QStringList{"The record no longer exists; it may have been deleted."});
}

TEST_F(PartTest, RefusedSavesWriteNothing)
{
    ASSERT_TRUE(m_manager.SaveRecord(part("BELT-1"), "A"));
    clsPart badFlag = part("BELT-2");
    badFlag.setTrackInventory("yes");
    // Differs from the stored BELT-1 only in letter case, and the add is still refused, so numbers
    // clash regardless of case.
    clsPart taken = part("belt-1");
    clsPart renumberOntoTaken = part("BELT-1");
    // Tries to rename BELT-9 to BELT-1, a number already stored.
    renumberOntoTaken.setPartOldID("BELT-9");
    // Stores BELT-9 so the renumbering case has a row to find.
    ASSERT_TRUE(m_manager.SaveRecord(part("BELT-9"), "A"));
    const struct
    {
        const char *what;
        clsPart record;
        const char *mode;
    } cases[] = {{"flag not a number", badFlag, "A"},
                 {"number taken in another case", taken, "A"},
                 {"renumbered onto a taken number", renumberOntoTaken, "M"},
                 {"unknown mode", part("BELT-3"), "X"}};
    // Four refusals are expected: two end in the "already exists" prompt (taken,
    // renumberOntoTaken) and two in error reports (badFlag, unknown mode).
    for (const auto &c : cases)
        EXPECT_FALSE(m_manager.SaveRecord(c.record, c.mode)) << c.what;
    // A number taken (another workstation may save it after the screen found it free) is told as
    // such; the others are reported.
    EXPECT_EQ(errors().size(), 2);
    EXPECT_EQ(prompts().texts(),
              QStringList(2,
                          "Part Number you specified already exists. Please enter a different "
                          "Part Number."));
    // Only BELT-1 and BELT-9 remain, so none of the four refusals stored anything.
    EXPECT_EQ(count(gcnMain, "tblPart"), 2);
    // The refused renumbering left BELT-9 under its own number.
    EXPECT_EQ(count(gcnMain, "tblPart", "PartID = 'BELT-9'"), 1);
    // No refusal leaves a transaction open.
    EXPECT_FALSE(gblnTransaction);
}

TEST_F(PartTest, DeleteAndTheEditTransaction)
{
    ASSERT_TRUE(m_manager.SaveRecord(part("O'RING"), "A"));
    {
        // The delete runs inside an edit that is never committed.
        TransactionScope edit;
        ASSERT_TRUE(m_manager.DeleteRecord("O'RING"));
        EXPECT_TRUE(gblnTransaction);
    }
    // Once the scope has closed, the row is back, so leaving the scope undid the delete.
    EXPECT_EQ(count(gcnMain, "tblPart"), 1);
    // Lowercase "o'ring" still deletes "O'RING", so the delete matches numbers regardless of case.
    ASSERT_TRUE(m_manager.DeleteRecord("o'ring"));
    EXPECT_EQ(count(gcnMain, "tblPart"), 0);
    // A second delete finds nothing and returns false with the prompt, not an error report.
    EXPECT_FALSE(m_manager.DeleteRecord("O'RING"));
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(prompts().texts(),
              QStringList{"The record no longer exists; it may have been deleted."});
}

// CanDeletePart returns the name of the first table that still refers to the part, or "" when none
// does. In the cases below, the 'belt' row shows the match ignores case, and the tblWoPartHistory
// row shows history never blocks a delete.
TEST_F(PartTest, UseTestsNameTheFirstPartListThatHoldsThePart)
{
    const struct
    {
        const char *fixture;
        const char *place;
    } cases[] = {
        {"INSERT INTO tblEquipmentPart (EquipmentID, PartID) VALUES (1, 'belt')", "Equipment"},
        {"INSERT INTO tblServicesPart (ServiceID, PartID) VALUES (1, 'BELT')", "Services"},
        {"INSERT INTO tblServiceUsedPart (ServiceUsedID, PartID) VALUES (1, 'BELT')",
         "ServiceUsed Part"},
        {"INSERT INTO tblWoPartUsed (ServiceUsedID, PartID) VALUES (1, 'BELT')", "WorkOrder"},
        {"INSERT INTO tblWoPartHistory (ServiceusedID, PartID) VALUES (1, 'BELT')", ""},
    };
    // The work order and line the work-order part line goes under.
    exec(gcnMain, "INSERT INTO tblWorkorder (WorkorderNo) VALUES (1)");
    // Existing comment covers this line.
    exec(gcnMain, "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo) VALUES (1, 1)");
    for (const auto &c : cases) {
        exec(gcnMain, c.fixture);
        EXPECT_EQ(m_manager.CanDeletePart("BELT"), c.place) << c.fixture;
        // Empties every part table so each case sees only its own fixture row.
        for (const char *table : {"tblEquipmentPart",
                                  "tblServicesPart",
                                  "tblServiceUsedPart",
                                  "tblWoPartUsed",
                                  "tblWoPartHistory"})
            exec(gcnMain, QStringLiteral("DELETE FROM %1").arg(table));
    }
    exec(gcnMain, "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID) VALUES (1, 'BELT')");
    exec(gcnMain, "INSERT INTO tblEquipmentPart (EquipmentID, PartID) VALUES (1, 'BELT')");
    // With both a work-order row and an equipment row present, "Equipment" is named, so equipment
    // is checked first.
    EXPECT_EQ(m_manager.CanDeletePart("BELT"), "Equipment");
    // A number no table refers to gives "", meaning the part may be deleted.
    EXPECT_EQ(m_manager.CanDeletePart("BELT-2"), "");
}

TEST_F(PartTest, Lists)
{
    exec(gcnMain, "INSERT INTO tblSupplier (SupplierID, Name) VALUES (1, 'Zeta'), (2, 'Alpha')");
    exec(gcnMain, "INSERT INTO tblPartCategory (PartCategoryID, Description) VALUES (3, 'Belts')");
    ASSERT_TRUE(m_manager.SaveRecord(part("B"), "A"));
    ASSERT_TRUE(m_manager.SaveRecord(part("A"), "A"));
    // "A" comes first although it was saved after "B", so the parts list is ordered by PartID.
    EXPECT_EQ(m_manager.GetPartInfo().value("PartID").toString(), "A");
    // Alpha (ID 2) comes before Zeta (ID 1), so suppliers are ordered by Name.
    EXPECT_EQ(m_manager.GetSupplierInfo().value("Name").toString(), "Alpha");
    EXPECT_EQ(m_manager.GetPartCategoryInfo().value("Description").toString(), "Belts");
    // With the connection closed, the next query fails. GetSupplierInfo then returns a RowSet that
    // is not open and reports exactly one error naming its module and procedure.
    gcnMain.close();
    EXPECT_FALSE(m_manager.GetSupplierInfo().isOpen());
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors()[0].module, "PartManager");
    EXPECT_EQ(errors()[0].procedure, "GetSupplierInfo");
}

// A claim of one part (a posting's, an import's) searches the part by its key, as the number
// written out is, and gives the number as given beside the part's own. (SQLite's plan; the
// server's over the tests' few rows is not the fleet's.)
TEST_F(PartTest, AClaimOfOnePartSearchesItByItsKey)
{
    ASSERT_TRUE(m_manager.SaveRecord(part("BELT-1"), "A"));
    Result<QHash<QString, QString>> claimed = QHash<QString, QString>();
    const auto claimOne = [&] {
        const Status s = ManagerSupport::inTransaction([&]() -> Status {
            // The number is asked for in lowercase, and the returned map gives the stored form
            // "BELT-1" under it.
            claimed = claimStocks({QStringLiteral("belt-1")});
            return success();
        });
        EXPECT_TRUE(s.ok());
    };
    const QueryPlans::Ran claim =
        QueryPlans::statementHolding(QueryPlans::statementsOf(claimOne), QStringLiteral("r.value"));
    ASSERT_TRUE(claimed.ok());
    EXPECT_EQ(claimed.value().value(QStringLiteral("belt-1")), QStringLiteral("BELT-1"));
    if (testsOnServer())
        return;
    const QString plan = QueryPlans::planOf(gcnMain, claim);
    // In an SQLite query plan, "SEARCH p" means the part table (alias p) is reached through an
    // index, while "SCAN p" would mean reading every row.
    EXPECT_TRUE(plan.contains(QLatin1String("SEARCH p "))) << plan.toStdString();
    EXPECT_FALSE(plan.contains(QLatin1String("SCAN p"))) << plan.toStdString();
}
