/*
 * Tests the date roll-forward window: first its free rules (one year later, the refusal of a new
 * date, the buttons for each state), then frmDateRollForward itself on the fixture's equipment.
 * RollForwardWindow stores the inspection range before any window is built, so units 101 and 102
 * fall in range. A window is Changed once a new date is set and Clean again after save or revert,
 * and a close while Changed leaves it open. Rows are found by unit number, because no test relies
 * on the grid's row order.
 */
#include "filterfixture.h"

#include "core/database.h"
#include "core/options.h"
#include "kit/datagrid.h"
#include "kit/frmcalender.h"
#include "kit/optionaldateedit.h"
#include "records/managersupport.h"
#include "reportfilters/frmdaterollforward.h"

#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(RollForward, OneYearLaterAndTheDateRule)
{
    // 29 February 2024 has no twin in 2025, so one year later is 28 February; the other dates keep
    // their month and day.
    const std::pair<QDate, QDate> years[] = {
        {QDate(2024, 2, 29), QDate(2025, 2, 28)},
        {QDate(2026, 1, 10), QDate(2027, 1, 10)},
        {QDate(2026, 12, 31), QDate(2027, 12, 31)},
    };
    for (const auto &[from, to] : years)
        EXPECT_EQ(oneYearLater(from), to) << from.toString(Qt::ISODate).toStdString();

    const RollForwardKind &inspection = rollForwardKind(RollDate::Inspection);
    const QDate old(2026, 1, 10);
    // A new date equal to the old one is refused with the old date as MM/dd/yyyy; an earlier one
    // is refused for License as well; a later one passes, and an invalid new date is not refused.
    EXPECT_EQ(newDateRefusal(inspection, old, old),
              QStringLiteral(
                  "New Inspection date should be greater than old Inspection Date(01/10/2026)."));
    EXPECT_FALSE(
        newDateRefusal(rollForwardKind(RollDate::License), old, old.addDays(-1)).isEmpty());
    EXPECT_TRUE(newDateRefusal(inspection, old, old.addDays(1)).isEmpty());
    EXPECT_TRUE(newDateRefusal(inspection, old, QDate()).isEmpty());
}

TEST(RollForward, ButtonsPerState)
{
    // The two states are exact complements, one flag each; cmdUpdate shows only when Changed and
    // cmdExit only when Clean.
    EXPECT_EQ(rollButtons(RollState::Clean), (RollButtons{true, true, false, true, false, true}));
    EXPECT_EQ(rollButtons(RollState::Changed),
              (RollButtons{false, false, true, false, true, false}));
}

class RollForwardWindow : public FilterTest
{
protected:
    void SetUp() override
    {
        FilterTest::SetUp();
        // The From value is ISO and the To value MM/dd/yyyy, and both are read, since 101 (10
        // January) and 102 (30 June) both show.
        SetOption(QLatin1String(OptionKey::InspectionDateFrom), QStringLiteral("2026-01-10"), true);
        SetOption(QLatin1String(OptionKey::InspectionDateTo), QStringLiteral("06/30/2026"), true);
    }
    // Sorted, so the comparison does not depend on the grid's order.
    static QStringList units(const frmDateRollForward &w)
    {
        QStringList out;
        for (int r = 0; r < w.grid()->rowCount(); ++r)
            out << w.grid()->cellValue(r, frmDateRollForward::UnitColumn).toString();
        out.sort();
        return out;
    }
    // Shows the window as the clerk meets it, active, for mouse and keys to reach its grid.
    static void showActive(frmDateRollForward &w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        // An ASSERT in a void helper only returns from the helper; callers wrap it in
        // ASSERT_NO_FATAL_FAILURE so the test stops.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    static int rowOf(const frmDateRollForward &w, const char *unit)
    {
        for (int r = 0; r < w.grid()->rowCount(); ++r)
            if (w.grid()->cellValue(r, frmDateRollForward::UnitColumn).toString() ==
                QLatin1String(unit))
                return r;
        // -1 when the unit is missing; callers pass the row straight to the grid.
        return -1;
    }
    static QString storedDate(qint64 id)
    {
        auto v = Sql::selectValue(
            gcnMain.db(),
            QStringLiteral("SELECT InspectionDate FROM tblEquipment WHERE EquipmentID = ?"),
            {id});
        // A failed query gives "error", so it fails the comparison visibly instead of reading as
        // an empty date.
        return v.ok() ? v.value().toString() : QStringLiteral("error");
    }
};

TEST_F(RollForwardWindow, AddOneYearSaveAndTheUnitLeavesTheRange)
{
    frmDateRollForward w(RollDate::Inspection);
    w.show();
    EXPECT_EQ(units(w), (QStringList{"101", "102"}));
    EXPECT_FALSE(w.grid()->isColumnVisible(frmDateRollForward::KeyColumn));
    const int r101 = rowOf(w, "101");
    // A second call still gives 2027-01-10, not 2028: the new date is one year after the old date
    // 2026-01-10, not after the previous new date.
    w.addOneYear(r101);
    w.addOneYear(r101);
    EXPECT_EQ(w.grid()->cellValue(r101, w.newColumn()).toDate(), QDate(2027, 1, 10));
    EXPECT_EQ(w.state(), RollState::Changed);
    EXPECT_TRUE(w.findChild<QPushButton *>(QStringLiteral("cmdUpdate"))->isVisible());
    EXPECT_FALSE(w.findChild<QPushButton *>(QStringLiteral("cmdExit"))->isVisible());
    // Closing while Changed is expected to leave the window open.
    w.close();
    EXPECT_TRUE(w.isVisible());
    // The other unit's new date equals its old one: refused, the cell stays empty.
    const int r102 = rowOf(w, "102");
    prompts().clear();
    w.grid()->setCellValue(r102, w.newColumn(), QDate(2026, 6, 30));
    EXPECT_EQ(prompts().texts(),
              QStringList{QStringLiteral(
                  "New Inspection date should be greater than old Inspection Date(06/30/2026).")});
    EXPECT_FALSE(w.grid()->cellValue(r102, w.newColumn()).isValid());

    // Saving writes 2027-01-10 for 101, which lies past the To of 30 June 2026, so 101 leaves the
    // grid; 102 had no new date and is unchanged. Once Clean, close hides the window, and the To
    // option comes back rewritten in ISO form.
    w.save();
    EXPECT_EQ(storedDate(1), QStringLiteral("2027-01-10"));
    EXPECT_EQ(storedDate(2), QStringLiteral("2026-06-30"));
    EXPECT_EQ(units(w), QStringList{"102"});
    EXPECT_EQ(w.state(), RollState::Clean);
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(GetOption(QLatin1String(OptionKey::InspectionDateTo), true),
              QStringLiteral("2026-06-30"));
}

// A new-date cell opened and left without a pick stays empty and Save writes nothing for it; a
// date typed into a cell is kept as typed and saved.
TEST_F(RollForwardWindow, AVisitedCellStaysEmptyAndATypedDateIsSaved)
{
    frmDateRollForward w(RollDate::Inspection);
    ASSERT_NO_FATAL_FAILURE(showActive(w));
    const int r101 = rowOf(w, "101");
    const int r102 = rowOf(w, "102");
    QTableView *grid = w.grid();
    // The viewport point at the centre of a cell, for mouse clicks.
    const auto centre = [&](int row, int column) {
        return grid->visualRect(grid->model()->index(row, column)).center();
    };

    // A click and then a double click open the cell's editor; clicking 102's unit cell leaves it
    // without a pick, and 101's new date must stay invalid.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(r101, w.newColumn()));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre(r101, w.newColumn()));
    QTest::mouseClick(
        grid->viewport(), Qt::LeftButton, {}, centre(r102, frmDateRollForward::UnitColumn));
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.grid()->cellValue(r101, w.newColumn()).isValid()) << "only visited";

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(r102, w.newColumn()));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre(r102, w.newColumn()));
    // After the double click the focus widget is the cell's editor, so the keys go straight to it.
    QTest::keyClicks(QApplication::focusWidget(), "07/04/2027");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(frmCalender::readDate(w.grid()->cellValue(r102, w.newColumn())), QDate(2027, 7, 4));

    w.save();
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
    // 101 keeps 2026-01-10 because its visited cell stayed empty.
    EXPECT_EQ(storedDate(1), QStringLiteral("2026-01-10"));
    EXPECT_EQ(storedDate(2), QStringLiteral("2027-07-04"));
}

// A new date typed that is not later than the old one (earlier, or the old date itself) is
// refused with the old date and its cell emptied; the window stays changed, and Save writes nothing
// for that unit.
TEST_F(RollForwardWindow, ARefusedNewDateIsToldAndItsCellEmptied)
{
    // One date earlier than the old 06/30/2026 and one equal to it; both must give the same
    // message.
    for (const char *typed : {"05/01/2026", "06/30/2026"}) {
        SCOPED_TRACE(typed);
        frmDateRollForward w(RollDate::Inspection);
        ASSERT_NO_FATAL_FAILURE(showActive(w));
        const int r102 = rowOf(w, "102");
        QTableView *grid = w.grid();
        const QPoint cell = grid->visualRect(grid->model()->index(r102, w.newColumn())).center();
        prompts().clear();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
        // Ctrl+A selects any text in the editor, so what is typed replaces it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QLatin1String(typed));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(prompts().texts(),
                  QStringList{QStringLiteral("New Inspection date should be greater than old "
                                             "Inspection Date(06/30/2026).")});
        EXPECT_FALSE(w.grid()->cellValue(r102, w.newColumn()).isValid());
        EXPECT_TRUE(w.grid()->cellText(r102, w.newColumn()).isEmpty());
        EXPECT_EQ(w.state(), RollState::Changed);

        prompts().clear();
        // Clicking Update saves without a prompt, keeps the stored 2026-06-30 and returns the
        // window to Clean, although a refused cell had made it Changed.
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdUpdate")), Qt::LeftButton);
        EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
        EXPECT_EQ(storedDate(2), QStringLiteral("2026-06-30"));
        EXPECT_EQ(w.state(), RollState::Clean);
    }
}

// Another workstation saved unit 101's date after the window read it: Save leaves that date as
// saved, tells the stale-save message and still writes the other unit's new date.
TEST_F(RollForwardWindow, AUnitSavedElsewhereSinceItWasReadKeepsThatDate)
{
    frmDateRollForward w(RollDate::Inspection);
    w.show();
    QTableView *grid = w.grid();
    // Clicking a unit's select cell is expected to fill its new date one year on: 2027-01-10 for
    // 101 and 2027-06-30 for 102.
    for (const char *unit : {"101", "102"}) {
        const QModelIndex select =
            grid->model()->index(rowOf(w, unit), frmDateRollForward::SelectColumn);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(select).center());
    }
    ASSERT_EQ(w.grid()->cellValue(rowOf(w, "101"), w.newColumn()).toDate(), QDate(2027, 1, 10));
    // Changes 101's date and bumps its RowVersion after the window has read it, as a save from
    // another workstation would.
    exec("UPDATE tblEquipment SET InspectionDate = '2026-05-05', RowVersion = RowVersion + 1 "
         "WHERE EquipmentID = 1",
         {});

    // One stale-save message; 101 keeps 2026-05-05, 102 gets 2027-06-30, the window is Clean and
    // its old-date cell for 101 is reread, with no errors logged.
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdUpdate")), Qt::LeftButton);
    EXPECT_EQ(prompts().texts(),
              QStringList{QString::fromLatin1(ManagerSupport::kRecordChangedMessage)});
    EXPECT_EQ(storedDate(1), QStringLiteral("2026-05-05"));
    EXPECT_EQ(storedDate(2), QStringLiteral("2027-06-30"));
    EXPECT_EQ(w.state(), RollState::Clean);
    EXPECT_EQ(
        frmCalender::readDate(w.grid()->cellValue(rowOf(w, "101"), frmDateRollForward::OldColumn)),
        QDate(2026, 5, 5))
        << "the unit is shown as saved now";
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(RollForwardWindow, RevertDropsTheNewDatesAndPrintUsesThePickers)
{
    frmDateRollForward w(RollDate::Inspection);
    w.show();
    // Revert drops the pending new date for 102 and the stored date stays 2026-06-30.
    w.addOneYear(rowOf(w, "102"));
    w.revert();
    EXPECT_EQ(w.state(), RollState::Clean);
    EXPECT_FALSE(w.grid()->cellValue(rowOf(w, "102"), w.newColumn()).isValid());
    EXPECT_EQ(storedDate(2), QStringLiteral("2026-06-30"));
    // Print uses the pickers' range, now 1 February to 30 June 2026, so the report has only 102;
    // 101's 10 January falls before it.
    w.findChild<OptionalDateEdit *>(QStringLiteral("datINPDateFrom"))
        ->setOptionalDate(QDate(2026, 2, 1));
    w.print();
    EXPECT_EQ(shownColumn("UnitNo"), QStringList{"102"});
    EXPECT_EQ(units(w), (QStringList{"101", "102"})); // the grid keeps its range until Refresh
}

TEST_F(RollForwardWindow, TheLicenceTwinAndARangeThatIsNotADate)
{
    // A From value that is not a date; the window must still open with a range.
    SetOption(QLatin1String(OptionKey::LicenseDateFrom), QStringLiteral("garbage"), true);
    frmDateRollForward w(RollDate::License);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("License Date Reading"));
    EXPECT_EQ(w.grid()->columnCaption(frmDateRollForward::OldColumn),
              QStringLiteral("Old License Renewal Date"));
    EXPECT_EQ(w.grid()->columnCaption(w.newColumn()), QStringLiteral("New License Renewal Date"));
    // A year back to today: the licence of 1 March 2026 only.
    EXPECT_EQ(units(w), QStringList{"101"});
    // Row 0 is the only row, unit 101, so one added year turns its 1 March 2026 into the
    // 2027-03-01 read back below.
    w.addOneYear(0);
    w.save();
    auto v = Sql::selectValue(
        gcnMain.db(),
        QStringLiteral("SELECT LicenseRenewalDate FROM tblEquipment WHERE EquipmentID = 1"));
    // valueOr({}) yields an empty string if the query fails, which fails the comparison.
    EXPECT_EQ(v.valueOr({}).toString(), QStringLiteral("2027-03-01"));
}

} // namespace
