/*
 * Tests the Post button over a record list bound to tblWorkorder. SetUp replaces the
 * completed-date prompt with a stub that counts each call and returns `answer`; TearDown removes
 * it. workOrder() inserts rows and fill() then binds the grid to them, so fill() has to run after
 * the inserts it should show. The change handler logs every date written to the CompletedDate
 * column and stores it, which lets tests compare dates, history rows, leftover work orders and
 * prompt texts after cmdPost_Click.
 */
#include "kit/datagrid.h"
#include "workorderfixture.h"
#include "workorders/postbutton.h"

namespace {
// The stub's default answer; tests expect it both in the grid's stored dates and in the history's
// CompleteDate.
const QDate kChosen(2026, 3, 12);
}

// The Post button over a record list: which work orders it posts, when it stops, what it asks.
class PostButtonTest : public WorkOrderTest
{
protected:
    void SetUp() override
    {
        WorkOrderTest::SetUp();
        unit(1, QStringLiteral("U-1"));
        // Tests read `asked` to tell whether the date was requested; setting `answer` to a null
        // QDate plays a cancelled prompt.
        PostButton::setCompletedDatePrompt([this] {
            ++asked;
            return answer;
        });
    }
    void TearDown() override
    {
        // The lambda captures `this`, so it must not outlive the fixture.
        PostButton::setCompletedDatePrompt({});
        WorkOrderTest::TearDown();
    }

    // A work order (ticked or not) with one completed line, or one uncounted meter line.
    qint64 workOrder(bool complete, const char *period = "M")
    {
        // Only a ticked work order gets a completed date (2026-03-01); its single line is
        // completed with no CountValue, so period "C" gives a meter line without a count.
        const qint64 wo =
            Sql::insert(
                gcnMain.db(),
                QStringLiteral("INSERT INTO tblWorkorder (EquipmentID, Complete, CompletedDate) "
                               "VALUES (1, ?, ?)"),
                {int(complete), complete ? QVariant(QDate(2026, 3, 1)) : QVariant()})
                .valueOr(0);
        RecordTest::exec(gcnMain,
                         "INSERT INTO tblWoServiceUsed (WorkOrderNo, ServiceUsedID, EquipmentID, "
                         "Name, Period, Completed) "
                         "VALUES (?, 0, 1, 'Line', ?, 1)",
                         {wo, QLatin1String(period)});
        return wo;
    }

    // The record list as the screen shows it; its date cell stores what it is given, as the
    // screen's change handling does, and records it.
    void fill()
    {
        grid.bind(
            Sql::select(gcnMain.db(),
                        QStringLiteral("SELECT Complete, CompletedDate, WorkorderNo AS WorkOrderNo "
                                       "FROM tblWorkorder ORDER BY WorkorderNo"))
                .valueOr({}));
        grid.setChangeHandler([this](int row, int column, QVariant &value) {
            // Only changes to the date column are logged and stored; other columns pass through
            // untouched.
            if (column != grid.columnIndex(QStringLiteral("CompletedDate")))
                return;
            // Rows follow WorkorderNo order, so with an open order first the two ticked ones log
            // "1 2026-03-12" and "2 2026-03-12".
            stored << QStringLiteral("%1 %2").arg(row).arg(value.toDate().toString(Qt::ISODate));
            RecordTest::exec(
                gcnMain,
                "UPDATE tblWorkorder SET CompletedDate = ? WHERE WorkorderNo = ?",
                {value.toDate(),
                 grid.cellValue(row, grid.columnIndex(QStringLiteral("WorkOrderNo")))});
        });
    }

    DataGrid grid;
    QDate answer = kChosen;
    int asked = 0;
    QStringList stored;
};

TEST_F(PostButtonTest, PostsTheTickedWorkOrdersWithTheChosenDate)
{
    const qint64 open = workOrder(false);
    const qint64 first = workOrder(true);
    const qint64 second = workOrder(true);
    fill();
    // Answers No to the print question, so no report is shown.
    prompts().queueAnswer(Prompter::Answer::No);
    EXPECT_TRUE(PostButton::cmdPost_Click(&grid));
    EXPECT_EQ(stored, QStringList({"1 2026-03-12", "2 2026-03-12"}));
    EXPECT_EQ(
        numbers("SELECT DISTINCT WorkorderNo FROM tblWOServiceUsedHistory ORDER BY WorkorderNo"),
        QList<qint64>({first, second}));
    EXPECT_EQ(screenRows(gcnMain, "SELECT DISTINCT CompleteDate FROM tblWOServiceUsedHistory"),
              QStringList{"2026-03-12"});
    // Posting deletes the posted work orders, leaving only the unticked one.
    EXPECT_EQ(numbers("SELECT WorkorderNo FROM tblWorkorder"), QList<qint64>{open});
    EXPECT_EQ(prompts().texts(), QStringList{"Do you want to print a list of Work Orders posted?"});
}

TEST_F(PostButtonTest, StopsWithoutTicksOnCancelAndWhenAllAreHeldBack)
{
    workOrder(false);
    fill();
    EXPECT_FALSE(PostButton::cmdPost_Click(&grid));
    EXPECT_EQ(prompts().texts(), QStringList{"No Work Order is selected to post"});
    EXPECT_EQ(asked, 0);

    prompts().clear();
    // The "C" line has no count, which keeps this work order back from posting.
    const qint64 held = workOrder(true, "C");
    workOrder(true);
    fill();
    // A cancelled date prompt ends the post before anything is written or told.
    answer = QDate();
    EXPECT_FALSE(PostButton::cmdPost_Click(&grid));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_TRUE(prompts().texts().isEmpty());
    EXPECT_EQ(numbers("SELECT count(*) FROM tblWOServiceUsedHistory"), QList<qint64>{0});

    // Only the held one ticked: no print question, nothing to reload.
    RecordTest::exec(
        gcnMain, "UPDATE tblWorkorder SET Complete = 0 WHERE WorkorderNo <> ?", {held});
    fill();
    answer = kChosen;
    // Only the held order is ticked, so nothing is posted and only the counts message is shown.
    EXPECT_FALSE(PostButton::cmdPost_Click(&grid));
    EXPECT_EQ(
        prompts().texts(),
        QStringList{
            QStringLiteral(
                "Following Work Orders (%1) aren't posted. Enter counts for these Work Orders.")
                .arg(held)});
}
