#include "admin/maintenance.h"
#include "admin/setup.h"
#include "admin/userrights.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/datarootlock.h"
#include "core/dbfiles.h"
#include "core/dbsettings.h"
#include "core/guid.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/privateconnection.h"
#include "core/registry.h"
#include "core/schema/schema.h"
#include "core/transaction.h"
#include "core/worktick.h"
#include "errorreport/systemversion.h"
#include "startup/filemarks.h"
#include "startup/startup.h"
#include "startup/startupcopy.h"
#include "support/filereads.h"
#include "support/officetool.h"
#include "support/testdataroot.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTest>
#include <QThread>
#include <atomic>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct HookLog
{
    QStringList calls;
    QStringList notes; // the status line, in turn
    std::function<void()> onMainWindow;
    bool singleInstance = true;
    bool loginSucceeds = true;

    StartupHooks hooks()
    {
        StartupHooks h;
        h.checkForUpdate = [this] {
            calls << "update";
            return false;
        };
        h.acquireSingleInstance = [this] {
            calls << "instance";
            return singleInstance;
        };
        h.showLoginForm = [this] {
            calls << "login";
            return loginSucceeds;
        };
        h.showMainWindow = [this] {
            calls << "main";
            if (onMainWindow)
                onMainWindow();
        };
        h.showStatus = [this](const QString &note) {
            notes << note;
        };
        return h;
    }
};

QString backupPath(const QString &name)
{
    return DataRoot::path(DataRoot::kBackupFolder) + "/" + name;
}

} // namespace

class StartupTest : public DataRootTest
{
protected:
    void SetUp() override
    {
        DataRootTest::SetUp();
        if (testsOnServer())
            useNewServerDatabase();
        ASSERT_TRUE(setUpInstallation(kInstalledVersion).isEmpty());
    }
    void TearDown() override
    {
        gcnMain.close();
        gcnIndicator.close();
        DataRootTest::TearDown();
    }
    // Opens one connection as the program does, on the test's engine.
    static Status open(Connection &c)
    {
        if (testsOnServer())
            return c.open(serverSettings());
        return c.file() == DbFile::Main
                   ? c.open(DataRoot::mainDbPath(), DataRoot::indicatorDbPath())
                   : c.open(DataRoot::indicatorDbPath(), DataRoot::mainDbPath());
    }
    HookLog log;
};

TEST_F(StartupTest, ANormalStartOpensEverythingInOrder)
{
    EXPECT_EQ(Main(log.hooks()), StartupOutcome::Running);
    EXPECT_EQ(log.calls, (QStringList{"update", "instance", "main"}));
    EXPECT_TRUE(gcnMain.isOpen());
    EXPECT_TRUE(gcnIndicator.isOpen());
    EXPECT_EQ(gstrDBPath, DataRoot::mainDbPath());
    EXPECT_FALSE(gblnDBUpdateFailed);
    EXPECT_TRUE(gUserRights.EqAdd && gUserRights.InvPartHistory) << "no log-in: every right";
    StartupCopy::finish(); // the first copy of this version, made behind the main window
    EXPECT_TRUE(QFileInfo::exists(backupPath("Harvenlode1609.db")));
    EXPECT_TRUE(QFileInfo::exists(backupPath("Harvenlode-indicator1609.db")));
    EXPECT_TRUE(QFileInfo(DataRoot::perUserFolder()).isDir());
    EXPECT_FALSE(gWindowsVersion.WinVersionNO.isEmpty());
    EXPECT_TRUE(prompts().messages().isEmpty()) << prompts().texts().join("|").toStdString();
    EXPECT_EQ(gcnMain.engine(), testsOnServer() ? Engine::PostgreSQL : Engine::SQLite);
    EXPECT_EQ(QFileInfo::exists(DataRoot::mainDbPath()), !testsOnServer())
        << "a server installation has no files";
    closeDatabase();
    EXPECT_FALSE(gcnMain.isOpen() || gcnIndicator.isOpen());
    EXPECT_TRUE(errors().isEmpty());
}

// A database setting that cannot work ends start-up with one message that names what to change
// (never the password); no connection stays open and the main window never shows. The cases
// that reach a server run with the tests on PostgreSQL.
TEST_F(StartupTest, ABadDatabaseSettingIsOneMessageNamingIt)
{
    const QString password = QStringLiteral("pw-never-shown");
    const DatabaseSettings good = testsOnServer() ? serverSettings() : DatabaseSettings{};
    const auto server = [&](auto change) {
        DatabaseSettings s = testsOnServer() ? serverSettings() : DatabaseSettings{};
        s.engine = Engine::PostgreSQL;
        s.password = password;
        change(s);
        return s;
    };
    const auto setRaw = [](const char *name, const QString &value) {
        clsRegistry registry;
        registry.RootKey(clsRegistry::HKEY_LOCAL_MACHINE);
        registry.CreateKey(QLatin1String(kDatabaseKey));
        ASSERT_TRUE(registry.SetValue(QLatin1String(kDatabaseKey), QLatin1String(name), value));
    };
    struct Case
    {
        const char *what;
        std::function<void()> spoil;
        QString named; // what the message must name
    };
    QList<Case> cases = {
        {"an unknown engine", [&] { setRaw("Engine", "Oracle"); }, "Database\\Engine"},
        {"no database named",
         [&] { writeDatabaseSettings(server([](DatabaseSettings &s) { s.database.clear(); })); },
         "Database\\Database"},
        {"a port that is no number",
         [&] {
             writeDatabaseSettings(server([](DatabaseSettings &s) { s.database = "x"; }));
             setRaw("Port", "54x");
         },
         "Database\\Port"},
    };
    // Runs a statement in another database of the test cluster.
    const auto onServer = [&](const QString &database, const char *sql) {
        const PrivateConnection other(QStringLiteral("QPSQL"), QStringLiteral("otherDatabase"));
        ASSERT_TRUE(
            Sql::openServer(other.db(), server([&](DatabaseSettings &s) { s.database = database; }))
                .ok());
        EXPECT_TRUE(Sql::execute(other.db(), QLatin1String(sql)).ok()) << sql;
    };
    QString foreign, newer;
    if (testsOnServer()) {
        foreign = newServerDatabase().database;
        newer = newServerDatabase().database;
        cases += QList<Case>{
            {"a wrong host",
             [&] {
                 writeDatabaseSettings(
                     server([&](DatabaseSettings &s) { s.host = root() + "/nowhere"; }));
             },
             "Check Host, Port, Database, User and Password"},
            {"a wrong port",
             [&] { writeDatabaseSettings(server([](DatabaseSettings &s) { s.port = 1; })); },
             "Check Host, Port, Database, User and Password"},
            {"a database that is not there",
             [&] {
                 writeDatabaseSettings(server([](DatabaseSettings &s) { s.database += "_gone"; }));
             },
             "Check Host, Port, Database, User and Password"},
            {"a user the server does not know",
             [&] {
                 writeDatabaseSettings(server([](DatabaseSettings &s) { s.user = "nobody_here"; }));
             },
             "Check Host, Port, Database, User and Password"},
            {"another program's database",
             [&] {
                 onServer(foreign, "CREATE TABLE notes (x integer)");
                 writeDatabaseSettings(server([&](DatabaseSettings &s) { s.database = foreign; }));
             },
             "is not a Harvenlode database. Set Database under"},
            {"a database of a newer version",
             [&] {
                 ASSERT_TRUE(Schema::createServerSchema(server([&](DatabaseSettings &s) {
                                 s.database = newer;
                             })).ok());
                 onServer(newer, "UPDATE tblSchemaInfo SET SchemaVersion = SchemaVersion + 1");
                 writeDatabaseSettings(server([&](DatabaseSettings &s) { s.database = newer; }));
             },
             "made by a newer version of Harvenlode"},
        };
    }
    for (const Case &c : cases) {
        prompts().clear();
        log.calls.clear();
        c.spoil();
        EXPECT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Ended) << c.what;
        ASSERT_EQ(prompts().texts().size(), 1)
            << c.what << ": " << prompts().texts().join(" | ").toStdString();
        const QString text = prompts().texts()[0];
        EXPECT_TRUE(text.contains(c.named)) << c.what << ": " << text.toStdString();
        EXPECT_FALSE(text.contains(password)) << c.what;
        EXPECT_FALSE(text.contains("is missing")) << c.what << ": no SQLite file is asked for";
        EXPECT_FALSE(log.calls.contains("main")) << c.what;
        EXPECT_FALSE(gcnMain.isOpen() || gcnIndicator.isOpen()) << c.what;
        ASSERT_TRUE(writeDatabaseSettings(good));
        setRaw("Password", {});
    }
    EXPECT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
}

TEST_F(StartupTest, ASecondInstanceEndsBeforeTouchingTheDatabase)
{
    log.singleInstance = false;
    EXPECT_EQ(Main(log.hooks()), StartupOutcome::Ended);
    EXPECT_EQ(log.calls, (QStringList{"update", "instance"}));
    EXPECT_EQ(prompts().texts(), QStringList{"Harvenlode application is already open."});
    EXPECT_FALSE(QFileInfo::exists(backupPath("Harvenlode1609.db")));
    EXPECT_FALSE(gcnMain.isOpen());
}

TEST_F(StartupTest, TheSingleInstanceLockIsHeldOncePerInstallation)
{
    EXPECT_TRUE(acquireSingleInstanceLock());
    EXPECT_TRUE(acquireSingleInstanceLock()) << "the holder may ask again";
}

TEST_F(StartupTest, AMissingDatabaseIsOneMessageNamingTheFileAndWhatToDo)
{
    SKIP_ON_SERVER("the database files of SQLite");
    struct Case
    {
        const char *what;
        bool removeMain, removeIndicator;
        QString named;    // the file the message names
        const char *todo; // what it tells the user to do
    };
    const Case cases[] = {
        {"main file gone", true, false, DataRoot::mainDbPath(), "Put back a copy of this file"},
        {"indicator file gone",
         false,
         true,
         DataRoot::indicatorDbPath(),
         "Put back a copy of this file"},
        {"both gone", true, true, DataRoot::mainDbPath(), "Run harvenlode-setup"},
    };
    const QString main = DataRoot::mainDbPath() + ".kept";
    const QString indicator = DataRoot::indicatorDbPath() + ".kept";
    ASSERT_TRUE(QFile::copy(DataRoot::mainDbPath(), main));
    ASSERT_TRUE(QFile::copy(DataRoot::indicatorDbPath(), indicator));
    for (const Case &c : cases) {
        prompts().clear();
        QFile::remove(DataRoot::mainDbPath());
        QFile::remove(DataRoot::indicatorDbPath());
        if (!c.removeMain)
            QFile::copy(main, DataRoot::mainDbPath());
        if (!c.removeIndicator)
            QFile::copy(indicator, DataRoot::indicatorDbPath());
        EXPECT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Ended) << c.what;
        ASSERT_EQ(prompts().messages().size(), 1)
            << c.what << ": " << prompts().texts().join(" | ").toStdString();
        const QString text = prompts().texts()[0];
        EXPECT_EQ(text, missingDatabaseMessage(c.named)) << c.what;
        EXPECT_TRUE(text.contains('"' + c.named + "\" is missing")) << text.toStdString();
        EXPECT_TRUE(text.contains(c.todo)) << text.toStdString();
        EXPECT_EQ(prompts().messages()[0].icon, Prompter::Icon::Critical);
        EXPECT_EQ(QFileInfo::exists(DataRoot::mainDbPath()), !c.removeMain) << "never created";
        EXPECT_EQ(QFileInfo::exists(DataRoot::indicatorDbPath()), !c.removeIndicator)
            << "never created";
        EXPECT_FALSE(log.calls.contains("main"));
    }
}

TEST_F(StartupTest, AFileThatIsNotADatabaseIsNamed)
{
    SKIP_ON_SERVER("the database files of SQLite");
    for (const QString &path : {DataRoot::indicatorDbPath(), DataRoot::mainDbPath()}) {
        prompts().clear();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(8192, 'x'));
        f.close();
        EXPECT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Ended);
        // One message, naming the file of the two that is not a database.
        ASSERT_EQ(prompts().texts().size(), 1) << prompts().texts().join(" | ").toStdString();
        const QString text = prompts().texts()[0];
        EXPECT_TRUE(text.contains('"' + path + "\" is damaged")) << text.toStdString();
    }
}

TEST_F(StartupTest, AMissingBackupFolderOnlyWarns)
{
    SKIP_ON_SERVER("SQLite's copy goes into the folder set-up made; the server's copy makes it");
    QDir(DataRoot::path(DataRoot::kBackupFolder)).removeRecursively();
    EXPECT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
    StartupCopy::finish();
    ASSERT_EQ(prompts().texts().size(), 2);
    EXPECT_TRUE(
        prompts().texts()[0].startsWith("Main Functions (BackupDB) 76 Path not found\nCopying \""))
        << prompts().texts()[0].toStdString();
    EXPECT_TRUE(gcnMain.isOpen());
}

TEST_F(StartupTest, TheStartupCopyIsNamedByVersionAndRefreshed)
{
    SKIP_ON_SERVER(
        "copies SQLite's files before connecting; the server's copy is tested with maintenance");
    struct Case
    {
        QString version;
        QString file;
    };
    const Case cases[] = {{"1.6.0.9", "Harvenlode1609.db"}, {"", "Harvenlode.db"}};
    for (const Case &c : cases) {
        SetRegistryValue("VERSION", c.version);
        ASSERT_TRUE(BackupDB());
        EXPECT_TRUE(QFileInfo::exists(backupPath(c.file))) << c.file.toStdString();
    }
    // The copy is a complete database that can be opened.
    EXPECT_TRUE(gcnMain.open(backupPath("Harvenlode.db"), {}).ok());
    EXPECT_TRUE(QDir(DataRoot::path(DataRoot::kBackupFolder)).entryList({"*.part"}).isEmpty());
}

namespace {

// Each start-up copy is a new file renamed over the earlier one, so a new inode.
ino_t inodeOf(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Dates a file's last write back: set-up (or the test) has just written the files, and a start
// finds them as a later start would.
void writtenAgo(const QString &path, int seconds = 3600)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

QString companyNameIn(const QString &indicatorCopy)
{
    return fileValue(indicatorCopy,
                     QStringLiteral(
                         "SELECT itemValue FROM tblSysOption WHERE SysOption = 'GEN_COMPANY_NAME'"))
        .toString();
}

} // namespace

// The whole database is copied only when it changed since the last good copy: a start after
// none keeps the copies, a start after a change makes new ones holding it.
TEST_F(StartupTest, TheStartupCopyIsMadeAgainOnlyAfterTheDatabaseChanged)
{
    if (!testsOnServer()) {
        for (const QString &path : {DataRoot::mainDbPath(), DataRoot::indicatorDbPath()})
            writtenAgo(path);
    }
    const QString copies[] = {backupPath("Harvenlode1609.db"),
                              backupPath("Harvenlode-indicator1609.db")};
    const auto start = [&] {
        prompts().clear();
        EXPECT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
        StartupCopy::finish(); // a copy made in the background
        EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
        return QList<ino_t>{inodeOf(copies[0]), inodeOf(copies[1])};
    };
    // A start after no change keeps the copies it found. On a server the mark counts the
    // transactions of every database, and other test programs may write in theirs meanwhile: a
    // start that copied then is followed by another.
    const auto keptAfterNoChange = [&](QList<ino_t> found) {
        for (int attempt = 0; attempt < (testsOnServer() ? 5 : 1); ++attempt) {
            const QList<ino_t> now = start();
            closeDatabase();
            if (now == found)
                return true;
            found = now;
        }
        return false;
    };
    const QList<ino_t> first = start();
    ASSERT_FALSE(first.contains(0)) << "the first start makes the copies";
    closeDatabase();
    EXPECT_TRUE(keptAfterNoChange(first));

    QFile::remove(copies[1]);
    const QList<ino_t> again = start();
    EXPECT_NE(again[1], 0u) << "a copy taken away is made again";
    closeDatabase();
    EXPECT_TRUE(keptAfterNoChange(again)) << "and kept at the start after";

    start();
    const QList<ino_t> before = {inodeOf(copies[0]), inodeOf(copies[1])};
    SetOption(OptionKey::CompanyName, "Changed since the copy", false);
    closeDatabase();
    if (!testsOnServer()) {
        for (const QString &path : {DataRoot::mainDbPath(), DataRoot::indicatorDbPath()})
            writtenAgo(path, 1800);
    }
    const QList<ino_t> second = start();
    EXPECT_NE(second[0], before[0]) << "a start after a change copies the database";
    EXPECT_NE(second[1], before[1]);
    EXPECT_EQ(companyNameIn(copies[1]), "Changed since the copy");
    EXPECT_EQ(DbFiles::inspect(copies[0], DbFile::Main).valueOr(DbFiles::FileState::Damaged),
              DbFiles::FileState::Sound);
    closeDatabase();
}

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void putForeignDatabase(const QString &path)
{
    QFile::remove(path);
    sqlite3 *h = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &h), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(
            h, "CREATE TABLE notes (x); INSERT INTO notes VALUES (1)", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(h);
}

void putText(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(8192, 'x'));
}

} // namespace

TEST_F(StartupTest, ABadFileNeverReplacesTheStartupCopyAndADamagedOneIsNotOpened)
{
    SKIP_ON_SERVER("the database files of SQLite");
    enum class Told { Damaged, CannotOpen };
    struct Case
    {
        const char *what;
        QString path;
        std::function<void(const QString &)> spoil;
        Told told;
    };
    const Case cases[] = {
        {"another program's database",
         DataRoot::mainDbPath(),
         putForeignDatabase,
         Told::CannotOpen},
        {"a damaged main file", DataRoot::mainDbPath(), damageDatabaseFile, Told::Damaged},
        {"a damaged indicator file",
         DataRoot::indicatorDbPath(),
         damageDatabaseFile,
         Told::Damaged},
        {"a text file", DataRoot::indicatorDbPath(), putText, Told::Damaged},
    };
    // Files of a later day's start, so the good copy is kept with the mark of the database.
    for (const QString &path : {DataRoot::mainDbPath(), DataRoot::indicatorDbPath()})
        writtenAgo(path);
    ASSERT_TRUE(BackupDB());
    const QString copies[] = {backupPath("Harvenlode1609.db"),
                              backupPath("Harvenlode-indicator1609.db")};
    const QByteArray good[] = {bytesOf(copies[0]), bytesOf(copies[1])};
    for (const Case &c : cases) {
        const QString intact = c.path + ".intact";
        ASSERT_TRUE(QFile::copy(c.path, intact));
        c.spoil(c.path);
        const QByteArray spoilt = bytesOf(c.path);
        prompts().clear();
        log.calls.clear();

        EXPECT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Ended) << c.what;
        EXPECT_FALSE(log.calls.contains("main")) << c.what;
        const QStringList texts = prompts().texts();
        if (c.told == Told::Damaged) {
            EXPECT_EQ(texts,
                      QStringList{DbFiles::damagedMessage(c.path, DbFiles::DamageTold::AtStart)})
                << c.what;
            EXPECT_TRUE(texts.value(0).contains(c.path)) << c.what;
            EXPECT_FALSE(gcnMain.isOpen() || gcnIndicator.isOpen()) << c.what;
        } else {
            // Refused as the connection opens it, before any copy: one message names the file.
            EXPECT_EQ(texts.size(), 1) << c.what << ": " << texts.join("|").toStdString();
            EXPECT_TRUE(texts.value(0).contains(c.path + "\" is not a Harvenlode database"))
                << c.what;
            EXPECT_FALSE(BackupDB()) << c.what << ": a copy asked for refuses it too";
        }
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(bytesOf(copies[i]), good[i]) << c.what << ": the start-up copy is kept";
        EXPECT_EQ(bytesOf(c.path), spoilt) << c.what << ": nothing is written into the bad file";
        EXPECT_TRUE(QDir(DataRoot::path(DataRoot::kBackupFolder)).entryList({"*.part*"}).isEmpty())
            << c.what;

        gcnMain.close();
        gcnIndicator.close();
        DbFiles::removeWithCompanions(c.path);
        ASSERT_TRUE(QFile::rename(intact, c.path));
    }
    EXPECT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
}

namespace {

// A program that ends as a crash or a kill ends it: in a process of its own, it starts, writes
// a row and ends without closing anything.
void startWriteAndCrash()
{
    const pid_t pid = fork();
    if (pid == 0) {
        HookLog child;
        if (ConnectToDB(child.hooks()) != StartupOutcome::Running)
            _exit(1);
        SetOption(OptionKey::CompanyName, "Written before the crash", false);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

void writeWithAnotherProgram(const QString &path)
{
    sqlite3 *h = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, "CREATE TABLE notes (x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
}

} // namespace

// Before its connections open a file, a start checks every page of both files, unless they are
// as the program's last clean close left them: then only a bounded part of each is read.
TEST_F(StartupTest, AStartChecksTheWholeFilesUnlessTheProgramLastClosedThemCleanly)
{
    SKIP_ON_SERVER("the database files of SQLite");
    int wholeChecksAtWindow = 0;
    log.onMainWindow = [&] {
        wholeChecksAtWindow = DbFiles::wholeChecksRun();
    };
    const auto start = [&] {
        EXPECT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
        StartupCopy::finish();
    };
    sqlite3 *reader = nullptr;
    const struct
    {
        const char *what;
        std::function<void()> end;
        int wholeChecks;
    } cases[] = {
        {"a clean close",
         [&] {
             start();
             closeDatabase();
         },
         0},
        {"a crash", startWriteAndCrash, 2},
        {"a clean close, then a write of another program",
         [&] {
             start();
             closeDatabase();
             writeWithAnotherProgram(DataRoot::indicatorDbPath());
         },
         2},
        {"a clean close while another program had a file open",
         [&] {
             start();
             ASSERT_EQ(sqlite3_open(DataRoot::mainDbPath().toUtf8().constData(), &reader),
                       SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(
                           reader, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr),
                       SQLITE_OK);
             closeDatabase();
             sqlite3_close(reader);
         },
         2},
        {"a clean close after a compaction",
         [&] {
             start();
             ASSERT_EQ(Maintenance::compactDatabase().outcome, Maintenance::Outcome::Done);
             closeDatabase();
         },
         0},
    };
    for (const auto &c : cases) {
        c.end();
        const int before = DbFiles::wholeChecksRun();
        wholeChecksAtWindow = -1;
        start();
        EXPECT_EQ(wholeChecksAtWindow - before, c.wholeChecks) << c.what;
        closeDatabase();
    }
}

// After a crash the whole check finds what the bounded one may not reach, before anything is
// written into the file; the bounded check finds a damaged page on its way.
TEST_F(StartupTest, ADamagedFileIsRefusedAfterACrash)
{
    SKIP_ON_SERVER("the database files of SQLite");
    for (const auto &[path, kind] : {std::pair{DataRoot::mainDbPath(), DbFile::Main},
                                     std::pair{DataRoot::indicatorDbPath(), DbFile::Indicator}}) {
        prompts().clear();
        log.calls.clear();
        const QString intact = path + ".intact";
        ASSERT_TRUE(QFile::copy(path, intact));
        startWriteAndCrash();
        ASSERT_FALSE(DbFiles::checkpoint(path));
        damageDatabaseFile(path);
        EXPECT_EQ(DbFiles::inspect(path, kind, DbFiles::Depth::Bounded)
                      .valueOr(DbFiles::FileState::Sound),
                  DbFiles::FileState::Damaged);
        const QByteArray damaged = bytesOf(path);

        EXPECT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Ended);
        EXPECT_EQ(prompts().texts(),
                  QStringList{DbFiles::damagedMessage(path, DbFiles::DamageTold::AtStart)});
        EXPECT_FALSE(log.calls.contains("main"));
        EXPECT_EQ(bytesOf(path), damaged) << "nothing is written into the damaged file";
        DataRootLock::release();
        DbFiles::removeWithCompanions(path);
        ASSERT_TRUE(QFile::rename(intact, path));
    }
}

namespace {

// A table of the main file over a hundred pages or so; the number of one of its pages that the
// bounded check does not read (its rows lie between the first and the second point it reads).
int pageOffTheBoundedWay()
{
    sqlite3 *h = nullptr;
    EXPECT_EQ(sqlite3_open(DataRoot::mainDbPath().toUtf8().constData(), &h), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(h,
                           "CREATE TABLE notes (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                           "SELECT i + 1 FROM n WHERE i < 4000) INSERT INTO notes SELECT "
                           "randomblob(300) FROM n",
                           nullptr,
                           nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_stmt *leaves = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(h,
                                 "SELECT pageno FROM dbstat WHERE name = 'notes' AND pagetype = "
                                 "'leaf' ORDER BY path",
                                 -1,
                                 &leaves,
                                 nullptr),
              SQLITE_OK);
    QList<int> pages;
    while (sqlite3_step(leaves) == SQLITE_ROW)
        pages << sqlite3_column_int(leaves, 0);
    sqlite3_finalize(leaves);
    sqlite3_close(h);
    EXPECT_GT(pages.size(), 64);
    return pages.value(pages.size() / 16);
}

} // namespace

// A page damaged while the program runs, off the bounded check's way, is found by the start-up
// copy's whole check; the program then does not vouch for the file as it closes, so the next
// start checks it whole and refuses it.
TEST_F(StartupTest, AFileTheStartupCopyFoundDamagedIsRefusedAtTheNextStart)
{
    SKIP_ON_SERVER("the database files of SQLite");
    const int page = pageOffTheBoundedWay();
    ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
    StartupCopy::finish();
    closeDatabase();
    // The copy is made again at the next start, after its main window.
    QFile::remove(DbFiles::startupCopyPath(DbFile::Main) + ".mark");
    log.onMainWindow = [&] {
        damagePage(DataRoot::mainDbPath(), page);
        EXPECT_EQ(DbFiles::inspect(DataRoot::mainDbPath(), DbFile::Main, DbFiles::Depth::Bounded)
                      .valueOr(DbFiles::FileState::Damaged),
                  DbFiles::FileState::Sound)
            << "the bounded check does not read that page";
    };
    ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
    StartupCopy::finish();
    closeDatabase();
    log.onMainWindow = {};
    log.calls.clear();
    prompts().clear();

    EXPECT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Ended);
    EXPECT_EQ(
        prompts().texts(),
        QStringList{DbFiles::damagedMessage(DataRoot::mainDbPath(), DbFiles::DamageTold::AtStart)});
    EXPECT_FALSE(log.calls.contains("main"));
}

namespace {

const QString kMainCopy = QStringLiteral("Harvenlode1609.db");
const QString kIndicatorCopy = QStringLiteral("Harvenlode-indicator1609.db");

QList<ino_t> copyInodes()
{
    return {inodeOf(backupPath(kMainCopy)), inodeOf(backupPath(kIndicatorCopy))};
}

QString markPath()
{
    return backupPath(kMainCopy + ".mark");
}

// The live files as a later day's start finds them (a file written in the last seconds gives no
// mark); nothing to do on a server.
void liveFilesWrittenAgo()
{
    if (testsOnServer())
        return;
    for (const QString &path : {DataRoot::mainDbPath(), DataRoot::indicatorDbPath()})
        writtenAgo(path, 1800);
}

// Holds the start-up copy running in the background at its `step`-th step (with the main file
// open from the second on) until it is asked to stop, as a copy of a large database would still
// be running; the screens' thread goes by.
void holdBackgroundCopyAt(int step)
{
    auto steps = std::make_shared<std::atomic_int>(0);
    DbFiles::setFileStepHook([steps, step] {
        if (QThread::currentThread() == qApp->thread() || ++*steps != step)
            return;
        while (!WorkTick::stopRequested())
            QThread::msleep(1);
    });
}

QStringList temporariesInBackup()
{
    return QDir(DataRoot::path(DataRoot::kBackupFolder))
        .entryList({"*.part", "*.copy", "*.new"}, QDir::Files);
}

// The schema step before the last one of the test's engine (the numbers may skip one).
int stepBeforeTheLast()
{
    const QList<Schema::Step> steps =
        testsOnServer() ? Schema::serverSteps() : Schema::steps(DbFile::Main);
    return steps.at(steps.size() - 2).version;
}

// The main file made anew one schema step behind this program, as an earlier release left it.
void mainFileOneStepBehind()
{
    const QString made = DataRoot::mainDbPath() + ".behind";
    {
        Sql::File file;
        ASSERT_TRUE(file.open(made, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).ok());
        ASSERT_TRUE(
            Sql::runScript(
                file.handle(),
                QString("PRAGMA application_id = %1").arg(Schema::applicationId(DbFile::Main)))
                .ok());
        ASSERT_TRUE(Schema::migrate(file.handle(), DbFile::Main, stepBeforeTheLast()).ok());
        ASSERT_TRUE(Sql::runScript(file.handle(), "PRAGMA journal_mode = WAL").ok());
    }
    DbFiles::removeWithCompanions(DataRoot::mainDbPath());
    ASSERT_TRUE(QFile::rename(made, DataRoot::mainDbPath()));
}

// A server database of this program one schema step behind, named in the settings file.
void serverDatabaseOneStepBehind(const DatabaseSettings &behind)
{
    {
        const PrivateConnection connection(QStringLiteral("QPSQL"),
                                           QStringLiteral("oneStepBehind"));
        ASSERT_TRUE(Sql::openServer(connection.db(), behind).ok());
        for (const Schema::Step &step : Schema::serverSteps()) {
            if (step.version >= Schema::latestServerVersion())
                break;
            const QString script = QString("%1\nUPDATE tblSchemaInfo SET SchemaVersion = %2;")
                                       .arg(step.sql)
                                       .arg(step.version);
            PGresult *r = PQexec(Sql::serverHandle(connection.db()), script.toUtf8().constData());
            const ExecStatusType status = PQresultStatus(r);
            PQclear(r);
            ASSERT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
                << step.name.toStdString();
        }
    }
    ASSERT_TRUE(writeDatabaseSettings(behind));
}

int schemaVersionNow()
{
    const QString sql =
        testsOnServer() ? "SELECT SchemaVersion FROM tblSchemaInfo" : "PRAGMA main.user_version";
    return Sql::selectValue(gcnMain.db(), sql).value().toInt();
}

// Writes a change script as a release ships it, with one row of a version after the rows of the
// script set-up places.
void changeScriptWith(const QString &statement)
{
    Sql::File script;
    ASSERT_TRUE(
        script.open(DataRoot::changeScriptPath(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).ok());
    ASSERT_TRUE(Sql::runScript(script.handle(), Schema::changesTableSql()).ok());
    auto insert = Sql::Statement::prepare(
        script.handle(),
        "INSERT INTO tblChanges (Id, DBversion, squence, DbQuery) VALUES (3, 2, 1, ?)");
    ASSERT_TRUE(insert.ok() && insert.value().run({statement}).ok());
}

// Starts as the program does, after a change; the copies' inodes as the main window shows.
QList<ino_t> startNotingTheCopiesAtMainWindow(HookLog &log, ScriptedPrompter &prompts)
{
    liveFilesWrittenAgo();
    QList<ino_t> atMainWindow;
    log.onMainWindow = [&] {
        atMainWindow = copyInodes();
    };
    log.notes.clear();
    prompts.clear();
    EXPECT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
    log.onMainWindow = {};
    return atMainWindow;
}

} // namespace

// After a change the main window comes first: the copy is made on a thread of its own while
// the program goes on, the status line says so, and the copy and its mark are there once it
// ended, told through the event loop.
TEST_F(StartupTest, AfterAChangeTheMainWindowShowsBeforeTheStartupCopyIsMade)
{
    ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
    StartupCopy::finish();
    const QList<ino_t> before = copyInodes();
    ASSERT_FALSE(before.contains(0));
    SetOption(OptionKey::CompanyName, "Changed since the copy", false);
    closeDatabase();

    EXPECT_EQ(startNotingTheCopiesAtMainWindow(log, prompts()), before)
        << "nothing is copied before the main window shows";
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.notes.size() == 2; }, 60000))
        << log.notes.join("|").toStdString();
    EXPECT_EQ(log.notes[0],
              QString("Copying the database into \"%1\"...")
                  .arg(QDir::toNativeSeparators(DataRoot::path(DataRoot::kBackupFolder))));
    EXPECT_EQ(log.notes[1], "") << "the status line is cleared once the copy ended";
    const QList<ino_t> after = copyInodes();
    EXPECT_NE(after[0], before[0]);
    EXPECT_NE(after[1], before[1]);
    EXPECT_EQ(companyNameIn(backupPath(kIndicatorCopy)), "Changed since the copy");
    EXPECT_EQ(DbFiles::inspect(backupPath(kMainCopy), DbFile::Main).valueOr({}),
              DbFiles::FileState::Sound);
    EXPECT_TRUE(QFileInfo::exists(markPath()));
    EXPECT_TRUE(temporariesInBackup().isEmpty());
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
    closeDatabase();

    // The mark was kept with the copies: a start after no change keeps them. (On a server the
    // mark counts every database's transactions, which other test programs write meanwhile.)
    QList<ino_t> found = after;
    bool kept = false;
    for (int attempt = 0; !kept && attempt < (testsOnServer() ? 5 : 1); ++attempt) {
        ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
        StartupCopy::finish();
        kept = copyInodes() == found;
        found = copyInodes();
        closeDatabase();
    }
    EXPECT_TRUE(kept);
}

// A start that brings the database up to date copies it first, before the update and the main
// window, as the way back should the update go wrong.
TEST_F(StartupTest, AStartThatUpdatesTheDatabaseCopiesItBeforeTheUpdate)
{
    struct Case
    {
        const char *what;
        std::function<void()> pend;
        std::function<void()> check; // after the start
    };
    const QString copy = backupPath(kMainCopy);
    const Case cases[] = {
        {"a change script waiting",
         [] { changeScriptWith("INSERT INTO tblSupplier (SupplierID, Name) VALUES (90, 'New')"); },
         [&] {
             EXPECT_EQ(Sql::selectValue(gcnMain.db(), "SELECT Name FROM tblSupplier").value(),
                       "New");
             EXPECT_EQ(fileValue(copy, "SELECT count(*) FROM tblSupplier").toInt(), 0)
                 << "the copy holds the database as it was before the update";
             EXPECT_EQ(companyNameIn(backupPath(kIndicatorCopy)), "a change script waiting")
                 << "and as it was changed before";
         }},
        {"a schema step behind",
         [this] {
             if (testsOnServer())
                 serverDatabaseOneStepBehind(newServerDatabase());
             else
                 mainFileOneStepBehind();
         },
         [&] {
             if (!testsOnServer()) {
                 EXPECT_LT(fileValue(copy, "PRAGMA user_version").toInt(),
                           Schema::latestVersion(DbFile::Main))
                     << "the copy holds the database as it was before the update";
             }
         }},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running) << c.what;
        StartupCopy::finish();
        SetOption(OptionKey::CompanyName, c.what, false);
        const QList<ino_t> before = copyInodes();
        closeDatabase();
        c.pend();

        const QList<ino_t> atMainWindow = startNotingTheCopiesAtMainWindow(log, prompts());
        EXPECT_NE(atMainWindow[0], before[0]) << c.what << ": copied before the main window";
        EXPECT_NE(atMainWindow[1], before[1]) << c.what;
        EXPECT_TRUE(log.notes.isEmpty()) << c.what << ": nothing left for the background";
        EXPECT_FALSE(gblnDBUpdateFailed) << c.what;
        EXPECT_EQ(schemaVersionNow(),
                  testsOnServer() ? Schema::latestServerVersion()
                                  : Schema::latestVersion(DbFile::Main))
            << c.what;
        EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
        c.check();
        closeDatabase();
    }
}

// Closing the program while the copy still runs breaks it off at once: the earlier copies stay
// as they were, no mark claims the unfinished copy, nothing is told, and the next start copies
// again.
TEST_F(StartupTest, ClosingWhileTheStartupCopyRunsBreaksItOffAndKeepsTheEarlierCopies)
{
    SKIP_ON_SERVER("a server copy is held by no step of its own before it replaces the copies; "
                   "it breaks off between rows (bench_server)");
    ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
    StartupCopy::finish();
    const QByteArray earlier[] = {bytesOf(backupPath(kMainCopy)),
                                  bytesOf(backupPath(kIndicatorCopy))};
    SetOption(OptionKey::CompanyName, "Changed since the copy", false);
    closeDatabase();
    liveFilesWrittenAgo();
    holdBackgroundCopyAt(2);
    log.notes.clear();
    prompts().clear();
    ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
    ASSERT_EQ(log.notes.size(), 1) << "the copy runs";

    closeDatabase();
    EXPECT_EQ(log.notes.size(), 2);
    EXPECT_EQ(bytesOf(backupPath(kMainCopy)), earlier[0]);
    EXPECT_EQ(bytesOf(backupPath(kIndicatorCopy)), earlier[1]);
    EXPECT_FALSE(QFileInfo::exists(markPath()));
    EXPECT_TRUE(temporariesInBackup().isEmpty()) << temporariesInBackup().join(",").toStdString();
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();

    DbFiles::setFileStepHook({});
    ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
    StartupCopy::finish();
    EXPECT_EQ(companyNameIn(backupPath(kIndicatorCopy)), "Changed since the copy");
    EXPECT_TRUE(QFileInfo::exists(markPath()));
    closeDatabase();
}

// Compaction replaces the files the copy reads: it stops the copy first instead of finding the
// database in use.
TEST_F(StartupTest, CompactionWhileTheStartupCopyRunsStopsItFirst)
{
    SKIP_ON_SERVER("the files of SQLite; a server copy holds its session only while it reads");
    ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
    StartupCopy::finish();
    const QByteArray earlier = bytesOf(backupPath(kMainCopy));
    SetOption(OptionKey::CompanyName, "Changed since the copy", false);
    closeDatabase();
    liveFilesWrittenAgo();
    holdBackgroundCopyAt(2);
    ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);

    EXPECT_EQ(Maintenance::compactDatabase().outcome, Maintenance::Outcome::Done);
    EXPECT_EQ(bytesOf(backupPath(kMainCopy)), earlier);
    EXPECT_FALSE(QFileInfo::exists(markPath()));
    DbFiles::setFileStepHook({});
    closeDatabase();
}

// A copy that fails in the background is told as a start told it, on the screens' thread once
// the main window shows; no mark is kept.
namespace {

// The next start-up copy made in the background fails: its folder goes while it runs.
void failTheBackgroundCopy()
{
    auto gone = std::make_shared<std::atomic_bool>(false);
    DbFiles::setFileStepHook([gone] {
        if (QThread::currentThread() != qApp->thread() && !gone->exchange(true))
            QDir(DataRoot::path(DataRoot::kBackupFolder)).removeRecursively();
    });
}

} // namespace

TEST_F(StartupTest, AFailureOfTheBackgroundCopyIsToldAsAtStart)
{
    ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
    StartupCopy::finish();
    SetOption(OptionKey::CompanyName, "Changed since the copy", false);
    closeDatabase();
    liveFilesWrittenAgo();
    failTheBackgroundCopy();
    log.notes.clear();
    prompts().clear();
    ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.notes.size() == 2; }, 60000));
    DbFiles::setFileStepHook({});
    const QStringList texts = prompts().texts();
    ASSERT_EQ(texts.size(), 2) << texts.join("|").toStdString();
    EXPECT_TRUE(texts[0].startsWith("Main Functions (BackupDB) 75 Path/File access error"))
        << texts[0].toStdString();
    EXPECT_TRUE(
        texts[0].contains(testsOnServer() ? "\nCopying the server database to \"" : "\nCopying \""))
        << texts[0].toStdString();
    EXPECT_EQ(texts[1], StartupCopy::failedMessage());
    EXPECT_FALSE(QFileInfo::exists(markPath()));
    EXPECT_TRUE(gcnMain.isOpen()) << "the program goes on";
    closeDatabase();
}

// The copy a start makes before an update is the way back should the update go wrong: when it
// cannot be made (here the backup folder is a file), the update waits and the start says why;
// the database stays as it was and File > Update Database is offered.
TEST_F(StartupTest, WhenTheCopyBeforeAnUpdateFailsTheUpdateWaitsAndSaysWhy)
{
    ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
    StartupCopy::finish();
    closeDatabase();
    if (testsOnServer())
        ASSERT_NO_FATAL_FAILURE(serverDatabaseOneStepBehind(newServerDatabase()));
    else
        ASSERT_NO_FATAL_FAILURE(mainFileOneStepBehind());
    const QString folder = DataRoot::path(DataRoot::kBackupFolder);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    {
        QFile inTheWay(folder);
        ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    }
    liveFilesWrittenAgo();
    prompts().clear();

    ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
    const QStringList texts = prompts().texts();
    ASSERT_EQ(texts.size(), 2) << texts.join("|").toStdString();
    EXPECT_TRUE(texts[0].startsWith("Main Functions (BackupDB) ")) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].startsWith("The database was not updated to this release"))
        << texts[1].toStdString();
    EXPECT_TRUE(texts[1].contains(QDir::toNativeSeparators(folder))) << texts[1].toStdString();
    EXPECT_EQ(schemaVersionNow(), stepBeforeTheLast());
    EXPECT_TRUE(gblnDBUpdateFailed);
    closeDatabase();
}

// A damaged page off the bounded check's ways, found by the copy a start makes before an update:
// the start ends as for a file its own check refuses, and the update does not run.
TEST_F(StartupTest, AFileTheCopyBeforeAnUpdateFindsDamagedEndsTheStart)
{
    SKIP_ON_SERVER("the database files of SQLite");
    const int page = pageOffTheBoundedWay();
    ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
    StartupCopy::finish();
    closeDatabase();
    ASSERT_NO_FATAL_FAILURE(
        changeScriptWith("INSERT INTO tblSupplier (SupplierID, Name) VALUES (90, 'New')"));
    const QString main = DataRoot::mainDbPath();
    damagePage(main, page);
    // As a clean close leaves them, damage and all.
    FileMarks::keepCleanClose();
    ASSERT_TRUE(QFileInfo::exists(FileMarks::cleanClosePath()));
    log.calls.clear();
    prompts().clear();

    EXPECT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Ended);
    EXPECT_EQ(prompts().texts(),
              QStringList{DbFiles::damagedMessage(main, DbFiles::DamageTold::AtStart)})
        << prompts().texts().join("|").toStdString();
    EXPECT_FALSE(log.calls.contains("main"));
    EXPECT_FALSE(gcnMain.isOpen() || gcnIndicator.isOpen());
    EXPECT_EQ(fileValue(main, "SELECT count(*) FROM tblSupplier").toInt(), 0) << "not updated";
}

// A failure of the background copy is told once the screens' other work is over, never in its
// midst: a busy window lets the copy's outcome in at its ticks, and a message shown during a write
// would hold every other workstation's writes while it waits for the user.
TEST_F(StartupTest, AFailureOfTheBackgroundCopyIsToldOnceOtherWorkIsOver)
{
    struct Case
    {
        const char *what;
        std::function<void(const std::function<void()> &meanwhile)> work;
    };
    const Case cases[] = {
        {"long work, painting at its ticks",
         [](const std::function<void()> &meanwhile) {
             const WorkTick::Scope busy(
                 [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
             meanwhile();
         }},
        {"a write",
         [](const std::function<void()> &meanwhile) {
             TransactionScope write;
             meanwhile();
             EXPECT_TRUE(write.commit().ok());
         }},
    };
    for (const Case &c : cases) {
        QDir().mkpath(DataRoot::path(DataRoot::kBackupFolder));
        ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running) << c.what;
        StartupCopy::finish();
        SetOption(OptionKey::CompanyName, c.what, false);
        closeDatabase();
        liveFilesWrittenAgo();
        failTheBackgroundCopy();
        log.notes.clear();
        prompts().clear();
        ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running) << c.what;
        c.work([&] {
            EXPECT_TRUE(QTest::qWaitFor([&] { return log.notes.size() == 2; }, 60000))
                << c.what << ": the copy ended while the work ran";
            EXPECT_TRUE(prompts().texts().isEmpty())
                << c.what << ": " << prompts().texts().join("|").toStdString();
        });
        const QStringList texts = prompts().texts();
        ASSERT_EQ(texts.size(), 2) << c.what << ": told once the work is over";
        EXPECT_TRUE(texts[0].startsWith("Main Functions (BackupDB) 75 ")) << texts[0].toStdString();
        EXPECT_EQ(texts[1], StartupCopy::failedMessage());
        DbFiles::setFileStepHook({});
        closeDatabase();
    }
}

// The first start of a release finds no copy of this version. It copies before the main window
// only when it is going to update the database (the copy is then the way back); otherwise the
// copy of every row is made behind the window, as after a day's work, so that a large database
// does not keep the window away. The change script set-up places at every run, on a new database
// and again on one that holds its rows, updates nothing.
TEST_F(StartupTest, TheFirstStartOfAReleaseCopiesBeforeTheMainWindowOnlyToUpdate)
{
    struct Case
    {
        const char *what;
        std::function<void()> release; // what the release brings besides its version
        bool beforeMainWindow;
    };
    const auto placeTheChangeScript = [] {
        EXPECT_EQ(installChangeScript(), "");
    };
    const Case cases[] = {
        {"nothing to update", [] {}, false},
        {"the change script set-up places", placeTheChangeScript, false},
        {"the change script set-up places, its rows received", placeTheChangeScript, false},
        {"a change script",
         [] { changeScriptWith("INSERT INTO tblSupplier (SupplierID, Name) VALUES (90, 'New')"); },
         true},
    };
    ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
    StartupCopy::finish();
    closeDatabase();
    int release = 0;
    for (const Case &c : cases) {
        SetRegistryValue("VERSION", QString("1.7.0.%1").arg(++release));
        c.release();
        const QStringList copies = {DbFiles::startupCopyPath(DbFile::Main),
                                    DbFiles::startupCopyPath(DbFile::Indicator)};
        const auto copied = [&] {
            return QFileInfo::exists(copies[0]) && QFileInfo::exists(copies[1]);
        };
        ASSERT_FALSE(copied()) << c.what;
        bool copiedAtMainWindow = false;
        log.onMainWindow = [&] {
            copiedAtMainWindow = copied();
        };
        log.notes.clear();
        prompts().clear();
        ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running) << c.what;
        log.onMainWindow = {};
        EXPECT_EQ(copiedAtMainWindow, c.beforeMainWindow) << c.what;
        EXPECT_FALSE(QFileInfo::exists(DataRoot::changeScriptPath())) << c.what << ": updated";
        EXPECT_EQ(log.notes.size(), c.beforeMainWindow ? 0 : 1)
            << c.what << ": the status line tells of a copy behind the window";
        StartupCopy::finish();
        EXPECT_TRUE(copied()) << c.what;
        EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
        closeDatabase();
    }
}

// A start that ends after the main window showed (the per-user folder cannot be made, and the
// user answers Cancel) ends as the program ends: the copy begun behind the window is stopped and
// the connections closed, nothing is left running on.
TEST_F(StartupTest, AStartEndedAfterTheMainWindowStopsItsStartupCopy)
{
    ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
    StartupCopy::finish();
    SetOption(OptionKey::CompanyName, "Changed since the copy", false);
    closeDatabase();
    liveFilesWrittenAgo();
    const QString userFolder = DataRoot::perUserFolder();
    QDir(userFolder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(userFolder).absolutePath()));
    QFile blocking(userFolder);
    ASSERT_TRUE(blocking.open(QIODevice::WriteOnly)) << "a file where the folder belongs";
    blocking.close();
    prompts().queueAnswer(Prompter::Answer::Cancel);
    log.calls.clear();
    log.notes.clear();

    EXPECT_EQ(Main(log.hooks()), StartupOutcome::Ended);
    EXPECT_TRUE(log.calls.contains("main"));
    EXPECT_EQ(log.notes.size(), 2)
        << "the copy ended with the start: " << log.notes.join("|").toStdString();
    EXPECT_FALSE(gcnMain.isOpen() || gcnIndicator.isOpen());
}

// The background copy of a server reads the database it planned, through the settings taken as
// it was planned; where the screens' connection is meanwhile is none of its business.
TEST_F(StartupTest, TheServerCopyReadsTheDatabaseItPlanned)
{
    if (!testsOnServer())
        GTEST_SKIP() << "PostgreSQL only: SQLite's copy reads the files";
    ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
    StartupCopy::finish();
    SetOption(OptionKey::CompanyName, "The planned database", false);
    const StartupCopy::Plan plan = StartupCopy::plan(Engine::PostgreSQL);
    ASSERT_TRUE(plan.needed);
    (void)gcnMain.open(newServerDatabase()); // the screens' connection elsewhere

    EXPECT_TRUE(StartupCopy::makeNow(plan));
    EXPECT_EQ(companyNameIn(backupPath(kIndicatorCopy)), "The planned database");
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
}

TEST_F(StartupTest, TheInstallationIdIsMadeOnlyWhenMissing)
{
    EXPECT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
    const QString made = GetRegistryValue("GUID");
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}$").match(made).hasMatch()) << made.toStdString();
    gcnMain.close();
    gcnIndicator.close();
    EXPECT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
    EXPECT_EQ(GetRegistryValue("GUID"), made);
}

TEST_F(StartupTest, LogInRunsWhenSwitchedOnAndAFailedLogInEndsTheProgram)
{
    ASSERT_TRUE(open(gcnIndicator).ok());
    SetOption(OptionKey::SecurityOnOff, "1", false);
    gcnIndicator.close();
    log.loginSucceeds = false;
    EXPECT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Ended);
    EXPECT_EQ(log.calls, (QStringList{"instance", "login"}));
}

// Log-in is off only when its switch reads "0"; a damaged option store must not open the
// program to everybody with every right.
TEST_F(StartupTest, ASwitchThatCannotBeReadAsksForALogIn)
{
    const auto onIndicator = [](const char *sql) {
        ASSERT_TRUE(open(gcnIndicator).ok());
        ASSERT_TRUE(Sql::execute(gcnIndicator.db(), sql).ok()) << sql;
        gcnIndicator.close();
    };
    struct Case
    {
        const char *damage;
        bool reported;
    };
    const Case cases[] = {
        {"DELETE FROM tblSysOption WHERE SysOption = 'SECURITYONOFF'", false},
        {"INSERT INTO tblSysOption (SysOption, itemValue) VALUES ('SECURITYONOFF', NULL)", false},
        {"ALTER TABLE tblSysOption RENAME TO tblSysOptionGone", true}};
    for (const Case &c : cases) {
        onIndicator(c.damage);
        log.calls.clear();
        log.loginSucceeds = false;
        EXPECT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Ended) << c.damage;
        EXPECT_EQ(log.calls, (QStringList{"instance", "login"})) << c.damage;
        EXPECT_EQ(!errors().isEmpty(), c.reported) << c.damage;
        gcnMain.close();
        gcnIndicator.close();
    }
}

TEST_F(StartupTest, RightsThatCannotBeReadAreNone)
{
    gUserRights.setAll(true);
    gstrUserName = "clerk";
    SetUserRole(); // no connection is open
    for (int i = 0; i < kUserRightCount; ++i)
        EXPECT_FALSE(gUserRights.flag(i)) << userRightCatalogue()[i].column;
    gstrUserName.clear();
}

TEST_F(StartupTest, RightsComeFromTheLoggedInUsersRow)
{
    ASSERT_TRUE(open(gcnMain).ok());
    ASSERT_TRUE(Sql::execute(gcnMain.db(),
                             "INSERT INTO tblUser (UserName, EqAdd, EqDel, InvReport) VALUES "
                             "('clerk', '1', '0', NULL)")
                    .ok());
    gstrUserName = "clerk";
    SetUserRole();
    EXPECT_TRUE(gUserRights.EqAdd);
    EXPECT_FALSE(gUserRights.EqDel);
    EXPECT_FALSE(gUserRights.InvReport);
    EXPECT_FALSE(gUserRights.EqMod);
}

TEST(StartupFacts, GuidIsThirtyTwoUpperCaseHexDigits)
{
    const QString a = GetGUID();
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}$").match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, GetGUID());
}

TEST(StartupFacts, WindowsNamesFromPlatformAndVersion)
{
    struct Case
    {
        qint32 platform, major, minor;
        const char *name;
        const char *number;
    };
    const Case cases[] = {{0, 3, 1, "Win32s", "3.1"},
                          {1, 4, 0, "Windows 95", "4.0"},
                          {1, 4, 90, "Windows ME", "4.90"},
                          {1, 4, 10, "Windows 98", "4.10"},
                          {2, 4, 0, "Windows NT", "4.0"},
                          {2, 5, 0, "Windows 2000", "5.0"},
                          {2, 5, 1, "Windows XP", "5.1"},
                          {2, 6, 1, "Windows NT", "6.1"},
                          {3, 6, 1, "Debian GNU/Linux 12", "6.1"}};
    for (const Case &c : cases) {
        WindowsVersion v;
        SystemVersionFacts f{true,
                             c.platform,
                             c.major,
                             c.minor,
                             0x1234ABCD,
                             QString("SP2") + QChar(0) + "junk",
                             "Debian GNU/Linux 12"};
        GetWindowsVersion(v, f);
        EXPECT_EQ(v.WindowVersion, c.name);
        EXPECT_EQ(v.WinVersionNO, c.number);
        EXPECT_EQ(v.BuildNo, QString::number(0xABCD));
        EXPECT_EQ(v.ServicePack, "SP2");
    }
    WindowsVersion untouched;
    untouched.WindowVersion = "kept";
    GetWindowsVersion(untouched, SystemVersionFacts{});
    EXPECT_EQ(untouched.WindowVersion, "kept");
}

namespace {

int suppliers()
{
    return Sql::selectValue(gcnMain.db(), "SELECT count(*) FROM tblSupplier").valueOr(-1).toInt();
}

bool addSupplier(int id)
{
    return Sql::execute(
               gcnMain.db(), "INSERT INTO tblSupplier (SupplierID, Name) VALUES (?, 'S')", {id})
        .ok();
}

// Dates a file's last write at `when`.
void madeAt(const QString &path, const QDateTime &when)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Overwrites the first bytes of the file's header: SQLite no longer takes it for a database.
void damageHeader(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_EQ(f.write(QByteArray(16, '\xFF')), 16);
}

// When a copy was made as the way back names it, to the second.
QString madeText(const QDateTime &made)
{
    return made.toString(QStringLiteral("MM/dd/yyyy hh:mm:ss AP"));
}

// Every file a message names in quotes.
QStringList quotedPaths(const QString &text)
{
    QStringList paths;
    const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
    for (auto it = quoted.globalMatch(text); it.hasNext();)
        paths << it.next().captured(1);
    return paths;
}

} // namespace

// A main file damaged (a page, or its header) while the program holds it (found by a check of
// Make a BackUp) or found so by a start that refuses it, with and without start-up copies, and at
// the first start of a new release: the message names only files that exist, each with when it was
// made, the newer first (here the office's own backup); the office's backup comes back with every
// row of it through Restore a BackUp (while open) or harvenlode-setup (after the refused start),
// and the damaged files are kept aside as they were.
TEST_F(StartupTest, ADamagedDatabaseGetsTheOfficesOwnBackupBack)
{
    SKIP_ON_SERVER("damages the database files of SQLite");
    enum class Found { WhileOpen, AtAStart };
    const struct
    {
        const char *what;
        Found found;
        bool startupCopies;
        const char *release; // installed at the start that finds the damage
        void (*damage)(const QString &) = damageDatabaseFile;
    } cases[] = {
        {"found while open, with start-up copies", Found::WhileOpen, true, "1.6.0.9"},
        {"found while open, the copies' folder empty", Found::WhileOpen, false, "1.6.0.9"},
        {"found at a start, with start-up copies", Found::AtAStart, true, "1.6.0.9"},
        {"found at a start, the copies' folder empty", Found::AtAStart, false, "1.6.0.9"},
        {"found at the first start of a new release", Found::AtAStart, true, "1.7.0.0"},
        {"its header damaged, found at a start", Found::AtAStart, true, "1.7.0.0", damageHeader},
    };
    const QString folder = root() + "/office-backups";
    QDir().mkpath(folder);
    const QString main = DataRoot::mainDbPath();
    int day = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QDateTime now(QDate(2026, 3, 2 + day++), QTime(17, 0));
        Clock::set([now] { return now; });
        prompts().clear();
        ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
        StartupCopy::finish();
        // Named by the release installed at this start.
        const QString copies[] = {DbFiles::startupCopyPath(DbFile::Main),
                                  DbFiles::startupCopyPath(DbFile::Indicator)};
        for (const QString &copy : copies) {
            if (c.startupCopies)
                madeAt(copy, now.addSecs(-8 * 3600));
            else
                ASSERT_TRUE(QFile::remove(copy));
        }
        // The office's day: rows, its own backup, then a row the damage will cost.
        const int rows = suppliers() + 3;
        for (int id = rows - 2; id <= rows; ++id)
            ASSERT_TRUE(addSupplier(id + 1000 * day));
        const QString backup = folder + QString("/office-%1").arg(day);
        ASSERT_EQ(Maintenance::backupDatabase(backup).outcome, Maintenance::Outcome::Done);
        madeAt(backup, now.addSecs(-3600));
        ASSERT_TRUE(addSupplier(999 + 1000 * day));

        Maintenance::Report restored;
        if (c.found == Found::WhileOpen) {
            ASSERT_FALSE(DbFiles::checkpoint(main));
            c.damage(main);
            const QByteArray damaged = bytesOf(main);
            const Maintenance::Report refused = Maintenance::backupDatabase(folder + "/later");
            ASSERT_EQ(refused.outcome, Maintenance::Outcome::Damaged);
            const QString told = refused.failure.description;
            EXPECT_EQ(told, DbFiles::damagedMessage(main));
            EXPECT_TRUE(told.contains("Harvenlode stays open, but it saves nothing more"));
            EXPECT_TRUE(told.contains("File > Restore a BackUp")) << told.toStdString();
            for (const QString &named : quotedPaths(told))
                EXPECT_TRUE(QFileInfo::exists(named)) << named.toStdString();
            EXPECT_TRUE(told.contains('"' + backup + "\", made on " + madeText(now.addSecs(-3600))))
                << told.toStdString();
            EXPECT_EQ(told.contains(copies[0]), c.startupCopies) << told.toStdString();
            if (c.startupCopies) {
                EXPECT_TRUE(told.contains(madeText(now.addSecs(-8 * 3600))));
                EXPECT_LT(told.indexOf(backup), told.indexOf(copies[0])) << "the newer first";
            }
            restored = Maintenance::restoreDatabase(backup);
            ASSERT_EQ(restored.outcome, Maintenance::Outcome::Done)
                << restored.failure.description.toStdString();
            (void)UpdateDatabase(true);
            EXPECT_EQ(bytesOf(restored.damagedFilesKept + "/Harvenlode.db"), damaged);
        } else {
            closeDatabase();
            c.damage(main);
            const QByteArray damaged = bytesOf(main);
            SetRegistryValue("VERSION", c.release);
            prompts().clear();
            ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Ended);
            const QString told = prompts().texts().value(0);
            EXPECT_EQ(prompts().texts(),
                      QStringList{DbFiles::damagedMessage(main, DbFiles::DamageTold::AtStart)});
            for (const QString &named : quotedPaths(told))
                EXPECT_TRUE(QFileInfo::exists(named)) << named.toStdString();
            EXPECT_TRUE(told.contains(DbFiles::restoreCommand(backup))) << told.toStdString();
            EXPECT_EQ(told.contains(copies[0]), c.startupCopies) << told.toStdString();
            QString done;
            ASSERT_EQ(restoreBackupInstallation(backup, &done), "");
            const QString kept = DbFiles::damagedFilesFolder(now);
            EXPECT_TRUE(done.contains(kept)) << done.toStdString();
            EXPECT_EQ(bytesOf(kept + "/Harvenlode.db"), damaged);
            prompts().clear();
            ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running)
                << prompts().texts().join("|").toStdString();
            StartupCopy::finish();
            EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
        }
        EXPECT_EQ(suppliers(), rows) << "every row of the backup, none after it";
        EXPECT_TRUE(addSupplier(5000 + day)) << "the restored database saves";
        ASSERT_TRUE(
            Sql::execute(gcnMain.db(), "DELETE FROM tblSupplier WHERE SupplierID = ?", {5000 + day})
                .ok());
        closeDatabase();
        EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join("|").toStdString();
    }
}

namespace {

// The first way back a damaged file's message names: the backup file, or the two start-up copies.
QStringList firstWayBack(const QString &told)
{
    const QString line = told.section(QStringLiteral("\n- "), 1, 1);
    const QStringList named = quotedPaths(line);
    return line.startsWith(QLatin1String("The backup")) ? named.mid(0, 1) : named.mid(0, 2);
}

} // namespace

// The copies' folder holds files newer than the office's last backup that would not restore: a
// file that is no database and a damaged copy under a compaction copy's name, and a damaged pair
// of start-up copies of another release. The message at the start that refuses the damaged file
// names none of them, names the office's last backup and the sound start-up copies, each made to
// the second (here within one minute), and the first way it names brings the database back, be
// it the backup or the start-up copies.
TEST_F(StartupTest, ADamagedFileNamesOnlyCopiesThatRestoreTheNewestFirst)
{
    SKIP_ON_SERVER("damages the database files of SQLite");
    const struct
    {
        const char *what;
        int backupAgo; // seconds before the damage
        int copiesAgo; // the sound start-up copies
    } cases[] = {
        {"the office's backup newest", 3 * 3600, 3 * 3600 + 20},
        {"the start-up copies newest", 3 * 3600 + 20, 3 * 3600},
    };
    const QString folder = root() + "/office-backups";
    QDir().mkpath(folder);
    const QString main = DataRoot::mainDbPath();
    const QString backupFolder = DataRoot::path(DataRoot::kBackupFolder);
    int day = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QDateTime now(QDate(2026, 12, 16 + day++), QTime(1, 21, 30));
        Clock::set([now] { return now; });
        ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
        StartupCopy::finish();
        const int rows = suppliers() + 1;
        ASSERT_TRUE(addSupplier(100 * day));
        const QString backup = folder + QString("/office-%1").arg(day);
        ASSERT_EQ(Maintenance::backupDatabase(backup).outcome, Maintenance::Outcome::Done);
        closeDatabase();
        const QString copies[] = {DbFiles::startupCopyPath(DbFile::Main),
                                  DbFiles::startupCopyPath(DbFile::Indicator)};
        // Start-up copies of the files as the backup holds them.
        ASSERT_TRUE(QFile::remove(copies[0]) && QFile::remove(copies[1]));
        ASSERT_TRUE(QFile::copy(main, copies[0]) &&
                    QFile::copy(DataRoot::indicatorDbPath(), copies[1]));
        madeAt(backup, now.addSecs(-c.backupAgo));
        for (const QString &copy : copies)
            madeAt(copy, now.addSecs(-c.copiesAgo));

        // Newer than both, and none would restore.
        const QString foreign = backupFolder + "/Backup_12_15_2026.db";
        const QString damagedCopy = backupFolder + "/Backup_12_14_2026.db";
        const QString otherRelease[] = {backupFolder + "/Harvenlode2000.db",
                                        backupFolder + "/Harvenlode-indicator2000.db"};
        {
            QFile letter(foreign);
            ASSERT_TRUE(letter.open(QIODevice::WriteOnly));
            letter.write(QByteArray("Not a database.\n").repeated(400));
        }
        ASSERT_TRUE(QFile::copy(backup, damagedCopy));
        ASSERT_NO_FATAL_FAILURE(damageDatabaseFile(damagedCopy));
        ASSERT_TRUE(QFile::copy(copies[0], otherRelease[0]) &&
                    QFile::copy(copies[1], otherRelease[1]));
        ASSERT_NO_FATAL_FAILURE(damageDatabaseFile(otherRelease[0]));
        for (const QString &newer : {foreign, damagedCopy, otherRelease[0], otherRelease[1]})
            madeAt(newer, now.addSecs(-600));

        ASSERT_NO_FATAL_FAILURE(damageDatabaseFile(main));
        prompts().clear();
        ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Ended);
        const QString told = prompts().texts().value(0);
        EXPECT_EQ(prompts().texts(),
                  QStringList{DbFiles::damagedMessage(main, DbFiles::DamageTold::AtStart)});
        for (const QString &unsound : {foreign, damagedCopy, otherRelease[0]})
            EXPECT_FALSE(told.contains(unsound)) << told.toStdString();
        EXPECT_TRUE(told.contains(DbFiles::restoreCommand(backup))) << told.toStdString();
        EXPECT_TRUE(told.contains(copies[0])) << told.toStdString();
        EXPECT_TRUE(told.contains(madeText(now.addSecs(-c.backupAgo))) &&
                    told.contains(madeText(now.addSecs(-c.copiesAgo))))
            << "each copy's time, to the second: " << told.toStdString();

        const QStringList first = firstWayBack(told);
        if (first.size() == 1) {
            EXPECT_EQ(first.value(0), backup);
            QString done;
            EXPECT_EQ(restoreBackupInstallation(first.value(0), &done), "");
        } else {
            ASSERT_EQ(first, QStringList(std::begin(copies), std::end(copies)));
            for (const auto &[copy, live] :
                 {std::pair{first[0], main}, std::pair{first[1], DataRoot::indicatorDbPath()}}) {
                ASSERT_TRUE(QFile::remove(live) && QFile::copy(copy, live));
            }
        }
        prompts().clear();
        ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running)
            << prompts().texts().join("|").toStdString();
        StartupCopy::finish();
        EXPECT_EQ(suppliers(), rows) << "the first way restores";
        closeDatabase();
        for (const QString &file : {foreign, damagedCopy, otherRelease[0], otherRelease[1]})
            QFile::remove(file);
    }
}

// A start-up copy given to the restore command is no backup: the command says what it is and
// how the pair it belongs to is put back, and changes nothing.
TEST_F(StartupTest, AStartupCopyGivenToTheRestoreCommandIsToldHowItIsPutBack)
{
    SKIP_ON_SERVER("the start-up copies of SQLite's files");
    ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
    StartupCopy::finish();
    closeDatabase();
    const QString copies[] = {DbFiles::startupCopyPath(DbFile::Main),
                              DbFiles::startupCopyPath(DbFile::Indicator)};
    const QString live[] = {DataRoot::mainDbPath(), DataRoot::indicatorDbPath()};
    const QByteArray before = bytesOf(live[0]);
    for (int half = 0; half < 2; ++half) {
        SCOPED_TRACE(copies[half].toStdString());
        const QString told = restoreBackupInstallation(copies[half], nullptr);
        EXPECT_TRUE(told.contains("is no backup: it is a copy of the database file \"" +
                                  QFileInfo(live[half]).fileName() + '"'))
            << told.toStdString();
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(told.contains('"' + copies[i] + "\" over \"" + live[i] + '"'))
                << told.toStdString();
        }
        EXPECT_EQ(bytesOf(live[0]), before) << "nothing was changed";
    }
}

// A database file taken away (moved aside by hand, say): the start names the restore that works
// without the program, which puts the backup in place of both files and keeps the one left aside.
TEST_F(StartupTest, AMissingDatabaseFileIsToldWithTheRestoreThatBringsTheBackupBack)
{
    SKIP_ON_SERVER("the database files of SQLite");
    Clock::set([] { return QDateTime(QDate(2026, 3, 9), QTime(8, 0)); });
    ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
    ASSERT_TRUE(addSupplier(1));
    const QString backup = root() + "/office";
    ASSERT_EQ(Maintenance::backupDatabase(backup).outcome, Maintenance::Outcome::Done);
    closeDatabase();
    ASSERT_TRUE(QFile::rename(DataRoot::mainDbPath(), root() + "/moved-aside.db"));
    prompts().clear();

    ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Ended);
    EXPECT_EQ(prompts().texts(), QStringList{missingDatabaseMessage(DataRoot::mainDbPath())});
    EXPECT_TRUE(prompts().texts().value(0).contains("harvenlode-setup --restore-backup"));
    QString told;
    ASSERT_EQ(restoreBackupInstallation(backup, &told), "");
    const QString kept = DbFiles::damagedFilesFolder(Clock::now());
    EXPECT_TRUE(told.contains(kept)) << told.toStdString();
    EXPECT_EQ(QDir(kept).entryList(QDir::Files), QStringList{"Harvenlode-indicator.db"});
    prompts().clear();
    ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running)
        << prompts().texts().join("|").toStdString();
    EXPECT_EQ(suppliers(), 1);
    closeDatabase();
}

namespace {

// Runs `script` on a database file alone, as an office's own tool does (the sqlite3 shell, a
// report tool); `functions` are the tool's own functions, unknown to the program.
void runAsTheOfficesTool(const QString &path,
                         const QString &script,
                         const std::function<void(sqlite3 *)> &functions = {})
{
    Sql::File file;
    ASSERT_TRUE(file.open(path, SQLITE_OPEN_READWRITE).ok()) << path.toStdString();
    if (functions)
        functions(file.handle());
    const Status ran = Sql::runScript(file.handle(), script);
    ASSERT_TRUE(ran.ok()) << ran.error().description.toStdString();
}

// The rows `read` gives in the file alone, after `fire` ran there (a write that fires a trigger).
QStringList answerAlone(const QString &path, const QString &fire, const QString &read)
{
    if (!fire.isEmpty())
        runAsTheOfficesTool(path, fire);
    return fileColumn(path, read);
}

} // namespace

// A view or trigger of the office's own whose text names its own file "main" (as a report tool
// writes it), made by the office's tool in either file or by a row of the change script: in its
// own file it means what it means without the name, but SQLite cannot read it where the other
// connection attaches that file. The start reaches the main window with nothing called damaged;
// the object answers in its own file as before (one that would mean something else without the
// name is taken out), its text as the office wrote it is kept in the file, and the office is told
// once, after the main window shows, naming it and its file.
TEST_F(StartupTest, AnObjectNamingItsOwnFileMainStartsAndIsToldOnce)
{
    SKIP_ON_SERVER("the two SQLite files attach each other; the server has one database");
    const QString main = DataRoot::mainDbPath();
    const QString indicator = DataRoot::indicatorDbPath();
    runAsTheOfficesTool(main,
                        "INSERT INTO tblPart (PartID, Description) VALUES ('P-1', 'Filter'), "
                        "('P-2', 'Belt')");
    runAsTheOfficesTool(indicator,
                        "INSERT INTO tblSite (SiteName) VALUES ('North'), ('South'), ('East')");
    enum class MadeBy { TheOfficesTool, TheChangeScript };
    const struct
    {
        const char *name;
        QString file;
        MadeBy madeBy;
        QString create; // the object, as the file keeps its text
        QString before; // what the office's tool runs first
        QString fire;   // a write that fires a trigger in the file alone
        QString read;   // what the object answers there; none: it was taken out
        QString same;   // what that must equal
    } cases[] = {
        {"vOfficeP",
         main,
         MadeBy::TheOfficesTool,
         "CREATE VIEW vOfficeP AS SELECT PartID FROM main.tblPart",
         {},
         {},
         "SELECT PartID FROM vOfficeP ORDER BY 1",
         "SELECT PartID FROM tblPart ORDER BY 1"},
        {"vOfficeS",
         indicator,
         MadeBy::TheOfficesTool,
         "CREATE VIEW vOfficeS AS SELECT SiteName FROM \"MAIN\".tblSite WHERE SiteID > 1",
         {},
         {},
         "SELECT SiteName FROM vOfficeS ORDER BY 1",
         "SELECT SiteName FROM tblSite WHERE SiteID > 1 ORDER BY 1"},
        {"trgOfficePartCount",
         main,
         MadeBy::TheOfficesTool,
         "CREATE TRIGGER trgOfficePartCount AFTER UPDATE ON tblPart BEGIN "
         "INSERT OR REPLACE INTO tblOfficePartCount (Id, Parts) "
         "SELECT 1, count(*) FROM main.tblPart; END",
         "CREATE TABLE tblOfficePartCount (Id INTEGER PRIMARY KEY, Parts INTEGER)",
         "DELETE FROM tblOfficePartCount; UPDATE tblPart SET Notes = 'seen'",
         "SELECT Parts FROM tblOfficePartCount",
         "SELECT count(*) FROM tblPart"},
        {"vChangeP",
         main,
         MadeBy::TheChangeScript,
         "CREATE VIEW vChangeP AS SELECT Description FROM main.tblPart",
         {},
         {},
         "SELECT Description FROM vChangeP ORDER BY 1",
         "SELECT Description FROM tblPart ORDER BY 1"},
        {"vOfficeShadowed",
         main,
         MadeBy::TheOfficesTool,
         "CREATE VIEW vOfficeShadowed AS WITH tblPart AS (SELECT 'none' AS PartID) "
         "SELECT PartID FROM main.tblPart",
         {},
         {},
         {},
         {}},
    };
    for (const auto &c : cases) {
        if (c.madeBy == MadeBy::TheChangeScript)
            ASSERT_NO_FATAL_FAILURE(changeScriptWith(c.create)) << c.name;
        else
            ASSERT_NO_FATAL_FAILURE(runAsTheOfficesTool(c.file, c.before + ";" + c.create))
                << c.name;
        log.calls.clear();
        prompts().clear();
        qsizetype toldBeforeTheMainWindow = -1;
        log.onMainWindow = [&] {
            toldBeforeTheMainWindow = prompts().texts().size();
        };
        int untoldWhileShown = -1;
        prompts().queueAnswer(Prompter::Answer::Ok, [&] {
            untoldWhileShown =
                fileValue(c.file, "SELECT count(*) FROM tblSchemaObjectMended WHERE Told = 0")
                    .toInt();
        });

        ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running)
            << c.name << ": " << prompts().texts().join("|").toStdString();
        EXPECT_EQ(untoldWhileShown, 1)
            << c.name << ": a start stopped while it shows tells it at the next";
        log.onMainWindow = {};
        StartupCopy::finish();
        EXPECT_TRUE(log.calls.contains("main")) << c.name;
        EXPECT_FALSE(DbFiles::liveFileFoundDamaged().has_value()) << c.name;
        EXPECT_FALSE(gblnDBUpdateFailed) << c.name;
        EXPECT_EQ(toldBeforeTheMainWindow, 0) << c.name;
        const QStringList told = prompts().texts();
        ASSERT_EQ(told.size(), 1) << c.name << ": " << told.join("|").toStdString();
        EXPECT_TRUE(told[0].contains(c.name)) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QDir::toNativeSeparators(c.file))) << told[0].toStdString();
        EXPECT_TRUE(errors().isEmpty()) << c.name;
        EXPECT_TRUE(
            Sql::selectValue(gcnIndicator.db(), "SELECT count(*) FROM maindata.tblPart").ok())
            << c.name << ": the indicator connection reads the main file";
        EXPECT_TRUE(Sql::selectValue(gcnMain.db(), "SELECT count(*) FROM indicator.tblSite").ok())
            << c.name << ": the main connection reads the indicator file";
        closeDatabase();

        if (c.read.isEmpty()) {
            EXPECT_EQ(
                fileValue(
                    c.file,
                    QString("SELECT count(*) FROM sqlite_master WHERE name = '%1'").arg(c.name))
                    .toInt(),
                0)
                << c.name << ": without \"main\" it would read the expression of its own";
        } else {
            const QStringList answer = answerAlone(c.file, c.fire, c.read);
            EXPECT_FALSE(answer.isEmpty()) << c.name;
            EXPECT_EQ(answer, fileColumn(c.file, c.same)) << c.name;
        }
        EXPECT_EQ(
            fileColumn(
                c.file,
                QString("SELECT Sql FROM tblSchemaObjectMended WHERE Name = '%1'").arg(c.name)),
            QStringList{c.create})
            << c.name << ": its text as it was is kept";

        prompts().clear();
        ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running) << c.name;
        EXPECT_TRUE(prompts().texts().isEmpty())
            << c.name << ": told once: " << prompts().texts().join("|").toStdString();
        closeDatabase();
    }
}

// Views and a trigger of the office's own whose text names "main" as a name of their own (an
// alias, a WITH query, a table of the office's so named) name no database: SQLite reads them where
// the other connection attaches their file. The start leaves each as it is, untold: the text as
// the office wrote it, reading the same rows through either connection.
TEST_F(StartupTest, AnObjectNamingMainOnlyAsANameOfItsOwnIsLeftAsItIs)
{
    SKIP_ON_SERVER("the two SQLite files attach each other; the server has one database");
    const QString main = DataRoot::mainDbPath();
    const QStringList made = {
        "CREATE VIEW vOfficePrices AS SELECT main.PartID, main.Price FROM tblPart AS main",
        "CREATE VIEW vOfficeWith AS WITH main AS (SELECT 1 AS x) SELECT main.x FROM main",
        "CREATE VIEW vOfficeMainTable AS SELECT main.Said FROM main",
        "CREATE TRIGGER trOfficeAlias AFTER UPDATE OF Price ON tblPart BEGIN INSERT INTO main "
        "(Said) SELECT main.PartID FROM tblPart AS main WHERE main.PartID = NEW.PartID; END",
    };
    runAsTheOfficesTool(main,
                        "INSERT INTO tblPart (PartID, Price) VALUES ('P-1', 4), ('P-2', 9);"
                        "CREATE TABLE main (Said TEXT); INSERT INTO main VALUES ('kept');" +
                            made.join(';'));
    const QString texts = "SELECT sql FROM sqlite_master WHERE name LIKE '%Office%' ORDER BY rowid";
    ASSERT_EQ(fileColumn(main, texts), made);

    ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running)
        << prompts().texts().join("|").toStdString();
    StartupCopy::finish();
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
    EXPECT_TRUE(errors().isEmpty());
    for (const auto &[read, rows] : QList<std::pair<QString, QStringList>>{
             {"SELECT PartID || '|' || Price FROM maindata.vOfficePrices ORDER BY 1",
              {"P-1|4.0", "P-2|9.0"}},
             {"SELECT x FROM maindata.vOfficeWith", {"1"}},
             {"SELECT Said FROM maindata.vOfficeMainTable", {"kept"}}}) {
        const auto answer = Sql::select(gcnIndicator.db(), read);
        ASSERT_TRUE(answer.ok()) << read.toStdString() << ": "
                                 << answer.error().description.toStdString();
        QStringList got;
        for (const QVariantList &row : answer.value().rows())
            got << row.value(0).toString();
        EXPECT_EQ(got, rows) << read.toStdString() << ": read through the other connection";
    }
    closeDatabase();
    EXPECT_EQ(fileColumn(main, texts), made) << "as the office wrote them";
    EXPECT_EQ(
        fileValue(main, "SELECT count(*) FROM sqlite_master WHERE name = 'tblSchemaObjectMended'")
            .toInt(),
        0);
}

// A trigger of the office's own that names its own file "main" is made again without the name;
// SQLite fires the triggers of one table and event the last made first, so the office's others on
// its table made after it are made again after it: the two AFTER UPDATE OF Price triggers on the
// parts write their log in the order they did before the start.
TEST_F(StartupTest, ATriggerMadeAgainKeepsItsPlaceAmongTheTriggersOfItsTable)
{
    SKIP_ON_SERVER("the two SQLite files attach each other; the server has one database");
    const QString main = DataRoot::mainDbPath();
    runAsTheOfficesTool(
        main,
        "INSERT INTO tblPart (PartID, Price) VALUES ('P-1', 4);"
        "CREATE TABLE tblOfficeLog (Said TEXT);"
        "CREATE TRIGGER trOfficeA AFTER UPDATE OF Price ON tblPart BEGIN INSERT INTO "
        "tblOfficeLog SELECT 'A' FROM main.tblPart WHERE PartID = NEW.PartID; END;"
        "CREATE TRIGGER trOfficeB AFTER UPDATE OF Price ON tblPart BEGIN INSERT INTO "
        "tblOfficeLog VALUES ('B'); END");
    const QString fire = "DELETE FROM tblOfficeLog; UPDATE tblPart SET Price = Price + 1";
    const QString written = "SELECT Said FROM tblOfficeLog ORDER BY rowid";
    ASSERT_EQ(answerAlone(main, fire, written), QStringList({"B", "A"}));

    ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running)
        << prompts().texts().join("|").toStdString();
    StartupCopy::finish();
    EXPECT_EQ(prompts().texts().filter("trOfficeA").size(), 1)
        << prompts().texts().join("|").toStdString();
    EXPECT_EQ(prompts().texts().filter("trOfficeB").size(), 0)
        << "made again as it was: " << prompts().texts().join("|").toStdString();
    ASSERT_TRUE(Sql::execute(gcnMain.db(), "DELETE FROM tblOfficeLog").ok());
    ASSERT_TRUE(Sql::execute(gcnMain.db(), "UPDATE tblPart SET Price = Price + 1").ok());
    EXPECT_EQ(TestSql::rowTexts(gcnMain, written), QStringList({"B", "A"}));
    closeDatabase();
    EXPECT_EQ(answerAlone(main, fire, written), QStringList({"B", "A"}));
    EXPECT_EQ(fileColumn(main, "SELECT Name FROM tblSchemaObjectMended"), QStringList{"trOfficeA"});
}

// An index of the office's own on an expression with a function the program's SQLite lacks (the
// sqlite3 shell's sha3): the start-up copy behind the main window and the one before an update,
// a backup, its restore and a compaction all go through, and the copies keep the index.
TEST_F(StartupTest, AnIndexOnAFunctionTheProgramLacksStopsNoCopy)
{
    SKIP_ON_SERVER("the indexes of SQLite's files");
    runAsTheOfficesTool(DataRoot::mainDbPath(),
                        "INSERT INTO tblPart (PartID) VALUES ('P-1'), ('P-2');"
                        "CREATE INDEX idxOfficePartHash ON tblPart (sha3(PartID))",
                        withOfficeSha3);
    const QString hashIndex = "SELECT count(*) FROM sqlite_master WHERE name = 'idxOfficePartHash'";

    ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
    StartupCopy::finish();
    EXPECT_TRUE(prompts().texts().isEmpty())
        << "behind the main window: " << prompts().texts().join("|").toStdString();
    EXPECT_EQ(fileValue(backupPath(kMainCopy), hashIndex).toInt(), 1);
    closeDatabase();

    ASSERT_NO_FATAL_FAILURE(
        changeScriptWith("INSERT INTO tblSupplier (SupplierID, Name) VALUES (90, 'New')"));
    liveFilesWrittenAgo();
    prompts().clear();
    ASSERT_EQ(ConnectToDB(log.hooks()), StartupOutcome::Running);
    EXPECT_TRUE(prompts().texts().isEmpty())
        << "before an update: " << prompts().texts().join("|").toStdString();
    EXPECT_FALSE(gblnDBUpdateFailed);
    EXPECT_EQ(suppliers(), 1);
    EXPECT_EQ(fileValue(backupPath(kMainCopy), "SELECT count(*) FROM tblSupplier").toInt(), 0);

    const QString backup = root() + "/office";
    const Maintenance::Report made = Maintenance::backupDatabase(backup);
    EXPECT_EQ(made.outcome, Maintenance::Outcome::Done) << made.failure.description.toStdString();
    const Maintenance::Report compacted = Maintenance::compactDatabase();
    EXPECT_EQ(compacted.outcome, Maintenance::Outcome::Done)
        << compacted.failure.description.toStdString();
    EXPECT_EQ(fileValue(DataRoot::mainDbPath(), hashIndex).toInt(), 1) << "compacted with it";
    ASSERT_TRUE(addSupplier(91));
    const Maintenance::Report restored = Maintenance::restoreDatabase(backup);
    EXPECT_EQ(restored.outcome, Maintenance::Outcome::Done)
        << restored.failure.description.toStdString();
    EXPECT_EQ(suppliers(), 1) << "the backup's rows";
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join("|").toStdString();
    closeDatabase();
}
