#include "support/testdataroot.h"

#include "admin/setup.h"
#include "admin/userrights.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/paths.h"
#include "core/transaction.h"
#include "startup/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

namespace {

const QString kAdminConnection = QStringLiteral("testServerAdmin");
// The test's server database (named in the settings file), and further ones a test made.
QString g_serverDatabase;
QStringList g_madeDatabases;

DatabaseSettings clusterSettings(const QString &database)
{
    DatabaseSettings s;
    s.engine = Engine::PostgreSQL;
    s.host = qEnvironmentVariable("PGHOST");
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
    QSqlQuery q(QSqlDatabase::database(kAdminConnection, false));
    return q.exec(sql) ? QString() : q.lastError().text();
}

} // namespace

bool testsOnServer()
{
    return qEnvironmentVariable("HARVENLODE_TEST_ENGINE")
               .compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0;
}

DatabaseSettings DataRootTest::serverSettings()
{
    return clusterSettings(g_serverDatabase);
}

void DataRootTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    const QString base = m_dir.path();
    qputenv("HARVENLODE_HOME", QFile::encodeName(base + QStringLiteral("/home")));
    qputenv("HOME", QFile::encodeName(base + QStringLiteral("/user")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + QStringLiteral("/user/.local/share")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/user/.config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base + QStringLiteral("/run")));
    qputenv("TMPDIR", QFile::encodeName(base + QStringLiteral("/tmp")));
    QDir().mkpath(base + QStringLiteral("/tmp"));
    QDir().mkpath(base + QStringLiteral("/home"));

    auto prompter = std::make_unique<ScriptedPrompter>();
    m_prompter = prompter.get();
    installPrompter(std::move(prompter));
    setErrorReportWindow([this](const ErrorReport &r) { m_errors << r; });
}

void DataRootTest::TearDown()
{
    setErrorReportWindow({});
    installPrompter(nullptr);
    Clock::set({});
    gblnTransaction = false;
    gblnDBUpdateFailed = false;
    gstrUserName.clear();
    gUserRights = UserRights();
    if (!g_madeDatabases.isEmpty()) {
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
}

QStringList DataRootTest::errorDescriptions() const
{
    QStringList result;
    for (const ErrorReport &r : m_errors)
        result << r.description;
    return result;
}

DatabaseSettings DataRootTest::newServerDatabase()
{
    static int serial = 0;
    const QString name =
        QStringLiteral("hl_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
    const QString error = runOnCluster(QStringLiteral("CREATE DATABASE ") + name);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    if (error.isEmpty())
        g_madeDatabases << name;
    return clusterSettings(name);
}

void DataRootTest::useNewServerDatabase()
{
    g_serverDatabase = newServerDatabase().database;
    ASSERT_TRUE(g_madeDatabases.contains(g_serverDatabase));
    ASSERT_TRUE(WriteDatabaseSettings(serverSettings()));
}

void DatabaseTest::SetUp()
{
    DataRootTest::SetUp();
    prompts().failMessagesWhileWriting();
    if (testsOnServer())
        useNewServerDatabase();
    const QString error = SetUpInstallation(QLatin1String(kInstalledVersion));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    reopenConnections();
}

void DatabaseTest::reopenConnections()
{
    const Status opened = OpenConnections();
    ASSERT_TRUE(opened.ok()) << opened.error().description.toStdString();
}

void DatabaseTest::TearDown()
{
    gcnMain.close();
    gcnIndicator.close();
    DataRootTest::TearDown();
}

void damageDatabaseFile(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray header = f.read(18);
    ASSERT_EQ(header.size(), 18);
    const int pageSize = (uchar(header[16]) << 8) | uchar(header[17]);
    ASSERT_GT(f.size(), 2 * pageSize);
    ASSERT_TRUE(f.seek(pageSize));
    ASSERT_EQ(f.write(QByteArray(16, '\xFF')), 16);
}

namespace TestSql {

namespace {
void run(const Connection &c, const QString &sql)
{
    auto r = Sql::execute(c.db(), sql);
    ASSERT_TRUE(r.ok()) << r.error().description.toStdString() << " in " << sql.toStdString();
}
} // namespace

QString typeOf(const QString &column)
{
    if (!testsOnServer())
        return QStringLiteral("typeof(%1)").arg(column);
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
    run(c, QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table));
    run(c, QStringLiteral("DROP FUNCTION %1_fn()").arg(name));
}

QString insertionOrder()
{
    return testsOnServer() ? QStringLiteral("ctid") : QStringLiteral("rowid");
}

void failBusyAtOnce(const Connection &c)
{
    if (testsOnServer())
        run(c, QStringLiteral("SET lock_timeout = 1"));
    else
        ASSERT_TRUE(Sql::selectValue(c.db(), QStringLiteral("PRAGMA busy_timeout = 0")).ok());
}

namespace {
const QString kOtherSession = QStringLiteral("otherSession");
}

OtherSession::OtherSession(const Connection &c)
{
    if (Sql::isServer(c.db())) {
        m_connected = Sql::openServer(kOtherSession, c.server()).ok();
        return;
    }
    m_connected = sqlite3_open(c.path().toUtf8().constData(), &m_file) == SQLITE_OK &&
                  sqlite3_exec(m_file, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

OtherSession::~OtherSession()
{
    if (m_file) {
        sqlite3_exec(m_file, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_file);
        return;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(kOtherSession, false);
        if (db.isOpen()) {
            Sql::release(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(kOtherSession);
}

QSqlDatabase OtherSession::db() const
{
    return QSqlDatabase::database(kOtherSession, false);
}

} // namespace TestSql
