/*
 * Drives the work-order window frmWorkorder through its child widgets, found by object name, and
 * checks the grids, prompts and database rows that follow each step. WorkOrderScreen builds on the
 * WorkOrderTest fixture. It adds widget lookups that record a failure when a name is not found,
 * and a fleet() seed of three units with due services. It also adds helpers that read a grid
 * column by caption and tick a row's Select cell. WorkOrderPrinting extends it with installed
 * report layouts, a report-window hook that records which work orders each report held, and two
 * stored work orders, 90 and 91. Each test builds its own window and calls ShowPrintWorkorder
 * before reading the grids. Answers to questions are queued on prompts() before the click that
 * asks them.
 */
#include "workorderfixture.h"

#include "admin/setup.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/transaction.h"
#include "kit/datagrid.h"
#include "kit/gridsetting.h"
#include "kit/helptopics.h"
#include "kit/optionaldateedit.h"
#include "kit/typedbox.h"
#include "records/managersupport.h"
#include "reports/reportengine.h"
#include "reports/reportprocedure.h"
#include "support/typing.h"
#include "workorders/frmworkorder.h"
#include "workorders/workorderlists.h"

#include "parts/partselection.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>

using RecordTest::count;
using RecordTest::exec;

namespace {

// The message that ends a successful generation; several tests compare the prompt list against it,
// alone or after a per-unit warning.
const QString kGenerated = QStringLiteral("Work Order Generated");

// Fixture shared by every test in this file; WorkOrderPrinting derives from it to add stored work
// orders and report capture.
class WorkOrderScreen : public WorkOrderTest
{
protected:
    // The EXPECT only records a failure; the pointer is returned as found, null included, so a
    // wrong object name shows up as a named failure message.
    template <typename T> static T *child(QWidget *w, const char *name)
    {
        T *c = w->findChild<T *>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static DataGrid *grid(QWidget *w, const char *name) { return child<DataGrid>(w, name); }
    static QPushButton *button(QWidget *w, const char *name) { return child<QPushButton>(w, name); }
    static OptionalDateEdit *date(QWidget *w, const char *name)
    {
        return child<OptionalDateEdit>(w, name);
    }

    // Three units with due services in March: U1 (crews 1 and 2, a part), U2 (crew 3), U3 (crew 1,
    // due in April).
    void fleet()
    {
        // The fleet() date range set below decides which of these services appear in the list.
        unit(1, "U1");
        service(1, 1, crewKey(1), QDate(2026, 3, 10));
        service(2, 1, crewKey(2), QDate(2026, 3, 12), "0", QStringLiteral("Tyres"));
        servicePart(1, QStringLiteral("P1"), 2, 12.5, 0);
        // Gives P1 a row in tblPart next to the part line on service 1, which the part grids then
        // show.
        exec(gcnMain, "INSERT INTO tblPart (PartID, Description) VALUES ('P1', 'Oil filter')");
        unit(2, "U2");
        service(3, 2, crewKey(3), QDate(2026, 3, 20));
        unit(3, "U3");
        service(4, 3, crewKey(1), QDate(2026, 4, 20));
        // The range 1 to 31 March takes in U1's and U2's services and leaves out U3's April one,
        // so the list opens with U1 and U2 only.
        storeWorkOrderOptions({QDate(2026, 3, 1), QDate(2026, 3, 31), {}, {}, false});
    }

    // Collects the displayed text, not the raw value, of every row in the captioned column; for
    // example, prices read back as "$12.50".
    static QStringList column(DataGrid *g, const char *caption)
    {
        QStringList out;
        const int c = g->columnIndex(QLatin1String(caption));
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->cellText(r, c);
        return out;
    }

    // Writes through the grid's own setter, so whatever the window does on a tick also runs; as
    // GenerateAndDelete shows, the focus moves to the ticked row.
    static void tick(DataGrid *g, int row)
    {
        g->setCellValue(row, g->columnIndex(QStringLiteral("Select")), true);
    }
};

// A first run shows today in both dates, empty crew boxes and no grouping. Closing the window by
// its close box stores what was typed, so a second window loads the same values.
TEST_F(WorkOrderScreen, FirstRunAndOptionsKeptByTheCloseBox)
{
    {
        frmWorkorder w;
        EXPECT_EQ(date(&w, "datDateFrom")->optionalDate(), kToday);
        EXPECT_EQ(date(&w, "datDateTo")->optionalDate(), kToday);
        EXPECT_TRUE(child<QLineEdit>(&w, "txtCrewRange")->text().isEmpty());
        EXPECT_TRUE(child<QLineEdit>(&w, "txtAssignCrew")->text().isEmpty());
        EXPECT_FALSE(child<QCheckBox>(&w, "chkGroupWo")->isChecked());
        w.ShowPrintWorkorder(true);
        w.show();
        date(&w, "datDateFrom")->setOptionalDate(QDate(2026, 2, 1));
        date(&w, "datDateTo")->setOptionalDate(QDate(2026, 2, 28));
        child<QLineEdit>(&w, "txtCrewRange")->setText(QStringLiteral("1,3-5"));
        child<QLineEdit>(&w, "txtAssignCrew")->setText(QStringLiteral("2"));
        child<QCheckBox>(&w, "chkGroupWo")->setChecked(true);
        // The close happens inside the block, and w is destroyed before `again` is built, so
        // `again` can only see what the close stored.
        w.close();
    }
    frmWorkorder again;
    EXPECT_EQ(date(&again, "datDateFrom")->optionalDate(), QDate(2026, 2, 1));
    EXPECT_EQ(date(&again, "datDateTo")->optionalDate(), QDate(2026, 2, 28));
    EXPECT_EQ(child<QLineEdit>(&again, "txtCrewRange")->text(), QStringLiteral("1,3-5"));
    EXPECT_EQ(child<QLineEdit>(&again, "txtAssignCrew")->text(), QStringLiteral("2"));
    EXPECT_TRUE(child<QCheckBox>(&again, "chkGroupWo")->isChecked());
    // Storing the options on close asks nothing and reports nothing.
    EXPECT_TRUE(prompts().texts().isEmpty());
}

// Load sets the from-date, then the to-date, and both date handlers run: a stored to-date before
// the from-date is told and moved onto it.
TEST_F(WorkOrderScreen, DateHandlers)
{
    // The stored to-date, 10 March, lies before the from-date, 20 March, so loading both raises
    // the end-date message and the to-date becomes 20 March.
    storeWorkOrderOptions({QDate(2026, 3, 20), QDate(2026, 3, 10), {}, {}, {}});
    frmWorkorder w;
    EXPECT_EQ(prompts().texts(), QStringList{"End date can't be less than Work Order Date"});
    EXPECT_EQ(date(&w, "datDateTo")->optionalDate(), QDate(2026, 3, 20));
    prompts().clear();
    date(&w, "datDateFrom")
        ->setOptionalDate(QDate(2026, 4, 1)); // drags the to-date along, silently
    EXPECT_EQ(date(&w, "datDateTo")->optionalDate(), QDate(2026, 4, 1));
    EXPECT_TRUE(prompts().texts().isEmpty());
    // 1 March lies before the from-date of 1 April, so the change is refused with the message and
    // the to-date stays at 1 April.
    date(&w, "datDateTo")->setOptionalDate(QDate(2026, 3, 1));
    EXPECT_EQ(prompts().texts(), QStringList{"End date can't be less than Work Order Date"});
    EXPECT_EQ(date(&w, "datDateTo")->optionalDate(), QDate(2026, 4, 1));
}

// With no units seeded, the list is empty. The six list buttons stay disabled, and the print frame
// shows instead of the generation frame.
TEST_F(WorkOrderScreen, EmptyListDisablesEveryListButton)
{
    frmWorkorder w;
    w.ShowPrintWorkorder(true);
    EXPECT_EQ(grid(&w, "grdPrintWO")->rowCount(), 0);
    for (const char *name : {"cmdDelete",
                             "cmdGenrateWo",
                             "cmdGenAddService",
                             "cmdGenRemoveService",
                             "cmdGenAddPart",
                             "cmdGenRemovePart"})
        EXPECT_FALSE(button(&w, name)->isEnabled()) << name;
    EXPECT_FALSE(child<QFrame>(&w, "fraPrint")->isHidden());
    EXPECT_TRUE(child<QFrame>(&w, "fraGen")->isHidden());
}

// The list, a unit's due services, generation of the ticked units, a work order's lines, Delete.
TEST_F(WorkOrderScreen, GenerateAndDelete)
{
    fleet();
    frmWorkorder w;
    w.show();
    w.ShowPrintWorkorder(true);
    DataGrid *list = grid(&w, "grdPrintWO");
    // Only U1 and U2 have services in the March range set by fleet(), so U3 is absent.
    ASSERT_EQ(column(list, "Unit No"), (QStringList{"U1", "U2"}));
    // The Select column is moved to the first visual position while it keeps its logical index,
    // and the EquipmentId key column is hidden.
    EXPECT_EQ(list->columnPosition(list->columnIndex(QStringLiteral("Select"))), 0);
    EXPECT_FALSE(list->isColumnVisible(list->columnIndex(QStringLiteral("EquipmentId"))));
    // The list holds unit rows only and the first one, U1, is focused, so the generation frame
    // shows U1's due services, part and first service note.
    EXPECT_FALSE(child<QFrame>(&w, "fraGen")->isHidden());
    EXPECT_EQ(column(grid(&w, "grdGenService"), "Service Name"),
              (QStringList{"Service 1", "Tyres"}));
    EXPECT_EQ(column(grid(&w, "grdGenPart"), "Part Number"), QStringList{"P1"});
    DataGrid *genParts = grid(&w, "grdGenPart");
    // The stored price 12.5 is shown in dollar form with two decimals.
    EXPECT_EQ(genParts->cellText(0, genParts->columnIndex(QStringLiteral("Price"))), "$12.50");
    EXPECT_EQ(child<QPlainTextEdit>(&w, "txtGenServiceNote")->toPlainText(),
              QStringLiteral("Note of 1"));
    // Delete stays disabled while the list has no work-order rows; the five generation buttons
    // work on the focused unit.
    EXPECT_FALSE(button(&w, "cmdDelete")->isEnabled());
    for (const char *name : {"cmdGenrateWo",
                             "cmdGenAddService",
                             "cmdGenRemoveService",
                             "cmdGenAddPart",
                             "cmdGenRemovePart"})
        EXPECT_TRUE(button(&w, name)->isEnabled()) << name;
    screenshot(&w, QStringLiteral("frmWorkorder-print-unit"));

    // With nothing ticked, generation is refused and no work order is written.
    button(&w, "cmdGenrateWo")->click();
    EXPECT_EQ(prompts().texts(), QStringList{"Please select at least one record"});
    prompts().clear();
    EXPECT_EQ(count(gcnMain, "tblWorkorder"), 0);

    tick(list, 1); // U2: the focus follows the tick
    EXPECT_EQ(list->focusedRow(), 1);
    // After the tick moves the focus to U2, the generation frame shows U2's single service.
    EXPECT_EQ(column(grid(&w, "grdGenService"), "Service No"), QStringList{"503"});
    tick(list, 0);
    button(&w, "cmdGenrateWo")->click();
    EXPECT_EQ(prompts().texts(), QStringList{kGenerated});
    prompts().clear();
    // U1's two services end up on two work orders and U2's on one, three in all.
    EXPECT_EQ(count(gcnMain, "tblWorkorder"), 3);
    const QList<qint64> made = numbers("SELECT WorkorderNo FROM tblWorkorder ORDER BY WorkorderNo");
    // The window keeps the new numbers in ascending order, each followed by a comma; for example,
    // "4,5,6,".
    EXPECT_EQ(w.generatedWorkOrders(),
              QStringLiteral("%1,%2,%3,").arg(made.at(0)).arg(made.at(1)).arg(made.at(2)));
    // Work orders from the highest number down.
    ASSERT_EQ(column(list, "WorkOrderNo"),
              (QStringList{QString::number(made.at(2)),
                           QString::number(made.at(1)),
                           QString::number(made.at(0))}));
    // Once the list holds work orders, their number column is shown, the key column stays hidden,
    // and the print frame returns.
    EXPECT_TRUE(list->isColumnVisible(list->columnIndex(QStringLiteral("WorkOrderNo"))));
    EXPECT_FALSE(list->isColumnVisible(list->columnIndex(QStringLiteral("EquipmentId"))));
    EXPECT_FALSE(child<QFrame>(&w, "fraPrint")->isHidden());
    EXPECT_TRUE(button(&w, "cmdDelete")->isEnabled());
    // The newest is U2's (unit order), U1's two follow.
    list->selectRow(2);
    // Row 2 holds the lowest number, the work order that took U1's first service: crew 1, the part
    // P1 with quantity 2, and the service's note.
    EXPECT_EQ(column(grid(&w, "grdPrintService"), "Service Crew"), QStringList{"1   Crew 1"});
    EXPECT_EQ(column(grid(&w, "grdPrintPart"), "Qty Req"), QStringList{"2"});
    EXPECT_EQ(child<QPlainTextEdit>(&w, "txtPrintNote")->toPlainText(),
              QStringLiteral("Note of 1"));
    screenshot(&w, QStringLiteral("frmWorkorder-print-workorder"));

    // A No answer leaves all three work orders in place.
    prompts().queueAnswer(Prompter::Answer::No);
    button(&w, "cmdDelete")->click();
    EXPECT_EQ(count(gcnMain, "tblWorkorder"), 3);
    prompts().queueAnswer(Prompter::Answer::Yes);
    button(&w, "cmdDelete")->click();
    // The delete question offers No as its default answer.
    EXPECT_EQ(prompts().messages().last().defaultAnswer, Prompter::Answer::No);
    EXPECT_EQ(count(gcnMain, "tblWorkorder"), 2);
    // The deleted work order carried the only part line, so no part lines remain.
    EXPECT_EQ(count(gcnMain, "tblWoPartUsed"), 0);
    // The deleted work order's service is due again, so U1 comes back as a unit row after the two
    // remaining work orders. Unit rows carry a null work-order number.
    EXPECT_EQ(column(list, "Unit No"), (QStringList{"U2", "U1", "U1"}));
    EXPECT_TRUE(list->cellValue(2, list->columnIndex(QStringLiteral("WorkOrderNo"))).isNull());
}

// Another workstation put U1's due services on a work order after the list was read: Generate WO
// makes none of them again and says so; the other ticked unit is generated.
TEST_F(WorkOrderScreen, AUnitGeneratedOnAnotherWorkstationIsToldAndNotGeneratedAgain)
{
    fleet();
    frmWorkorder w;
    w.ShowPrintWorkorder(true);
    DataGrid *list = grid(&w, "grdPrintWO");
    // Stands for another workstation: both of U1's services go onto a new work order after the
    // window read its list.
    exec(gcnMain, "INSERT INTO tblWorkorder (EquipmentID) VALUES (1)");
    exec(gcnMain,
         "INSERT INTO tblWoServiceUsed (WorkOrderNo, ServiceUsedID, EquipmentID) "
         "SELECT max(WorkorderNo), 1, 1 FROM tblWorkorder UNION ALL "
         "SELECT max(WorkorderNo), 2, 1 FROM tblWorkorder");
    tick(list, 0);
    tick(list, 1);
    button(&w, "cmdGenrateWo")->click();
    // U1 is reported by unit number and skipped. U2 is still generated, and the generation message
    // follows the warning.
    EXPECT_EQ(prompts().texts(),
              (QStringList{"No work order was generated for unit U1: its due services were put "
                           "on work orders on another workstation since the list was read.",
                           kGenerated}));
    // The first work order is the one inserted above for unit 1; the only new one is U2's.
    EXPECT_EQ(numbers("SELECT EquipmentID FROM tblWorkorder ORDER BY WorkorderNo"),
              (QList<qint64>{1, 2}));
    // The two lines inserted above plus the one line of U2's new work order.
    EXPECT_EQ(count(gcnMain, "tblWoServiceUsed"), 3);
}

// The frame's buttons ask first; Yes generates the focused unit only.
TEST_F(WorkOrderScreen, GenerationFrameButtonsGenerateTheFocusedUnit)
{
    fleet();
    frmWorkorder w;
    w.ShowPrintWorkorder(true);
    DataGrid *list = grid(&w, "grdPrintWO");
    tick(list, 0);
    tick(list, 1);
    // No to the question leaves the database untouched, even with two units ticked.
    prompts().queueAnswer(Prompter::Answer::No);
    button(&w, "cmdGenAddPart")->click();
    EXPECT_EQ(count(gcnMain, "tblWorkorder"), 0);
    prompts().queueAnswer(Prompter::Answer::Yes);
    button(&w, "cmdGenRemoveService")->click(); // U2 has the focus after its tick
    EXPECT_EQ(prompts().texts().last(), kGenerated);
    EXPECT_EQ(numbers("SELECT EquipmentID FROM tblWorkorder"), QList<qint64>{2});
    // Generation through the frame buttons ends with no transaction left open.
    EXPECT_FALSE(gblnTransaction);
}

// A note box writes only a note typed in it, and only over the row as the box read it: a note
// that another workstation saved after the box showed it is refused with the stale-save message
// and stays; a box only visited writes nothing. The generation frame's box writes the attached
// service, the print frame's the work-order line.
TEST_F(WorkOrderScreen, NoteBoxesWriteOnlyATypedNoteOverTheRowAsRead)
{
    fleet();
    frmWorkorder w;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.ShowPrintWorkorder(true);
    // Reads the Note column of the row that the where-clause selects.
    const auto stored = [](const char *table, const char *where) {
        return RecordTest::value(gcnMain,
                                 QStringLiteral("SELECT Note FROM %1 WHERE %2")
                                     .arg(QLatin1String(table), QLatin1String(where)))
            .toString();
    };
    // Runs the same three steps against one note box, its neighbouring grid, and the table row
    // behind the box.
    const auto noteBoxes = [&](const char *box,
                               const char *list,
                               const char *table,
                               const char *where,
                               const QString &elsewhere) {
        SCOPED_TRACE(box);
        auto *note = child<QPlainTextEdit>(&w, box);
        DataGrid *parts = grid(&w, list);
        // Clicking the grid's viewport takes the focus out of the note box, which is when a box
        // writes its note.
        const auto leave = [&] {
            QTest::mouseClick(parts->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
        };
        // Changes the note and bumps RowVersion behind the window's back, so the row no longer
        // matches the version the box read.
        exec(gcnMain,
             QStringLiteral("UPDATE %1 SET Note = ?, RowVersion = RowVersion + 1 WHERE %2")
                 .arg(QLatin1String(table), QLatin1String(where)),
             {elsewhere});
        note->setFocus();
        leave();
        // The box only gained and lost focus, so the note saved elsewhere survives.
        EXPECT_EQ(stored(table, where), elsewhere) << "a visit writes nothing";

        prompts().clear();
        note->setFocus();
        note->moveCursor(QTextCursor::End);
        QTest::keyClicks(note, " typed");
        leave();
        // Text was typed, so the box tries to save. The row's version has moved on, so the save is
        // refused with the record-changed message and the other note stays.
        EXPECT_EQ(prompts().texts(),
                  QStringList{QString::fromLatin1(ManagerSupport::kRecordChangedMessage)});
        EXPECT_EQ(stored(table, where), elsewhere);
    };
    noteBoxes("txtGenServiceNote",
              "grdGenPart",
              "tblServiceUsed",
              "ServiceUsedID = 1",
              "saved elsewhere");

    // Generates U1, whose first service now carries "saved elsewhere". This gives the print frame
    // a work-order line to test.
    DataGrid *list = grid(&w, "grdPrintWO");
    tick(list, 0);
    button(&w, "cmdGenrateWo")->click();
    prompts().clear();
    auto *printNote = child<QPlainTextEdit>(&w, "txtPrintNote");
    // The line took the service's note as it was when the work order was made.
    for (int row = 0; row < list->rowCount() && printNote->toPlainText() != "saved elsewhere";
         ++row)
        list->selectRow(row);
    // The focused row must be the line made from service 1 before the print note box is tried.
    ASSERT_EQ(printNote->toPlainText(), "saved elsewhere");
    noteBoxes("txtPrintNote",
              "grdPrintPart",
              "tblWoServiceUsed",
              "ServiceUsedID = 1",
              "line saved elsewhere");
    // The stale-save refusal is shown as a message, not logged as an error.
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
}

// Another program holding the database: the run is reported, nothing of it stays, the list keeps
// the units.
TEST_F(WorkOrderScreen, ALockedFileDuringGenerationLeavesNothing)
{
    fleet();
    frmWorkorder w;
    w.ShowPrintWorkorder(true);
    DataGrid *list = grid(&w, "grdPrintWO");
    tick(list, 0);
    tick(list, 1);
    // The main database file is held locked only for the Generate click and is released before the
    // checks.
    RecordTest::failBusyAtOnce(gcnMain);
    {
        RecordTest::FileLock lock(DataRoot::mainDbPath());
        button(&w, "cmdGenrateWo")->click();
    }
    // The locked-out report is checked first. Then come the absence of the generation message, no
    // open transaction, no rows in either table and no generated numbers.
    expectLockedOut();
    EXPECT_FALSE(prompts().texts().contains(kGenerated));
    EXPECT_FALSE(gblnTransaction);
    EXPECT_EQ(count(gcnMain, "tblWorkorder"), 0);
    EXPECT_EQ(count(gcnMain, "tblWoServiceUsed"), 0);
    EXPECT_TRUE(w.generatedWorkOrders().isEmpty());
    // The failed run leaves both unit rows in the list.
    EXPECT_EQ(list->rowCount(), 2);
}

// Typed text that is no crew list is refused by name and the list keeps its rows; the overdue
// link's unit is selected.
TEST_F(WorkOrderScreen, RefusedCrewTextAndTheSelectedUnit)
{
    fleet();
    frmWorkorder w;
    // The second argument picks the unit to focus, here U2 in row 1.
    w.ShowPrintWorkorder(true, QStringLiteral("U2"));
    DataGrid *list = grid(&w, "grdPrintWO");
    EXPECT_EQ(list->focusedRow(), 1);
    child<QLineEdit>(&w, "txtCrewRange")->setText(QStringLiteral("1; x"));
    button(&w, "cmdRefreshWo")->click();
    ASSERT_EQ(prompts().texts().size(), 1);
    // The refusal quotes the typed text.
    EXPECT_TRUE(prompts().texts().at(0).contains(QLatin1String("\"1; x\"")));
    // The refused refresh leaves the list as it was.
    EXPECT_EQ(list->rowCount(), 2);
    child<QLineEdit>(&w, "txtCrewRange")->setText(QStringLiteral("3"));
    button(&w, "cmdRefreshWo")->click();
    // Crew 3 matches only U2's service.
    EXPECT_EQ(column(list, "Unit No"), QStringList{"U2"});
}

TEST_F(WorkOrderScreen, CrewBoxesTakeRangesOnly)
{
    frmWorkorder w;
    w.show();
    auto *box = child<QLineEdit>(&w, "txtCrewRange");
    box->setFocus();
    // The box takes every key as typed and only reports afterwards, through typedTextRefusal, that
    // the text is no crew list.
    QTest::keyClicks(box, QStringLiteral(",-1a,,3- -5"));
    EXPECT_EQ(box->text(), QStringLiteral(",-1a,,3- -5")) << "every key kept as typed";
    EXPECT_EQ(typedTextRefusal(box), Typing::numberListRefusal(true));
    box->clear();
    QTest::keyClicks(box, QStringLiteral("1,3-5"));
    // A comma list with a range is accepted with no refusal.
    EXPECT_TRUE(typedTextRefusal(box).isEmpty());
}

TEST_F(WorkOrderScreen, TabsSwitchTheMode)
{
    fleet();
    frmWorkorder w;
    w.show();
    w.ShowPrintWorkorder(true);
    auto *tabs = child<QTabWidget>(&w, "sstabWorkorder");
    // Tab 1 switches to completing work orders: the title changes, and the crew box and refresh
    // button are hidden.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Complete Work Order"));
    EXPECT_TRUE(child<QLineEdit>(&w, "txtCrewRange")->isHidden());
    EXPECT_TRUE(button(&w, "cmdRefreshWo")->isHidden());
    screenshot(&w, QStringLiteral("frmWorkorder-record"));
    // Removes U2's services while the other tab is showing. The list read after switching back
    // shows only U1, so the return to tab 0 reads the list again.
    exec(gcnMain, "DELETE FROM tblServiceUsed WHERE EquipmentID = 2");
    tabs->setCurrentIndex(0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Print Work Order"));
    EXPECT_FALSE(child<QLineEdit>(&w, "txtCrewRange")->isHidden());
    EXPECT_EQ(column(grid(&w, "grdPrintWO"), "Unit No"), QStringList{"U1"});
}

// Print: the ticked work orders and the ticked units' new ones go to the report; the mark.
class WorkOrderPrinting : public WorkOrderScreen
{
protected:
    void SetUp() override
    {
        WorkOrderScreen::SetUp();
        // An empty string means the layouts were installed with no error text.
        ASSERT_EQ(installReportLayouts().toStdString(), "");
        // Each report run adds one sorted list of the distinct WorkorderNo values in its data, so
        // a test can tell which work orders a single print included.
        setReportWindow([this](Report &report) {
            QSet<qint64> numbers;
            const int c = report.data().columnIndex(QStringLiteral("WorkorderNo"));
            for (const QVariantList &row : report.data().rows())
                numbers.insert(row.at(c).toLongLong());
            QList<qint64> sorted(numbers.begin(), numbers.end());
            std::sort(sorted.begin(), sorted.end());
            printed << sorted;
        });
        fleet();
        // Work order 90 is unprinted and 91 is printed, both for U3. U3's own service is outside
        // the fleet() range, so U3 shows only through these work orders.
        exec(gcnMain,
             "INSERT INTO tblWorkorder (WorkorderNo, EquipmentID, Printed) VALUES (90, 3, 0), (91, "
             "3, 1)");
        // One line on each work order, both for service 5. Their ServiceUsedID is 0, which ties
        // them to no row of tblServiceUsed.
        exec(gcnMain,
             "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, ServiceUsedID, ServiceID, "
             "Name, "
             "NextScheduledDate) VALUES (900, 90, 0, 5, 'Wash', NULL), (910, 91, 0, 5, 'Wash', "
             "NULL)");
        exec(gcnMain,
             "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityRequired, Price) VALUES "
             "(900, 'P1', 1, 7)");
    }
    void TearDown() override
    {
        // The report window and both pickers are static hooks, so they are cleared to stop them
        // reaching later tests.
        setReportWindow({});
        frmWorkorder::setServicePicker({});
        frmWorkorder::setPartPicker({});
        WorkOrderScreen::TearDown();
    }
    // Returns the first row whose captioned cell shows the text, or -1 when none does.
    int rowOf(DataGrid *list, const QString &caption, const QString &text)
    {
        const int c = list->columnIndex(caption);
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->cellText(r, c) == text)
                return r;
        return -1;
    }
    // One entry per report run, filled by the hook set in SetUp.
    QList<QList<qint64>> printed;
};

TEST_F(WorkOrderPrinting, PrintGeneratesPrintsAndMarks)
{
    frmWorkorder w;
    w.ShowPrintWorkorder(true);
    DataGrid *list = grid(&w, "grdPrintWO");
    // Work orders come first, highest number first, followed by the unit rows U1 and U2, whose
    // number cells are empty.
    ASSERT_EQ(column(list, "WorkOrderNo"), (QStringList{"91", "90", "", ""}));
    // Unit rows are yellow, work orders keep the grid's colours.
    EXPECT_EQ(list->model()->index(2, 0).data(Qt::BackgroundRole).value<QColor>(),
              QColor(255, 255, 0));
    // Work-order rows carry no background of their own.
    EXPECT_FALSE(list->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>().isValid());

    // With nothing ticked, printing is refused and no report runs.
    button(&w, "cmdPrint")->click();
    EXPECT_EQ(prompts().texts(), QStringList{"Please select a work order to print."});
    EXPECT_TRUE(printed.isEmpty());
    prompts().clear();

    tick(list, rowOf(list, "WorkOrderNo", "90"));
    tick(list, rowOf(list, "Unit No", "U2"));
    // The No answers the question about marking the work orders as printed, which comes after the
    // report.
    prompts().queueAnswer(Prompter::Answer::No);
    button(&w, "cmdPrint")->click();
    const QList<qint64> made =
        numbers("SELECT WorkorderNo FROM tblWorkorder WHERE EquipmentID = 2");
    ASSERT_EQ(made.size(), 1);
    // The ticked unit U2 is generated before printing, and its new number is the only one
    // recorded.
    EXPECT_EQ(w.generatedWorkOrders(), QString::number(made.at(0)) + QLatin1Char(','));
    ASSERT_EQ(printed.size(), 1);
    // One report holds both the ticked work order 90 and U2's new one.
    EXPECT_EQ(printed.at(0), (QList<qint64>{90, made.at(0)}));
    EXPECT_EQ(prompts().texts(), QStringList{"Mark Work Orders as Printed"});
    // After the No, only 91, which was already printed, carries the printed mark.
    EXPECT_EQ(count(gcnMain, "tblWorkorder", "Printed <> 0"), 1);
    EXPECT_EQ(column(list, "WorkOrderNo").size(),
              4); // refilled: U2's work order in place of its unit row

    tick(list, rowOf(list, "WorkOrderNo", "90"));
    tick(list, rowOf(list, "WorkOrderNo", QString::number(made.at(0))));
    prompts().queueAnswer(Prompter::Answer::Yes);
    button(&w, "cmdPrint")->click();
    // This time the answer is Yes, so 90 and U2's work order are marked next to 91.
    EXPECT_EQ(numbers("SELECT WorkorderNo FROM tblWorkorder WHERE Printed <> 0 ORDER BY 1"),
              (QList<qint64>{90, 91, made.at(0)}));
}

TEST_F(WorkOrderPrinting, SelectAllTwiceAndSelectUnprinted)
{
    frmWorkorder w;
    w.ShowPrintWorkorder(true);
    DataGrid *list = grid(&w, "grdPrintWO");
    // Focus row 1 to check that the select buttons do not move the focus.
    list->selectRow(1);
    const auto ticks = [&] {
        QList<bool> out;
        for (int r = 0; r < list->rowCount(); ++r)
            out << list->isChecked(r, list->columnIndex(QStringLiteral("Select")));
        return out;
    };
    // The button toggles: it ticks every row and relabels itself to undo, and a second click
    // clears every tick and restores the label.
    button(&w, "cmdPrintSelect")->click();
    EXPECT_EQ(ticks(), (QList<bool>{true, true, true, true}));
    EXPECT_EQ(button(&w, "cmdPrintSelect")->text(), QStringLiteral("Unselect &All"));
    EXPECT_EQ(list->focusedRow(), 1);
    button(&w, "cmdPrintSelect")->click();
    EXPECT_EQ(ticks(), (QList<bool>{false, false, false, false}));
    EXPECT_EQ(button(&w, "cmdPrintSelect")->text(), QStringLiteral("Select &All"));
    // Row 0 is work order 91, which is already printed. Every other row, unit rows included, is
    // ticked.
    button(&w, "cmdPrintUnSelect")->click(); // 91 is printed
    EXPECT_EQ(ticks(), (QList<bool>{false, true, true, true}));
    EXPECT_EQ(list->focusedRow(), 1);
}

// A part line's price is stored as it was typed, or a key is refused at once with what the cell
// takes and the text before it kept; Enter leaves the cell.
TEST_F(WorkOrderPrinting, PricesAreStoredAsMeantOrRefusedWithAWord)
{
    // Ends the range on 10 March; work orders 90 and 91 are listed whatever the range.
    storeWorkOrderOptions({QDate(2026, 3, 1), QDate(2026, 3, 10), {}, {}, false});
    frmWorkorder w;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.ShowPrintWorkorder(true);
    DataGrid *list = grid(&w, "grdPrintWO");
    list->selectRow(rowOf(list, "WorkOrderNo", "90"));
    DataGrid *parts = grid(&w, "grdPrintPart");
    // Each case gives the keys typed, the price expected in the database, and the refusal
    // expected; an empty refusal means the text is accepted.
    const struct
    {
        QString typed;
        double stored;
        QString says = {};
    } cases[] = {
        {"$1,450.5", 1450.5},
        {"123456", 0, "This field takes up to 5 digits before the point."},
        {"-5", 0, "This field takes no negative numbers."},
        {"12,50",
         0,
         "This field takes a point before the decimals and commas only between "
         "thousands."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        prompts().clear();
        // Runs pending deferred deletions so the previous case's editor is gone before a new one
        // opens on the same cell.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QLineEdit *editor =
            openCellErased(parts, parts->model()->index(0, parts->columnIndex("Price")));
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, c.typed);
        EXPECT_TRUE(prompts().texts().isEmpty()) << "nothing modal while typing";
        // Return ends the edit. The following processEvents lets any queued save or refusal run
        // before the database is read.
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        const double price =
            RecordTest::value(gcnMain, "SELECT Price FROM tblWoPartUsed WHERE ServiceUsedID = 900")
                .toDouble();
        if (c.says.isEmpty()) {
            EXPECT_TRUE(prompts().texts().isEmpty());
            // "$1,450.5" is taken with its dollar sign and thousands comma, and 1450.5 is stored.
            EXPECT_EQ(price, c.stored);
            continue;
        }
        EXPECT_EQ(prompts().texts(), QStringList{c.says});
        EXPECT_EQ(editor->text(), c.typed) << "kept as typed for correction";
        // The first case stored 1450.5, and each refused case leaves that value in place.
        EXPECT_EQ(price, 1450.5) << "the cell keeps its price";
        // Escape drops the refused text so that the next case starts from a closed cell.
        QTest::keyClick(editor, Qt::Key_Escape);
    }
}

// Lines and part lines of the focused work order: remove, add through the pickers, price.
TEST_F(WorkOrderPrinting, LinesPartsAndPrices)
{
    // Service 12 is what the service picker below returns, so it can be added as a line.
    exec(gcnMain,
         "INSERT INTO tblServices (ServiceID, Name, CrewID, SeparateWo, JobNo) VALUES (12, "
         "'Greasing', 11, '0', 77)");
    storeWorkOrderOptions({QDate(2026, 3, 1), QDate(2026, 3, 10), {}, {}, false});
    frmWorkorder w;
    w.show();
    w.ShowPrintWorkorder(true);
    DataGrid *list = grid(&w, "grdPrintWO");
    list->selectRow(rowOf(list, "WorkOrderNo", "90"));
    DataGrid *parts = grid(&w, "grdPrintPart");
    ASSERT_EQ(column(parts, "Price"), QStringList{"$7.00"});
    // The add-service button needs a service picker, and none is installed yet.
    EXPECT_FALSE(button(&w, "cmdPrintAddService")->isEnabled()) << "no services list installed";

    // Setting a cell value writes the price to tblWoPartUsed at once, and the grid shows it
    // reformatted.
    parts->setCellValue(0, parts->columnIndex(QStringLiteral("Price")), 7.5);
    EXPECT_EQ(column(parts, "Price"), QStringList{"$7.50"});
    EXPECT_EQ(
        RecordTest::value(gcnMain, "SELECT Price FROM tblWoPartUsed WHERE ServiceUsedID = 900")
            .toDouble(),
        7.5);
    // With the update refused by the database, the edit is logged as one error and the cell shows
    // the stored 7.50 again.
    TestSql::refuse(gcnMain, "no_price", "UPDATE", "tblWoPartUsed", "price refused");
    parts->setCellValue(0, parts->columnIndex(QStringLiteral("Price")), 9.0);
    EXPECT_EQ(errors().size(), 1);
    EXPECT_EQ(column(parts, "Price"), QStringList{"$7.50"});
    TestSql::allow(gcnMain, "no_price", "tblWoPartUsed");

    QString excluded;
    // The picker receives the part numbers already on the line, quoted and comma-joined, and
    // answers with an encoded selection. The embedded quote in "Q'2" tests that the part number is
    // stored intact.
    frmWorkorder::setPartPicker([&](QString &p) {
        excluded = p;
        p = PartSelection::encode({{QStringLiteral("Q'2"), 2, 3.25, 0}});
        return true;
    });
    button(&w, "cmdPrintAddPart")->click();
    EXPECT_EQ(excluded, QStringLiteral("'P1'"));
    EXPECT_EQ(column(parts, "Part Number"), (QStringList{"P1", "Q'2"}));
    parts->selectRow(0);
    prompts().queueAnswer(Prompter::Answer::Yes);
    button(&w, "cmdPrintRemovePart")->click();
    EXPECT_EQ(column(parts, "Part Number"), QStringList{"Q'2"});

    // The service picker receives the services already on the work order, its unit, and an origin
    // code. It answers with the id of the service to add.
    frmWorkorder::setServicePicker([](QString &ids, qint64 unit, QString &origin) {
        EXPECT_EQ(ids, QStringLiteral("5"));
        EXPECT_EQ(unit, 3);
        EXPECT_EQ(origin, QStringLiteral("SL"));
        ids = QStringLiteral("12");
        return true;
    });
    // Reassesses the buttons now that a service picker is installed, which enables add-service.
    w.EnableControls();
    button(&w, "cmdPrintAddService")->click();
    // The range ended before today (15 March): it now ends today and the work order stays focused.
    EXPECT_EQ(date(&w, "datDateTo")->optionalDate(), kToday);
    EXPECT_EQ(list->cellText(list->focusedRow(), list->columnIndex(QStringLiteral("WorkOrderNo"))),
              QStringLiteral("90"));
    EXPECT_EQ(column(grid(&w, "grdPrintService"), "Service Name"),
              (QStringList{"Wash", "Greasing"}));

    // Row 1 is the Greasing line just added; removing it leaves only Wash on work order 90.
    grid(&w, "grdPrintService")->selectRow(1);
    prompts().queueAnswer(Prompter::Answer::Yes);
    button(&w, "cmdPrintRemoveService")->click();
    EXPECT_EQ(column(grid(&w, "grdPrintService"), "Service Name"), QStringList{"Wash"});
    EXPECT_EQ(count(gcnMain, "tblWoServiceUsed", "WorkOrderNo = 90"), 1);
}

// Late lines: red 10 (white text) and yellow 3.
TEST_F(WorkOrderPrinting, LateLinesAreColoured)
{
    SetOption(QLatin1String(OptionKey::ServiceLateRed), QStringLiteral("10"), false);
    SetOption(QLatin1String(OptionKey::ServiceLateYellow), QStringLiteral("3"), false);
    // Service 1 becomes due on 1 March, 14 days before today, 15 March. Tyres stays due on 12
    // March, 3 days before.
    exec(gcnMain,
         "UPDATE tblServiceUsed SET NextScheduledDate = '2026-03-01' WHERE ServiceUsedID = 1");
    frmWorkorder w;
    w.ShowPrintWorkorder(true);
    DataGrid *list = grid(&w, "grdPrintWO");
    list->selectRow(rowOf(list, "Unit No", "U1"));
    DataGrid *services = grid(&w, "grdGenService"); // U1: 14 and 3 days late
    ASSERT_EQ(services->rowCount(), 2);
    // The 14-day line passes the red limit and gets a red background with white text.
    EXPECT_EQ(services->model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>(),
              QColor(255, 0, 0));
    EXPECT_EQ(services->model()->index(0, 1).data(Qt::ForegroundRole).value<QColor>(),
              QColor(255, 255, 255));
    // The 3-day line meets only the yellow limit and gets a light yellow background.
    EXPECT_EQ(services->model()->index(1, 1).data(Qt::BackgroundRole).value<QColor>(),
              QColor(255, 255, 175));
    screenshot(&w, QStringLiteral("frmWorkorder-coloured"));
}

// A user's resize stores the layout, a refill does not; help mode answers and ends.
TEST_F(WorkOrderPrinting, LayoutsAndHelpMode)
{
    frmWorkorder w;
    w.show();
    w.ShowPrintWorkorder(true);
    const auto stored = [] {
        return count(gcnIndicator,
                     "tblGridSetting",
                     "FormName = 'frmWorkorder' AND TableName = 'grdPrintWO'");
    };
    EXPECT_EQ(stored(), 0);
    DataGrid *list = grid(&w, "grdPrintWO");
    // A resize made through the header counts as the user's and stores the list's layout in
    // tblGridSetting.
    list->horizontalHeader()->resizeSection(list->columnIndex(QStringLiteral("Unit No")), 150);
    EXPECT_GT(stored(), 0);
    exec(gcnIndicator, "DELETE FROM tblGridSetting");
    // Refilling the list after the stored layout is deleted writes nothing back.
    w.RefreshPrintWo();
    EXPECT_EQ(stored(), 0);

    ASSERT_EQ(installDocuments(), "");
    setHelpFolder(DataRoot::path(DataRoot::kHelpFolder));
    const auto shown = [] {
        const QUrl source = helpWindow()->browser()->source();
        return source.fileName() + "#" + source.fragment();
    };
    w.setHelpMode(true);
    // In help mode, the click opens the button's help section, ends the mode and does no printing,
    // so the printed count stays at 1.
    button(&w, "cmdPrint")->click(); // opens its section only
    EXPECT_FALSE(w.isHelpMode());
    EXPECT_EQ(shown(), "workorders.html#print");
    EXPECT_EQ(count(gcnMain, "tblWorkorder", "Printed <> 0"), 1);
    w.setHelpMode(true);
    // A click on the list in help mode opens the tab's section and ends the mode.
    QTest::mouseClick(list->viewport(), Qt::LeftButton);
    EXPECT_FALSE(w.isHelpMode());
    EXPECT_EQ(shown(), "workorders.html#print-tab");
    w.setHelpMode(true);
    // This button is handled differently: it does its work and help mode stays on.
    button(&w, "cmdPrintSelect")->click(); // does its work and keeps the mode
    EXPECT_TRUE(w.isHelpMode());
    // Closes the help windows and clears the folder so later tests start without help.
    closeHelpWindows();
    setHelpFolder({});
}

} // namespace
