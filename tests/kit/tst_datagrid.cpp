/*
 * Tests for DataGrid and for saving and restoring grid layouts. Each test binds rows to a grid,
 * either a RowSet or PackedRows built from one. It then drives the grid through its own calls,
 * through model setData as the view would, or through simulated mouse and key events. It checks
 * values, shown text, ticks, colours, emitted signals and prompts. The NumberCells fixture types
 * through a real cell editor. GridSettingTest reads and writes tblGridSetting through
 * gcnIndicator's database, so SaveGridSetting and SetGridSetting run against real stored rows.
 */
#include "core/database.h"
#include "kit/datagrid.h"
#include "kit/gridsetting.h"
#include "kit/optionaldateedit.h"
#include "support/testdataroot.h"
#include "support/typing.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest-spi.h>

namespace {

// Four sample rows used by most tests. Hours holds numbers as text, so a text sort ("10" < "100" <
// "9") differs from a number sort. Due mixes ISO and MM/dd/yyyy text. UnitNo mixes letter case.
// Row 3 has Null Hours and Due, so sorts must place empties. Active holds "1"/"0" as text for the
// tick-box tests.
RowSet units()
{
    return RowSet({"EquipmentID", "UnitNo", "Hours", "Due", "Active", "Owner's Name"},
                  {{1, "b-20", "10", "2024-02-01", "1", "Ann"},
                   {2, "A-10", "9", "01/15/2024", "0", "bob"},
                   {3, "c-30", "100", "2023-12-31", "1", "Cy"},
                   {4, "a-11", QVariant(), QVariant(), "0", "dee"}});
}

// Reads the shown text of every row in the current row order, so after a sort the list follows the
// sorted order.
QStringList column(const DataGrid &grid, const QString &caption)
{
    QStringList values;
    for (int r = 0; r < grid.rowCount(); ++r)
        values << grid.cellText(r, grid.columnIndex(caption));
    return values;
}

// Builds the captions in display order by placing each logical column's caption at its display
// position. This assumes every position 0..columnCount-1 is held by exactly one column.
QStringList captionsByPosition(const DataGrid &grid)
{
    QStringList captions(grid.columnCount());
    for (int c = 0; c < grid.columnCount(); ++c)
        captions[grid.columnPosition(c)] = grid.columnCaption(c);
    return captions;
}

} // namespace

TEST(DataGrid, BindsTheRowsAndAddsColumnsWherePlaced)
{
    DataGrid grid;
    grid.bind(units());
    EXPECT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.columnCount(), 6);
    // The caption lookup ignores case ("unitno" finds UnitNo at index 1), and an unknown caption
    // gives -1.
    EXPECT_EQ(grid.columnIndex(QStringLiteral("unitno")), 1);
    EXPECT_EQ(grid.columnIndex(QStringLiteral("Nothing")), -1);
    EXPECT_EQ(grid.cellValue(1, 0).toInt(), 2);
    // Row 3 is the row whose Hours is QVariant(), so a Null value shows empty text.
    EXPECT_EQ(grid.cellText(3, 2), QString()) << "NULL shows empty";

    // The added column takes the next logical index, 6 after six bound columns, while its display
    // position is the one asked for, 1.
    const int select = grid.addColumn(QStringLiteral("Select"), 1);
    EXPECT_EQ(select, 6);
    EXPECT_EQ(grid.columnPosition(select), 1);
    EXPECT_TRUE(grid.cellValue(0, select).isNull());

    grid.setColumnVisible(0, false);
    EXPECT_FALSE(grid.isColumnVisible(0));
    // The width is set while the column is hidden and read back both hidden and shown again, so
    // hiding must not reset the width.
    grid.setColumnWidthTwips(0, 1500);
    EXPECT_EQ(grid.columnWidthTwips(0), 1500) << "a hidden key column keeps its width";
    grid.setColumnVisible(0, true);
    EXPECT_EQ(grid.columnWidthTwips(0), 1500);

    // A bind with a different one-column row set shows that added columns and hidden state do not
    // outlive the fill.
    grid.bind(RowSet({"Only"}, {{1}}));
    EXPECT_EQ(grid.columnCount(), 1) << "a new fill drops added columns";
    EXPECT_TRUE(grid.isColumnVisible(0));
}

// Rows bound packed (a large result) read as the same rows bound one value at a time, and keep
// what is stored into them, in their own columns and in an added one, through a sort.
TEST(DataGrid, PackedRowsReadAsTheirRowsAndKeepWhatIsStored)
{
    // A grid bound the plain way serves as the reference that the packed grid must match cell by
    // cell.
    DataGrid plain;
    plain.bind(units());
    DataGrid grid;
    grid.bind(PackedRows(units()));
    ASSERT_EQ(grid.rowCount(), plain.rowCount());
    ASSERT_EQ(grid.columnCount(), plain.columnCount());
    for (int r = 0; r < grid.rowCount(); ++r) {
        for (int c = 0; c < grid.columnCount(); ++c) {
            EXPECT_EQ(grid.cellValue(r, c), plain.cellValue(r, c)) << r << "," << c;
            EXPECT_EQ(grid.cellText(r, c), plain.cellText(r, c)) << r << "," << c;
        }
    }

    // With no position given the column is added after the bound ones. It reads Null in packed
    // rows as it does in plain ones.
    const int select = grid.addColumn(QStringLiteral("Select"));
    EXPECT_TRUE(grid.cellValue(0, select).isNull());
    grid.setCellValue(1, select, QStringLiteral("chosen"));
    // Row 3 (a-11, dee) had Null Hours. The "7" stored there, and "chosen" stored in row 1 (A-10,
    // bob), must travel with their rows through the sort below.
    grid.setCellValue(3, grid.columnIndex("Hours"), QStringLiteral("7"));
    // Sort type 1 orders ascending, ignoring case. "A-10" and "a-11" compare as "a-10" < "a-11",
    // so bob's row comes first and dee's second, bringing "chosen" and "7" to the top two places.
    grid.setSortType(grid.columnIndex("UnitNo"), 1);
    EXPECT_EQ(column(grid, "UnitNo"), (QStringList{"A-10", "a-11", "b-20", "c-30"}));
    EXPECT_EQ(column(grid, "Select"), (QStringList{"chosen", "", "", ""}));
    EXPECT_EQ(column(grid, "Hours"), (QStringList{"9", "7", "10", "100"}));
    EXPECT_EQ(column(grid, "Owner's Name"), (QStringList{"bob", "dee", "Ann", "Cy"}));

    // Binding a RowSet after PackedRows replaces the packed rows completely.
    grid.bind(RowSet({"Only"}, {{1}}));
    EXPECT_EQ(grid.columnCount(), 1) << "a new fill drops the packed rows";
    EXPECT_EQ(grid.cellValue(0, 0).toInt(), 1);
}

// A list filled again the same way (a key column hidden, a tick column moved to the front) shows
// the same columns each time: a new fill starts from the row set's columns, all shown in order.
TEST(DataGrid, EachFillStartsFromTheRowSetsColumns)
{
    DataGrid grid;
    // Three fills on one grid: each fill first checks the state the previous fill left (column 0
    // hidden, Select at position 0) is gone.
    for (int fill = 0; fill < 3; ++fill) {
        SCOPED_TRACE(fill);
        grid.bind(units());
        for (int c = 0; c < grid.columnCount(); ++c) {
            EXPECT_TRUE(grid.isColumnVisible(c)) << c;
            EXPECT_EQ(grid.columnPosition(c), c);
        }
        grid.setColumnVisible(0, false);
        // The added column gets logical index 6 but display position 0. That pushes the bound
        // columns right by one, as the expected caption list shows.
        const int select = grid.addColumn(QStringLiteral("Select"), 0);
        EXPECT_EQ(
            captionsByPosition(grid),
            (QStringList{
                "Select", "EquipmentID", "UnitNo", "Hours", "Due", "Active", "Owner's Name"}));
        EXPECT_FALSE(grid.isColumnVisible(0));
        // Only column 0 was hidden; columns 1 through the added one (6) must all show.
        for (int c = 1; c <= select; ++c)
            EXPECT_TRUE(grid.isColumnVisible(c)) << c;
    }
}

// Rows bound from a row set and from packed rows (read in place, in the order shown) sort alike,
// again and again, and keep their colours and what was stored into them.
TEST(DataGrid, SortsEachColumnByItsKindAndRowsKeepTheirColours)
{
    // Type 1 sorts ascending and type 2 descending. The Number kind sorts Hours as numbers, not
    // text. The DateTime kind reads both Due text forms as dates and shows them as MM/dd/yyyy.
    // Null sorts first ascending and last descending.
    const struct
    {
        const char *column;
        int type;
        QStringList expected;
    } cases[] = {
        {"Hours", 1, {"", "9", "10", "100"}},
        {"Hours", 2, {"100", "10", "9", ""}},
        {"Due", 1, {"", "12/31/2023", "01/15/2024", "02/01/2024"}},
        {"UnitNo", 1, {"A-10", "a-11", "b-20", "c-30"}},
        {"UnitNo", 2, {"c-30", "b-20", "a-11", "A-10"}},
    };
    // The same sort cases run once on a RowSet and once on PackedRows, so both bindings must give
    // the same orders.
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "row set");
        DataGrid grid;
        if (packed)
            grid.bind(PackedRows(units()));
        else
            grid.bind(units());
        grid.setColumnSortKind(grid.columnIndex("Hours"), DataGrid::SortKind::Number);
        grid.setColumnSortKind(grid.columnIndex("Due"), DataGrid::SortKind::DateTime);
        // Row 2 is the c-30 row. Its red background and its stored owner "Cyd" must follow c-30
        // through every sort below.
        grid.setRowColors(2, Qt::red, Qt::white);
        grid.setCellValue(2, grid.columnIndex("Owner's Name"), QStringLiteral("Cyd"));
        // The cases run in sequence on one grid, so each sort starts from the order the previous
        // case left.
        for (const auto &c : cases) {
            const int col = grid.columnIndex(QLatin1String(c.column));
            grid.setSortType(col, c.type);
            EXPECT_EQ(column(grid, QLatin1String(c.column)), c.expected) << c.column << c.type;
            EXPECT_EQ(grid.sortType(col), c.type);
            for (int r = 0; r < grid.rowCount(); ++r) {
                const bool coloured =
                    grid.cellText(r, grid.columnIndex("UnitNo")) == QLatin1String("c-30");
                // Only the row showing c-30 may have the red background, checked in column 0,
                // wherever the sort placed it.
                EXPECT_EQ(grid.model()->index(r, 0).data(Qt::BackgroundRole).value<QColor>() ==
                              QColor(Qt::red),
                          coloured);
                EXPECT_EQ(grid.cellText(r, grid.columnIndex("Owner's Name")) ==
                              QLatin1String("Cyd"),
                          coloured);
            }
        }
        // Setting type 0 is read back as 0; the row order after it is not checked here.
        grid.setSortType(grid.columnIndex("UnitNo"), 0);
        EXPECT_EQ(grid.sortType(grid.columnIndex("UnitNo")), 0);
    }
}

TEST(DataGrid, ClickingAHeaderSortsAndTellsTheScreen)
{
    DataGrid grid;
    grid.bind(units());
    // The grid is shown so the header has real geometry for the click position below.
    grid.show();
    QSignalSpy sorted(&grid, &DataGrid::sorted);
    QHeaderView *header = grid.horizontalHeader();
    const int section = grid.columnIndex("UnitNo");
    // The point is in header-viewport coordinates: the section's left edge plus half its width, at
    // half the header's height.
    const QPoint centre(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(sorted.count(), 1);
    // Only a single sorted signal and a non-zero sort type are required; the direction a first
    // click picks is not pinned down.
    EXPECT_NE(grid.sortType(section), 0);
}

TEST(DataGrid, TickBoxesKeepTheKindOfValueTheirColumnHolds)
{
    DataGrid grid;
    grid.bind(units());
    const int active = grid.columnIndex("Active");
    const int id = grid.columnIndex("EquipmentID");
    const int select = grid.addColumn(QStringLiteral("Select"));
    // Three columns of different kinds get tick boxes: Active holds "1"/"0" text, EquipmentID
    // holds ints, and Select holds Null.
    for (int c : {active, id, select})
        grid.setColumnEditor(c, DataGrid::Editor::CheckBox);
    // The text "1" reads as ticked and "0" as not.
    EXPECT_TRUE(grid.isChecked(0, active));
    EXPECT_FALSE(grid.isChecked(1, active));
    EXPECT_EQ(grid.cellText(0, active), QString()) << "a tick box shows no text";

    QSignalSpy changed(&grid, &DataGrid::cellChanged);
    // Ticks go through the model's setData with CheckStateRole, the same path a click in the view
    // takes.
    auto tick = [&](int row, int col, Qt::CheckState state) {
        return grid.model()->setData(grid.model()->index(row, col), state, Qt::CheckStateRole);
    };
    ASSERT_TRUE(tick(1, active, Qt::Checked));
    // The stored value keeps its column's kind: the text column gets "1", the int column gets 0,
    // and the Null added column gets bool true.
    EXPECT_EQ(grid.cellValue(1, active), QVariant(QStringLiteral("1"))) << "a text flag stays text";
    ASSERT_TRUE(tick(0, id, Qt::Unchecked));
    EXPECT_EQ(grid.cellValue(0, id), QVariant(0));
    ASSERT_TRUE(tick(2, select, Qt::Checked));
    EXPECT_EQ(grid.cellValue(2, select), QVariant(true));
    EXPECT_EQ(changed.count(), 3);
    // cellChanged carries (row, column) of the last tick: row 2 of the Select column.
    EXPECT_EQ(changed.last(), QVariantList({2, select}));

    // UnitNo was given no editor, so its cell flags must lack ItemIsEditable.
    const Qt::ItemFlags readOnly =
        grid.model()->flags(grid.model()->index(0, grid.columnIndex("UnitNo")));
    EXPECT_FALSE(readOnly & Qt::ItemIsEditable) << "columns are read-only until given an editor";
}

TEST(DataGrid, ADisplayedTickCannotBeChangedByTheUser)
{
    DataGrid grid;
    grid.bind(units());
    const int active = grid.columnIndex("Active");
    // CheckDisplay shows the value as a tick that the user cannot change.
    grid.setColumnEditor(active, DataGrid::Editor::CheckDisplay);
    const QModelIndex cell = grid.model()->index(0, active);
    EXPECT_EQ(grid.model()->data(cell, Qt::CheckStateRole), QVariant(Qt::Checked));
    EXPECT_EQ(grid.cellText(0, active), QString());
    // Neither the user-checkable nor the editable flag is set, so the view has no way to change
    // the value.
    EXPECT_FALSE(grid.model()->flags(cell) & (Qt::ItemIsUserCheckable | Qt::ItemIsEditable));
    grid.show();
    // A real click at the cell's centre, on the shown grid, must leave the "1" value ticked.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
    EXPECT_TRUE(grid.isChecked(0, active)) << "a click leaves the value alone";
}

TEST(DataGrid, DropDownCellsShowCaptionsAndStoreValues)
{
    DataGrid grid;
    grid.bind(RowSet({"Line", "CrewID"}, {{1, 7}, {2, 9}, {3, QVariant()}, {4, 5}}));
    const int crew = grid.columnIndex("CrewID");
    grid.setColumnEditor(crew, DataGrid::Editor::DropDown);
    // Each item pairs a stored value with its caption; cells show the caption of the item whose
    // value they hold.
    grid.setDropDownItems(crew, {{7, QStringLiteral("North")}, {9, QStringLiteral("South")}});
    EXPECT_EQ(grid.cellText(0, crew), QStringLiteral("North"));
    EXPECT_EQ(grid.cellText(2, crew), QString());
    // Null shows empty, and 5, which no item holds, shows as "5". dropDownCaption gives empty text
    // for a value with no item, such as 8.
    EXPECT_EQ(grid.cellText(3, crew), QStringLiteral("5")) << "a value no item holds shows itself";
    EXPECT_EQ(grid.dropDownCaption(crew, 9), QStringLiteral("South"));
    EXPECT_EQ(grid.dropDownCaption(crew, 8), QString());

    // The change handler sees the chosen value first and may replace it.
    QList<QVariant> seen;
    grid.setChangeHandler([&](int, int, QVariant &value) { seen << value; });
    grid.show();
    // The cell is made current before edit so the editor opens on row 0. findChild then finds that
    // combo box.
    grid.setCurrentIndex(grid.model()->index(0, crew));
    grid.edit(grid.model()->index(0, crew));
    auto *combo = grid.findChild<QComboBox *>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), QStringLiteral("North"));
    combo->setCurrentIndex(combo->findText(QStringLiteral("South")));
    grid.endEdit();
    EXPECT_EQ(grid.cellValue(0, crew).toInt(), 9);
    // Choosing "South" and ending the edit stores its value 9. The change handler saw 9 once,
    // before the store.
    EXPECT_EQ(seen, QList<QVariant>{QVariant(9)});
    // The closed editor is only queued for deletion; flushing DeferredDelete keeps the next
    // findChild from finding the old combo.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Opening and leaving the list on a value it lacks keeps the value.
    grid.setCurrentIndex(grid.model()->index(3, crew));
    grid.edit(grid.model()->index(3, crew));
    combo = grid.findChild<QComboBox *>();
    ASSERT_NE(combo, nullptr);
    // Index -1 means no item is selected, because 5 is in no item. Ending the edit without a
    // choice keeps 5.
    EXPECT_EQ(combo->currentIndex(), -1);
    grid.endEdit();
    EXPECT_EQ(grid.cellValue(3, crew).toInt(), 5);

    // The change handler also runs for a value the program sets. Its replacement, 7, is stored in
    // place of 9, so the cell shows "North".
    grid.setChangeHandler([](int, int, QVariant &value) { value = 7; });
    grid.setCellValue(1, crew, 9);
    EXPECT_EQ(grid.cellText(1, crew), QStringLiteral("North"));
}

// Fixture for typing into a number cell through its real line editor. Prompts shown to the user
// are collected by DataRootTest's prompts().
class NumberCells : public DataRootTest
{
protected:
    // Types into the cell's editor as a person does and ends the edit; a text the cell refuses
    // is told, and the editor is emptied and closed (the cell keeps its value).
    QVariant typeInto(DataGrid &grid, int column, const QString &typed)
    {
        // Row 0 is made current so the editor opens there and findChild returns its line edit.
        grid.setCurrentIndex(grid.model()->index(0, column));
        grid.edit(grid.model()->index(0, column));
        auto *line = grid.findChild<QLineEdit *>();
        EXPECT_NE(line, nullptr);
        if (!line)
            return {};
        // Select-all then Backspace erases the old text as a person would, so the typed text is
        // the whole entry.
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, typed);
        // endEdit returns false when the cell refuses the text. The editor is then emptied and the
        // edit ended again, so whatever an empty entry stores is what the cell holds afterwards.
        if (!grid.endEdit()) {
            line->clear();
            grid.endEdit();
        }
        // Flushes the closed editor's deferred deletion so the next call finds only the new
        // editor.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return grid.cellValue(0, column);
    }
};

// A number cell stores what is typed within its mask, or refuses it with what it takes and keeps
// its value.
TEST_F(NumberCells, TakeOnlyWhatTheirMaskAllows)
{
    DataGrid grid;
    grid.bind(RowSet({"Part"}, {{"P1"}}));
    const int qty = grid.addColumn(QStringLiteral("Qty"));
    grid.setColumnEditor(qty, DataGrid::Editor::Number);
    // Up to 5 digits before the point and up to 2 decimals, as the refusal texts below state.
    grid.setNumberMask(qty, 5, 2);
    grid.show();
    const struct
    {
        QString typed;
        double stored;
        QString says = {};
    } cases[] = {{"2.5", 2.5},
                 {"", 0},
                 {"$1,450.5", 1450.5},
                 {".", 0, "This field takes a number."},
                 {"12ab3", 0, "This field takes a number."},
                 {"1234567.891", 0, "This field takes up to 5 digits before the point."},
                 {"3.456", 0, "This field takes up to 2 decimals."},
                 {"-4", 0, "This field takes no negative numbers."}};
    for (const auto &c : cases) {
        // Clearing the prompts for each case means a case sees only the message its own text
        // raised.
        prompts().clear();
        EXPECT_EQ(typeInto(grid, qty, c.typed).toDouble(), c.stored) << c.typed.toStdString();
        EXPECT_EQ(prompts().texts(), c.says.isEmpty() ? QStringList() : QStringList{c.says})
            << c.typed.toStdString();
    }
}

TEST_F(NumberCells, WholeNumberCellsCanBeEmptied)
{
    DataGrid grid;
    grid.bind(RowSet({"Count"}, {{0}}));
    grid.setColumnEditor(0, DataGrid::Editor::Number);
    // With these mask arguments an emptied entry stores Null rather than 0, as the "" case checks.
    grid.setNumberMask(0, 9, 0, false, true);
    grid.show();
    const struct
    {
        QString typed;
        QVariant stored;
        QString says = {};
    } cases[] = {{"123", 123LL},
                 {"3,600", 3600LL},
                 {"1234567890", QVariant(), "This field takes up to 9 digits."},
                 {"12a", QVariant(), "This field takes a whole number."},
                 {"1.5", QVariant(), "This field takes a whole number."},
                 {"", QVariant()}};
    for (const auto &c : cases) {
        prompts().clear();
        const QVariant stored = typeInto(grid, 0, c.typed);
        EXPECT_EQ(stored, c.stored) << c.typed.toStdString();
        // Nullness is checked on its own so a stored 0 cannot pass where Null is expected.
        EXPECT_EQ(stored.isNull(), c.stored.isNull()) << c.typed.toStdString();
        EXPECT_EQ(prompts().texts(), c.says.isEmpty() ? QStringList() : QStringList{c.says})
            << c.typed.toStdString();
    }
    grid.setCellValue(0, 0, 0);
    grid.edit(grid.model()->index(0, 0));
    auto *line = grid.findChild<QLineEdit *>();
    ASSERT_NE(line, nullptr);
    // The editor shows the stored 0 as "0", and ending the edit unchanged keeps 0 rather than
    // Null.
    EXPECT_EQ(line->text(), QStringLiteral("0")) << "a count of 0 is not shown as an empty entry";
    grid.endEdit();
    EXPECT_EQ(grid.cellValue(0, 0).toInt(), 0);
    EXPECT_FALSE(grid.cellValue(0, 0).isNull());
}

// The typing helper of the tests types into the editor open on the cell it is given: on a second
// edit in one window (the first editor closed, not yet deleted) the new editor takes the keys, and
// a cell on which no editor opens fails the test instead of typing into the closed one.
TEST(DataGrid, TheTypingHelperTypesIntoTheEditorOpenOnTheCell)
{
    DataGrid grid;
    grid.bind(RowSet({"Note", "Shown"}, {{"a", "x"}, {"b", "y"}}));
    grid.setColumnEditor(0, DataGrid::Editor::Text);
    // Column 1 gets no editor, so the helper's failure path can be driven on it below.
    grid.setColumnEditor(1, DataGrid::Editor::None);
    grid.show();
    for (int row = 0; row < 2; ++row) {
        QLineEdit *editor = openCellErased(&grid, grid.model()->index(row, 0));
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QStringLiteral("typed %1").arg(row));
        QTest::keyClick(editor, Qt::Key_Return);
        // Processing events lets Return's commit and close take effect before the next row's
        // editor opens.
        QCoreApplication::processEvents(); // the editor stores its text and closes
    }
    EXPECT_EQ(column(grid, "Note"), QStringList({"typed 0", "typed 1"}));
    // EXPECT_NONFATAL_FAILURE passes only if the call records a non-fatal failure whose message
    // contains that text.
    EXPECT_NONFATAL_FAILURE(openCellErased(&grid, grid.model()->index(0, 1)),
                            "no editor is open on the cell (0, 1)");
    // The failed attempt on column 1 must not have typed into any cell there.
    EXPECT_EQ(column(grid, "Shown"), QStringList({"x", "y"}));
}

TEST(DataGrid, DateCellsTakeADateOrNone)
{
    DataGrid grid;
    grid.bind(RowSet({"CompletedDate"}, {{"2026-03-01"}, {QVariant()}}));
    grid.setColumnEditor(0, DataGrid::Editor::Date);
    grid.show();
    grid.setCurrentIndex(grid.model()->index(0, 0));
    grid.edit(grid.model()->index(0, 0));
    auto *date = grid.findChild<OptionalDateEdit *>();
    ASSERT_NE(date, nullptr);
    // The ISO text "2026-03-01" opens in the editor as a QDate.
    EXPECT_EQ(date->optionalDate(), QDate(2026, 3, 1));
    date->setOptionalDate({});
    grid.endEdit();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The first editor is flushed before the second edit so findChild returns the new
    // OptionalDateEdit.
    EXPECT_TRUE(grid.cellValue(0, 0).isNull()) << "an emptied date stores Null";

    grid.setCurrentIndex(grid.model()->index(1, 0));
    grid.edit(grid.model()->index(1, 0));
    date = grid.findChild<OptionalDateEdit *>();
    ASSERT_NE(date, nullptr);
    // A Null value opens as an empty date.
    EXPECT_TRUE(date->isEmpty());
    date->setOptionalDate(QDate(2027, 1, 31));
    grid.endEdit();
    // A chosen date is stored as a QDate, not as text.
    EXPECT_EQ(grid.cellValue(1, 0), QVariant(QDate(2027, 1, 31)));
}

// A column is headed by the words of its name and found by either; stored dates and times show
// as MM/dd/yyyy whatever form the engine gave them, other texts as they are.
TEST(DataGrid, HeadsColumnsInWordsAndShowsDatesInTheOneForm)
{
    DataGrid grid;
    grid.bind(RowSet({"CrewNumber", "Unit No", "WoDate", "ScanTime", "Note"},
                     {{7, "101", "2026-12-13", "2026-12-01 09:15:00", "2026-12 plan"},
                      {8, "102", QDate(2026, 3, 5), QVariant(), "Oil"}}));
    QStringList headings;
    for (int c = 0; c < grid.columnCount(); ++c)
        headings << grid.model()->headerData(c, Qt::Horizontal).toString();
    // Headings split a joined name into words. "WoDate" becomes "WO Date", while "Unit No", which
    // already has a space, stays as it is.
    EXPECT_EQ(headings, (QStringList{"Crew Number", "Unit No", "WO Date", "Scan Time", "Note"}));
    EXPECT_EQ(grid.columnIndex("CrewNumber"), 0);
    // Both the name and its heading find column 0, but columnCaption returns the name.
    EXPECT_EQ(grid.columnIndex("Crew Number"), 0);
    EXPECT_EQ(grid.columnCaption(0), QStringLiteral("CrewNumber")) << "the name code finds";
    EXPECT_EQ(column(grid, "WoDate"), (QStringList{"12/13/2026", "03/05/2026"}));
    // A date-time text shows as MM/dd/yyyy hh:mm AM/PM, and Null shows empty. "2026-12 plan" is
    // not a date, so it shows as stored.
    EXPECT_EQ(column(grid, "ScanTime"), (QStringList{"12/01/2026 09:15 AM", ""}));
    EXPECT_EQ(column(grid, "Note"), (QStringList{"2026-12 plan", "Oil"}));
    EXPECT_EQ(grid.cellValue(0, 2), QVariant("2026-12-13")) << "the value stays as stored";
}

// The program may show a tick the value does not hold (and the reverse); the user's click
// starts from the tick shown, and the next value moves the tick again.
TEST(DataGrid, TheShownTickStandsApartFromTheValue)
{
    DataGrid grid;
    grid.bind(RowSet({"No", "Complete"}, {{1, 0}, {2, 1}}));
    const int complete = 1;
    grid.setColumnEditor(complete, DataGrid::Editor::CheckBox);
    QList<QVariant> seen;
    grid.setChangeHandler([&](int, int, QVariant &value) { seen << value; });
    QSignalSpy state(&grid, &DataGrid::cellStateChanged);
    // Clicks the tick by flipping the state currently shown, as the view does, through setData
    // with CheckStateRole.
    auto click = [&](int row) {
        const QModelIndex cell = grid.model()->index(row, complete);
        const bool shown =
            grid.model()->data(cell, Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        return grid.model()->setData(cell, shown ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    };

    // Showing a tick leaves the value 0 in place, calls no change handler and emits
    // cellStateChanged once.
    grid.setCellChecked(0, complete, true);
    EXPECT_TRUE(grid.isChecked(0, complete));
    EXPECT_EQ(grid.cellValue(0, complete), QVariant(0)) << "the value stays";
    EXPECT_TRUE(seen.isEmpty()) << "no change handler for a shown tick";
    EXPECT_EQ(state.count(), 1);
    grid.setCellChecked(0, complete, true);
    EXPECT_EQ(state.count(), 1) << "no signal when the tick shown does not change";

    ASSERT_TRUE(click(0));
    // Row 0 showed a tick over value 0, so the click unchecks it. The handler sees 0, and the
    // shown state changes, emitting a second signal.
    EXPECT_EQ(seen, QList<QVariant>{QVariant(0)}) << "the click clears the tick shown";
    EXPECT_FALSE(grid.isChecked(0, complete));
    EXPECT_EQ(state.count(), 2);

    // The program's value moves the shown tick but emits no state signal.
    grid.setCellValue(1, complete, 0);
    EXPECT_FALSE(grid.isChecked(1, complete)) << "the tick follows a value the program sets";
    EXPECT_EQ(state.count(), 2) << "which raises no state signal";

    // The handler puts back the cell's current value, which refuses the change: row 1 holds 0, so
    // the click's tick is undone.
    grid.setChangeHandler(
        [&](int row, int column, QVariant &value) { value = grid.cellValue(row, column); });
    ASSERT_TRUE(click(1));
    EXPECT_FALSE(grid.isChecked(1, complete)) << "a refused tick is not shown";
    EXPECT_EQ(state.count(), 2);

    grid.setCellChecked(1, complete, true);
    // A descending sort on No puts row No 2 first. Its shown tick moves with it to row 0.
    grid.setSortType(0, 2);
    EXPECT_EQ(grid.cellValue(0, 0).toInt(), 2);
    EXPECT_TRUE(grid.isChecked(0, complete)) << "a shown tick stays with its row when sorted";
    EXPECT_FALSE(grid.isChecked(1, complete));
}

TEST(DataGrid, AnEditHandlerRefusesEditorsAndTicksButNotTheProgram)
{
    DataGrid grid;
    grid.bind(RowSet({"Schedule", "Next", "Done"}, {{"Days", "x", 0}, {"Hours", "y", 0}}));
    grid.setColumnEditor(1, DataGrid::Editor::Text);
    grid.setColumnEditor(2, DataGrid::Editor::CheckBox);
    QList<QList<int>> asked;
    // Records every ask and refuses any row whose Schedule is "Hours", which is row 1.
    grid.setEditHandler([&](int row, int column) {
        asked << QList<int>{row, column};
        return grid.cellValue(row, 0) != QVariant(QStringLiteral("Hours"));
    });
    int changes = 0;
    grid.setChangeHandler([&](int, int, QVariant &) { ++changes; });
    grid.show();

    grid.setCurrentIndex(grid.model()->index(1, 1));
    grid.edit(grid.model()->index(1, 1));
    // The refused edit on row 1 opens no line editor, and the refused tick's setData returns false
    // without calling the change handler.
    EXPECT_EQ(grid.findChild<QLineEdit *>(), nullptr) << "refused: no editor";
    EXPECT_FALSE(grid.model()->setData(grid.model()->index(1, 2), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(grid.isChecked(1, 2));
    EXPECT_EQ(changes, 0);

    grid.setCurrentIndex(grid.model()->index(0, 1));
    grid.edit(grid.model()->index(0, 1));
    EXPECT_NE(grid.findChild<QLineEdit *>(), nullptr);
    grid.endEdit();
    EXPECT_TRUE(grid.model()->setData(grid.model()->index(0, 2), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(grid.isChecked(0, 2));
    // Each editor opening and each tick asks once, in the order tried: the two refusals on row 1,
    // then the two allowed on row 0.
    EXPECT_EQ(asked, (QList<QList<int>>{{1, 1}, {1, 2}, {0, 1}, {0, 2}}));

    // A value the program sets on refused row 1 is stored and shown as ticked.
    grid.setCellValue(1, 2, 1);
    EXPECT_TRUE(grid.isChecked(1, 2)) << "the program's value is not asked about";
}

TEST(DataGrid, ACellsOwnColoursStayWithItsRow)
{
    DataGrid grid;
    grid.bind(RowSet({"No", "Count"}, {{1, 5}, {2, 6}}));
    const QColor red(255, 0, 0), white(255, 255, 255), green(127, 184, 127);
    grid.setRowColors(0, red, white);
    // The cell's own background overrides the row's. Its text colour, set by no call, falls back
    // to the row's white.
    grid.setCellColors(0, 1, green);
    EXPECT_EQ(grid.cellBackColor(0, 0), red);
    EXPECT_EQ(grid.cellBackColor(0, 1), green);
    EXPECT_EQ(grid.cellForeColor(0, 1), white) << "no own text colour: the row's";
    // A row given no colours reads an invalid QColor.
    EXPECT_FALSE(grid.cellBackColor(1, 1).isValid());
    // A descending sort on No moves row 0 to position 1, and the cell's green goes with it.
    grid.setSortType(0, 2);
    EXPECT_EQ(grid.cellBackColor(1, 1), green);
    EXPECT_FALSE(grid.cellBackColor(0, 1).isValid());
}

TEST(DataGrid, ManyRowsTakeTheirColoursAtOnce)
{
    DataGrid grid;
    grid.bind(RowSet({"No"}, {{1}, {2}, {3}, {4}}));
    const QColor yellow(255, 255, 0);
    QSignalSpy changed(grid.model(), &QAbstractItemModel::dataChanged);
    // Rows 9 and -1 are out of range and ignored, and the order of the list does not matter. Only
    // rows 1 and 3 take yellow, with a single dataChanged.
    grid.setRowColors(QList<int>{3, 1, 9, -1}, yellow);
    EXPECT_EQ(changed.count(), 1) << "the view is told once";
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(grid.cellBackColor(row, 0).isValid(), row == 1 || row == 3) << row;
    // An empty list emits no dataChanged.
    grid.setRowColors(QList<int>{}, yellow);
    EXPECT_EQ(changed.count(), 1) << "nothing to colour, nothing told";
}

// A change handler may fill its grid again (a list reloaded after a write); the edit that raised
// it then stores nothing into the new rows.
TEST(DataGrid, AFillInsideTheChangeHandlerEndsTheEdit)
{
    DataGrid grid;
    grid.bind(RowSet({"Done"}, {{0}, {0}}));
    grid.setColumnEditor(0, DataGrid::Editor::CheckBox);
    // The handler rebinds to a single row with value 1, so row 1, where the set began, no longer
    // exists.
    grid.setChangeHandler([&](int, int, QVariant &) {
        grid.bind(RowSet({"Done"}, {{1}}));
        grid.setColumnEditor(0, DataGrid::Editor::CheckBox);
    });
    QSignalSpy changed(&grid, &DataGrid::cellChanged);
    grid.setCellValue(1, 0, 1);
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.cellValue(0, 0).toInt(), 1);
    // No cellChanged is emitted, and the new row keeps its bound value 1 rather than the value
    // being set.
    EXPECT_EQ(changed.count(), 0);
}

TEST(DataGrid, FormattedColumnsShowTheScreensText)
{
    DataGrid grid;
    grid.bind(RowSet({"Year", "Book Value"}, {{1, 1234.5}, {2, 99.0}}));
    const int value = grid.columnIndex("Book Value");
    // The handler rewrites column 1's text, for example "1234.5" to "$1234.50".
    grid.setFormatHandler([](int, int column, QString &text) {
        if (column == 1)
            text = QStringLiteral("$") + QString::number(text.toDouble(), 'f', 2);
    });
    // Until the column is marked formatted, the handler is not applied and the raw text shows.
    EXPECT_EQ(grid.cellText(0, value), QStringLiteral("1234.5"));
    grid.setColumnFormatted(value, true);
    EXPECT_EQ(grid.cellText(0, value), QStringLiteral("$1234.50"));
    // Formatting changes only the shown text; the stored value stays 1234.5.
    EXPECT_EQ(grid.cellValue(0, value).toDouble(), 1234.5);
}

class GridSettingTest : public DatabaseTest
{
protected:
    // Reads the stored layout for one form and table in FPosition order. value() unwraps the query
    // result.
    static RowSet stored(const QString &form, const QString &table)
    {
        return Sql::select(gcnIndicator.db(),
                           QStringLiteral(
                               "SELECT FieldName, Width, FPosition, SortType FROM tblGridSetting "
                               "WHERE FormName = ? AND Tablename = ? ORDER BY FPosition"),
                           {form, table})
            .value();
    }
    // Inserts one layout row directly. An ASSERT inside this void helper ends only the helper, not
    // the calling test.
    static void storeRow(const QString &form,
                         const QString &table,
                         const QString &field,
                         int width,
                         int position,
                         int sort)
    {
        ASSERT_TRUE(Sql::execute(gcnIndicator.db(),
                                 QStringLiteral(
                                     "INSERT INTO tblGridSetting (FormName, Tablename, FieldName, "
                                     "Width, FPosition, SortType) VALUES (?, ?, ?, ?, ?, ?)"),
                                 {form, table, field, width, position, sort})
                        .ok());
    }
};

TEST_F(GridSettingTest, SavingReplacesTheStoredLayoutWithTheGridsColumns)
{
    // Arguments here are (form, table, field, width, position, sort); SaveGridSetting below takes
    // the table first and the form second.
    storeRow("frmPartManager", "tblPart", "Gone", 900, 0, 0);
    storeRow("frmPartManager", "tblPart", "UnitNo", 900, 1, 0);
    storeRow("frmQuickFind", "tblPart", "UnitNo", 777, 0, 0);
    DataGrid grid;
    grid.bind(units());
    grid.setColumnPosition(grid.columnIndex("Due"), 0);
    grid.setColumnWidthTwips(grid.columnIndex("UnitNo"), 2400);
    grid.setSortType(grid.columnIndex("Hours"), 2);
    // The grid has Due moved to position 0, UnitNo widened to 2400 twips and a descending sort on
    // Hours.
    SaveGridSetting("tblPart", "frmPartManager", &grid);

    const RowSet rows = stored("frmPartManager", "tblPart");
    ASSERT_EQ(rows.count(), 6);
    QStringList order;
    for (int r = 0; r < rows.count(); ++r) {
        order << rows.valueAt(r, "FieldName").toString();
        // One row is saved per grid column, with FPosition running 0..5 in display order. Only
        // Hours carries sort type 2. The "Gone" row is gone.
        EXPECT_EQ(rows.valueAt(r, "FPosition").toInt(), r);
        EXPECT_EQ(rows.valueAt(r, "SortType").toInt(),
                  order.last() == QLatin1String("Hours") ? 2 : 0);
    }
    EXPECT_EQ(order, captionsByPosition(grid));
    EXPECT_EQ(order.first(), QStringLiteral("Due"));
    EXPECT_EQ(rows.valueAt(order.indexOf("UnitNo"), "Width").toInt(), 2400);
    EXPECT_EQ(stored("frmQuickFind", "tblPart").count(), 1) << "other layouts stay";

    DataGrid empty;
    // A grid with no columns leaves the six stored rows in place.
    SaveGridSetting("tblPart", "frmPartManager", &empty);
    EXPECT_EQ(stored("frmPartManager", "tblPart").count(), 6)
        << "a grid without columns stores nothing";
}

TEST_F(GridSettingTest, AStoredLayoutIsAppliedToTheNextFillWithoutLayoutSignals)
{
    DataGrid grid;
    grid.bind(units());
    const QStringList designed = captionsByPosition(grid);
    // With no rows stored for this form and table, applying changes nothing.
    SetGridSetting("tblEquipment", "frmEquipment", &grid);
    EXPECT_EQ(captionsByPosition(grid), designed) << "nothing stored: unchanged";

    {
        DataGrid user;
        user.bind(units());
        user.setColumnPosition(user.columnIndex("Owner's Name"), 0);
        user.setColumnWidthTwips(user.columnIndex("Hours"), 1995);
        user.setSortType(user.columnIndex("Hours"), 2);
        SaveGridSetting("tblEquipment", "frmEquipment", &user);
    }
    grid.bind(units());
    // The Number kind is set before applying, so the stored descending sort orders Hours as
    // numbers: 100, 10, 9, then Null.
    grid.setColumnSortKind(grid.columnIndex("Hours"), DataGrid::SortKind::Number);
    QSignalSpy layout(&grid, &DataGrid::columnLayoutChanged);
    QSignalSpy sorted(&grid, &DataGrid::sorted);
    SetGridSetting("tblEquipment", "frmEquipment", &grid);
    EXPECT_EQ(grid.columnPosition(grid.columnIndex("Owner's Name")), 0);
    EXPECT_EQ(grid.columnWidthTwips(grid.columnIndex("Hours")), 1995);
    EXPECT_EQ(grid.sortType(grid.columnIndex("Hours")), 2);
    EXPECT_EQ(column(grid, "Hours"), QStringList({"100", "10", "9", ""}));
    // Applying a stored layout emits neither columnLayoutChanged nor sorted.
    EXPECT_EQ(layout.count(), 0);
    EXPECT_EQ(sorted.count(), 0);
}

TEST_F(GridSettingTest, StaleAndMissingRowsChangeNothingAndTheNextSaveDropsThem)
{
    // "Removed Column" matches no grid column, so its position 0 and sort 2 are ignored. The Hours
    // row moves Hours from position 2 to 1 and sets its width.
    storeRow("frmWorkorder", "grdWo", "Removed Column", 500, 0, 2);
    storeRow("frmWorkorder", "grdWo", "Hours", 3000, 1, 0);
    DataGrid grid;
    grid.bind(units());
    const int unitWidth = grid.columnWidthTwips(grid.columnIndex("UnitNo"));
    SetGridSetting("grdWo", "frmWorkorder", &grid);
    EXPECT_EQ(grid.columnPosition(grid.columnIndex("Hours")), 1);
    EXPECT_EQ(grid.columnWidthTwips(grid.columnIndex("Hours")), 3000);
    // A column with no stored row keeps the width it had before applying.
    EXPECT_EQ(grid.columnWidthTwips(grid.columnIndex("UnitNo")), unitWidth)
        << "no stored row: as it was";
    for (int c = 0; c < grid.columnCount(); ++c)
        EXPECT_EQ(grid.sortType(c), 0) << "a stored sort of 0 is not applied";

    SaveGridSetting("grdWo", "frmWorkorder", &grid);
    RowSet rows = stored("frmWorkorder", "grdWo");
    // The next save writes exactly one row per grid column, so the stale row is dropped.
    EXPECT_EQ(rows.count(), grid.columnCount());
    EXPECT_FALSE(rows.find("FieldName", "Removed Column"));
}

TEST_F(GridSettingTest, FailuresAreReportedWithTheirLabels)
{
    DataGrid grid;
    grid.bind(units());
    // With the database closed, the save and the apply each record one error, labelled with the
    // module and the procedure that failed.
    gcnIndicator.close();
    SaveGridSetting("tblPart", "frmPartManager", &grid);
    SetGridSetting("tblPart", "frmPartManager", &grid);
    ASSERT_EQ(errors().size(), 2);
    EXPECT_EQ(errors().at(0).module, QStringLiteral("General Function"));
    EXPECT_EQ(errors().at(0).procedure, QStringLiteral("SaveGridSetting"));
    EXPECT_EQ(errors().at(1).procedure, QStringLiteral("SetGridSetting"));
}
