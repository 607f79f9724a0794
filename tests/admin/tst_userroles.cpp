/*
 * Checks how user rights are read from and written to the one-column-per-right layout of tblUser,
 * and how the user list and the existence lookup behave, against the database DatabaseTest
 * prepares. addUser and column work through plain SQL, so stored values can be set and inspected
 * without going through UserRoles or UserManagement. Rights are a fixed-size array indexed like
 * userRightCatalogue(), whose column field names each right's column.
 */
#include "admin/usermanagement.h"
#include "admin/userroles.h"
#include "core/database.h"
#include "support/testdataroot.h"

namespace {

// Inserts a bare row with a two-blank EmployeeID and leaves every rights column at its default, so
// the user starts with nothing saved.
void addUser(const QString &name)
{
    ASSERT_TRUE(Sql::execute(gcnMain.db(),
                             "INSERT INTO tblUser (UserName, EmployeeID) VALUES (?, '  ')",
                             {name})
                    .ok());
}

// A column name cannot be bound as a parameter, so it is formatted into the SQL while the user
// name is bound; value() assumes the row exists.
QString column(const QString &user, const QString &name)
{
    return Sql::selectValue(
               gcnMain.db(), QString("SELECT %1 FROM tblUser WHERE UserName = ?").arg(name), {user})
        .value()
        .toString();
}

} // namespace

using UserRolesTest = DatabaseTest;

TEST_F(UserRolesTest, OnlyAColumnHoldingOneGrantsARight)
{
    addUser("O'Brien");
    // The name contains a quote and is looked up in lower case, so the lookup binds the name and
    // ignores case.
    const auto none = UserRoles::readRights("o'brien");
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.value(), UserRoles::Rights{}) << "rights never saved read as refused";

    // Only the exact text '1' grants a right: '0', '2' and ' 1' with a leading blank all read as
    // refused. InvPartHistory is read back as index 27.
    ASSERT_TRUE(
        Sql::execute(gcnMain.db(),
                     "UPDATE tblUser SET EqAdd = '1', EqMod = '0', EqDel = '2', SerAdd = ' 1', "
                     "InvPartHistory = '1' WHERE UserName = ?",
                     {"O'Brien"})
            .ok());
    const UserRoles::Rights r = UserRoles::readRights("O'Brien").value();
    EXPECT_TRUE(r[0]);
    EXPECT_FALSE(r[1]);
    EXPECT_FALSE(r[2]);
    EXPECT_FALSE(r[3]);
    EXPECT_TRUE(r[27]);
}

TEST_F(UserRolesTest, EachRightIsSavedIntoItsOwnColumnAndAllAreWritten)
{
    addUser("O'Brien");
    // Each pass ticks exactly one right and checks every column, so a right written to the wrong
    // column, or a column left unwritten, shows up with the index pair in the failure message.
    for (int i = 0; i < kUserRightCount; ++i) {
        UserRoles::Rights rights{};
        rights[i] = true;
        ASSERT_TRUE(UserRoles::saveRights("O'BRIEN", rights).ok());
        for (int j = 0; j < kUserRightCount; ++j) {
            const QString name = QLatin1String(userRightCatalogue()[j].column);
            EXPECT_EQ(column("O'Brien", name), i == j ? "1" : "0")
                << "ticked " << i << ", column " << j;
        }
        EXPECT_EQ(UserRoles::readRights("O'Brien").value(), rights);
    }
    EXPECT_EQ(column("admin", "EqAdd"), "1") << "the administrator's row is not touched";
}

TEST_F(UserRolesTest, AUserThatIsNotThereIsAFailure)
{
    // A missing user gives error number 3021 from both reading and saving, rather than an empty
    // set of rights.
    EXPECT_EQ(UserRoles::readRights("nobody").error().number, 3021);
    EXPECT_EQ(UserRoles::saveRights("nobody", UserRoles::Rights{}).error().number, 3021);
}

TEST_F(UserRolesTest, TheUserListLeavesOutTheAdministratorAndEveryPassword)
{
    ASSERT_TRUE(
        Sql::execute(gcnMain.db(), "UPDATE tblUser SET Password = 'hash' WHERE UserName = 'admin'")
            .ok());
    addUser("zed");
    addUser("Ann");
    // Only UserName and EmployeeID come back, in name order, and the admin row is left out even
    // after a password is set on it.
    const RowSet list = UserManagement::GetUserInfo().value();
    EXPECT_EQ(list.columns(), (QStringList{"UserName", "EmployeeID"}));
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.valueAt(0, "UserName").toString(), "Ann");
    EXPECT_EQ(list.valueAt(1, "UserName").toString(), "zed");
    // IsUserExist still finds the admin row, although the list omits it, and matches regardless of
    // case.
    for (const char *name : {"ADMIN", "Admin", "ann", "Zed"})
        EXPECT_TRUE(UserManagement::IsUserExist(name).value()) << name;
    EXPECT_TRUE(UserManagement::IsUserExist("Ann ").value()) << "blanks around a name do not count";
    EXPECT_FALSE(UserManagement::IsUserExist("Anne").value());
}
