/*
 * Tests the service-time rules and dialog. Pure functions turn typed box texts into 12-hour texts
 * with an A or P suffix, convert them to and from stored 24-hour times, order the start and end,
 * and count the hours between them. saveServiceTime writes times, hours and a cost estimate to a
 * work-order line or to its history entry. The dialog tests load a row's stored texts, drive the
 * boxes by keyboard and mouse, and read the row back through the fixture's row helper, checking
 * prompts, logged errors, visibility and the dialog result. The fixture seeds two crews, their
 * employees and rows keyed 41 and 42 before each test.
 */
#include "core/database.h"
#include "records/managersupport.h"
#include "records/recordtestsupport.h"
#include "servicetime/frmservicetime.h"

#include <QApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace ServiceTime;

namespace {

// Types `keys` as a person does, each key into whatever has the focus then: "\t" is Tab, "\n"
// Enter. A refused leave gives the focus back on the next turn of the event loop.
void typeKeys(const QString &keys)
{
    for (const QChar c : keys) {
        QWidget *focused = QApplication::focusWidget();
        // A null focus means the dialog closed or lost activation partway through the string.
        // ASSERT_NE returns only from this helper, so the calling test carries on with the failure
        // recorded.
        ASSERT_NE(focused, nullptr) << "no focus for " << keys.toStdString();
        if (c == QLatin1Char('\t'))
            QTest::keyClick(focused, Qt::Key_Tab);
        else if (c == QLatin1Char('\n'))
            QTest::keyClick(focused, Qt::Key_Return);
        else
            QTest::keyClick(focused, c.toLatin1());
        // Processing events after every key lets a focus return posted by a refused leave take
        // effect before the next key is sent. Without it, the next key would land in the box that
        // Tab moved to.
        QCoreApplication::processEvents();
    }
}

} // namespace

// What a time box takes when it is left and the box text it shows then; none for a text that is
// no time, whose leave is refused.
TEST(ServiceTimeRules, BoxTextsAreRewrittenWhenLeft)
{
    // Each typed text maps to the text normalise returns, or to nullopt where it is no time. For
    // example, "1230P" gives "12:30P", and "00:00A" is shown as "12:00A".
    const struct
    {
        QString typed;
        std::optional<QString> shown;
    } cases[] = {
        {"08:30A", "08:30A"},     {" 8:30a", "08:30A"},     {"8:00", "08:00A"},
        {"800", "08:00A"},        {"1230P", "12:30P"},      {"4:30 PM", "04:30P"},
        {"08:   ", "08:00A"},     {"8P", "08:00P"},         {"11:45 ", "11:45A"},
        {"00:00A", "12:00A"},     {"83:0 A", std::nullopt}, {"14:30P", std::nullopt},
        {"08:75A", std::nullopt}, {"08:5 A", std::nullopt}, {"  :30P", std::nullopt},
        {"  :  P", std::nullopt}, {"", std::nullopt},       {"8.30", std::nullopt},
        {"12345", std::nullopt},  {"8:00AP", std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<QString> shown = normalise(c.typed);
        EXPECT_EQ(shown, c.shown) << c.typed.toStdString();
        // Every accepted text must parse again through timeOf, so normalise never yields a text
        // that timeOf would refuse.
        if (shown) {
            EXPECT_TRUE(timeOf(*shown).has_value()) << c.typed.toStdString();
        }
    }
}

// Stored times are 24-hour "HH:MM" and box texts are 12-hour with an A or P suffix: "14:30"
// becomes "02:30P" and "00:00" becomes "12:00A". A box hour above 12, as in "13:00A", is refused.
// 33.75 is 1.5 hours at 22.5.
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

// Leaving a box orders the two times and shows the hours between them as shown; a box holding no
// time changes nothing.
TEST(ServiceTimeRules, LeavingABoxOrdersTheTimesAndCountsTheHours)
{
    // Each Times holds the start text, the end text and the hours. Leaving End with the end before
    // the start pulls the start back to the end. Leaving Start with the start after the end pushes
    // the end forward. In both cases the hours drop to 0:00.
    const struct
    {
        Times before;
        Box left;
        std::optional<Times> after;
    } cases[] = {
        {{"08:00A", "12:30P", {0, 0}}, Box::End, Times{"08:00A", "12:30P", {4, 30}}},
        {{"08:00A", "12:00A", {3, 0}}, Box::End, Times{"08:00A", "12:00A", {3, 0}}},
        {{"08:00A", "07:00A", {0, 0}}, Box::End, Times{"07:00A", "07:00A", {0, 0}}},
        {{"09:00A", "08:00A", {0, 0}}, Box::Start, Times{"09:00A", "09:00A", {0, 0}}},
        {{"11:00A", "10:00A", {2, 0}}, Box::End, Times{"10:00A", "10:00A", {0, 0}}},
        {{"12:00A", "10:00A", {2, 0}}, Box::Start, Times{"12:00A", "10:00A", {2, 0}}},
        {{"8", "10:00A", {0, 0}}, Box::Start, Times{"08:00A", "10:00A", {2, 0}}},
        {{"  :00A", "10:00A", {0, 0}}, Box::Start, std::nullopt},
        {{"08:00A", "13:00", {1, 0}}, Box::End, std::nullopt},
    };
    // A box showing 12:00A is neither reordered nor counted: the second and sixth cases keep the
    // hours they came in with, 3:00 and 2:00. A left box that normalises, such as "8", is
    // rewritten before counting, giving 08:00A to 10:00A as 2:00. Nullopt comes back when either
    // box holds no time.
    for (const auto &c : cases) {
        EXPECT_EQ(leave(c.before, c.left), c.after)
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
        RecordTest::exec(gcnMain, "INSERT INTO tblWorkorder (WorkorderNo) VALUES (1)");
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

    // Reads one row's StartTime, EndTime, WorkHrs and CostEstimate joined by '|', with nulls as
    // empty strings. So "|||" is a row with none of them set, and an empty result means no
    // matching row. The table and key are pasted into the SQL; only the id is bound.
    static QString row(const char *table, const char *key, qint64 id)
    {
        const auto r = Sql::select(
            gcnMain.db(),
            QStringLiteral("SELECT StartTime, EndTime, WorkHrs, CostEstimate FROM %1 WHERE %2 = ?")
                .arg(QLatin1String(table), QLatin1String(key)),
            {id});
        // EXPECT is used rather than ASSERT because gtest's ASSERT cannot return from a function
        // that returns a value; a failed read still records a failure.
        EXPECT_TRUE(r.ok());
        if (!r || r.value().isEmpty())
            return {};
        QStringList values;
        for (const QVariant &v : r.value().rows().at(0))
            values << v.toString();
        return values.join(QLatin1Char('|'));
    }
};

// Saving to one table leaves the other untouched, and times come back in 24-hour form, so 01:00P
// to 02:30P is stored as 13:00 and 14:30.
TEST_F(ServiceTimeSave, SaveWritesTheTimesAndTheCostOfEitherTable)
{
    ASSERT_TRUE(saveServiceTime(Table::WorkOrderLine, 41, {"08:00A", "09:30A", {1, 30}}).ok());
    // 33.75 is 1:30, or 1.5 hours, at 22.5, the mean of crew 7's labour costs 20 and 25.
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
    // An end of "1" is no box time, so the save fails instead of storing it.
    EXPECT_FALSE(saveServiceTime(Table::WorkOrderLine, 42, {"08:00A", "1", {2, 0}}).ok());
}

// The dialog: opened with a row's texts, normalising a box when it is left, Save refused while a
// box holds no time, then writing the row, and Return writing nothing.
TEST_F(ServiceTimeSave, TheDialogShowsTheRowAndSavesWhatItShows)
{
    frmServiceTime dialog;
    // Stored "00:00" shows as 12:00A in every box. An hours text that is no time, like "later",
    // makes load return false and log one error under the Service Time module.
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
    // The start was loaded as 08:00, so leaving the end at 12:30P counts 4:30.
    EXPECT_EQ(dialog.times(), (Times{"08:00A", "12:30P", {4, 30}}));
    end->setFocus();
    end->selectAll();
    // "1430P" has an hour past 12, so the Save below is refused with the no-time prompt. The end's
    // text is left selected for correction and nothing is written.
    QTest::keyClicks(end, "1430P");
    QTest::mouseClick(save, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts().texts(), QStringList{QString::fromLatin1(kNoTimeMessage)})
        << "an hour past 12 is no time";
    EXPECT_EQ(end->selectedText(), QStringLiteral("1430P"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(row("tblWoServiceUsed", "NServiceUsedID", 41), QStringLiteral("|||"));
    // The selection left by the refused save makes these keys replace "1430P". Save then counts
    // 08:00A to 01:45P as 5:45, and 5.75 hours at 22.5 gives 129.375.
    QTest::keyClicks(end, "1:45P");
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(row("tblWoServiceUsed", "NServiceUsedID", 41),
              QStringLiteral("08:00|13:45|05:45|129.375"));

    // A second dialog closed with cmdExit writes nothing, so the row keeps what the first dialog
    // saved.
    frmServiceTime leftAlone;
    ASSERT_TRUE(leftAlone.load(41, "09:00", "10:00", "01:00", Table::WorkOrderLine));
    leftAlone.show();
    QTest::mouseClick(leftAlone.findChild<QPushButton *>("cmdExit"), Qt::LeftButton);
    EXPECT_EQ(row("tblWoServiceUsed", "NServiceUsedID", 41),
              QStringLiteral("08:00|13:45|05:45|129.375"));
}

// A line another workstation saved after the dialog read it: Save of a time typed meanwhile is
// refused with the stale-save message, writes nothing and leaves the dialog open; over the
// version as it is now it saves.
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
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Keys go to the box focused as the dialog opens, before the row changes underneath it.
    typeKeys("8:30");
    // Bumping RowVersion makes the version the dialog holds stale.
    RecordTest::exec(gcnMain,
                     "UPDATE tblWoServiceUsed SET StartTime = '07:00', EndTime = '07:30', "
                     "RowVersion = RowVersion + 1 WHERE NServiceUsedID = 41");
    QTest::mouseClick(dialog.findChild<QPushButton *>("cmdUpdate"), Qt::LeftButton);
    EXPECT_EQ(prompts().texts(),
              QStringList{QString::fromLatin1(ManagerSupport::kRecordChangedMessage)});
    EXPECT_TRUE(dialog.isVisible());
    // The other workstation's times stay, and its null hours and cost are untouched. No error is
    // logged, because the refusal is a prompt.
    EXPECT_EQ(row("tblWoServiceUsed", "NServiceUsedID", 41), QStringLiteral("07:00|07:30||"));
    EXPECT_TRUE(errors().isEmpty());

    // Passing the current version lets the save through. The version then stands two above the one
    // first read: one from the other update and one from this save.
    ASSERT_TRUE(
        saveServiceTime(Table::WorkOrderLine, 41, {"08:00A", "09:00A", {1, 0}}, version()).ok());
    EXPECT_EQ(row("tblWoServiceUsed", "NServiceUsedID", 41),
              QStringLiteral("08:00|09:00|01:00|22.5"));
    EXPECT_EQ(version(), read + 2);
}

// A row removed after the dialog read it (a line posted or removed on another workstation, a
// history entry whose unit was deleted there): Save of a time typed meanwhile writes nothing,
// tells so in plain words, not as an error report, and closes the dialog, whose caller reads the
// rows again.
TEST_F(ServiceTimeSave, SaveOfARowRemovedElsewhereMeanwhileIsToldAndCloses)
{
    // Each case deletes the row the dialog loaded, once as a work-order line and once as a history
    // entry. Prompts are cleared so each case sees only its own message.
    const struct
    {
        const char *name;
        Table table;
        const char *removal;
    } cases[] = {
        {"a work-order line",
         Table::WorkOrderLine,
         "DELETE FROM tblWoServiceUsed WHERE NServiceUsedID = 41"},
        {"a history entry",
         Table::History,
         "DELETE FROM tblWOServiceUsedHistory WHERE ServiceUsedID = 41"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        prompts().clear();
        frmServiceTime dialog;
        ASSERT_TRUE(dialog.load(41, "08:00", "09:00", "01:00", c.table));
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        typeKeys("8:30");
        RecordTest::exec(gcnMain, c.removal);
        QTest::mouseClick(dialog.findChild<QPushButton *>("cmdUpdate"), Qt::LeftButton);
        EXPECT_EQ(prompts().texts(),
                  QStringList{"The record no longer exists; it may have been deleted."});
        EXPECT_TRUE(errors().isEmpty());
        // The dialog closes as Rejected instead of staying open, since no row is left to correct.
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
}

// The dialog typed into from the moment it opens, over a row whose labour estimate is $48.00 (a
// work-order line unless the case says otherwise): what the boxes show, what is told, whether
// the dialog is still open and what the row holds.
TEST_F(ServiceTimeSave, TypingIntoTheDialogAsItOpens)
{
    // Open means a refused leave kept the dialog up. Written closes Accepted after saving.
    // NothingWritten closes Rejected with the row as it was.
    enum class Ends { Open, Written, NothingWritten };
    const QString noTime = QString::fromLatin1(kNoTimeMessage);
    const struct
    {
        QString stored; // start|end|hours before, empty for none
        const char *keys;
        Times shown;
        QStringList told;
        Ends ends;
        QString after;
        Table table = Table::WorkOrderLine;
    } cases[] = {
        {"||",
         "8:00\t4:30P\n",
         {"08:00A", "04:30P", {8, 30}},
         {},
         Ends::Written,
         "08:00|16:30|08:30|191.25"},
        {"||",
         "800\t430p\n",
         {"08:00A", "04:30P", {8, 30}},
         {},
         Ends::Written,
         "08:00|16:30|08:30|191.25"},
        {"||", "83:00\t", {"83:00", "12:00A", {0, 0}}, {noTime}, Ends::Open, "|||48"},
        {"||", "8:75\t", {"8:75", "12:00A", {0, 0}}, {noTime}, Ends::Open, "|||48"},
        {"||", "8.30\t", {"8.30", "12:00A", {0, 0}}, {noTime}, Ends::Open, "|||48"},
        {"||", "8:75\n", {"8:75", "12:00A", {0, 0}}, {noTime}, Ends::Open, "|||48"},
        {"||", "\n", {"12:00A", "12:00A", {0, 0}}, {}, Ends::NothingWritten, "|||48"},
        {"||",
         "\n",
         {"12:00A", "12:00A", {0, 0}},
         {},
         Ends::NothingWritten,
         "|||48",
         Table::History},
        {"09:00|10:00|01:00",
         "9\t10\n",
         {"09:00A", "10:00A", {1, 0}},
         {},
         Ends::NothingWritten,
         "09:00|10:00|01:00|48"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        // The UPDATE below and the row helper need both the table name and its key column, and
        // both differ between the two tables.
        const bool line = c.table == Table::WorkOrderLine;
        const char *table = line ? "tblWoServiceUsed" : "tblWOServiceUsedHistory";
        const char *key = line ? "NServiceUsedID" : "ServiceUsedID";
        // Splitting "||" gives three empty strings. Each is stored as null and loaded as "00:00",
        // so a blank row opens with both boxes at 12:00A.
        const QStringList stored = c.stored.split(QLatin1Char('|'));
        const auto column = [](const QString &v) {
            return v.isEmpty() ? QVariant() : v;
        };
        // CostEstimate is reset to 48 before each case, so a row ending in 48 shows that no save
        // touched it.
        RecordTest::exec(gcnMain,
                         QStringLiteral("UPDATE %1 SET StartTime = ?, EndTime = ?, WorkHrs = ?, "
                                        "CostEstimate = 48 WHERE %2 = 41")
                             .arg(QLatin1String(table), QLatin1String(key)),
                         {column(stored[0]), column(stored[1]), column(stored[2])});
        const auto shownAs = [](const QString &v) {
            return v.isEmpty() ? "00:00" : v;
        };
        prompts().clear();
        frmServiceTime dialog;
        ASSERT_TRUE(
            dialog.load(41, shownAs(stored[0]), shownAs(stored[1]), shownAs(stored[2]), c.table));
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        // In these cases Return saves only when the times differ from those loaded. For example,
        // 8:00 to 4:30P counts 8:30, and 8.5 hours at 22.5 gives 191.25. With the loaded times
        // unchanged, Return closes without writing.
        typeKeys(QString::fromLatin1(c.keys));

        EXPECT_EQ(dialog.times(), c.shown);
        EXPECT_EQ(prompts().texts(), c.told);
        EXPECT_EQ(row(table, key, 41), c.after);
        EXPECT_EQ(dialog.isVisible(), c.ends == Ends::Open);
        // A refused leave returns focus to the start box with its raw text selected. The end box
        // keeps 12:00A because the keys never reached it.
        if (c.ends == Ends::Open) {
            auto *start = dialog.findChild<QLineEdit *>("timeStart");
            EXPECT_EQ(QApplication::focusWidget(), start);
            EXPECT_EQ(start->selectedText(), c.shown.start) << "selected for correction";
        } else {
            EXPECT_EQ(dialog.result(),
                      c.ends == Ends::Written ? QDialog::Accepted : QDialog::Rejected);
        }
    }
}
