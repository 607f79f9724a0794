/*
 * Gives each test a data root of its own and, when tests run on PostgreSQL, databases of its own,
 * and removes them afterward. DataRootTest::SetUp points HARVENLODE_HOME, HOME, the XDG folders
 * and TMPDIR into a fresh temporary folder and installs a scripted prompter and an error
 * collector. TearDown resets the program's globals, drops every database made during the test and
 * restores the environment. DatabaseTest adds a copy of an installation that is set up once per
 * run, a copy of its server database and open connections; useSchemaUpTo rebuilds the databases at
 * an earlier schema version. TestSql holds helpers whose SQL differs between SQLite and
 * PostgreSQL.
 */
#include "support/testdataroot.h"

#include "support/testinstallation.h"

#include "admin/setup.h"
#include "admin/userrights.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/dbfiles.h"
#include "core/paths.h"
#include "core/privateconnection.h"
#include "core/schema/schema.h"
#include "core/transaction.h"
#include "startup/startup.h"
#include "startup/startupcopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// This Qt connection is opened on first use and then serves every later runOnCluster call of the
// process.
const QString kAdminConnection = QStringLiteral("testServerAdmin");
// The test's server database (named in the settings file), and further ones a test made.
QString g_serverDatabase;
// DataRootTest::TearDown drops each of these and clears this list together with g_serverDatabase.
QStringList g_madeDatabases;

DatabaseSettings clusterSettings(const QString &database)
{
    DatabaseSettings s;
    s.engine = Engine::PostgreSQL;
    s.host = qEnvironmentVariable("PGHOST");
    // qEnvironmentVariableIntValue gives 0 when PGPORT is unset or not a number, and both cases
    // fall back to 5432.
    s.port = qEnvironmentVariableIntValue("PGPORT") ? qEnvironmentVariableIntValue("PGPORT") : 5432;
    s.user = qEnvironmentVariable("PGUSER");
    s.database = database;
    return s;
}

// Runs a statement on the cluster's maintenance database (databases are made and dropped there).
QString runOnCluster(const QString &sql)
{
    if (!QSqlDatabase::contains(kAdminConnection)) {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), kAdminConnection);
        const DatabaseSettings s = clusterSettings(QStringLiteral("postgres"));
        admin.setHostName(s.host);
        admin.setPort(s.port);
        admin.setUserName(s.user);
        admin.setDatabaseName(s.database);
        if (!admin.open())
            return admin.lastError().text();
    }
    // Passing false means the call does not open the connection; it was opened above when first
    // added.
    QSqlQuery q(QSqlDatabase::database(kAdminConnection, false));
    // An empty text means success, which is how every caller tests the result.
    return q.exec(sql) ? QString() : q.lastError().text();
}

// Makes a new database on the cluster (a copy of `fromTemplate` when given) that the running
// test drops again when it ends. Returns its name, or empty after a failed expectation.
QString makeTestDatabase(const QString &fromTemplate = {})
{
    // The process id together with the counter keeps names apart within the run and across test
    // binaries running at once; for example, the third call in process 4321 gives hl_test_4321_3.
    static int serial = 0;
    const QString name =
        QStringLiteral("hl_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
    QString sql = QStringLiteral("CREATE DATABASE ") + name;
    // PostgreSQL copies the template's contents and refuses the copy while another session is
    // connected to the template.
    if (!fromTemplate.isEmpty())
        sql += QStringLiteral(" TEMPLATE ") + fromTemplate;
    const QString error = runOnCluster(sql);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    if (!error.isEmpty())
        return {};
    // A name is recorded only after the database exists, so TearDown never drops a name that was
    // not made.
    g_madeDatabases << name;
    return name;
}

// Copies `folder` with everything in it to `to` (which need not exist yet).
QString copyFolder(const QString &folder, const QString &to)
{
    // Making the path absolute lets source.mid(from.size()) strip exactly that prefix: from
    // /t/inst, the entry /t/inst/home/a.db becomes `to` + /home/a.db.
    const QString from = QDir(folder).absolutePath();
    if (!QDir().mkpath(to))
        return QStringLiteral("The folder \"%1\" could not be created.").arg(to);
    // Hidden and System entries are included so that dot-files are copied too; Subdirectories
    // makes the walk recursive.
    QDirIterator entries(from,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString source = entries.next();
        const QString target = to + source.mid(from.size());
        const bool copied =
            entries.fileInfo().isDir() ? QDir().mkpath(target) : QFile::copy(source, target);
        if (!copied)
            return QStringLiteral("\"%1\" could not be copied to \"%2\".").arg(source, target);
    }
    return {};
}

// Runs `work` with the data root `folder` in place of the test's own.
template <typename Work> QString inDataRoot(const QString &folder, Work work)
{
    // Code run inside `work` sees `folder` as the data root; the former value is put back
    // afterward.
    const QByteArray own = qgetenv("HARVENLODE_HOME");
    qputenv("HARVENLODE_HOME", QFile::encodeName(folder));
    const QString error = work();
    qputenv("HARVENLODE_HOME", own);
    return error;
}

// The temporary folder as the program started: each test points TMPDIR into its own data root,
// which goes with the test.
const QString g_startTempPath = QDir::tempPath();
// The data root of the installation this program set up for itself (run outside ctest).
std::unique_ptr<QTemporaryDir> g_ownInstallation;
// The outcome of the single attempt to set up the own installation is kept, so a failure is
// reported to every test instead of being retried.
QString g_ownInstallationError;

// The data root of the installation to copy for each test, or the error of setting it up.
Result<QString> installationFolder()
{
    // An installation named in HARVENLODE_TEST_INSTALLATION is used as it stands; this code never
    // makes or removes it.
    const QString madeForTheRun = qEnvironmentVariable("HARVENLODE_TEST_INSTALLATION");
    if (!madeForTheRun.isEmpty())
        return madeForTheRun;
    // The installation is made at most once per process. It goes under the start-up temporary
    // folder because TMPDIR points into the running test's root by then, and that root is removed
    // with the test.
    if (!g_ownInstallation) {
        g_ownInstallation = std::make_unique<QTemporaryDir>(
            g_startTempPath + QStringLiteral("/harvenlode-installation-XXXXXX"));
        g_ownInstallationError = g_ownInstallation->isValid()
                                     ? TestInstallation::make(g_ownInstallation->path())
                                     : QStringLiteral("No temporary folder for the installation.");
    }
    // A failure is handed back as an error Result carrying the set-up's message.
    if (!g_ownInstallationError.isEmpty())
        return SqlError{-1, g_ownInstallationError};
    return g_ownInstallation->path();
}

// Gives the test a copy of the installation in its data root, and on PostgreSQL a copy of the
// installation's database, named in the settings file.
void copyInstallation()
{
    const auto folder = installationFolder();
    ASSERT_TRUE(folder.ok()) << folder.error().description.toStdString();
    const QString error = copyFolder(folder.value(), DataRoot::root());
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // On SQLite the copied files are the databases themselves, so nothing more is needed.
    if (!testsOnServer())
        return;
    // The copied settings name the installation's database: the test gets a copy of it instead.
    const auto installed = readDatabaseSettings();
    ASSERT_TRUE(installed.ok()) << installed.error().description.toStdString();
    // The copy takes the installed database as its template, and makeTestDatabase records its name
    // so that TearDown drops it.
    g_serverDatabase = makeTestDatabase(installed.value().database);
    ASSERT_FALSE(g_serverDatabase.isEmpty());
    // Rewrites the settings in the test's root to name the copy, so the test never writes to the
    // installation's own database.
    ASSERT_TRUE(writeDatabaseSettings(clusterSettings(g_serverDatabase)));
}

} // namespace

namespace TestInstallation {

QString make(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return QStringLiteral("The folder \"%1\" could not be created.").arg(folder);
    // Inside inDataRoot, the settings file and the set-up act on `folder` instead of any test's
    // root.
    return inDataRoot(folder, [&folder] {
        if (testsOnServer()) {
            // This database is not listed in g_madeDatabases; remove() finds it through the
            // settings file and drops it.
            const QString database =
                QStringLiteral("hl_installation_%1").arg(QCoreApplication::applicationPid());
            const QString error = runOnCluster(QStringLiteral("CREATE DATABASE ") + database);
            if (!error.isEmpty())
                return error;
            if (!writeDatabaseSettings(clusterSettings(database)))
                return QStringLiteral("The settings file in \"%1\" could not be written.")
                    .arg(folder);
        }
        // Returns the set-up's text, where empty means success, as installationFolder reads it.
        return setUpInstallation(QLatin1String(DataRootTest::kInstalledVersion));
    });
}

QString remove(const QString &folder)
{
    QString error;
    // The settings are read only on PostgreSQL and only while the folder still exists; settings
    // that name no server leave nothing to drop.
    if (testsOnServer() && QDir(folder).exists()) {
        error = inDataRoot(folder, [] {
            const auto settings = readDatabaseSettings();
            if (!settings)
                return settings.error().description;
            if (!settings.value().isServer())
                return QString();
            // WITH (FORCE) ends any sessions still connected, which would otherwise block the
            // drop.
            return runOnCluster(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                                    .arg(settings.value().database));
        });
    }
    // The folder is removed even after a failed drop, but the drop's error is the one reported.
    if (!QDir(folder).removeRecursively() && error.isEmpty())
        error = QStringLiteral("The folder \"%1\" could not be removed.").arg(folder);
    return error;
}

// Only the installation this process made itself is removed; the error from remove is not checked.
void removeOwn()
{
    if (g_ownInstallation && g_ownInstallation->isValid())
        remove(g_ownInstallation->path());
    g_ownInstallation.reset();
}

} // namespace TestInstallation

bool testsOnServer()
{
    // The comparison ignores case, so "postgresql" also selects the server; any other value, or no
    // value at all, means SQLite.
    return qEnvironmentVariable("HARVENLODE_TEST_ENGINE")
               .compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0;
}

DatabaseSettings DataRootTest::serverSettings()
{
    // On SQLite runs g_serverDatabase is empty, so the settings name no database.
    return clusterSettings(g_serverDatabase);
}

// Every case's folder lies under the temporary folder the program started with, never under the
// TMPDIR an earlier case pointed into its own folder.
DataRootTest::DataRootTest()
    : m_dir(g_startTempPath + QStringLiteral("/harvenlode-test-XXXXXX"))
{
}

void DataRootTest::SetUp()
{
    // Each variable's earlier value, or its absence as nullopt, is saved before being overridden,
    // so TearDown can restore it exactly or unset it.
    ASSERT_TRUE(m_dir.isValid());
    const QString base = m_dir.path();
    const std::pair<const char *, QString> environment[] = {
        {"HARVENLODE_HOME", base + QStringLiteral("/home")},
        {"HOME", base + QStringLiteral("/user")},
        {"XDG_DATA_HOME", base + QStringLiteral("/user/.local/share")},
        {"XDG_CONFIG_HOME", base + QStringLiteral("/user/.config")},
        {"XDG_RUNTIME_DIR", base + QStringLiteral("/run")},
        {"TMPDIR", base + QStringLiteral("/tmp")},
    };
    for (const auto &[name, value] : environment) {
        m_environment.append({name,
                              qEnvironmentVariableIsSet(name)
                                  ? std::optional<QByteArray>(qgetenv(name))
                                  : std::nullopt});
        qputenv(name, QFile::encodeName(value));
    }
    // Only the tmp and home folders are made here; the other paths exist only as variables until
    // something creates them.
    QDir().mkpath(base + QStringLiteral("/tmp"));
    QDir().mkpath(base + QStringLiteral("/home"));

    auto prompter = std::make_unique<ScriptedPrompter>();
    // The installed prompter owns the object; m_prompter only borrows it, until TearDown installs
    // nullptr in its place.
    m_prompter = prompter.get();
    installPrompter(std::move(prompter));
    // Error reports are collected for the test to inspect instead of being shown in a window.
    setErrorReportWindow([this](const ErrorReport &r) { m_errors << r; });
}

void DataRootTest::TearDown()
{
    // A start-up copy that a test's start left running ends before its data root goes.
    StartupCopy::stop();
    // The globals are reset so that no test's clock, transaction flags, user or rights carry over
    // to the next test.
    setErrorReportWindow({});
    installPrompter(nullptr);
    Clock::set({});
    gblnTransaction = false;
    gblnDBUpdateFailed = false;
    gstrUserName.clear();
    gUserRights = UserRights();
    if (!g_madeDatabases.isEmpty()) {
        // The program's own sessions are closed before their databases are dropped.
        gcnMain.close();
        gcnIndicator.close();
        for (const QString &database : std::as_const(g_madeDatabases)) {
            const QString error =
                runOnCluster(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(database));
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
        g_madeDatabases.clear();
        g_serverDatabase.clear();
    }
    // The environment is restored last, after every step that could still use the test's paths.
    for (const auto &[name, value] : std::as_const(m_environment)) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    m_environment.clear();
}

QStringList DataRootTest::errorDescriptions() const
{
    QStringList result;
    for (const ErrorReport &r : m_errors)
        result << r.description;
    return result;
}

void DataRootTest::expectLockedOut()
{
    // On SQLite a lock conflict surfaces as exactly one error report. On PostgreSQL it surfaces as
    // no error report and exactly one message that names the conflict.
    if (!testsOnServer()) {
        EXPECT_EQ(errors().size(), 1) << errorDescriptions().join('\n').toStdString();
        return;
    }
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
    EXPECT_EQ(
        prompts()
            .texts()
            .filter(QStringLiteral(
                "Another workstation was changing some of the same records at the same moment."))
            .size(),
        1)
        << prompts().texts().join('\n').toStdString();
}

DatabaseSettings DataRootTest::newServerDatabase()
{
    // The new database is empty because no template is given; its name is empty if making it
    // failed.
    return clusterSettings(makeTestDatabase());
}

void DataRootTest::useNewServerDatabase()
{
    g_serverDatabase = newServerDatabase().database;
    // This check also catches an empty name from a failed make, since an empty name is never
    // listed.
    ASSERT_TRUE(g_madeDatabases.contains(g_serverDatabase));
    ASSERT_TRUE(writeDatabaseSettings(serverSettings()));
}

void DatabaseTest::SetUp()
{
    // The base set-up comes first so that the installation is copied into this test's own root.
    // The copy's ASSERTs return only from copyInstallation, which is why the call is wrapped in
    // ASSERT_NO_FATAL_FAILURE.
    DataRootTest::SetUp();
    prompts().failMessagesWhileWriting();
    ASSERT_NO_FATAL_FAILURE(copyInstallation());
    // The connections are opened on the copied files, or on the copied server database.
    reopenConnections();
}

void DatabaseTest::reopenConnections()
{
    const Status opened = openConnections();
    ASSERT_TRUE(opened.ok()) << opened.error().description.toStdString();
}

namespace {

// The steps of a schema up to `version`, `earlier` in place of the step of its number.
QList<Schema::Step>
stepsUpTo(const QList<Schema::Step> &all, int version, const std::optional<Schema::Step> &earlier)
{
    QList<Schema::Step> steps;
    for (const Schema::Step &step : all) {
        // This relies on `all` being sorted by version. For version 14 with `earlier` numbered 14,
        // every step up to 14 is kept, with step 14 replaced by `earlier`.
        if (step.version > version)
            break;
        steps << (earlier && earlier->version == step.version ? *earlier : step);
    }
    return steps;
}

// Runs the steps on the server database of the settings, each in its own transaction.
void runServerSteps(const DatabaseSettings &settings, const QList<Schema::Step> &steps)
{
    const PrivateConnection connection(QStringLiteral("QPSQL"), QStringLiteral("schemaUpTo"));
    ASSERT_TRUE(Sql::openServer(connection.db(), settings).ok());
    for (const Schema::Step &step : steps) {
        // Each step commits together with its SchemaVersion, so a failing step leaves the database
        // at the last step that succeeded.
        const QString script =
            QStringLiteral("BEGIN;\n%1\nUPDATE tblSchemaInfo SET SchemaVersion = %2;\nCOMMIT;")
                .arg(step.sql)
                .arg(step.version);
        // PQexec runs every command of the text in turn and stops at the first one that fails, so
        // PGRES_COMMAND_OK means the whole script ran.
        PGresult *r = PQexec(Sql::serverHandle(connection.db()), script.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(r);
        // The result is freed before the check, so it is not leaked when the assertion returns.
        PQclear(r);
        ASSERT_EQ(status, PGRES_COMMAND_OK) << step.name.toStdString();
    }
    Sql::release(connection.db());
}

// A new database file of the kind in place of `live`, made by the steps, each in its own
// transaction as the update runs them.
void makeFileWithSteps(const QString &live, DbFile kind, const QList<Schema::Step> &steps)
{
    // The new file is built beside the live one, so the live file is replaced only after every
    // step has succeeded. The inner block closes the file before the rename.
    const QString made = live + QStringLiteral(".made");
    {
        Sql::File file;
        ASSERT_TRUE(file.open(made, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).ok());
        ASSERT_TRUE(
            Sql::runScript(
                file.handle(),
                QStringLiteral("PRAGMA application_id = %1").arg(Schema::applicationId(kind)))
                .ok());
        for (const Schema::Step &step : steps) {
            Schema::KeptAside kept;
            // Each part runs only if the one before it succeeded, and user_version commits in the
            // same transaction as the step itself.
            Status ran = Sql::runScript(file.handle(), QStringLiteral("BEGIN IMMEDIATE"));
            if (ran)
                ran = Schema::runStep(file.handle(), kind, step, kept);
            if (ran)
                ran = Sql::runScript(
                    file.handle(),
                    QStringLiteral("PRAGMA user_version = %1;\nCOMMIT;").arg(step.version));
            ASSERT_TRUE(ran.ok()) << step.name.toStdString() << ": "
                                  << ran.error().description.toStdString();
        }
        // The journal mode is switched after the last COMMIT, because SQLite cannot change into
        // WAL inside a transaction.
        ASSERT_TRUE(
            Sql::runScript(file.handle(), QStringLiteral("PRAGMA journal_mode = WAL")).ok());
    }
    // The live file and its companion files are removed before the new file takes its name.
    DbFiles::removeWithCompanions(live);
    ASSERT_TRUE(QFile::rename(made, live));
}

} // namespace

void DatabaseTest::useSchemaUpTo(int version,
                                 const std::optional<Schema::Step> &earlier,
                                 std::optional<int> indicatorVersion)
{
    // The connections are closed first so the files can be replaced or the server database
    // switched.
    gcnMain.close();
    gcnIndicator.close();
    if (testsOnServer()) {
        ASSERT_NO_FATAL_FAILURE(useNewServerDatabase());
        ASSERT_NO_FATAL_FAILURE(
            runServerSteps(serverSettings(), stepsUpTo(Schema::serverSteps(), version, earlier)));
    } else {
        ASSERT_NO_FATAL_FAILURE(
            makeFileWithSteps(DataRoot::mainDbPath(),
                              DbFile::Main,
                              stepsUpTo(Schema::steps(DbFile::Main), version, earlier)));
        // Without indicatorVersion, the indicator file copied from the installation stays as it
        // is; `earlier` applies only to the main file or the server.
        if (indicatorVersion) {
            ASSERT_NO_FATAL_FAILURE(makeFileWithSteps(
                DataRoot::indicatorDbPath(),
                DbFile::Indicator,
                stepsUpTo(Schema::steps(DbFile::Indicator), *indicatorVersion, std::nullopt)));
        }
    }
    reopenConnections();
}

void runServerStepsUpTo(const DatabaseSettings &settings, int version)
{
    runServerSteps(settings, stepsUpTo(Schema::serverSteps(), version, std::nullopt));
}

Schema::Step firstFormOfStep14()
{
    const QString name = QStringLiteral("0014_posted_line_once.sql");
    QFile file(
        QStringLiteral(HARVENLODE_TEST_DATA "/schema-first-forms/%1/%2")
            .arg(testsOnServer() ? QStringLiteral("postgresql") : QStringLiteral("main"), name));
    // A failed open is reported without ending the test, and the step then has an empty body.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return {14, name, QString::fromUtf8(file.readAll())};
}

void DatabaseTest::TearDown()
{
    // The connections are closed before the base TearDown drops databases and removes the data
    // root.
    gcnMain.close();
    gcnIndicator.close();
    DataRootTest::TearDown();
}

StartupHooks quietHooks()
{
    StartupHooks hooks;
    // The hooks skip the update check, always obtain the single instance, report a successful
    // login and show no main window.
    hooks.checkForUpdate = [] {
        return false;
    };
    hooks.acquireSingleInstance = [] {
        return true;
    };
    hooks.showLoginForm = [] {
        return true;
    };
    hooks.showMainWindow = [] {
    };
    return hooks;
}

void damageDatabaseFile(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray header = f.read(18);
    ASSERT_EQ(header.size(), 18);
    // A SQLite header stores the page size big-endian at offsets 16 and 17; for example, bytes
    // 0x10 0x00 give 4096.
    const int pageSize = (uchar(header[16]) << 8) | uchar(header[17]);
    // The file must extend past page 2 so that its start lies inside the file.
    ASSERT_GT(f.size(), 2 * pageSize);
    ASSERT_TRUE(f.seek(pageSize));
    // Sixteen 0xFF bytes overwrite the start of page 2, where its b-tree page header lies.
    ASSERT_EQ(f.write(QByteArray(16, '\xFF')), 16);
}

namespace TestSql {

namespace {
void run(const Connection &c, const QString &sql, const QVariantList &binds = {})
{
    auto r = Sql::execute(c.db(), sql, binds);
    // The ASSERT returns only from run, so callers wrap it in ASSERT_NO_FATAL_FAILURE, as
    // postLinesTwice does.
    ASSERT_TRUE(r.ok()) << r.error().description.toStdString() << " in " << sql.toStdString();
}
} // namespace

QStringList rowTexts(const Connection &c, const QString &sql)
{
    return rowTexts(c.db(), sql);
}

QStringList rowTexts(const QSqlDatabase &db, const QString &sql)
{
    QStringList out;
    const auto rows = Sql::select(db, sql);
    EXPECT_TRUE(rows.ok()) << sql.toStdString() << ": "
                           << (rows.ok() ? "" : rows.error().description.toStdString());
    for (const QVariantList &row : rows.valueOr({}).rows()) {
        QStringList values;
        for (const QVariant &v : row)
            values << v.toString();
        // Columns are joined with '|' and a null prints as empty text: the row (17, 'Oil change',
        // NULL) becomes "17|Oil change|".
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

QString typeOf(const QString &column)
{
    if (!testsOnServer())
        return QStringLiteral("typeof(%1)").arg(column);
    // On PostgreSQL, pg_typeof is mapped to SQLite's type names so that tests compare a single set
    // of names. bigint and integer become 'integer', double precision becomes 'real', and every
    // other type, numeric included, becomes 'text'.
    return QStringLiteral("(CASE WHEN %1 IS NULL THEN 'null' ELSE CASE pg_typeof(%1)::text "
                          "WHEN 'bigint' THEN 'integer' WHEN 'integer' THEN 'integer' "
                          "WHEN 'double precision' THEN 'real' ELSE 'text' END END)")
        .arg(column);
}

void refuse(const Connection &c,
            const QString &name,
            const QString &event,
            const QString &table,
            const QString &message)
{
    if (!testsOnServer()) {
        run(c,
            QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, '%4'); END")
                .arg(name, event, table, message));
        return;
    }
    // PostgreSQL needs a trigger function, named after the trigger with "_fn" appended, and a FOR
    // EACH ROW trigger that calls it.
    run(c,
        QStringLiteral("CREATE FUNCTION %1_fn() RETURNS trigger LANGUAGE plpgsql AS "
                       "$$BEGIN RAISE EXCEPTION '%2'; END$$")
            .arg(name, message));
    run(c,
        QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1_fn()")
            .arg(name, event, table));
}

void allow(const Connection &c, const QString &name, const QString &table)
{
    if (!testsOnServer()) {
        run(c, QStringLiteral("DROP TRIGGER %1").arg(name));
        return;
    }
    // PostgreSQL's DROP TRIGGER needs the table, and the function can be dropped only after the
    // trigger that uses it is gone.
    run(c, QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table));
    run(c, QStringLiteral("DROP FUNCTION %1_fn()").arg(name));
}

QString insertionOrder()
{
    // SQLite's rowid stands for insertion order there, and ctid, the row's physical position,
    // stands for it on PostgreSQL.
    return testsOnServer() ? QStringLiteral("ctid") : QStringLiteral("rowid");
}

void postLinesTwice()
{
    const QString line = QStringLiteral(
        "INSERT INTO tblWOServiceUsedHistory (WorkorderNo, ServiceUsedID, ServiceName, "
        "CostEstimate, CompleteDate) VALUES (?, ?, 'Oil change', ?, ?)");
    const QString part = QStringLiteral("INSERT INTO tblWoPartHistory (ServiceusedID, PartID, "
                                        "QuantityUsed) VALUES (?, 'FILTER', 1)");
    // The first and third copies are identical, as are the fourth and fifth. The second shares
    // ServiceUsedID 12 but differs in cost and date, and the sixth stands alone. Each line also
    // posts one FILTER part under its ServiceUsedID, so ServiceUsedID 12 gets three parts.
    const QVariantList copies[] = {{17, 12, 120.0, QStringLiteral("2024-03-05")},
                                   {17, 12, 100.0, QStringLiteral("2024-03-01")},
                                   {17, 12, 120.0, QStringLiteral("2024-03-05")},
                                   {17, 13, 50.0, QStringLiteral("2024-03-01")},
                                   {17, 13, 50.0, QStringLiteral("2024-03-01")},
                                   {20, 40, 80.0, QStringLiteral("2024-03-02")}};
    for (const QVariantList &copy : copies) {
        ASSERT_NO_FATAL_FAILURE(run(gcnMain, line, copy));
        ASSERT_NO_FATAL_FAILURE(run(gcnMain, part, {copy.at(1)}));
    }
}

void failBusyAtOnce(const Connection &c)
{
    // A lock wait then fails almost at once: lock_timeout is 1 millisecond on PostgreSQL, and
    // busy_timeout is 0 on SQLite.
    if (testsOnServer())
        run(c, QStringLiteral("SET lock_timeout = 1"));
    else
        ASSERT_TRUE(Sql::selectValue(c.db(), QStringLiteral("PRAGMA busy_timeout = 0")).ok());
}

Status runAsAnotherProgram(const QString &sql, const QVariantList &binds)
{
    // The connection has a name of its own and reads the settings afresh, so it shares no session
    // with the program's connections.
    const PrivateConnection connection(testsOnServer() ? QStringLiteral("QPSQL")
                                                       : QStringLiteral("QSQLITE"),
                                       QStringLiteral("anotherProgram"));
    QSqlDatabase db = connection.db();
    if (testsOnServer()) {
        if (Status opened = Sql::openServer(db, readDatabaseSettings().value()); !opened)
            return opened;
    } else {
        db.setDatabaseName(DataRoot::mainDbPath());
        if (!db.open())
            return SqlError{-1, db.lastError().text()};
    }
    auto r = Sql::execute(db, sql, binds);
    if (!r)
        return r.error();
    return success();
}

namespace {
const QString kOtherSession = QStringLiteral("otherSession");
}

OtherSession::OtherSession(const Connection &c)
{
    if (Sql::isServer(c.db())) {
        m_server.emplace(QStringLiteral("QPSQL"), kOtherSession);
        // On PostgreSQL, only a second session is opened, on the same server settings as `c`.
        m_connected = Sql::openServer(m_server->db(), c.server()).ok();
        return;
    }
    // BEGIN IMMEDIATE takes SQLite's write lock at once and holds it for this object's life, so
    // writes from the program's connections find the file busy. m_connected is false if either
    // step fails.
    m_connected = sqlite3_open(c.path().toUtf8().constData(), &m_file) == SQLITE_OK &&
                  sqlite3_exec(m_file, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

OtherSession::~OtherSession()
{
    // sqlite3_open can hand back a handle even when it fails, so the handle is closed whenever one
    // exists. The ROLLBACK releases the lock first.
    if (m_file) {
        sqlite3_exec(m_file, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_file);
    }
}

QSqlDatabase OtherSession::db() const
{
    // An SQLite session has no Qt connection, so in that case an empty QSqlDatabase is returned.
    return m_server ? m_server->db() : QSqlDatabase();
}

} // namespace TestSql
