#include "admin/login.h"
#include "admin/usermanagement.h"
#include "admin/userrights.h"
#include "core/database.h"
#include "core/passwords.h"
#include "core/usernames.h"
#include "records/clsusermanager.h"
#include "support/testdataroot.h"

#include <sodium.h>

namespace {

void addUser(const QString &name, const QString &password)
{
    const auto hashed = Passwords::hash(password);
    ASSERT_TRUE(hashed.ok());
    const auto r =
        Sql::execute(gcnMain.db(),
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

// The tests hash at a cheap cost; the program's own cost is libsodium's interactive limits, and a
// hash made with it carries exactly that cost (the library finds no need to hash it again),
// while one made at another cost does not pass for it.
TEST(Passwords, AHashOfTheProgramsCostNeedsNoRehash)
{
    const Passwords::Cost production = Passwords::productionCost();
    EXPECT_EQ(production.opsLimit, crypto_pwhash_OPSLIMIT_INTERACTIVE);
    EXPECT_EQ(production.memLimit, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    const Passwords::Cost testCost = Passwords::cost();
    const QByteArray cheap = Passwords::hash("Tr0ub'adour").value().toLatin1();
    Passwords::setCost(production);
    const QByteArray stored = Passwords::hash("Tr0ub'adour").value().toLatin1();
    Passwords::setCost(testCost);
    EXPECT_EQ(crypto_pwhash_str_needs_rehash(
                  stored.constData(), production.opsLimit, production.memLimit),
              0);
    EXPECT_EQ(
        crypto_pwhash_str_needs_rehash(cheap.constData(), production.opsLimit, production.memLimit),
        1);
    EXPECT_TRUE(Passwords::verify("Tr0ub'adour", QString::fromLatin1(stored)));
}

class LoginTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        ASSERT_TRUE(setAdministratorPassword("Secret").ok());
        addUser("O'Brien", "it's me");
    }
};

TEST_F(LoginTest, TheNameMatchesInAnyCaseAndThePasswordExactly)
{
    struct Case
    {
        const char *name, *password;
        const char *user;
    };
    const Case cases[] = {{"admin", "Secret", "admin"},
                          {"Admin", "Secret", "admin"},
                          {"ADMIN", "Secret", "admin"},
                          {"admin", "secret", ""},
                          {" admin ", "Secret", "admin"},
                          {"admin", "Secret ", ""},
                          {"o'brien", "it's me", "O'Brien"},
                          {"O'Brien' OR '1'='1", "x", ""},
                          {"nobody", "", ""},
                          {"", "", ""}};
    for (const Case &c : cases) {
        gstrUserName.clear();
        LoginAttempts window;
        const bool matches = *c.user;
        const auto outcome = window.attempt(c.name, c.password);
        EXPECT_EQ(outcome == LoginAttempts::Outcome::LoggedIn, matches)
            << c.name << "/" << c.password;
        EXPECT_EQ(window.refused(), !matches);
        EXPECT_EQ(gstrUserName, c.user) << "the stored name, never the text as typed";
    }
}

// Runs at the program's own cost instead of the tests' cheap one (the lowest there is), so that
// a hash at the lowest cost is a weak one.
class ProductionCostLoginTest : public LoginTest
{
protected:
    void SetUp() override
    {
        Passwords::setCost(Passwords::productionCost());
        LoginTest::SetUp();
    }
    void TearDown() override
    {
        LoginTest::TearDown();
        Passwords::setCost(m_testCost);
    }

private:
    const Passwords::Cost m_testCost = Passwords::cost();
};

// A hash made with weaker limits than new ones get (a restored backup of an older release may
// carry one) still logs in, and is made anew at that log-in; a wrong password or a hash of
// today's limits leaves the stored hash as it is.
TEST_F(ProductionCostLoginTest, AWeakHashIsMadeAnewAtTheNextLogIn)
{
    char weak[crypto_pwhash_STRBYTES];
    const QByteArray password("it's me");
    ASSERT_EQ(crypto_pwhash_str(weak,
                                password.constData(),
                                quint64(password.size()),
                                crypto_pwhash_OPSLIMIT_MIN,
                                crypto_pwhash_MEMLIMIT_MIN),
              0);
    ASSERT_TRUE(Sql::execute(gcnMain.db(),
                             "UPDATE tblUser SET Password = ? WHERE UserName = 'O''Brien'",
                             {QString::fromLatin1(weak)})
                    .ok());
    const QString admin = storedPassword("admin");

    LoginAttempts window;
    EXPECT_EQ(window.attempt("o'brien", "it is me"), LoginAttempts::Outcome::TryAgain);
    EXPECT_EQ(storedPassword("O'Brien"), QString::fromLatin1(weak));
    EXPECT_EQ(window.attempt("o'brien", "it's me"), LoginAttempts::Outcome::LoggedIn);
    const QByteArray renewed = storedPassword("O'Brien").toLatin1();
    EXPECT_NE(renewed, QByteArray(weak));
    EXPECT_EQ(crypto_pwhash_str_needs_rehash(renewed.constData(),
                                             crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                             crypto_pwhash_MEMLIMIT_INTERACTIVE),
              0)
        << renewed.constData();
    EXPECT_TRUE(credentialsMatch("O'Brien", "it's me").value());

    LoginAttempts other;
    EXPECT_EQ(other.attempt("admin", "Secret"), LoginAttempts::Outcome::LoggedIn);
    EXPECT_EQ(storedPassword("admin"), admin);
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(LoginTest, ThreeAttemptsThenTheWindowRefuses)
{
    LoginAttempts window;
    EXPECT_EQ(window.attempt("admin", "guess"), LoginAttempts::Outcome::TryAgain);
    EXPECT_EQ(window.attempt("admin", "Secret"), LoginAttempts::Outcome::LoggedIn);
    EXPECT_EQ(gstrUserName, "admin");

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
    ASSERT_TRUE(
        Sql::execute(gcnMain.db(), "UPDATE tblUser SET Password = NULL WHERE UserName = 'admin'")
            .ok());
    EXPECT_FALSE(administratorHasPassword().value());
    LoginAttempts window;
    EXPECT_EQ(window.attempt("admin", ""), LoginAttempts::Outcome::TryAgain);
    ASSERT_TRUE(setAdministratorPassword("New one").ok());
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
    gstrUserName = "O'Brien";
    const QString before = storedPassword("O'Brien");
    EXPECT_EQ(changePassword("IT'S ME", "new", "new"), PasswordChange::OldPasswordWrong);
    EXPECT_EQ(changePassword("it's me", "New", "new"), PasswordChange::ConfirmationDiffers);
    EXPECT_EQ(storedPassword("O'Brien"), before);

    EXPECT_EQ(changePassword("it's me", "n3w pass", "n3w pass"), PasswordChange::Changed);
    // Not kept in the clear. (A part of it alone may turn up in the salt or hash by chance.)
    EXPECT_FALSE(storedPassword("O'Brien").contains("n3w pass"));
    EXPECT_FALSE(credentialsMatch("O'Brien", "it's me").value());
    EXPECT_TRUE(credentialsMatch("O'Brien", "n3w pass").value());
    EXPECT_TRUE(credentialsMatch("admin", "Secret").value()) << "only the own row changes";

    EXPECT_EQ(changePassword("n3w pass", "", ""), PasswordChange::Changed);
    EXPECT_TRUE(credentialsMatch("O'Brien", "").value());
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(LoginTest, WhoHasTheAdministratorsRights)
{
    struct Case
    {
        const char *user;
        bool administrator;
        bool administratorRights;
    };
    // The administrator is the stored name "admin" exactly; nothing typed is compared with it.
    const Case cases[] = {{"", false, true},
                          {"admin", true, true},
                          {"ADMIN", false, false},
                          {"adm\u0131n", false, false},
                          {"O'Brien", false, false}};
    for (const Case &c : cases) {
        gstrUserName = c.user;
        EXPECT_EQ(isAdministrator(), c.administrator) << c.user;
        EXPECT_EQ(hasAdministratorRights(), c.administratorRights) << c.user;
    }
}

// Log-in takes as long for a name that is unknown or has no password as for a real one: each
// attempt makes exactly one password check.
TEST_F(LoginTest, EveryAttemptMakesOnePasswordCheck)
{
    ASSERT_TRUE(Sql::execute(gcnMain.db(),
                             "INSERT INTO tblUser (UserName, Password) VALUES ('nopass', NULL), "
                             "('plain', 'not a hash')")
                    .ok());
    for (const char *name : {"admin", "nobody", "nopass", "plain", ""}) {
        const quint64 before = Passwords::verificationCount();
        EXPECT_FALSE(credentialsMatch(name, "guess").value()) << name;
        EXPECT_EQ(Passwords::verificationCount(), before + 1) << name;
    }
}

// One rule for user names: the names a table of users is added with, then logged in with, and
// the user, administrator test and rights each log-in gives.
class UserNameRuleTest : public LoginTest
{
protected:
    void SetUp() override
    {
        LoginTest::SetUp();
        for (const char *name : {"j\u00fcrgen", "Stra\u00dfe", "Bob Lee", "Jos\u00e9"})
            ASSERT_TRUE(add(QString::fromUtf8(name), "pw"));
        ASSERT_TRUE(Sql::execute(gcnMain.db(),
                                 "UPDATE tblUser SET EqAdd = '1', InvPartHistory = '1' "
                                 "WHERE UserName = ?",
                                 {QString::fromUtf8("j\u00fcrgen")})
                        .ok());
    }
    static bool add(const QString &name, const QString &password)
    {
        clsUser user;
        user.setUserName(UserNames::stored(name));
        user.setPassword(password);
        user.setEmployeeID("  ");
        return clsUser_Manager().SaveRecord(user, "A");
    }
};

TEST_F(UserNameRuleTest, NamesThatFoldOntoAnotherAreRefused)
{
    struct Case
    {
        const char *name;
        bool added;
    };
    const Case cases[] = {
        {"adm\u0131n", false}, // dotless i: its upper case is ADMIN
        {"ADMIN", false},
        {" admin ", false},
        {"J\u00dcRGEN", false}, // accented, another case
        {"STRASSE", false},     // the sharp s upper-cased
        {"strasse", false},
        {"bob  lee", false},               // case and a run of blanks
        {"\uff22\uff4f\uff42 Lee", false}, // full-width letters
        {"Jose", true},                    // a letter without its accent is another letter
        {"J\u00fcrgen2", true},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(UserManagement::IsUserExist(name).value(), !c.added) << c.name;
        EXPECT_EQ(add(name, "pw"), c.added) << c.name;
    }
}

TEST_F(UserNameRuleTest, LogInRightsAndTheAdministratorTestUseTheStoredName)
{
    // A user stored before names were tested on adding; it is a user of its own.
    ASSERT_TRUE(Sql::execute(gcnMain.db(),
                             "INSERT INTO tblUser (UserName, Password) VALUES (?, ?)",
                             {QString::fromUtf8("adm\u0131n"), Passwords::hash("own").value()})
                    .ok());
    struct Case
    {
        const char *typed;
        const char *password;
        const char *user;
        bool administrator;
        bool rights;
    };
    const Case cases[] = {
        {"admin", "Secret", "admin", true, true},
        {"ADMIN", "Secret", "admin", true, true},
        {"adm\u0131n", "own", "adm\u0131n", false, false},
        {"adm\u0131n", "Secret", "", false, false},
        {"j\u00fcrgen", "pw", "j\u00fcrgen", false, true},
        {"J\u00dcRGEN", "pw", "j\u00fcrgen", false, true},
        {"STRASSE", "pw", "Stra\u00dfe", false, false},
        {" bob   LEE ", "pw", "Bob Lee", false, false},
        {"Jose", "pw", "", false, false},
    };
    for (const Case &c : cases) {
        gstrUserName.clear();
        LoginAttempts window;
        const QString user = QString::fromUtf8(c.user);
        EXPECT_EQ(window.attempt(QString::fromUtf8(c.typed), c.password) ==
                      LoginAttempts::Outcome::LoggedIn,
                  !user.isEmpty())
            << c.typed;
        EXPECT_EQ(gstrUserName, user) << c.typed;
        if (user.isEmpty())
            continue;
        EXPECT_EQ(isAdministrator(), c.administrator) << c.typed;
        SetUserRole();
        EXPECT_EQ(gUserRights.EqAdd, c.rights) << c.typed;
        EXPECT_EQ(gUserRights.InvPartHistory, c.rights) << c.typed;
    }

    // The user found by a name typed in another case changes the own password.
    gstrUserName.clear();
    LoginAttempts window;
    ASSERT_EQ(window.attempt(QString::fromUtf8("J\u00dcRGEN"), "pw"),
              LoginAttempts::Outcome::LoggedIn);
    EXPECT_EQ(changePassword("pw", "new", "new"), PasswordChange::Changed);
    EXPECT_TRUE(credentialsMatch(QString::fromUtf8("j\u00fcrgen"), "new").value());
    EXPECT_TRUE(errors().isEmpty());
}
