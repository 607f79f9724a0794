/*
 * Tests the overdue-work dashboard: its work tree of open work orders and overdue services, the
 * reports navigator, and the task bar. Each item calls an entry that the fixture replaces with a
 * recorder appending to calls. Every test runs with a fixed clock and all rights on, seeds rows
 * through gcnMain, clicks tree rows at their on-screen rectangles and compares the recorded calls.
 * TearDown clears the entries and the clock again.
 */
#include "admin/userrights.h"
#include "core/clock.h"
#include "core/statementfault.h"
#include "dashboard/entries.h"
#include "dashboard/reports.h"
#include "dashboard/worktree.h"
#include "kit/linktree.h"
#include "records/recordtestsupport.h"
#include "shell/frmoverduework.h"

#include <QDir>
#include <QLabel>
#include <QTest>
#include <QToolButton>

using RecordTest::exec;

namespace {

class Dashboard : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Fixing the clock makes "overdue" depend only on the seeded dates; the services below
        // fall due before the fixed day.
        Clock::set([] { return QDateTime(QDate(2026, 6, 30), QTime(12, 0)); });
        gUserRights.setAll(true);
        setWorkOrderEntries({[this](const QString &unit) { calls << "print " + unit; },
                             [this](qint32 number) {
                                 calls << QStringLiteral("complete %1").arg(number);
                             }});
        // Each report entry records its caption, so a click shows which report it opened.
        for (const Report &r : reportTable())
            setDashboardEntry(r.entry, [this, &r] { calls << r.caption; });
        for (const char *task : {"ShowEquipmentReading", "CrewReAssign"})
            setDashboardEntry(task, [this, task] { calls << task; });
    }
    void TearDown() override
    {
        Clock::set({});
        setWorkOrderEntries({});
        for (const Report &r : reportTable())
            setDashboardEntry(r.entry, {});
        for (const char *task : {"ShowEquipmentReading", "CrewReAssign"})
            setDashboardEntry(task, {});
        gUserRights.setAll(true);
        DatabaseTest::TearDown();
    }
    // Scrolls first so the row has an on-screen rectangle, then clicks that rectangle's centre on
    // the viewport, which is where the tree takes mouse input.
    static void click(LinkTree *tree, QTreeWidgetItem *row)
    {
        tree->scrollToItem(row);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(row).center());
    }
    static void screenshot(QWidget *w, const QString &name)
    {
        const QString dir = qEnvironmentVariable("HARVENLODE_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        w->grab().save(dir + "/" + name + ".png");
    }
    QStringList calls;
};

TEST_F(Dashboard, WorkTreeLinksOpenTheWorkOrderScreen)
{
    exec(gcnMain,
         "INSERT INTO tblEquipment (EquipmentID, UnitNo, EquipmentName) VALUES (1, 'X - 1', "
         "'Drill')");
    exec(gcnMain,
         "INSERT INTO tblServiceUsed (EquipmentID, NextScheduledDate) VALUES (1, '2026-06-20')");
    exec(gcnMain, "INSERT INTO tblWorkorder (WorkorderNo, EquipmentID) VALUES (5, 1)");
    frmOverDueWork dashboard;
    dashboard.resize(900, 500);
    dashboard.LoadData();
    dashboard.show();
    auto *tree = dashboard.findChild<LinkTree *>("grdEquipWithSer");
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->group(0)->text(0), "Open Work Order");
    EXPECT_EQ(tree->group(1)->text(0), "Overdue Service");
    // Each group starts closed with the plus picture, and opening it shows its one line. Clicking
    // the open work order's line calls complete with its number; clicking the overdue service's
    // line calls print with its unit.
    for (int g : {0, 1}) {
        EXPECT_EQ(tree->picture(tree->group(g)), LinkTree::Picture::Plus);
        click(tree, tree->group(g));
        ASSERT_EQ(tree->group(g)->childCount(), 1);
        click(tree, tree->group(g)->child(0));
    }
    screenshot(&dashboard, "dashboard");
    EXPECT_EQ(calls, QStringList({"complete 5", "print X - 1"}));
    EXPECT_EQ(dashboard.findChild<QWidget *>("picWorkorder")->width(),
              dashboard.findChild<QWidget *>("picReports")->width());
}

// A large fleet's work tree holds thousands of lines: they are read when a group is first opened,
// once for both groups, and read anew after the next reload.
TEST_F(Dashboard, TheWorkTreeReadsItsLinesWhenAGroupIsFirstOpened)
{
    exec(
        gcnMain,
        "INSERT INTO tblEquipment (EquipmentID, UnitNo, EquipmentName) VALUES (1, 'X-1', 'Drill')");
    exec(gcnMain,
         "INSERT INTO tblServiceUsed (EquipmentID, NextScheduledDate) VALUES (1, '2026-06-20')");
    int reads = 0;
    // The fault hook sees each statement run. It only counts work-tree reads and returns no fault,
    // so statements run as usual.
    Sql::setStatementFault([&](const QString &sql, const QVariantList &) {
        reads += sql == workTreeQuery();
        return std::optional<SqlError>();
    });
    frmOverDueWork dashboard;
    dashboard.resize(900, 500);
    dashboard.show();
    dashboard.LoadData();
    auto *tree = dashboard.findChild<LinkTree *>("grdEquipWithSer");
    EXPECT_EQ(reads, 0);
    // A group with no lines shows the minus picture from the start.
    EXPECT_EQ(tree->picture(tree->group(0)), LinkTree::Picture::Minus) << "no open work order";
    EXPECT_EQ(tree->picture(tree->group(1)), LinkTree::Picture::Plus);
    // Opening one group reads once and fills both, so the second group already has its line while
    // it is still closed.
    click(tree, tree->group(0));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(tree->group(0)->childCount(), 0);
    EXPECT_EQ(tree->group(1)->childCount(), 1);
    EXPECT_EQ(tree->picture(tree->group(1)), LinkTree::Picture::Plus) << "still closed";
    click(tree, tree->group(1));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(tree->picture(tree->group(1)), LinkTree::Picture::Minus);

    exec(gcnMain,
         "INSERT INTO tblEquipment (EquipmentID, UnitNo, EquipmentName) VALUES (2, 'X-2', 'Saw')");
    exec(gcnMain,
         "INSERT INTO tblServiceUsed (EquipmentID, NextScheduledDate) VALUES (2, '2026-06-21')");
    // Reloading does not read the tree. The next opening reads it again and finds both overdue
    // services.
    dashboard.LoadData();
    EXPECT_EQ(reads, 1);
    click(tree, tree->group(1));
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(tree->group(1)->childCount(), 2);
    // Clears the hook, which captures reads from this test's frame.
    Sql::setStatementFault({});
}

TEST_F(Dashboard, NavigatorAndTaskBarFollowTheRights)
{
    // Without the count-sheet right, that link is still listed, but clicking it prompts instead of
    // calling its entry.
    gUserRights.EqCountSheet = false;
    frmOverDueWork dashboard;
    dashboard.LoadData();
    dashboard.show();
    auto *navigator = dashboard.findChild<LinkTree *>("grdReport");
    ASSERT_EQ(navigator->topLevelItemCount(), 3);
    EXPECT_EQ(navigator->group(0)->childCount() + navigator->group(1)->childCount() +
                  navigator->group(2)->childCount(),
              kReportCount);
    click(navigator, navigator->group(0));
    click(navigator, navigator->group(0)->child(0)); // Equipment List
    click(navigator, navigator->group(0)->child(2)); // Equipment Count Sheet, no right
    EXPECT_EQ(calls, QStringList({"Equipment List"}));

    // Lists the task-bar buttons by index, with whether each is enabled and the call a click
    // records. With no rows seeded, button 0 prints an empty unit and button 1 completes number 0.
    struct Button
    {
        int index;
        bool enabled;
        const char *call;
    } buttons[] = {{0, true, "print "},
                   {1, true, "complete 0"},
                   {2, true, nullptr},
                   {3, false, nullptr},
                   {4, false, nullptr},
                   {5, true, "CrewReAssign"}};
    for (const Button &b : buttons) {
        auto *button =
            dashboard.findChild<QToolButton *>(QStringLiteral("cmdToolbar_%1").arg(b.index));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isEnabled(), b.enabled) << b.index;
        calls.clear();
        if (b.enabled)
            QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(calls, b.call ? QStringList{b.call} : QStringList{}) << b.index;
    }
    // One prompt comes from the count-sheet link and one from button 2, which is enabled but
    // records no call.
    EXPECT_EQ(prompts().texts(), QStringList(2, kNoReportRightsMessage))
        << "link and reading button";

    // Clicking imgClose hides the reports panel, and LoadUnloadReportsNavigator(true) shows it
    // again.
    QTest::mouseClick(dashboard.findChild<QLabel *>("imgClose"), Qt::LeftButton);
    EXPECT_FALSE(dashboard.reportsShown());
    dashboard.LoadUnloadReportsNavigator(true);
    EXPECT_TRUE(dashboard.reportsShown());
}

} // namespace
