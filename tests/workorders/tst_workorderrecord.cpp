#include "records/managersupport.h"
#include "support/officetool.h"
#include "support/workstations.h"
#include "workorderfixture.h"

#include "core/errorhandler.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/transaction.h"
#include "kit/datagrid.h"
#include "parts/partselection.h"
#include "workorders/frmworkorder.h"
#include "workorders/postbutton.h"
#include "workorders/posting.h"
#include "workorders/recording.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

using RecordTest::count;
using RecordTest::exec;
using RecordTest::value;

namespace {

// Work order 7 of unit U1: line 71 (open, two parts, one with a quote in its number), line 72
// (a meter line, completed, one part used), line 73 (open, no part); work order 8 of U2 without
// lines.
class RecordTab : public WorkOrderTest
{
protected:
    void SetUp() override
    {
        WorkOrderTest::SetUp();
        unit(1, "U1");
        unit(2, "U2");
        workOrders();
        exec(gcnMain, "INSERT INTO tblPart (PartID, Description) VALUES ('P1', 'Oil filter')");
    }

    // Work orders 7 (lines 71 to 73, with part lines) and 8.
    static void workOrders()
    {
        exec(gcnMain,
             "INSERT INTO tblWorkorder (WorkorderNo, EquipmentID, Printed, Complete) VALUES (7, 1, "
             "1, 0)");
        exec(gcnMain,
             "INSERT INTO tblWorkorder (WorkorderNo, EquipmentID, Printed, Complete) VALUES (8, 2, "
             "0, 0)");
        line(71, "M", 0, QDate(2026, 3, 1));
        line(72, "H", 1, QDate(2026, 3, 5));
        line(73, "D", 0, QDate());
        part(71, "P1", 0);
        part(71, "O'B", 0);
        part(72, "P2", 1);
    }

    // Work order 7 as another workstation's posting leaves it: every line of it in the history (a
    // posting leaves a work order gone only when it posted all its lines), gone from the open
    // work.
    static void postedElsewhere()
    {
        exec(gcnMain,
             "INSERT INTO tblWOServiceUsedHistory (WorkorderNo, ServiceUsedID) VALUES (7, 71), "
             "(7, 72), (7, 73)");
        exec(gcnMain, "DELETE FROM tblWoPartUsed");
        exec(gcnMain, "DELETE FROM tblWoServiceUsed");
        exec(gcnMain, "DELETE FROM tblWorkorder");
    }

    static void line(qint64 id, const char *period, int completed, const QDate &next)
    {
        exec(gcnMain,
             "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, EquipmentID, ServiceID, "
             "Name, CrewID, "
             "LaborEstimate, Period, JobNo, Completed, Skip, Note, NextScheduledDate) "
             "VALUES (?, 7, 1, ?, ?, 11, 2, ?, ?, ?, 0, ?, ?)",
             {id,
              id + 100,
              QStringLiteral("Service %1").arg(id),
              QLatin1String(period),
              id + 500,
              completed,
              QStringLiteral("Note %1").arg(id),
              next});
    }
    static void part(qint64 line, const char *id, int used)
    {
        exec(gcnMain,
             "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityRequired, QuantityUsed, "
             "Price, Used, SupplierID) "
             "VALUES (?, ?, 2, 2, 7, ?, 0)",
             {line, QString::fromUtf8(id), used});
    }

    // The rows the recording touches, as text.
    static QStringList rows()
    {
        QStringList out =
            screenRows(gcnMain,
                       "SELECT WorkorderNo, Complete, CompletedDate FROM tblWorkorder "
                       "ORDER BY WorkorderNo");
        out += screenRows(gcnMain,
                          "SELECT NServiceUsedID, Completed, Skip, Note FROM tblWoServiceUsed "
                          "ORDER BY NServiceUsedID");
        out += screenRows(
            gcnMain,
            "SELECT ServiceUsedID, PartID, Used FROM tblWoPartUsed ORDER BY ServiceUsedID, PartID");
        return out;
    }

    static DataGrid *grid(QWidget *w, const char *name)
    {
        return w->findChild<DataGrid *>(QLatin1String(name));
    }
    static int col(DataGrid *g, const char *caption)
    {
        return g->columnIndex(QLatin1String(caption));
    }
    static int rowOf(DataGrid *g, const char *caption, const QVariant &v)
    {
        for (int r = 0; r < g->rowCount(); ++r) {
            if (g->cellValue(r, col(g, caption)).toString() == v.toString())
                return r;
        }
        return -1;
    }
    // The user's click on a tick cell.
    static void click(DataGrid *g, int row, const char *caption)
    {
        const QModelIndex cell = g->model()->index(row, col(g, caption));
        const bool shown =
            g->model()->data(cell, Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        g->model()->setData(cell, shown ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

    // Where the user clicks to change a tick cell: its box.
    static QPoint tickBox(DataGrid *g, int row, const char *caption)
    {
        QStyleOptionViewItem option;
        option.initFrom(g->viewport());
        option.rect = g->visualRect(g->model()->index(row, col(g, caption)));
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        return g->style()
            ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, g)
            .center();
    }

    // A click on the Complete tick of work order `wo` in the record tab's list.
    static void clickComplete(DataGrid *orders, qint64 wo)
    {
        QTest::mouseClick(orders->viewport(),
                          Qt::LeftButton,
                          {},
                          tickBox(orders, rowOf(orders, "WorkOrderNo", wo), "Complete"));
    }

    // The screen on its record tab with work order 7 and one of its lines focused.
    std::unique_ptr<frmWorkorder> open(qint64 lineId = 71)
    {
        auto w = std::make_unique<frmWorkorder>();
        w->ShowCompleteWorkorder(true, 7);
        DataGrid *lines = grid(w.get(), "grdRecordService");
        lines->selectRow(rowOf(lines, "NServiceUsedID", lineId));
        return w;
    }
};

TEST_F(RecordTab, ListsLinesAndLateWorkOrders)
{
    SetOption(QLatin1String(OptionKey::ServiceLateRed), "10", false);
    SetOption(QLatin1String(OptionKey::ServiceLateYellow), "5", false);
    exec(gcnMain,
         "UPDATE tblWoServiceUsed SET NextScheduledDate = ? WHERE NServiceUsedID = 73",
         {QDate(2026, 2, 13)});
    auto w = open();
    DataGrid *orders = grid(w.get(), "grdRecordWo");
    ASSERT_EQ(orders->rowCount(), 2);
    EXPECT_EQ(orders->cellValue(0, col(orders, "WorkOrderNo")).toInt(), 8) << "newest number first";
    EXPECT_EQ(orders->columnPosition(col(orders, "Complete")), 0);
    EXPECT_FALSE(orders->isColumnVisible(col(orders, "EquipmentId")));
    const int seven = rowOf(orders, "WorkOrderNo", 7);
    EXPECT_EQ(orders->cellBackColor(seven, 0), QColor(255, 0, 0))
        << "two lines 10 and 30 days late";
    EXPECT_FALSE(orders->cellBackColor(rowOf(orders, "WorkOrderNo", 8), 0).isValid());
    EXPECT_EQ(orders->focusedRow(), seven);
    EXPECT_FALSE(w->findChild<QPushButton *>("cmdSkipAll")->isEnabled());
    EXPECT_TRUE(w->findChild<QPushButton *>("cmdPost")->isEnabled());

    DataGrid *lines = grid(w.get(), "grdRecordService");
    ASSERT_EQ(lines->rowCount(), 3);
    const int meter = rowOf(lines, "NServiceUsedID", 72);
    EXPECT_EQ(lines->cellText(meter, col(lines, "Schedule Type")), QStringLiteral("Hours"));
    EXPECT_EQ(lines->cellBackColor(meter, col(lines, "Count")), QColor(127, 184, 127));
    EXPECT_NE(lines->cellBackColor(rowOf(lines, "NServiceUsedID", 71), col(lines, "Count")),
              QColor(127, 184, 127));
    exec(gcnMain,
         "UPDATE tblWoServiceUsed SET CrewID = 99, StartTime = '14:05' WHERE NServiceUsedID = 71");
    w->RefreshRecordServiceGrid(7);
    const int first = rowOf(lines, "NServiceUsedID", 71);
    EXPECT_EQ(lines->cellText(first, col(lines, "Service Crew")), QStringLiteral("99"))
        << "a deleted crew";
    EXPECT_EQ(lines->cellText(first, col(lines, "StartTime")),
              QTime(14, 5).toString(QStringLiteral("hh:mm AP")));

    SetOption(QLatin1String(OptionKey::ServiceLateYellow), "soon", false);
    w->RefreshRecordWorkorder();
    w->RefreshRecordWorkorder();
    EXPECT_EQ(prompts().texts().size(), 1) << "an unreadable threshold is told once";
    EXPECT_FALSE(orders->cellBackColor(rowOf(orders, "WorkOrderNo", 7), 0).isValid());
    screenshot(w.get(), QStringLiteral("frmWorkorder-record"));
}

// Skip on line 71: the reason asked (the note proposed), or the tick undone; with a reason the
// note, skip, completion, parts and header tick are written together or not at all.
// A line or part line without a supplier (0, as generation stores it) shows a blank supplier,
// not the number, and the blank can be chosen again.
TEST_F(RecordTab, NoSupplierShowsBlank)
{
    exec(gcnMain, "UPDATE tblWoServiceUsed SET SupplierID = 0 WHERE NServiceUsedID = 71");
    exec(gcnMain, "INSERT INTO tblSupplier (SupplierID, Name) VALUES (3, 'Brill Parts')");
    auto w = open(71);
    DataGrid *lines = grid(w.get(), "grdRecordService");
    DataGrid *parts = grid(w.get(), "grdRecordPart");
    EXPECT_EQ(lines->cellText(rowOf(lines, "NServiceUsedID", 71), col(lines, "Supplier")), "");
    ASSERT_EQ(parts->rowCount(), 2);
    EXPECT_EQ(parts->cellText(0, col(parts, "Supplier")), "");
    parts->setCellValue(0, col(parts, "Supplier"), 3);
    EXPECT_EQ(parts->cellText(0, col(parts, "Supplier")), "Brill Parts");
    parts->setCellValue(0, col(parts, "Supplier"), 0);
    EXPECT_EQ(parts->cellText(0, col(parts, "Supplier")), "");
    EXPECT_EQ(screenRows(gcnMain, "SELECT SupplierID FROM tblWoPartUsed ORDER BY PartID"),
              (QStringList{"0", "0", "0"}));
}

TEST_F(RecordTab, SkippingALine)
{
    const QStringList before = rows();
    const struct
    {
        const char *name;
        std::optional<QString> answer;
        const char *refusedTable; // a write that fails
        bool skipped;
    } cases[] = {
        {"cancelled", std::nullopt, nullptr, false},
        {"empty", QString(), nullptr, false},
        {"note refused", QStringLiteral("rain"), "tblWoServiceUsed", false},
        {"header refused", QStringLiteral("rain"), "tblWorkorder", false},
        {"parts refused", QStringLiteral("rain"), "tblWoPartUsed", false},
        {"with a reason", QStringLiteral("O'Brien's\nyard"), nullptr, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refusedTable)
            TestSql::refuse(gcnMain,
                            QStringLiteral("no_write"),
                            QStringLiteral("UPDATE"),
                            QLatin1String(c.refusedTable),
                            QStringLiteral("refused"));
        auto w = open(71);
        DataGrid *lines = grid(w.get(), "grdRecordService");
        const int row = rowOf(lines, "NServiceUsedID", 71);
        prompts().clear();
        prompts().queueText(c.answer);
        click(lines, row, "Skip");
        ASSERT_FALSE(prompts().messages().isEmpty());
        EXPECT_EQ(prompts().messages().at(0).text,
                  QStringLiteral("Please mention the reason for Skipping the Service"));
        EXPECT_EQ(prompts().messages().at(0).proposed, QStringLiteral("Note 71"));
        EXPECT_EQ(lines->isChecked(rowOf(lines, "NServiceUsedID", 71), col(lines, "Skip")),
                  c.skipped);
        if (c.refusedTable)
            TestSql::allow(gcnMain, QStringLiteral("no_write"), QLatin1String(c.refusedTable));
        if (!c.skipped) {
            EXPECT_EQ(rows(), before);
            continue;
        }
        EXPECT_EQ(rows(),
                  QStringList({"7|1|2026-03-15",
                               "8|0|",
                               "71|0|1|O'Brien's\nyard",
                               "72|1|0|Note 72",
                               "73|0|0|Note 73",
                               "71|O'B|0",
                               "71|P1|0",
                               "72|P2|1"}));
        DataGrid *orders = grid(w.get(), "grdRecordWo");
        EXPECT_TRUE(orders->isChecked(orders->focusedRow(), col(orders, "Complete")));
        EXPECT_TRUE(w->findChild<QPushButton *>("cmdSkipAll")->isEnabled());
        EXPECT_EQ(w->findChild<QPlainTextEdit *>("txtRecordNote")->toPlainText(),
                  QStringLiteral("O'Brien's\nyard"));
    }
}

// A line's labour reads as spent: nothing while Skip is ticked, though the line keeps its
// estimate, which it shows again once it is completed.
TEST_F(RecordTab, ASkippedLineShowsNoLabour)
{
    exec(gcnMain, "UPDATE tblWoServiceUsed SET CostEstimate = 57 WHERE NServiceUsedID IN (71, 73)");
    exec(gcnMain, "UPDATE tblWoServiceUsed SET Skip = 1 WHERE NServiceUsedID = 73");
    auto w = open(71);
    DataGrid *lines = grid(w.get(), "grdRecordService");
    const auto labour = [lines](qint64 line) {
        return lines->cellText(rowOf(lines, "NServiceUsedID", line), col(lines, "Lbr Cost"));
    };
    EXPECT_EQ(labour(71), "$57.00");
    EXPECT_EQ(labour(73), "$0.00") << "a line stored skipped";
    prompts().queueText(QStringLiteral("rain"));
    click(lines, rowOf(lines, "NServiceUsedID", 71), "Skip");
    EXPECT_EQ(labour(71), "$0.00");
    EXPECT_EQ(value(gcnMain, "SELECT CostEstimate FROM tblWoServiceUsed WHERE NServiceUsedID = 71"),
              QVariant(57.0));
    click(lines, rowOf(lines, "NServiceUsedID", 71), "Completed");
    EXPECT_EQ(labour(71), "$57.00");
}

// Completed on a skipped line: skip cleared, every part used, the header ticked alone (its
// other lines as they were); Used refused on an open line; a refused write leaves every row.
TEST_F(RecordTab, CompletingALineAndItsParts)
{
    exec(gcnMain, "UPDATE tblWoServiceUsed SET Skip = 1 WHERE NServiceUsedID = 71");
    const QStringList before = rows();
    TestSql::refuse(gcnMain,
                    QStringLiteral("no_parts"),
                    QStringLiteral("UPDATE"),
                    QStringLiteral("tblWoPartUsed"),
                    QStringLiteral("refused"));
    {
        auto w = open(71);
        DataGrid *lines = grid(w.get(), "grdRecordService");
        click(lines, rowOf(lines, "NServiceUsedID", 71), "Completed");
        EXPECT_FALSE(lines->isChecked(rowOf(lines, "NServiceUsedID", 71), col(lines, "Completed")));
        EXPECT_EQ(rows(), before);
        EXPECT_EQ(errors().size(), 1);
    }
    TestSql::allow(gcnMain, QStringLiteral("no_parts"), QStringLiteral("tblWoPartUsed"));

    auto w = open(73);
    DataGrid *lines = grid(w.get(), "grdRecordService");
    DataGrid *parts = grid(w.get(), "grdRecordPart");
    lines->selectRow(rowOf(lines, "NServiceUsedID", 71));
    ASSERT_EQ(parts->rowCount(), 2);
    click(parts, 0, "Used");
    EXPECT_FALSE(parts->isChecked(0, col(parts, "Used"))) << "a part of an open line is not used";
    EXPECT_EQ(rows(), before);

    click(lines, rowOf(lines, "NServiceUsedID", 71), "Completed");
    const int row = rowOf(lines, "NServiceUsedID", 71);
    EXPECT_TRUE(lines->isChecked(row, col(lines, "Completed")));
    EXPECT_FALSE(lines->isChecked(row, col(lines, "Skip")));
    EXPECT_EQ(rows(),
              QStringList({"7|1|2026-03-15",
                           "8|0|",
                           "71|1|0|Note 71",
                           "72|1|0|Note 72",
                           "73|0|0|Note 73",
                           "71|O'B|1",
                           "71|P1|1",
                           "72|P2|1"}));
    EXPECT_TRUE(parts->isChecked(0, col(parts, "Used")));

    // The part of the completed line: cleared, then its quantity emptied (0) and entered again.
    const int quote = rowOf(parts, "Part Number", "O'B");
    click(parts, quote, "Used");
    parts->setCellValue(quote, col(parts, "Qty Used"), QVariant());
    EXPECT_EQ(
        screenRows(gcnMain, "SELECT Used, QuantityUsed FROM tblWoPartUsed WHERE PartID = 'O''B'"),
        QStringList({"0|0"}));
    EXPECT_EQ(parts->cellValue(quote, col(parts, "Qty Used")).toDouble(), 0.0);

    // Clearing the header's tick reopens every line and part, skips kept.
    DataGrid *orders = grid(w.get(), "grdRecordWo");
    click(orders, orders->focusedRow(), "Complete");
    EXPECT_EQ(rows(),
              QStringList({"7|0|",
                           "8|0|",
                           "71|0|0|Note 71",
                           "72|0|0|Note 72",
                           "73|0|0|Note 73",
                           "71|O'B|0",
                           "71|P1|0",
                           "72|P2|0"}));
    EXPECT_FALSE(w->findChild<QPushButton *>("cmdSkipAll")->isEnabled());
}

// A completed date typed into its cell over the stored one as people type it is stored as typed,
// whether Enter or Tab ends the cell; a text that is no date is refused with the date message,
// the cell keeps the focus and the stored date stays.
TEST_F(RecordTab, ACompletedDateTypedIntoItsCellIsStoredAsTypedOrRefused)
{
    const struct
    {
        const char *typed;
        Qt::Key leave;
        const char *stored; // nullptr: refused
        QString says = {};  // what is wrong, told before the date message
    } cases[] = {
        {"3/12/2026", Qt::Key_Return, "2026-03-12"},
        {"1/5/2026", Qt::Key_Tab, "2026-01-05"},
        {"02/30/2026",
         Qt::Key_Return,
         nullptr,
         "February 2026 has no 30th: this field takes a day from 1 to 28. "},
        {"<Del>", Qt::Key_Return, nullptr},
        {"3/9/26",
         Qt::Key_Tab,
         nullptr,
         "You typed 2 digits of the year; this field takes a year of four digits. "},
        {"04312026",
         Qt::Key_Tab,
         nullptr,
         "April has no 31st: this field takes a day from 1 to 30. "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        exec(gcnMain, "UPDATE tblWorkorder SET Complete = 1, CompletedDate = '2026-03-05'");
        auto w = open();
        w->show();
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        prompts().clear();
        DataGrid *orders = grid(w.get(), "grdRecordWo");
        const QModelIndex cell =
            orders->model()->index(rowOf(orders, "WorkOrderNo", 7), col(orders, "CompletedDate"));
        QTest::mouseClick(
            orders->viewport(), Qt::LeftButton, {}, orders->visualRect(cell).center());
        QTest::keyClick(orders->viewport(), Qt::Key_F2);
        QWidget *box = QApplication::focusWidget();
        ASSERT_TRUE(box->parentWidget()->inherits("Kalendo"));
        if (QLatin1String(c.typed) == QLatin1String("<Del>"))
            QTest::keyClick(box, Qt::Key_Delete);
        else
            QTest::keyClicks(box, QLatin1String(c.typed));

        QTest::keyClick(box, c.leave);
        QCoreApplication::processEvents();

        const bool refused = !c.stored;
        EXPECT_EQ(
            prompts().texts(),
            refused ? QStringList{c.says + "Please enter a date as MM/dd/yyyy, years 1900 to 2099."}
                    : QStringList{});
        EXPECT_EQ(screenRows(gcnMain,
                             "SELECT substr(CompletedDate, 1, 10) FROM tblWorkorder "
                             "WHERE WorkorderNo = 7"),
                  QStringList{refused ? "2026-03-05" : c.stored});
        EXPECT_EQ(box->hasFocus(), refused);
    }
}

// A count, a supplier or a part's quantity or price recorded on a work order that another
// workstation has posted since the list was read is told as posted there, never reported, and
// the list is read again without it.
TEST_F(RecordTab, RecordingOnAWorkOrderPostedElsewhereTellsSo)
{
    const struct
    {
        const char *what;
        const char *grid;
        const char *column;
        QVariant typed;
    } cases[] = {
        {"a count", "grdRecordService", "Count", 650LL},
        {"a supplier", "grdRecordService", "Supplier", 5},
        {"a part's quantity used", "grdRecordPart", "Qty Used", 3.0},
        {"a part's price", "grdRecordPart", "Price", 9.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto w = open(72);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        postedElsewhere();
        prompts().clear();
        DataGrid *edited = grid(w.get(), c.grid);
        ASSERT_GT(edited->rowCount(), 0);
        edited->setCellValue(0, col(edited, c.column), c.typed);
        EXPECT_EQ(prompts().texts(), QStringList{WorkOrderPosting::postedOnAnotherWorkstation(7)});
        EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
        DataGrid *orders = grid(w.get(), "grdRecordWo");
        QTRY_COMPARE(rowOf(orders, "WorkOrderNo", 7), -1);
        w.reset();
        exec(gcnMain, "DELETE FROM tblWOServiceUsedHistory");
        workOrders();
    }
}

// A part or a service added on the record tab to a work order that another workstation has
// posted since the list was read is told as posted there, never reported and never stored under
// a line or a work order that is gone; the list is read again without it.
TEST_F(RecordTab, AddingToAWorkOrderPostedElsewhereTellsSo)
{
    frmWorkorder::setPartPicker([](QString &p) {
        p = PartSelection::encode({{QStringLiteral("P1"), 1, 7, 0}});
        return true;
    });
    frmWorkorder::setServicePicker([](QString &ids, qint64, QString &origin) {
        ids = QStringLiteral("12");
        origin = QStringLiteral("SL");
        return true;
    });
    exec(gcnMain, "INSERT INTO tblServices (ServiceID, Name, Period) VALUES (12, 'Wash', 'M')");
    for (const char *button : {"cmdRecordAddPart", "cmdRecordAddService"}) {
        SCOPED_TRACE(button);
        auto w = open(72);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        postedElsewhere();
        prompts().clear();
        QTest::mouseClick(w->findChild<QPushButton *>(button), Qt::LeftButton);
        EXPECT_EQ(prompts().texts(), QStringList{WorkOrderPosting::postedOnAnotherWorkstation(7)});
        EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
        EXPECT_EQ(count(gcnMain, "tblWoPartUsed"), 0);
        EXPECT_EQ(count(gcnMain, "tblWoServiceUsed"), 0);
        EXPECT_EQ(rowOf(grid(w.get(), "grdRecordWo"), "WorkOrderNo", 7), -1);
        w.reset();
        exec(gcnMain, "DELETE FROM tblWOServiceUsedHistory");
        workOrders();
    }
    frmWorkorder::setPartPicker({});
    frmWorkorder::setServicePicker({});
}

// A part added on the record tab while another workstation holds its work order past the time a
// statement waits for a lock, or while the server breaks a deadlock with another workstation by
// undoing the addition: either is told once, in the plain words a posting and an import use,
// never as an error report; nothing is stored.
TEST_F(RecordTab, AnAdditionHeldUpByAnotherWorkstationIsToldInPlainWords)
{
    if (!testsOnServer())
        GTEST_SKIP() << "waits the server breaks; SQLite's write transaction holds the whole file";
    frmWorkorder::setPartPicker([](QString &p) {
        p = PartSelection::encode({{QStringLiteral("P1"), 1, 7, 0}});
        return true;
    });
    const QString plain = QStringLiteral("Another workstation was changing some of the same "
                                         "records at the same moment. Nothing was saved; please "
                                         "try again.");
    {
        SCOPED_TRACE("a lock held past the time-out");
        auto w = open(72);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        TestSql::OtherSession other(gcnMain);
        ASSERT_TRUE(other.connected());
        QSqlQuery holds(other.db());
        ASSERT_TRUE(holds.exec("BEGIN"));
        ASSERT_TRUE(
            holds.exec("SELECT WorkorderNo FROM tblWorkorder WHERE WorkorderNo = 7 FOR UPDATE"));
        TestSql::failBusyAtOnce(gcnMain);
        prompts().clear();
        QTest::mouseClick(w->findChild<QPushButton *>("cmdRecordAddPart"), Qt::LeftButton);
        EXPECT_EQ(prompts().texts(), QStringList{plain});
        EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
    }
    reopenConnections();
    EXPECT_EQ(count(gcnMain, "tblWoPartUsed"), 3) << "nothing was stored";
    {
        SCOPED_TRACE("a deadlock the server broke");
        QTemporaryDir marks;
        const QString lineHeld = marks.filePath("line");
        const QList<Workstation> outcomes = atOneMoment(2, [&](int n) {
            // The server breaks a deadlock in the session whose check, made once a while after
            // it began to wait, finds one: the record tab's, after 3 s, well before the other's.
            if (n == 0) {
                EXPECT_TRUE(Sql::execute(gcnMain.db(), "SET deadlock_timeout = '3s'").ok());
                waitFor(lineHeld);
                auto w = open(72);
                w->show();
                QTest::mouseClick(w->findChild<QPushButton *>("cmdRecordAddPart"), Qt::LeftButton);
                return QStringLiteral("clicked");
            }
            EXPECT_TRUE(Sql::execute(gcnMain.db(), "SET deadlock_timeout = '10s'").ok());
            TransactionScope scope;
            (void)Sql::select(gcnMain.db(),
                              "SELECT NServiceUsedID FROM tblWoServiceUsed WHERE "
                              "NServiceUsedID = 72 FOR UPDATE");
            touch(lineHeld);
            waitForAnotherSession(QStringLiteral("wait_event_type = 'Lock'"));
            const Result<RowSet> held = Sql::select(
                gcnMain.db(),
                "SELECT WorkorderNo FROM tblWorkorder WHERE WorkorderNo = 7 FOR UPDATE");
            if (!held)
                return held.error().description;
            const Status committed = scope.commit();
            return committed ? QStringLiteral("stored") : committed.error().description;
        });
        ASSERT_EQ(outcomes.size(), 2);
        EXPECT_FALSE(outcomes[0].failed);
        EXPECT_EQ(outcomes[0].told, QStringList{plain});
        EXPECT_TRUE(outcomes[0].reported.isEmpty())
            << outcomes[0].reported.join('\n').toStdString();
        EXPECT_EQ(outcomes[1].outcome, QStringLiteral("stored"));
        EXPECT_EQ(count(gcnMain, "tblWoPartUsed"), 3) << "nothing was stored";
    }
    frmWorkorder::setPartPicker({});
}

// A key refusing a row, met by a writer that removes a line before its part lines (a trigger
// stands in for such a writer under Add Part): on SQLite, where one writer at a time holds the
// whole file, only a fault of the program meets one, and the clerk is told so plainly; on the
// server it is another workstation's doing. Either way nothing is stored, no error report opens,
// and the error log keeps it once in each action that meets it.
TEST_F(RecordTab, AKeysRefusalIsToldInPlainWordsAndLoggedOnceAnAction)
{
    if (testsOnServer()) {
        exec(gcnMain,
             "CREATE FUNCTION removeLineFirst() RETURNS trigger AS $$ BEGIN DELETE FROM "
             "tblWoServiceUsed WHERE NServiceUsedID = NEW.ServiceUsedID; RETURN NEW; END $$ "
             "LANGUAGE plpgsql");
        exec(gcnMain,
             "CREATE TRIGGER tRemoveLineFirst BEFORE INSERT ON tblWoPartUsed FOR EACH ROW "
             "EXECUTE FUNCTION removeLineFirst()");
    } else {
        exec(gcnMain,
             "CREATE TRIGGER tRemoveLineFirst BEFORE INSERT ON tblWoPartUsed BEGIN DELETE FROM "
             "tblWoServiceUsed WHERE NServiceUsedID = NEW.ServiceUsedID; END");
    }
    frmWorkorder::setPartPicker([](QString &p) {
        p = PartSelection::encode({{QStringLiteral("P1"), 1, 7, 0}});
        return true;
    });
    const auto logLines = [] {
        QFile log(errorLogPath());
        if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
            return QStringList();
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    const QString told =
        testsOnServer()
            ? QStringLiteral("Another workstation posted or removed the work order or line this "
                             "change belongs to, or added to it, at the same moment. Nothing was "
                             "saved; please look at the work order again.")
            : QStringLiteral("Nothing was saved: Harvenlode tried to store a work-order line or "
                             "part line without the work order or line it belongs to, or to remove "
                             "one before what belongs to it. This is a fault of the program, not "
                             "of anything you did; it was written to the error log (%1). Please "
                             "tell whoever looks after Harvenlode.")
                  .arg(QDir::toNativeSeparators(errorLogPath()));
    auto w = open(72);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    for (int action = 1; action <= 2; ++action) {
        SCOPED_TRACE(QStringLiteral("click %1").arg(action).toStdString());
        prompts().clear();
        QTest::mouseClick(w->findChild<QPushButton *>("cmdRecordAddPart"), Qt::LeftButton);
        EXPECT_EQ(prompts().texts(), QStringList{told});
        EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
        const QStringList logged = logLines();
        ASSERT_EQ(logged.size(), action) << logged.join('\n').toStdString();
        EXPECT_TRUE(logged.last().contains(QLatin1String("Error 787:")))
            << logged.last().toStdString();
    }
    EXPECT_EQ(screenRows(gcnMain,
                         "SELECT ServiceUsedID, PartID FROM tblWoPartUsed ORDER BY "
                         "ServiceUsedID, PartID"),
              QStringList({"71|O'B", "71|P1", "72|P2"}))
        << "nothing was stored";
    frmWorkorder::setPartPicker({});
}

// A key of the office's own (a table of notes on lines) that refuses the posting of a line it
// names: the clerk is told which key of the office's refused, never that another workstation
// did or, on SQLite, only that the program is at fault (SQLite's refusal names no key: every
// key of the office's the file declares is named, and the program's fault is the other case).
TEST_F(RecordTab, AKeyOfTheOfficesOwnThatRefusesAPostingIsNamed)
{
    exec(gcnMain,
         testsOnServer() ? "CREATE TABLE tblOfficeLineNote (LineID bigint REFERENCES "
                           "tblWoServiceUsed (NServiceUsedID), Said text)"
                         : "CREATE TABLE tblOfficeLineNote (LineID INTEGER REFERENCES "
                           "tblWoServiceUsed (NServiceUsedID), Said TEXT)");
    exec(gcnMain,
         "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, EquipmentID, Name, Period) "
         "VALUES (81, 8, 2, 'Wash', 'D')");
    exec(gcnMain, "INSERT INTO tblOfficeLineNote VALUES (81, 'check the belt')");
    auto w = open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    clickComplete(grid(w.get(), "grdRecordWo"), 8);
    prompts().clear();
    PostButton::setCompletedDatePrompt([] { return kToday; });
    QTest::mouseClick(w->findChild<QPushButton *>("cmdPost"), Qt::LeftButton);
    PostButton::setCompletedDatePrompt({});

    const QString told = prompts().texts().join('\n');
    EXPECT_TRUE(told.contains("tblOfficeLineNote (LineID) names tblWoServiceUsed (NServiceUsedID)",
                              Qt::CaseInsensitive))
        << told.toStdString();
    EXPECT_FALSE(told.contains("Another workstation")) << told.toStdString();
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
    EXPECT_EQ(value(gcnMain, "SELECT count(*) FROM tblWoServiceUsed WHERE WorkOrderNo = 8").toInt(),
              1)
        << "nothing was posted";
}

// Something the office made in the file with a tool of its own refuses a change of the program's:
// an index on a function of that tool (the sqlite3 shell's sha3), met by Add Part; a key SQLite
// cannot check at all (it names a column that is no key of its table), met by Post. The clerk is
// told in plain words what refused, where it is and how to drop it, never in SQLite's bare words
// and never as an error report; nothing is stored.
TEST_F(RecordTab, SomethingOfTheOfficesOwnThatRefusesAChangeIsNamedWithTheWayOut)
{
    SKIP_ON_SERVER("what another tool makes in SQLite's files");
    const auto asTheOfficesTool = [](const char *sql) {
        Sql::File tool;
        ASSERT_TRUE(tool.open(DataRoot::mainDbPath(), SQLITE_OPEN_READWRITE).ok());
        withOfficeSha3(tool.handle());
        const Status ran = Sql::runScript(tool.handle(), QLatin1String(sql));
        ASSERT_TRUE(ran.ok()) << ran.error().description.toStdString();
    };
    exec(gcnMain,
         "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, EquipmentID, Name, Period) "
         "VALUES (81, 8, 2, 'Wash', 'D')");
    frmWorkorder::setPartPicker([](QString &p) {
        p = PartSelection::encode({{QStringLiteral("P1"), 1, 7, 0}});
        return true;
    });
    auto w = open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    clickComplete(grid(w.get(), "grdRecordWo"), 8);
    const QString file = QDir::toNativeSeparators(DataRoot::mainDbPath());
    const struct
    {
        const char *action;
        const char *made; // by the office's tool first
        std::function<void()> click;
        QStringList said;
    } actions[] = {
        {"Add Part",
         "CREATE INDEX idx_office_hash ON tblWoPartUsed (sha3(PartID))",
         [&] {
             QTest::mouseClick(w->findChild<QPushButton *>("cmdRecordAddPart"), Qt::LeftButton);
         },
         {"the index idx_office_hash of tblWoPartUsed in \"" + file + "\"",
          "the function sha3, which Harvenlode's SQLite does not have",
          "DROP INDEX \"idx_office_hash\";"}},
        {"Post",
         "DROP INDEX idx_office_hash; CREATE TABLE tblOfficeLabel (Label TEXT REFERENCES "
         "tblWoServiceUsed (Name))",
         [&] {
             PostButton::setCompletedDatePrompt([] { return kToday; });
             QTest::mouseClick(w->findChild<QPushButton *>("cmdPost"), Qt::LeftButton);
             PostButton::setCompletedDatePrompt({});
         },
         {"tblOfficeLabel (Label) names tblWoServiceUsed (Name)",
          "Drop the key (make tblOfficeLabel again without it), or give tblWoServiceUsed a "
          "unique index"}},
    };
    for (const auto &action : actions) {
        SCOPED_TRACE(action.action);
        ASSERT_NO_FATAL_FAILURE(asTheOfficesTool(action.made));
        prompts().clear();
        action.click();
        const QString told = prompts().texts().join('\n');
        for (const QString &said : action.said)
            EXPECT_TRUE(told.contains(said)) << said.toStdString() << " in " << told.toStdString();
        EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
    }
    frmWorkorder::setPartPicker({});
    EXPECT_EQ(value(gcnMain, "SELECT count(*) FROM tblWoPartUsed").toInt(), 3) << "nothing stored";
    EXPECT_EQ(value(gcnMain, "SELECT count(*) FROM tblWoServiceUsed WHERE WorkOrderNo = 8").toInt(),
              1)
        << "nothing posted";
}

// Another workstation posts work order 7 while this one lists it: ticking it Complete tells so
// (no error report) and the list is read again without it. Ticking a work order that is still
// open completes it.
TEST_F(RecordTab, TickingAWorkOrderPostedElsewhereTellsSoAndRefreshes)
{
    auto w = open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    DataGrid *orders = grid(w.get(), "grdRecordWo");
    clickComplete(orders, 8);
    EXPECT_EQ(value(gcnMain, "SELECT Complete FROM tblWorkorder WHERE WorkorderNo = 8").toInt(), 1);

    exec(gcnMain,
         "INSERT INTO tblWOServiceUsedHistory (WorkorderNo, ServiceUsedID) VALUES (7, 72)");
    exec(gcnMain, "DELETE FROM tblWoPartUsed");
    exec(gcnMain, "DELETE FROM tblWoServiceUsed");
    exec(gcnMain, "DELETE FROM tblWorkorder WHERE WorkorderNo = 7");
    prompts().clear();
    clickComplete(orders, 7);
    EXPECT_EQ(prompts().texts(), QStringList{WorkOrderPosting::postedOnAnotherWorkstation(7)});
    EXPECT_EQ(WorkOrderPosting::postedOnAnotherWorkstation(7),
              QStringLiteral("Work order 7 was posted on another workstation."));
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
    QTRY_COMPARE(rowOf(orders, "WorkOrderNo", 7), -1);
    EXPECT_EQ(orders->rowCount(), 1);

    // Work order 8, ticked, is posted on another workstation too; Post here stores the completed
    // date it asks for (refused: the work order is gone) and posts: the posting tells it once.
    exec(gcnMain,
         "INSERT INTO tblWOServiceUsedHistory (WorkorderNo, ServiceUsedID) VALUES (8, 81)");
    exec(gcnMain, "DELETE FROM tblWorkorder WHERE WorkorderNo = 8");
    prompts().clear();
    PostButton::setCompletedDatePrompt([] { return QDate(2026, 3, 1); });
    QTest::mouseClick(w->findChild<QPushButton *>("cmdPost"), Qt::LeftButton);
    PostButton::setCompletedDatePrompt({});
    EXPECT_EQ(prompts().texts(), QStringList{WorkOrderPosting::postedElsewhereMessage({8})});
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
    EXPECT_EQ(orders->rowCount(), 0);
}

// Another workstation removes line 71 (Remove Service), then deletes work order 7, while this one
// lists them: ticking the line's Completed, and then Skip All of the work order, tell in the
// refusal's words that it no longer exists (no error report), write nothing, and read the list
// again.
TEST_F(RecordTab, AChangeOfALineOrWorkOrderRemovedElsewhereIsToldAndRefreshes)
{
    auto w = open();
    DataGrid *orders = grid(w.get(), "grdRecordWo");
    DataGrid *lines = grid(w.get(), "grdRecordService");
    clickComplete(orders, 7);
    exec(gcnMain, "DELETE FROM tblWoPartUsed WHERE ServiceUsedID = 71");
    exec(gcnMain, "DELETE FROM tblWoServiceUsed WHERE NServiceUsedID = 71");
    const QStringList removed = rows();
    prompts().clear();
    click(lines, rowOf(lines, "NServiceUsedID", 71), "Completed");
    EXPECT_EQ(prompts().texts(),
              QStringList{"The line no longer exists; it may have been removed on another "
                          "workstation."});
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
    EXPECT_EQ(rows(), removed);
    QTRY_COMPARE(rowOf(lines, "NServiceUsedID", 71), -1);

    orders->selectRow(rowOf(orders, "WorkOrderNo", 7));
    auto *skipAll = w->findChild<QPushButton *>("cmdSkipAll");
    ASSERT_TRUE(skipAll->isEnabled());
    exec(gcnMain, "DELETE FROM tblWoPartUsed");
    exec(gcnMain, "DELETE FROM tblWoServiceUsed");
    exec(gcnMain, "DELETE FROM tblWorkorder WHERE WorkorderNo = 7");
    prompts().clear();
    prompts().queueText(QStringLiteral("Fleet's off"));
    skipAll->click();
    EXPECT_EQ(prompts().texts(),
              QStringList({"Please mention the reason for Skipping the Services",
                           "Work order 7 no longer exists; it may have been deleted on another "
                           "workstation."}));
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
    QTRY_COMPARE(rowOf(orders, "WorkOrderNo", 7), -1);
}

// Two workstations post work order 8 at once. Here it was ticked Complete today, and Post asks
// for today's date, so storing the date writes nothing that would meet the work order gone; the
// posting finds it posted by the other workstation and tells so once. The list is read again
// without it (work order 7, posted there as well, goes too), and Post has nothing more to tell.
TEST_F(RecordTab, PostingAWorkOrderPostedElsewhereTellsOnceAndReadsTheListAgain)
{
    auto w = open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    DataGrid *orders = grid(w.get(), "grdRecordWo");
    clickComplete(orders, 8);
    ASSERT_EQ(
        value(gcnMain, "SELECT CompletedDate FROM tblWorkorder WHERE WorkorderNo = 8").toString(),
        kToday.toString(Qt::ISODate));
    exec(gcnMain,
         "INSERT INTO tblWOServiceUsedHistory (WorkorderNo, ServiceUsedID) VALUES (8, 81)");
    postedElsewhere();

    prompts().clear();
    PostButton::setCompletedDatePrompt([] { return kToday; });
    auto *post = w->findChild<QPushButton *>("cmdPost");
    QTest::mouseClick(post, Qt::LeftButton);
    EXPECT_EQ(prompts().texts(), QStringList{WorkOrderPosting::postedElsewhereMessage({8})});
    EXPECT_EQ(rowOf(orders, "WorkOrderNo", 8), -1);
    EXPECT_EQ(orders->rowCount(), 0);

    prompts().clear();
    QTest::mouseClick(post, Qt::LeftButton);
    PostButton::setCompletedDatePrompt({});
    EXPECT_EQ(prompts().texts(), QStringList());
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
}

// Work order 8, ticked Complete here today, is un-ticked on another workstation before Post is
// clicked (Post asks for today's date, so storing it writes nothing). The posting leaves it out and
// tells so; the list is read again and shows it as it now stands, not ticked, so a second Post
// tells that nothing is selected rather than the same refusal again.
TEST_F(RecordTab, PostingAWorkOrderUntickedElsewhereTellsSoAndReadsTheListAgain)
{
    auto w = open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    DataGrid *orders = grid(w.get(), "grdRecordWo");
    clickComplete(orders, 8);
    exec(gcnMain,
         "UPDATE tblWorkorder SET Complete = 0, CompletedDate = NULL, RowVersion = RowVersion + 1 "
         "WHERE WorkorderNo = 8");

    prompts().clear();
    PostButton::setCompletedDatePrompt([] { return kToday; });
    auto *post = w->findChild<QPushButton *>("cmdPost");
    QTest::mouseClick(post, Qt::LeftButton);
    EXPECT_EQ(prompts().texts(), QStringList{WorkOrderPosting::noLongerCompleteMessage({8})});
    const int row = rowOf(orders, "WorkOrderNo", 8);
    ASSERT_GE(row, 0);
    EXPECT_FALSE(orders->isChecked(row, col(orders, "Complete")));
    EXPECT_TRUE(orders->cellValue(row, col(orders, "CompletedDate")).isNull());

    prompts().clear();
    QTest::mouseClick(post, Qt::LeftButton);
    PostButton::setCompletedDatePrompt({});
    EXPECT_EQ(prompts().texts(), QStringList{"No Work Order is selected to post"});
    EXPECT_EQ(value(gcnMain, "SELECT count(*) FROM tblWOServiceUsedHistory").toInt(), 0);
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
}

// The completed date: 50 years back taken (also from 29 February), a day more refused; the T
// key gives today; a date shows the tick, an emptied date clears it and reopens the lines.
TEST_F(RecordTab, CompletedDates)
{
    const struct
    {
        QDate today;
        QDate entered;
        bool taken;
    } cases[] = {
        {QDate(2026, 3, 15), QDate(1976, 3, 15), true},
        {QDate(2026, 3, 15), QDate(1976, 3, 14), false},
        {QDate(2028, 2, 29), QDate(1978, 2, 28), true},
        {QDate(2028, 2, 29), QDate(1978, 2, 27), false},
        {QDate(2026, 3, 15), QDate(2030, 1, 1), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entered.toString(Qt::ISODate).toStdString());
        Clock::set([&] { return QDateTime(c.today, QTime(9, 0)); });
        exec(gcnMain, "UPDATE tblWorkorder SET Complete = 0, CompletedDate = NULL");
        prompts().clear();
        auto w = open();
        DataGrid *orders = grid(w.get(), "grdRecordWo");
        const int row = orders->focusedRow();
        orders->setCellValue(row, col(orders, "CompletedDate"), c.entered);
        EXPECT_EQ(orders->isChecked(row, col(orders, "Complete")), c.taken);
        EXPECT_EQ(value(gcnMain, "SELECT Complete FROM tblWorkorder WHERE WorkorderNo = 7").toInt(),
                  c.taken ? 1 : 0);
        EXPECT_EQ(prompts().texts(),
                  c.taken
                      ? QStringList()
                      : QStringList{
                            "Complete date can't be more than 50 years before the Current Date."});
        EXPECT_TRUE(orders->cellValue(row, col(orders, "CompletedDate")).isNull() != c.taken);
    }
    Clock::set([] { return QDateTime(kToday, QTime(9, 0)); });
    exec(gcnMain, "UPDATE tblWorkorder SET Complete = 0, CompletedDate = NULL");
    auto w = open();
    DataGrid *orders = grid(w.get(), "grdRecordWo");
    orders->setFocus();
    QTest::keyClick(orders, Qt::Key_T);
    EXPECT_EQ(
        value(gcnMain, "SELECT CompletedDate FROM tblWorkorder WHERE WorkorderNo = 7").toString(),
        QStringLiteral("2026-03-15"));
    EXPECT_EQ(rows().at(2), QStringLiteral("71|1|0|Note 71")) << "the lines follow the header";
    DataGrid *lines = grid(w.get(), "grdRecordService");
    EXPECT_TRUE(lines->isChecked(rowOf(lines, "NServiceUsedID", 73), col(lines, "Completed")))
        << "lines read again";
    orders->setCellValue(orders->focusedRow(), col(orders, "CompletedDate"), QVariant());
    EXPECT_FALSE(orders->isChecked(orders->focusedRow(), col(orders, "Complete")));
    EXPECT_EQ(rows().mid(0, 5),
              QStringList({"7|0|", "8|0|", "71|0|0|Note 71", "72|0|0|Note 72", "73|0|0|Note 73"}));
}

// A count below the unit's last reading asks first (No is the default); an emptied count is
// stored as none.
TEST_F(RecordTab, CountsAndCrews)
{
    exec(gcnMain,
         "INSERT INTO tblEquipmentCount (EquipmentID, CountType, CountValue, ChangeDate) VALUES "
         "(1, 'Hours', 500, ?)",
         {QDate(2026, 3, 1)});
    exec(gcnMain,
         "INSERT INTO tblEmployee (EmployeeID, Crew, LaborCost, Inactive, IncludeWoList) VALUES "
         "('E', 12, 30, '0', '1')");
    auto w = open(72);
    DataGrid *lines = grid(w.get(), "grdRecordService");
    const int row = rowOf(lines, "NServiceUsedID", 72);
    const int count = col(lines, "Count");
    const auto stored = [] {
        return value(gcnMain, "SELECT CountValue FROM tblWoServiceUsed WHERE NServiceUsedID = 72");
    };
    lines->setCellValue(row, count, 500LL);
    EXPECT_EQ(stored().toInt(), 500);
    EXPECT_TRUE(prompts().texts().isEmpty()) << "an equal count is not questioned";
    prompts().queueAnswer(Prompter::Answer::No);
    lines->setCellValue(row, count, 499LL);
    EXPECT_EQ(
        prompts().texts().value(0),
        QStringLiteral(
            "Entered count is smaller than the previous count (500). Do you want to continue?"));
    EXPECT_EQ(prompts().messages().value(0).defaultAnswer, Prompter::Answer::No)
        << "Enter never stores a count below the last one";
    EXPECT_EQ(stored().toInt(), 500);
    EXPECT_EQ(lines->cellValue(row, count).toInt(), 500);
    lines->setCellValue(row, count, QVariant());
    EXPECT_TRUE(stored().isNull()) << "no count: NULL, never ''";

    lines->setCellValue(row, col(lines, "Service Crew"), 12);
    EXPECT_EQ(
        screenRows(gcnMain,
                   "SELECT CrewID, CostEstimate FROM tblWoServiceUsed WHERE NServiceUsedID = 72"),
        QStringList({"12|60"}));
}

// A line that another workstation saved since the tab read it: a count typed here is refused
// with the stale-save message and the cell keeps what it showed. Read again, the line takes
// the count, and the next one after it (the tab keeps the version its own saves reached).
TEST_F(RecordTab, ACountOverAnotherWorkstationsSaveIsRefused)
{
    auto w = open(72);
    DataGrid *lines = grid(w.get(), "grdRecordService");
    const int count = col(lines, "Count");
    const auto stored = [] {
        return value(gcnMain, "SELECT CountValue FROM tblWoServiceUsed WHERE NServiceUsedID = 72");
    };
    exec(gcnMain,
         "UPDATE tblWoServiceUsed SET CountValue = 650, RowVersion = RowVersion + 1 WHERE "
         "NServiceUsedID = 72");
    lines->setCellValue(rowOf(lines, "NServiceUsedID", 72), count, 600LL);
    EXPECT_EQ(prompts().texts(),
              QStringList{QString::fromLatin1(ManagerSupport::kRecordChangedMessage)});
    EXPECT_EQ(stored().toInt(), 650);
    EXPECT_TRUE(lines->cellValue(rowOf(lines, "NServiceUsedID", 72), count).isNull());

    prompts().clear();
    w->RefreshRecordServiceGrid(7);
    const int row = rowOf(lines, "NServiceUsedID", 72);
    lines->setCellValue(row, count, 700LL);
    lines->setCellValue(row, col(lines, "Service Crew"), 12);
    lines->setCellValue(row, count, 710LL);
    EXPECT_EQ(stored().toInt(), 710);
    EXPECT_TRUE(prompts().texts().isEmpty());
    EXPECT_TRUE(errors().isEmpty());
}

// A note typed goes to its line also when the box is left by clicking another line; a skipped
// line's note cannot be left empty.
TEST_F(RecordTab, NotesReachTheirLine)
{
    auto w = open(71);
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    DataGrid *lines = grid(w.get(), "grdRecordService");
    auto *note = w->findChild<QPlainTextEdit *>("txtRecordNote");
    note->setFocus();
    note->selectAll();
    QTest::keyClicks(note, "it's done");
    const QRect other =
        lines->visualRect(lines->model()->index(rowOf(lines, "NServiceUsedID", 73), 3));
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, other.center());
    EXPECT_EQ(
        value(gcnMain, "SELECT Note FROM tblWoServiceUsed WHERE NServiceUsedID = 71").toString(),
        QStringLiteral("it's done"));
    EXPECT_EQ(
        value(gcnMain, "SELECT Note FROM tblWoServiceUsed WHERE NServiceUsedID = 73").toString(),
        QStringLiteral("Note 73"));
    EXPECT_EQ(note->toPlainText(), QStringLiteral("Note 73"));

    exec(gcnMain, "UPDATE tblWoServiceUsed SET Skip = 1 WHERE NServiceUsedID = 73");
    w->RefreshRecordServiceGrid(7);
    lines->selectRow(rowOf(lines, "NServiceUsedID", 73));
    note->setFocus();
    note->selectAll();
    QTest::keyClick(note, Qt::Key_Delete);
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, other.center());
    QCoreApplication::processEvents();
    EXPECT_TRUE(note->hasFocus());
    EXPECT_EQ(prompts().texts().value(0),
              QStringLiteral("Note Field can't be left blank when the Service is Skipped."));
    EXPECT_EQ(
        value(gcnMain, "SELECT Note FROM tblWoServiceUsed WHERE NServiceUsedID = 73").toString(),
        QStringLiteral("Note 73"));
}

// A skipped line's note left empty keeps everything as it was, wherever the click that left it
// landed: the focused line and work order, their lists' selections, the tab and the note shown.
// What is typed next goes to the skipped line.
TEST_F(RecordTab, AnEmptiedSkippedNoteKeepsItsLineWhereverTheClickLands)
{
    exec(gcnMain, "UPDATE tblWoServiceUsed SET Skip = 1 WHERE NServiceUsedID = 73");
    const auto clickRow = [](DataGrid *g, int row) {
        const QPoint middle(g->viewport()->width() / 2,
                            g->rowViewportPosition(row) + g->rowHeight(row) / 2);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, middle);
    };
    const struct
    {
        const char *name;
        std::function<void(frmWorkorder *)> click;
    } cases[] = {
        {"another line",
         [&](frmWorkorder *w) {
             DataGrid *lines = grid(w, "grdRecordService");
             clickRow(lines, rowOf(lines, "NServiceUsedID", 71));
         }},
        {"another work order",
         [&](frmWorkorder *w) {
             DataGrid *orders = grid(w, "grdRecordWo");
             clickRow(orders, rowOf(orders, "WorkOrderNo", 8));
         }},
        {"the print tab",
         [](frmWorkorder *w) {
             QTabBar *tabs = w->findChild<QTabWidget *>("sstabWorkorder")->tabBar();
             QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto w = open(73);
        w->show();
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        DataGrid *lines = grid(w.get(), "grdRecordService");
        DataGrid *orders = grid(w.get(), "grdRecordWo");
        ASSERT_GE(rowOf(orders, "WorkOrderNo", 8), 0);
        auto *note = w->findChild<QPlainTextEdit *>("txtRecordNote");
        const auto state = [&] {
            const auto selected = [](DataGrid *g) {
                QStringList rows;
                for (const QModelIndex &i : g->selectionModel()->selectedRows())
                    rows << QString::number(i.row());
                return rows.join(',');
            };
            return QStringLiteral("line %1 [%2], work order %3 [%4], tab %5, note '%6'")
                .arg(lines->cellValue(lines->focusedRow(), col(lines, "NServiceUsedID")).toString(),
                     selected(lines),
                     orders->cellValue(orders->focusedRow(), col(orders, "WorkOrderNo")).toString(),
                     selected(orders))
                .arg(w->findChild<QTabWidget *>("sstabWorkorder")->currentIndex())
                .arg(note->toPlainText())
                .toStdString();
        };
        note->setFocus();
        note->selectAll();
        QTest::keyClick(note, Qt::Key_Delete);
        const std::string before = state();
        prompts().clear();
        c.click(w.get());
        QCoreApplication::processEvents();
        EXPECT_EQ(prompts().texts().value(0),
                  QStringLiteral("Note Field can't be left blank when the Service is Skipped."));
        EXPECT_EQ(state(), before);
        EXPECT_TRUE(note->hasFocus());
        QTest::keyClicks(note, "no parts");
        clickRow(lines, rowOf(lines, "NServiceUsedID", 71));
        QCoreApplication::processEvents();
        EXPECT_EQ(value(gcnMain, "SELECT Note FROM tblWoServiceUsed WHERE NServiceUsedID = 73")
                      .toString(),
                  QStringLiteral("no parts"));
        EXPECT_EQ(value(gcnMain, "SELECT Note FROM tblWoServiceUsed WHERE NServiceUsedID = 71")
                      .toString(),
                  QStringLiteral("Note 71"));
        exec(gcnMain, "UPDATE tblWoServiceUsed SET Note = 'Note 73' WHERE NServiceUsedID = 73");
    }
}

// Skip All skips every line with the reason (a completed one too), all or nothing; the flag it
// holds is clear afterwards. A time cell opens the time dialog with "00:00" for empty times.
TEST_F(RecordTab, SkipAllAndTimes)
{
    exec(
        gcnMain,
        "UPDATE tblWorkorder SET Complete = 1, CompletedDate = '2026-03-15' WHERE WorkorderNo = 7");
    auto w = open(72);
    auto *skipAll = w->findChild<QPushButton *>("cmdSkipAll");
    ASSERT_TRUE(skipAll->isEnabled());
    const QStringList before = rows();
    TestSql::refuse(gcnMain,
                    QStringLiteral("no_note"),
                    QStringLiteral("UPDATE OF Note"),
                    QStringLiteral("tblWoServiceUsed"),
                    QStringLiteral("refused"));
    prompts().queueText(QStringLiteral("Fleet's off"));
    skipAll->click();
    EXPECT_EQ(prompts().messages().value(0).proposed, QStringLiteral("Note 72"));
    EXPECT_EQ(rows(), before);
    TestSql::allow(gcnMain, QStringLiteral("no_note"), QStringLiteral("tblWoServiceUsed"));
    prompts().queueText(std::nullopt);
    skipAll->click();
    EXPECT_EQ(rows(), before);
    prompts().queueText(QStringLiteral("Fleet's off"));
    skipAll->click();
    EXPECT_EQ(rows(),
              QStringList({"7|1|2026-03-15",
                           "8|0|",
                           "71|0|1|Fleet's off",
                           "72|0|1|Fleet's off",
                           "73|0|1|Fleet's off",
                           "71|O'B|0",
                           "71|P1|0",
                           "72|P2|0"}));
    DataGrid *lines = grid(w.get(), "grdRecordService");
    click(lines, rowOf(lines, "NServiceUsedID", 73), "Completed");
    EXPECT_EQ(rows().at(4), QStringLiteral("73|1|0|Fleet's off"))
        << "the line handling runs after Skip All";

    QStringList opened;
    frmWorkorder::setTimeEditor([&](qint64 line,
                                    const QString &start,
                                    const QString &end,
                                    const QString &hours,
                                    std::optional<qint64> loaded) {
        EXPECT_EQ(loaded,
                  value(gcnMain,
                        "SELECT RowVersion FROM tblWoServiceUsed WHERE NServiceUsedID = ?",
                        {line})
                      .toLongLong())
            << "the version the line was read at";
        opened << QStringLiteral("%1 %2 %3 %4").arg(line).arg(start, end, hours);
        exec(gcnMain,
             "UPDATE tblWoServiceUsed SET StartTime = '08:00' WHERE NServiceUsedID = ?",
             {line});
    });
    const int row = rowOf(lines, "NServiceUsedID", 71);
    lines->selectRow(row);
    emit lines->clicked(lines->model()->index(row, col(lines, "EndTime")));
    emit lines->clicked(lines->model()->index(row, col(lines, "Skip")));
    frmWorkorder::setTimeEditor({});
    EXPECT_EQ(opened, QStringList({"71 00:00 00:00 00:00"}));
    EXPECT_EQ(
        lines->cellValue(rowOf(lines, "NServiceUsedID", 71), col(lines, "StartTime")).toString(),
        QStringLiteral("08:00"))
        << "the lines are read again";
}

// UnScheduled: a new empty work order for each unit chosen, the units already listed left out.
TEST_F(RecordTab, UnscheduledWorkOrders)
{
    unit(3, "U3");
    QVariantList offered;
    frmWorkorder::setUnitFinder([&](const QVariantList &excluded) {
        offered = excluded;
        return QStringLiteral("3");
    });
    auto w = open();
    w->findChild<QPushButton *>("cmdUnschedule")->click();
    frmWorkorder::setUnitFinder({});
    EXPECT_EQ(offered, QVariantList({2, 1}));
    EXPECT_EQ(prompts().texts(), QStringList{"Work Order Generated"});
    EXPECT_EQ(
        screenRows(gcnMain,
                   "SELECT EquipmentID, Printed, Complete FROM tblWorkorder WHERE EquipmentID = 3"),
        QStringList({"3|0|0"}));
    EXPECT_EQ(grid(w.get(), "grdRecordWo")->rowCount(), 3);
}

// UnScheduled for two units whose second work order the database refuses: the failure is
// reported, the first unit's work order is not kept either, and the list stays as it was.
TEST_F(RecordTab, UnscheduledWorkOrdersAreAllOrNone)
{
    unit(3, "U3");
    unit(4, "U4");
    frmWorkorder::setUnitFinder([](const QVariantList &) { return QStringLiteral("3,4"); });
    refuseInsertWhen("tblWorkorder", "NEW.EquipmentID = 4");
    auto w = open();
    w->findChild<QPushButton *>("cmdUnschedule")->click();
    frmWorkorder::setUnitFinder({});
    TestSql::allow(gcnMain, QStringLiteral("stop_write"), QStringLiteral("tblWorkorder"));
    EXPECT_FALSE(prompts().texts().contains(QStringLiteral("Work Order Generated")));
    ASSERT_EQ(errors().size(), 1) << "the failure is reported";
    EXPECT_EQ(errors().last().procedure, QStringLiteral("AddWorkorderRecord"));
    EXPECT_FALSE(gblnTransaction);
    EXPECT_EQ(count(gcnMain, "tblWorkorder", "EquipmentID IN (3, 4)"), 0);
    EXPECT_EQ(grid(w.get(), "grdRecordWo")->rowCount(), 2);
}

} // namespace
