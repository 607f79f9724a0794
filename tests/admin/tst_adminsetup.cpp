#include "admin/login.h"
#include "admin/setup.h"
#include "core/database.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/privateconnection.h"
#include "core/readonlyquery.h"
#include "core/schema/schemaupdate.h"
#include "core/serverroles.h"
#include "support/testdataroot.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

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

    // Runs `sql` on the cluster as the tests' superuser.
    static void asSuperuser(const QString &sql)
    {
        auto r = Sql::execute(gcnMain.db(), sql);
        EXPECT_TRUE(r.ok()) << (r ? "" : r.error().description.toStdString());
    }

    // A login role of the test's own, no superuser (as the README sets a server up), owning a
    // database of its own that the settings name; the connections are closed. Returns the
    // database.
    QString useOwnLogin(const QString &login)
    {
        const QString database = login + QStringLiteral("_db");
        asSuperuser(QStringLiteral("CREATE ROLE %1 LOGIN").arg(login));
        asSuperuser(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(database, login));
        DatabaseSettings owned = serverSettings();
        owned.user = login;
        owned.database = database;
        EXPECT_TRUE(writeDatabaseSettings(owned));
        gcnMain.close();
        gcnIndicator.close();
        return database;
    }

    // Runs the statements one after the other in one session of the tests' superuser in
    // `database` (a login's own); the first that fails fails the test.
    static void asSuperuserIn(const QString &database, const QStringList &statements)
    {
        DatabaseSettings admin = serverSettings();
        admin.database = database;
        const PrivateConnection connection(QStringLiteral("QPSQL"), QStringLiteral("serverAdmin"));
        ASSERT_TRUE(Sql::openServer(connection.db(), admin).ok());
        for (const QString &sql : statements) {
            const auto r = Sql::execute(connection.db(), sql);
            ASSERT_TRUE(r.ok()) << sql.toStdString() << ": " << r.error().description.toStdString();
        }
    }
    // The rows `sql` reads there as the superuser, each row's values joined by "|".
    static QStringList rowsIn(const QString &database, const QString &sql)
    {
        DatabaseSettings admin = serverSettings();
        admin.database = database;
        const PrivateConnection connection(QStringLiteral("QPSQL"), QStringLiteral("serverAdmin"));
        EXPECT_TRUE(Sql::openServer(connection.db(), admin).ok());
        return TestSql::rowTexts(connection.db(), sql);
    }

    // The administrator's part of the server set-up for `login`, as the README gives it, run in
    // its database (the roles may have been made by an earlier test of this cluster).
    static void administratorSetsUpTheRoles(const QString &database, const QString &login)
    {
        QStringList statements = serverRolesSetUpStatements(login).split(QLatin1Char('\n'));
        statements.removeIf(
            [](const QString &line) { return line.startsWith(QLatin1String("--")); });
        asSuperuserIn(database, statements);
    }

    // Back to the test's own database; the login and its database go.
    void dropOwnLogin(const QString &login)
    {
        gcnMain.close();
        gcnIndicator.close();
        ASSERT_TRUE(writeDatabaseSettings(serverSettings()));
        reopenConnections();
        asSuperuser(QStringLiteral("DROP DATABASE %1_db WITH (FORCE)").arg(login));
        asSuperuser(QStringLiteral("REVOKE SET ON PARAMETER temp_file_limit FROM %1").arg(login));
        asSuperuser(QStringLiteral("DROP ROLE %1").arg(login));
    }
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
    const QString database = useOwnLogin(login);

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

    ASSERT_NO_FATAL_FAILURE(administratorSetsUpTheRoles(database, login));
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
    dropOwnLogin(login);
}

namespace {

// Runs `sql` (a text as set-up prints it) in `database` as the cluster's superuser through psql,
// as the server's administrator pastes it; stops at the first error. Returns psql's output, or
// no value when a statement failed.
std::optional<QString>
runThroughPsql(const DatabaseSettings &cluster, const QString &database, const QString &sql)
{
    QTemporaryFile file;
    EXPECT_TRUE(file.open());
    file.write(sql.toUtf8());
    file.flush();
    const QString psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
    EXPECT_FALSE(psql.isEmpty()) << "psql is not installed";
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(psql,
                  {QStringLiteral("-X"),
                   QStringLiteral("-v"),
                   QStringLiteral("ON_ERROR_STOP=1"),
                   QStringLiteral("-h"),
                   cluster.host,
                   QStringLiteral("-p"),
                   QString::number(cluster.port),
                   QStringLiteral("-U"),
                   cluster.user,
                   QStringLiteral("-d"),
                   database,
                   QStringLiteral("-f"),
                   file.fileName()});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAll());
}

} // namespace

// A server set up as the previous release asked (the role of stored queries, set_config taken
// from PUBLIC, the temporary files' bound) and a few of this release's statements already run:
// set-up names exactly the statements still missing, one a line, and the text runs twice
// through psql. Until set-up runs once more, a change row fails saying so.
TEST_F(AdminSetupTest, AnUpgradedServerIsToldOnlyTheStatementsStillMissing)
{
    if (!testsOnServer())
        GTEST_SKIP() << "PostgreSQL only: the server's roles";
    const QString login = QStringLiteral("hl_upgrade_%1").arg(QCoreApplication::applicationPid());
    const QString database = useOwnLogin(login);
    const QStringList functions = tableReadingFunctions();
    QStringList earlier{
        QStringLiteral("GRANT harvenlode_report TO %1;").arg(login),
        QStringLiteral("GRANT SET ON PARAMETER temp_file_limit TO %1;").arg(login),
        QStringLiteral("REVOKE EXECUTE ON FUNCTION pg_catalog.set_config(text, text, boolean) "
                       "FROM PUBLIC;"),
        QStringLiteral("GRANT EXECUTE ON FUNCTION pg_catalog.set_config(text, text, boolean) TO "
                       "%1;")
            .arg(login)};
    for (const QString &function : functions.mid(0, 3))
        earlier << QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC;").arg(function);
    ASSERT_TRUE(runThroughPsql(serverSettings(), database, earlier.join('\n')));

    const QStringList refused =
        setUpInstallation(QLatin1String(kInstalledVersion)).split(QLatin1Char('\n'));
    ASSERT_GE(refused.size(), 3) << refused.join('\n').toStdString();
    EXPECT_TRUE(refused.first().contains(QStringLiteral("psql -d \"%1\"").arg(database)))
        << refused.first().toStdString();
    EXPECT_EQ(refused.last(), QStringLiteral("Then run harvenlode-setup again."));
    const QStringList printed = refused.mid(1, refused.size() - 2);
    QStringList missing{QStringLiteral("GRANT harvenlode_change TO \"%1\";").arg(login)};
    for (const QString &function : functions.mid(3))
        missing << QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC;").arg(function);
    EXPECT_EQ(printed, missing);
    for (int run = 0; run < 2; ++run) {
        const auto output = runThroughPsql(serverSettings(), database, printed.join('\n'));
        EXPECT_TRUE(output) << "run " << run;
    }

    // The statements are run, set-up is not yet: a change row says what to do.
    reopenConnections();
    ASSERT_EQ(writeOneChange("ALTER TABLE tblEquipment ADD COLUMN Spare integer"), "");
    EXPECT_TRUE(UpdateDatabase(true));
    EXPECT_TRUE(prompts().texts().join('\n').contains("run harvenlode-setup once more"))
        << prompts().texts().join('\n').toStdString();
    gcnMain.close();
    gcnIndicator.close();
    ASSERT_EQ(setUpInstallation(QLatin1String(kInstalledVersion)).toStdString(), "");
    reopenConnections();
    ASSERT_EQ(writeOneChange("ALTER TABLE tblEquipment ADD COLUMN Spare integer"), "");
    EXPECT_FALSE(UpdateDatabase(true));
    EXPECT_TRUE(Sql::selectValue(gcnMain.db(), "SELECT count(Spare) FROM tblEquipment").ok());
    dropOwnLogin(login);
}

// Set-up hands over and grants on the program's own tables alone. A table the office made as a
// role of its own, keyed to the lines (administration.md, "Tables of the office's own under
// another role"), and one the program's login made for the office keep their owners and grants
// at every run of set-up, with that role granted to the login or not, and the office's role
// reads and writes its table; the roles of stored queries and change rows get the program's
// tables, and a table the login makes later none of their grants. Where a table of the
// program's belongs to a role whose rights the login lacks, set-up says what went through and
// the statement that lets it finish.
TEST_F(AdminSetupTest, SetUpHandsOverAndGrantsOnlyTheProgramsOwnTables)
{
    if (!testsOnServer())
        GTEST_SKIP() << "PostgreSQL only: the server's owners and grants";
    const QString login = QStringLiteral("hl_owners_%1").arg(QCoreApplication::applicationPid());
    const QString office =
        QStringLiteral("hl_officerole_%1").arg(QCoreApplication::applicationPid());
    const QString database = useOwnLogin(login);
    ASSERT_NO_FATAL_FAILURE(administratorSetsUpTheRoles(database, login));
    ASSERT_EQ(setUpInstallation(QLatin1String(kInstalledVersion)).toStdString(), "");
    ASSERT_NO_FATAL_FAILURE(
        asSuperuserIn(database,
                      {QStringLiteral("CREATE ROLE %1").arg(office),
                       QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(office),
                       QStringLiteral("GRANT REFERENCES ON tblWoServiceUsed TO %1").arg(office),
                       QStringLiteral("SET ROLE %1").arg(office),
                       QStringLiteral("CREATE TABLE tblOfficeLineNote (LineID bigint REFERENCES "
                                      "tblWoServiceUsed (NServiceUsedID), Note text)"),
                       QStringLiteral("INSERT INTO tblOfficeLineNote VALUES (NULL, 'kept')"),
                       QStringLiteral("GRANT SELECT ON tblOfficeLineNote TO %1").arg(login),
                       QStringLiteral("SET ROLE %1").arg(login),
                       QStringLiteral("CREATE TABLE tblOfficeByLogin (Note text)"),
                       QStringLiteral("GRANT SELECT, INSERT ON tblOfficeByLogin TO %1").arg(office),
                       QStringLiteral("RESET ROLE")}));
    const QString ownersAndGrants = QStringLiteral(
        "SELECT relname, pg_get_userbyid(relowner), coalesce(relacl::text, '') FROM pg_class "
        "WHERE relname IN ('tblofficelinenote', 'tblofficebylogin') ORDER BY 1");
    const QStringList before = rowsIn(database, ownersAndGrants);
    ASSERT_EQ(before.size(), 2);

    for (const bool granted : {false, true}) {
        SCOPED_TRACE(granted ? "the office's role granted to the login" : "not granted");
        if (granted) {
            ASSERT_NO_FATAL_FAILURE(
                asSuperuserIn(database, {QStringLiteral("GRANT %1 TO %2").arg(office, login)}));
        }
        EXPECT_EQ(setUpInstallation(QLatin1String(kInstalledVersion)).toStdString(), "");
        EXPECT_EQ(rowsIn(database, ownersAndGrants).join('\n').toStdString(),
                  before.join('\n').toStdString());
        EXPECT_NO_FATAL_FAILURE(
            asSuperuserIn(database,
                          {QStringLiteral("SET ROLE %1").arg(office),
                           QStringLiteral("INSERT INTO tblOfficeLineNote VALUES (NULL, 'written')"),
                           QStringLiteral("UPDATE tblOfficeLineNote SET Note = Note || '.'"),
                           QStringLiteral("INSERT INTO tblOfficeByLogin VALUES ('written')"),
                           QStringLiteral("RESET ROLE")}))
            << "the office's role reads and writes its tables";
    }
    const auto may = [&](const QString &role, const QString &table, const char *right) {
        return rowsIn(database,
                      QStringLiteral("SELECT has_table_privilege('%1', '%2', '%3')")
                          .arg(role, table, QLatin1String(right)))
            .value(0)
            .toStdString();
    };
    EXPECT_EQ(rowsIn(database,
                     "SELECT pg_get_userbyid(relowner) FROM pg_class WHERE relkind = 'r' AND "
                     "relname IN ('tblequipment', 'tbluser') ORDER BY relname")
                  .join(' ')
                  .toStdString(),
              "harvenlode_change " + login.toStdString());
    EXPECT_EQ(may("harvenlode_report", "tblequipment", "SELECT"), "true");
    EXPECT_EQ(may("harvenlode_report", "tblofficebylogin", "SELECT"), "false");
    ASSERT_NO_FATAL_FAILURE(
        asSuperuserIn(database,
                      {QStringLiteral("SET ROLE %1").arg(login),
                       QStringLiteral("CREATE TABLE tblOfficeLater (Note text)"),
                       QStringLiteral("RESET ROLE")}));
    EXPECT_EQ(may("harvenlode_report", "tblofficelater", "SELECT"), "false")
        << "a table the login makes later is granted nothing of the program's";

    // A table of the program's that another role took, whose rights the login lacks.
    ASSERT_NO_FATAL_FAILURE(
        asSuperuserIn(database,
                      {QStringLiteral("REVOKE %1 FROM %2").arg(office, login),
                       QStringLiteral("ALTER TABLE tblPartCategory OWNER TO %1").arg(office)}));
    const QStringList refused =
        setUpInstallation(QLatin1String(kInstalledVersion)).split(QLatin1Char('\n'));
    ASSERT_EQ(refused.size(), 3) << refused.join('\n').toStdString();
    EXPECT_TRUE(refused.first().startsWith("Set-up brought the schema of the PostgreSQL database"))
        << refused.first().toStdString();
    EXPECT_TRUE(refused.first().contains("tblpartcategory belong to another role"))
        << refused.first().toStdString();
    EXPECT_EQ(refused[1].toStdString(),
              QStringLiteral("ALTER TABLE \"public\".\"tblpartcategory\" OWNER TO \"%1\";")
                  .arg(login)
                  .toStdString());
    ASSERT_NO_FATAL_FAILURE(asSuperuserIn(database, {refused[1].chopped(1)}));
    EXPECT_EQ(setUpInstallation(QLatin1String(kInstalledVersion)).toStdString(), "");
    EXPECT_EQ(rowsIn(database, ownersAndGrants).join('\n').toStdString(),
              before.join('\n').toStdString());
    dropOwnLogin(login);
    asSuperuser(QStringLiteral("DROP ROLE %1").arg(office));
}

// A server that earlier releases set up: each of their set-ups let the role of stored queries read
// every table there was, and every table the login would make. The first set-up of this release
// takes that read back from the tables that are not the program's and says so, with the statement
// that gives it back; a read another role of the office's gave stays, and so does one the office
// gives again afterwards, at every later set-up.
TEST_F(AdminSetupTest, SetUpTakesBackTheReadsEarlierSetUpsGaveOnTheOfficesTables)
{
    if (!testsOnServer())
        GTEST_SKIP() << "PostgreSQL only: the server's grants";
    const QString login = QStringLiteral("hl_reads_%1").arg(QCoreApplication::applicationPid());
    const QString office =
        QStringLiteral("hl_readsoffice_%1").arg(QCoreApplication::applicationPid());
    const QString database = useOwnLogin(login);
    ASSERT_NO_FATAL_FAILURE(administratorSetsUpTheRoles(database, login));
    ASSERT_EQ(setUpInstallation(QLatin1String(kInstalledVersion)).toStdString(), "");
    ASSERT_NO_FATAL_FAILURE(asSuperuserIn(
        database,
        {QStringLiteral("CREATE ROLE %1").arg(office),
         QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(office),
         QStringLiteral("SET ROLE %1").arg(login),
         "CREATE TABLE tblOfficeOld (Note text)",
         // What every set-up of an earlier release ran as the login.
         "GRANT SELECT ON ALL TABLES IN SCHEMA public TO harvenlode_report",
         "REVOKE ALL ON public.tblUser FROM harvenlode_report",
         "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT ON TABLES TO harvenlode_report",
         "CREATE TABLE tblOfficeLater (Note text)",
         QStringLiteral("SET ROLE %1").arg(office),
         "CREATE TABLE tblOfficeOwn (Note text)",
         "GRANT SELECT ON tblOfficeOwn TO harvenlode_report",
         "RESET ROLE"}));
    const auto reads = [&] {
        return rowsIn(database,
                      "SELECT t, has_table_privilege('harvenlode_report', t, 'SELECT') FROM "
                      "unnest(ARRAY['tblofficeold', 'tblofficelater', 'tblofficeown', "
                      "'tblequipment', 'tbluser']) AS t")
            .join(' ')
            .toStdString();
    };
    ASSERT_EQ(reads(),
              "tblofficeold|true tblofficelater|true tblofficeown|true tblequipment|true "
              "tbluser|false");

    QStringList told;
    ASSERT_EQ(setUpInstallation(QLatin1String(kInstalledVersion), &told).toStdString(), "");
    EXPECT_EQ(reads(),
              "tblofficeold|false tblofficelater|false tblofficeown|true tblequipment|true "
              "tbluser|false");
    const QString said = told.join('\n');
    EXPECT_TRUE(said.contains("Set-up took that back from these tables, which are not "
                              "Harvenlode's: \"public\".tblofficelater, \"public\".tblofficeold."))
        << said.toStdString();
    EXPECT_TRUE(said.contains("GRANT SELECT ON \"public\".tblofficelater TO harvenlode_report;"))
        << said.toStdString();

    ASSERT_NO_FATAL_FAILURE(asSuperuserIn(database,
                                          {QStringLiteral("SET ROLE %1").arg(login),
                                           "GRANT SELECT ON tblOfficeOld TO harvenlode_report",
                                           "RESET ROLE"}));
    told.clear();
    EXPECT_EQ(setUpInstallation(QLatin1String(kInstalledVersion), &told).toStdString(), "");
    EXPECT_FALSE(told.join('\n').contains("Earlier set-ups")) << told.join('\n').toStdString();
    EXPECT_EQ(reads(),
              "tblofficeold|true tblofficelater|false tblofficeown|true tblequipment|true "
              "tbluser|false")
        << "the read the office gave again stays";
    dropOwnLogin(login);
    asSuperuser(QStringLiteral("DROP ROLE %1").arg(office));
}

// The whole server set-up (the roles made where they are missing), run twice through psql in
// the test's database, under role names of the test's own.
TEST_F(AdminSetupTest, EveryStatementOfTheServerSetUpRunsTwice)
{
    if (!testsOnServer())
        GTEST_SKIP() << "PostgreSQL only: the server's roles";
    const QString own = QStringLiteral("_%1").arg(QCoreApplication::applicationPid());
    const QString login = QStringLiteral("hl_login") + own;
    const QString sql = serverRolesSetUpStatements(login)
                            .replace("harvenlode_report", "hl_report" + own)
                            .replace("harvenlode_change", "hl_change" + own);
    asSuperuser(QStringLiteral("CREATE ROLE %1").arg(login));
    for (int run = 0; run < 2; ++run)
        EXPECT_TRUE(runThroughPsql(serverSettings(), serverSettings().database, sql))
            << "run " << run << "\n"
            << sql.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM pg_auth_members m JOIN pg_roles r ON "
                                    "r.oid = m.roleid JOIN pg_roles u ON u.oid = m.member WHERE "
                                    "u.rolname = '%1'")
                         .arg(login))
                  .toInt(),
              2);
    for (const QString &cleanUp :
         {QStringLiteral("REVOKE SET ON PARAMETER temp_file_limit FROM %1").arg(login),
          QStringLiteral("DROP OWNED BY %1").arg(login),
          QStringLiteral("DROP ROLE %1").arg(login),
          QStringLiteral("DROP ROLE hl_report") + own,
          QStringLiteral("DROP ROLE hl_change") + own})
        asSuperuser(cleanUp);
}

// A server that an earlier release left before the steps that move open work without its parent
// aside, with a line of a work order another workstation deleted, a table of the office's own
// under the name of one of those steps' tables, and a table of notes of the office's whose key
// names that line: set-up's run of the steps sets the line and the table aside and tells of the
// key, and says what and where for the terminal, once; the program's next start tells the office
// of each of them once too.
TEST_F(AdminSetupTest, SetUpSaysWhatItsRunOfTheStepsSetAside)
{
    if (!testsOnServer())
        GTEST_SKIP() << "set-up runs the schema steps on the server only; SQLite's files are "
                        "brought up to date by the program";
    ASSERT_NO_FATAL_FAILURE(useSchemaUpTo(16));
    for (const char *sql :
         {"CREATE TABLE tblWoServiceUsedAside (Note text)",
          "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, Name) VALUES (70, 7, "
          "'Deleted meanwhile')",
          "CREATE TABLE tblOfficeLineNote (LineID bigint REFERENCES tblWoServiceUsed "
          "(NServiceUsedID) ON DELETE CASCADE, Said text)",
          "INSERT INTO tblOfficeLineNote VALUES (70, 'see the belt')"})
        ASSERT_TRUE(Sql::execute(gcnMain.db(), sql).ok()) << sql;
    gcnMain.close();
    gcnIndicator.close();
    const QString setAside =
        QStringLiteral("tblWoServiceUsedAside, kept as tblWoServiceUsedAside_SetAside");
    const QString key = QStringLiteral("tblofficelinenote (lineid) names tblWoServiceUsed "
                                       "(NServiceUsedID), ON DELETE CASCADE: 1 row names what is "
                                       "not there (70)");

    for (int run = 0; run < 2; ++run) {
        QStringList told;
        ASSERT_EQ(setUpInstallation(QLatin1String(kInstalledVersion), &told).toStdString(), "");
        const QString said = told.join("\n");
        const int first = run == 0 ? 1 : 0;
        EXPECT_EQ(said.count(setAside), first) << said.toStdString();
        EXPECT_EQ(said.count(key), first) << said.toStdString();
        EXPECT_EQ(said.count("1 line of a work order that no longer exists (work order 7)"), first)
            << said.toStdString();
        EXPECT_EQ(said.count("moved to the tables tblWoServiceUsedAside and tblWoPartUsedAside"),
                  first)
            << said.toStdString();
        EXPECT_EQ(said.count("Harvenlode tells the office of this too"), 2 * first)
            << said.toStdString();
    }

    reopenConnections();
    EXPECT_EQ(scalar("SELECT Told FROM tblWoServiceUsedAside WHERE NServiceUsedID = 70").toInt(), 0)
        << "set-up tells the terminal, not the office";
    EXPECT_FALSE(UpdateDatabase(true));
    const QString told = prompts().texts().join('\n');
    for (const QString &said : {setAside, key, QStringLiteral("(work order 7)")})
        EXPECT_EQ(told.count(said), 1) << said.toStdString() << " in " << told.toStdString();
    prompts().clear();
    EXPECT_FALSE(UpdateDatabase(true));
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join('|').toStdString();
}
