/*
 * Drives the employee master-data screen against a test database. Each test seeds lookup items,
 * crews, sites and employee rows through the fixture's helpers, then opens the form in browse
 * ("B") or add ("A") mode on an employee number. It works the form by typing, pasting, pressing
 * buttons and queuing answers for the prompter. It then checks widget text, the form's record
 * machine (mode, field values, emptiness), the prompts shown and the rows left in the tables.
 * Lookup items, sites and crews go through gcnIndicator; employees and services go through
 * gcnMain.
 */
#include "core/clock.h"
#include "core/tableaccess.h"
#include "kit/optionaldateedit.h"
#include "masterdata/frmemployee.h"
#include "records/managersupport.h"
#include "screentestsupport.h"
#include "support/testdataroot.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QTimer>

using namespace ScreenTest;

namespace {

// Fixed day that SetUp makes the clock return, so anything the screen takes from today is the same
// in every run.
const QDate kToday(2026, 3, 10);
// Full text of the question asked before a save that changes an employee's crew or labour cost;
// prompts are compared to it whole, so any change of wording fails the labour tests.
const QString kLabourQuestion =
    "Do you want to update all the labor costs in every service that this employee is assigned to?";

// Fixture over DatabaseTest that adds helpers for seeding indicator and employee rows and for
// opening the form; each test starts from the base fixture's database.
class EmployeeScreen : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // The base setup runs first, then the clock is pinned to the start of kToday; the lambda
        // captures nothing because kToday is a namespace constant.
        Clock::set([] { return kToday.startOfDay(); });
    }
    // Inserts a lookup item under parent and returns its new id. In these tests parent 1 holds
    // countries, a country's id holds its states and 3 holds positions. Show defaults to 1 and
    // FSize is always 0.
    qint64 item(qint64 parent, const QString &name, int show = 1)
    {
        auto id = Sql::insert(gcnIndicator.db(),
                              "INSERT INTO tblIndicator (ParentID, ItemName, Show, FSize) "
                              "VALUES (?, ?, ?, 0)",
                              {parent, name, show});
        // EXPECT rather than ASSERT, so a failed insert is recorded but the test goes on with id
        // 0.
        EXPECT_TRUE(id.ok());
        return id.valueOr(0);
    }
    // Inserts any row through the indicator connection; on failure the driver's error description
    // is printed and 0 is returned.
    qint64 indicatorRow(const QString &sql, const QVariantList &binds)
    {
        auto id = Sql::insert(gcnIndicator.db(), sql, binds);
        EXPECT_TRUE(id.ok()) << id.error().description.toStdString();
        return id.valueOr(0);
    }
    // Inserts an employee with its number and first name; more, when given, must hold the other
    // twelve columns in the order of the column list (Lastname through IncludeWoList) so the
    // fourteen placeholders are all bound.
    void employee(const QString &number, const QString &first, const QVariantList &more = {})
    {
        QVariantList binds{number, first};
        // With no extras, twelve null QVariants make every column after FirstName NULL.
        binds << (more.isEmpty() ? QVariantList(12, QVariant()) : more);
        exec(gcnMain,
             "INSERT INTO tblEmployee (EmployeeID, FirstName, Lastname, InitialName, Gender, "
             "BirthDate, Country, State, Site, Crew, EmpPosition, LaborCost, Inactive, "
             "IncludeWoList) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             binds);
    }
    // Loads the record before showing the window, so the first paint already holds the employee;
    // the caller owns the form and it is destroyed at the end of its scope.
    std::unique_ptr<frmEmployee> open(const QString &mode, const QString &number)
    {
        auto form = std::make_unique<frmEmployee>();
        form->Load(mode, number);
        form->show();
        return form;
    }
    // Returns the shown text of the named combo, which is what the user sees rather than the id
    // the machine stores.
    static QString combo(QWidget *form, const char *name)
    {
        return child<QComboBox>(form, name)->currentText();
    }
};

// Rows are inserted out of order and opened on lowercase "e2": the form finds E2 regardless of
// case and moves in number order. Next from E2 reaches E3 (Cy), the last, so Next and Last turn
// off; First reaches E1 (Al), so Previous turns off.
TEST_F(EmployeeScreen, OpensOnTheGivenEmployeeOrTheFirstAndMovesThroughThem)
{
    employee("E2", "Bea");
    employee("E3", "Cy");
    employee("E1", "Al");
    auto form = open("B", "e2");
    EXPECT_EQ(form->windowTitle(), "Employee");
    EXPECT_EQ(field(form.get(), "txtEmployeeId")->text(), "E2");
    for (const char *move : {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast"})
        EXPECT_TRUE(enabled(form.get(), move)) << move;
    EXPECT_EQ(child(form.get(), "cmdFirst")->toolTip(), "Go to first record");

    press(form.get(), "cmdNext");
    EXPECT_EQ(field(form.get(), "txtFirstName")->text(), "Cy");
    EXPECT_FALSE(enabled(form.get(), "cmdNext"));
    EXPECT_FALSE(enabled(form.get(), "cmdLast"));
    press(form.get(), "cmdFirst");
    EXPECT_EQ(field(form.get(), "txtFirstName")->text(), "Al");
    EXPECT_FALSE(enabled(form.get(), "cmdPrevious"));

    // A shown employee takes typing; add and delete are offered, save only once something is typed.
    EXPECT_FALSE(field(form.get(), "txtFirstName")->isReadOnly());
    EXPECT_TRUE(enabled(form.get(), "cboSite"));
    EXPECT_TRUE(enabled(form.get(), "chkInactive"));
    EXPECT_TRUE(enabled(form.get(), "cmdAdd"));
    EXPECT_TRUE(enabled(form.get(), "cmdDelete"));
    EXPECT_FALSE(shown(form.get(), "cmdUpdate"));
    press(form.get(), "cmdExit");
    EXPECT_FALSE(form->isVisible());
    // After Exit the machine still holds the number shown at closing, E1 because of the First
    // press above.
    EXPECT_EQ(form->machine().value("txtEmployeeId"), "E1") << "the employee shown at closing";

    // The user-management screen passes two blanks for no employee.
    EXPECT_EQ(field(open("B", "  ").get(), "txtEmployeeId")->text(), "E1");
}

// One fully filled employee and one with nulls and zero ids, to show how each stored value maps to
// its list entry or formatted text.
TEST_F(EmployeeScreen, ShowsTheStoredValuesThroughTheLookupLists)
{
    const qint64 us = item(1, "United States");
    const qint64 ohio = item(us, "OH");
    const qint64 mechanic = item(3, "Mechanic");
    const qint64 site = indicatorRow("INSERT INTO tblSite (SiteName) VALUES (?)", {"North yard"});
    const qint64 crew = indicatorRow("INSERT INTO tblCrew (CrewNumber, Description) VALUES (?, ?)",
                                     {4, "Day shift"});
    employee("E1",
             "Ann",
             {"Lee", "Q", "2", "1980-02-29", us, ohio, site, crew, mechanic, 12.5, "1", "0"});
    // Bo's country, state, site, crew and position are 0 rather than NULL; the other columns are
    // NULL.
    employee("E2",
             "Bo",
             {QVariant(),
              QVariant(),
              QVariant(),
              QVariant(),
              0,
              0,
              0,
              0,
              0,
              QVariant(),
              QVariant(),
              QVariant()});
    auto form = open("B", "E1");

    // Gender "2" shows "Female". The crew shows its number, three blanks and its description. A
    // cost of 12.5 shows as "$12.50" and the absent rate as "$0.00". An Inactive of "1" checks its
    // box and an IncludeWoList of "0" leaves it clear.
    EXPECT_EQ(field(form.get(), "txtFullName")->text(), "Ann Q Lee");
    EXPECT_EQ(combo(form.get(), "cboGender"), "Female");
    EXPECT_EQ(child<OptionalDateEdit>(form.get(), "datBirthDate")->optionalDate(),
              QDate(1980, 2, 29));
    EXPECT_EQ(combo(form.get(), "cboCountry"), "United States");
    EXPECT_EQ(combo(form.get(), "cboState"), "OH");
    EXPECT_EQ(combo(form.get(), "cboSite"), "North yard");
    EXPECT_EQ(combo(form.get(), "cboCrew"), "4   Day shift");
    EXPECT_EQ(combo(form.get(), "cboPosition"), "Mechanic");
    EXPECT_EQ(field(form.get(), "txtLaborCost")->text(), "$12.50");
    EXPECT_EQ(field(form.get(), "txtLaborRate")->text(), "$0.00");
    EXPECT_TRUE(child<QCheckBox>(form.get(), "chkInactive")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(form.get(), "chkIncludeWoList")->isChecked());
    screenshot(form.get(), "frmEmployee-browse");

    // Missing values show as the empty ones.
    press(form.get(), "cmdNext");
    // With no initial or last name the full name is the first name and one blank.
    EXPECT_EQ(field(form.get(), "txtFullName")->text(), "Bo ");
    // A null gender and zero ids show the two-blank entry; with no country chosen the state list
    // holds that entry alone.
    EXPECT_EQ(combo(form.get(), "cboGender"), "  ");
    EXPECT_TRUE(child<OptionalDateEdit>(form.get(), "datBirthDate")->isEmpty())
        << "no birth date on file shows none, never today";
    // No birth date is kept in the machine as an empty string.
    EXPECT_EQ(form->machine().value("datBirthDate"), "");
    EXPECT_EQ(combo(form.get(), "cboCountry"), "  ");
    EXPECT_EQ(combo(form.get(), "cboState"), "  ");
    EXPECT_EQ(child<QComboBox>(form.get(), "cboState")->count(), 1);
    // Ids of 0 count as no choice, so unlike an unknown id (next test) they raise no deleted-item
    // message.
    EXPECT_TRUE(prompts().messages().isEmpty());
    EXPECT_EQ(form->machine().mode(), RecordMode::Browse);
}

// Position 999 names no item: opening reports it once, with no icon, and still shows the rest of
// the row.
TEST_F(EmployeeScreen, AnItemDeletedOutsideTheProgramIsToldAndTheRestIsShown)
{
    const qint64 mechanic = item(3, "Mechanic");
    employee("E1", "Ann", {"Lee", QVariant(), "1", QVariant(), 0, 0, 0, 0, mechanic, 0, "0", "1"});
    employee("E2", "Bo", {"Bay", QVariant(), "1", QVariant(), 0, 0, 0, 0, 999, 0, "0", "1"});
    auto form = open("B", "E2");
    EXPECT_EQ(prompts().texts(),
              QStringList{"One of the lookup items has been deleted\nmanually from the database"});
    EXPECT_EQ(prompts().messages().first().icon, Prompter::Icon::None);
    EXPECT_EQ(field(form.get(), "txtLastName")->text(), "Bay");
    EXPECT_EQ(combo(form.get(), "cboPosition"), "") << "no item, not the one shown before";
    // The combo is blank but the machine keeps the row's stored id.
    EXPECT_EQ(form->machine().value("cboPosition"), "999") << "the row keeps its own id";
    EXPECT_EQ(combo(form.get(), "cboGender"), "Male");
}

// With no employee rows the form is empty in browse: fields are read-only and only Add is offered,
// but a new employee's defaults are shown.
TEST_F(EmployeeScreen, WithoutEmployeesTheScreenShowsANewEmployeesValues)
{
    item(1, "Canada");
    const qint64 us = item(1, "United States");
    auto form = open("B", "0");
    EXPECT_TRUE(form->machine().isEmpty());
    EXPECT_EQ(form->machine().mode(), RecordMode::Browse);
    EXPECT_TRUE(field(form.get(), "txtFirstName")->isReadOnly());
    EXPECT_FALSE(enabled(form.get(), "cmdDelete"));
    EXPECT_TRUE(enabled(form.get(), "cmdAdd"));
    EXPECT_EQ(field(form.get(), "txtEmployeeId")->text(), "");
    // The default country is United States even though Canada was inserted first; IncludeWoList
    // starts checked and the birth date empty.
    EXPECT_EQ(form->machine().value("cboCountry"), QString::number(us));
    EXPECT_EQ(combo(form.get(), "cboCountry"), "United States");
    EXPECT_TRUE(child<QCheckBox>(form.get(), "chkIncludeWoList")->isChecked());
    EXPECT_TRUE(child<OptionalDateEdit>(form.get(), "datBirthDate")->isEmpty());
    // Navigation and lookup-editor buttons all stay off while no employee is shown.
    for (const char *move : {"cmdFirst",
                             "cmdPrevious",
                             "cmdNext",
                             "cmdLast",
                             "cmdCrew",
                             "cmdSite",
                             "cmdCountry",
                             "cmdState",
                             "cmdPosition"})
        EXPECT_FALSE(enabled(form.get(), move)) << move;
    // Exit on an empty screen leaves no number behind.
    press(form.get(), "cmdExit");
    EXPECT_EQ(form->machine().value("txtEmployeeId"), "");

    // Opened to add, on a new employee; Revert goes back to the empty state.
    auto adding = open("A", "0");
    // Add mode on "0" opens on a new employee with an editable number and the same default
    // country.
    EXPECT_EQ(adding->machine().mode(), RecordMode::Add);
    EXPECT_FALSE(field(adding.get(), "txtEmployeeId")->isReadOnly());
    EXPECT_EQ(combo(adding.get(), "cboCountry"), "United States");
    // Revert from an unsaved new employee returns to the empty browse state.
    press(adding.get(), "cmdCancel");
    EXPECT_EQ(adding->machine().mode(), RecordMode::Browse);
    EXPECT_TRUE(adding->machine().isEmpty());
}

// RefreshCombo reloads the crew list after the crew table changes outside the form; the name is
// matched in either case, as "crew" and "Crew" both work.
TEST_F(EmployeeScreen, TheCrewListFollowsWhatTheCrewScreenChanged)
{
    const qint64 crew = indicatorRow("INSERT INTO tblCrew (CrewNumber, Description) VALUES (?, ?)",
                                     {4, "Day shift"});
    employee("E1", "Ann", {"Lee", QVariant(), "1", QVariant(), 0, 0, 0, crew, 0, 0, "0", "1"});
    auto form = open("B", "E1");
    EXPECT_TRUE(enabled(form.get(), "cmdCrew"));

    exec(gcnIndicator, "UPDATE tblCrew SET Description = 'Early shift'");
    form->RefreshCombo("crew");
    EXPECT_EQ(combo(form.get(), "cboCrew"), "4   Early shift");

    // With the crew deleted the combo falls back to a single blank entry. The machine keeps the
    // crew id, no message is shown and the mode stays Browse.
    exec(gcnIndicator, "DELETE FROM tblCrew");
    form->RefreshCombo("Crew");
    EXPECT_EQ(combo(form.get(), "cboCrew"), "") << "the employee's crew is gone from the list";
    EXPECT_EQ(form->machine().value("cboCrew"), QString::number(crew)) << "but is still the row's";
    EXPECT_EQ(child<QComboBox>(form.get(), "cboCrew")->count(), 1);
    EXPECT_TRUE(prompts().messages().isEmpty());
    EXPECT_EQ(form->machine().mode(), RecordMode::Browse);
}

// What the boxes take, typed or pasted, and the full name built from the three names.
TEST_F(EmployeeScreen, TheBoxesTakeOnlyWhatTheirFieldHolds)
{
    // Add mode, so every box is editable from the start.
    auto form = open("A", "0");
    // Puts the text on the system clipboard and sends Ctrl+V, so the box receives a paste rather
    // than keystrokes.
    const auto paste = [](QLineEdit *box, const char *text) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    };
    // Every key and paste is kept as typed (letters as capitals where the box takes them so);
    // leaving a box whose text breaks its rule refuses it once, the text kept for correction.
    const auto leaveRefused = [this](QLineEdit *box, const QString &kept, const QString &says) {
        EXPECT_EQ(box->text(), kept);
        EXPECT_TRUE(prompts().texts().isEmpty()) << "nothing modal while typing";
        QTest::keyClick(box, Qt::Key_Tab);
        // Lets any work queued by leaving the box run before the prompts are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(prompts().texts(), QStringList{says});
        EXPECT_TRUE(box->hasFocus());
        box->clear();
        prompts().clear();
    };
    QLineEdit *number = field(form.get(), "txtEmployeeId");
    focusBox(number);
    // Typed and pasted letters become capitals: "ab-1.c 2" plus "x;y" gives "AB-1.C 2X;Y". The
    // dash, dot and semicolon break the number's rule, so leaving is refused.
    QTest::keyClicks(number, "ab-1.c 2");
    paste(number, "x;y");
    leaveRefused(number, "AB-1.C 2X;Y", "This field takes letters, digits and blanks only.");
    // Only letters, digits and blanks this time: "ab1c 2" plus "zz" becomes "AB1C 2ZZ" and leaving
    // is not refused.
    QTest::keyClicks(number, "ab1c 2");
    paste(number, "zz");
    EXPECT_EQ(number->text(), "AB1C 2ZZ") << "capitals, digits and blanks";

    QLineEdit *ss = field(form.get(), "txtSS");
    focusBox(ss);
    // The SS box keeps letters as typed, not as capitals; the "a" and the slash are refused on
    // leaving.
    QTest::keyClicks(ss, "12a-3/4");
    leaveRefused(ss, "12a-3/4", "This field takes digits and dashes only.");

    QLineEdit *cost = field(form.get(), "txtLaborCost");
    focusBox(cost);
    // Selecting all first makes the paste replace whatever the cost box held, so its text is
    // exactly "1x2".
    cost->selectAll();
    paste(cost, "1x2");
    leaveRefused(cost, "1x2", "This field takes a number.");

    retype(form.get(), "txtFirstName", "Ann");
    retype(form.get(), "txtInitialName", "Q");
    retype(form.get(), "txtLastName", "Lee");
    // The full name is rebuilt on each retype; with the first name cleared no leading blank is
    // left, so "Q Lee" rather than " Q Lee".
    EXPECT_EQ(field(form.get(), "txtFullName")->text(), "Ann Q Lee");
    retype(form.get(), "txtFirstName", "");
    EXPECT_EQ(field(form.get(), "txtFullName")->text(), "Q Lee");

    // A phone number with a digit missing is not saved.
    retype(form.get(), "txtFirstName", "Ann");
    // Typing starts at position 1, after the first character of the box's format. Nine digits
    // leave one place unfilled, so Save reports an invalid phone, writes no row and stays in Add.
    QLineEdit *phone = field(form.get(), "txtPhone");
    phone->setFocus();
    phone->setCursorPosition(1);
    QTest::keyClicks(phone, "555123456");
    press(form.get(), "cmdUpdate");
    EXPECT_TRUE(prompts().texts().contains("Invalid phone No"))
        << prompts().texts().join("|").toStdString();
    EXPECT_TRUE(rows(gcnMain, "SELECT EmployeeID FROM tblEmployee").isEmpty());
    EXPECT_EQ(form->machine().mode(), RecordMode::Add);
}

// Saving keeps the window's size: the Save and Revert buttons make way for the browse buttons
// without the window first growing to hold both.
TEST_F(EmployeeScreen, KeepsItsSizeThroughAChangeAndItsSave)
{
    employee("E1", "Al");
    auto form = open("B", "E1");
    // The window is made active and waited for so its layout has settled before the size is taken.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const QSize opened = form->size();
    retype(form.get(), "txtFirstName", "Alan");
    QCoreApplication::processEvents();
    EXPECT_EQ(form->size(), opened) << "while changed";
    press(form.get(), "cmdUpdate");
    QCoreApplication::processEvents();
    EXPECT_EQ(form->machine().mode(), RecordMode::Browse);
    EXPECT_EQ(form->size(), opened) << "after the save";
}

// The birth date is typed as people type it, slashes included. A text that is no date (here a
// year before 1900) is refused with the program's date message when Save is clicked, and nothing
// is saved without it; the date typed again is saved as typed.
TEST_F(EmployeeScreen, TakesATypedBirthDateAndRefusesOneThatIsNoDate)
{
    // A new employee with the fields a save needs, so the birth date decides whether the save goes
    // through.
    auto form = open("A", "0");
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    retype(form.get(), "txtEmployeeId", "e7");
    retype(form.get(), "txtFirstName", "Ann");
    auto *birth = child<OptionalDateEdit>(form.get(), "datBirthDate");

    birth->setFocus();
    // Keys go to whichever widget took focus, which may be a box inside the date edit rather than
    // the OptionalDateEdit itself.
    QTest::keyClicks(QApplication::focusWidget(), "03/15/1850");
    press(form.get(), "cmdUpdate");
    QCoreApplication::processEvents();
    // A year of 1850 is outside 1900 to 2099: one date message, no row written and the form still
    // in Add.
    EXPECT_EQ(prompts().texts(),
              QStringList{"Please enter a date as MM/dd/yyyy, years 1900 to 2099."});
    EXPECT_TRUE(rows(gcnMain, "SELECT EmployeeID FROM tblEmployee").isEmpty());
    EXPECT_EQ(form->machine().mode(), RecordMode::Add);

    prompts().clear();
    birth->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "03/15/1985");
    press(form.get(), "cmdUpdate");
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
    // The number is stored in capitals and the typed date in year-month-day form.
    EXPECT_EQ(rows(gcnMain, "SELECT EmployeeID, BirthDate FROM tblEmployee"),
              QStringList{"E7|1985-03-15"});
}

// A birth date typed over the stored one as people type it is saved as typed, whether Enter,
// Tab or a click on Save ends it; a text that is no date is refused with the date message (once,
// whichever way it is left) and the stored date stays.
TEST_F(EmployeeScreen, ABirthDateTypedOverTheStoredOneIsSavedAsTypedOrRefused)
{
    employee("E1", "Ann");
    using Leave = DateLeave;
    // Each case types a date over the stored one and leaves it one way. A null stored value marks
    // a refusal, and says is put before the shared date message.
    const struct
    {
        const char *typed;
        Leave leave;
        const char *stored; // nullptr: refused
        QString says = {};  // what is wrong, told before the date message
    } cases[] = {
        {"7/14/1984", Leave::Enter, "1984-07-14"},
        {"1/15/1990", Leave::Tab, "1990-01-15"},
        {"12-5-1979", Leave::ClickOnSave, "1979-12-05"},
        {"<Del>", Leave::Enter, nullptr},
        {"02/30/1990",
         Leave::ClickOnSave,
         nullptr,
         "February 1990 has no 30th: this field takes a day from 1 to 28. "},
        {"3/9/26",
         Leave::Tab,
         nullptr,
         "You typed 2 digits of the year; this field takes a year of four digits. "},
    };
    // Each case resets the stored date and opens a fresh form, so cases do not see each other's
    // changes.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        exec(gcnMain, "UPDATE tblEmployee SET BirthDate = '1985-03-05'");
        auto form = open("B", "E1");
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        prompts().clear();
        retype(form.get(), "txtFirstName", "Anna"); // Save shows
        // The date edit's focus proxy is the box that takes the keys.
        QWidget *box = child<OptionalDateEdit>(form.get(), "datBirthDate")->focusProxy();
        typeDateAndLeave(form.get(), box, c.typed, c.leave);

        // Accepted dates are saved (for example "12-5-1979" gives 1979-12-05) and end in Browse.
        // Refused ones show one message, keep 1985-03-05 and stay in Modify, so they are reverted
        // before the next case.
        const bool refused = !c.stored;
        EXPECT_EQ(
            prompts().texts(),
            refused ? QStringList{c.says + "Please enter a date as MM/dd/yyyy, years 1900 to 2099."}
                    : QStringList{});
        EXPECT_EQ(rows(gcnMain, "SELECT BirthDate FROM tblEmployee"),
                  QStringList{refused ? "1985-03-05" : c.stored});
        EXPECT_EQ(form->machine().mode(), refused ? RecordMode::Modify : RecordMode::Browse);
        if (refused)
            press(form.get(), "cmdCancel");
    }
}

// Save asks every typed field's own check before it writes, however it was reached: a slip the
// field would refuse on leaving (a date, a length) is refused at Save too, and nothing is written,
// when Save comes without the field being left (a click() in place of a shortcut of the screen).
TEST_F(EmployeeScreen, SaveAsksEachFieldsCheckBeforeItWrites)
{
    // Each case types a slip into one field and clicks Save directly, without leaving the field
    // first.
    employee("E1", "Ann");
    const struct
    {
        const char *field;
        QString slip;
        QString says;
    } cases[] = {
        {"datBirthDate",
         "1/15/20255",
         "You typed 5 digits of the year; this field takes a year of four digits. Please enter a "
         "date as MM/dd/yyyy, years 1900 to 2099."},
        {"datBirthDate",
         "3/9/26",
         "You typed 2 digits of the year; this field takes a year of four digits. Please enter a "
         "date as MM/dd/yyyy, years 1900 to 2099."},
        {"datBirthDate",
         "4/31/2026",
         "April has no 31st: this field takes a day from 1 to 30. Please enter a date as "
         "MM/dd/yyyy, years 1900 to 2099."},
        {"txtFirstName", QString(60, QLatin1Char('x')), {}},
    };
    // The row is reset each time, so both checked columns are known before the slip.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        exec(gcnMain, "UPDATE tblEmployee SET BirthDate = '1985-03-05', FirstName = 'Ann'");
        auto form = open("B", "E1");
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        prompts().clear();
        retype(form.get(), "txtLastName", "Lee"); // Save shows
        QWidget *field = child<QWidget>(form.get(), c.field);
        // A date edit types into its focus proxy; a plain line edit has none and is used itself.
        QWidget *box = field->focusProxy() ? field->focusProxy() : field;
        // A click near the left edge, halfway down, puts focus in the box, and Ctrl+A selects its
        // text so the slip replaces it.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, c.slip);
        // QPushButton::click() fires Save with the field never left, so only Save's own check can
        // catch the slip.
        child<QPushButton>(form.get(), "cmdUpdate")->click();
        QCoreApplication::processEvents();

        // ASSERT, because first() below must not run on an empty list; the first-name case only
        // checks that one message appeared.
        ASSERT_EQ(prompts().texts().size(), 1) << prompts().texts().join("|").toStdString();
        if (!c.says.isEmpty()) {
            EXPECT_EQ(prompts().texts().first(), c.says);
        }
        // Neither column changes, so a refused field stops the whole write.
        EXPECT_EQ(rows(gcnMain, "SELECT BirthDate, FirstName FROM tblEmployee"),
                  QStringList{"1985-03-05|Ann"});
        EXPECT_EQ(form->machine().mode(), RecordMode::Modify);
        press(form.get(), "cmdCancel");
    }
}

// A new employee is saved as typed under its number, without a birth date when none is given;
// a number another employee has is refused with everything typed kept; a renumbered employee
// keeps its row.
TEST_F(EmployeeScreen, SavesAsTypedAndRefusesATakenNumber)
{
    employee("E1", "Al");
    auto form = open("A", "0");
    // Number typed in lowercase; the first name has blanks and single quotes that must be stored
    // unchanged.
    retype(form.get(), "txtEmployeeId", "e5");
    retype(form.get(), "txtFirstName", " Ann 'J' ");
    QLineEdit *phone = field(form.get(), "txtPhone");
    phone->setFocus();
    phone->setCursorPosition(1);
    QTest::keyClicks(phone, "5551234567");
    press(form.get(), "cmdUpdate");
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
    // The phone is stored formatted and padded with blanks. The birth date is empty, IncludeWoList
    // takes its default of 1 and Inactive is 0.
    EXPECT_EQ(rows(gcnMain,
                   "SELECT EmployeeID, FirstName, Phone, BirthDate, IncludeWoList, "
                   "Inactive FROM tblEmployee WHERE EmployeeID = 'E5'"),
              QStringList{"E5| Ann 'J' |(555) 123-4567        ||1|0"});
    EXPECT_EQ(field(form.get(), "txtEmployeeId")->text(), "E5") << "shown after the save";
    EXPECT_EQ(form->machine().mode(), RecordMode::Browse);

    const QString taken =
        "Employee Number you specified already exists. Please enter a different Employee Number.";
    // Renumbering to an existing number is refused: the mode stays Modify, the typed last name
    // stays in its box, and neither row gains it.
    retype(form.get(), "txtEmployeeId", "e1");
    retype(form.get(), "txtLastName", "Bay");
    press(form.get(), "cmdUpdate");
    EXPECT_EQ(prompts().texts(), QStringList{taken});
    EXPECT_EQ(form->machine().mode(), RecordMode::Modify);
    EXPECT_EQ(field(form.get(), "txtLastName")->text(), "Bay");
    EXPECT_EQ(rows(gcnMain, "SELECT EmployeeID, Lastname FROM tblEmployee ORDER BY 1"),
              QStringList({"E1|", "E5|"}));

    prompts().clear();
    // A free number is accepted and updates the same row: still two rows, E5 gone and E6 holding
    // Ann and Bay.
    retype(form.get(), "txtEmployeeId", "E6");
    press(form.get(), "cmdUpdate");
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
    EXPECT_EQ(rows(gcnMain, "SELECT EmployeeID, FirstName, Lastname FROM tblEmployee ORDER BY 1"),
              QStringList({"E1|Al|", "E6| Ann 'J' |Bay"}));
    EXPECT_TRUE(errors().isEmpty());
}

// Services are costed with the average labour cost of their crew's employees: a save that
// changes an employee's crew or labour cost asks whether to recompute them; Yes recomputes the
// crew it is in and the crew it left, in both service tables, with the employee.
TEST_F(EmployeeScreen, TheLabourQuestionRecomputesTheCrewsServices)
{
    // Two crews, each with one service row (LaborEstimate 2) and one work-order service row
    // (LaborEstimate 4); a CostEstimate of -1 marks a row not recomputed.
    const qint64 a =
        indicatorRow("INSERT INTO tblCrew (CrewNumber, Description) VALUES (1, 'A')", {});
    const qint64 b =
        indicatorRow("INSERT INTO tblCrew (CrewNumber, Description) VALUES (2, 'B')", {});
    for (qint64 crew : {a, b}) {
        exec(gcnMain,
             "INSERT INTO tblServiceUsed (CrewID, LaborEstimate, CostEstimate) VALUES (?, 2, -1)",
             {crew});
        exec(gcnMain,
             "INSERT INTO tblWoServiceUsed (CrewID, LaborEstimate, CostEstimate) VALUES (?, 4, -1)",
             {crew});
    }
    // Lists the cost estimates in crew order for each table, as "A,B / A,B".
    const auto estimates = [] {
        return rows(gcnMain, "SELECT CostEstimate FROM tblServiceUsed ORDER BY CrewID").join(",") +
               " / " +
               rows(gcnMain, "SELECT CostEstimate FROM tblWoServiceUsed ORDER BY CrewID").join(",");
    };
    const struct
    {
        const char *what;
        bool add;
        const char *crew; // the crew chosen ("" keeps it)
        const char *cost;
        const char *rate;
        // std::nullopt means no question is expected and no answer is queued.
        std::optional<bool> answer; // none: no question
        QString estimates;          // crew A, crew B in each table
    } cases[] = {
        {"cost changed, Yes", false, "", "20", "", true, "40,-1 / 80,-1"},
        {"cost changed, No", false, "", "20", "", false, "-1,-1 / -1,-1"},
        {"crew left for B, Yes", false, "2   B", "", "", true, "0,40 / 0,80"},
        {"only the rate changed", false, "", "", "9", std::nullopt, "-1,-1 / -1,-1"},
        {"new employee in crew B, Yes", true, "2   B", "", "", true, "-1,30 / -1,60"},
        {"new employee without crew or cost", true, "", "", "", std::nullopt, "-1,-1 / -1,-1"},
    };
    // Each case resets: E1 in crew A at cost 10, E2 in crew B at 30, every estimate back to -1.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        exec(gcnMain, "DELETE FROM tblEmployee");
        exec(gcnMain, "UPDATE tblServiceUsed SET CostEstimate = -1");
        exec(gcnMain, "UPDATE tblWoServiceUsed SET CostEstimate = -1");
        // Estimates are each table's LaborEstimate times the crew's average cost. Raising E1 to 20
        // gives crew A 2×20=40 and 4×20=80. Moving E1 to B leaves A at 0 and B averaging
        // (10+30)/2=20, so 40 and 80.
        employee(
            "E1", "Al", {QVariant(), QVariant(), "1", QVariant(), 0, 0, 0, a, 0, 10, "0", "1"});
        employee(
            "E2", "Bo", {QVariant(), QVariant(), "1", QVariant(), 0, 0, 0, b, 0, 30, "0", "1"});
        prompts().clear();
        // In add mode the new employee E3 has no cost, so crew B averages (30+0)/2=15: 2×15=30 and
        // 4×15=60.
        auto form = open(c.add ? "A" : "B", "E1");
        if (c.add) {
            retype(form.get(), "txtEmployeeId", "E3");
            retype(form.get(), "txtFirstName", "Cy");
        }
        // An empty string in crew, cost or rate leaves that field as loaded.
        if (*c.crew)
            child<QComboBox>(form.get(), "cboCrew")->setCurrentText(c.crew);
        if (*c.cost)
            retype(form.get(), "txtLaborCost", c.cost);
        if (*c.rate)
            retype(form.get(), "txtLaborRate", c.rate);
        if (c.answer)
            prompts().queueAnswer(*c.answer ? Prompter::Answer::Yes : Prompter::Answer::No);
        press(form.get(), "cmdUpdate");
        EXPECT_EQ(prompts().texts(), c.answer ? QStringList{kLabourQuestion} : QStringList{});
        EXPECT_EQ(estimates(), c.estimates);
        EXPECT_EQ(form->machine().mode(), RecordMode::Browse);
        // The employee is saved whatever the answer: three rows after an add, two otherwise.
        EXPECT_EQ(GetRecordCount("tblEmployee"), c.add ? 3 : 2) << "the employee is saved";
    }
    EXPECT_TRUE(errors().isEmpty());
}

// A save that fails writes nothing, asks nothing more and keeps what was typed.
TEST_F(EmployeeScreen, AFailedSaveKeepsNothingOfIt)
{
    // Crew A with one row in each service table and E1 at cost 10, so a Yes after a cost change
    // must write both.
    const qint64 a =
        indicatorRow("INSERT INTO tblCrew (CrewNumber, Description) VALUES (1, 'A')", {});
    exec(gcnMain,
         "INSERT INTO tblServiceUsed (CrewID, LaborEstimate, CostEstimate) VALUES (?, 2, -1)",
         {a});
    exec(gcnMain,
         "INSERT INTO tblWoServiceUsed (CrewID, LaborEstimate, CostEstimate) VALUES (?, 4, -1)",
         {a});
    employee("E1", "Al", {QVariant(), QVariant(), "1", QVariant(), 0, 0, 0, a, 0, 10, "0", "1"});
    auto form = open("B", "E1");

    // The recomputation fails: the employee's new cost goes with it.
    TestSql::refuse(gcnMain, "noWoLines", "UPDATE", "tblWoServiceUsed");
    retype(form.get(), "txtLaborCost", "20");
    prompts().queueAnswer(Prompter::Answer::Yes);
    press(form.get(), "cmdUpdate");
    EXPECT_EQ(prompts().texts().first(), kLabourQuestion);
    // After the question, the failed recomputation is reported. The cost stays 10 and the other
    // service table stays at -1, so nothing of the save is kept. The form stays in Modify with 20
    // still typed.
    EXPECT_TRUE(prompts().texts().contains("Problem in changing Service Total Labor cost."));
    EXPECT_EQ(rows(gcnMain, "SELECT LaborCost FROM tblEmployee"), QStringList{"10"});
    EXPECT_EQ(rows(gcnMain, "SELECT CostEstimate FROM tblServiceUsed"), QStringList{"-1"});
    EXPECT_EQ(form->machine().mode(), RecordMode::Modify);
    EXPECT_EQ(field(form.get(), "txtLaborCost")->text(), "20");
    TestSql::allow(gcnMain, "noWoLines", "tblWoServiceUsed");

    // The employee's own row cannot be written: the question came before the save began (no
    // window waits while the save holds the write lock), and nothing is recomputed.
    TestSql::refuse(gcnMain, "noEmployees", "UPDATE", "tblEmployee");
    prompts().clear();
    prompts().queueAnswer(Prompter::Answer::Yes);
    press(form.get(), "cmdUpdate");
    EXPECT_EQ(prompts().texts().first(), kLabourQuestion);
    EXPECT_FALSE(prompts().texts().contains("Problem in changing Service Total Labor cost."));
    EXPECT_EQ(rows(gcnMain, "SELECT LaborCost FROM tblEmployee"), QStringList{"10"});
    EXPECT_EQ(rows(gcnMain, "SELECT CostEstimate FROM tblServiceUsed"), QStringList{"-1"});
    EXPECT_EQ(form->machine().mode(), RecordMode::Modify);
    TestSql::allow(gcnMain, "noEmployees", "tblEmployee");
}

// No keeps both rows. Each Yes then deletes the shown employee and shows the first one left: E1
// after E2, then none.
TEST_F(EmployeeScreen, DeleteAsksAndShowsTheFirstEmployeeOrNone)
{
    employee("E1", "Al");
    employee("E2", "Bo");
    auto form = open("B", "E2");
    prompts().queueAnswer(Prompter::Answer::No);
    press(form.get(), "cmdDelete");
    EXPECT_EQ(GetRecordCount("tblEmployee"), 2);
    for (const char *left : {"E1", ""}) {
        prompts().queueAnswer(Prompter::Answer::Yes);
        press(form.get(), "cmdDelete");
        EXPECT_EQ(field(form.get(), "txtEmployeeId")->text(), left);
    }
    EXPECT_TRUE(form->machine().isEmpty());
    EXPECT_EQ(prompts().texts().first(), "Are you sure you want to Delete this record?");
}

// The country, state and position buttons open the lookup-list editor on their list at the
// item chosen (the state's on the chosen country); what changed there shows when it closes, and
// a screen in browse stays in browse.
TEST_F(EmployeeScreen, TheLookupButtonsEditTheirListsAndReloadThem)
{
    // Canada with state ON and position Mechanic give each lookup button a chosen item to open on.
    const qint64 canada = item(1, "Canada");
    const qint64 on = item(canada, "ON");
    const qint64 mechanic = item(3, "Mechanic");
    employee("E1",
             "Al",
             {QVariant(), QVariant(), "1", QVariant(), canada, on, 0, 0, mechanic, 0, "0", "1"});
    auto form = open("B", "E1");
    const struct
    {
        const char *button;
        const char *combo;
        QString opened; // list, filter, item shown
        const char *renamed;
    } cases[] = {
        {"cmdCountry", "cboCountry", "Country||Canada", "Kanada"},
        {"cmdState", "cboState", "State|Kanada|ON", "QC"},
        {"cmdPosition", "cboPosition", "Employee Position||Mechanic", "Fitter"},
    };
    // Country runs before State, so the state editor's filter shows the country already renamed to
    // Kanada.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        QString opened;
        // The zero-delay timer fires once the lookup editor's modal loop is running. If no modal
        // editor is up it does nothing, and opened stays empty and fails the check. Otherwise it
        // records the list, the filter (when shown) and the item name, then renames the item,
        // saves and exits.
        QTimer::singleShot(0, [&] {
            QWidget *editor = QApplication::activeModalWidget();
            if (!editor)
                return;
            auto *filter = editor->findChild<QComboBox *>("cboIndicator");
            opened = editor->findChild<QListWidget *>("lstIndicatorP")->item(0)->text() + "|" +
                     (filter->isVisibleTo(editor) ? filter->currentText() : QString()) + "|" +
                     editor->findChild<QLineEdit *>("txtName")->text();
            retype(editor, "txtName", c.renamed);
            press(editor, "cmdUpdate");
            press(editor, "cmdExit");
        });
        press(form.get(), c.button);
        EXPECT_EQ(opened, c.opened);
        // After the editor closes the combo shows the new name, and the screen is still in Browse.
        EXPECT_EQ(combo(form.get(), c.combo), c.renamed);
        EXPECT_EQ(form->machine().mode(), RecordMode::Browse);
    }
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
    screenshot(form.get(), "frmEmployee-after-lookups");
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(EmployeeScreen, ASaveOverAnotherProgramsChangeIsRefused)
{
    employee("E1", "Al");
    auto form = open("B", "E1");
    retype(form.get(), "txtLastName", "typed");
    // Another program changes the row and raises RowVersion after the user began typing.
    exec(gcnMain, "UPDATE tblEmployee SET Lastname = 'elsewhere', RowVersion = RowVersion + 1");
    // Ok and then No are queued for the prompts the refused save raises.
    prompts().queueAnswer(Prompter::Answer::Ok);
    prompts().queueAnswer(Prompter::Answer::No);
    press(form.get(), "cmdUpdate");
    // The record-changed message comes first. The other program's last name stays in the table,
    // and the typed text stays in the box.
    EXPECT_EQ(prompts().texts().first(), ManagerSupport::kRecordChangedMessage);
    EXPECT_EQ(rows(gcnMain, "SELECT Lastname FROM tblEmployee"), QStringList{"elsewhere"});
    EXPECT_EQ(field(form.get(), "txtLastName")->text(), "typed");
}

} // namespace
