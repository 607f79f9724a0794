#include "admin/login.h"
#include "admin/userrights.h"
#include "core/database.h"
#include "core/passwords.h"
#include "support/testdataroot.h"

namespace {

void addUser(const QString &name, const QString &password)
{
    const auto hashed = Passwords::hash(password);
    ASSERT_TRUE(hashed.ok());
    const auto r = Sql::execute(gcnMain.db(),
                                "INSERT INTO tblUser (UserName, Password, EmployeeID) VALUES (?, ?, '  ')",
                                {name, hashed.value()});
    ASSERT_TRUE(r.ok()) << r.error().description.toStdString();
}

QString storedPassword(const QString &name)
{
    return Sql::selectValue(gcnMain.db(), "SELECT Password FROM tblUser WHERE UserName = ?", {name})
        .value()
        .toString();
}

} // namespace

TEST(Passwords, OnlyTheExactPasswordMatchesItsSaltedHash)
{
    const QString stored = Passwords::hash("Tr0ub'adour").value();
    EXPECT_NE(stored, Passwords::hash("Tr0ub'adour").value()) << "every hash has its own salt";
    EXPECT_FALSE(stored.contains("Tr0ub"));
    EXPECT_TRUE(Passwords::verify("Tr0ub'adour", stored));
    for (const char *wrong : {"tr0ub'adour", "Tr0ub'adour ", "", "Tr0ub"})
        EXPECT_FALSE(Passwords::verify(wrong, stored)) << wrong;
    // A column that holds no hash (no password set yet, or text from elsewhere) matches nothing.
    for (const QString &notAHash : {QString(), QString(""), QString("Tr0ub'adour")})
        EXPECT_FALSE(Passwords::verify(notAHash, notAHash));
}

class LoginTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        ASSERT_TRUE(SetAdministratorPassword("Secret").ok());
        addUser("O'Brien", "it's me");
    }
};

TEST_F(LoginTest, TheNameMatchesInAnyCaseAndThePasswordExactly)
{
    struct Case { const char *name, *password; bool matches; };
    const Case cases[] = {{"admin", "Secret", true},     {"Admin", "Secret", true},
                          {"ADMIN", "Secret", true},     {"admin", "secret", false},
                          {"admin ", "Secret", false},   {"o'brien", "it's me", true},
                          {"O'Brien' OR '1'='1", "x", false}, {"nobody", "", false}};
    for (const Case &c : cases) {
        gstrUserName.clear();
        LoginAttempts window;
        const auto outcome = window.attempt(c.name, c.password);
        EXPECT_EQ(outcome == LoginAttempts::Outcome::LoggedIn, c.matches) << c.name << "/" << c.password;
        EXPECT_EQ(window.refused(), !c.matches);
        EXPECT_EQ(gstrUserName, c.matches ? QString(c.name).toUpper() : QString());
    }
}

TEST_F(LoginTest, ThreeAttemptsThenTheWindowRefuses)
{
    LoginAttempts window;
    EXPECT_EQ(window.attempt("admin", "guess"), LoginAttempts::Outcome::TryAgain);
    EXPECT_EQ(window.attempt("admin", "Secret"), LoginAttempts::Outcome::LoggedIn);
    EXPECT_EQ(gstrUserName, "ADMIN");

    gstrUserName.clear();
    LoginAttempts other;
    EXPECT_EQ(other.attempt("admin", "a"), LoginAttempts::Outcome::TryAgain);
    EXPECT_EQ(other.attempt("admin", "b"), LoginAttempts::Outcome::TryAgain);
    EXPECT_EQ(other.attempt("admin", "Secret "), LoginAttempts::Outcome::NoChancesLeft);
    EXPECT_TRUE(other.refused());
    EXPECT_TRUE(gstrUserName.isEmpty());
}

TEST_F(LoginTest, AnAdministratorWithoutPasswordCannotLogIn)
{
    ASSERT_TRUE(Sql::execute(gcnMain.db(), "UPDATE tblUser SET Password = NULL WHERE UserName = 'admin'").ok());
    EXPECT_FALSE(administratorHasPassword().value());
    LoginAttempts window;
    EXPECT_EQ(window.attempt("admin", ""), LoginAttempts::Outcome::TryAgain);
    ASSERT_TRUE(SetAdministratorPassword("New one").ok());
    EXPECT_TRUE(administratorHasPassword().value());
    EXPECT_EQ(window.attempt("admin", "New one"), LoginAttempts::Outcome::LoggedIn);
}

TEST_F(LoginTest, ACheckThatCannotBeMadeIsReportedAndStillCountsAsAnAttempt)
{
    LoginAttempts window;
    EXPECT_EQ(window.attempt("admin", "a"), LoginAttempts::Outcome::TryAgain);
    EXPECT_EQ(window.attempt("admin", "b"), LoginAttempts::Outcome::TryAgain);
    gcnMain.close();
    EXPECT_EQ(window.attempt("admin", "Secret"), LoginAttempts::Outcome::Failed);
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors()[0].module, "frmLogin");
    EXPECT_EQ(errors()[0].procedure, "cmdContinue_Click");
    reopenConnections();
    EXPECT_EQ(window.attempt("admin", "c"), LoginAttempts::Outcome::NoChancesLeft);
}

TEST_F(LoginTest, ChangingTheOwnPassword)
{
    gstrUserName = "O'BRIEN";
    const QString before = storedPassword("O'Brien");
    EXPECT_EQ(ChangePassword("IT'S ME", "new", "new"), PasswordChange::OldPasswordWrong);
    EXPECT_EQ(ChangePassword("it's me", "New", "new"), PasswordChange::ConfirmationDiffers);
    EXPECT_EQ(storedPassword("O'Brien"), before);

    EXPECT_EQ(ChangePassword("it's me", "n3w pass", "n3w pass"), PasswordChange::Changed);
    EXPECT_FALSE(storedPassword("O'Brien").contains("n3w"));
    EXPECT_FALSE(credentialsMatch("O'Brien", "it's me").value());
    EXPECT_TRUE(credentialsMatch("O'Brien", "n3w pass").value());
    EXPECT_TRUE(credentialsMatch("admin", "Secret").value()) << "only the own row changes";

    EXPECT_EQ(ChangePassword("n3w pass", "", ""), PasswordChange::Changed);
    EXPECT_TRUE(credentialsMatch("O'Brien", "").value());
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(LoginTest, WhoHasTheAdministratorsRights)
{
    struct Case { const char *user; bool administrator; bool administratorRights; };
    const Case cases[] = {{"", false, true}, {"ADMIN", true, true}, {"O'BRIEN", false, false}};
    for (const Case &c : cases) {
        gstrUserName = c.user;
        EXPECT_EQ(isAdministrator(), c.administrator) << c.user;
        EXPECT_EQ(hasAdministratorRights(), c.administratorRights) << c.user;
    }
}
