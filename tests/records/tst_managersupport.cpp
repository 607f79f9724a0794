/*
 * Exercises the ManagerSupport helpers against the main connection's tblEquipment table. It covers
 * the parsing of save modes and whole numbers, statements that must change exactly one row, work
 * wrapped in a transaction, a single retry after a key conflict, and the ordered use tests behind
 * delete checks. The two local helpers below send their SQL through gcnMain, so every check reads
 * the same data the helpers wrote.
 */
#include "core/transaction.h"
#include "records/managersupport.h"
#include "support/testdataroot.h"

#include <array>

using namespace ManagerSupport;

namespace {
// Runs a one-value query; if the select fails, the empty fallback turns into 0, so a broken query
// reads as an empty table.
qint64 count(const QString &sql)
{
    return Sql::selectValue(gcnMain.db(), sql).valueOr({}).toLongLong();
}

// Goes through changeExactlyOneRow, so inserting a key that is already taken comes back as a
// failed Status instead of an exception.
Status insertUnit(qint32 id)
{
    return changeExactlyOneRow(
        gcnMain.db(),
        "INSERT INTO tblEquipment (EquipmentID, EquipmentName) VALUES (?, 'x')",
        {id});
}
} // namespace

using ManagerSupportTest = DatabaseTest;

TEST_F(ManagerSupportTest, ModesAndWholeNumbers)
{
    // Only the exact upper-case letters are accepted; lower case, an empty string, another letter
    // or a trailing blank all give kUnknownMode.
    EXPECT_EQ(parseMode("A").value(), Mode::Add);
    EXPECT_EQ(parseMode("M").value(), Mode::Modify);
    for (const char *bad : {"a", "m", "", "B", "A "})
        EXPECT_EQ(parseMode(bad).error().number, kUnknownMode) << bad;

    // Surrounding blanks are trimmed and a sign is allowed, but blanks alone, a fraction or
    // trailing letters give kTypeMismatch.
    EXPECT_EQ(wholeNumber(" 12 ").value(), 12);
    EXPECT_EQ(wholeNumber("-3").value(), -3);
    for (const char *bad : {"", "  ", "1.5", "12a", "x"})
        EXPECT_EQ(wholeNumber(bad).error().number, kTypeMismatch) << bad;
}

TEST_F(ManagerSupportTest, ExecuteOneFailsWhenNoRowChanges)
{
    ASSERT_TRUE(insertUnit(7));
    EXPECT_TRUE(changeExactlyOneRow(
        gcnMain.db(), "UPDATE tblEquipment SET EquipmentName = ? WHERE EquipmentID = 7", {"y"}));
    // The delete matches no row, so changeExactlyOneRow reports kRecordNotFound, while executeAny
    // accepts the same zero-row statement.
    Status missing =
        changeExactlyOneRow(gcnMain.db(), "DELETE FROM tblEquipment WHERE EquipmentID = 8");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().number, kRecordNotFound);
    EXPECT_TRUE(executeAny(gcnMain.db(), "DELETE FROM tblEquipment WHERE EquipmentID = 8"));
}

TEST_F(ManagerSupportTest, TransactionWorkIsUndoneOnFailureButNeverEndsTheCallersEdit)
{
    // With no transaction open, inTransaction opens its own, so the second insert's key conflict
    // also takes the first insert back: the count is 0 and the flag is cleared.
    Status failed = inTransaction([] {
        if (Status s = insertUnit(1); !s)
            return s;
        return insertUnit(1); // the key is taken: the first insert goes too
    });
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().isPrimaryKeyConflict());
    EXPECT_EQ(count("SELECT count(*) FROM tblEquipment"), 0);
    EXPECT_FALSE(gblnTransaction);

    {
        // Inside the caller's scope, inTransaction joins instead of committing, and a failed body
        // leaves the caller's transaction open; leaving the scope without a commit then removes
        // row 2.
        TransactionScope edit;
        ASSERT_TRUE(edit.started());
        EXPECT_TRUE(inTransaction([] { return insertUnit(2); }));
        EXPECT_TRUE(gblnTransaction); // joined, not committed
        EXPECT_FALSE(inTransaction([] { return insertUnit(2); }));
        EXPECT_TRUE(gblnTransaction);
        EXPECT_EQ(count("SELECT count(*) FROM tblEquipment"), 1);
    } // the caller abandons its edit
    EXPECT_EQ(count("SELECT count(*) FROM tblEquipment"), 0);
}

TEST_F(ManagerSupportTest, KeyConflictRetriesOnceUnderTheRenewedKey)
{
    ASSERT_TRUE(insertUnit(5));
    qint32 key = 5;
    int renewals = 0;
    // Key 5 conflicts, the renew callback moves the key to 6, and the single retry succeeds, so
    // renewals ends at 1.
    EXPECT_TRUE(retryOnKeyConflict([&] { return insertUnit(key); },
                                   [&] {
                                       key = 6;
                                       ++renewals;
                                   }));
    EXPECT_EQ(renewals, 1);
    EXPECT_EQ(count("SELECT count(*) FROM tblEquipment WHERE EquipmentID = 6"), 1);

    // A second conflict is not retried again.
    key = 5;
    // Key 6 is now taken as well, so the one retry also conflicts and that conflict is returned;
    // renew ran once more, for 2 in all.
    Status twice = retryOnKeyConflict([&] { return insertUnit(key); },
                                      [&] {
                                          key = 6;
                                          ++renewals;
                                      });
    ASSERT_FALSE(twice);
    EXPECT_TRUE(twice.error().isPrimaryKeyConflict());
    EXPECT_EQ(renewals, 2);

    // Other failures are never retried.
    Status other = retryOnKeyConflict(
        [] { return changeExactlyOneRow(gcnMain.db(), "DELETE FROM tblEquipment WHERE 1 = 0"); },
        [&] { ++renewals; });
    EXPECT_EQ(other.error().number, kRecordNotFound);
    EXPECT_EQ(renewals, 2);
}

TEST_F(ManagerSupportTest, FirstUseNamesTheFirstPlaceInOrderAndAFailedTestRefuses)
{
    ASSERT_TRUE(
        executeAny(gcnMain.db(),
                   "INSERT INTO tblEquipment (EquipmentID, CrewID, SupplierID) VALUES (1, 4, 4)"));
    // Tests are tried in array order: "4" is absent from tblPart but is found as SupplierID in
    // tblEquipment, so "Equipment" is named before the Crew test is reached; "9" is found nowhere
    // and gives an empty name.
    const std::array<UseTest, 3> tests{{{"tblPart", "SupplierID", "Part"},
                                        {"tblEquipment", "SupplierID", "Equipment"},
                                        {"tblEquipment", "CrewID", "Crew"}}};
    EXPECT_EQ(firstUse(tests, "4", "N"), "Equipment");
    EXPECT_EQ(firstUse(tests, "9", "N"), "");
    EXPECT_TRUE(errors().isEmpty());

    // The first test cannot run, so the whole check answers nullopt with one report, even though
    // the later test would have run.
    const std::array<UseTest, 2> broken{
        {{"tblNoSuchTable", "SupplierID", "Nowhere"}, {"tblEquipment", "SupplierID", "Equipment"}}};
    EXPECT_EQ(firstUse(broken, "9", "N"), std::nullopt) << "refused, and no place named";
    EXPECT_EQ(errors().size(), 1);
}
