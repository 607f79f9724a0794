/*
 * Drives the finder dialogs the way a user would: frmQuickFind for units and suppliers,
 * frmPartQuickFind with its category filter, frmItemList for ticking rows in a pick list, and
 * frmAssignCrew for changing a unit's crew. FinderScreens seeds four units and one crew with all
 * user rights granted. TearDown removes any add-entry hook and restores the rights, so each test
 * starts from the same state. Tests type into named child widgets, press buttons by object name,
 * and read the grid back through listed and selectedUnit. Prompts and errors collect the messages
 * the dialogs show, and check-box choices are read back through GetOption.
 */
#include "admin/userrights.h"
#include "core/options.h"
#include "finderfixture.h"
#include "finders/frmassigncrew.h"
#include "finders/frmitemlist.h"
#include "finders/frmpartquickfind.h"
#include "finders/frmquickfind.h"
#include "kit/datagrid.h"
#include "masterdata/screentestsupport.h"
#include "records/managersupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>

using namespace ScreenTest;

namespace {

class FinderScreens : public FinderTest
{
protected:
    // Unit 1 ("100") has crew 7, units 2 ("123") and 4 ("TR-9") have no crew, and unit 3 ("12") is
    // inactive; the expected lists and selections below depend on these rows.
    void SetUp() override
    {
        FinderTest::SetUp();
        gUserRights.setAll(true);
        m_north = crew(7, "North");
        unit(1, "100", "Loader", m_north);
        unit(2, "123", "Truck");
        unit(3, "12", "Crane", 0, "1");
        unit(4, "TR-9", "Tractor");
    }
    void TearDown() override
    {
        // Removes any add hook a test installed, so later tests again see Add disabled.
        setQuickFindAddEntry("tblEquipment", {});
        gUserRights.setAll(true);
        FinderTest::TearDown();
    }
    // displayId, when given, selects that unit's row as the form opens.
    std::unique_ptr<frmQuickFind> units(const QString &displayId = {})
    {
        auto form = std::make_unique<frmQuickFind>();
        form->ShowQuickFindMain({"tblEquipment", "Unit No", "UnitNo", {}, false, displayId});
        form->show();
        return form;
    }
    static QString selectedUnit(frmQuickFind *form)
    {
        auto *grid = child<DataGrid>(form, "grdDisplay");
        // Empty when the grid has no selection, so a search that finds nothing reads as "".
        const int row = grid->selectionModel()->hasSelection() ? grid->focusedRow() : -1;
        return row < 0 ? QString() : grid->cellValue(row, grid->columnIndex("Unit No")).toString();
    }
    static QStringList listed(QWidget *form, const char *gridName, const QString &column)
    {
        auto *grid = child<DataGrid>(form, gridName);
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << grid->cellValue(r, grid->columnIndex(column)).toString();
        return out;
    }
    qint64 m_north = 0;
};

TEST_F(FinderScreens, TypingSelectsByUnitThenByNameInAutoModeOnly)
{
    // Opening on id 2 selects "123"; the inactive "12" is not listed.
    auto form = units("2");
    EXPECT_EQ(form->windowTitle(), "Quick Find-Equipment");
    screenshot(form.get(), "quickfind-units");
    EXPECT_EQ(selectedUnit(form.get()), "123") << "opens on the display id";
    EXPECT_EQ(listed(form.get(), "grdDisplay", "Unit No"), QStringList({"100", "123", "TR-9"}));
    struct Step
    {
        const char *typed;
        const char *selected;
    } autoSteps[] = {{"12", "123"}, {"", "123"}, {"tra", "TR-9"}, {"Tru", "123"}, {"zz", ""}};
    // In Auto mode "12" finds 123 by unit number, and clearing the box keeps that selection. "tra"
    // and "Tru" start no unit number, so Tractor (TR-9) and Truck (123) are found by name, and
    // "zz" finds nothing and clears the selection.
    QLineEdit *box = field(form.get(), "txtSearchText");
    for (const Step &s : autoSteps) {
        box->setText(s.typed);
        EXPECT_EQ(selectedUnit(form.get()), s.selected) << s.typed;
    }
    // With nothing selected after "zz", Select leaves the form open.
    press(form.get(), "cmdSelect");
    EXPECT_TRUE(form->isVisible()) << "Select without a found row does nothing";

    // optOption_1 switches to Manual mode, which searches only the field chosen in cboFieldNames,
    // with no fallback to the name.
    QTest::mouseClick(child<QRadioButton>(form.get(), "optOption_1"), Qt::LeftButton);
    ASSERT_TRUE(shown(form.get(), "cboFieldNames"));
    EXPECT_EQ(child<QComboBox>(form.get(), "cboFieldNames")->currentText(), "Unit No");
    EXPECT_EQ(child<QComboBox>(form.get(), "cboFieldNames")->findText("EquipmentID"), -1)
        << "the first field row is not offered";
    retype(form.get(), "txtSearchText2", "Tru");
    EXPECT_EQ(selectedUnit(form.get()), "") << "no fallback in Manual mode";
    // "10" starts unit 100, whose key is 1; Return chooses it and closes the form.
    retype(form.get(), "txtSearchText2", "10");
    QTest::keyClick(field(form.get(), "txtSearchText2"), Qt::Key_Return);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->chosenKey(), "1");
}

// A search after the user sorted the list finds the first row as the list now shows it.
TEST_F(FinderScreens, TypingAfterASortFindsTheFirstRowShown)
{
    auto form = units();
    QLineEdit *box = field(form.get(), "txtSearchText");
    // Before any sort, "1" first matches "100".
    box->setText("1");
    EXPECT_EQ(selectedUnit(form.get()), "100");
    auto *grid = child<DataGrid>(form.get(), "grdDisplay");
    QHeaderView *header = grid->horizontalHeader();
    const QPoint unitNo(header->sectionViewportPosition(grid->columnIndex("Unit No")) + 5, 5);
    // A click on the Unit No header sorts that column, which puts TR-9 first, so "tr" must find
    // the first row as it is now shown.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, unitNo);
    ASSERT_EQ(listed(form.get(), "grdDisplay", "Unit No"), QStringList({"TR-9", "100", "123"}))
        << "unit numbers sort as numbers";
    box->setText("tr");
    EXPECT_EQ(selectedUnit(form.get()), "TR-9");
}

TEST_F(FinderScreens, ShowInactiveIsKeptPerMachine)
{
    auto form = units();
    auto *box = child<QCheckBox>(form.get(), "chkInactive");
    EXPECT_FALSE(box->isChecked());
    // Ticking the box stores "1" in the EquipmentInactive option and reloads the list with unit
    // "12".
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(GetOption(OptionKey::EquipmentInactive, true), "1");
    EXPECT_EQ(listed(form.get(), "grdDisplay", "Unit No"),
              QStringList({"100", "12", "123", "TR-9"}));
    form->reject();

    // A new form reads the stored option, so the box starts ticked and display id 3 can select the
    // inactive "12".
    auto again = units("3");
    EXPECT_TRUE(child<QCheckBox>(again.get(), "chkInactive")->isChecked());
    EXPECT_EQ(selectedUnit(again.get()), "12");
    auto *grid = child<DataGrid>(again.get(), "grdDisplay");
    EXPECT_EQ(grid->columnEditor(grid->columnIndex("Inactive")), DataGrid::Editor::CheckDisplay);
    EXPECT_FALSE(grid->isColumnVisible(0)) << "the key is hidden";

    auto fromWorkOrder = std::make_unique<frmQuickFind>();
    // Keys 1 and 3 leave out "100" and "12", and with the flag set both the inactive box and Add
    // are hidden.
    fromWorkOrder->ShowQuickFindMain({"tblEquipment", "Unit No", "UnitNo", {1, 3}, true, {}});
    EXPECT_EQ(listed(fromWorkOrder.get(), "grdDisplay", "Unit No"), QStringList({"123", "TR-9"}));
    EXPECT_FALSE(shown(fromWorkOrder.get(), "chkInactive"));
    EXPECT_FALSE(shown(fromWorkOrder.get(), "cmdAdd"));
}

TEST_F(FinderScreens, AddNewNeedsItsEntryAndTheRight)
{
    // With no add entry for the table, Add is disabled.
    EXPECT_FALSE(enabled(units().get(), "cmdAdd")) << "no record screen installed";
    int opened = 0;
    setQuickFindAddEntry("tblEquipment", [&] { ++opened; });
    // With the entry installed but EqAdd off, Add shows the no-rights prompt and the form stays
    // open.
    gUserRights.EqAdd = false;
    auto form = units();
    press(form.get(), "cmdAdd");
    EXPECT_EQ(prompts().texts(), QStringList({kNoActionRightsMessage}));
    EXPECT_TRUE(form->isVisible());
    gUserRights.EqAdd = true;
    // With the right, Add closes the form and sets addRequested, with no key chosen.
    press(form.get(), "cmdAdd");
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->addRequested());
    EXPECT_EQ(form->chosenKey(), "");
}

TEST_F(FinderScreens, MissingFieldRowsAndAnEmptyListFindNothingQuietly)
{
    // Removing the supplier field rows makes the form prompt that a lookup item was deleted.
    RecordTest::exec(gcnMain, "DELETE FROM tblTableFields WHERE TableName = 'tblSupplier'");
    frmQuickFind form;
    form.ShowQuickFindMain({"tblSupplier", "Supplier Name", "Name", {}, false, "7"});
    form.show();
    EXPECT_EQ(
        prompts().texts(),
        QStringList({"One of the lookup items has been deleted\nmanually from the database"}));
    EXPECT_FALSE(enabled(&form, "cmdSelect")) << "no suppliers";
    // Quotes, digits and wildcard characters followed by Return must neither choose a row nor
    // raise an error on the empty list.
    for (const char *typed : {"O'Brien", "12", "x%_*"}) {
        retype(&form, "txtSearchText", typed);
        QTest::keyClick(field(&form, "txtSearchText"), Qt::Key_Return);
    }
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.chosenKey(), "");
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(FinderScreens, PartFinderFiltersByCategoryAndShowInactive)
{
    const qint64 filters = category("Filters");
    part("P1", "Oil filter", filters, 0, 1234.5);
    part("P2", "Old filter", filters, 1);
    part("P3", "Fan belt", category("Belts"), 0);
    frmPartQuickFind form;
    form.ShowQuickFindMain({"tblPart", "Part Number", "PartID", {}, false, {}});
    form.show();
    EXPECT_EQ(listed(&form, "grdDisplay", "Part Number"), QStringList({"P1", "P3"}));
    auto *grid = child<DataGrid>(&form, "grdDisplay");
    // Price shows as currency, with grouping and two decimals.
    EXPECT_EQ(grid->cellText(0, grid->columnIndex("Price")), QStringLiteral("$1,234.50"));
    auto *categories = child<QComboBox>(&form, "cboCategory");
    categories->setCurrentIndex(categories->findText("Filters"));
    // setCurrentIndex does not emit activated, so the signal is sent here by hand to apply the
    // filter.
    emit categories->activated(categories->currentIndex());
    EXPECT_EQ(listed(&form, "grdDisplay", "Part Number"), QStringList({"P1"}));
    QTest::mouseClick(child<QCheckBox>(&form, "chkInactive"), Qt::LeftButton);
    EXPECT_EQ(listed(&form, "grdDisplay", "Part Number"), QStringList({"P1", "P2"}));
    screenshot(&form, "partquickfind");
    EXPECT_EQ(GetOption(OptionKey::PartInactive, true), "1");
    int added = 0;
    setQuickFindAddEntry("tblPart", [&] { ++added; });
    gUserRights.PaAdd = true;
    form.ShowQuickFindMain({"tblPart", "Part Number", "PartID", {}, false, {}});
    // Add runs the hook once and, unlike the unit finder, leaves the part finder open.
    press(&form, "cmdAdd");
    setQuickFindAddEntry("tblPart", {});
    EXPECT_EQ(added, 1);
    EXPECT_TRUE(form.isVisible()) << "the part finder stays open behind the part screen";
    // "old" starts no part number, so the search falls back to the description and finds P2.
    retype(&form, "txtSearchText", "old");
    QTest::keyClick(field(&form, "txtSearchText"), Qt::Key_Return);
    EXPECT_EQ(form.chosenKey(), "P2") << "falls back to the description";
}

TEST_F(FinderScreens, PickListReturnsTickedRowsInListOrder)
{
    crew(3, "Day");
    crew(1, "Night");
    PickListRequest request{
        "SELECT CrewNumber AS \"Crew\", Description FROM tblCrew ORDER BY CrewNumber",
        "Crew",
        {},
        "Crew Number/Description",
        "Crew",
        "Int",
        "Description",
        "Varchar"};
    frmItemList list(request, false);
    list.show();
    auto *grid = child<DataGrid>(&list, "grdlist");
    const int select = grid->columnIndex("Select");
    // Crew 7 comes from SetUp, so the list holds three crews.
    ASSERT_EQ(listed(&list, "grdlist", "Crew"), QStringList({"1", "3", "7"}));
    screenshot(&list, "picklist");
    // Row 2 (crew 7) is ticked directly, and the double-click ticks row 0 (crew 1).
    grid->setCellValue(2, select, true);
    emit grid->doubleClicked(grid->model()->index(0, 0));
    EXPECT_TRUE(grid->isChecked(0, select)) << "a double-click ticks the row";
    // "x" is refused because the first field is Int, and "3" moves the focus to crew 3 at row 1.
    QTest::keyClicks(field(&list, "txtSearchText"), "3x");
    EXPECT_EQ(field(&list, "txtSearchText")->text(), "3") << "letters refused beside an Int field";
    EXPECT_EQ(grid->focusedRow(), 1);
    // The ticked crews come back in list order, 1 then 7.
    press(&list, "cmdSelect");
    EXPECT_EQ(list.result().joined, "1,7");
    EXPECT_EQ(list.result().values, QStringList({"1", "7"}));

    // Filtering on a name that is not a list column fails while the list is built: the list
    // prompts "Incorrect Filter" and shows all three crews.
    request.excludeColumn = "CrewNumber";
    request.excludedValues = {1};
    frmItemList failing(request, true);
    EXPECT_EQ(prompts().texts(), QStringList({"Incorrect Filter"}));
    EXPECT_EQ(listed(&failing, "grdlist", "Crew").size(), 3);
    failing.show();
    // With no selection and no current row, cmdSelectForEqpUti asks for one record and the list
    // stays open.
    failing.findChild<DataGrid *>()->clearSelection();
    failing.findChild<DataGrid *>()->setCurrentIndex({});
    press(&failing, "cmdSelectForEqpUti");
    EXPECT_TRUE(failing.isVisible());
    EXPECT_EQ(prompts().texts().last(), "Please select one record.");
    failing.close();
    EXPECT_EQ(failing.unitNo(), "");
}

TEST_F(FinderScreens, CrewDialogWritesOnlyAChosenNewCrew)
{
    frmAssignCrew dialog;
    // Unit 2 is "123" and has no crew, so its old crew reads as two spaces.
    ASSERT_TRUE(dialog.Load(2));
    dialog.show();
    EXPECT_EQ(child<QLabel>(&dialog, "lblUnitNoData")->text(), "123");
    EXPECT_EQ(child<QLabel>(&dialog, "lblOldCrewData")->text(), "  ");
    screenshot(&dialog, "assigncrew");
    // Update with no crew chosen writes nothing and raises no error.
    press(&dialog, "cmdUpdate");
    EXPECT_TRUE(dialog.isVisible()) << "nothing chosen: nothing written, still open";
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(RecordTest::count(gcnMain, "tblEquipmentCrewHistory"), 0);
    auto *crews = child<QComboBox>(&dialog, "cboCrew");
    // Each item shows the crew number and description joined by three spaces and carries the crew
    // id as data.
    crews->setCurrentIndex(crews->findText("7   North"));
    press(&dialog, "cmdUpdate");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(RecordTest::value(gcnMain, "SELECT CrewID FROM tblEquipment WHERE EquipmentID = 2")
                  .toLongLong(),
              m_north);

    // Unit 1 already has crew 7; choosing it again closes the dialog but writes no history.
    frmAssignCrew same;
    ASSERT_TRUE(same.Load(1));
    same.show();
    auto *list = child<QComboBox>(&same, "cboCrew");
    list->setCurrentIndex(list->findText("7   North"));
    press(&same, "cmdUpdate");
    EXPECT_FALSE(same.isVisible());
    EXPECT_EQ(RecordTest::count(gcnMain, "tblEquipmentCrewHistory"), 1)
        << "the same crew writes nothing";

    frmAssignCrew missing;
    // Loading a unit that does not exist fails and records one error.
    EXPECT_FALSE(missing.Load(42));
    EXPECT_EQ(errors().size(), 1);
}

// Another workstation gave the unit a crew after the dialog showed it: Save is refused with the
// stale-save message, writes no history and keeps that crew; the dialog stays open.
TEST_F(FinderScreens, CrewDialogRefusesAUnitSavedElsewhereMeanwhile)
{
    const qint64 south = crew(8, "South");
    frmAssignCrew dialog;
    ASSERT_TRUE(dialog.Load(2));
    dialog.show();
    // Acts as the other workstation: sets the crew and raises RowVersion, so the version the
    // dialog loaded no longer matches.
    RecordTest::exec(gcnMain,
                     "UPDATE tblEquipment SET CrewID = ?, RowVersion = RowVersion + 1 "
                     "WHERE EquipmentID = 2",
                     {m_north});
    auto *crews = child<QComboBox>(&dialog, "cboCrew");
    crews->setCurrentIndex(crews->findText("8   South"));
    ASSERT_EQ(crews->currentData().toLongLong(), south);
    // Update is refused with the changed-record prompt, so the crew stays North and no history is
    // written.
    press(&dialog, "cmdUpdate");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(prompts().texts(),
              QStringList{QString::fromLatin1(ManagerSupport::kRecordChangedMessage)});
    EXPECT_EQ(RecordTest::value(gcnMain, "SELECT CrewID FROM tblEquipment WHERE EquipmentID = 2")
                  .toLongLong(),
              m_north);
    EXPECT_EQ(RecordTest::count(gcnMain, "tblEquipmentCrewHistory"), 0);
    EXPECT_TRUE(errors().isEmpty());
}

} // namespace
