#include "core/database.h"
#include "records/managersupport.h"
#include "records/recordtestsupport.h"
#include "servicetime/frmservicetime.h"

#include <QApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace ServiceTime;

TEST(ServiceTimeRules, BoxTextsAreRewrittenWhenLeft)
{
    const struct
    {
        QString typed;
        Box box;
        QString shown;
        bool blankHour;
    } cases[] = {
        {"08:30A", Box::Start, "08:30A", false},
        {"00:00A", Box::End, "00:00A", false},
        {" 8:30A", Box::Start, "08:30A", false},
        {"83:0 A", Box::Start, "08:30A", false},
        {"14:30P", Box::End, "01:43P", false},
        {"08:5 A", Box::Start, "08:05A", false},
        {"08:75A", Box::Start, "08:05A", false},
        {"08:   ", Box::Start, "08:00A", false},
        {"11:45 ", Box::End, "11:45A", false},
        {"  :30P", Box::Start, "08:00A", true},
        {"  :  P", Box::End, "12:00A", true},
        {"", Box::End, "12:00A", true},
    };
    for (const auto &c : cases) {
        const Normalised n = normalise(c.typed, c.box);
        EXPECT_EQ(n.text, c.shown) << c.typed.toStdString();
        EXPECT_EQ(n.blankHour, c.blankHour) << c.typed.toStdString();
        EXPECT_TRUE(timeOf(n.text).has_value()) << c.typed.toStdString();
    }
}

TEST(ServiceTimeRules, StoredTimesAndBoxTextsConvert)
{
    EXPECT_EQ(boxText("00:00"), QStringLiteral("12:00A"));
    EXPECT_EQ(boxText("14:30"), QStringLiteral("02:30P"));
    EXPECT_EQ(boxText("12:05"), QStringLiteral("12:05P"));
    EXPECT_FALSE(boxText("25:00").has_value());
    EXPECT_FALSE(boxText("").has_value());
    EXPECT_EQ(timeOf("12:00A"), QTime(0, 0));
    EXPECT_EQ(timeOf("12:30P"), QTime(12, 30));
    EXPECT_EQ(timeOf("02:30P"), QTime(14, 30));
    EXPECT_FALSE(timeOf("13:00A").has_value());
    EXPECT_FALSE(timeOf("08:00X").has_value());
    EXPECT_EQ(workHoursOf("01:30"), (WorkHours{1, 30}));
    EXPECT_FALSE(workHoursOf("1 h").has_value());
    EXPECT_EQ(workHoursText({4, 5}), QStringLiteral("04:05"));
    EXPECT_DOUBLE_EQ(costEstimate({1, 30}, 22.5), 33.75);
}

// Leaving a box orders the two times and shows the hours between them as shown.
TEST(ServiceTimeRules, LeavingABoxOrdersTheTimesAndCountsTheHours)
{
    const struct
    {
        Times before;
        Box left;
        Times after;
    } cases[] = {
        {{"08:00A", "12:30P", {0, 0}}, Box::End, {"08:00A", "12:30P", {4, 30}}},
        {{"08:00A", "12:00A", {3, 0}}, Box::End, {"08:00A", "12:00A", {3, 0}}},
        {{"08:00A", "07:00A", {0, 0}}, Box::End, {"07:00A", "07:00A", {0, 0}}},
        {{"09:00A", "08:00A", {0, 0}}, Box::Start, {"09:00A", "09:00A", {0, 0}}},
        {{"11:00A", "10:00A", {2, 0}}, Box::End, {"10:00A", "10:00A", {0, 0}}},
        {{"12:00A", "10:00A", {2, 0}}, Box::Start, {"12:00A", "10:00A", {2, 0}}},
        {{"  :00A", "10:00A", {0, 0}}, Box::Start, {"08:00A", "10:00A", {2, 0}}},
    };
    for (const auto &c : cases) {
        const Left left = leave(c.before, c.left);
        EXPECT_EQ(left.times, c.after)
            << c.before.start.toStdString() << " " << c.before.end.toStdString();
    }
}

class ServiceTimeSave : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        RecordTest::exec(
            gcnIndicator,
            "INSERT INTO tblCrew (CrewID, CrewNumber, Description) VALUES (7, 7, 'Night')");
        RecordTest::exec(
            gcnIndicator,
            "INSERT INTO tblCrew (CrewID, CrewNumber, Description) VALUES (8, 8, 'Empty')");
        for (const auto &[id, cost] : {std::pair{"E1", 20.0}, std::pair{"E2", 25.0}})
            RecordTest::exec(
                gcnMain,
                "INSERT INTO tblEmployee (EmployeeID, Crew, LaborCost, Inactive, IncludeWoList) "
                "VALUES (?, 7, ?, '0', '1')",
                {QString::fromLatin1(id), cost});
        RecordTest::exec(
            gcnMain,
            "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, CrewID) VALUES (41, 1, 7)");
        RecordTest::exec(
            gcnMain,
            "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, CrewID) VALUES (42, 1, 8)");
        RecordTest::exec(gcnMain,
                         "INSERT INTO tblWOServiceUsedHistory (WorkorderNo, ServiceUsedID, CrewID) "
                         "VALUES (3, 41, 7)");
    }

    static QString row(const char *table, const char *key, qint64 id)
    {
        const auto r = Sql::select(
            gcnMain.db(),
            QStringLiteral("SELECT StartTime, EndTime, WorkHrs, CostEstimate FROM %1 WHERE %2 = ?")
                .arg(QLatin1String(table), QLatin1String(key)),
            {id});
        EXPECT_TRUE(r.ok());
        if (!r || r.value().isEmpty())
            return {};
        QStringList values;
        for (const QVariant &v : r.value().rows().at(0))
            values << v.toString();
        return values.join(QLatin1Char('|'));
    }
};

TEST_F(ServiceTimeSave, SaveWritesTheTimesAndTheCostOfEitherTable)
{
    ASSERT_TRUE(saveServiceTime(Table::WorkOrderLine, 41, {"08:00A", "09:30A", {1, 30}}).ok());
    EXPECT_EQ(row("tblWoServiceUsed", "NServiceUsedID", 41),
              QStringLiteral("08:00|09:30|01:30|33.75"));
    EXPECT_EQ(row("tblWOServiceUsedHistory", "ServiceUsedID", 41), QStringLiteral("|||"))
        << "the history entry stays";

    ASSERT_TRUE(saveServiceTime(Table::History, 41, {"01:00P", "02:30P", {1, 30}}).ok());
    EXPECT_EQ(row("tblWOServiceUsedHistory", "ServiceUsedID", 41),
              QStringLiteral("13:00|14:30|01:30|33.75"));
    EXPECT_EQ(row("tblWoServiceUsed", "NServiceUsedID", 41),
              QStringLiteral("08:00|09:30|01:30|33.75"));

    ASSERT_TRUE(saveServiceTime(Table::WorkOrderLine, 42, {"08:00A", "10:00A", {2, 0}}).ok());
    EXPECT_EQ(row("tblWoServiceUsed", "NServiceUsedID", 42), QStringLiteral("08:00|10:00|02:00|0"))
        << "a crew without employees costs nothing";
    EXPECT_FALSE(saveServiceTime(Table::WorkOrderLine, 42, {"08:00A", "1", {2, 0}}).ok());
}

// The dialog: opened with a row's texts, normalising a box when it is left, Save writing the row
// and Return writing nothing.
TEST_F(ServiceTimeSave, TheDialogShowsTheRowAndSavesWhatItShows)
{
    frmServiceTime dialog;
    ASSERT_TRUE(dialog.load(41, "00:00", "00:00", "00:00", Table::WorkOrderLine));
    EXPECT_EQ(dialog.times(), (Times{"12:00A", "12:00A", {0, 0}}));
    EXPECT_FALSE(dialog.load(41, "00:00", "00:00", "later", Table::WorkOrderLine));
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors().at(0).module, QStringLiteral("Service Time"));
    EXPECT_EQ(errors().at(0).procedure, QStringLiteral("ShowServiceTimeForm"));

    ASSERT_TRUE(dialog.load(41, "08:00", "00:00", "00:00", Table::WorkOrderLine));
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto *start = dialog.findChild<TimeBox *>("timeStart");
    auto *end = dialog.findChild<TimeBox *>("timeEnd");
    auto *save = dialog.findChild<QPushButton *>("cmdUpdate");
    ASSERT_TRUE(start && end && save);
    end->setFocus();
    end->selectAll();
    QTest::keyClicks(end, "1230P");
    QTest::keyClick(end, Qt::Key_Tab);
    EXPECT_EQ(dialog.times(), (Times{"08:00A", "12:30P", {4, 30}}));
    end->setFocus();
    end->setCursorPosition(0);
    QTest::keyClicks(end, "1430P");
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(end->timeText(), QStringLiteral("01:43P"))
        << "an hour past 12 is read one place to the left";
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(row("tblWoServiceUsed", "NServiceUsedID", 41),
              QStringLiteral("08:00|13:43|05:43|128.625"));

    frmServiceTime leftAlone;
    ASSERT_TRUE(leftAlone.load(41, "09:00", "10:00", "01:00", Table::WorkOrderLine));
    leftAlone.show();
    QTest::mouseClick(leftAlone.findChild<QPushButton *>("cmdExit"), Qt::LeftButton);
    EXPECT_EQ(row("tblWoServiceUsed", "NServiceUsedID", 41),
              QStringLiteral("08:00|13:43|05:43|128.625"));
}

// A line another workstation saved after the dialog read it: Save is refused with the stale-save
// message, writes nothing and leaves the dialog open; over the version as it is now it saves.
TEST_F(ServiceTimeSave, SaveOverALineSavedElsewhereMeanwhileIsRefused)
{
    const auto version = [] {
        return RecordTest::value(
                   gcnMain, "SELECT RowVersion FROM tblWoServiceUsed WHERE NServiceUsedID = 41")
            .toLongLong();
    };
    const qint64 read = version();
    frmServiceTime dialog;
    ASSERT_TRUE(dialog.load(41, "08:00", "09:00", "01:00", Table::WorkOrderLine, read));
    dialog.show();
    RecordTest::exec(gcnMain,
                     "UPDATE tblWoServiceUsed SET StartTime = '07:00', EndTime = '07:30', "
                     "RowVersion = RowVersion + 1 WHERE NServiceUsedID = 41");
    QTest::mouseClick(dialog.findChild<QPushButton *>("cmdUpdate"), Qt::LeftButton);
    EXPECT_EQ(prompts().texts(),
              QStringList{QString::fromLatin1(ManagerSupport::kRecordChangedMessage)});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(row("tblWoServiceUsed", "NServiceUsedID", 41), QStringLiteral("07:00|07:30||"));
    EXPECT_TRUE(errors().isEmpty());

    ASSERT_TRUE(
        saveServiceTime(Table::WorkOrderLine, 41, {"08:00A", "09:00A", {1, 0}}, version()).ok());
    EXPECT_EQ(row("tblWoServiceUsed", "NServiceUsedID", 41),
              QStringLiteral("08:00|09:00|01:00|22.5"));
    EXPECT_EQ(version(), read + 2);
}
