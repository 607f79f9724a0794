/*
 * Drives the part picker window and the receiving window through their grids and buttons, against
 * a fixture database seeded with one supplier and four parts. The tests type into grid cells and
 * press named buttons. They then check the prompts shown, the picker's result text, recorded
 * errors and the rows left in tblPart. ReceivingScreen reuses PickerScreen's seed and rights
 * handling unchanged. Faults injected through Sql::setStatementFault are set just before a press
 * and cleared straight after it, so only that save meets them.
 */
#include "admin/userrights.h"
#include "core/statementfault.h"
#include "kit/datagrid.h"
#include "masterdata/screentestsupport.h"
#include "parts/frminventrycheckin.h"
#include "parts/frmpartmanager.h"
#include "parts/partselection.h"
#include "partsfixture.h"
#include "support/queryplans.h"

#include <QApplication>
#include <QCheckBox>
#include <QTimer>

using namespace ScreenTest;

namespace {

class PickerScreen : public PartsTest
{
protected:
    void SetUp() override
    {
        PartsTest::SetUp();
        // Every right is granted so each test starts permitted; TearDown grants them all again, so
        // a test that fails with PaDel or PaMod switched off can't leave it off for the next one.
        gUserRights.setAll(true);
        exec(gcnMain, "INSERT INTO tblSupplier (SupplierID, Name) VALUES (7, 'Acme')");
        // P1 and P3 name supplier 7, inserted above, and carry stock and price. P2 has no
        // supplier, so its selection text carries 0 in that field. P4 takes the helper's defaults.
        part("P1", "Belt", 3, 4.1, 7);
        part("P2", "Filter", 0, 0.333);
        part("P3", "Hose", 1, 12, 7);
        part("P4", "Clamp");
    }
    void TearDown() override
    {
        gUserRights.setAll(true);
        PartsTest::TearDown();
    }
    // Columns are looked up by caption on each use, so the tests stay right when the screen
    // reorders columns, as it does by putting Select and Qty Req first.
    static int col(DataGrid *grid, const char *caption)
    {
        return grid->columnIndex(QLatin1String(caption));
    }
    // Gives the part numbers in the grid's current row order, so the result follows any sort or
    // exclusion the screen applied.
    static QStringList listed(DataGrid *grid)
    {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << grid->cellValue(r, col(grid, "Part Number")).toString();
        return out;
    }
};

TEST_F(PickerScreen, TicksAndQuantitiesMakeTheSelectionInGridOrder)
{
    // P4 is passed as excluded, so only P1 to P3 are listed; the second argument asks for the
    // selection column.
    frmPartManager picker({"P4"}, true);
    picker.show();
    auto *grid = child<DataGrid>(&picker, "grdPart");
    ASSERT_EQ(listed(grid), QStringList({"P1", "P2", "P3"}));
    const int select = col(grid, "Select");
    const int qty = col(grid, "Qty Req");
    EXPECT_EQ(grid->columnPosition(select), 0);
    EXPECT_EQ(grid->columnPosition(qty), 1);
    EXPECT_FALSE(grid->isColumnVisible(col(grid, "SupplierID")));
    EXPECT_EQ(grid->cellText(0, col(grid, "Price")), QStringLiteral("$4.10"));

    // Row 2 is ticked before row 0. After the descending sort the result still names P3 before P1,
    // so picks follow the grid's order when Process is pressed, not the order of the ticks.
    grid->setCellValue(2, select, true);
    grid->setCellValue(0, select, true);
    EXPECT_EQ(grid->cellValue(0, qty).toDouble(), 1.0) << "a tick asks for one";
    // A typed quantity replaces the tick's default of one. Row 1 gets a quantity but no tick, so
    // P2 is left out of the result.
    grid->setCellValue(0, qty, 2.5);
    grid->setCellValue(1, qty, 6.0);
    EXPECT_FALSE(grid->isChecked(1, select)) << "a typed quantity does not tick the row";
    grid->setCellValue(2, qty, 9.0);
    grid->setCellValue(2, select, false);
    EXPECT_EQ(grid->cellValue(2, qty).toDouble(), 0.0) << "clearing the tick clears the quantity";
    grid->setCellValue(2, select, true);
    EXPECT_EQ(grid->cellValue(2, qty).toDouble(), 1.0)
        << "ticking again asks for one, whatever was typed";
    grid->sortByColumn(col(grid, "Part Number"), Qt::DescendingOrder);
    screenshot(&picker, "partpicker");
    press(&picker, "cmdSelect");
    const QString sep(PartSelection::kFieldSeparator);
    EXPECT_TRUE(picker.answered());
    // Each pick is number, quantity, price and supplier joined by kFieldSeparator, and picks are
    // joined by @@@@. The price is written as 4.1, not as the $4.10 the grid shows.
    EXPECT_EQ(picker.result(),
              "P3" + sep + "1" + sep + "12" + sep + "7@@@@P1" + sep + "2.5" + sep + "4.1" + sep +
                  "7");
}

TEST_F(PickerScreen, TheEntryAnswersAsTheWindowWasLeft)
{
    // Each way of leaving the window is run through the static ShowPartManager, which reads the
    // exclusion text from its reference and writes the answer text back into it.
    enum class Leave { ProcessTicked, ProcessNone, Return, Close, ProcessListMode };
    // With ticks, Process answers true with the encoded pick. Process without ticks, and Return,
    // answer true with empty text only when an exclusion was given, and false without one. Close
    // and list mode answer false and leave the exclusion text as it was.
    const struct
    {
        Leave leave;
        QString excluded;
        bool selection;
        bool answer;
        QString text;
    } cases[] = {
        {Leave::ProcessTicked,
         "",
         true,
         true,
         "P2" + QString(PartSelection::kFieldSeparator) + "1" +
             QString(PartSelection::kFieldSeparator) + "0.333" +
             QString(PartSelection::kFieldSeparator) + "0"},
        {Leave::ProcessNone, "", true, false, ""},
        {Leave::ProcessNone, "'P1'", true, true, ""},
        {Leave::Return, "", true, false, ""},
        {Leave::Return, "'P1', 'P3'", true, true, ""},
        {Leave::Close, "'P1'", true, false, "'P1'"},
        {Leave::ProcessListMode, "'P1'", false, false, "'P1'"},
    };
    for (const auto &c : cases) {
        // The single-shot fires once the modal picker's event loop runs, so it acts on the window
        // ShowPartManager opened and then leaves it, letting the call below return.
        QTimer::singleShot(0, [&] {
            auto *picker = qobject_cast<frmPartManager *>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            auto *grid = child<DataGrid>(picker, "grdPart");
            switch (c.leave) {
            case Leave::ProcessTicked:
                // P2's row is looked up by number rather than assumed from its position.
                grid->setCellValue(listed(grid).indexOf("P2"), col(grid, "Select"), true);
                press(picker, "cmdSelect");
                break;
            case Leave::ProcessNone:
                // A quantity without a tick selects nothing, so Process has no picks to encode.
                grid->setCellValue(0, col(grid, "Qty Req"), 3.0);
                press(picker, "cmdSelect");
                break;
            case Leave::ProcessListMode:
                // Without the selection column, Process shows the part in the part screen.
                QTimer::singleShot(0, [] {
                    auto *screen = QApplication::activeModalWidget();
                    ASSERT_EQ(screen->objectName(), "frmPart");
                    EXPECT_EQ(field(screen, "txtPartID")->text(), "P2");
                    screen->close();
                });
                press(picker, "cmdSelect");
                break;
            case Leave::Return:
                // The tick is set but Return leaves without processing, so no pick reaches the
                // answer text.
                grid->setCellValue(0, col(grid, "Select"), true);
                press(picker, "cmdExit");
                break;
            case Leave::Close:
                picker->close();
                break;
            }
        });
        QString text = c.excluded;
        EXPECT_EQ(frmPartManager::ShowPartManager(text, c.selection), c.answer) << int(c.leave);
        EXPECT_EQ(text, c.text) << int(c.leave);
    }
    // Text that isn't a list of quoted numbers is refused: the call answers false, the text stays
    // unchanged and exactly one error is recorded. No timer is queued for this call, so it has to
    // return without waiting on a window.
    QString malformed = "P1) OR (1=1";
    EXPECT_FALSE(frmPartManager::ShowPartManager(malformed, true));
    EXPECT_EQ(malformed, "P1) OR (1=1");
    EXPECT_EQ(errors().size(), 1);
}

TEST_F(PickerScreen, SearchDeleteAndTheEmptyList)
{
    // The equipment link makes P1 undeletable, which the first delete shows.
    exec(gcnMain, "INSERT INTO tblEquipmentPart (EquipmentID, PartID) VALUES (1, 'P1')");
    frmPartManager picker({}, true);
    picker.show();
    auto *grid = child<DataGrid>(&picker, "grdPart");
    QTest::keyClicks(field(&picker, "txtSearchText"), "fil");
    EXPECT_EQ(grid->focusedRow(), 1) << "no number starts with FIL, the description does";
    retype(&picker, "txtSearchText", "p1");
    EXPECT_EQ(grid->focusedRow(), 0);

    // The delete of P1 is refused because of the equipment link inserted above, with Yes queued
    // for any question asked.
    prompts().queueAnswer(Prompter::Answer::Yes);
    press(&picker, "cmdDelete");
    EXPECT_EQ(prompts().texts().last(), "Deletion not allowed. Record is being used in Equipment.");
    gUserRights.PaDel = false;
    press(&picker, "cmdDelete");
    EXPECT_EQ(prompts().texts().last(), QLatin1String(kNoActionRightsMessage));
    gUserRights.PaDel = true;
    retype(&picker, "txtSearchText", "p4");
    // Answering No keeps all four parts. The loop then searches P2, P3 and P4 in turn and deletes
    // each with Yes, leaving only P1 in both the table and the grid.
    prompts().queueAnswer(Prompter::Answer::No);
    press(&picker, "cmdDelete");
    EXPECT_EQ(partIds().size(), 4) << "a refused question deletes nothing";
    for (int i = 0; i < 3; ++i) {
        retype(&picker, "txtSearchText", QStringLiteral("p%1").arg(i + 2));
        prompts().queueAnswer(Prompter::Answer::Yes);
        press(&picker, "cmdDelete");
    }
    EXPECT_EQ(partIds(), QStringList({"P1"}));
    EXPECT_EQ(listed(grid), QStringList({"P1"}));

    // Excluding the only part left gives an empty list, in which Process and Delete are disabled
    // and only Exit can be used.
    frmPartManager empty({"P1"}, true);
    empty.show();
    screenshot(&empty, "partpicker-empty");
    EXPECT_FALSE(enabled(&empty, "cmdSelect"));
    EXPECT_FALSE(enabled(&empty, "cmdDelete"));
    EXPECT_TRUE(enabled(&empty, "cmdExit"));
}

class ReceivingScreen : public PickerScreen
{
};

TEST_F(ReceivingScreen, SavingBooksTheTypedQuantitiesAndRevertDropsThem)
{
    // Nothing is excluded here, so the receiving grid lists all four parts, P4 included.
    frmInventryCheckIn window;
    window.show();
    auto *grid = child<DataGrid>(&window, "grdPart");
    const int received = col(grid, "Qty Received");
    EXPECT_EQ(listed(grid), QStringList({"P1", "P2", "P3", "P4"}));
    EXPECT_FALSE(enabled(&window, "cmdUpdate"));
    EXPECT_TRUE(shown(&window, "cmdExit"));
    EXPECT_FALSE(shown(&window, "cmdCancel"));

    // A typed receipt enables Save and shows Cancel in place of Exit. Closing is refused while the
    // receipt stays typed.
    grid->setCellValue(0, received, 5.0);
    EXPECT_TRUE(enabled(&window, "cmdUpdate"));
    EXPECT_TRUE(shown(&window, "cmdCancel"));
    EXPECT_FALSE(shown(&window, "cmdExit"));
    window.close();
    EXPECT_TRUE(window.isVisible()) << "typed quantities keep the window open";
    screenshot(&window, "receiving");
    // Cancel drops the typed 5 without writing, so P1 keeps its seeded stock of 3.
    press(&window, "cmdCancel");
    EXPECT_EQ(grid->cellValue(0, received).toDouble(), 0.0);
    EXPECT_EQ(rows(gcnMain, "SELECT Quantity FROM tblPart WHERE PartID = 'P1'"),
              QStringList({"3"}));

    // With PaMod off, Save shows the no-rights message and books nothing. The 5 stays typed and is
    // booked by the later Save.
    grid->setCellValue(0, received, 5.0);
    gUserRights.PaMod = false;
    press(&window, "cmdUpdate");
    EXPECT_EQ(prompts().texts().last(), QLatin1String(kNoActionRightsMessage));
    gUserRights.PaMod = true;
    // Searching hos focuses Hose in row 2, where -1 is typed; a negative receipt lowers stock,
    // taking P3 from 1 to 0.
    QTest::keyClicks(field(&window, "txtSearchText"), "hos");
    ASSERT_EQ(grid->focusedRow(), 2);
    grid->setCellValue(2, received, -1.0);
    press(&window, "cmdUpdate");
    // One Save books P1 as 3+5=8 and P3 as 1-1=0. Afterwards the grid shows the new stock, clears
    // the receipts and disables Save.
    EXPECT_EQ(rows(gcnMain, "SELECT PartID, Quantity FROM tblPart ORDER BY PartID"),
              QStringList({"P1|8", "P2|0", "P3|0", "P4|0"}));
    EXPECT_EQ(grid->cellValue(0, col(grid, "Qty on Hand")).toDouble(), 8.0);
    EXPECT_EQ(grid->cellValue(0, received).toDouble(), 0.0);
    EXPECT_FALSE(enabled(&window, "cmdUpdate"));

    // P1's minimum is raised to its stock of 8, so ticking the reorder box narrows the list to P1
    // alone.
    exec(gcnMain, "UPDATE tblPart SET QtyMin = 8 WHERE PartID = 'P1'");
    child<QCheckBox>(&window, "chkReorderInventory")->setChecked(true);
    EXPECT_EQ(listed(grid), QStringList({"P1"}));
    press(&window, "cmdExit");
    EXPECT_FALSE(window.isVisible());
}

// A receipt that would take a stock past what a part may hold is told in a plain message; nothing
// is booked and the typed quantities stay.
TEST_F(ReceivingScreen, AReceiptPastTheStockBoundIsToldAndNothingIsBooked)
{
    // P2 starts at 999999000, and a receipt of 5000 would reach 1000004000, past 999999999. P1's
    // receipt of 2 is within bounds, yet the whole save is refused, so P1 also stays at 3.
    exec(gcnMain, "UPDATE tblPart SET Quantity = 999999000 WHERE PartID = 'P2'");
    frmInventryCheckIn window;
    window.show();
    auto *grid = child<DataGrid>(&window, "grdPart");
    const int received = col(grid, "Qty Received");
    grid->setCellValue(0, received, 2.0);
    grid->setCellValue(1, received, 5000.0);
    press(&window, "cmdUpdate");
    EXPECT_EQ(prompts().texts(),
              QStringList{"Receiving 5000 of the part P2 would take its stock from 999999000 to "
                          "1000004000, beyond 999999999."});
    // The refusal is shown as a prompt and is not recorded as an error.
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(rows(gcnMain, "SELECT PartID, Quantity FROM tblPart WHERE PartID < 'P3' ORDER BY 1"),
              QStringList({"P1|3", "P2|999999000"}));
    EXPECT_EQ(grid->cellValue(1, received).toDouble(), 5000.0);
    EXPECT_TRUE(enabled(&window, "cmdUpdate"));
}

// A booking that another workstation's change of the same parts broke off (a deadlock the server
// broke, or a lock held too long) is undone and told in words that fit it, not reported; the typed
// quantities stay for Save again.
TEST_F(ReceivingScreen, ABookingBrokenOffByAnotherWorkstationIsToldAndKept)
{
    frmInventryCheckIn window;
    window.show();
    auto *grid = child<DataGrid>(&window, "grdPart");
    const int received = col(grid, "Qty Received");
    // Each code is injected in turn on the booking UPDATE. Both must give the same message, write
    // nothing and keep the typed 2 for another Save.
    for (const int number : {SqlError::kDeadlock, 5}) {
        SCOPED_TRACE(number);
        prompts().clear();
        grid->setCellValue(0, received, 2.0);
        Sql::setStatementFault(
            [number](const QString &sql, const QVariantList &) -> std::optional<SqlError> {
                if (sql.startsWith(QLatin1String("UPDATE tblPart")))
                    return SqlError{number, QStringLiteral("held by another workstation"), sql};
                return std::nullopt;
            });
        press(&window, "cmdUpdate");
        // The fault is cleared right after the press so it can't reach later statements or the
        // next round.
        Sql::setStatementFault({});
        EXPECT_EQ(prompts().texts(),
                  QStringList{"Another workstation was changing some of the same records at the "
                              "same moment. Nothing was saved; please choose Save again."});
        EXPECT_TRUE(errors().isEmpty());
        EXPECT_EQ(rows(gcnMain, "SELECT Quantity FROM tblPart WHERE PartID = 'P1'"),
                  QStringList({"3"}));
        EXPECT_EQ(grid->cellValue(0, received).toDouble(), 2.0);
        EXPECT_TRUE(enabled(&window, "cmdUpdate"));
    }
}

// Saving a list of 50 receipts sends as many statements as saving 2 (one update books every
// part, holding each stock's bound), not a statement per row: each one is a round trip to a
// server.
TEST_F(ReceivingScreen, ReceivingAListSendsAsManyStatementsWhateverItsRows)
{
    // Parts P5 to P50 are added with stock n, making 50 rows with P1 to P4.
    for (int n = 5; n <= 50; ++n)
        part(QStringLiteral("P%1").arg(n), QStringLiteral("Part %1").arg(n), n);
    frmInventryCheckIn window;
    window.show();
    auto *grid = child<DataGrid>(&window, "grdPart");
    const int received = col(grid, "Qty Received");
    ASSERT_EQ(grid->rowCount(), 50);
    // save types receipts 1, 2, 3 and so on into the first rows, then counts every statement one
    // Save sends. It counts through a fault hook that never fails.
    const auto save = [&](int receipts) {
        for (int r = 0; r < receipts; ++r)
            grid->setCellValue(r, received, 1.0 + r);
        int sent = 0;
        Sql::setStatementFault([&](const QString &, const QVariantList &) {
            ++sent;
            return std::optional<SqlError>();
        });
        press(&window, "cmdUpdate");
        Sql::setStatementFault({});
        return sent;
    };
    const QStringList before =
        rows(gcnMain, "SELECT PartID, Quantity FROM tblPart ORDER BY PartID");
    // The two saves run back to back on the same grid. Both book rows 0 and 1, and the comparison
    // below allows for that.
    const int forTwo = save(2);
    const int forFifty = save(50);
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
    EXPECT_EQ(forFifty, forTwo);
    QStringList expected;
    for (int r = 0; r < before.size(); ++r) {
        const QStringList stock = before.at(r).split('|');
        // Row r receives 1+r in each save it takes part in. For example, row 1 gets 2 twice, 4 in
        // all, while row 10 gets 11 once.
        const double booked = (r < 2 ? 2 : 1) * (1.0 + r); // the first two are booked twice
        expected << stock.at(0) + "|" + QString::number(stock.at(1).toDouble() + booked);
    }
    EXPECT_EQ(rows(gcnMain, "SELECT PartID, Quantity FROM tblPart ORDER BY PartID"), expected);
    // The count is recorded as a test property so it appears in the XML report.
    RecordProperty("statements", forFifty);
}

// One receipt's part is booked by its key, as the number written out is: on SQLite, whose write
// lock holds every part, no claim is read before the booking. (SQLite's plan; the server's over the
// tests' few rows is not the fleet's.)
TEST_F(ReceivingScreen, OneReceiptIsBookedByItsPartsKey)
{
    if (testsOnServer())
        GTEST_SKIP() << "the server plans a table of a few rows by scanning it";
    frmInventryCheckIn window;
    window.show();
    auto *grid = child<DataGrid>(&window, "grdPart");
    grid->setCellValue(0, col(grid, "Qty Received"), 2.0);
    // statementsOf captures every statement the Save runs. The booking is the one holding UPDATE
    // tblPart SET Quantity, and SQLite's plan for it must SEARCH tblPart by key, not SCAN it.
    const QList<QueryPlans::Ran> ran =
        QueryPlans::statementsOf([&] { press(&window, "cmdUpdate"); });
    const QueryPlans::Ran booking =
        QueryPlans::statementHolding(ran, QStringLiteral("UPDATE tblPart SET Quantity"));
    const QString plan = QueryPlans::planOf(gcnMain, booking);
    EXPECT_TRUE(plan.contains(QLatin1String("SEARCH tblPart "))) << plan.toStdString();
    EXPECT_FALSE(plan.contains(QLatin1String("SCAN tblPart"))) << plan.toStdString();
    for (const QueryPlans::Ran &r : ran)
        EXPECT_FALSE(r.sql.contains(QLatin1String("r.value"))) << r.sql.toStdString();
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
}

} // namespace
