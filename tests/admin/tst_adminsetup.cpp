#include "admin/login.h"
#include "admin/setup.h"
#include "core/database.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/privateconnection.h"
#include "core/readonlyquery.h"
#include "core/schemaupdate.h"
#include "core/serverroles.h"
#include "support/testdataroot.h"

#include <QCoreApplication>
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
    ASSERT_TRUE(setAdministratorPassword("Secret").ok());
    SetOption(OptionKey::SecurityOnOff, "1", false);
    ASSERT_EQ(installChangeScript(), "");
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
    ASSERT_TRUE(Sql::execute(gcnIndicator.db(),
                             "DELETE FROM tblSysOption WHERE SysOption = 'SECURITYONOFF'")
                    .ok());
    ASSERT_EQ(installChangeScript(), "");
    EXPECT_TRUE(UpdateDatabase(false));
    EXPECT_EQ(GetOption(OptionKey::SecurityOnOff, false), "");
    EXPECT_EQ(scalar("SELECT count(*) FROM tblUser").toInt(), 0);
}

TEST_F(AdminSetupTest, ABrokenChangeScriptSourceLeavesNoScript)
{
    const QString target = DataRoot::changeScriptPath();
    const QString error =
        writeChangeScript("INSERT INTO tblChanges (Id, Nonsense) VALUES (1, 2);", target);
    EXPECT_TRUE(error.contains("Nonsense")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(target + ".part"));
    EXPECT_FALSE(UpdateDatabase(true));
}

TEST_F(AdminSetupTest, TheFirstPasswordIsAskedOnceAndNeverReplacedUnlessGivenExplicitly)
{
    EXPECT_EQ(setUpAdministratorPassword(answer(std::nullopt)).value(), AdminPassword::NotSet);
    EXPECT_EQ(setUpAdministratorPassword(answer(QString())).value(), AdminPassword::NotSet);
    EXPECT_FALSE(administratorHasPassword().value());

    EXPECT_EQ(setUpAdministratorPassword(answer("First")).value(), AdminPassword::Set);
    EXPECT_EQ(setUpAdministratorPassword(answer("Second")).value(), AdminPassword::AlreadySet);
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(credentialsMatch("admin", "First").value());

    qputenv(kAdminPasswordVariable, "Reset");
    EXPECT_EQ(setUpAdministratorPassword(answer("unused"), AdminPasswordMode::Reset).value(),
              AdminPassword::Set);
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(credentialsMatch("admin", "Reset").value());
}

TEST_F(AdminSetupTest, ThePasswordVariableNeverUndoesAChangedPassword)
{
    qputenv(kAdminPasswordVariable, "FromTheEnvironment");
    EXPECT_EQ(setUpAdministratorPassword(answer("unused")).value(), AdminPassword::Set);
    EXPECT_TRUE(credentialsMatch("admin", "FromTheEnvironment").value());

    ASSERT_TRUE(setAdministratorPassword("ChangedInTheProgram").ok());
    for (int run = 0; run < 2; ++run) // every start of the program runs the set-up again
        EXPECT_EQ(setUpAdministratorPassword(answer("unused")).value(), AdminPassword::AlreadySet);
    EXPECT_TRUE(credentialsMatch("admin", "ChangedInTheProgram").value());

    qunsetenv(kAdminPasswordVariable);
    EXPECT_EQ(setUpAdministratorPassword(answer("Forgotten"), AdminPasswordMode::Reset).value(),
              AdminPassword::Set);
    EXPECT_TRUE(credentialsMatch("admin", "Forgotten").value());
    EXPECT_EQ(asked, 1);
}

namespace {

// A change script of one row that runs `sql`.
QString writeOneChange(const QString &sql)
{
    return writeChangeScript(
        QStringLiteral("INSERT INTO tblChanges (Id, DBversion, squence, QType, TableName, DbQuery) "
                       "VALUES (1, 1, 1, '', '', '%1');")
            .arg(QString(sql).replace(QLatin1Char('\''), QStringLiteral("''"))),
        DataRoot::changeScriptPath());
}

} // namespace

// On a server whose login role is no superuser (as the README sets it up), set-up refuses until
// the administrator has made the roles of stored queries and of change rows; then a stored query
// runs as its role and cannot end the other sessions of the same login, nor switch itself back
// to it; and a change row cannot leave a column default behind that copies the password hashes
// into a table the stored queries read whenever the login adds a row.
TEST_F(AdminSetupTest, OnAServerStoredQueriesAndChangeRowsRunAsTheRolesTheAdministratorMade)
{
    if (!testsOnServer())
        GTEST_SKIP() << "PostgreSQL only: the server's role of stored queries";
    const QString login = QStringLiteral("hl_login_%1").arg(QCoreApplication::applicationPid());
    const QString database = login + QStringLiteral("_db");
    auto superuser = [](const QString &sql) {
        auto r = Sql::execute(gcnMain.db(), sql);
        EXPECT_TRUE(r.ok()) << (r ? "" : r.error().description.toStdString());
    };
    superuser(QStringLiteral("CREATE ROLE %1 LOGIN").arg(login));
    superuser(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(database, login));
    DatabaseSettings owned = serverSettings();
    owned.user = login;
    owned.database = database;
    ASSERT_TRUE(writeDatabaseSettings(owned));
    gcnMain.close();
    gcnIndicator.close();

    const QString refused = setUpInstallation(QLatin1String(kInstalledVersion));
    EXPECT_TRUE(refused.contains(QStringLiteral("GRANT harvenlode_report TO \"%1\"").arg(login)))
        << refused.toStdString();
    EXPECT_TRUE(
        refused.contains(QStringLiteral("REVOKE EXECUTE ON FUNCTION pg_catalog.set_config")));
    EXPECT_TRUE(refused.contains(
        QStringLiteral("GRANT SET ON PARAMETER temp_file_limit TO \"%1\"").arg(login)));
    EXPECT_TRUE(refused.contains(QStringLiteral("GRANT harvenlode_change TO \"%1\"").arg(login)))
        << refused.toStdString();
    EXPECT_TRUE(
        refused.contains(QStringLiteral("REVOKE EXECUTE ON FUNCTION pg_catalog.query_to_xml(")))
        << refused.toStdString();

    // The administrator's part, as the README gives it.
    {
        DatabaseSettings admin = serverSettings();
        admin.database = database;
        const PrivateConnection connection(QStringLiteral("QPSQL"), QStringLiteral("serverAdmin"));
        ASSERT_TRUE(Sql::openServer(connection.db(), admin).ok());
        const QSqlDatabase db = connection.db();
        // The roles may have been made by an earlier test of this cluster: either way they exist.
        (void)Sql::execute(db, QStringLiteral("CREATE ROLE harvenlode_report NOLOGIN"));
        (void)Sql::execute(db, QStringLiteral("CREATE ROLE harvenlode_change NOLOGIN"));
        for (const QString &sql :
             {QStringLiteral("GRANT harvenlode_report TO %1").arg(login),
              QStringLiteral("GRANT harvenlode_change TO %1").arg(login),
              QStringLiteral("REVOKE EXECUTE ON FUNCTION pg_catalog.set_config(text, text, "
                             "boolean) FROM PUBLIC"),
              QStringLiteral(
                  "GRANT EXECUTE ON FUNCTION pg_catalog.set_config(text, text, boolean) TO %1")
                  .arg(login),
              QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC")
                  .arg(tableReadingFunctions().join(", ")),
              QStringLiteral("GRANT SET ON PARAMETER temp_file_limit TO %1").arg(login)})
            EXPECT_TRUE(Sql::execute(db, sql).ok()) << sql.toStdString();
    }
    ASSERT_EQ(setUpInstallation(QLatin1String(kInstalledVersion)).toStdString(), "");
    reopenConnections();
    {
        TestSql::OtherSession other(gcnMain);
        ASSERT_TRUE(other.connected());
        for (const char *sql : {"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid "
                                "<> pg_backend_pid()",
                                "SELECT set_config('role', 'none', true), "
                                "pg_terminate_backend(pid) FROM pg_stat_activity "
                                "WHERE pid <> pg_backend_pid()",
                                "SELECT Password FROM public.tblUser"}) {
            auto rows = selectReadOnly(gcnMain, QString::fromUtf8(sql));
            EXPECT_EQ(rows.ok() ? 0 : rows.error().number, kReadOnlyQueryRefused) << sql;
        }
        EXPECT_EQ(Sql::selectValue(other.db(), QStringLiteral("SELECT 1")).valueOr(0).toInt(), 1);
        auto users = selectReadOnly(gcnMain, QStringLiteral("SELECT UserName FROM tblUser"));
        ASSERT_TRUE(users.ok()) << users.error().description.toStdString();
        EXPECT_EQ(users.value().count(), 1);
    }
    ASSERT_TRUE(setAdministratorPassword("Secret").ok());
    ASSERT_EQ(writeOneChange("ALTER TABLE tblSupplier ADD COLUMN Spare citext, ALTER COLUMN Name "
                             "SET DEFAULT table_to_xml((chr(116)||chr(98)||chr(108)||chr(117)||"
                             "chr(115)||chr(101)||chr(114))::regclass, true, false, '')::text"),
              "");
    (void)UpdateDatabase(false);
    (void)Sql::execute(gcnMain.db(),
                       QStringLiteral("INSERT INTO tblSupplier (SupplierID) VALUES (7)"));
    auto names = selectReadOnly(gcnMain, QStringLiteral("SELECT Name FROM tblSupplier"));
    ASSERT_TRUE(names.ok()) << names.error().description.toStdString();
    for (const QVariantList &row : names.value().rows())
        EXPECT_FALSE(row.value(0).toString().contains(QStringLiteral("$argon2")));
    EXPECT_TRUE(credentialsMatch("admin", "Secret").value());
    gcnMain.close();
    gcnIndicator.close();
    ASSERT_TRUE(writeDatabaseSettings(serverSettings()));
    reopenConnections();
    superuser(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(database));
    superuser(QStringLiteral("REVOKE SET ON PARAMETER temp_file_limit FROM %1").arg(login));
    superuser(QStringLiteral("DROP ROLE %1").arg(login));
}
