/*
 * Exercises clsSupplier_Manager: a full add, modify and delete round trip, refused saves, moving a
 * new supplier to a free number when its own is taken, and the CanDeleteSupplier check. supplier()
 * fills every field, giving State as a numeric text. save() passes a copy, so the test's own
 * record never changes. The one test that needs to see the renumbered ID calls
 * m_manager.SaveRecord on its own variable instead.
 */
#include "records/clssuppliermanager.h"
#include "records/managersupport.h"
#include "recordtestsupport.h"

using namespace RecordTest;

namespace {
// State is given as the text "12", and the round trip expects it back as the integer 12.
clsSupplier supplier(qint32 id)
{
    clsSupplier s;
    s.setPrSupplierID(id);
    s.setPrName("O'Reilly Parts");
    s.setPrTax("7%");
    s.setPrTerms("Net 30");
    s.setPrCreditLimit(2500.75);
    s.setPrEmail("sales@example.com");
    s.setPrWebSite("example.com");
    s.setPrAddress("1 King's Rd");
    s.setPrAddress2("Unit 2");
    s.setPrCity("Springfield");
    s.setPrState("12");
    s.setPrZip("12345");
    s.setPrPhone("555-0100");
    s.setPrFax("555-0101");
    s.setPrAtten("Pat");
    s.setPrLicenseNo("L-1");
    s.setPrContactName("Lee");
    s.setPrNotes("ships 'fast'");
    return s;
}
} // namespace

class SupplierTest : public DatabaseTest
{
protected:
    // Saves a copy: a new supplier's copy may take another number.
    bool save(clsSupplier record, const char *mode) { return m_manager.SaveRecord(record, mode); }
    clsSupplier_Manager m_manager;
};

TEST_F(SupplierTest, RoundTrip)
{
    ASSERT_TRUE(save(supplier(3), "A"));
    // Existing comment covers this line.
    RowSet row = GetTableInfo("tblSupplier", "SupplierID");
    ASSERT_EQ(row.count(), 1);
    const struct
    {
        const char *column;
        QVariant value;
    } expected[] = {{"SupplierID", 3},
                    {"Name", "O'Reilly Parts"},
                    {"Tax", "7%"},
                    {"Terms", "Net 30"},
                    {"CreditLimit", 2500.75},
                    {"Email", "sales@example.com"},
                    {"WebSite", "example.com"},
                    {"Address", "1 King's Rd"},
                    {"Address2", "Unit 2"},
                    {"City", "Springfield"},
                    {"State", 12},
                    {"Zip", "12345"},
                    {"Phone", "555-0100"},
                    {"Fax", "555-0101"},
                    {"Atten", "Pat"},
                    {"LicenseNo", "L-1"},
                    {"ContactName", "Lee"},
                    {"Notes", "ships 'fast'"}};
    // QVariant equality compares type as well as value, so numeric columns must come back as
    // numbers.
    for (const auto &e : expected)
        EXPECT_EQ(row.value(e.column), e.value) << e.column;

    clsSupplier changed = supplier(3);
    changed.setPrName("Renamed's");
    // The text "0" is stored as the integer 0.
    changed.setPrState("0");
    changed.setPrCreditLimit(10.5);
    ASSERT_TRUE(m_manager.SaveRecord(changed, "M"));
    row = GetTableInfo("tblSupplier");
    EXPECT_EQ(row.value("Name").toString(), "Renamed's");
    EXPECT_EQ(row.value("State"), QVariant(0));
    EXPECT_DOUBLE_EQ(row.value("CreditLimit").toDouble(), 10.5);

    // Deletes by supplier ID.
    ASSERT_TRUE(m_manager.DeleteRecord(3));
    EXPECT_EQ(count(gcnMain, "tblSupplier"), 0);
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(SupplierTest, RefusedSavesWriteNothing)
{
    ASSERT_TRUE(save(supplier(3), "A"));
    clsSupplier badState = supplier(4);
    // An empty State is not a number, so the add is refused with kTypeMismatch.
    badState.setPrState("");
    const struct
    {
        const char *what;
        clsSupplier record;
        const char *mode;
        int number;
    } cases[] = {{"state not a number", badState, "A", ManagerSupport::kTypeMismatch},
                 {"no such supplier", supplier(9), "M", ManagerSupport::kRecordNotFound}};
    for (const auto &c : cases) {
        // Counts the reports made so far, so each case checks only what it added.
        const qsizetype reported = errors().size();
        prompts().clear();
        EXPECT_FALSE(save(c.record, c.mode)) << c.what;
        // A row gone is told in plain words; the others are reported.
        if (c.number == ManagerSupport::kRecordNotFound) {
            EXPECT_EQ(errors().size(), reported) << c.what;
            EXPECT_EQ(prompts().texts(),
                      QStringList{"The record no longer exists; it may have been deleted."})
                << c.what;
            continue;
        }
        EXPECT_EQ(errors().last().number, c.number) << c.what;
        EXPECT_EQ(errors().last().module, "Class Supplier manager") << c.what;
    }
    // Only supplier 3 remains, so the refused add stored nothing.
    EXPECT_EQ(count(gcnMain, "tblSupplier"), 1);
    prompts().clear();
    // Deleting a supplier that does not exist gives the prompt, not an error report.
    EXPECT_FALSE(m_manager.DeleteRecord(9));
    EXPECT_EQ(prompts().texts(),
              QStringList{"The record no longer exists; it may have been deleted."});
}

// The number a new supplier was given (the largest plus one) was taken by another workstation's
// save meanwhile: the supplier takes the next free number.
TEST_F(SupplierTest, ANumberTakenMeanwhileGivesTheNextFreeOne)
{
    ASSERT_TRUE(save(supplier(3), "A"));
    // Supplier 7 plays the other workstation's save.
    exec(gcnMain, "INSERT INTO tblSupplier (SupplierID, Name) VALUES (7, 'other')");
    clsSupplier late = supplier(3);
    // ID 3 is taken, so the supplier moves to 8, one past the largest stored number, 7.
    ASSERT_TRUE(m_manager.SaveRecord(late, "A"));
    EXPECT_EQ(late.prSupplierID(), 8);
    EXPECT_EQ(count(gcnMain, "tblSupplier"), 3);
    EXPECT_EQ(value(gcnMain, "SELECT Name FROM tblSupplier WHERE SupplierID = 8").toString(),
              "O'Reilly Parts");
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(SupplierTest, OnlyUnitsAndPartsRefuseTheDelete)
{
    const struct
    {
        const char *fixture;
        const char *place;
    } cases[] = {
        {"INSERT INTO tblPart (PartID, SupplierID) VALUES ('P', 3)", "Part"},
        {"INSERT INTO tblEquipment (EquipmentID, SupplierID) VALUES (1, 3)", "Equipment"},
        {"INSERT INTO tblWoPartUsed (PartID, SupplierID) VALUES ('P', 3)", ""},
        {"INSERT INTO tblEquipmentPart (PartID, SupplierID) VALUES ('P', 3)", ""},
    };
    // Part and equipment rows block the delete, while work-order part rows and equipment part rows
    // do not.
    for (const auto &c : cases) {
        exec(gcnMain, c.fixture);
        EXPECT_EQ(m_manager.CanDeleteSupplier(3), c.place) << c.fixture;
        for (const char *table : {"tblPart", "tblEquipment", "tblWoPartUsed", "tblEquipmentPart"})
            exec(gcnMain, QStringLiteral("DELETE FROM %1").arg(table));
    }
    exec(gcnMain, "INSERT INTO tblPart (PartID, SupplierID) VALUES ('P', 3)");
    exec(gcnMain, "INSERT INTO tblEquipment (EquipmentID, SupplierID) VALUES (1, 3)");
    // With both a part and a unit present, "Equipment" is named, so units are checked first.
    EXPECT_EQ(m_manager.CanDeleteSupplier(3), "Equipment");
}
