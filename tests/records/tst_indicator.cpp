/*
 * Tests lookup items, the indicator-database rows that other tables refer to by id. It covers
 * adding, changing and deleting them through clsIndicatorManager, and the checks that decide
 * whether an item may be deleted. addItem saves a visible item under a given parent and returns
 * the id the save assigned. CanDeleteIndicator answers with the name of a place that uses the
 * item, an empty string when nothing does, or no value when a check fails. The tests create one
 * use at a time in the main and indicator databases so that each place is seen being named.
 */
#include "core/transaction.h"
#include "records/clsindicatormanager.h"
#include "recordtestsupport.h"

using namespace RecordTest;

using IndicatorTest = DatabaseTest;

namespace {
// Used only as the parent ids of the items these tests add.
constexpr qint32 kEquipmentTypeList = 4;
constexpr qint32 kLeaseCompanyList = 6;

qint32 addItem(qint32 parent, const QString &name)
{
    clsIndicator item;
    item.setParentID(parent);
    item.setItemName(name);
    item.setShow(1);
    item.setFSize(0);
    // ASSERT cannot be used in a function that returns a value, so a failed save is only flagged
    // and the test goes on.
    EXPECT_TRUE(clsIndicatorManager().SaveRecord(item, "A"));
    // The save writes the new id back into the record, and that id is returned.
    return item.ItemID();
}
} // namespace

TEST_F(IndicatorTest, ItemRoundTrip)
{
    clsIndicator item;
    // Whatever size is set, the item reads back 0.
    item.setFSize(12);
    EXPECT_EQ(item.FSize(), 0);

    const qint32 id = addItem(kLeaseCompanyList, "O'Neil Leasing");
    // Newly added items are numbered above 17.
    ASSERT_GT(id, 17);
    // With the second argument false, only items whose Show is set are listed.
    RowSet rows = GetIndicatorInfo(kLeaseCompanyList, false, true);
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.value("ItemName").toString(), "O'Neil Leasing");
    EXPECT_EQ(rows.value("Show").toInt(), 1);
    EXPECT_EQ(rows.value("FSize").toInt(), 0);

    item.setItemID(id);
    item.setParentID(kLeaseCompanyList);
    item.setItemName("Acme 'Lease'");
    item.setShow(0);
    ASSERT_TRUE(clsIndicatorManager().SaveRecord(item, "M"));
    // Show 0 drops the item from the visible list, while the list asked for with true still
    // returns it under its new name.
    EXPECT_EQ(GetIndicatorInfo(kLeaseCompanyList, false, true).count(), 0);
    EXPECT_EQ(GetIndicatorInfo(kLeaseCompanyList, true, true).value("ItemName").toString(),
              "Acme 'Lease'");

    ASSERT_TRUE(clsIndicatorManager().DeleteRecord(id));
    EXPECT_EQ(GetIndicatorInfo(kLeaseCompanyList, true, true).count(), 0);
    EXPECT_TRUE(errors().isEmpty());

    // Gone rows are a failure, told in plain words; the item survives a rollback of the data
    // transaction.
    EXPECT_FALSE(clsIndicatorManager().DeleteRecord(id));
    // Both refusals only prompt, so there are two identical prompt texts and no logged error.
    EXPECT_FALSE(clsIndicatorManager().SaveRecord(item, "M"));
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(prompts().texts(),
              QStringList(2, "The record no longer exists; it may have been deleted."));
    {
        TransactionScope edit;
        addItem(kLeaseCompanyList, "Kept");
    }
    // The single item counted here is Kept, because the earlier item was deleted above.
    EXPECT_EQ(GetIndicatorInfo(kLeaseCompanyList, true, true).count(), 1);
}

TEST_F(IndicatorTest, AnItemWithItemsUnderItIsRefusedEvenWhenUnused)
{
    // Adds a type under the equipment-type list and a make under that type.
    const qint32 type = addItem(kEquipmentTypeList, "Mower");
    const qint32 make = addItem(type, "Deere");
    clsIndicatorManager manager;
    // CanDeleteParent gives true for the type, which has the make under it, and false for the
    // make, which has nothing under it. CanDeleteIndicator refuses the type and names Model/State,
    // although nothing else uses it.
    EXPECT_EQ(manager.CanDeleteParent(type), true);
    EXPECT_EQ(manager.CanDeleteParent(make), false);
    EXPECT_EQ(manager.CanDeleteIndicator(type), "Model/State");
    EXPECT_EQ(manager.CanDeleteIndicator(make), "");
}

// One row per lookup column: a unit, employee, part, site or supplier that holds the item's id
// in that column, and the place the refusal names.
TEST_F(IndicatorTest, EveryLookupColumnRefusesTheDelete)
{
    // Each case names a table, the column in it that holds lookup ids, and the place the refusal
    // must name.
    struct Case
    {
        const char *table;
        const char *column;
        const char *place;
    };
    const Case cases[] = {
        {"tblEmployee", "Country", "Employee"},
        {"tblEmployee", "EmpPosition", "Employee"},
        {"tblEmployee", "State", "Employee"},
        {"tblEquipment", "EquipmentType", "Equipment"},
        {"tblEquipment", "EquipmentMake", "Equipment"},
        {"tblEquipment", "EquipmentModel", "Equipment"},
        {"tblEquipment", "VehicleFuelType", "Equipment(Vehicle Info)"},
        {"tblEquipment", "EngineFuelType", "Equipment(Engine Info)"},
        {"tblEquipment", "EngineMake", "Equipment(Engine Info)"},
        {"tblEquipment", "EngineModel", "Equipment(Engine Info)"},
        {"tblEquipment", "LeaseCompany", "Equipment(Lease)"},
        {"tblEquipment", "ManufactureID", "Equipment(Purchase)"},
        {"tblEquipment", "StateLicensed", "Equipment(Vehicle Info)"},
        {"tblEquipment", "Body", "Equipment(Vehicle Info)"},
        {"tblEquipment", "Chassis", "Equipment(Vehicle Info)"},
        {"tblEquipment", "VehicleEngineType", "Equipment(Vehicle Info)"},
        {"tblEquipment", "Trans", "Equipment(Vehicle Info)"},
        {"tblPart", "PartCategoryID", "Part"},
        {"tblSupplier", "State", "Supplier"},
        {"tblSite", "StateID", "Site"},
    };
    const qint32 item = addItem(kLeaseCompanyList, "Item");
    const QString itemText = QString::number(item);
    clsIndicatorManager manager;
    for (const Case &c : cases) {
        const QString table = QLatin1String(c.table);
        // tblSite is in the indicator database; all the other tables are in the main one.
        const Connection &conn = table == "tblSite" ? gcnIndicator : gcnMain;
        // Only the table's key, set to 1, and the tested column are written, so the item's id
        // appears in that one column.
        const QString key = table == "tblEquipment"  ? "EquipmentID"
                            : table == "tblEmployee" ? "EmployeeID"
                            : table == "tblPart"     ? "PartID"
                            : table == "tblSupplier" ? "SupplierID"
                                                     : "SiteID";
        // StateLicensed is a text column holding the digits of the id.
        const QVariant held =
            QLatin1String(c.column) == "StateLicensed" ? QVariant(itemText) : QVariant(item);
        exec(conn,
             QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (1, ?)").arg(table, key, c.column),
             {held});
        EXPECT_EQ(manager.CanDeleteIndicator(item), c.place) << c.column;
        // Emptying the table before the next case makes each case the only use, so the place named
        // comes from that column alone.
        exec(conn, QStringLiteral("DELETE FROM %1").arg(table));
    }
    // With every table emptied, the item is free to delete again.
    EXPECT_EQ(manager.CanDeleteIndicator(item), "");
    EXPECT_TRUE(errors().isEmpty());
}

// Crew ids are not lookup items: an item whose number happens to equal a crew's id in use is
// free to go.
TEST_F(IndicatorTest, CrewColumnsDoNotHoldLookupItems)
{
    const qint32 item = addItem(kLeaseCompanyList, "Item");
    exec(gcnMain, "INSERT INTO tblServices (ServiceID, CrewID) VALUES (1, ?)", {item});
    exec(gcnMain, "INSERT INTO tblEmployee (EmployeeID, Crew) VALUES ('E', ?)", {item});
    exec(gcnMain, "INSERT INTO tblEquipment (EquipmentID, CrewID) VALUES (1, ?)", {item});
    EXPECT_EQ(clsIndicatorManager().CanDeleteIndicator(item), "");
}

TEST_F(IndicatorTest, AFailedTestRefusesTheDelete)
{
    const qint32 item = addItem(kLeaseCompanyList, "Item");
    gcnIndicator.close();
    // With the indicator connection closed, both checks fail with no value and two errors are
    // logged, the first under clsFuelTypeManager and CanDeleteParent.
    EXPECT_EQ(clsIndicatorManager().CanDeleteParent(item), std::nullopt);
    EXPECT_EQ(clsIndicatorManager().CanDeleteIndicator(item), std::nullopt) << "no place named";
    ASSERT_EQ(errors().size(), 2);
    EXPECT_EQ(errors()[0].module, "clsFuelTypeManager");
    EXPECT_EQ(errors()[0].procedure, "CanDeleteParent");

    // With the indicator connection back and the main one closed, the check still fails with no
    // value, so it needs both connections.
    reopenConnections();
    gcnMain.close();
    EXPECT_EQ(clsIndicatorManager().CanDeleteIndicator(item), std::nullopt);
}

// A state added to a site from a screen opened over the data transaction is a use the delete
// must see.
TEST_F(IndicatorTest, TheSiteTestSeesSitesAddedDuringADataTransaction)
{
    const qint32 state = addItem(kLeaseCompanyList, "State");
    TransactionScope edit;
    ASSERT_TRUE(edit.started().ok());
    EXPECT_EQ(GetRecordCount("tblSite"), 0); // the data connection's view begins here
    // The site is added through the indicator connection after the data transaction began, and the
    // check must still find it and name Site.
    exec(gcnIndicator, "INSERT INTO tblSite (SiteName, StateID) VALUES ('North', ?)", {state});
    EXPECT_EQ(clsIndicatorManager().CanDeleteIndicator(state), "Site");
    EXPECT_TRUE(errors().isEmpty());
}
