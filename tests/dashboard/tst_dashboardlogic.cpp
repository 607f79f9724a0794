/*
 * Tests the dashboard logic. The work tree from loadWorkTree lists overdue services and open work
 * orders as of a fixed clock, and the group flags from workTreeGroups must agree with it. Tree
 * lines open the work-order screen through callbacks set with setWorkOrderEntries, and reports
 * open only with the user's right and an installed entry. The WorkTree fixture pins Clock to kNow
 * and seeds three units, one without a name. TearDown clears the clock and the entries so no later
 * test inherits them.
 */
#include "admin/userrights.h"
#include "core/options.h"
#include "dashboard/entries.h"
#include "dashboard/reports.h"
#include "dashboard/worktree.h"

#include "records/recordtestsupport.h"
#include <algorithm>

using RecordTest::exec;

namespace {

// Noon on June 30. Thirty days back is noon on May 31, so a service dated May 31 falls before the
// window and one dated June 1 falls inside it.
const QDateTime kNow(QDate(2026, 6, 30), QTime(12, 0));

class WorkTree : public DatabaseTest
{
public:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Clock::set([] { return kNow; });
        exec(gcnMain,
             "INSERT INTO tblEquipment (EquipmentID, UnitNo, EquipmentName) VALUES "
             "(1, 'A-1', 'Loader'), (2, 'B-2', 'Truck'), (3, 'C-3', NULL)");
    }
    void TearDown() override
    {
        Clock::set({});
        setWorkOrderEntries({});
        DatabaseTest::TearDown();
    }
    // Inserts one service of a unit with its next due date; a nonzero inactive excludes it from
    // the tree.
    void service(int id, int unit, const QString &next, int inactive = 0)
    {
        exec(gcnMain,
             "INSERT INTO tblServiceUsed (ServiceUsedID, EquipmentID, NextScheduledDate, Inactive) "
             "VALUES (?, ?, ?, ?)",
             {id, unit, next, inactive});
    }
    // Inserts a work order and one line on it. A null completed date leaves the order open, and a
    // null line means the line has no service.
    void workOrder(int number,
                   int unit,
                   const QVariant &completed = QVariant(),
                   const QVariant &line = QVariant())
    {
        exec(gcnMain,
             "INSERT INTO tblWorkorder (WorkorderNo, EquipmentID, CompletedDate) VALUES (?, ?, ?)",
             {number, unit, completed});
        exec(gcnMain,
             "INSERT INTO tblWoServiceUsed (WorkOrderNo, ServiceUsedID, EquipmentID) VALUES (?, ?, "
             "?)",
             {number, line, unit});
    }
    // Flattens each tree line to text|work-order number|unit number, with "<null>" for a null text
    // and an empty middle for a service line. Sorting makes comparisons ignore order, and a failed
    // load yields an empty list after the check fails.
    QStringList lines()
    {
        auto r = loadWorkTree(Clock::now());
        EXPECT_TRUE(r.ok()) << r.error().description.toStdString();
        QStringList out;
        for (const WorkTreeLine &l : r.valueOr({}))
            out << QStringLiteral("%1|%2|%3")
                       .arg(l.text.isNull() ? "<null>" : l.text.toString(),
                            l.workOrderNo.toString(),
                            l.unitNo);
        out.sort();
        return out;
    }
};

TEST_F(WorkTree, LinesOfTheLastThirtyDaysAndOpenWorkOrders)
{
    struct Case
    {
        const char *name;
        std::function<void(WorkTree &)> fixture;
        QStringList expected;
    } cases[] = {
        {"nothing due", [](WorkTree &) {}, {}},
        {"30-day edges",
         [](WorkTree &t) {
             t.service(1, 1, "2026-05-31"); // before now minus 30 days
             t.service(2, 2, "2026-06-01");
             t.service(3, 3, "2026-07-01"); // tomorrow
         },
         {"B-2 - Truck||B-2"}},
        {"due today, once per unit",
         [](WorkTree &t) {
             // Two due services of one unit give a single line.
             t.service(1, 1, "2026-06-30");
             t.service(2, 1, "2026-06-10");
         },
         {"A-1 - Loader||A-1"}},
        {"inactive or on a work-order line",
         [](WorkTree &t) {
             t.service(1, 1, "2026-06-20", 1);
             t.service(2, 2, "2026-06-20");
             // Service 2 sits on a work-order line, so it is hidden; order 7 is completed, so it
             // adds nothing either.
             t.workOrder(7, 2, "2026-06-21", 2);
         },
         {}},
        {"a line without a service hides nothing",
         [](WorkTree &t) {
             t.service(2, 2, "2026-06-20");
             t.workOrder(7, 1, "2026-06-21");
         },
         {"B-2 - Truck||B-2"}},
        {"a unit under both roots, a Null name",
         [](WorkTree &t) {
             // Unit 1 shows under both roots. Order 9's unit has no name, so its text is null, not
             // a unit number with a blank name. Order 10 is completed and is left out.
             t.service(1, 1, "2026-06-20");
             t.workOrder(8, 1);
             t.workOrder(9, 3);
             t.workOrder(10, 2, "2026-06-01");
         },
         {"<null>|9|C-3", "A-1 - Loader|8|A-1", "A-1 - Loader||A-1"}},
        {"a service of a unit no longer there",
         [](WorkTree &t) { t.service(1, 99, "2026-06-20"); },
         {}},
    };
    for (const Case &c : cases) {
        // All cases share one fixture instance, so each case clears the rows of the one before.
        exec(gcnMain, "DELETE FROM tblServiceUsed");
        exec(gcnMain, "DELETE FROM tblWoServiceUsed");
        exec(gcnMain, "DELETE FROM tblWorkorder");
        c.fixture(*this);
        EXPECT_EQ(lines(), c.expected) << c.name;
        // What the dashboard shows before a group is opened agrees with the lines.
        const auto groups = workTreeGroups(Clock::now());
        ASSERT_TRUE(groups.ok()) << groups.error().description.toStdString();
        // A group flag is true when any expected line falls under it; field 1 of a line is the
        // work-order number, and it is empty for a service line.
        const auto under = [&](bool workOrder) {
            return std::any_of(c.expected.begin(), c.expected.end(), [&](const QString &line) {
                return line.section(QLatin1Char('|'), 1, 1).isEmpty() != workOrder;
            });
        };
        EXPECT_EQ(groups.value().openWorkOrders, under(true)) << c.name;
        EXPECT_EQ(groups.value().overdueServices, under(false)) << c.name;
    }
}

TEST_F(WorkTree, LinksOpenTheWorkOrderScreen)
{
    QStringList calls;
    const WorkTreeLine due{QStringLiteral("X - 1 - Drill"), QVariant(), QStringLiteral("X - 1")};
    const WorkTreeLine open{QStringLiteral("A-1 - Loader"), 12, QStringLiteral("A-1")};
    // With no entries installed, no line opens.
    EXPECT_FALSE(workTreeLineOpens(due)) << "no entry installed";
    EXPECT_FALSE(openWorkTreeLine(due, kNow.date()));
    // The first callback receives the unit number of a service line, and the second receives the
    // work-order number of an open line.
    setWorkOrderEntries({[&](const QString &unit) { calls << "print " + unit; },
                         [&](qint32 number) {
                             calls << QStringLiteral("complete %1").arg(number);
                         }});
    ASSERT_TRUE(openWorkTreeLine(due, kNow.date()));
    ASSERT_TRUE(openWorkTreeLine(open, kNow.date()));
    // "X - 1" reaches the callback whole, even though it contains the " - " that separates unit
    // and name in the text.
    EXPECT_EQ(calls, QStringList({"print X - 1", "complete 12"})) << "the unit number whole";
    // Opening lines stores the date range as today minus 30 days through today.
    EXPECT_EQ(GetOption(OptionKey::WoDateFrom, true), "2026-05-31");
    EXPECT_EQ(GetOption(OptionKey::WoDateTo, true), "2026-06-30");
}

TEST_F(WorkTree, ReportsOpenOnlyWithTheirRight)
{
    // Each of the 19 reports gets an entry that records its caption when opened.
    ASSERT_EQ(reportTable().size(), 19u);
    QStringList opened;
    for (const Report &r : reportTable())
        setDashboardEntry(r.entry, [&opened, &r] { opened << r.caption; });
    gUserRights.setAll(true);
    gUserRights.EqCountSheet = false;
    EXPECT_EQ(findReport("equipment list"), nullptr) << "captions compare exactly";
    EXPECT_TRUE(OpenReport(*findReport("Equipment List")));
    // Without the right nothing opens, and one prompt shows the no-rights message.
    EXPECT_FALSE(OpenReport(*findReport("Equipment Count Sheet")));
    EXPECT_EQ(opened, QStringList({"Equipment List"}));
    EXPECT_EQ(prompts().texts(), QStringList({kNoReportRightsMessage}));
    for (const Report &r : reportTable())
        setDashboardEntry(r.entry, {});
    // With every entry cleared, a report fails to open even with the right.
    EXPECT_FALSE(OpenReport(*findReport("Equipment List"))) << "no entry: nothing opens";
    // gUserRights is global, so all rights are restored for the tests after this one.
    gUserRights.setAll(true);
}

} // namespace
