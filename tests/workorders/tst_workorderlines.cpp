#include "workorderfixture.h"

#include "core/options.h"
#include "core/statementfault.h"
#include "core/transaction.h"
#include "workorders/generation.h"
#include "workorders/lateness.h"
#include "workorders/worklines.h"

using RecordTest::count;
using RecordTest::exec;

namespace {

// Builds on the shared work-order fixture so that every test starts from the same unit, library
// services and work order 40.
class WorkOrderLinesTest : public WorkOrderTest
{
protected:
    // The base setup must run first, since the rows below refer to its crews and tables.
    void SetUp() override
    {
        WorkOrderTest::SetUp();
        unit(1, "U1");
        service(7, 1, crewKey(2), QDate(2026, 3, 10)); // an attached copy of library service 107
        // All three library services share crew 3, cost center 4 and the note written as 'it''s',
        // which is stored as it's. JobNo is the id plus 1000, so 12 gets 1012.
        for (const qint64 id : {12, 15, 107})
            exec(gcnMain,
                 "INSERT INTO tblServices (ServiceID, Name, CrewID, CostCenterID, SeparateWo, "
                 "LaborEstimate, "
                 "CostEstimate, Note, Period, JobNo) VALUES (?, ?, ?, 4, '0', 2, 80, 'it''s', 'M', "
                 "?)",
                 {id, QStringLiteral("Library %1").arg(id), crewKey(3), id + 1000});
        // The second part row of library 12 has no PartID and the first has a NULL supplier, so
        // copying can be seen to drop one and turn the other's supplier into 0.
        exec(gcnMain,
             "INSERT INTO tblServicesPart (ServiceID, PartID, QuantityRequired, Price, SupplierID) "
             "VALUES "
             "(12, 'L''1', 3, 4.5, NULL), (12, NULL, 1, 1, 1)");
        exec(gcnMain, "INSERT INTO tblWorkorder (WorkorderNo, EquipmentID) VALUES (40, 1)");
        exec(gcnMain,
             "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, ServiceUsedID, ServiceID, "
             "Name) "
             "VALUES (400, 40, 0, 15, 'Library 15')");
    }
};

} // namespace

// Red 10 and yellow 3, red 5 with yellow 8, one threshold empty, due today, no date.
TEST(LatenessTest, TheRuleAsATable)
{
    using Lateness::Mark;
    const QDate today(2026, 3, 15);
    struct Case
    {
        qint64 red, yellow;
        int daysLate;
        Mark mark;
    };
    // The table expects red once days late reach red, else yellow once they reach yellow, with a
    // threshold of 0 never marking. So red 5 / yellow 8 at 6 days is red, and at 4 days it is
    // none.
    const QList<Case> cases{{10, 3, 2, Mark::None},
                            {10, 3, 3, Mark::Yellow},
                            {10, 3, 9, Mark::Yellow},
                            {10, 3, 10, Mark::Red},
                            {5, 8, 6, Mark::Red},
                            {5, 8, 9, Mark::Red},
                            {5, 8, 4, Mark::None},
                            {0, 5, 30, Mark::Yellow},
                            {7, 0, 7, Mark::Red},
                            {7, 0, 6, Mark::None},
                            {3, 1, 0, Mark::None},
                            {0, 0, 99, Mark::None},
                            {70000, 1, 69999, Mark::Yellow},
                            {70000, 1, 70000, Mark::Red},
                            {3, 1, -4, Mark::None}};
    for (const Case &c : cases) {
        // Due counts back from today, so 10 days late gives 2026-03-05 and -4 gives a future date,
        // which is never marked.
        const QDate due = today.addDays(-c.daysLate);
        EXPECT_EQ(Lateness::markOf(due, today, {c.red, c.yellow, {}}), c.mark)
            << c.red << "/" << c.yellow << " at " << c.daysLate;
        // A list marks the date as it holds it: a date's text, or a time stamp starting with one.
        const Lateness::Marker marker(today, {c.red, c.yellow, {}});
        // Both stored forms must give the same mark as the QDate call above.
        for (const QString &stored :
             {due.toString(Qt::ISODate), due.toString(Qt::ISODate) + QStringLiteral(" 00:00:00")})
            EXPECT_EQ(marker.markOf(stored), c.mark) << stored.toStdString();
    }
    const Lateness::Marker marker(today, {1, 1, {}});
    // Calendar-invalid dates, a two-digit year, slashes and the empty string all read as no date
    // and are never marked.
    for (const char *notADate : {"", "2026-02-30", "2026-13-01", "26-12-01", "2026/12/01", "x"})
        EXPECT_EQ(marker.markOf(QString::fromLatin1(notADate)), Mark::None) << notADate;
    EXPECT_EQ(Lateness::markOf(QDate(), today, {1, 1, {}}), Mark::None);
    // An empty threshold reads as 0, which means off. Padded digits are trimmed, and trailing
    // letters make the value unreadable.
    EXPECT_EQ(Lateness::thresholdOf(QString()), std::optional<qint64>(0));
    EXPECT_EQ(Lateness::thresholdOf(QStringLiteral(" 12 ")), std::optional<qint64>(12));
    EXPECT_EQ(Lateness::thresholdOf(QStringLiteral("1x")), std::nullopt);
}

TEST_F(WorkOrderLinesTest, ThresholdsAreReadOnceAndAnUnreadableOneIsTold)
{
    // "ten" is not a number, so the red threshold cannot be read.
    SetOption(QLatin1String(OptionKey::ServiceLateRed), QStringLiteral("ten"), false);
    SetOption(QLatin1String(OptionKey::ServiceLateYellow), QStringLiteral("3"), false);
    const Lateness::Thresholds t = Lateness::readThresholds();
    // The unreadable red falls back to 0, so it is off, while yellow still reads. The refusal
    // quotes the offending text.
    EXPECT_EQ(t.red, 0);
    EXPECT_EQ(t.yellow, 3);
    EXPECT_TRUE(t.refusal.contains(QLatin1String("\"ten\""))) << t.refusal.toStdString();
}

// 12 and 15 onto a work order holding 15: one library line with no attached service, no last
// dates, today as its next date and the library's parts.
TEST_F(WorkOrderLinesTest, LibraryServicesAddOnceEach)
{
    ASSERT_TRUE(
        WorkOrderLines::AddServiceRecord({12, 15}, 40, 1, WorkOrderLines::ServiceOrigin::Library)
            .ok());
    // The primitive opened and ended its own transaction and leaves none behind.
    EXPECT_FALSE(gblnTransaction);
    const RowSet lines = Sql::select(gcnMain.db(),
                                     "SELECT ServiceID, ServiceUsedID, LastDateScheduled, "
                                     "LastDatePerformed, NextScheduledDate, Completed, Name, Note, "
                                     "NServiceUsedID, CrewID, JobNo FROM tblWoServiceUsed "
                                     "WHERE WorkOrderNo = 40 AND NServiceUsedID <> 400")
                             .value();
    ASSERT_EQ(lines.count(), 1);
    EXPECT_EQ(lines.valueAt(0, "ServiceID").toLongLong(), 12);
    EXPECT_EQ(lines.valueAt(0, "ServiceUsedID").toLongLong(), 0);
    EXPECT_TRUE(lines.valueAt(0, "LastDateScheduled").isNull());
    EXPECT_TRUE(lines.valueAt(0, "LastDatePerformed").isNull());
    // A library line has no unit service behind it, so its last dates stay null and its next date
    // is the fixture's today.
    EXPECT_EQ(lines.valueAt(0, "NextScheduledDate").toString(), QStringLiteral("2026-03-15"));
    EXPECT_EQ(lines.valueAt(0, "Completed").toInt(), 0);
    EXPECT_EQ(lines.valueAt(0, "Note").toString(), QStringLiteral("it's"));
    EXPECT_EQ(lines.valueAt(0, "CrewID").toLongLong(), crewKey(3));
    // The JobNo is copied from library 12, which has 12 + 1000.
    EXPECT_EQ(lines.valueAt(0, "JobNo").toLongLong(), 1012);
    const qint64 key = lines.valueAt(0, "NServiceUsedID").toLongLong();
    // Only the part row with a PartID is copied. Its NULL supplier reads 0 and QuantityUsed starts
    // equal to QuantityRequired.
    EXPECT_EQ(screenRows(
                  gcnMain,
                  QStringLiteral("SELECT PartID, QuantityRequired, QuantityUsed, Price, SupplierID "
                                 "FROM tblWoPartUsed WHERE ServiceUsedID = %1")
                      .arg(key)),
              QStringList{"L'1|3|3|4.5|0"});
}

// A unit's service whose library service is on the work order adds nothing; another one adds a
// line tied to the attached service, which generation then leaves out.
TEST_F(WorkOrderLinesTest, UnitServicesAreTiedToTheirLine)
{
    exec(gcnMain, "UPDATE tblWoServiceUsed SET ServiceID = 107 WHERE NServiceUsedID = 400");
    ASSERT_TRUE(
        WorkOrderLines::AddServiceRecord({7}, 40, 1, WorkOrderLines::ServiceOrigin::Unit).ok());
    EXPECT_EQ(count(gcnMain, "tblWoServiceUsed"), 1);
    exec(gcnMain, "UPDATE tblWoServiceUsed SET ServiceID = 15 WHERE NServiceUsedID = 400");
    servicePart(7, QStringLiteral("U7"), 1, 2, 3);
    // With 400 back on library 15, service 7 gets its own line. The trailing 1 is expected to
    // store the line as completed.
    ASSERT_TRUE(
        WorkOrderLines::AddServiceRecord({7}, 40, 1, WorkOrderLines::ServiceOrigin::Unit, 1).ok());
    EXPECT_EQ(count(gcnMain,
                    "tblWoServiceUsed",
                    "ServiceUsedID = 7 AND Completed = 1 AND ServiceID = 107"),
              1);
    // The unit service's part is copied with its supplier 3, unlike the library part's NULL.
    EXPECT_EQ(count(gcnMain, "tblWoPartUsed", "PartID = 'U7' AND SupplierID = 3"), 1);
}

// Inside a caller's transaction the primitives join it: the caller's rollback undoes them, and
// they never end it.
TEST_F(WorkOrderLinesTest, APrimitiveInsideACallersScopeLeavesItsEndToTheCaller)
{
    {
        // While this scope is open the primitives see a transaction and must neither commit nor
        // roll it back.
        TransactionScope caller;
        ASSERT_TRUE(
            WorkOrderLines::AddServiceRecord({12}, 40, 1, WorkOrderLines::ServiceOrigin::Library)
                .ok());
        ASSERT_TRUE(WorkOrderLines::AddPartRecord({{QStringLiteral("X"), 1, 1, 1}}, 400).ok());
        ASSERT_TRUE(WorkOrderLines::DeleteServiceRecord(400).ok());
        EXPECT_TRUE(gblnTransaction);
        // The count is 1 because 12's new line is added and 400 is deleted.
        EXPECT_EQ(count(gcnMain, "tblWoServiceUsed"), 1);
        caller.rollback();
    }
    EXPECT_FALSE(gblnTransaction);
    // The rollback restores 400 and removes both 12's line and part X.
    EXPECT_EQ(count(gcnMain, "tblWoServiceUsed"), 1);
    EXPECT_EQ(count(gcnMain, "tblWoServiceUsed", "NServiceUsedID = 400"), 1);
    EXPECT_EQ(count(gcnMain, "tblWoPartUsed"), 0);
}

TEST_F(WorkOrderLinesTest, PartLinesAddedRemovedAndPriced)
{
    // Each pick gives part, quantity, price and supplier. The quote in A'1 must survive the
    // insert.
    const QList<PartPick> picks{{QStringLiteral("A'1"), 2, 7.5, 3},
                                {QStringLiteral("B"), 1, 0, 0},
                                {QStringLiteral("C"), 0.5, 10, 4}};
    ASSERT_TRUE(WorkOrderLines::AddPartRecord(picks, 400, 1).ok());
    EXPECT_EQ(screenRows(gcnMain,
                         "SELECT PartID, QuantityRequired, QuantityUsed, Price, Used, SupplierID "
                         "FROM tblWoPartUsed ORDER BY PartID"),
              (QStringList{"A'1|2|2|7.5|1|3", "B|1|1|0|1|0", "C|0.5|0.5|10|1|4"}));
    ASSERT_TRUE(
        WorkOrderLines::updateWorkorderPartPrice(400, partLineKey(400, QStringLiteral("A'1")), 9.25)
            .ok());
    ASSERT_TRUE(WorkOrderLines::DeletePartRecord(400, partLineKey(400, QStringLiteral("B"))).ok());
    EXPECT_EQ(screenRows(gcnMain, "SELECT PartID, Price FROM tblWoPartUsed ORDER BY PartID"),
              (QStringList{"A'1|9.25", "C|10"}));
    // Deleting the service line takes its remaining part lines with it.
    ASSERT_TRUE(WorkOrderLines::DeleteServiceRecord(400).ok());
    EXPECT_EQ(count(gcnMain, "tblWoServiceUsed"), 0);
    EXPECT_EQ(count(gcnMain, "tblWoPartUsed"), 0);
}

// Add Part sends as many statements for ten parts as for one: its transaction, one statement that
// holds the line with its work order, one that reads which of the parts the line holds already,
// and every part in one insert.
TEST_F(WorkOrderLinesTest, PartsPickedTogetherAreAddedInOneStatement)
{
    // Each call numbers its parts afresh, so no pick repeats a part the line already holds, which
    // would change what gets inserted.
    int additions = 0;
    const auto sent = [&additions](int parts) {
        QList<PartPick> picks;
        ++additions;
        for (int n = 0; n < parts; ++n)
            picks.append({QStringLiteral("P%1-%2").arg(additions).arg(n), 1, 2, 0});
        int statements = 0;
        // The hook returns no error, so every statement still runs and is only counted.
        Sql::setStatementFault([&statements](const QString &, const QVariantList &) {
            ++statements;
            return std::optional<SqlError>();
        });
        EXPECT_TRUE(WorkOrderLines::AddPartRecord(picks, 400).ok());
        // The hook is cleared so that the fixture's own reads are not counted.
        Sql::setStatementFault({});
        return statements;
    };
    EXPECT_EQ(sent(10), sent(1));
    EXPECT_EQ(sent(1), testsOnServer() ? 6 : 5)
        << "begin, the hold, (on the server the line's turn,) the read of the parts the line "
           "holds already, the insert, commit";
    // The three calls so far added 10, 1 and 1 parts. The call inside RecordProperty runs after
    // this check.
    EXPECT_EQ(count(gcnMain, "tblWoPartUsed"), 12);
    RecordProperty("statements", sent(1));
}

TEST(WorkOrderLinesParse, IdsAndOrigins)
{
    // Ids are read from a comma list with spaces allowed. A blank list is empty, but any item that
    // is not a number rejects the whole text.
    EXPECT_EQ(WorkOrderLines::parseIds(QStringLiteral("12, 15")), (QList<qint64>{12, 15}));
    EXPECT_EQ(WorkOrderLines::parseIds(QStringLiteral(" ")), QList<qint64>{});
    EXPECT_EQ(WorkOrderLines::parseIds(QStringLiteral("12, x")), std::nullopt);
    EXPECT_EQ(WorkOrderLines::parseIds(QStringLiteral("1) OR (1=1")), std::nullopt);
    // "EL" names a unit's service, and unknown codes give no origin.
    EXPECT_EQ(WorkOrderLines::serviceOrigin(QStringLiteral("EL")),
              WorkOrderLines::ServiceOrigin::Unit);
    EXPECT_EQ(WorkOrderLines::serviceOrigin(QStringLiteral("XX")), std::nullopt);
}

TEST_F(WorkOrderLinesTest, PrintedMarkOnTheListedWorkOrders)
{
    exec(gcnMain, "INSERT INTO tblWorkorder (WorkorderNo, EquipmentID) VALUES (41, 1), (42, 1)");
    // Work order 41 is not listed, so it must stay unprinted.
    ASSERT_TRUE(WorkOrderLines::UpdatePrintColInWorkOrder({40, 42}).ok());
    EXPECT_EQ(numbers("SELECT WorkorderNo FROM tblWorkorder WHERE Printed <> 0 ORDER BY 1"),
              (QList<qint64>{40, 42}));
    // An empty list is accepted as a success.
    EXPECT_TRUE(WorkOrderLines::UpdatePrintColInWorkOrder({}).ok());
}

// The screen's writes that span several statements keep nothing when one of them fails part-way:
// the unscheduled work orders of two units with the second unit's refused, and a unit's
// generation with its part lines refused after its work order and line were written.
TEST_F(WorkOrderLinesTest, AWriteThatFailsPartWayKeepsNothing)
{
    unit(2, "U2");
    servicePart(7, QStringLiteral("P7"), 2, 5, 1);
    // Each case names the table whose inserts are refused, the row condition that triggers the
    // refusal, and the write to try.
    const struct
    {
        const char *name;
        const char *table;
        const char *condition;
        std::function<Status()> write;
    } cases[] = {
        {"unscheduled work orders",
         "tblWorkorder",
         "NEW.EquipmentID = 2",
         [] {
             // Unit 2's work order is refused, so unit 1's, written in the same call, must be
             // undone too.
             return WorkOrderLines::addWorkorderRecords({1, 2});
         }},
        {"generation of one unit",
         "tblWoPartUsed",
         "1 = 1",
         [] {
             // Generation writes the work order and line before the parts, and the part P7 added
             // above gives it a part insert to refuse.
             const auto made = WorkOrderGeneration::generateWorkorders({1}, filter());
             return made ? success() : Status(made.error());
         }},
    };
    const auto rows = [] {
        return QList<qint64>{count(gcnMain, "tblWorkorder"),
                             count(gcnMain, "tblWoServiceUsed"),
                             count(gcnMain, "tblWoPartUsed")};
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Row counts of headers, lines and part lines are taken before the refused write so they
        // can be compared after it.
        const QList<qint64> before = rows();
        refuseInsertWhen(c.table, c.condition);
        const Status s = c.write();
        EXPECT_FALSE(s.ok());
        EXPECT_FALSE(gblnTransaction);
        EXPECT_EQ(rows(), before);
        // Lifts the refusal so the same write can be retried.
        TestSql::allow(gcnMain, QStringLiteral("stop_write"), QLatin1String(c.table));
        // Without the refusal the same write goes through, so the refusal was what stopped it.
        EXPECT_TRUE(c.write().ok());
        // The successful retry must change the counts, which shows the earlier equality came from
        // the rollback and not from a write that did nothing.
        EXPECT_NE(rows(), before);
    }
}
