/*
 * Checks the table-access helpers against the fixture's gcnMain and gcnIndicator connections. The
 * local run helper seeds rows, and errors() holds the reports each helper files, in the order they
 * are filed. The tests cover ID generation, filtered and ordered row sets, lookup lists, and the
 * use and duplicate tests. A bad table name, column name, value or type code yields a refusal
 * value (0, an unopened RowSet, Untested) and a report, and the tests check both.
 */
#include "core/clock.h"
#include "core/database.h"
#include "core/tableaccess.h"
#include "support/testdataroot.h"

namespace {
// A failed seed statement fails the test with the driver's description, but ASSERT_TRUE only
// returns from this helper, so the calling test keeps running and later checks may fail too.
void run(const Connection &c, const QString &sql, const QVariantList &binds = {})
{
    auto r = Sql::execute(c.db(), sql, binds);
    ASSERT_TRUE(r.ok()) << r.error().description.toStdString();
}
} // namespace

using TableAccessTest = DatabaseTest;

TEST_F(TableAccessTest, ReplaceNull)
{
    // With no default given, a null becomes an empty string; a given default replaces a null, and
    // a non-null value passes through unchanged.
    EXPECT_EQ(ReplaceNull(QVariant()), QVariant(QString()));
    EXPECT_EQ(ReplaceNull(QVariant(), 0), QVariant(0));
    EXPECT_EQ(ReplaceNull(QVariant(5), 0), QVariant(5));
}

TEST_F(TableAccessTest, GenerateIdIsLargestPlusOne)
{
    // An empty table gives 1, so a missing largest value counts as 0; after seeding 41 the result
    // is 42.
    EXPECT_EQ(GenerateID("tblSupplier", "SupplierID"), 1);
    run(gcnMain, "INSERT INTO tblSupplier (SupplierID, Name) VALUES (41, 'A')");
    EXPECT_EQ(GenerateID("tblSupplier", "SupplierID"), 42);
    EXPECT_EQ(GenerateIDWithIndicator("tblIndicator", "ItemID"), 18);
    // A name carrying a second statement is refused before any query runs: the result is 0 and
    // exactly one report is filed.
    EXPECT_EQ(GenerateID("tblSupplier; DROP TABLE tblUser", "SupplierID"), 0);
    EXPECT_EQ(errors().size(), 1);
    EXPECT_EQ(errors()[0].description, "Invalid Table Name");
}

TEST_F(TableAccessTest, UniqueIdIsTheTimeStampWithoutYear)
{
    struct Case
    {
        QDateTime at;
        qint32 id;
    };
    // The ID is the time stamp as MMDDhhmmss read as a number, so the month's leading zero drops:
    // 2026-03-05 09:07:02 gives 03 05 09 07 02, which is 305090702. The largest, 1231235959, still
    // fits in qint32.
    const Case cases[] = {{QDateTime(QDate(2026, 3, 5), QTime(9, 7, 2)), 305090702},
                          {QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0)), 101000000},
                          {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), 1231235959}};
    for (const Case &c : cases) {
        Clock::set([&] { return c.at; });
        EXPECT_EQ(GenrateUniqueID(), c.id);
    }
}

TEST_F(TableAccessTest, GetTableInfoFiltersAndOrders)
{
    run(gcnMain, "INSERT INTO tblSupplier (SupplierID, Name) VALUES (2, 'b'), (1, 'a'), (3, 'c')");
    // The set opens on the first row in the given order, and value("name") finds Name, so column
    // lookup ignores case.
    RowSet all = GetTableInfo("tblSupplier", "SupplierID");
    ASSERT_TRUE(all.isOpen());
    ASSERT_EQ(all.count(), 3);
    EXPECT_EQ(all.value("name").toString(), "a");
    // The placeholder is bound, not spliced. "B" excludes 'b', so the comparison ignores case,
    // leaving 3 then 1; find moves the cursor to the row whose Name matches "A".
    RowSet some = GetTableInfo("tblSupplier", "SupplierID DESC", "Name <> ?", {"B"});
    ASSERT_EQ(some.count(), 2);
    EXPECT_EQ(some.value("SupplierID").toInt(), 3);
    EXPECT_TRUE(some.find("Name", "A"));
    EXPECT_EQ(some.value("SupplierID").toInt(), 1);
}

TEST_F(TableAccessTest, GetTableInfoReportsBadNamesAndReturnsAnUnopenedSet)
{
    struct Case
    {
        QString table, orderBy, where, report;
    };
    const Case cases[] = {{"tblNoSuch", "", "", "Invalid Table Name"},
                          {"tblSupplier", "NoColumn", "", "Invalid Column Name"},
                          {"tblSupplier", "Name; DROP TABLE tblUser", "", "Invalid Column Name"},
                          {"tblSupplier", "", "NoColumn = ?", "Invalid Column Name"}};
    for (const Case &c : cases) {
        // A bind is passed only when the where text has a placeholder.
        RowSet r = GetTableInfo(
            c.table, c.orderBy, c.where, c.where.isEmpty() ? QVariantList{} : QVariantList{1});
        EXPECT_FALSE(r.isOpen()) << c.table.toStdString();
    }
    ASSERT_EQ(errors().size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(errors()[i].description, cases[i].report) << i;
        EXPECT_EQ(errors()[i].line, 0);
    }
    // The order-by case carried a DROP; the table still being there shows it never ran.
    EXPECT_TRUE(Sql::isTable(gcnMain.db(), "tblUser"));
}

TEST_F(TableAccessTest, LookupListsAndCrews)
{
    run(gcnIndicator,
        "INSERT INTO tblIndicator (ParentID, ItemName, Show) VALUES "
        "(11, 'Ohio', 1), (11, 'Alaska', 1), (11, 'Hidden', 0)");
    // With false as the second argument only Show = 1 rows come back, sorted by name so Alaska
    // comes first; true returns the hidden row as well, and an unused parent gives an empty set.
    RowSet shown = GetIndicatorInfo(11, false, true);
    ASSERT_EQ(shown.count(), 2);
    EXPECT_EQ(shown.value("ItemName").toString(), "Alaska");
    EXPECT_EQ(GetIndicatorInfo(11, true, false).count(), 3);
    EXPECT_EQ(GetIndicatorInfo(-1, true, false).count(), 0);

    run(gcnIndicator,
        "INSERT INTO tblCrew (CrewNumber, Description) VALUES (10, 'Ten'), (2, 'Two')");
    RowSet crews = GetCrewInfo();
    ASSERT_EQ(crews.count(), 2);
    // The CrewNumber value is the number, spaces, then the description; sorting numerically puts 2
    // before 10.
    EXPECT_EQ(crews.value("CrewNumber").toString(), "2   Two") << "ordered by number, not text";
}

TEST_F(TableAccessTest, CrewOfAServiceLineByTable)
{
    run(gcnMain,
        "INSERT INTO tblWoServiceUsed (NServiceUsedID, ServiceUsedID, CrewID) VALUES (5, 9, 3)");
    run(gcnMain, "INSERT INTO tblWOServiceUsedHistory (ServiceUsedID, CrewID) VALUES (5, 7)");
    // The table name, matched regardless of case, picks the key column. In tblWoServiceUsed the
    // key is NServiceUsedID (5, not ServiceUsedID 9), giving crew 3; in the history table the key
    // is ServiceUsedID, giving crew 7. An unknown ID gives 0.
    EXPECT_EQ(GetCrewIDByService(5, "tblWoserviceUsed"), 3);
    EXPECT_EQ(GetCrewIDByService(5, "tblWOServiceUsedHistory"), 7);
    EXPECT_EQ(GetCrewIDByService(99, "tblWoserviceUsed"), 0);
}

TEST_F(TableAccessTest, UseTests)
{
    run(gcnMain, "INSERT INTO tblEquipment (EquipmentID, UnitNo, SupplierID) VALUES (1, 'U1', 7)");
    run(gcnMain, "INSERT INTO tblEmployee (EmployeeID, Lastname) VALUES ('E1', 'O''Neil')");
    // "N" compares as a number and "S" as text, in either case. Text matches ignore case and
    // handle the apostrophe, but a leading blank makes a different value.
    EXPECT_EQ(IsRecordUsed("tblEquipment", "SupplierID", "7", "N"), RowUse::Used);
    EXPECT_EQ(IsRecordUsed("tblEquipment", "SupplierID", "7", "n"), RowUse::Used);
    EXPECT_EQ(IsRecordUsed("tblEquipment", "SupplierID", "8", "N"), RowUse::Unused);
    EXPECT_EQ(IsRecordUsed("tblEmployee", "Lastname", "o'neil", "S"), RowUse::Used);
    EXPECT_EQ(IsRecordUsed("tblEmployee", "Lastname", " O'Neil", "S"), RowUse::Unused)
        << "values are not trimmed";
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(TableAccessTest, AUseTestThatCannotBeMadeRefusesTheDelete)
{
    // Each refusal files a report from "Genral Module": an unknown column, a value that is not a
    // plain number under "N", and an unknown type code.
    EXPECT_EQ(IsRecordUsed("tblEquipment", "NoColumn", "7", "N"), RowUse::Untested);
    EXPECT_EQ(IsRecordUsed("tblEquipment", "SupplierID", "7 OR 1=1", "N"), RowUse::Untested);
    EXPECT_EQ(IsRecordUsed("tblEquipment", "SupplierID", "7", "X"), RowUse::Untested);
    EXPECT_EQ(errors().size(), 3);
    for (const ErrorReport &r : errors())
        EXPECT_EQ(r.module, "Genral Module");
}

TEST_F(TableAccessTest, DuplicateKeys)
{
    run(gcnMain, "INSERT INTO tblEmployee (EmployeeID) VALUES ('ABC')");
    run(gcnMain, "INSERT INTO tblSupplier (SupplierID, Name) VALUES (4, 'S')");
    // A new key equal to the old one after trimming and ignoring case is Free without a lookup;
    // otherwise "abc " is trimmed and matches the stored ABC.
    EXPECT_EQ(IsDuplicate("tblEmployee", "EmployeeID", " abc ", "ABC", false), KeyTest::Free)
        << "unchanged key";
    EXPECT_EQ(IsDuplicate("tblEmployee", "EmployeeID", "XYZ", "abc ", false), KeyTest::Taken);
    EXPECT_EQ(IsDuplicate("tblEmployee", "EmployeeID", "XYZ", "ABD", false), KeyTest::Free);
    EXPECT_EQ(IsDuplicate("tblSupplier", "SupplierID", 1, "4", true), KeyTest::Taken);
    EXPECT_EQ(IsDuplicate("tblSupplier", "SupplierID", 1, "5", true), KeyTest::Free);
}

// Unit, serial and crew numbers have no unique index: a test that cannot be made must refuse the
// save, or a second row with the same number gets in.
TEST_F(TableAccessTest, ADuplicateTestThatCannotBeMadeRefusesTheSave)
{
    EXPECT_EQ(IsDuplicate("tblEquipment", "NoSuchColumn", "", "U1", false), KeyTest::Untested);
    EXPECT_EQ(IsDuplicate("tblCrew", "CrewNumber", "", "five", true), KeyTest::Untested)
        << "no whole number";
    // Once the connection is closed, the query cannot run, so the test reports Untested.
    gcnMain.close();
    EXPECT_EQ(IsDuplicate("tblEquipment", "UnitNo", "", "U1", false), KeyTest::Untested);
    EXPECT_EQ(errors().size(), 3);
    for (const ErrorReport &r : errors())
        EXPECT_EQ(r.procedure, "IsDuplicate");
}

TEST_F(TableAccessTest, RecordCountsAndCountries)
{
    run(gcnMain, "INSERT INTO tblSupplier (SupplierID, Name) VALUES (1, 'a'), (2, 'b')");
    // A blank where clause counts as none, so both rows are counted.
    EXPECT_EQ(GetRecordCount("tblSupplier", "   "), 2);
    EXPECT_EQ(GetRecordCount("tblSupplier", "Name = ?", {"B"}), 1);

    run(gcnIndicator,
        "INSERT INTO tblIndicator (ParentID, ItemName, Show) VALUES (1, 'Canada', 1)");
    // The country match is case-sensitive, and a quoted OR is matched as a plain name, not run.
    EXPECT_TRUE(ChkCountryExist("Canada"));
    EXPECT_FALSE(ChkCountryExist("CANADA"));
    EXPECT_FALSE(ChkCountryExist("Canada' OR '1'='1"));
    EXPECT_TRUE(isBlank("   "));
    EXPECT_FALSE(isBlank(" x "));
}
