#include "workorderfixture.h"

#include "core/options.h"
#include "core/transaction.h"
#include "kit/datagrid.h"
#include "kit/optionaldateedit.h"
#include "workorders/frmworkorder.h"
#include "workorders/workorderlists.h"

#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using RecordTest::count;
using RecordTest::exec;

namespace {

const QString kGenerated = QStringLiteral("Workorder Generated");

void screenshot(QWidget *window, const QString &name)
{
    const QString dir = qEnvironmentVariable("HARVENLODE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QCoreApplication::processEvents();
    window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

class WorkOrderScreen : public WorkOrderTest
{
protected:
    template<typename T>
    static T *child(QWidget *w, const char *name)
    {
        T *c = w->findChild<T *>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static DataGrid *grid(QWidget *w, const char *name) { return child<DataGrid>(w, name); }
    static QPushButton *button(QWidget *w, const char *name) { return child<QPushButton>(w, name); }
    static OptionalDateEdit *date(QWidget *w, const char *name) { return child<OptionalDateEdit>(w, name); }

    // Three units with due services in March: U1 (crews 1 and 2, a part), U2 (crew 3), U3 (crew 1,
    // due in April).
    void fleet()
    {
        unit(1, "U1");
        service(1, 1, crewKey(1), QDate(2026, 3, 10));
        service(2, 1, crewKey(2), QDate(2026, 3, 12), "0", QStringLiteral("Tyres"));
        servicePart(1, QStringLiteral("P1"), 2, 12.5, 0);
        exec(gcnMain, "INSERT INTO tblPart (PartID, Description) VALUES ('P1', 'Oil filter')");
        unit(2, "U2");
        service(3, 2, crewKey(3), QDate(2026, 3, 20));
        unit(3, "U3");
        service(4, 3, crewKey(1), QDate(2026, 4, 20));
        StoreWorkOrderOptions({QDate(2026, 3, 1), QDate(2026, 3, 31), {}, {}, false});
    }

    static QStringList column(DataGrid *g, const char *caption)
    {
        QStringList out;
        const int c = g->columnIndex(QLatin1String(caption));
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->cellText(r, c);
        return out;
    }

    static void tick(DataGrid *g, int row)
    {
        g->setCellValue(row, g->columnIndex(QStringLiteral("Select")), true);
    }
};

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
        w.close();
    }
    frmWorkorder again;
    EXPECT_EQ(date(&again, "datDateFrom")->optionalDate(), QDate(2026, 2, 1));
    EXPECT_EQ(date(&again, "datDateTo")->optionalDate(), QDate(2026, 2, 28));
    EXPECT_EQ(child<QLineEdit>(&again, "txtCrewRange")->text(), QStringLiteral("1,3-5"));
    EXPECT_EQ(child<QLineEdit>(&again, "txtAssignCrew")->text(), QStringLiteral("2"));
    EXPECT_TRUE(child<QCheckBox>(&again, "chkGroupWo")->isChecked());
    EXPECT_TRUE(prompts().texts().isEmpty());
}

// Load sets the from-date, then the to-date, and both date handlers run: a stored to-date before
// the from-date is told and moved onto it.
TEST_F(WorkOrderScreen, DateHandlers)
{
    StoreWorkOrderOptions({QDate(2026, 3, 20), QDate(2026, 3, 10), {}, {}, {}});
    frmWorkorder w;
    EXPECT_EQ(prompts().texts(), QStringList{"End date can't be less than Work Order Date"});
    EXPECT_EQ(date(&w, "datDateTo")->optionalDate(), QDate(2026, 3, 20));
    prompts().clear();
    date(&w, "datDateFrom")->setOptionalDate(QDate(2026, 4, 1)); // drags the to-date along, silently
    EXPECT_EQ(date(&w, "datDateTo")->optionalDate(), QDate(2026, 4, 1));
    EXPECT_TRUE(prompts().texts().isEmpty());
    date(&w, "datDateTo")->setOptionalDate(QDate(2026, 3, 1));
    EXPECT_EQ(prompts().texts(), QStringList{"End date can't be less than Work Order Date"});
    EXPECT_EQ(date(&w, "datDateTo")->optionalDate(), QDate(2026, 4, 1));
}

TEST_F(WorkOrderScreen, EmptyListDisablesEveryListButton)
{
    frmWorkorder w;
    w.ShowPrintWorkorder(true);
    EXPECT_EQ(grid(&w, "grdPrintWO")->rowCount(), 0);
    for (const char *name : {"cmdDelete", "cmdGenrateWo", "cmdGenAddService", "cmdGenRemoveService", "cmdGenAddPart",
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
    ASSERT_EQ(column(list, "Unit No"), (QStringList{"U1", "U2"}));
    EXPECT_EQ(list->columnPosition(list->columnIndex(QStringLiteral("Select"))), 0);
    EXPECT_FALSE(list->isColumnVisible(list->columnIndex(QStringLiteral("EquipmentId"))));
    EXPECT_FALSE(child<QFrame>(&w, "fraGen")->isHidden());
    EXPECT_EQ(column(grid(&w, "grdGenService"), "Service Name"), (QStringList{"Service 1", "Tyres"}));
    EXPECT_EQ(column(grid(&w, "grdGenPart"), "Part Number"), QStringList{"P1"});
    EXPECT_EQ(child<QPlainTextEdit>(&w, "txtGenServiceNote")->toPlainText(), QStringLiteral("Note of 1"));
    EXPECT_FALSE(button(&w, "cmdDelete")->isEnabled());
    for (const char *name : {"cmdGenrateWo", "cmdGenAddService", "cmdGenRemoveService", "cmdGenAddPart",
                             "cmdGenRemovePart"})
        EXPECT_TRUE(button(&w, name)->isEnabled()) << name;
    screenshot(&w, QStringLiteral("frmWorkorder-print-unit"));

    button(&w, "cmdGenrateWo")->click();
    EXPECT_EQ(prompts().texts(), QStringList{"Please select at least one record"});
    prompts().clear();
    EXPECT_EQ(count(gcnMain, "tblWorkorder"), 0);

    tick(list, 1); // U2: the focus follows the tick
    EXPECT_EQ(list->focusedRow(), 1);
    EXPECT_EQ(column(grid(&w, "grdGenService"), "Service No"), QStringList{"503"});
    tick(list, 0);
    button(&w, "cmdGenrateWo")->click();
    EXPECT_EQ(prompts().texts(), QStringList{kGenerated});
    prompts().clear();
    EXPECT_EQ(count(gcnMain, "tblWorkorder"), 3);
    const QList<qint64> made = numbers("SELECT WorkorderNo FROM tblWorkorder ORDER BY WorkorderNo");
    EXPECT_EQ(w.generatedWorkOrders(), QStringLiteral("%1,%2,%3,").arg(made.at(0)).arg(made.at(1)).arg(made.at(2)));
    // Work orders from the highest number down.
    ASSERT_EQ(column(list, "WorkOrderNo"),
              (QStringList{QString::number(made.at(2)), QString::number(made.at(1)), QString::number(made.at(0))}));
    EXPECT_TRUE(list->isColumnVisible(list->columnIndex(QStringLiteral("WorkOrderNo"))));
    EXPECT_FALSE(list->isColumnVisible(list->columnIndex(QStringLiteral("EquipmentId"))));
    EXPECT_FALSE(child<QFrame>(&w, "fraPrint")->isHidden());
    EXPECT_TRUE(button(&w, "cmdDelete")->isEnabled());
    // The newest is U2's (unit order), U1's two follow.
    list->selectRow(2);
    EXPECT_EQ(column(grid(&w, "grdPrintService"), "Service Crew"), QStringList{"1   Crew 1"});
    EXPECT_EQ(column(grid(&w, "grdPrintPart"), "Qty Req"), QStringList{"2"});
    EXPECT_EQ(child<QPlainTextEdit>(&w, "txtPrintNote")->toPlainText(), QStringLiteral("Note of 1"));
    screenshot(&w, QStringLiteral("frmWorkorder-print-workorder"));

    prompts().queueAnswer(Prompter::Answer::No);
    button(&w, "cmdDelete")->click();
    EXPECT_EQ(count(gcnMain, "tblWorkorder"), 3);
    prompts().queueAnswer(Prompter::Answer::Yes);
    button(&w, "cmdDelete")->click();
    EXPECT_EQ(prompts().messages().last().defaultAnswer, Prompter::Answer::No);
    EXPECT_EQ(count(gcnMain, "tblWorkorder"), 2);
    EXPECT_EQ(count(gcnMain, "tblWoPartUsed"), 0);
    EXPECT_EQ(column(list, "Unit No"), (QStringList{"U2", "U1", "U1"}));
    EXPECT_TRUE(list->cellValue(2, list->columnIndex(QStringLiteral("WorkOrderNo"))).isNull());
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
    prompts().queueAnswer(Prompter::Answer::No);
    button(&w, "cmdGenAddPart")->click();
    EXPECT_EQ(count(gcnMain, "tblWorkorder"), 0);
    prompts().queueAnswer(Prompter::Answer::Yes);
    button(&w, "cmdGenRemoveService")->click(); // U2 has the focus after its tick
    EXPECT_EQ(prompts().texts().last(), kGenerated);
    EXPECT_EQ(numbers("SELECT EquipmentID FROM tblWorkorder"), QList<qint64>{2});
    EXPECT_FALSE(gblnTransaction);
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
    RecordTest::failBusyAtOnce(gcnMain);
    {
        RecordTest::FileLock lock(DataRoot::mainDbPath());
        button(&w, "cmdGenrateWo")->click();
    }
    EXPECT_EQ(errors().size(), 1);
    EXPECT_FALSE(prompts().texts().contains(kGenerated));
    EXPECT_FALSE(gblnTransaction);
    EXPECT_EQ(count(gcnMain, "tblWorkorder"), 0);
    EXPECT_EQ(count(gcnMain, "tblWoServiceUsed"), 0);
    EXPECT_TRUE(w.generatedWorkOrders().isEmpty());
    EXPECT_EQ(list->rowCount(), 2);
}

// Typed text that is no crew list is refused by name and the list keeps its rows; the overdue
// link's unit is selected.
TEST_F(WorkOrderScreen, RefusedCrewTextAndTheSelectedUnit)
{
    fleet();
    frmWorkorder w;
    w.ShowPrintWorkorder(true, QStringLiteral("U2"));
    DataGrid *list = grid(&w, "grdPrintWO");
    EXPECT_EQ(list->focusedRow(), 1);
    child<QLineEdit>(&w, "txtCrewRange")->setText(QStringLiteral("1; x"));
    button(&w, "cmdRefreshWo")->click();
    ASSERT_EQ(prompts().texts().size(), 1);
    EXPECT_TRUE(prompts().texts().at(0).contains(QLatin1String("\"1; x\"")));
    EXPECT_EQ(list->rowCount(), 2);
    child<QLineEdit>(&w, "txtCrewRange")->setText(QStringLiteral("3"));
    button(&w, "cmdRefreshWo")->click();
    EXPECT_EQ(column(list, "Unit No"), QStringList{"U2"});
}

TEST_F(WorkOrderScreen, CrewBoxesTakeRangesOnly)
{
    frmWorkorder w;
    w.show();
    auto *box = child<QLineEdit>(&w, "txtCrewRange");
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral(",-1a,,3- -5"));
    EXPECT_EQ(box->text(), QStringLiteral("1,3-5"));
}

TEST_F(WorkOrderScreen, TabsSwitchTheMode)
{
    fleet();
    frmWorkorder w;
    w.show();
    w.ShowPrintWorkorder(true);
    auto *tabs = child<QTabWidget>(&w, "sstabWorkorder");
    tabs->setCurrentIndex(1);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Complete Work Order"));
    EXPECT_TRUE(child<QLineEdit>(&w, "txtCrewRange")->isHidden());
    EXPECT_TRUE(button(&w, "cmdRefreshWo")->isHidden());
    screenshot(&w, QStringLiteral("frmWorkorder-record"));
    exec(gcnMain, "DELETE FROM tblServiceUsed WHERE EquipmentID = 2");
    tabs->setCurrentIndex(0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Print Work Order"));
    EXPECT_FALSE(child<QLineEdit>(&w, "txtCrewRange")->isHidden());
    EXPECT_EQ(column(grid(&w, "grdPrintWO"), "Unit No"), QStringList{"U1"});
}

} // namespace
