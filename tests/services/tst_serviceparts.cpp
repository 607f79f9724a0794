/*
 * Tests a service's part list, both through the ServiceParts functions and through the parts grid
 * on the services screen. The fixture seeds a crew, a cost centre and library service 101 with two
 * of three stocked parts. Plain calls price, add, edit and remove parts by Services::Target, a
 * library service or a unit's copy. The screen tests open frmServices on service 101. They drive
 * the part picker, and the part editor it opens, through nested zero-delay timers. They check that
 * each grid edit is written to tblServicesPart at once and that Cancel puts the rows back.
 */
#include "admin/userrights.h"
#include "kit/datagrid.h"
#include "masterdata/screentestsupport.h"
#include "parts/partselection.h"
#include "services/frmservices.h"
#include "services/serviceparts.h"
#include "support/testdataroot.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

using namespace ScreenTest;

namespace {

// Library service 101 (labour cost 50.00) needs 2 x P1 at 4.10 and 1 x O'X at 0.333; P3 is in
// stock but not on it. Unit's copy 7 needs nothing yet.
class ServicePartsTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // All rights are granted so the part buttons are live; TearDown grants them again because
        // one test clears SerMod.
        gUserRights.setAll(true);
        exec(gcnIndicator,
             "INSERT INTO tblCrew (CrewID, CrewNumber, Description) VALUES (3, 30, 'Yard')");
        exec(gcnIndicator,
             "INSERT INTO tblCostCenter (CostCenterID, Description) VALUES (4, 'Fleet')");
        exec(gcnMain,
             "INSERT INTO tblServices (ServiceID, Name, JobNo, CrewID, CostCenterID, EInterval, "
             "Period, "
             "RenewalOn, LaborEstimate, CostEstimate) VALUES (101, 'Oil change', 1, 3, 4, 1, 'D', "
             "'W', 2.5, 50)");
        exec(gcnMain, "INSERT INTO tblSupplier (SupplierID, Name) VALUES (7, 'Acme')");
        for (const auto &[id, description, price] : {std::tuple{"P1", "Belt", 4.1},
                                                     std::tuple{"O'X", "Quote", 0.333},
                                                     std::tuple{"P3", "Hose", 12.0}})
            exec(gcnMain,
                 "INSERT INTO tblPart (PartID, Description, Price, SupplierID, Inactive) VALUES "
                 "(?, ?, ?, 7, 0)",
                 {id, description, price});
        // Here the apostrophe is doubled inside the SQL literal, and the O'X row carries supplier
        // 0.
        exec(gcnMain,
             "INSERT INTO tblServicesPart (ServiceID, PartID, QuantityRequired, Price, SupplierID) "
             "VALUES (101, 'P1', 2, 4.1, 7), (101, 'O''X', 1, 0.333, 0)");
    }
    void TearDown() override
    {
        gUserRights.setAll(true);
        DatabaseTest::TearDown();
    }
    // One "a|b|c|d|e" string per row, in a fixed order, so the rows before and after an edit
    // compare as lists.
    static QStringList serviceParts()
    {
        return rows(
            gcnMain,
            "SELECT ServiceID, PartID, QuantityRequired, Price, SupplierID FROM tblServicesPart "
            "ORDER BY ServiceID, PartID");
    }
    static std::unique_ptr<frmServices> open(qint32 id)
    {
        // false opens the library form rather than a unit's copy; "B" shows the service in browse
        // mode.
        auto screen = std::make_unique<frmServices>(false);
        screen->LoadService("B", id);
        screen->show();
        return screen;
    }
    static QString label(QWidget *screen, const char *name)
    {
        return child<QLabel>(screen, name)->text();
    }
};

TEST_F(ServicePartsTest, CostsListsAndTheExclusionList)
{
    // Library service 101, the first field being false for a library service.
    const Services::Target library{false, 101, 0};
    EXPECT_EQ(ServiceParts::partCost(library).valueOr(-1), 8.53)
        << "2 x 4.10 + 1 x 0.333, to cents";
    // Unit copy 7 has no parts yet, so its part cost is zero rather than a failure.
    EXPECT_EQ(ServiceParts::partCost(Services::Target{true, 7, 0}).valueOr(-1), 0.0);
    // Each id is single-quoted and an embedded quote is doubled, so O'X becomes 'O''X'.
    EXPECT_EQ(ServiceParts::exclusionList({"P1", "O'X"}), "'P1', 'O''X'");
    EXPECT_EQ(parseExclusionList(ServiceParts::exclusionList({"P1", "O'X"})).valueOr({}),
              QStringList({"P1", "O'X"}));

    const Services::Target copy{true, 7, 0};
    // Adds P3 at 2.5 and O'X, then edits P3 to 3 at 11.5 and removes O'X, leaving exactly one row.
    ASSERT_TRUE(ServiceParts::addParts(copy, {{"P3", 2.5, 12, 7}, {"O'X", 1, 0, 0}}).ok());
    ASSERT_TRUE(ServiceParts::savePartRow(copy, "P3", 3, 11.5).ok());
    ASSERT_TRUE(ServiceParts::removePart(copy, "O'X").ok());
    EXPECT_EQ(rows(gcnMain,
                   "SELECT ServiceUsedID, PartID, QuantityRequired, Price, SupplierID FROM "
                   "tblServiceUsedPart"),
              QStringList({"7|P3|3|11.5|7"}));
    // The copy's writes land in tblServiceUsedPart; the library's two rows are untouched.
    EXPECT_EQ(serviceParts().size(), 2) << "the library's parts are another table";
}

TEST_F(ServicePartsTest, AddEditRemoveAreWrittenAtOnceAndRevertRestoresThem)
{
    const QStringList before = serviceParts();
    auto screen = open(101);
    QWidget *s = screen.get();
    auto *grid = child<DataGrid>(s, "grdPartUsed");
    ASSERT_EQ(grid->rowCount(), 2);
    // Part cost 8.53 plus labour cost 50.00 gives the total of $58.53.
    EXPECT_EQ(label(s, "txtPartCost"), QStringLiteral("$8.53"));
    EXPECT_EQ(label(s, "txtTotalCost"), QStringLiteral("$58.53"));
    // Rows are sorted by part number, so row 0 is O'X; its 0.333 shows as $0.33.
    EXPECT_EQ(grid->cellText(0, grid->columnIndex("Price")), QStringLiteral("$0.33"));

    // The picker leaves out what the service holds, whatever quotes a number has, and its Add
    // New joins the screen's transaction.
    QTimer::singleShot(0, [] {
        auto *picker = QApplication::activeModalWidget();
        auto *pick = child<DataGrid>(picker, "grdPart");
        // Only P3 is offered, because P1 and O'X are already on the service.
        ASSERT_EQ(pick->rowCount(), 1);
        EXPECT_EQ(pick->cellValue(0, pick->columnIndex("Part Number")).toString(), "P3");
        QTimer::singleShot(0, [] {
            auto *part = QApplication::activeModalWidget();
            // A new part typed in the part editor; after Cancel no such part is left, so the
            // editor wrote inside the screen's transaction.
            QTest::keyClicks(field(part, "txtPartID"), "n1");
            retype(part, "txtDescription", "New");
            press(part, "cmdUpdate");
            part->close();
        });
        press(picker, "cmdAdd");
        // The part just added appears as a second row that can be selected.
        ASSERT_EQ(pick->rowCount(), 2);
        pick->setCellValue(1, pick->columnIndex("Select"), true);
        pick->setCellValue(1, pick->columnIndex("Qty Req"), 2.5);
        press(picker, "cmdSelect");
    });
    press(s, "cmdAddPart");
    // Adding parts to a library service first shows this note.
    EXPECT_EQ(prompts().texts().value(0),
              "Note: You should not add equipment specific parts to the master service list.");
    // Adding a part puts the screen in modify mode, so Cancel can undo it.
    EXPECT_EQ(screen->machine().mode(), RecordMode::Modify);
    EXPECT_TRUE(serviceParts().contains("101|P3|2.5|12|7"));
    ASSERT_EQ(grid->rowCount(), 3);
    // 8.53 plus 2.5 x 12.00 gives $38.53.
    EXPECT_EQ(label(s, "txtPartCost"), QStringLiteral("$38.53"));

    const int p1 = 1; // by part number: O'X, P1, P3
    ASSERT_EQ(grid->cellValue(p1, 0).toString(), "P1");
    // Setting a quantity equal to the current one still leaves the row stored.
    grid->setCellValue(p1, grid->columnIndex("Qty Req"), 2.0);
    EXPECT_TRUE(serviceParts().contains("101|P1|2|4.1|7")) << "the same quantity again";
    grid->setCellValue(p1, grid->columnIndex("Price"), 5.0);
    EXPECT_TRUE(serviceParts().contains("101|P1|2|5|7"));
    // 2 x 5.00 for P1 plus 0.333 for O'X plus 30.00 for P3 gives 40.333, shown as $40.33; with
    // labour, $90.33.
    EXPECT_EQ(label(s, "txtPartCost"), QStringLiteral("$40.33"));
    EXPECT_EQ(label(s, "txtTotalCost"), QStringLiteral("$90.33"));
    grid->selectRow(0);
    // The removal asks for confirmation; Yes lets row 0, O'X, go.
    prompts().queueAnswer(Prompter::Answer::Yes);
    press(s, "cmdRemove");
    EXPECT_EQ(grid->rowCount(), 2);
    screenshot(s, "service-parts");

    press(s, "cmdCancel");
    // Cancel rolls back the add, both edits and the removal.
    EXPECT_EQ(serviceParts(), before);
    EXPECT_EQ(rows(gcnMain, "SELECT COUNT(*) FROM tblPart WHERE PartID = 'N1'"), QStringList{"0"});
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(label(s, "txtPartCost"), QStringLiteral("$8.53"));
}

TEST_F(ServicePartsTest, ReadOnlyWithoutTheRightAndANewServiceIsSavedFirst)
{
    gUserRights.SerMod = false;
    {
        auto screen = open(101);
        EXPECT_FALSE(enabled(screen.get(), "cmdAddPart"));
        EXPECT_FALSE(enabled(screen.get(), "cmdRemove"));
        auto *grid = child<DataGrid>(screen.get(), "grdPartUsed");
        EXPECT_EQ(grid->columnEditor(grid->columnIndex("Qty Req")), DataGrid::Editor::None);
    }
    gUserRights.SerMod = true;
    auto screen = std::make_unique<frmServices>(false);
    // "A" with id 0 opens an unsaved new service.
    screen->LoadService("A", 0);
    screen->show();
    prompts().queueAnswer(Prompter::Answer::Ok); // the note about equipment-specific parts
    // The first answer acknowledges the note; No refuses to save, so no picker opens and the mode
    // stays Add.
    prompts().queueAnswer(Prompter::Answer::No);
    press(screen.get(), "cmdAddPart");
    EXPECT_EQ(prompts().texts().last(), "Record must be saved. Do you want to save it.");
    EXPECT_EQ(screen->machine().mode(), RecordMode::Add);
    prompts().queueAnswer(Prompter::Answer::Ok);
    // Yes asks for a save, but the blank name fails validation.
    prompts().queueAnswer(Prompter::Answer::Yes);
    press(screen.get(), "cmdAddPart");
    EXPECT_EQ(prompts().texts().last(), "Name should not be blank")
        << "a refused save opens no picker";
    EXPECT_EQ(screen->machine().mode(), RecordMode::Add);
}

} // namespace
