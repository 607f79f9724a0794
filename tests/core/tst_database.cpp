#include "admin/setup.h"
#include "core/database.h"
#include "core/paths.h"
#include "core/privateconnection.h"
#include "core/schema/objectsnamingmain.h"
#include "core/schema/schema.h"
#include "core/tableaccess.h"
#include "core/transaction.h"
#include "records/clspartmanager.h"
#include "support/filereads.h"
#include "support/testdataroot.h"
#include "support/workstations.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <libpq-fe.h>
#include <malloc.h>
#include <optional>
#include <random>
#include <sqlite3.h>
#include <unistd.h>

namespace {

QStringList tablesOf(const QString &path)
{
    return fileColumn(
        path,
        QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"));
}

QVariant scalar(const Connection &c, const QString &sql, const QVariantList &binds = {})
{
    auto r = Sql::selectValue(c.db(), sql, binds);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().description.toStdString());
    return r.ok() ? r.value() : QVariant();
}

Status addSupplierRow(int id)
{
    auto r = Sql::execute(
        gcnMain.db(), "INSERT INTO tblSupplier (SupplierID, Name) VALUES (?, 'S')", {id});
    return r.ok() ? success() : Status(r.error());
}

// A schema step of the engine the tests run on.
Schema::Step stepOfTheTests(int version)
{
    const auto steps = testsOnServer() ? Schema::serverSteps() : Schema::steps(DbFile::Main);
    const auto step = std::find_if(steps.cbegin(), steps.cend(), [version](const Schema::Step &s) {
        return s.version == version;
    });
    EXPECT_NE(step, steps.cend()) << version;
    return step == steps.cend() ? Schema::Step() : *step;
}

// Runs the statements of a step on the main connection, as the schema update does.
void runStepScript(const QString &sql)
{
    if (testsOnServer()) {
        PGresult *r = PQexec(Sql::serverHandle(gcnMain.db()), sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(r);
        PQclear(r);
        ASSERT_EQ(status, PGRES_COMMAND_OK);
    } else {
        ASSERT_TRUE(Sql::runScript(Sql::nativeHandle(gcnMain.db()), sql).ok());
    }
    Sql::schemaChanged();
}

// The columns of an index in their order, in lower case: those of its key, then those it only
// carries (PostgreSQL's INCLUDE columns).
struct IndexColumns
{
    QStringList key;
    QStringList included;
};

IndexColumns indexColumns(const QString &index)
{
    const QString sql =
        testsOnServer()
            ? QStringLiteral(
                  "SELECT a.attname, k.n <= x.indnkeyatts FROM pg_index x "
                  "JOIN pg_class i ON i.oid = x.indexrelid "
                  "CROSS JOIN LATERAL unnest(x.indkey) WITH ORDINALITY AS k(attnum, n) "
                  "JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.attnum "
                  "WHERE i.relname = lower(?) AND i.relnamespace = current_schema()::regnamespace "
                  "ORDER BY k.n")
            : QStringLiteral(
                  "SELECT name, key FROM pragma_index_xinfo(?) WHERE cid >= 0 ORDER BY seqno");
    IndexColumns columns;
    const RowSet rows = Sql::select(gcnMain.db(), sql, {index}).value();
    for (const QVariantList &row : rows.rows())
        (row.at(1).toBool() ? columns.key : columns.included) << row.at(0).toString().toLower();
    return columns;
}

} // namespace

using SchemaTest = DatabaseTest;

TEST_F(SchemaTest, NewInstallationHoldsEveryTableInItsFile)
{
    SKIP_ON_SERVER("reads the two SQLite files; the server's catalogue has its own test");
    const QStringList indicator = tablesOf(DataRoot::indicatorDbPath());
    const QStringList main = tablesOf(DataRoot::mainDbPath());
    EXPECT_EQ(indicator.size(), 8);
    EXPECT_EQ(main.size(), 31);
    for (const char *t : {"tblIndicator",
                          "tblSite",
                          "tblLocation",
                          "tblCostCenter",
                          "tblCrew",
                          "tblSysOption",
                          "tblGridSetting",
                          "tblErrorList"}) {
        EXPECT_TRUE(indicator.contains(QLatin1String(t))) << t;
        EXPECT_FALSE(main.contains(QLatin1String(t))) << t;
    }
    for (const char *t : {"tblEquipment",
                          "tblServiceUsed",
                          "tblWOServiceUsedHistory",
                          "tblUser",
                          "tblTableFields",
                          "tblWoServiceUsedAside",
                          "tblWoPartUsedAside"})
        EXPECT_TRUE(main.contains(QLatin1String(t))) << t;
    EXPECT_FALSE(main.contains(QStringLiteral("tblWotemp")));
    EXPECT_EQ(scalar(gcnMain, "PRAGMA user_version").toInt(), Schema::latestVersion(DbFile::Main));
    EXPECT_EQ(scalar(gcnIndicator, "PRAGMA journal_mode").toString(), "wal");
}

TEST_F(SchemaTest, SeedRowsComeWithANewDatabase)
{
    EXPECT_EQ(scalar(gcnIndicator,
                     "SELECT count(*) FROM tblIndicator WHERE ItemID IN "
                     "(1,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17)")
                  .toInt(),
              16);
    for (const char *name : {"Equipment Type", "Make Type", "Model Type", "State"})
        EXPECT_EQ(scalar(gcnIndicator,
                         "SELECT count(*) FROM tblIndicator WHERE ItemName = ?",
                         {QLatin1String(name)})
                      .toInt(),
                  1)
            << name;
    EXPECT_EQ(scalar(gcnMain, "SELECT count(*) FROM tblUser WHERE UserName = 'ADMIN'").toInt(), 1);
    EXPECT_GT(scalar(gcnMain, "SELECT count(*) FROM tblTableFields").toInt(), 0);
    EXPECT_EQ(
        scalar(gcnIndicator, "SELECT itemValue FROM tblSysOption WHERE SysOption = 'securityonoff'")
            .toString(),
        "0");
}

TEST_F(SchemaTest, AutoNumberNeverReusesAKeyAndTextComparesWithoutCase)
{
    auto first = Sql::insert(
        gcnIndicator.db(), "INSERT INTO tblCostCenter (Description) VALUES (?)", {"Roads"});
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(Sql::execute(gcnIndicator.db(), "DELETE FROM tblCostCenter").ok());
    auto second = Sql::insert(
        gcnIndicator.db(), "INSERT INTO tblCostCenter (Description) VALUES (?)", {"Parks"});
    ASSERT_TRUE(second.ok());
    EXPECT_GT(second.value(), first.value());
    EXPECT_EQ(
        scalar(gcnMain, "SELECT count(*) FROM tblCostCenter WHERE Description = 'PARKS'").toInt(),
        1);
}

TEST_F(SchemaTest, CreatingOverAnExistingFileIsRefused)
{
    SKIP_ON_SERVER("about the SQLite file on disk");
    const QByteArray before = [] {
        QFile f(DataRoot::mainDbPath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_FALSE(Schema::createDatabase(DataRoot::mainDbPath(), DbFile::Main).ok());
    QFile f(DataRoot::mainDbPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(SchemaTest, ReadsAndNameChecksFollowAChangeOfTheSchema)
{
    auto run = [](const QString &sql) {
        auto r = Sql::execute(gcnMain.db(), sql);
        ASSERT_TRUE(r.ok()) << r.error().description.toStdString();
    };
    run("CREATE TABLE tblShape (Id INTEGER, Tax TEXT, Terms TEXT)");
    run("INSERT INTO tblShape VALUES (1, 'tax', 'terms')");
    const QString all = "SELECT * FROM tblShape";
    ASSERT_EQ(Sql::select(gcnMain.db(), all).value().columns(),
              (QStringList{"Id", "Tax", "Terms"}));
    ASSERT_TRUE(Sql::isColumn(gcnMain.db(), "tblShape", "Tax"));
    ASSERT_TRUE(Sql::isColumn(gcnIndicator.db(), "tblShape", "Tax"));

    run("ALTER TABLE tblShape DROP COLUMN Tax");
    auto after = Sql::select(gcnMain.db(), all);
    ASSERT_TRUE(after.ok()) << after.error().description.toStdString();
    RowSet rows = after.value();
    EXPECT_EQ(rows.columns(), (QStringList{"Id", "Terms"}));
    EXPECT_FALSE(Sql::isColumn(gcnMain.db(), "tblShape", "Tax"));
    EXPECT_FALSE(Sql::isColumn(gcnIndicator.db(), "tblShape", "Tax")) << "the other connection too";
    run("DROP TABLE tblShape");
    EXPECT_FALSE(Sql::isTable(gcnMain.db(), "tblShape"));
}

// Another workstation changes the schema of the shared file: no Sql::schemaChanged() reaches
// this program, yet a prepared read's kept column names follow the statement SQLite prepares anew.
TEST_F(SchemaTest, ReadColumnNamesFollowAChangeByAnotherConnection)
{
    SKIP_ON_SERVER("about another program on the SQLite file");
    ASSERT_TRUE(Sql::execute(gcnMain.db(), "CREATE TABLE tblShape (Id INTEGER, Terms TEXT)").ok());
    const QString all = "SELECT * FROM tblShape";
    ASSERT_EQ(Sql::select(gcnMain.db(), all).value().columns(), (QStringList{"Id", "Terms"}));

    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(DataRoot::mainDbPath().toUtf8().constData(), &other), SQLITE_OK);
    const int rc = sqlite3_exec(other,
                                "ALTER TABLE tblShape ADD COLUMN Tax TEXT; "
                                "INSERT INTO tblShape VALUES (1, 'terms', 'tax')",
                                nullptr,
                                nullptr,
                                nullptr);
    sqlite3_close(other);
    ASSERT_EQ(rc, SQLITE_OK);

    auto after = Sql::select(gcnMain.db(), all);
    ASSERT_TRUE(after.ok()) << after.error().description.toStdString();
    EXPECT_EQ(after.value().columns(), (QStringList{"Id", "Terms", "Tax"}));
    EXPECT_EQ(after.value().value("Tax"), "tax");
}

TEST_F(SchemaTest, ScratchTableIsCreatedOnDemandOnce)
{
    ASSERT_TRUE(Schema::ensureWotempTable(gcnMain.db()).ok());
    ASSERT_TRUE(Schema::ensureWotempTable(gcnMain.db()).ok());
    EXPECT_TRUE(Sql::isTable(gcnMain.db(), "tblWotemp"));
}

// Step 0014 on a history that holds lines posted twice (two workstations posting one work order
// at once, before a posting owned its lines): one copy of each line stays, the others move to
// their own table, rows without a line number stay, and the history then refuses a second row of
// a line of a work order.
TEST_F(SchemaTest, TheHistoryStepKeepsOneCopyOfALinePostedTwice)
{
    for (const char *sql :
         {"DROP TABLE tblServiceHistoryDuplicate",
          "DROP INDEX idx_tblWOServiceUsedHistory_ServiceUsedID_WorkorderNo",
          "CREATE INDEX idx_tblWOServiceUsedHistory_ServiceUsedID ON tblWOServiceUsedHistory "
          "(ServiceUsedID)",
          "INSERT INTO tblWOServiceUsedHistory (WorkorderNo, ServiceUsedID, Note) VALUES "
          "(1, 5, 'a'), (1, 5, 'a'), (1, 5, 'a'), (1, 6, 'b'), (2, NULL, 'c'), (2, NULL, 'c')"})
        ASSERT_TRUE(Sql::execute(gcnMain.db(), QLatin1String(sql)).ok()) << sql;
    ASSERT_NO_FATAL_FAILURE(runStepScript(stepOfTheTests(14).sql));
    QStringList rows;
    const RowSet history = Sql::select(gcnMain.db(),
                                       "SELECT ServiceUsedID, Note FROM tblWOServiceUsedHistory "
                                       "ORDER BY ServiceUsedID, Note")
                               .value();
    for (const QVariantList &row : history.rows())
        rows << row.at(0).toString() + QLatin1Char('|') + row.at(1).toString();
    rows.sort();
    EXPECT_EQ(rows, QStringList({"5|a", "6|b", "|c", "|c"}));
    EXPECT_EQ(scalar(gcnMain,
                     "SELECT count(*) FROM tblServiceHistoryDuplicate WHERE "
                     "ServiceUsedID = 5 AND Note = 'a' AND Told = 0")
                  .toInt(),
              2);
    const auto again = Sql::execute(
        gcnMain.db(),
        "INSERT INTO tblWOServiceUsedHistory (WorkorderNo, ServiceUsedID) VALUES (1, 5)");
    ASSERT_FALSE(again.ok());
    EXPECT_TRUE(again.error().isUniqueConflict()) << again.error().number;
}

// The service history's lines index after the update of a database that step 0014 left: led by
// the line's number, it holds every column the reports read of a line; on the server the number
// alone is its key and the others ride along as INCLUDE columns (step 0015).
TEST_F(SchemaTest, AfterTheUpdateTheServerCarriesTheHistoryLinesAsIncludedColumns)
{
    const QString index = "idx_tblWOServiceUsedHistory_ServiceUsedID_Lines";
    if (testsOnServer()) {
        ASSERT_TRUE(Sql::execute(gcnMain.db(), "DROP INDEX " + index).ok());
        // A database at step 14 holds none of the tables and columns later steps make.
        ASSERT_TRUE(
            Sql::execute(gcnMain.db(), "DROP TABLE tblWoServiceUsedAside, tblWoPartUsedAside")
                .ok());
        for (const char *key : {"tblWoPartUsed DROP COLUMN WoPartUsedID",
                                "tblWoPartHistory DROP COLUMN WoPartHistoryID"})
            ASSERT_TRUE(
                Sql::execute(gcnMain.db(), QStringLiteral("ALTER TABLE ") + QLatin1String(key))
                    .ok());
        ASSERT_NO_FATAL_FAILURE(runStepScript(stepOfTheTests(13).sql));
        ASSERT_TRUE(Sql::execute(gcnMain.db(), "UPDATE tblSchemaInfo SET SchemaVersion = 14").ok());
    }
    ASSERT_TRUE(Schema::migrate(gcnMain).ok());
    const QStringList lineColumns = {"serviceusedid",
                                     "workorderno",
                                     "equipmentid",
                                     "servicename",
                                     "completedate",
                                     "crewnumber",
                                     "costestimate",
                                     "skip",
                                     "countvalue"};
    const IndexColumns lines = indexColumns(index);
    const auto listed = [](const QStringList &columns) {
        return columns.join(',').toStdString();
    };
    EXPECT_EQ(listed(lines.key), listed(testsOnServer() ? lineColumns.first(1) : lineColumns));
    EXPECT_EQ(listed(lines.included),
              listed(testsOnServer() ? lineColumns.sliced(1) : QStringList()));
}

TEST_F(SchemaTest, SettingUpAgainKeepsTheData)
{
    ASSERT_TRUE(
        Sql::execute(gcnMain.db(), "INSERT INTO tblSupplier (SupplierID, Name) VALUES (7, 'Acme')")
            .ok());
    gcnMain.close();
    gcnIndicator.close();
    EXPECT_TRUE(setUpInstallation("1.6.0.10").isEmpty());
    reopenConnections();
    EXPECT_EQ(scalar(gcnMain, "SELECT Name FROM tblSupplier WHERE SupplierID = 7").toString(),
              "Acme");
}

// --- Connections -------------------------------------------------------------------------

using ConnectionTest = DatabaseTest;

TEST_F(ConnectionTest, IndicatorTablesAreReadOnlyThroughTheMainConnection)
{
    SKIP_ON_SERVER("the indicator file is attached read-only; on PostgreSQL both connections reach "
                   "one database");
    auto r =
        Sql::execute(gcnMain.db(), "INSERT INTO tblCrew (CrewNumber, Description) VALUES (1, 'A')");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().description.contains("readonly")) << r.error().description.toStdString();
    // ...but readable in joins.
    EXPECT_EQ(scalar(gcnMain, "SELECT count(*) FROM tblIndicator i JOIN tblUser u ON 1=1").toInt(),
              16);
}

TEST_F(ConnectionTest, IndicatorWritesSurviveARollbackOfTheDataTransaction)
{
    {
        TransactionScope edit;
        ASSERT_TRUE(edit.started().ok());
        ASSERT_TRUE(
            Sql::execute(gcnMain.db(), "INSERT INTO tblSupplier (SupplierID, Name) VALUES (1, 'X')")
                .ok());
        ASSERT_TRUE(
            Sql::execute(gcnIndicator.db(),
                         "INSERT INTO tblSysOption (SysOption, itemValue) VALUES ('K', 'v')")
                .ok());
        edit.rollback();
    }
    EXPECT_EQ(scalar(gcnMain, "SELECT count(*) FROM tblSupplier").toInt(), 0);
    EXPECT_EQ(
        scalar(gcnIndicator, "SELECT itemValue FROM tblSysOption WHERE SysOption = 'k'").toString(),
        "v");
}

struct BadFileCase
{
    const char *name;
    std::function<void(const QString &path)> prepare;
    int number;
};

class BadDatabaseFileTest : public DataRootTest, public ::testing::WithParamInterface<BadFileCase>
{
};

TEST_P(BadDatabaseFileTest, IsRefusedAndLeftAsItWas)
{
    if (QByteArray(GetParam().name) == "ReadOnly" && geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the superuser";
    QDir().mkpath(DataRoot::path(DataRoot::kDataFolder));
    const QString path = DataRoot::mainDbPath();
    GetParam().prepare(path);
    const bool existed = QFileInfo::exists(path);
    QByteArray before;
    if (existed) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        before = f.readAll();
    }
    const Status s = gcnMain.open(path, {});
    EXPECT_FALSE(s.ok());
    if (!s.ok()) {
        EXPECT_EQ(s.error().number, GetParam().number) << s.error().description.toStdString();
    }
    EXPECT_FALSE(gcnMain.isOpen());
    EXPECT_EQ(QFileInfo::exists(path), existed);
    if (existed) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        EXPECT_EQ(f.readAll(), before);
    }
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

INSTANTIATE_TEST_SUITE_P(
    Files,
    BadDatabaseFileTest,
    ::testing::Values(
        BadFileCase{"Missing", [](const QString &) {}, 14},
        // A live file that is no database is told as a damaged one.
        BadFileCase{"NotADatabase",
                    [](const QString &p) {
                        QFile f(p);
                        f.open(QIODevice::WriteOnly);
                        f.write(QByteArray("This is a letter, not a database.\n").repeated(200));
                    },
                    SQLITE_CORRUPT},
        BadFileCase{"ForeignDatabase",
                    [](const QString &p) {
                        sqlite3 *h = nullptr;
                        sqlite3_open(p.toUtf8().constData(), &h);
                        sqlite3_exec(h, "CREATE TABLE notes (x)", nullptr, nullptr, nullptr);
                        sqlite3_close(h);
                    },
                    26},
        BadFileCase{"ReadOnly",
                    [](const QString &p) {
                        ASSERT_TRUE(Schema::createDatabase(p, DbFile::Main).ok());
                        QFile(p).setPermissions(QFile::ReadOwner);
                    },
                    8}),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(ConnectionTest, ALockedFileIsRefusedWithoutWaitingForever)
{
    SKIP_ON_SERVER("locks the SQLite file; the record tests meet a lock wait on both engines");
    gcnMain.close();
    gcnIndicator.close();
    sqlite3 *locker = nullptr;
    ASSERT_EQ(sqlite3_open(DataRoot::mainDbPath().toUtf8().constData(), &locker), SQLITE_OK);
    sqlite3_exec(
        locker, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
    const Status s = gcnMain.open(DataRoot::mainDbPath(), DataRoot::indicatorDbPath());
    sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(locker);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().number & 0xFF, SQLITE_BUSY) << s.error().description.toStdString();
}

namespace {

// The files' system as SQLite gives it, with its sleeps written down instead of slept: registered
// as the default, it is what the connections opened afterwards wait through, and a wait for a lock
// goes through all its delays at once. Each process (a workstation too) keeps its own list. The
// program's connections are closed when it goes.
class RecordedSleeps
{
public:
    RecordedSleeps()
    {
        m_vfs = *sqlite3_vfs_find(nullptr);
        m_vfs.zName = "recorded-sleeps";
        m_vfs.xSleep = [](sqlite3_vfs *, int microseconds) {
            slept() << microseconds / 1000;
            return microseconds;
        };
        EXPECT_EQ(sqlite3_vfs_register(&m_vfs, 1), SQLITE_OK);
    }
    // The connections opened through it go first.
    ~RecordedSleeps()
    {
        gcnMain.close();
        gcnIndicator.close();
        sqlite3_vfs_unregister(&m_vfs);
    }
    // The sleeps asked for, in ms, in order.
    static QList<int> &slept()
    {
        static QList<int> list;
        return list;
    }
    static QString text()
    {
        QStringList delays;
        for (const int ms : std::as_const(slept()))
            delays << QString::number(ms);
        return delays.join(' ');
    }

private:
    sqlite3_vfs m_vfs{};
};

} // namespace

// A workstation of the race tests waits for another's lock of the SQLite file as the program waits
// for another program's: with SQLite's own busy handler's delays (1, 2, 5, 10, 15, 20, 25, 25, 25,
// 50, 50, then 100 ms) and their sum the program's busy timeout, only marked while it waits.
TEST_F(ConnectionTest, AWorkstationWaitsForALockAsTheProgramWaits)
{
    SKIP_ON_SERVER("SQLite's busy handler; the server's lock waits are its own");
    auto recorded = std::make_unique<RecordedSleeps>();
    reopenConnections();
    // The program, against another program that holds the file's write lock.
    sqlite3 *holder = nullptr;
    ASSERT_EQ(sqlite3_open(DataRoot::mainDbPath().toUtf8().constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    RecordedSleeps::slept().clear();
    const Status refused = addSupplierRow(1);
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().isBusy()) << refused.error().description.toStdString();
    const QString program = RecordedSleeps::text();
    int total = 0;
    for (const int ms : std::as_const(RecordedSleeps::slept()))
        total += ms;
    EXPECT_EQ(total, Sql::kLockTimeoutMs);
    EXPECT_TRUE(program.startsWith("1 2 5 10 15 20 25 25 25 50 50 100 100 "))
        << program.toStdString();

    // A workstation, against another workstation that holds it.
    QTemporaryDir marks;
    const QString held = marks.filePath("held");
    const QList<Workstation> outcomes = atOneMoment(2, [&](int n) {
        if (n == 0) {
            TransactionScope scope;
            EXPECT_TRUE(addSupplierRow(2).ok());
            touch(held);
            waitFor(marks.filePath("never")); // until the other has given up
            return QString();
        }
        waitFor(held);
        RecordedSleeps::slept().clear();
        const Status s = addSupplierRow(3);
        return s.ok() ? QStringLiteral("stored") : RecordedSleeps::text();
    });
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_FALSE(outcomes[0].failed);
    EXPECT_FALSE(outcomes[1].failed);
    EXPECT_EQ(outcomes[1].outcome.toStdString(), program.toStdString());
    recorded.reset();
    reopenConnections();
}

// Two workstations on one server database: each saves its own rows at once; a row the other
// holds makes a save wait no longer than the lock time-out and fail as "in use", and once the
// other has finished the save goes through on top of its change.
TEST_F(ConnectionTest, TwoWorkstationsSaveTheirOwnRowsAndWaitOnlySoLongForAShared)
{
    if (!testsOnServer())
        GTEST_SKIP() << "SQLite locks the whole file; ALockedFileIsRefused... covers it";
    ASSERT_TRUE(Sql::execute(gcnMain.db(),
                             "INSERT INTO tblSupplier (SupplierID, Name) VALUES (1, 'A'), (2, 'B')")
                    .ok());
    const TestSql::OtherSession other(gcnMain);
    ASSERT_TRUE(other.connected());
    QSqlQuery theirs(other.db());
    ASSERT_TRUE(theirs.exec("BEGIN"));
    ASSERT_TRUE(theirs.exec("UPDATE tblSupplier SET Name = 'theirs' WHERE SupplierID = 1"));

    TransactionScope edit;
    ASSERT_TRUE(edit.started().ok());
    EXPECT_TRUE(addSupplierRow(3).ok()) << "a row of its own";
    auto own =
        Sql::execute(gcnMain.db(), "UPDATE tblSupplier SET Name = 'mine' WHERE SupplierID = 2");
    ASSERT_TRUE(own.ok());
    QElapsedTimer waited;
    waited.start();
    // Run as survivable: the edit goes on after the statement that waited.
    const auto shared = [] {
        const Sql::Survivable survives(gcnMain.db());
        return Sql::execute(gcnMain.db(),
                            "UPDATE tblSupplier SET Name = 'mine' WHERE SupplierID = 1");
    }();
    ASSERT_FALSE(shared.ok());
    EXPECT_TRUE(shared.error().isBusy()) << shared.error().number;
    EXPECT_TRUE(shared.error().description.startsWith(
        "Database is in use. System cannot perform this task now."));
    EXPECT_GE(waited.elapsed(), Sql::kLockTimeoutMs - 500);
    EXPECT_LT(waited.elapsed(), Sql::kLockTimeoutMs + 5000);
    ASSERT_TRUE(edit.commit().ok()) << "the failed statement undid only itself";

    ASSERT_TRUE(theirs.exec("COMMIT"));
    EXPECT_TRUE(
        Sql::execute(gcnMain.db(),
                     "UPDATE tblSupplier SET Name = Name || ' and mine' WHERE SupplierID = 1")
            .ok());
    EXPECT_EQ(scalar(gcnMain, "SELECT Name FROM tblSupplier WHERE SupplierID = 1").toString(),
              "theirs and mine");
    EXPECT_EQ(scalar(gcnMain, "SELECT count(*) FROM tblSupplier").toInt(), 3);
}

// The server goes away in the middle of an edit (here its session is ended by another): every
// further statement and the commit fail with one clear message naming the database, and the
// server keeps nothing of the edit.
TEST_F(ConnectionTest, AServerThatGoesAwayMidEditKeepsNothingOfTheEditAndSaysSo)
{
    if (!testsOnServer())
        GTEST_SKIP() << "a server's session; SQLite's files stay with the program";
    const qint64 session = scalar(gcnMain, "SELECT pg_backend_pid()").toLongLong();
    TransactionScope edit;
    ASSERT_TRUE(edit.started().ok());
    ASSERT_TRUE(addSupplierRow(1).ok());
    ASSERT_TRUE(
        Sql::execute(gcnMain.db(), "UPDATE tblSupplier SET Name = 'half' WHERE SupplierID = 1")
            .ok());
    {
        const TestSql::OtherSession other(gcnMain);
        ASSERT_TRUE(
            Sql::selectValue(other.db(), "SELECT pg_terminate_backend(?, 5000)", {session}).ok());
    }
    const QString lost = QStringLiteral("The connection to the PostgreSQL database %1 was lost")
                             .arg(gcnMain.server().describe());
    const auto failure = [](const auto &result) {
        return result.ok() ? SqlError{0, QStringLiteral("succeeded")} : result.error();
    };
    const SqlError failures[] = {
        failure(Sql::execute(gcnMain.db(),
                             "UPDATE tblSupplier SET Name = 'more' WHERE SupplierID = 1")),
        failure(Sql::select(gcnMain.db(), "SELECT Name FROM tblSupplier")),
        failure(edit.commit()),
    };
    for (const SqlError &e : failures) {
        EXPECT_TRUE(e.description.startsWith(lost)) << e.description.toStdString();
        EXPECT_TRUE(e.description.contains("was not saved")) << e.description.toStdString();
    }
    EXPECT_FALSE(gblnTransaction);
    EXPECT_TRUE(scalar(gcnIndicator, "SELECT count(*) FROM tblSysOption").toInt() > 0)
        << "the other session stays";
    reopenConnections();
    EXPECT_EQ(scalar(gcnMain, "SELECT count(*) FROM tblSupplier").toInt(), 0)
        << "nothing half-saved";
}

namespace {

// The descriptors of this process open on a file.
int descriptorsOn(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System)) {
        if (fd.symLinkTarget() == target)
            ++count;
    }
    return count;
}

// The warnings Qt gives while the object lives.
class QtWarnings
{
public:
    QtWarnings() { s_previous = qInstallMessageHandler(&QtWarnings::take); }
    ~QtWarnings() { qInstallMessageHandler(s_previous); }
    QtWarnings(const QtWarnings &) = delete;
    QtWarnings &operator=(const QtWarnings &) = delete;
    static QStringList &taken()
    {
        static QStringList warnings;
        return warnings;
    }

private:
    static void take(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            taken() << message;
    }
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

// A connection of its own gives back all it took when its owner goes: the statements the layer
// prepared on it are finalized (so SQLite can close its file), Qt finds nothing of it still in
// use, and the name is free to be opened again, where the same statements run anew.
TEST_F(ConnectionTest, APrivateConnectionGivesBackAllItTookWhenItGoes)
{
    const QString name = QStringLiteral("ownConnection");
    const QString file = QDir(DataRoot::root()).filePath(QStringLiteral("own.db"));
    // The table is made beforehand: a change of the schema forgets the prepared reads by itself.
    const QString table = QStringLiteral("CREATE TABLE tblOwn (n INTEGER)");
    if (testsOnServer()) {
        ASSERT_TRUE(Sql::execute(gcnMain.db(), table).ok());
    } else {
        Sql::File made;
        ASSERT_TRUE(made.open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).ok());
        ASSERT_TRUE(Sql::runScript(made.handle(), table).ok());
    }
    QtWarnings::taken().clear();
    {
        const QtWarnings warnings;
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            const PrivateConnection own(
                testsOnServer() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), name);
            QSqlDatabase db = own.db();
            if (testsOnServer()) {
                ASSERT_TRUE(Sql::openServer(db, readDatabaseSettings().value()).ok());
            } else {
                db.setDatabaseName(file);
                ASSERT_TRUE(db.open());
            }
            ASSERT_TRUE(Sql::execute(db, "INSERT INTO tblOwn (n) VALUES (?)", {round}).ok());
            auto count = Sql::selectValue(db, "SELECT count(*) FROM tblOwn");
            ASSERT_TRUE(count.ok()) << count.error().description.toStdString();
            EXPECT_EQ(count.value().toInt(), round + 1);
        }
    }
    EXPECT_FALSE(QSqlDatabase::contains(name));
    EXPECT_EQ(QtWarnings::taken(), QStringList());
    EXPECT_EQ(descriptorsOn(file), 0) << "SQLite's file is closed";
}

TEST_F(ConnectionTest, ValuesAreBoundNeverSpliced)
{
    const QString hostile = QStringLiteral("x'); DROP TABLE tblUser; --");
    ASSERT_TRUE(Sql::execute(gcnMain.db(),
                             "INSERT INTO tblSupplier (SupplierID, Name) VALUES (?, ?)",
                             {3, hostile})
                    .ok());
    EXPECT_EQ(scalar(gcnMain, "SELECT Name FROM tblSupplier WHERE SupplierID = 3").toString(),
              hostile);
    EXPECT_TRUE(Sql::isTable(gcnMain.db(), "tblUser"));
}

// A yes/no column given no value stores 0, on both engines (SQLite's NOT NULL ON CONFLICT REPLACE,
// the server's trigger), in an insert and in an update, and a value given stays: every table that
// has such a column, each row with what its keys ask.
TEST_F(ConnectionTest, AYesNoValueGivenNoneIsStoredAsZero)
{
    struct YesNo
    {
        const Connection &c;
        const char *table;
        QStringList columns;
        const char *others; // the row's other columns
        const char *values; // and their values
    };
    const QList<YesNo> tables = {
        {gcnMain, "tblPart", {"Inactive", "TrackInventory"}, "PartID", "'P1'"},
        {gcnMain, "tblServiceUsed", {"Inactive"}, "ServiceUsedID", "1"},
        {gcnMain, "tblWorkorder", {"Printed", "Complete"}, "WorkorderNo, EquipmentID", "1, 1"},
        {gcnMain, "tblWoServiceUsed", {"Completed", "Skip"}, "NServiceUsedID, WorkOrderNo", "1, 1"},
        {gcnMain, "tblWoPartUsed", {"Used"}, "ServiceUsedID, PartID", "1, 'P1'"},
        {gcnMain, "tblWOServiceUsedHistory", {"Skip"}, "ServiceUsedID, WorkorderNo", "1, 1"},
        {gcnIndicator, "tblIndicator", {"Show"}, "ItemID, ParentID", "900, 0"},
        {gcnMain, "tblServiceHistoryDuplicate", {"Skip", "Told"}, "ServiceUsedID", "1"},
        {gcnMain, "tblWoServiceUsedAside", {"Told"}, "NServiceUsedID", "1"},
        {gcnMain, "tblWoPartUsedAside", {"Told"}, "ServiceUsedID", "1"},
    };
    const auto each = [](const YesNo &t, const QString &form, const QString &joint) {
        QStringList parts;
        for (const QString &column : t.columns)
            parts << form.arg(column);
        return parts.join(joint);
    };
    for (const YesNo &t : tables) {
        SCOPED_TRACE(t.table);
        const QString table = QLatin1String(t.table);
        const QString insert = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4, %5)")
                                   .arg(table,
                                        t.columns.join(QStringLiteral(", ")),
                                        QLatin1String(t.others),
                                        QStringList(t.columns.size(), QStringLiteral("NULL"))
                                            .join(QStringLiteral(", ")),
                                        QLatin1String(t.values));
        const auto inserted = Sql::execute(t.c.db(), insert);
        ASSERT_TRUE(inserted.ok()) << inserted.error().description.toStdString();
        // The row by its first column (the lookup list holds rows of its own).
        const QString row = QStringLiteral(" WHERE %1 = %2")
                                .arg(QString::fromLatin1(t.others).section(QLatin1Char(','), 0, 0),
                                     QString::fromLatin1(t.values).section(QLatin1Char(','), 0, 0));
        const QString read =
            QStringLiteral("SELECT %1 FROM %2")
                .arg(each(t, QStringLiteral("%1"), QStringLiteral(" || '|' || ")), table) +
            row;
        const auto all = [&t](const char *value) {
            return QStringList(t.columns.size(), QLatin1String(value)).join(QLatin1Char('|'));
        };
        EXPECT_EQ(TestSql::rowTexts(t.c, read), QStringList{all("0")}) << "inserted";
        for (const char *value : {"1", "NULL"}) {
            const auto updated =
                Sql::execute(t.c.db(),
                             QStringLiteral("UPDATE %1 SET %2")
                                     .arg(table,
                                          each(t,
                                               QStringLiteral("%1 = ") + QLatin1String(value),
                                               QStringLiteral(", "))) +
                                 row);
            ASSERT_TRUE(updated.ok()) << updated.error().description.toStdString();
            const bool given = QLatin1String(value) == QLatin1String("1");
            EXPECT_EQ(TestSql::rowTexts(t.c, read), QStringList{all(given ? "1" : "0")})
                << "updated to " << value;
        }
    }
}

TEST_F(ConnectionTest, DatesTravelAsIsoTextAndNoDateAsNull)
{
    ASSERT_TRUE(Sql::execute(
                    gcnMain.db(),
                    "INSERT INTO tblEquipment (EquipmentID, UnitNo, InstalledDate, InspectionDate) "
                    "VALUES (1, 'U1', ?, ?)",
                    {QDate(2024, 2, 29), QDate()})
                    .ok());
    EXPECT_EQ(scalar(gcnMain, "SELECT InstalledDate FROM tblEquipment").toString(), "2024-02-29");
    EXPECT_TRUE(scalar(gcnMain, "SELECT InspectionDate FROM tblEquipment").isNull());

    // A text that was never set is stored as an empty text, not as NULL.
    ASSERT_TRUE(Sql::execute(gcnMain.db(),
                             "UPDATE tblEquipment SET Notes = ?, Capacity = ?",
                             {QString(), QVariant()})
                    .ok());
    EXPECT_EQ(scalar(gcnMain, "SELECT count(*) FROM tblEquipment WHERE Notes = ''").toInt(), 1);
    EXPECT_TRUE(scalar(gcnMain, "SELECT Capacity FROM tblEquipment").isNull());
}

// A text of one byte reads as its character, and one that is no UTF-8 (a byte from 0x80 up,
// left by another tool) as the replacement character, whether char is signed or not.
TEST_F(ConnectionTest, EveryOneByteTextReadsAsItsCharacter)
{
    SKIP_ON_SERVER("SQLite's texts of any bytes");
    for (int byte = 1; byte < 256; ++byte) {
        const QString sql =
            QStringLiteral("SELECT CAST(x'%1' AS TEXT)").arg(byte, 2, 16, QLatin1Char('0'));
        const QString expected =
            byte < 0x80 ? QString(QChar(byte)) : QString(QChar(QChar::ReplacementCharacter));
        EXPECT_EQ(scalar(gcnMain, sql).toString(), expected) << byte;
    }
}

// A report's packed rows read back as the RowSet of the same statement holds them: integers,
// reals, NULL, empty, non-ASCII and long texts, enough rows that the texts fill several of
// the packed blocks, short texts met again (kept once) beside more different ones than a
// column remembers, and values that no longer fit 32 bits in the middle of a block of values
// that did (an integer past 2^32, a negative one, a real after zeros, a text past 16 MB).
TEST_F(ConnectionTest, PackedRowsReadBackAsTheRowSetOfTheSameStatement)
{
    const QString longName = QString(70000, QLatin1Char('n'));
    for (const auto &[id, name] :
         {std::pair{1, QString()}, {2, QStringLiteral("Zo\u00eb's crane")}, {3, longName}})
        ASSERT_TRUE(Sql::execute(gcnMain.db(),
                                 "INSERT INTO tblSupplier (SupplierID, Name) VALUES (?, ?)",
                                 {id, name})
                        .ok());
    const struct
    {
        const char *sql;
        QVariantList binds;
    } statements[] = {
        {"SELECT SupplierID, Name, SupplierID * 1.5 AS Half, NULL AS NoValue FROM tblSupplier "
         "ORDER BY SupplierID",
         {}},
        {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
         "SELECT i, ? || CAST(i AS TEXT) AS Line FROM n ORDER BY i",
         {QString(100, QLatin1Char('x'))}},
        {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 70000) "
         "SELECT CAST(i % 7 AS TEXT) AS Few, '' AS Empty, CASE WHEN i % 3 = 0 THEN '' END AS "
         "EmptyOrNull, 'unit ' || CAST(i AS TEXT) AS Many, CAST(i % 7 AS TEXT) AS FewAgain FROM n",
         {}},
        {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 70000) "
         "SELECT CASE WHEN i = 5000 THEN 5000000000 ELSE i END AS Large, "
         "CASE WHEN i > 20000 THEN -i ELSE i END AS Negative, "
         "CASE WHEN i < 9000 THEN 0.0 ELSE i * 0.5 END AS Real, ? || CAST(i AS TEXT) AS Long "
         "FROM n",
         {QString(250, QLatin1Char('y'))}},
    };
    for (const auto &statement : statements) {
        SCOPED_TRACE(statement.sql);
        auto packed = Sql::selectPacked(gcnMain.db(), statement.sql, statement.binds);
        auto rows = Sql::select(gcnMain.db(), statement.sql, statement.binds);
        ASSERT_TRUE(packed.ok()) << packed.error().number << " "
                                 << packed.error().description.toStdString();
        ASSERT_TRUE(rows.ok()) << rows.error().description.toStdString();
        EXPECT_EQ(packed.value().count(), rows.value().count());
        const RowSet unpacked = packed.value().toRowSet();
        EXPECT_EQ(unpacked.columns(), rows.value().columns());
        EXPECT_TRUE(unpacked.rows() == rows.value().rows());
    }
    const RowSet values(
        {"When", "Flag", "Text"},
        {{QDate(2026, 12, 1), true, QStringLiteral("a")}, {QVariant(), false, QString()}});
    EXPECT_TRUE(PackedRows(values).toRowSet().rows() == values.rows());
}

namespace {

// What the process holds from the allocator right now (glibc, every arena).
qint64 allocatedBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// One text a row, a null where the text is a null byte array (an empty one is a text).
PackedRows packedTexts(const QList<QByteArray> &texts)
{
    PackedRows rows;
    rows.setColumns({QStringLiteral("Text")});
    for (const QByteArray &text : texts) {
        if (text.isNull())
            rows.appendNull();
        else
            rows.appendText(text.constData(), text.size());
    }
    return rows;
}

// The texts a column of packed rows keeps for looking up.
constexpr int kKeptTexts = 1 << 12;

QList<QByteArray> numbered(const char *prefix, int from, int count)
{
    QList<QByteArray> texts;
    for (int i = from; i < from + count; ++i)
        texts << QByteArray(prefix) + QByteArray::number(i);
    return texts;
}

} // namespace

// The memory packed rows say they hold, counted as they fill, is what they took from the
// allocator, at any row: numbers narrow and widened, empty texts before others, short texts kept
// and ones past the bound of kept texts, long texts. A stored query stops at its memory bound by
// this count, asked after every row.
TEST(PackedRowsMemory, HeldBytesAreWhatTheRowsTookFromTheAllocator)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer's allocator keeps accounts of its own";
#endif
    const struct
    {
        const char *fill;
        std::function<void(PackedRows &, int)> append;
    } fills[] = {
        {"small integers",
         [](PackedRows &r, int i) {
             r.appendInteger(i);
         }},
        {"an integer past 32 bits amid small ones",
         [](PackedRows &r, int i) {
             r.appendInteger(i == 12345 ? 5000000000 : i);
         }},
        {"reals",
         [](PackedRows &r, int i) {
             r.appendReal(i * 0.5);
         }},
        {"an empty text, then others",
         [](PackedRows &r, int i) {
             char text[32];
             r.appendText(text, i == 0 ? 0 : std::snprintf(text, sizeof text, "unit %d", i));
         }},
        {"texts that repeat",
         [](PackedRows &r, int i) {
             char text[32];
             r.appendText(text, std::snprintf(text, sizeof text, "crew %d", i % 40));
         }},
        {"long texts",
         [](PackedRows &r, int i) {
             char text[160];
             r.appendText(text, std::snprintf(text, sizeof text, "%0150d", i));
         }},
    };
    // Block lists and their ends, a few words each.
    constexpr qint64 kSlack = 16 << 10;
    for (const auto &fill : fills) {
        SCOPED_TRACE(fill.fill);
        const qint64 before = allocatedBytes();
        PackedRows rows;
        rows.setColumns({QStringLiteral("Value")});
        for (int i = 0; i < 150000; ++i) {
            fill.append(rows, i);
            if (i % 25000 == 0 || i == 149999) {
                ASSERT_NEAR(rows.heldBytes(), allocatedBytes() - before, kSlack) << "row " << i;
            }
        }
    }
}

// A column of texts that never repeat, once its kept texts are at their bound, stops looking its
// texts up: a text met again after that takes bytes of its own, and still reads back as the same
// text. A column that goes on meeting its kept texts between new ones keeps looking them up.
TEST(PackedRowsMemory, TextsThatNeverRepeatAreNoLongerLookedUpAndStillReadBackEqual)
{
    const QList<QByteArray> kept = numbered("unit ", 0, kKeptTexts);
    const QList<QByteArray> repeats = numbered("unit ", 0, 3000);
    const QList<QByteArray> nulls(repeats.size());
    const struct
    {
        const char *column;
        QList<QByteArray> between; // new texts after the kept ones
        bool repeatsTakeBytes;
    } cases[] = {
        {"new texts in runs between repeats", numbered("new ", 0, 100), false},
        {"twice as many new texts as are kept", numbered("new ", 0, 2 * kKeptTexts), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        QList<QByteArray> texts = kept + c.between;
        for (int run = 0; run < 3; ++run)
            texts += repeats + c.between;
        QList<QByteArray> withNulls = kept + c.between;
        for (int run = 0; run < 3; ++run)
            withNulls += nulls + c.between;

        const PackedRows rows = packedTexts(texts);
        ASSERT_EQ(rows.count(), texts.size());
        for (int r = 0; r < rows.count(); ++r) {
            ASSERT_EQ(rows.utf8(r, 0), texts.at(r)) << r;
            ASSERT_EQ(rows.value(r, 0), QString::fromUtf8(texts.at(r))) << r;
        }
        const int lastRepeat = int(texts.size() - c.between.size()) - 1;
        EXPECT_TRUE(rows.sameText(int(repeats.size()) - 1, lastRepeat, 0));

        qint64 repeatedBytes = 0;
        for (const QByteArray &text : repeats)
            repeatedBytes += 3 * text.size();
        const qint64 grown = rows.heldBytes() - packedTexts(withNulls).heldBytes();
        if (c.repeatsTakeBytes) {
            EXPECT_GE(grown, repeatedBytes - (64 << 10));
        } else {
            EXPECT_EQ(grown, 0) << "texts met again are kept once";
        }
    }
}

// The units of a fleet down a service history's lines in no order: while the column keeps every
// unit, each is kept once; where it can keep only a fraction of them (a large fleet), most
// look-ups miss, and the column stops looking them up (each look-up of a table that held them
// all waited on memory), its lines reading back the same.
TEST(PackedRowsMemory, UnitsMetAtRandomAreKeptOnceOnlyWhileMostAreFound)
{
    for (const int units : {kKeptTexts / 2, 5 * kKeptTexts}) {
        SCOPED_TRACE(units);
        std::minstd_rand draw(7);
        QList<QByteArray> texts;
        QList<QByteArray> firstMet; // a unit's text on its first line only, a null on the others
        QSet<int> met;
        qint64 repeatedBytes = 0;
        for (int line = 0; line < 20 * units; ++line) {
            const int unit = int(draw() % quint32(units));
            const QByteArray text = "U" + QByteArray::number(unit).rightJustified(5, '0');
            texts << text;
            const bool first = !met.contains(unit);
            met.insert(unit);
            firstMet << (first ? text : QByteArray());
            repeatedBytes += first ? 0 : text.size();
        }
        const PackedRows rows = packedTexts(texts);
        for (int r = 0; r < rows.count(); ++r) {
            ASSERT_EQ(rows.utf8(r, 0), texts.at(r)) << r;
        }
        const qint64 grown = rows.heldBytes() - packedTexts(firstMet).heldBytes();
        if (units <= kKeptTexts) {
            EXPECT_EQ(grown, 0) << "units met again are kept once";
        } else {
            EXPECT_GE(grown, repeatedBytes * 9 / 10) << "units met again take bytes of their own";
        }
    }
}

// A text equal to the one above it takes that one's bytes, whatever its size and whether or not
// its column still looks its texts up: a long note down a unit's lines is kept once, and so is a
// text repeated down a column whose other texts never repeat.
TEST(PackedRowsMemory, ATextEqualToTheOneAboveItTakesNoBytesOfItsOwn)
{
    const QByteArray note(200, 'n'); // longer than a text that is looked up
    const struct
    {
        const char *column;
        QList<QByteArray> before; // the texts before the run
        QByteArray repeated;
    } cases[] = {
        {"a long note", {}, note},
        {"a text after texts that never repeat", numbered("new ", 0, 1 << 17), QByteArray(64, 'w')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        QList<QByteArray> texts = c.before;
        QList<QByteArray> once = c.before;
        texts << c.repeated;
        once << c.repeated;
        for (int i = 0; i < 3000; ++i) {
            texts << c.repeated;
            once << QByteArray();
        }
        const PackedRows rows = packedTexts(texts);
        for (int r = int(c.before.size()); r < rows.count(); ++r) {
            ASSERT_EQ(rows.utf8(r, 0), c.repeated) << r;
        }
        EXPECT_EQ(rows.heldBytes(), packedTexts(once).heldBytes());
    }
}

// A read that runs other reads from its rows goes on to its last row, however many statements
// those prepare meanwhile: the statement cache, when full, lets go only of statements no read
// is stepping.
TEST_F(ConnectionTest, AReadGoesOnWhileReadsFromItsRowsFillTheStatementCache)
{
    for (int id = 1; id <= 3; ++id)
        ASSERT_TRUE(addSupplierRow(id).ok());
    // A server connection reads one statement at a time: there the reads go to the other one.
    const Connection &inner = testsOnServer() ? gcnIndicator : gcnMain;
    QList<qint64> ids;
    QList<qint64> sums;
    const auto outer = Sql::selectEach(
        gcnMain.db(),
        QStringLiteral("SELECT SupplierID FROM tblSupplier ORDER BY SupplierID"),
        {},
        [&](QVariantList &&row) {
            ids << row.value(0).toLongLong();
            qint64 sum = 0;
            for (int n = 0; n < 250; ++n) // more statements than the cache keeps
                sum += scalar(inner,
                              QStringLiteral("SELECT count(*) + %1 FROM tblSupplier").arg(n),
                              {})
                           .toLongLong();
            sums << sum;
            return true;
        });
    ASSERT_TRUE(outer.ok()) << outer.error().description.toStdString();
    EXPECT_EQ(outer.value(), QStringList{QStringLiteral("SupplierID")});
    EXPECT_EQ(ids, (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(sums, (QList<qint64>(3, 250 * 3 + 249 * 250 / 2)));
}

// A read started from a row of another read on the same connection, of the same text or not:
// on SQLite it runs on a statement of its own and both read every row; a server connection hands
// over one result at a time, so there it is refused in plain words. Either way the outer read
// goes on to its last row, neither ended nor started over.
TEST_F(ConnectionTest, AReadStartedFromTheRowsOfAnotherNeverEndsItOrStartsItOver)
{
    for (int id = 1; id <= 3; ++id)
        ASSERT_TRUE(addSupplierRow(id).ok());
    const QString outerSql =
        QStringLiteral("SELECT SupplierID FROM tblSupplier ORDER BY SupplierID");
    for (const QString &innerSql :
         {outerSql, QStringLiteral("SELECT Name FROM tblSupplier ORDER BY SupplierID")}) {
        SCOPED_TRACE(innerSql.toStdString());
        QList<qint64> ids;
        QList<qsizetype> innerRows;
        QStringList innerFailures;
        const auto outer = Sql::selectEach(gcnMain.db(), outerSql, {}, [&](QVariantList &&row) {
            ids << row.value(0).toLongLong();
            const auto inner = Sql::select(gcnMain.db(), innerSql);
            if (inner)
                innerRows << inner.value().count();
            else
                innerFailures << inner.error().description;
            return ids.size() < 10; // an outer read started over would never end
        });
        EXPECT_TRUE(outer.ok()) << (outer ? "" : outer.error().description.toStdString());
        EXPECT_EQ(ids, (QList<qint64>{1, 2, 3}));
        if (!testsOnServer()) {
            EXPECT_EQ(innerRows, (QList<qsizetype>{3, 3, 3}));
            EXPECT_EQ(innerFailures, QStringList());
            continue;
        }
        EXPECT_EQ(innerRows, QList<qsizetype>());
        EXPECT_EQ(innerFailures.size(), 3);
        for (const QString &failure : std::as_const(innerFailures))
            EXPECT_TRUE(failure.contains("while a read of it was still handing over its rows; a "
                                         "server connection reads one statement at a time"))
                << failure.toStdString();
    }
    // The statements are free again once the reads ended.
    EXPECT_EQ(Sql::select(gcnMain.db(), outerSql).value().count(), 3);
}

// --- Transaction scope -------------------------------------------------------------------

using TransactionTest = DatabaseTest;

namespace {
int suppliers()
{
    return Sql::selectValue(gcnMain.db(), "SELECT count(*) FROM tblSupplier").value().toInt();
}
Status addSupplier(int id)
{
    auto r = Sql::execute(
        gcnMain.db(), "INSERT INTO tblSupplier (SupplierID, Name) VALUES (?, 'S')", {id});
    return r.ok() ? success() : Status(r.error());
}
} // namespace

TEST_F(TransactionTest, OnlyTheScopeThatBeganTheTransactionEndsIt)
{
    TransactionScope outer;
    ASSERT_TRUE(outer.beganTransaction());
    EXPECT_TRUE(gblnTransaction);
    ASSERT_TRUE(addSupplier(1).ok());
    {
        TransactionScope inner;
        EXPECT_FALSE(inner.beganTransaction());
        ASSERT_TRUE(addSupplier(2).ok());
        ASSERT_TRUE(inner.commit().ok());
    }
    EXPECT_TRUE(gblnTransaction) << "an inner success must not end the caller's transaction";
    outer.rollback();
    EXPECT_FALSE(gblnTransaction);
    EXPECT_EQ(suppliers(), 0);
}

TEST_F(TransactionTest, AnInnerFailureUndoesOnlyItsOwnWork)
{
    TransactionScope outer;
    ASSERT_TRUE(addSupplier(1).ok());
    {
        TransactionScope inner;
        ASSERT_TRUE(addSupplier(2).ok());
        EXPECT_FALSE(addSupplier(2).ok()); // duplicate key
        // leaving without commit rolls the inner work back
    }
    EXPECT_TRUE(gblnTransaction);
    ASSERT_TRUE(outer.commit().ok());
    EXPECT_FALSE(gblnTransaction);
    EXPECT_EQ(suppliers(), 1);
}

TEST_F(TransactionTest, AReadInsideTheTransactionGetsEveryRowAndItsErrors)
{
    TransactionScope scope;
    for (int id = 1; id <= 3; ++id)
        ASSERT_TRUE(addSupplier(id).ok());
    auto rows = Sql::select(gcnMain.db(), "SELECT SupplierID FROM tblSupplier ORDER BY SupplierID");
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(rows.value().count(), 3);

    // An error met after the first rows fails the read.
    EXPECT_FALSE(Sql::select(gcnMain.db(),
                             "SELECT abs(CASE WHEN SupplierID = 3 "
                             "THEN -9223372036854775807 - 1 ELSE SupplierID END) "
                             "FROM tblSupplier")
                     .ok());
}

namespace {

// Reads the server refuses: one it cannot prepare, one that fails as it runs.
const char *const kFailingReads[] = {
    "SELECT * FROM tblNoSuchTable",
    "SELECT abs(CASE WHEN SupplierID > 0 THEN -9223372036854775807 - 1 END) FROM tblSupplier",
};

} // namespace

// A statement whose failure the caller goes on after runs as Survivable and undoes only itself;
// any other statement runs bare, and on the server its failure spoils the whole transaction:
// the commit is then refused, never reported as success, and nothing of the work is kept. SQLite
// undoes only the failed statement, so there the work is committed. The same inside a scope
// joined through a savepoint: its commit is refused, and its rollback leaves the caller's work
// going on.
TEST_F(TransactionTest, ABareFailureRefusesTheCommitAndASurvivableOneUndoesOnlyItself)
{
    enum class Failing { SurvivableChange, BareChange, BareRead, BareUnpreparableRead };
    const struct
    {
        const char *name;
        Failing failing;
    } cases[] = {
        {"a survivable change", Failing::SurvivableChange},
        {"a bare change", Failing::BareChange},
        {"a read failing between rows", Failing::BareRead},
        {"a read the server cannot prepare", Failing::BareUnpreparableRead},
    };
    const auto fail = [](Failing failing) {
        switch (failing) {
        case Failing::SurvivableChange: {
            const Sql::Survivable survives(gcnMain.db());
            return addSupplier(1).ok();
        }
        case Failing::BareChange:
            return addSupplier(1).ok();
        case Failing::BareRead:
            return Sql::select(gcnMain.db(), QLatin1String(kFailingReads[1])).ok();
        case Failing::BareUnpreparableRead:
            return Sql::select(gcnMain.db(), QLatin1String(kFailingReads[0])).ok();
        }
        return true;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Sql::execute(gcnMain.db(), "DELETE FROM tblSupplier").ok());
        const bool goesOn = c.failing == Failing::SurvivableChange || !testsOnServer();
        {
            TransactionScope scope;
            ASSERT_TRUE(addSupplier(1).ok());
            EXPECT_FALSE(fail(c.failing));
            EXPECT_EQ(addSupplier(2).ok(), goesOn);
            const Status committed = scope.commit();
            EXPECT_EQ(committed.ok(), goesOn);
            if (!committed) {
                EXPECT_TRUE(committed.error().description.startsWith("Nothing was saved"))
                    << committed.error().description.toStdString();
            }
        }
        EXPECT_FALSE(gblnTransaction);
        EXPECT_EQ(suppliers(), goesOn ? 2 : 0);

        ASSERT_TRUE(Sql::execute(gcnMain.db(), "DELETE FROM tblSupplier").ok());
        TransactionScope outer;
        ASSERT_TRUE(addSupplier(1).ok());
        {
            TransactionScope inner;
            EXPECT_FALSE(fail(c.failing));
            EXPECT_EQ(inner.commit().ok(), goesOn);
        }
        ASSERT_TRUE(addSupplier(3).ok());
        ASSERT_TRUE(outer.commit().ok());
        EXPECT_EQ(suppliers(), 2);
    }
}

// A held edit runs nothing until its first write, so another program saves meanwhile; a write
// scope that fails while nothing else is kept in the edit gives the transaction back. A held
// edit inside another takes its savepoint at its own first write, and its rollback undoes only
// its own work; a statement run in the edit itself stays with it.
TEST_F(TransactionTest, AHeldEditBeginsAtItsFirstWrite)
{
    const auto anotherProgramAdds = [](int id) {
        const Status s = TestSql::runAsAnotherProgram(
            "INSERT INTO tblSupplier (SupplierID, Name) VALUES (?, 'other')", {id});
        EXPECT_TRUE(s.ok()) << s.error().description.toStdString();
    };
    TransactionScope edit(gcnMain, TransactionScope::Kind::HeldEdit);
    ASSERT_TRUE(edit.started().ok());
    EXPECT_TRUE(gblnTransaction);
    anotherProgramAdds(10);
    {
        TransactionScope failing;
        ASSERT_TRUE(addSupplier(1).ok());
        EXPECT_FALSE(addSupplier(1).ok()); // duplicate key; the scope is left without commit
    }
    anotherProgramAdds(11);
    ASSERT_TRUE(addSupplier(2).ok());
    {
        TransactionScope inner(gcnMain, TransactionScope::Kind::HeldEdit);
        {
            TransactionScope write;
            ASSERT_TRUE(addSupplier(3).ok());
            ASSERT_TRUE(write.commit().ok());
        }
        EXPECT_EQ(suppliers(), 4);
        inner.rollback();
    }
    {
        TransactionScope failing;
        EXPECT_FALSE(addSupplier(2).ok());
    }
    EXPECT_TRUE(gblnTransaction) << "the edit keeps what it wrote";
    ASSERT_TRUE(edit.commit().ok());
    EXPECT_FALSE(gblnTransaction);
    auto ids = Sql::select(gcnMain.db(), "SELECT SupplierID FROM tblSupplier ORDER BY SupplierID");
    ASSERT_TRUE(ids.ok());
    QStringList stored;
    for (const QVariantList &row : ids.value().rows())
        stored << row.value(0).toString();
    EXPECT_EQ(stored, (QStringList{"2", "10", "11"}));
}

TEST_F(TransactionTest, AScopeLeftWithoutCommitRollsBack)
{
    {
        TransactionScope scope;
        ASSERT_TRUE(addSupplier(5).ok());
    }
    EXPECT_FALSE(gblnTransaction);
    EXPECT_EQ(suppliers(), 0);
}

// A report window waits for a person: raised inside a write, it shows once the outermost write
// scope has ended, however it ends, in the order raised; inside a screen's held edit alone
// (which is not a write) it shows at once.
TEST_F(TransactionTest, AnErrorReportWaitsUntilTheOutermostWriteHasEnded)
{
    QStringList shown;
    setErrorReportWindow([&shown](const ErrorReport &r) {
        shown << r.description + (writeUnderWay() ? " while writing" : "");
    });
    const auto raise = [](const QString &description) {
        int number = 5;
        EXPECT_TRUE(HandleError("Test", "raise", number, description));
    };
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        shown.clear();
        {
            TransactionScope outer;
            raise("first");
            {
                TransactionScope inner;
                raise("second");
                ASSERT_TRUE(inner.commit().ok());
            }
            EXPECT_TRUE(shown.isEmpty());
            if (commit) {
                ASSERT_TRUE(outer.commit().ok());
            }
        }
        EXPECT_EQ(shown, QStringList({"first", "second"}));
    }

    shown.clear();
    TransactionScope held(gcnMain, TransactionScope::Kind::HeldEdit);
    raise("held");
    EXPECT_EQ(shown, QStringList{"held"});
}

// --- Read scope --------------------------------------------------------------------------

namespace {

bool transactionOpen()
{
    return Sql::inTransaction(gcnMain.db());
}

// What a server connection sends while it lives, from libpq's trace.
class ServerTrace
{
public:
    explicit ServerTrace(const QSqlDatabase &db)
        : m_conn(Sql::serverHandle(db))
        , m_file(open_memstream(&m_text, &m_size))
    {
        PQtrace(m_conn, m_file);
    }
    ~ServerTrace()
    {
        stop();
        free(m_text);
    }
    ServerTrace(const ServerTrace &) = delete;
    ServerTrace &operator=(const ServerTrace &) = delete;

    qsizetype count(const char *text)
    {
        stop();
        return QByteArray(m_text, qsizetype(m_size)).count(text);
    }
    // The round trips to the server: each ends with a simple query or with the Sync of the
    // extended protocol's messages.
    qsizetype roundTrips()
    {
        stop();
        const QByteArray sent(m_text, qsizetype(m_size));
        return sent.count("\tQuery\t") + sent.count("\tSync");
    }
    QByteArray text()
    {
        stop();
        return QByteArray(m_text, qsizetype(m_size));
    }

private:
    void stop()
    {
        if (!m_file)
            return;
        PQuntrace(m_conn);
        fclose(m_file);
        m_file = nullptr;
    }

    PGconn *m_conn;
    char *m_text = nullptr;
    size_t m_size = 0;
    FILE *m_file;
};

} // namespace

// A read scope begins a transaction only where none is open, ends only what it began, and leaves
// the transaction around it open.
TEST_F(TransactionTest, AReadScopeBeginsOnlyWhereNoTransactionIsOpen)
{
    enum class Around { Nothing, WriteScope, HeldEdit, ReadScope };
    const struct
    {
        const char *name;
        Around around;
        bool began;
        bool openAround; // a transaction the scope joins is open (a held edit has written nothing)
    } cases[] = {
        {"nothing", Around::Nothing, true, false},
        {"a write scope", Around::WriteScope, false, true},
        {"a held edit", Around::HeldEdit, false, false},
        {"a read scope", Around::ReadScope, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TransactionScope> write;
        std::optional<ReadScope> outerRead;
        if (c.around == Around::WriteScope)
            write.emplace();
        else if (c.around == Around::HeldEdit)
            write.emplace(gcnMain, TransactionScope::Kind::HeldEdit);
        else if (c.around == Around::ReadScope)
            outerRead.emplace();
        {
            const ReadScope reads;
            EXPECT_EQ(reads.beganTransaction(), c.began);
            EXPECT_TRUE(transactionOpen() == (c.began || c.openAround));
            EXPECT_EQ(scalar(gcnMain, "SELECT count(*) FROM tblSupplier").toInt(), 0);
        }
        EXPECT_TRUE(transactionOpen() == c.openAround);
        write.reset();
        outerRead.reset();
        EXPECT_FALSE(transactionOpen());
        EXPECT_FALSE(gblnTransaction);
    }
}

// Joined to a write scope, a read scope leaves the write as it was: the scope's own writes and
// failures are the write's.
TEST_F(TransactionTest, AReadScopeInsideAWriteLeavesTheWriteAsItWas)
{
    TransactionScope write;
    ASSERT_TRUE(addSupplier(1).ok());
    {
        const ReadScope reads;
        EXPECT_EQ(scalar(gcnMain, "SELECT count(*) FROM tblSupplier").toInt(), 1);
        ASSERT_TRUE(addSupplier(2).ok());
    }
    {
        const Sql::Survivable survives(gcnMain.db());
        EXPECT_FALSE(addSupplier(2).ok()); // a key conflict undoes only itself
    }
    ASSERT_TRUE(write.commit().ok());
    EXPECT_EQ(scalar(gcnMain, "SELECT count(*) FROM tblSupplier").toInt(), 2);
}

// In a transaction of its own, a read that fails ends nothing of the scope: its next reads go
// on. Nothing is written there, by a statement or a write scope.
TEST_F(TransactionTest, AReadScopeOfItsOwnReadsOnAfterAFailedReadAndWritesNothing)
{
    ASSERT_TRUE(addSupplier(1).ok());
    {
        const ReadScope reads;
        ASSERT_TRUE(reads.beganTransaction());
        for (const char *sql : kFailingReads) {
            EXPECT_FALSE(Sql::select(gcnMain.db(), QLatin1String(sql)).ok()) << sql;
            EXPECT_EQ(scalar(gcnMain, "SELECT count(*) FROM tblSupplier").toInt(), 1) << sql;
        }
        EXPECT_FALSE(addSupplier(2).ok());
        {
            TransactionScope write;
            EXPECT_FALSE(write.started().ok());
        }
        EXPECT_FALSE(gblnTransaction);
        EXPECT_TRUE(transactionOpen());
    }
    EXPECT_FALSE(transactionOpen());
    ASSERT_TRUE(addSupplier(2).ok());
    EXPECT_EQ(scalar(gcnMain, "SELECT count(*) FROM tblSupplier").toInt(), 2);
}

// On the server each change and each read is one round trip, inside a transaction or not, once
// its statement was prepared on the connection; an insert returns its key in the same trip. Only
// a statement run as Survivable inside a transaction pays for its savepoint.
TEST_F(TransactionTest, AChangeOrAReadIsOneRoundTripToTheServer)
{
    if (!testsOnServer())
        GTEST_SKIP() << "SQLite runs in the program";
    enum class Around { Nothing, WriteScope, ReadScope };
    const struct
    {
        const char *name;
        Around around;
        bool survivable;
        int trips;
    } cases[] = {
        {"alone", Around::Nothing, false, 1},
        {"in a write scope", Around::WriteScope, false, 1},
        {"in a read scope", Around::ReadScope, false, 1},
        {"survivable alone", Around::Nothing, true, 1},
        {"survivable in a write scope", Around::WriteScope, true, 3},
    };
    const QString insert = "INSERT INTO tblCrew (Description) VALUES (?)";
    const QString change = "UPDATE tblCrew SET Description = ? WHERE CrewID = ?";
    const QString read = "SELECT Description FROM tblCrew WHERE CrewID = ?";
    // Each statement once, so that its preparation is behind it.
    const qint64 first = Sql::insert(gcnMain.db(), insert, {"first"}).valueOr(0);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(Sql::execute(gcnMain.db(), change, {"first", first}).ok());
    ASSERT_EQ(scalar(gcnMain, read, {first}).toString(), "first");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TransactionScope> write;
        std::optional<ReadScope> reads;
        if (c.around == Around::WriteScope)
            write.emplace();
        else if (c.around == Around::ReadScope)
            reads.emplace();
        std::optional<Sql::Survivable> survives;
        if (c.survivable)
            survives.emplace(gcnMain.db());
        if (c.around != Around::ReadScope) {
            ServerTrace trace(gcnMain.db());
            const auto key = Sql::insert(gcnMain.db(), insert, {c.name});
            ASSERT_TRUE(key.ok()) << key.error().description.toStdString();
            EXPECT_EQ(trace.roundTrips(), c.trips) << trace.text().toStdString();
            EXPECT_EQ(scalar(gcnMain, "SELECT max(CrewID) FROM tblCrew").toLongLong(), key.value());
            ServerTrace changeTrace(gcnMain.db());
            EXPECT_EQ(Sql::execute(gcnMain.db(), change, {c.name, key.value()}).valueOr(0), 1);
            EXPECT_EQ(changeTrace.roundTrips(), c.trips) << changeTrace.text().toStdString();
        }
        ServerTrace readTrace(gcnMain.db());
        EXPECT_EQ(scalar(gcnMain, read, {first}).toString(), "first");
        EXPECT_EQ(readTrace.roundTrips(), c.trips) << readTrace.text().toStdString();
    }
}

// A read scope's own transaction is one the server keeps from writing.
TEST_F(TransactionTest, AReadScopeOfItsOwnIsReadOnlyOnTheServer)
{
    if (!testsOnServer())
        GTEST_SKIP() << "SQLite's read transaction is told by the scope alone";
    const ReadScope reads;
    ASSERT_TRUE(reads.beganTransaction());
    PGresult *r = PQexec(Sql::serverHandle(gcnMain.db()),
                         "INSERT INTO tblSupplier (SupplierID, Name) VALUES (1, 'S')");
    EXPECT_EQ(PQresultStatus(r), PGRES_FATAL_ERROR);
    EXPECT_STREQ(PQresultErrorField(r, PG_DIAG_SQLSTATE), "25006"); // read-only transaction
    PQclear(r);
}

// The name checks of a screen (a table and its columns) read the server's catalogue once per
// connection, not once a name; a table another workstation makes afterwards is still found.
TEST_F(SchemaTest, NameChecksReadTheServersCatalogueOncePerConnection)
{
    if (!testsOnServer())
        GTEST_SKIP() << "SQLite reads its own schema in the program";
    Sql::schemaChanged();
    {
        ServerTrace trace(gcnMain.db());
        EXPECT_TRUE(Sql::isTable(gcnMain.db(), "tblEquipment"));
        for (const char *column :
             {"EquipmentID", "UnitNo", "EquipmentSerialNo", "EquipmentMake", "EquipmentModel"})
            EXPECT_TRUE(Sql::isColumn(gcnMain.db(), "tblEquipment", column)) << column;
        EXPECT_TRUE(Sql::isColumn(gcnMain.db(), "TBLSUPPLIER", "name")) << "names fold";
        // One read of the catalogue: its preparation and its run.
        EXPECT_EQ(trace.roundTrips(), 2) << trace.text().toStdString();
    }
    const TestSql::OtherSession other(gcnMain);
    ASSERT_TRUE(other.connected());
    QSqlQuery theirs(other.db());
    ASSERT_TRUE(theirs.exec("CREATE TABLE tblMadeElsewhere (Id integer)"));
    EXPECT_TRUE(Sql::isTable(gcnMain.db(), "tblMadeElsewhere"));
    EXPECT_TRUE(Sql::isColumn(gcnMain.db(), "tblMadeElsewhere", "Id"));
    EXPECT_FALSE(Sql::isColumn(gcnMain.db(), "tblMadeElsewhere", "Other"));
}

// One case of the data-root fixture, set up and torn down by hand.
class OneDataRootCase : public DataRootTest
{
public:
    using DataRootTest::root;
    using DataRootTest::SetUp;
    using DataRootTest::TearDown;

private:
    void TestBody() override {}
};

// A case that runs after others gets its folder where the first did, under the temporary folder
// the program began with, and leaves TMPDIR as it found it.
TEST(DataRootFixture, EveryCaseMakesItsFolderUnderTheTemporaryFolderItFound)
{
    const bool tmpdirSet = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray tmpdir = qgetenv("TMPDIR");
    const QString temporary = QDir::tempPath();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        OneDataRootCase one;
        one.SetUp();
        EXPECT_TRUE(one.root().startsWith(temporary + QLatin1Char('/')))
            << one.root().toStdString();
        EXPECT_TRUE(DataRoot::root().startsWith(one.root() + QLatin1Char('/')));
        one.TearDown();
        EXPECT_EQ(qEnvironmentVariableIsSet("TMPDIR"), tmpdirSet);
        EXPECT_EQ(qgetenv("TMPDIR"), tmpdir);
    }
}

// ---- Another workstation changes the columns of a table ----------------------------------------

namespace {

// A change of the schema as another workstation (its change script, an update) makes it: through
// a connection of its own and outside the program's layer, so that nothing tells this program.
void changeSchemaElsewhere(const QString &sql)
{
    if (testsOnServer()) {
        const TestSql::OtherSession other(gcnMain);
        ASSERT_TRUE(other.connected());
        QSqlQuery theirs(other.db());
        ASSERT_TRUE(theirs.exec(sql)) << theirs.lastError().text().toStdString();
        return;
    }
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(DataRoot::mainDbPath().toUtf8().constData(), &other), SQLITE_OK);
    const int rc = sqlite3_exec(other, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_EQ(rc, SQLITE_OK) << sql.toStdString();
}

// The part BELT-1 with bin 7, saved through its manager.
void saveBelt(clsPartManager &parts)
{
    clsPart belt;
    belt.setPartID("BELT-1");
    belt.setBin("7");
    belt.setInactive("0");
    belt.setTrackInventory("0");
    ASSERT_TRUE(parts.SaveRecord(belt, "A"));
}

// The part of a row read with every column, as a caller fills it to save it again.
clsPart partOf(const RowSet &row)
{
    clsPart p;
    p.setPartID(row.value("PartID").toString());
    p.setPartOldID(p.PartID());
    p.setDescription(row.value("Description").toString());
    p.setQuantity(row.value("Quantity").toDouble());
    p.setBin(row.value("Bin").toString());
    p.setInactive(row.value("Inactive").toString());
    p.setTrackInventory(row.value("TrackInventory").toString());
    p.setRowVersion(row.value("RowVersion").toLongLong());
    return p;
}

// Column names as the test compares them: the server folds the name of a column it was not told.
std::string lowerCase(const QStringList &names)
{
    return names.join(", ").toLower().toStdString();
}

} // namespace

using SchemaElsewhereTest = DatabaseTest;

// Another workstation adds a column to a table that this program has read and saved (its list,
// the part screen's read of the shown part, the save of what was read), and drops it again: each
// read and save goes on at the first try, and a read of every column shows the column while it
// is there.
TEST_F(SchemaElsewhereTest, ReadsAndSavesGoOnWhileAnotherWorkstationAddsAndDropsAColumn)
{
    clsPartManager parts;
    saveBelt(parts);
    const auto readAndSave = [&](double quantity) {
        const RowSet listed = parts.GetPartInfo();
        const RowSet shown = GetTableInfo("tblPart", {}, "PartID = ?", {"BELT-1"});
        EXPECT_EQ(listed.count(), 1);
        EXPECT_EQ(shown.count(), 1);
        EXPECT_EQ(lowerCase(listed.columns()), lowerCase(shown.columns()));
        clsPart read = partOf(shown);
        read.setQuantity(quantity);
        EXPECT_TRUE(parts.SaveRecord(read, "M"));
        EXPECT_EQ(
            scalar(gcnMain, "SELECT Quantity FROM tblPart WHERE PartID = 'BELT-1'").toDouble(),
            quantity);
        return lowerCase(shown.columns());
    };
    const std::string columns = readAndSave(1);
    ASSERT_EQ(columns.find("shelf"), std::string::npos);

    changeSchemaElsewhere("ALTER TABLE tblPart ADD COLUMN Shelf TEXT");
    EXPECT_EQ(readAndSave(2), columns + ", shelf");

    changeSchemaElsewhere("ALTER TABLE tblPart DROP COLUMN Shelf");
    EXPECT_EQ(readAndSave(3), columns);
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
}

// Where a statement the program keeps prepared meets another workstation's change of its table,
// it is prepared anew and runs at the first try wherever its failure leaves the connection able
// to go on. On the server a failure inside a transaction of the caller's spoils that
// transaction, which is then refused; the caller's next try runs the statement prepared anew.
TEST_F(SchemaElsewhereTest, AKeptStatementRunsAgainWhereTheConnectionCanGoOn)
{
    clsPartManager parts;
    saveBelt(parts);
    struct Kept
    {
        QString sql;
        QVariantList binds;
    };
    const Kept everyColumn{"SELECT * FROM tblPart WHERE PartID = ?", {"BELT-1"}};
    // The types of a statement's values are fixed when the server prepares it.
    const Kept storeBin{"UPDATE tblPart SET Bin = ? WHERE PartID = ?", {"7", "BELT-1"}};
    const Kept compareBin{"SELECT PartID FROM tblPart WHERE Bin = ?", {"7"}};
    enum class Around { Nothing, ReadScope, SurvivableInWrite, Write };
    const struct
    {
        const char *what;
        QString change; // of tblPart, by the other workstation
        const Kept &kept;
        Around around;
    } cases[] = {
        {"a read alone", "ADD COLUMN Shelf1 TEXT", everyColumn, Around::Nothing},
        {"a read in a read scope", "ADD COLUMN Shelf2 TEXT", everyColumn, Around::ReadScope},
        {"a survivable read in a write",
         "ADD COLUMN Shelf3 TEXT",
         everyColumn,
         Around::SurvivableInWrite},
        {"a read in a write", "ADD COLUMN Shelf4 TEXT", everyColumn, Around::Write},
        {"a change storing into a column of another type",
         "ALTER COLUMN Bin TYPE integer USING Bin::text::integer",
         storeBin,
         Around::Nothing},
        {"a read comparing with a column of another type",
         "ALTER COLUMN Bin TYPE text",
         compareBin,
         Around::Nothing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const bool adds = c.change.startsWith("ADD COLUMN ");
        if (!adds && !testsOnServer())
            continue;  // SQLite changes no column's type
        QString shown; // the column a read of every column shows last
        const auto run = [&]() -> Status {
            if (!c.kept.sql.startsWith("SELECT")) {
                auto changed = Sql::execute(gcnMain.db(), c.kept.sql, c.kept.binds);
                if (!changed)
                    return changed.error();
                EXPECT_EQ(changed.value(), 1);
                return success();
            }
            auto r = Sql::select(gcnMain.db(), c.kept.sql, c.kept.binds);
            if (!r)
                return r.error();
            EXPECT_EQ(r.value().count(), 1);
            if (!shown.isEmpty()) {
                EXPECT_EQ(r.value().columns().last().toLower().toStdString(), shown.toStdString());
            }
            return success();
        };
        ASSERT_TRUE(run().ok()) << "kept before the change";
        changeSchemaElsewhere("ALTER TABLE tblPart " + c.change);
        if (adds)
            shown = c.change.section(' ', 2, 2).toLower();
        std::optional<TransactionScope> write;
        std::optional<ReadScope> reading;
        std::optional<Sql::Survivable> survives;
        if (c.around == Around::ReadScope)
            reading.emplace();
        else if (c.around != Around::Nothing)
            write.emplace();
        if (c.around == Around::SurvivableInWrite)
            survives.emplace(gcnMain.db());
        const Status first = run();
        survives.reset();
        const Status committed = write ? write->commit() : success();
        if (c.around == Around::Write && testsOnServer()) {
            // Told in the office's words, the failure and the refused commit alike.
            const QString told = "Another workstation changed the database's tables; nothing "
                                 "was saved. Please save again.";
            EXPECT_EQ(first ? QString() : first.error().description, told);
            EXPECT_EQ(committed ? QString() : committed.error().description, told);
            TransactionScope again;
            EXPECT_TRUE(run().ok()) << "the next try";
            EXPECT_TRUE(again.commit().ok());
            continue;
        }
        EXPECT_TRUE(first.ok()) << (first ? "" : first.error().description.toStdString());
        EXPECT_TRUE(committed.ok());
    }
}

// On the server a save whose transaction is the first to meet another workstation's change of
// its table is refused, told in the office's words in a plain message, and the next try saves.
TEST_F(SchemaElsewhereTest, ASaveThatMeetsAnotherWorkstationsChangeSaysSoAndTheNextSaves)
{
    if (!testsOnServer())
        GTEST_SKIP() << "PostgreSQL only: SQLite prepares anew inside a transaction too";
    clsPartManager parts;
    saveBelt(parts);
    const auto read = [] {
        return partOf(GetTableInfo("tblPart", {}, "PartID = ?", {"BELT-1"}));
    };
    const auto saveQuantity = [&](clsPart part, double quantity) {
        part.setQuantity(quantity);
        return parts.SaveRecord(part, "M");
    };
    ASSERT_TRUE(saveQuantity(read(), 1)) << "the save's statements kept on the server";

    // The part was read before the other workstation changed its table.
    const clsPart shown = read();
    changeSchemaElsewhere("ALTER TABLE tblPart ALTER COLUMN Bin TYPE integer USING Bin::integer");
    EXPECT_FALSE(saveQuantity(shown, 2));
    EXPECT_EQ(prompts().texts(),
              QStringList{"Another workstation changed the database's tables; nothing was saved. "
                          "Please save again."});
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join('\n').toStdString();
    EXPECT_EQ(scalar(gcnMain, "SELECT Quantity FROM tblPart WHERE PartID = 'BELT-1'").toDouble(),
              1);

    EXPECT_TRUE(saveQuantity(shown, 2)) << "the next try";
    EXPECT_EQ(scalar(gcnMain, "SELECT Quantity FROM tblPart WHERE PartID = 'BELT-1'").toDouble(),
              2);
}

// --- Values no database stores -----------------------------------------------------------

// A text holding a null character would be cut there on the server (libpq hands it over as a C
// string), and a lone half of a character pair would take its neighbour along: every way of
// saving through the layer refuses such a text on both engines, in the typed boxes' words, and
// stores nothing of it.
TEST_F(ConnectionTest, ATextNoDatabaseStoresIsRefusedByEveryWayOfSaving)
{
    ASSERT_TRUE(Sql::execute(gcnMain.db(),
                             "INSERT INTO tblEquipment (EquipmentID, UnitNo, EquipmentName) "
                             "VALUES (1, 'U1', 'as stored')")
                    .ok());
    const QString rename =
        QStringLiteral("UPDATE tblEquipment SET EquipmentName = ? WHERE EquipmentID = 1");
    const auto refusal = [](const auto &result) {
        return result.ok() ? QString() : result.error().description;
    };
    const struct
    {
        const char *what;
        std::function<QString(const QString &)> save; // the refusal, empty when saved
    } saves[] = {
        {"a change",
         [&](const QString &text) {
             return refusal(Sql::execute(gcnMain.db(), rename, {text}));
         }},
        {"an insert giving its key",
         [&](const QString &text) {
             return refusal(Sql::insert(gcnIndicator.db(),
                                        "INSERT INTO tblIndicator (ParentID, ItemName, Show, "
                                        "FSize) VALUES (0, ?, 1, 0)",
                                        {text}));
         }},
        {"one statement of a change script",
         [&](const QString &text) {
             return refusal(Sql::executeOne(gcnMain.db(), rename, {text}));
         }},
        {"a change returning rows",
         [&](const QString &text) {
             return refusal(
                 Sql::changeReturning(gcnMain.db(), rename + " RETURNING EquipmentID", {text}));
         }},
    };
    const struct
    {
        QString text;
        int at; // the character refused
    } texts[] = {
        {QStringLiteral("a") + QChar() + QStringLiteral("b"), 2},
        {QStringLiteral("ab") + QChar(0xD800) + QStringLiteral("c"), 3},
    };
    const QVariant items = scalar(gcnIndicator, "SELECT count(*) FROM tblIndicator");
    for (const auto &save : saves) {
        for (const auto &t : texts) {
            SCOPED_TRACE(std::string(save.what) + ", character " + std::to_string(t.at));
            EXPECT_EQ(save.save(t.text).toStdString(),
                      QStringLiteral("The database cannot store character %1 of the text (a null "
                                     "or broken character); nothing was stored.")
                          .arg(t.at)
                          .toStdString());
            EXPECT_EQ(scalar(gcnMain, "SELECT EquipmentName FROM tblEquipment").toString(),
                      "as stored");
            EXPECT_EQ(scalar(gcnIndicator, "SELECT count(*) FROM tblIndicator"), items);
        }
    }
}

// --- Kept statements ---------------------------------------------------------------------

// A connection that keeps as many reads as it may lets the few it used least recently go, and
// tells the server of them in one round trip: 450 different reads cost a handful of DEALLOCATE
// round trips, not one for each read past the limit, and a read run all along stays prepared.
// (That a read in use is never let go: AReadGoesOnWhileReadsFromItsRowsFillTheStatementCache.)
TEST_F(ConnectionTest, ReadsPastTheKeptOnesLetTheLeastUsedFewGoInOneRoundTrip)
{
    if (!testsOnServer())
        GTEST_SKIP() << "SQLite's statements are its own, no server keeps them";
    const QString often = QStringLiteral("SELECT count(*) AS often FROM tblSupplier");
    ServerTrace trace(gcnMain.db());
    for (int n = 0; n < 450; ++n) {
        scalar(gcnMain, QStringLiteral("SELECT %1 AS distinct_read").arg(n));
        scalar(gcnMain, often);
    }
    qsizetype deallocating = 0;
    qsizetype oftenPrepared = 0;
    for (const QByteArray &line : trace.text().split('\n')) {
        if (line.contains("\tQuery\t") && line.contains("DEALLOCATE"))
            ++deallocating;
        if ((line.contains("\tParse\t") || line.contains("PREPARE")) &&
            line.contains(often.toUtf8()))
            ++oftenPrepared;
    }
    EXPECT_GE(deallocating, 1);
    EXPECT_LE(deallocating, 20);
    EXPECT_EQ(oftenPrepared, 1);
}

// A view's or trigger's text without "main" where it names the schema, in any spelling, and the
// texts where taking it out could bind a name to something else than it names now.
TEST(ObjectsNamingMain, TheNameComesOutOnlyWhereNothingElseCanTakeItsPlace)
{
    const struct
    {
        const char *text;
        std::optional<QString> without;
    } cases[] = {
        {"CREATE VIEW v AS SELECT PartID FROM main.tblPart",
         "CREATE VIEW v AS SELECT PartID FROM tblPart"},
        {"CREATE VIEW v AS SELECT \"Main\" . tblPart.PartID FROM [MAIN].tblPart JOIN 'main'.t",
         "CREATE VIEW v AS SELECT tblPart.PartID FROM tblPart JOIN t"},
        {"CREATE VIEW v AS SELECT 'main' AS source, x.main FROM main /* the file */ . t AS x "
         "-- main.t",
         "CREATE VIEW v AS SELECT 'main' AS source, x.main FROM t AS x -- main.t"},
        {"CREATE TRIGGER g AFTER UPDATE ON main.t BEGIN SELECT (SELECT count(*) FROM main.t); "
         "END",
         "CREATE TRIGGER g AFTER UPDATE ON t BEGIN SELECT (SELECT count(*) FROM t); END"},
        {"CREATE VIEW v AS SELECT main.c FROM main.t AS main", std::nullopt},
        {"CREATE VIEW v AS SELECT * FROM main.main", std::nullopt},
        {"CREATE VIEW v AS WITH t AS (SELECT 1 AS c) SELECT c FROM main.t", std::nullopt},
        {"CREATE VIEW v AS WITH t(c) AS MATERIALIZED (SELECT 1) SELECT c FROM main.t",
         std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(ObjectsNamingMain::namesMain(c.text)) << c.text;
        EXPECT_EQ(ObjectsNamingMain::withoutMain(c.text), c.without) << c.text;
    }
    EXPECT_FALSE(ObjectsNamingMain::namesMain("CREATE VIEW v AS SELECT main FROM t.main"));
}
