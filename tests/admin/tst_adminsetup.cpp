#include "admin/login.h"
#include "admin/setup.h"
#include "core/database.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/schemaupdate.h"
#include "support/testdataroot.h"

#include <QFileInfo>

namespace {

QVariant scalar(const QString &sql)
{
    return Sql::selectValue(gcnMain.db(), sql).value();
}

class AdminSetupTest : public DatabaseTest
{
protected:
    void TearDown() override
    {
        qunsetenv(kAdminPasswordVariable);
        DatabaseTest::TearDown();
    }

    std::function<std::optional<QString>()> answer(std::optional<QString> password)
    {
        return [this, password] {
            ++asked;
            return password;
        };
    }
    int asked = 0;
};

} // namespace

TEST_F(AdminSetupTest, TheShippedChangeScriptKeepsWhatIsThereAndNeverSwitchesLogInOff)
{
    ASSERT_TRUE(SetAdministratorPassword("Secret").ok());
    SetOption(OptionKey::SecurityOnOff, "1", false);
    ASSERT_EQ(InstallChangeScript(), "");
    EXPECT_FALSE(UpdateDatabase(true));
    EXPECT_TRUE(prompts().messages().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(DataRoot::changeScriptPath()));
    EXPECT_EQ(GetOption(OptionKey::DbVersion, false), "1");
    EXPECT_TRUE(credentialsMatch("admin", "Secret").value());
    EXPECT_EQ(GetOption(OptionKey::SecurityOnOff, false), "1");

    // A database that never received the script's rows and lost its seed rows does not get a
    // password-less administrator or log-in switched off from a file in the data root: the run
    // fails, and the start-up keeps asking for a log-in.
    ASSERT_TRUE(Sql::execute(gcnMain.db(), "DELETE FROM tblAppliedChange").ok());
    SetOption(OptionKey::DbVersion, "", false);
    ASSERT_TRUE(Sql::execute(gcnMain.db(), "DELETE FROM tblUser").ok());
    ASSERT_TRUE(Sql::execute(gcnIndicator.db(), "DELETE FROM tblSysOption WHERE SysOption = 'SECURITYONOFF'").ok());
    ASSERT_EQ(InstallChangeScript(), "");
    EXPECT_TRUE(UpdateDatabase(false));
    EXPECT_EQ(GetOption(OptionKey::SecurityOnOff, false), "");
    EXPECT_EQ(scalar("SELECT count(*) FROM tblUser").toInt(), 0);
}

TEST_F(AdminSetupTest, ABrokenChangeScriptSourceLeavesNoScript)
{
    const QString target = DataRoot::changeScriptPath();
    const QString error = WriteChangeScript("INSERT INTO tblChanges (Id, Nonsense) VALUES (1, 2);", target);
    EXPECT_TRUE(error.contains("Nonsense")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(target + ".part"));
    EXPECT_FALSE(UpdateDatabase(true));
}

TEST_F(AdminSetupTest, TheFirstPasswordIsAskedOnceAndNeverReplacedUnlessGivenExplicitly)
{
    EXPECT_EQ(SetUpAdministratorPassword(answer(std::nullopt)).value(), AdminPassword::NotSet);
    EXPECT_EQ(SetUpAdministratorPassword(answer(QString())).value(), AdminPassword::NotSet);
    EXPECT_FALSE(administratorHasPassword().value());

    EXPECT_EQ(SetUpAdministratorPassword(answer("First")).value(), AdminPassword::Set);
    EXPECT_EQ(SetUpAdministratorPassword(answer("Second")).value(), AdminPassword::AlreadySet);
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(credentialsMatch("admin", "First").value());

    qputenv(kAdminPasswordVariable, "Reset");
    EXPECT_EQ(SetUpAdministratorPassword(answer("unused"), AdminPasswordMode::Reset).value(), AdminPassword::Set);
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(credentialsMatch("admin", "Reset").value());
}

TEST_F(AdminSetupTest, ThePasswordVariableNeverUndoesAChangedPassword)
{
    qputenv(kAdminPasswordVariable, "FromTheEnvironment");
    EXPECT_EQ(SetUpAdministratorPassword(answer("unused")).value(), AdminPassword::Set);
    EXPECT_TRUE(credentialsMatch("admin", "FromTheEnvironment").value());

    ASSERT_TRUE(SetAdministratorPassword("ChangedInTheProgram").ok());
    for (int run = 0; run < 2; ++run) // every start of the program runs the set-up again
        EXPECT_EQ(SetUpAdministratorPassword(answer("unused")).value(), AdminPassword::AlreadySet);
    EXPECT_TRUE(credentialsMatch("admin", "ChangedInTheProgram").value());

    qunsetenv(kAdminPasswordVariable);
    EXPECT_EQ(SetUpAdministratorPassword(answer("Forgotten"), AdminPasswordMode::Reset).value(), AdminPassword::Set);
    EXPECT_TRUE(credentialsMatch("admin", "Forgotten").value());
    EXPECT_EQ(asked, 1);
}
