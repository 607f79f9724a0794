/*
 * Drives the user management screen and the user roles screen as a person would, through their
 * named child widgets, then checks tblUser, the prompts shown and the error log. UserScreenTest
 * runs each case as admin and clears the injected employee screen in TearDown, so a stub from one
 * case cannot reach the next. RolesScreenTest adds one user and finds each right's check box
 * through userRightCatalogue(). Editing a field moves the management screen from Browse to Modify,
 * and closing, or leaving a row with unsaved edits, is refused or asks first. Answers are queued
 * on the prompt recorder before the action that asks.
 */
#include "admin/frmusermanagement.h"
#include "admin/frmuserroles.h"
#include "admin/login.h"
#include "admin/userrights.h"
#include "admin/userroles.h"
#include "core/database.h"
#include "kit/datagrid.h"
#include "records/clsusermanager.h"
#include "records/managersupport.h"
#include "screendriving.h"
#include "support/testdataroot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using UserManagement::Mode;

namespace {

// Saves through clsUser_Manager in mode "A". The default employee of two blanks is also what the
// employee combo shows when no employee is set.
void addUser(const QString &name, const QString &password, const QString &employee = "  ")
{
    clsUser user;
    user.setUserName(name);
    user.setPassword(password);
    user.setEmployeeID(employee);
    ASSERT_TRUE(clsUser_Manager().SaveRecord(user, "A"));
}

void addEmployee(const QString &id)
{
    ASSERT_TRUE(
        Sql::execute(gcnMain.db(), "INSERT INTO tblEmployee (EmployeeID) VALUES (?)", {id}).ok());
}

// Reads the stored EmployeeID straight from the table, bypassing the screen.
QString employeeOf(const QString &user)
{
    return Sql::selectValue(
               gcnMain.db(), "SELECT EmployeeID FROM tblUser WHERE UserName = ?", {user})
        .value()
        .toString();
}

// Chooses an item of the combo as a user would.
void choose(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which is the signal a user's choice sends, so it is
    // emitted by hand.
    emit combo->activated(index);
}

} // namespace

class UserScreenTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // The user screens refuse anyone but the administrator, so each case runs as admin.
        gstrUserName = "admin";
    }
    void TearDown() override
    {
        // Clears the employee-screen hook that a case may have replaced with a stub.
        frmUserManageMent::setEmployeeScreen({});
        DatabaseTest::TearDown();
    }

    // The user shown and the state of the controls that matter.
    static QString shown(frmUserManageMent &w)
    {
        return child<QLineEdit>(w, "txtUserName")->text();
    }
    static bool enabled(frmUserManageMent &w, const char *button)
    {
        return child<QPushButton>(w, button)->isEnabled();
    }
    static void selectRow(frmUserManageMent &w, int row)
    {
        auto *grid = child<DataGrid>(w, "grdUser");
        // Moving the grid's current index is what switches the user shown, including the discard
        // question when edits are pending.
        grid->setCurrentIndex(grid->model()->index(row, 0));
    }
};

TEST_F(UserScreenTest, WithOnlyTheAdministratorTheListIsEmptyAndOnlyAddActs)
{
    frmUserManageMent w;
    w.show();
    // Only the admin row exists and the list leaves it out, so nothing is shown: the fields are
    // read-only and only Add acts.
    EXPECT_EQ(child<DataGrid>(w, "grdUser")->rowCount(), 0);
    EXPECT_TRUE(child<QLineEdit>(w, "txtUserName")->isReadOnly());
    EXPECT_TRUE(child<QLineEdit>(w, "txtPassword")->isReadOnly());
    EXPECT_FALSE(child<QComboBox>(w, "cboEmployee")->isEnabled());
    EXPECT_TRUE(enabled(w, "cmdAdd"));
    for (const char *off : {"cmdDelete", "cmdRole", "cmdEmployee"})
        EXPECT_FALSE(enabled(w, off)) << off;
    EXPECT_TRUE(w.close());
}

TEST_F(UserScreenTest, AddingAUserStoresTheNameTrimmedAndThePasswordAsTypedAndHashed)
{
    addEmployee("E7");
    addUser("Ann", "a");
    frmUserManageMent w;
    w.show();
    click(w, "cmdAdd");
    EXPECT_EQ(w.mode(), Mode::Add);
    // close() returns false while adding, and the window stays open.
    EXPECT_FALSE(w.close()) << "closing is refused while adding";
    EXPECT_TRUE(w.isVisible());
    // Going to roles during an add gives two prompts in order: save or revert first, then save
    // this record first.
    click(w, "cmdRole");
    EXPECT_EQ(prompts().texts(),
              (QStringList{"Save or revert the changes first.",
                           "Please save this record first, then go to the next screen"}));

    // Blanks around the name are trimmed on save, but those in the password are kept, as the two
    // credential checks below show.
    type(w, "txtUserName", " O'Brien ");
    type(w, "txtPassword", " pass word ");
    choose(child<QComboBox>(w, "cboEmployee"), "E7");
    click(w, "cmdUpdate");
    EXPECT_EQ(w.mode(), Mode::Browse);
    EXPECT_EQ(shown(w), "O'Brien");
    EXPECT_EQ(child<QLineEdit>(w, "txtPassword")->text(), "") << "a stored password is never shown";
    EXPECT_EQ(child<QComboBox>(w, "cboEmployee")->currentText(), "E7");
    EXPECT_TRUE(credentialsMatch("O'Brien", " pass word ").value())
        << "the password as typed, as log-in takes it";
    EXPECT_FALSE(credentialsMatch("O'Brien", "pass word").value());
    EXPECT_EQ(employeeOf("O'Brien"), "E7");
    EXPECT_EQ(UserRoles::readRights("O'Brien").value(), UserRoles::Rights{})
        << "a new user has no rights";
    EXPECT_TRUE(w.close());
}

TEST_F(UserScreenTest, ANewNameMustBeGivenAndUnique)
{
    addUser("Bob", "x");
    frmUserManageMent w;
    w.show();
    struct Case
    {
        const char *name;
        const char *message;
    };
    // A blank name, a name differing only in case, and admin with blanks around it each fail with
    // one message and stay in Add. Cancel returns to Browse on the user shown before, and the
    // table keeps only two rows.
    const Case cases[] = {{"   ", "User Name should not be blank."},
                          {"BOB", "User Name should be unique."},
                          {" admin ", "User Name should be unique."}};
    for (const Case &c : cases) {
        prompts().clear();
        click(w, "cmdAdd");
        type(w, "txtUserName", c.name);
        type(w, "txtPassword", "pw");
        click(w, "cmdUpdate");
        EXPECT_EQ(prompts().texts(), QStringList{c.message}) << c.name;
        EXPECT_EQ(w.mode(), Mode::Add);
        click(w, "cmdCancel");
    }
    EXPECT_EQ(w.mode(), Mode::Browse);
    EXPECT_EQ(shown(w), "Bob") << "revert shows the user shown before";
    EXPECT_EQ(Sql::selectValue(gcnMain.db(), "SELECT count(*) FROM tblUser").value().toInt(), 2);
}

// A new user without a password could never log in; a blank one is no password either.
TEST_F(UserScreenTest, ANewUserNeedsAPassword)
{
    frmUserManageMent w;
    w.show();
    for (const char *password : {"", "   "}) {
        prompts().clear();
        click(w, "cmdAdd");
        type(w, "txtUserName", "Ann");
        type(w, "txtPassword", password);
        click(w, "cmdUpdate");
        EXPECT_EQ(prompts().texts(), QStringList{"Password should not be blank."}) << password;
        EXPECT_EQ(w.mode(), Mode::Add);
        click(w, "cmdCancel");
    }
    EXPECT_FALSE(UserManagement::IsUserExist("Ann").value());
    // The manager refuses a user with no password set, not only the screen.
    EXPECT_FALSE(clsUser_Manager().SaveRecord(
        [] {
            clsUser u;
            u.setUserName("Ann");
            u.setEmployeeID("  ");
            return u;
        }(),
        "A"))
        << "the manager refuses it too";
}

TEST_F(UserScreenTest, ChangingAListedUsersPasswordOrEmployee)
{
    addEmployee("E1");
    addEmployee("E2");
    addUser("Ann", "first", "E1");
    addUser("Bob", "bobs");
    frmUserManageMent w;
    w.show();
    // The first listed user is shown on opening. Typing a password switches to Modify and disables
    // Add and Delete.
    EXPECT_EQ(shown(w), "Ann");
    EXPECT_TRUE(child<QLineEdit>(w, "txtUserName")->isReadOnly());
    type(w, "txtPassword", "second");
    EXPECT_EQ(w.mode(), Mode::Modify);
    EXPECT_FALSE(enabled(w, "cmdAdd"));
    EXPECT_FALSE(enabled(w, "cmdDelete"));
    EXPECT_TRUE(child<QLineEdit>(w, "txtUserName")->isReadOnly()) << "a user is never renamed";
    click(w, "cmdUpdate");
    EXPECT_TRUE(credentialsMatch("Ann", "second").value());

    // An empty password box keeps the stored password.
    choose(child<QComboBox>(w, "cboEmployee"), "E2");
    // Choosing another employee alone also switches to Modify.
    EXPECT_EQ(w.mode(), Mode::Modify);
    click(w, "cmdUpdate");
    EXPECT_EQ(employeeOf("Ann"), "E2");
    EXPECT_TRUE(credentialsMatch("Ann", "second").value());

    // Choosing another user asks before an unsaved change is dropped; No keeps it.
    type(w, "txtPassword", "dropped");
    prompts().clear();
    // The answer is queued before the row change because selecting the row asks at once.
    prompts().queueAnswer(Prompter::Answer::No);
    selectRow(w, 1);
    EXPECT_EQ(prompts().texts(),
              QStringList{
                  "The changes to this record have not been saved. Do you want to discard them?"});
    EXPECT_EQ(prompts().messages()[0].defaultAnswer, Prompter::Answer::No)
        << "Enter keeps the edit";
    EXPECT_EQ(shown(w), "Ann");
    EXPECT_EQ(w.mode(), Mode::Modify);
    EXPECT_EQ(child<QLineEdit>(w, "txtPassword")->text(), "dropped");
    // After No, the grid is moved back to row 0 so the list and the form agree.
    EXPECT_EQ(child<DataGrid>(w, "grdUser")->focusedRow(), 0) << "the list stays on the user shown";
    prompts().queueAnswer(Prompter::Answer::Yes);
    // Yes drops the unsaved password; both stored passwords are unchanged afterwards.
    selectRow(w, 1);
    EXPECT_EQ(shown(w), "Bob");
    EXPECT_EQ(w.mode(), Mode::Browse);
    EXPECT_TRUE(credentialsMatch("Bob", "bobs").value());
    EXPECT_TRUE(credentialsMatch("Ann", "second").value());

    // An add with something typed asks as well; one with nothing typed is left at once.
    click(w, "cmdAdd");
    // An add with nothing typed is left without any prompt when another row is chosen.
    selectRow(w, 0);
    EXPECT_EQ(shown(w), "Ann");
    click(w, "cmdAdd");
    type(w, "txtUserName", "Cy");
    prompts().queueAnswer(Prompter::Answer::No);
    // Moving down in the grid with the keyboard asks the same question. After No the typed name
    // stays, and the three prompts are the earlier No and Yes questions plus this one.
    QTest::keyClick(child<DataGrid>(w, "grdUser"), Qt::Key_Down);
    EXPECT_EQ(w.mode(), Mode::Add);
    EXPECT_EQ(shown(w), "Cy");
    EXPECT_EQ(prompts().texts().size(), 3);
}

// Another program changes the user while this screen edits it: the save says so and offers the
// user as saved now.
TEST_F(UserScreenTest, ASaveOverAnotherUsersChangeIsRefusedAndTheSavedRowOffered)
{
    addEmployee("E1");
    addEmployee("E2");
    addUser("Ann", "first", "E1");
    frmUserManageMent w;
    w.show();
    // The edit is made on screen first, and then the same user is saved elsewhere with a blank
    // employee, so the screen's copy is stale when it saves.
    choose(child<QComboBox>(w, "cboEmployee"), "E2");
    clsUser elsewhere;
    elsewhere.setUserName("Ann");
    elsewhere.setEmployeeID("  ");
    ASSERT_TRUE(clsUser_Manager().SaveRecord(elsewhere, "M"));
    // Ok answers the record-changed message, and Yes accepts showing the saved row. That puts the
    // screen in Browse with the stored blank employee, and the E2 choice is dropped.
    prompts().queueAnswer(Prompter::Answer::Ok);
    prompts().queueAnswer(Prompter::Answer::Yes);
    click(w, "cmdUpdate");
    EXPECT_EQ(prompts().texts(),
              (QStringList{ManagerSupport::kRecordChangedMessage,
                           ManagerSupport::kShowSavedRecordQuestion}));
    EXPECT_EQ(employeeOf("Ann"), "  ");
    EXPECT_EQ(w.mode(), Mode::Browse);
    EXPECT_EQ(child<QComboBox>(w, "cboEmployee")->currentText(), "  ");

    // After the reload, the same edit saves without a conflict.
    choose(child<QComboBox>(w, "cboEmployee"), "E2");
    click(w, "cmdUpdate");
    EXPECT_EQ(employeeOf("Ann"), "E2") << "read again, the save goes through";
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(UserScreenTest, DeletingAsksFirstAndThenShowsTheFirstUser)
{
    addUser("Ann", "a");
    addUser("O'Brien", "b");
    frmUserManageMent w;
    w.show();
    selectRow(w, 1);
    ASSERT_EQ(shown(w), "O'Brien");
    prompts().queueAnswer(Prompter::Answer::No);
    click(w, "cmdDelete");
    EXPECT_EQ(shown(w), "O'Brien");
    prompts().queueAnswer(Prompter::Answer::Yes);
    click(w, "cmdDelete");
    // No keeps the user and Yes deletes it, after which the first listed user is shown. Both
    // confirmations carry the same text, and No is the default.
    EXPECT_EQ(prompts().texts(), QStringList(2, "Are you sure you want to Delete this record?"));
    EXPECT_EQ(prompts().messages()[0].defaultAnswer, Prompter::Answer::No) << "Enter never deletes";
    EXPECT_EQ(shown(w), "Ann");
    EXPECT_FALSE(UserManagement::IsUserExist("O'Brien").value());
    EXPECT_EQ(child<DataGrid>(w, "grdUser")->rowCount(), 1);
}

TEST_F(UserScreenTest, TheEmployeeListFollowsTheEmployeeScreen)
{
    addEmployee("E1");
    addUser("Ann", "a", "E1");
    addUser("Gone", "g", "E9");
    QStringList opened;
    // The stub records the mode and id it receives, adds employee E0 in the meantime, and returns
    // the id unchanged.
    frmUserManageMent::setEmployeeScreen([&](const QString &mode, QString &id) {
        opened << mode + ":" + id;
        addEmployee("E0");
        return id;
    });
    frmUserManageMent w;
    w.show();
    auto *combo = child<QComboBox>(w, "cboEmployee");
    // Before the employee screen opens, the combo holds the blank entry and E1. E9 has no row in
    // tblEmployee.
    EXPECT_EQ(combo->count(), 2);
    click(w, "cmdEmployee");
    EXPECT_EQ(opened, QStringList{"B:E1"});
    // After the employee screen returns, the list is reloaded so E0 appears at index 1 while E1
    // stays selected.
    EXPECT_EQ(combo->itemText(1), "E0") << "an employee added there is offered at once";
    EXPECT_EQ(combo->currentText(), "E1");
    EXPECT_EQ(w.mode(), Mode::Browse);

    // The second user refers to E9, which tblEmployee lacks, so showing that user warns about a
    // deleted lookup item and falls back to the blank entry.
    selectRow(w, 1);
    EXPECT_EQ(prompts().texts(),
              QStringList{"One of the lookup items has been deleted\nmanually from the database"});
    EXPECT_EQ(combo->currentText(), "  ");
}

TEST_F(UserScreenTest, OnlyTheAdministratorOpensTheUserScreens)
{
    // A name other than admin, even in upper case, gets the no-rights message from each screen,
    // one message apiece.
    gstrUserName = "BOB";
    frmUserManageMent::ShowUserDetail();
    frmUserRoles::ShowUserRolesDetail("Bob");
    EXPECT_EQ(prompts().texts(), QStringList(2, kNoActionRightsMessage));
}

class RolesScreenTest : public UserScreenTest
{
protected:
    void SetUp() override
    {
        UserScreenTest::SetUp();
        addUser("O'Brien", "x");
    }
    static QCheckBox *box(frmUserRoles &w, int right)
    {
        return child<QCheckBox>(w, userRightCatalogue()[right].checkBox);
    }
    // Clicks the box's indicator (a box is wider than its caption).
    static void tick(frmUserRoles &w, int right)
    {
        QCheckBox *b = box(w, right);
        // x = 4 lands on the indicator at the box's left edge, halfway down.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
    }
};

TEST_F(RolesScreenTest, TheBoxesComeFromTheCatalogueOnTheirTabs)
{
    // One check box is built for each catalogue entry, captioned and placed on the tab the entry
    // names, across four tabs.
    frmUserRoles w("O'Brien");
    auto *tabs = child<QTabWidget>(w, "tabRoles");
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ((QStringList{tabs->tabText(0), tabs->tabText(1), tabs->tabText(2), tabs->tabText(3)}),
              (QStringList{"Equipment", "Services", "Parts", "Reports"}));
    for (int i = 0; i < kUserRightCount; ++i) {
        const UserRight &r = userRightCatalogue()[i];
        QCheckBox *b = box(w, i);
        EXPECT_EQ(b->text(), r.caption);
        EXPECT_EQ(tabs->tabText(tabs->indexOf(b->parentWidget())), r.tab) << r.column;
        EXPECT_FALSE(b->isChecked()) << "rights never saved show clear";
    }
}

TEST_F(RolesScreenTest, ATickMovesToModifiedAndRevertRestoresTheStoredRights)
{
    UserRoles::Rights stored{};
    stored[2] = true;
    ASSERT_TRUE(UserRoles::saveRights("O'Brien", stored).ok());
    // The lower-case name still finds the user saved under the mixed-case name.
    frmUserRoles w("o'brien");
    w.show();
    EXPECT_TRUE(box(w, 2)->isChecked());
    // The save/cancel frame stays hidden in Browse and appears once a box is ticked.
    EXPECT_FALSE(child<QFrame>(w, "fraSaveCancel")->isVisible());

    tick(w, 0);
    // The roles screen reports its mode as a character: 'M' after a change and 'B' when browsing.
    EXPECT_EQ(w.mode(), 'M');
    EXPECT_TRUE(child<QFrame>(w, "fraSaveCancel")->isVisible());
    EXPECT_FALSE(w.close());
    // Cancel reloads the stored rights, so the tick on box 0 is undone and box 2 stays checked.
    click(w, "cmdCancel");
    EXPECT_EQ(w.mode(), 'B');
    EXPECT_FALSE(box(w, 0)->isChecked());
    EXPECT_TRUE(box(w, 2)->isChecked());
    EXPECT_EQ(UserRoles::readRights("O'Brien").value(), stored);
    EXPECT_TRUE(w.close());
}

TEST_F(RolesScreenTest, SaveWritesEveryRightAndLeavesTheRunningRightsAlone)
{
    // Every running right is cleared first, so EqAdd, which is right 0, still being false after
    // the save shows the running rights were not touched.
    gUserRights.setAll(false);
    frmUserRoles w("O'Brien");
    w.show();
    for (int right : {0, 13, 27})
        tick(w, right);
    click(w, "cmdUpdate");
    EXPECT_EQ(w.mode(), 'B');
    UserRoles::Rights expected{};
    expected[0] = expected[13] = expected[27] = true;
    EXPECT_EQ(UserRoles::readRights("O'Brien").value(), expected);
    EXPECT_FALSE(gUserRights.EqAdd) << "saved rights apply from the next log-in";
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(RolesScreenTest, AUserDeletedMeanwhileIsReportedNotSavedSilently)
{
    frmUserRoles w("O'Brien");
    w.show();
    // The user is deleted after the screen has loaded, so the save fails. The failure is logged
    // once under UserRole and cmdUpdate_Click, and the screen stays in Modify.
    ASSERT_TRUE(clsUser_Manager().DeleteRecord("O'Brien"));
    tick(w, 0);
    click(w, "cmdUpdate");
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors()[0].module, "UserRole");
    EXPECT_EQ(errors()[0].procedure, "cmdUpdate_Click");
    EXPECT_EQ(w.mode(), 'M');
}
