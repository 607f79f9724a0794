#pragma once

#include "core/database.h"
#include "core/dbsettings.h"
#include "core/errorhandler.h"
#include "core/privateconnection.h"
#include "core/schema/schema.h"
#include "startup/startup.h"
#include "support/scriptedprompter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <utility>

// The engine every test runs on: HARVENLODE_TEST_ENGINE=PostgreSQL runs the tests against the
// server that the PG* variables reach (scripts/test.sh starts a throwaway one), else SQLite.
bool testsOnServer();

// Stops a test that only makes sense on SQLite's files when the tests run on PostgreSQL.
#define SKIP_ON_SERVER(reason)                                                                     \
    do {                                                                                           \
        if (testsOnServer())                                                                       \
            GTEST_SKIP() << "SQLite only: " << reason;                                             \
    } while (false)

// Each test gets its own data root (HARVENLODE_HOME, HOME, XDG folders and TMPDIR in a folder
// under the temporary folder the program started with; the variables are put back when the test
// ends), a scripted prompter and a recorder of error reports. DatabaseTest also gives it a new
// installation with the whole schema and opens the two connections; on PostgreSQL in a new
// server database that the settings file names. The installation is a copy of one set up once
// (support/testinstallation.h).
class DataRootTest : public ::testing::Test
{
protected:
    DataRootTest();
    void SetUp() override;
    void TearDown() override;

    // The test's server database (PostgreSQL runs only): a new empty one, named in the
    // settings file, and dropped again when the test ends.
    void useNewServerDatabase();
    static DatabaseSettings serverSettings();
    // A further empty database on the test cluster (PostgreSQL runs only), dropped again when
    // the test ends; the settings file is left as it is.
    static DatabaseSettings newServerDatabase();

    QString root() const { return m_dir.path(); }
    ScriptedPrompter &prompts() { return *m_prompter; }
    const QList<ErrorReport> &errors() const { return m_errors; }
    QStringList errorDescriptions() const;
    // What a write stopped by another's lock left (RecordTest::FileLock, TestSql::OtherSession
    // with failBusyAtOnce): on SQLite, another program holding the file, one error report; on the
    // server, a lock held past the time a statement waits, no report and the plain words told
    // once (core/heldelsewhere.h).
    void expectLockedOut();

public:
    // The version every test installation is set up as.
    static constexpr const char *kInstalledVersion = "1.6.0.9";

private:
    QTemporaryDir m_dir;
    QList<std::pair<const char *, std::optional<QByteArray>>> m_environment; // as found
    ScriptedPrompter *m_prompter = nullptr;
    QList<ErrorReport> m_errors;
};

class DatabaseTest : public DataRootTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Closes and opens both connections again over the same files.
    void reopenConnections();
    // The database as an earlier release left it, in place of the test's: a new main file (on
    // PostgreSQL a new server database, named in the settings file) with the schema steps up to
    // `version` only, `earlier` run in place of the step of its number; on SQLite also a new
    // indicator file with its steps up to `indicatorVersion`, when one is given. The connections
    // are opened again.
    void useSchemaUpTo(int version,
                       const std::optional<Schema::Step> &earlier = std::nullopt,
                       std::optional<int> indicatorVersion = std::nullopt);
};

// Runs the server's schema steps up to `version` on the database of the settings, each in its own
// transaction, as an earlier release left the database.
void runServerStepsUpTo(const DatabaseSettings &settings, int version);

// Step 0014 in the first form an earlier build shipped (tests/data/schema-first-forms), for the
// engine the tests run on: it made no tblServiceHistoryDuplicate.
Schema::Step firstFormOfStep14();

// What a start calls beyond the data root, answered without a window: no update offered, the
// single-instance lock and the log-in granted, no main window shown.
StartupHooks quietHooks();

// Overwrites the header of the file's second page, as a failing disk would: SQLite's quick check
// then reports the file damaged. The file must be closed (its WAL folded in).
void damageDatabaseFile(const QString &path);

// Fixture statements whose spelling differs between the engines.
namespace TestSql {
// The rows `sql` reads on `c` (or `db`), each row's values joined by "|"; a failed read fails the
// test.
QStringList rowTexts(const Connection &c, const QString &sql);
QStringList rowTexts(const QSqlDatabase &db, const QString &sql);
// The kind of a stored value as SQLite's typeof() names it: integer, real, text or null.
QString typeOf(const QString &column);
// Makes every `event` (INSERT, UPDATE or DELETE) on `table` fail with `message` until
// allow() takes the refusal `name` away again.
void refuse(const Connection &c,
            const QString &name,
            const QString &event,
            const QString &table,
            const QString &message = QStringLiteral("refused"));
void allow(const Connection &c, const QString &name, const QString &table);
// The column that orders a key-less table's rows as they were added (in a test's fresh table).
QString insertionOrder();
// A write that meets a lock of another connection fails at once instead of waiting.
void failBusyAtOnce(const Connection &c);
// The service history as two workstations posting one work order at once left it under an
// earlier release: work order 17's line 12 three times (completed 2024-03-05 at 120, then
// 2024-03-01 at 100, then the first again), its line 13 twice alike, work order 20's line 40
// once; each copy with its part line.
void postLinesTwice();

// A save of another program on the data root (on PostgreSQL, of another workstation): the
// statement runs through a connection of its own, which waits for a lock someone else holds as
// long as the program does (5 s), and then fails.
Status runAsAnotherProgram(const QString &sql, const QVariantList &binds = {});

// Another workstation at work on the database of `c` while the object lives: on PostgreSQL a
// session of its own, on SQLite a connection that holds the file's write lock.
class OtherSession
{
public:
    explicit OtherSession(const Connection &c);
    ~OtherSession();
    OtherSession(const OtherSession &) = delete;
    OtherSession &operator=(const OtherSession &) = delete;
    bool connected() const { return m_connected; }
    // The server session's connection (PostgreSQL runs only).
    QSqlDatabase db() const;

private:
    sqlite3 *m_file = nullptr;
    std::optional<PrivateConnection> m_server;
    bool m_connected = false;
};
} // namespace TestSql
