// Each part line a list shows is a row of its own: a line may hold one part more than once (a
// handheld's return file adds a part line for a part the line plans; two Add Parts of an earlier
// build did it too), and what the clerk types into one of them, removes or posts is that part line
// alone. And what the clerk is told when another workstation took or changed a row of the work
// order first: in plain words, with the lists read again as they are stored now. On both engines,
// through the screens as a clerk uses them.
#include "records/clsservicesmanager.h"
#include "records/managersupport.h"
#include "support/typing.h"
#include "support/workstations.h"
#include "workorderfixture.h"

#include "admin/maintenance.h"
#include "kit/datagrid.h"
#include "parts/partselection.h"
#include "workorders/frmworkorder.h"
#include "workorders/posting.h"
#include "workorders/recording.h"
#include "workorders/worklines.h"
#include "workorders/workorderlists.h"
#include "workorders/workorderscreen.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using RecordTest::count;
using RecordTest::exec;
using RecordTest::value;

namespace {

// Where a change is made: the record tab or the print tab, its lists and its Remove Part button.
struct Tab
{
    const char *name;
    bool recordTab;
    const char *lines;
    const char *parts;
    const char *addPart;
    const char *removePart;
};
const Tab kRecordWork{"Record Work",
                      true,
                      "grdRecordService",
                      "grdRecordPart",
                      "cmdRecordAddPart",
                      "cmdRecordRemovePart"};
const Tab kPrintTab{"the print tab",
                    false,
                    "grdPrintService",
                    "grdPrintPart",
                    "cmdPrintAddPart",
                    "cmdPrintRemovePart"};

DataGrid *grid(QWidget *w, const char *name)
{
    return w->findChild<DataGrid *>(QLatin1String(name));
}

int rowOf(DataGrid *g, const char *caption, const QVariant &v)
{
    const int c = g->columnIndex(QLatin1String(caption));
    for (int r = 0; c >= 0 && r < g->rowCount(); ++r) {
        if (g->cellValue(r, c).toString() == v.toString())
            return r;
    }
    return -1;
}

// Types `typed` into the cell as the clerk does: the cell's editor opened, its text replaced key by
// key, Enter.
void typeInto(DataGrid *g, int row, const char *caption, const QString &typed)
{
    QLineEdit *editor =
        openCellErased(g, g->model()->index(row, g->columnIndex(QLatin1String(caption))));
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// Work order 7 of unit U1 with line 71 (completed), which plans FILTER and holds a second part
// line of FILTER as a handheld's return file adds it, and BELT; line 72 without parts. Work order 9
// of U2 comes first in Record Work's list. FILTER's stock is 10. The tests tell the part lines of
// line 71 apart by the quantity they require: FILTER 2 as planned, 1.5 as the handheld added it,
// BELT 1.
class PartLinesTest : public WorkOrderTest
{
protected:
    void SetUp() override
    {
        WorkOrderTest::SetUp();
        unit(1, "U1");
        unit(2, "U2");
        exec(gcnMain,
             "INSERT INTO tblPart (PartID, Description, Quantity, TrackInventory) VALUES "
             "('FILTER', 'Oil filter', 10, 0), ('BELT', 'Fan belt', 10, 0), ('SEAL', 'Seal', 10, "
             "0)");
        workOrders();
        storeWorkOrderOptions({QDate(2026, 3, 1), QDate(2026, 3, 31), {}, {}, false});
    }
    // The open work as the tests begin with it, anew.
    static void workOrders()
    {
        for (const char *table : {"tblWoPartUsed", "tblWoServiceUsed", "tblWorkorder"})
            exec(gcnMain, QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        exec(gcnMain,
             "INSERT INTO tblWorkorder (WorkorderNo, EquipmentID, Printed, Complete) VALUES "
             "(7, 1, 0, 0), (9, 2, 0, 0)");
        line(71, 7, 1);
        line(72, 7, 0);
        line(91, 9, 0);
        partLine(71, "FILTER", 2, 7);
        partLine(71, "FILTER", 1.5, 10);
        partLine(71, "BELT", 1, 20);
    }
    void TearDown() override
    {
        frmWorkorder::setPartPicker({});
        frmWorkorder::setServicePicker({});
        WorkOrderTest::TearDown();
    }

    static void line(qint64 id, qint64 workOrder, int completed)
    {
        exec(gcnMain,
             "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, EquipmentID, ServiceID, "
             "ServiceUsedID, Name, Period, Completed, Skip) VALUES (?, ?, 1, ?, 0, ?, 'M', ?, 0)",
             {id, workOrder, 100 + id, QStringLiteral("Service %1").arg(id), completed});
    }
    // A part line as Add Part or a return file's NewServicePart writes it, used.
    static void partLine(qint64 line, const QVariant &part, double required, double price)
    {
        exec(gcnMain,
             "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityRequired, QuantityUsed, "
             "Price, Used, SupplierID) VALUES (?, ?, ?, ?, ?, 1, 0)",
             {line, part, required, required, price});
    }
    // The part lines of line 71 as "part|required|used|price|version".
    static QString partLines()
    {
        return screenRows(gcnMain,
                          "SELECT PartID, QuantityRequired, QuantityUsed, Price, RowVersion FROM "
                          "tblWoPartUsed WHERE ServiceUsedID = 71 ORDER BY PartID, "
                          "QuantityRequired")
            .join(QLatin1Char('\n'));
    }

    // The work-order window on the tab, work order 7 and line 71 focused; active for typing into
    // its lists.
    std::unique_ptr<frmWorkorder> open(const Tab &tab, bool typing = true)
    {
        auto w = std::make_unique<frmWorkorder>();
        w->show();
        if (typing) {
            QApplication::setActiveWindow(w.get());
            EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        }
        if (tab.recordTab) {
            w->ShowCompleteWorkorder(true, 7);
        } else {
            w->ShowPrintWorkorder(true);
            DataGrid *list = grid(w.get(), "grdPrintWO");
            list->selectRow(rowOf(list, "WorkOrderNo", 7));
        }
        DataGrid *lines = grid(w.get(), tab.lines);
        lines->selectRow(rowOf(lines, "NServiceUsedID", 71));
        return w;
    }
    // The row of a part line in the tab's part list, by the quantity it requires.
    static int partRow(QWidget *w, const Tab &tab, double required)
    {
        return rowOf(grid(w, tab.parts), "Qty Req", required);
    }
    static qint64 focused(DataGrid *g, const char *caption)
    {
        if (g->focusedRow() < 0)
            return 0;
        return g->cellValue(g->focusedRow(), g->columnIndex(QLatin1String(caption))).toLongLong();
    }

    // The place the clerk is kept at: "work order/line/part line" focused, 0 for none.
    static QString place(QWidget *w, const Tab &tab)
    {
        return QStringLiteral("%1/%2/%3")
            .arg(focused(grid(w, tab.recordTab ? "grdRecordWo" : "grdPrintWO"), "WorkOrderNo"))
            .arg(focused(grid(w, tab.lines), "NServiceUsedID"))
            .arg(focused(grid(w, tab.parts), "WoPartUsedID"));
    }

    void expectNothingTold()
    {
        EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join('\n').toStdString();
        EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
    }
};

} // namespace

// A price typed into one of the two part lines of FILTER (Record Work, the print tab) or a
// quantity used (Record Work) is stored into that part line alone, with nothing told; the other
// keeps its values and its version, and the list shows what is stored.
TEST_F(PartLinesTest, WhatIsTypedIntoOneOfAPartHeldTwiceIsStoredThereAlone)
{
    const struct
    {
        const Tab &tab;
        const char *column;
        const char *typed;
        const char *stored; // the part line FILTER 1.5 afterwards
    } cases[] = {
        {kRecordWork, "Price", "12.5", "FILTER|1.5|1.5|12.5|1"},
        {kRecordWork, "Qty Used", "3", "FILTER|1.5|3|10|1"},
        {kPrintTab, "Price", "12.5", "FILTER|1.5|1.5|12.5|1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.tab.name) + ": " + c.column);
        exec(gcnMain,
             "UPDATE tblWoPartUsed SET QuantityUsed = QuantityRequired, Price = 10, RowVersion = "
             "0 WHERE QuantityRequired = 1.5");
        auto w = open(c.tab);
        DataGrid *parts = grid(w.get(), c.tab.parts);
        const int row = partRow(w.get(), c.tab, 1.5);
        ASSERT_GE(row, 0);
        ASSERT_GE(partRow(w.get(), c.tab, 2), 0) << "each part line shown";
        prompts().clear();
        ASSERT_NO_FATAL_FAILURE(typeInto(parts, row, c.column, QLatin1String(c.typed)));
        expectNothingTold();
        EXPECT_EQ(partLines().toStdString(),
                  (QStringList{"BELT|1|1|20|0", "FILTER|1.5|1.5|10|0", "FILTER|2|2|7|0"})
                      .replaceInStrings("FILTER|1.5|1.5|10|0", QLatin1String(c.stored))
                      .join('\n')
                      .toStdString());
        EXPECT_EQ(parts->cellValue(row, parts->columnIndex(QLatin1String(c.column))).toDouble(),
                  QString(QLatin1String(c.typed)).toDouble());
    }
}

// Remove Part of one of the two part lines of FILTER removes that part line alone, on either tab,
// and so does Remove Part of a part line an earlier build left without a part number.
TEST_F(PartLinesTest, RemovePartRemovesThePartLineShownAlone)
{
    for (const Tab &tab : {kRecordWork, kPrintTab}) {
        SCOPED_TRACE(tab.name);
        partLine(71, QVariant(), 0.5, 5);
        for (const double removed : {1.5, 0.5}) {
            auto w = open(tab);
            DataGrid *parts = grid(w.get(), tab.parts);
            const int row = partRow(w.get(), tab, removed);
            ASSERT_GE(row, 0);
            parts->selectRow(row);
            prompts().clear();
            prompts().queueAnswer(Prompter::Answer::Yes);
            QTest::mouseClick(w->findChild<QPushButton *>(QLatin1String(tab.removePart)),
                              Qt::LeftButton);
            EXPECT_EQ(prompts().texts(), QStringList{WorkOrderScreen::kDeleteQuestion});
            EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
            EXPECT_EQ(partRow(w.get(), tab, removed), -1) << "the list read again";
        }
        EXPECT_EQ(partLines().toStdString(), "BELT|1|1|20|0\nFILTER|2|2|7|0");
        partLine(71, "FILTER", 1.5, 10);
    }
}

// A quantity used typed into one of the two part lines of FILTER, then the work order posted: the
// stock gives what the two part lines show (2 and 3), and the part history holds both.
TEST_F(PartLinesTest, APostingTakesFromStockWhatEachPartLineShows)
{
    auto w = open(kRecordWork);
    DataGrid *parts = grid(w.get(), kRecordWork.parts);
    prompts().clear();
    ASSERT_NO_FATAL_FAILURE(typeInto(parts, partRow(w.get(), kRecordWork, 1.5), "Qty Used", "3"));
    expectNothingTold();
    w.reset();
    exec(
        gcnMain,
        "UPDATE tblWorkorder SET Complete = 1, CompletedDate = '2026-03-15' WHERE WorkorderNo = 7");
    exec(gcnMain, "UPDATE tblWoServiceUsed SET Completed = 1");
    QList<qint64> posted{7};
    ASSERT_TRUE(WorkOrderPosting::PostWorkOrder(posted));
    EXPECT_EQ(value(gcnMain, "SELECT Quantity FROM tblPart WHERE PartID = 'FILTER'").toDouble(),
              5.0);
    EXPECT_EQ(screenRows(gcnMain,
                         "SELECT PartID, QuantityUsed FROM tblWoPartHistory WHERE PartID = "
                         "'FILTER' ORDER BY QuantityUsed"),
              QStringList({"FILTER|2", "FILTER|3"}));
}

// Two workstations whose part pickers both opened before either added SEAL to line 71 add it at
// one moment, on either tab: one adds it, the other is told that the line holds it already and
// adds nothing. The line holds SEAL once.
TEST_F(PartLinesTest, ASecondAddPartOfAPartTheLineHoldsIsToldAndAddsNothing)
{
    for (const Tab &tab : {kRecordWork, kPrintTab}) {
        SCOPED_TRACE(tab.name);
        exec(gcnMain, "DELETE FROM tblWoPartUsed WHERE PartID = 'SEAL'");
        const QList<Workstation> outcomes = atOneMoment(2, [&](int) {
            frmWorkorder::setPartPicker([](QString &picked) {
                picked = PartSelection::encode({{QStringLiteral("SEAL"), 1, 4, 0}});
                return true;
            });
            auto w = open(tab, false);
            QTest::mouseClick(w->findChild<QPushButton *>(QLatin1String(tab.addPart)),
                              Qt::LeftButton);
            return QString::number(rowOf(grid(w.get(), tab.parts), "Part Number", "SEAL") >= 0);
        });
        ASSERT_EQ(outcomes.size(), 2);
        const QStringList told = outcomes[0].told + outcomes[1].told;
        EXPECT_EQ(told.join('\n').toStdString(),
                  "Part SEAL is on this line already: it was added on another workstation since "
                  "the list was shown. Nothing was added.");
        for (const Workstation &w : outcomes) {
            EXPECT_FALSE(w.failed);
            EXPECT_TRUE(w.reported.isEmpty()) << w.reported.join('\n').toStdString();
            EXPECT_EQ(w.outcome, QStringLiteral("1")) << "each list shows SEAL";
        }
        EXPECT_EQ(count(gcnMain, "tblWoPartUsed", "PartID = 'SEAL'"), 1);
    }
}

// A one-row update whose condition names two rows (the two part lines of FILTER, by their line and
// part) changes neither, with or without the version they were read at, and is refused as such,
// never taken for a row another user changed.
TEST_F(PartLinesTest, AOneRowSaveWhoseConditionNamesTwoRowsChangesNothingAndTells)
{
    const QString before = partLines();
    for (const std::optional<qint64> loaded : {std::optional<qint64>(), std::optional<qint64>(0)}) {
        SCOPED_TRACE(loaded ? "with the version read" : "without a version");
        const Status s = ManagerSupport::updateLoaded(
            gcnMain.db(),
            QStringLiteral("tblWoPartUsed"),
            {QStringLiteral("ServiceUsedID = ? AND PartID = ?"), {71, QStringLiteral("FILTER")}},
            QStringLiteral("Price = ?"),
            {99.0},
            loaded);
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error().description.toStdString(),
                  "The record is not one row of tblWoPartUsed: 2 rows answer to its key. Nothing "
                  "was saved.");
        EXPECT_EQ(partLines().toStdString(), before.toStdString());
    }
}

// Work order 7 was posted in part on another workstation (line 72 posted), and there the part
// line of BELT and then line 71 were removed. A change of them here is told in the words that say
// what happened to that row, not that the work order was posted; the list is read again and the
// clerk stays at work order 7 and line 71, not at the list's first work order.
TEST_F(PartLinesTest, AChangeOfARowGoneFromAWorkOrderPostedInPartIsToldInItsOwnWords)
{
    auto w = open(kRecordWork);
    DataGrid *orders = grid(w.get(), "grdRecordWo");
    DataGrid *lines = grid(w.get(), kRecordWork.lines);
    DataGrid *parts = grid(w.get(), kRecordWork.parts);
    ASSERT_EQ(rowOf(orders, "WorkOrderNo", 9), 0);
    exec(gcnMain,
         "INSERT INTO tblWOServiceUsedHistory (WorkorderNo, ServiceUsedID) VALUES (7, 72)");
    exec(gcnMain, "DELETE FROM tblWoServiceUsed WHERE NServiceUsedID = 72");
    exec(gcnMain, "DELETE FROM tblWoPartUsed WHERE PartID = 'BELT'");

    prompts().clear();
    ASSERT_NO_FATAL_FAILURE(typeInto(parts, partRow(w.get(), kRecordWork, 1), "Qty Used", "4"));
    EXPECT_EQ(prompts().texts().join('\n').toStdString(),
              "The part line no longer exists; it may have been removed on another workstation.");
    QTRY_COMPARE(rowOf(parts, "Part Number", "BELT"), -1);
    EXPECT_EQ(focused(orders, "WorkOrderNo"), 7);
    EXPECT_EQ(focused(lines, "NServiceUsedID"), 71);

    exec(gcnMain, "DELETE FROM tblWoPartUsed WHERE ServiceUsedID = 71");
    exec(gcnMain, "DELETE FROM tblWoServiceUsed WHERE NServiceUsedID = 71");
    prompts().clear();
    const QModelIndex completed =
        lines->model()->index(rowOf(lines, "NServiceUsedID", 71), lines->columnIndex("Completed"));
    lines->model()->setData(completed, Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(prompts().texts().join('\n').toStdString(),
              "The line no longer exists; it may have been removed on another workstation.");
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
    QTRY_COMPARE(rowOf(lines, "NServiceUsedID", 71), -1);
    EXPECT_EQ(focused(orders, "WorkOrderNo"), 7);
}

// A backup keeps each part line's key, and its restore gives it back, on either engine: a key the
// lists hold names the same part line afterwards, and the next part line gets a key of its own.
TEST_F(PartLinesTest, ABackupAndItsRestoreKeepEachPartLinesKey)
{
    const QString keys = QStringLiteral(
        "SELECT WoPartUsedID, PartID, QuantityRequired FROM tblWoPartUsed ORDER BY 1");
    exec(gcnMain, "DELETE FROM tblWoPartUsed WHERE QuantityRequired = 2");
    const QStringList before = screenRows(gcnMain, keys);
    QDir().mkpath(root() + QStringLiteral("/backups"));
    const QString backup = root() + QStringLiteral("/backups/partlines.db");
    ASSERT_EQ(Maintenance::backupDatabase(backup).outcome, Maintenance::Outcome::Done);
    exec(gcnMain, "DELETE FROM tblWoPartUsed");
    const Maintenance::Report restored = Maintenance::restoreDatabase(backup);
    ASSERT_EQ(restored.outcome, Maintenance::Outcome::Done)
        << restored.failure.description.toStdString();
    EXPECT_EQ(screenRows(gcnMain, keys).join('\n').toStdString(), before.join('\n').toStdString());
    partLine(71, "SEAL", 1, 1);
    EXPECT_EQ(value(gcnMain,
                    "SELECT count(*) FROM tblWoPartUsed WHERE WoPartUsedID > (SELECT "
                    "max(WoPartUsedID) FROM tblWoPartUsed WHERE PartID <> 'SEAL')")
                  .toInt(),
              1)
        << "the next key is past every key the backup held";
}

namespace {

// What another workstation does while the clerk works on the tab, through the program's own
// writers: the line 71 removed, work order 7 deleted, a part line's price saved first.
struct Elsewhere
{
    const char *what;
    std::function<QString()> does; // what came of it, "" when it did it
};
// What came of a change made elsewhere: "" when it was made.
QString madeOrWhy(const Status &s)
{
    return s ? QString() : s.error().description;
}

const Elsewhere kLineRemoved{"line 71 removed", [] {
                                 return madeOrWhy(WorkOrderLines::DeleteServiceRecord(71));
                             }};
const Elsewhere kWorkOrderDeleted{"work order 7 deleted", [] {
                                      return madeOrWhy(WorkOrderLists::deleteWorkOrder(7));
                                  }};

const QString kLineGone =
    QStringLiteral("The line no longer exists; it may have been removed on another workstation.");
const QString kWorkOrderGone = QStringLiteral(
    "Work order 7 no longer exists; it may have been deleted on another workstation.");

// The clerk's workstation (0) of whileTheClerkWorks was told `told` in plain words, made no error
// report and came to `outcome`; the other made its change.
void expectToldPlainly(const QList<Workstation> &outcomes,
                       const QString &told,
                       const std::string &outcome)
{
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_EQ(outcomes[1].outcome, QString()) << "made elsewhere";
    EXPECT_FALSE(outcomes[0].failed);
    EXPECT_EQ(outcomes[0].told.join('\n').toStdString(), told.toStdString());
    EXPECT_TRUE(outcomes[0].reported.isEmpty()) << outcomes[0].reported.join('\n').toStdString();
    EXPECT_EQ(outcomes[0].outcome.toStdString(), outcome);
}

} // namespace

// A note typed into the print tab for line 71, left by Tab after another workstation removed the
// line or deleted its work order (the generation frame's note of a unit's service likewise, the
// service detached there): told in plain words which row went, never as an error report; nothing
// is stored, and the list is read again with the clerk at the work order's place and its line.
TEST_F(PartLinesTest, APrintTabNoteOfARowGoneElsewhereIsToldInPlainWords)
{
    const Elsewhere detached{"service 301 detached", [] {
                                 exec(gcnMain,
                                      "DELETE FROM tblServiceUsed WHERE ServiceUsedID = 301");
                                 return QString();
                             }};
    const struct
    {
        const Elsewhere &elsewhere;
        bool generation; // the note of the unit row's due service 301
        QString told;
        const char *place; // work order/line after the list was read again
    } cases[] = {
        {kLineRemoved, false, kLineGone, "7/72"},
        {kWorkOrderDeleted, false, kWorkOrderGone, "9/91"},
        {detached,
         true,
         "The service no longer exists; it may have been detached from its unit on another "
         "workstation.",
         "7/71"},
    };
    const QString notes = QStringLiteral(
        "SELECT Note FROM tblWoServiceUsed UNION ALL SELECT Note FROM tblServiceUsed");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.elsewhere.what);
        workOrders();
        if (c.generation)
            service(301, 1, crewKey(1), QDate(2026, 3, 20));
        std::unique_ptr<frmWorkorder> w;
        QPlainTextEdit *note = nullptr;
        const QList<Workstation> outcomes = whileTheClerkWorks(
            c.elsewhere.does,
            [&] {
                w = open(kPrintTab);
                if (c.generation) {
                    DataGrid *list = grid(w.get(), "grdPrintWO");
                    const int number = list->columnIndex("WorkOrderNo");
                    for (int r = 0; r < list->rowCount(); ++r) {
                        if (list->cellValue(r, number).isNull())
                            list->selectRow(r); // the unit row
                    }
                }
                note = w->findChild<QPlainTextEdit *>(c.generation ? "txtGenServiceNote"
                                                                   : "txtPrintNote");
                QTest::mouseClick(note->viewport(), Qt::LeftButton);
                QTest::keyClicks(note, "checked");
            },
            [&] {
                QTest::keyClick(note, Qt::Key_Tab);
                QCoreApplication::processEvents();
                return place(w.get(), kPrintTab).section('/', 0, 1);
            });
        expectToldPlainly(outcomes, c.told, c.place);
        EXPECT_FALSE(screenRows(gcnMain, notes).join('|').contains("checked"));
    }
}

// Another workstation saved a price of the part line FILTER 1.5 first (11), or deleted its work
// order, while the clerk had it shown (Record Work: its price or quantity used; the print tab: its
// price). Saved first: the clerk's value is refused with the stale-save message, the cell then
// shows the price stored now, and the next value typed is stored. Work order deleted: told that
// the work order went (not the line), and the list is read again at its place (work order 9).
TEST_F(PartLinesTest, APartCellRefusedByAnotherWorkstationShowsWhatIsStoredNow)
{
    const Elsewhere savedFirst{"saved first", [] {
                                   const qint64 filter = value(gcnMain,
                                                               "SELECT WoPartUsedID FROM "
                                                               "tblWoPartUsed WHERE "
                                                               "QuantityRequired = 1.5")
                                                             .toLongLong();
                                   return madeOrWhy(WorkOrderLines::updateWorkorderPartPrice(
                                       71, filter, 11, std::optional<qint64>(0)));
                               }};
    const struct
    {
        const Tab &tab;
        const char *column;
        const Elsewhere &elsewhere;
        QString told;
        const char *outcome; // the cell after the refusal, after the next value; or the place
        const char *stored;  // FILTER 1.5's quantity used, price and version afterwards
    } cases[] = {
        {kRecordWork,
         "Price",
         savedFirst,
         ManagerSupport::kRecordChangedMessage,
         "11 then 13",
         "1.5|13|2"},
        {kRecordWork,
         "Qty Used",
         savedFirst,
         ManagerSupport::kRecordChangedMessage,
         "1.5 then 13",
         "13|11|2"},
        {kPrintTab,
         "Price",
         savedFirst,
         ManagerSupport::kRecordChangedMessage,
         "11 then 13",
         "1.5|13|2"},
        {kRecordWork, "Qty Used", kWorkOrderDeleted, kWorkOrderGone, "at 9", ""},
        {kPrintTab, "Price", kWorkOrderDeleted, kWorkOrderGone, "at 9", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.tab.name) + ", " + c.column + ", " + c.elsewhere.what);
        workOrders();
        std::unique_ptr<frmWorkorder> w;
        const QList<Workstation> outcomes = whileTheClerkWorks(
            c.elsewhere.does,
            [&] { w = open(c.tab); },
            [&] {
                DataGrid *parts = grid(w.get(), c.tab.parts);
                const int column = parts->columnIndex(QLatin1String(c.column));
                typeInto(parts, partRow(w.get(), c.tab, 1.5), c.column, "12.5");
                QCoreApplication::processEvents();
                const int row = partRow(w.get(), c.tab, 1.5);
                if (row < 0)
                    return QStringLiteral("at %1").arg(
                        focused(grid(w.get(), c.tab.recordTab ? "grdRecordWo" : "grdPrintWO"),
                                "WorkOrderNo"));
                const QString refused = parts->cellValue(row, column).toString();
                typeInto(parts, row, c.column, "13");
                QCoreApplication::processEvents();
                return refused + " then " +
                       parts->cellValue(partRow(w.get(), c.tab, 1.5), column).toString();
            });
        expectToldPlainly(outcomes, c.told, c.outcome);
        EXPECT_EQ(screenRows(gcnMain,
                             "SELECT QuantityUsed, Price, RowVersion FROM tblWoPartUsed WHERE "
                             "QuantityRequired = 1.5")
                      .join('\n')
                      .toStdString(),
                  c.stored);
    }
}

// ADD of library services on either tab, one of which another workstation deleted from the
// library while the services list was open: that one is told in the words the equipment screen
// uses (not added), the others picked with it are added.
TEST_F(PartLinesTest, AnAddOfAServiceDeletedWhileTheListWasOpenIsToldAndTheOthersAdded)
{
    for (const int id : {201, 202})
        exec(gcnMain,
             "INSERT INTO tblServices (ServiceID, Name, Period, JobNo) VALUES (?, ?, 'M', ?)",
             {id, QStringLiteral("Library %1").arg(id), id});
    const struct
    {
        const Tab &tab;
        const char *add;
    } cases[] = {{kRecordWork, "cmdRecordAddService"}, {kPrintTab, "cmdPrintAddService"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tab.name);
        workOrders();
        exec(gcnMain, "DELETE FROM tblServices WHERE ServiceID = 201");
        exec(gcnMain,
             "INSERT INTO tblServices (ServiceID, Name, Period, JobNo) VALUES (201, "
             "'Library 201', 'M', 201)");
        QTemporaryDir marks;
        const QString listOpen = marks.filePath("open");
        const QString deleted = marks.filePath("deleted");
        const QList<Workstation> outcomes = atOneMoment(2, [&](int n) {
            if (n == 1) {
                waitFor(listOpen);
                const bool gone = clsServicesManager().DeleteRecord(201);
                touch(deleted);
                return QString::number(gone);
            }
            frmWorkorder::setServicePicker([&](QString &ids, qint64, QString &origin) {
                touch(listOpen);
                waitFor(deleted);
                ids = QStringLiteral("201,202");
                origin = QStringLiteral("SL");
                return true;
            });
            auto w = open(c.tab, false);
            QTest::mouseClick(w->findChild<QPushButton *>(QLatin1String(c.add)), Qt::LeftButton);
            QStringList listed;
            DataGrid *lines = grid(w.get(), c.tab.lines);
            for (int r = 0; r < lines->rowCount(); ++r)
                listed << lines->cellText(r, lines->columnIndex("Service Name"));
            return listed.join(", ");
        });
        ASSERT_EQ(outcomes.size(), 2);
        EXPECT_EQ(outcomes[1].outcome, "1");
        EXPECT_FALSE(outcomes[0].failed);
        EXPECT_EQ(outcomes[0].told.join('\n').toStdString(),
                  "A service picked no longer exists: it was deleted or detached on another "
                  "workstation since the list was shown. It was not added.");
        EXPECT_TRUE(outcomes[0].reported.isEmpty())
            << outcomes[0].reported.join('\n').toStdString();
        EXPECT_EQ(outcomes[0].outcome.toStdString(), "Service 71, Service 72, Library 202");
        EXPECT_EQ(screenRows(gcnMain,
                             "SELECT ServiceID FROM tblWoServiceUsed WHERE WorkOrderNo = 7 ORDER "
                             "BY NServiceUsedID")
                      .join(' ')
                      .toStdString(),
                  "171 172 202");
    }
}

// The same for a line's cell on Record Work, its count saved first on another workstation (500):
// the clerk's 700 is refused with the stale-save message, the cell shows 500, and the next count
// typed (800) is stored.
TEST_F(PartLinesTest, ALineCellRefusedAsSavedFirstShowsWhatIsStoredNow)
{
    std::unique_ptr<frmWorkorder> w;
    const QList<Workstation> outcomes = whileTheClerkWorks(
        [] {
            return madeOrWhy(WorkOrderRecording::UpdateWorkorderService(
                71, WorkOrderRecording::LineColumn::CountValue, 500, 0));
        },
        [&] { w = open(kRecordWork); },
        [&] {
            DataGrid *lines = grid(w.get(), kRecordWork.lines);
            const int count = lines->columnIndex("Count");
            typeInto(lines, rowOf(lines, "NServiceUsedID", 71), "Count", "700");
            QCoreApplication::processEvents();
            const QString refused =
                lines->cellValue(rowOf(lines, "NServiceUsedID", 71), count).toString();
            typeInto(lines, rowOf(lines, "NServiceUsedID", 71), "Count", "800");
            QCoreApplication::processEvents();
            return refused + " then " +
                   lines->cellValue(rowOf(lines, "NServiceUsedID", 71), count).toString();
        });
    expectToldPlainly(outcomes, ManagerSupport::kRecordChangedMessage, "500 then 800");
    EXPECT_EQ(screenRows(gcnMain,
                         "SELECT CountValue, RowVersion FROM tblWoServiceUsed WHERE "
                         "NServiceUsedID = 71"),
              QStringList{"800|2"});
}
