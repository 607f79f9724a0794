// Several programs on one data root, and a crash at every step that changes its files.
#include "admin/maintenance.h"
#include "admin/setup.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/datarootlock.h"
#include "core/dbfiles.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/scratch.h"
#include "core/worktick.h"
#include "records/clsequipmentmanager.h"
#include "startup/filemarks.h"
#include "startup/startup.h"
#include "startup/startupcopy.h"
#include "support/filereads.h"
#include "support/testdataroot.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Maintenance;

namespace {

constexpr int kCrashed = 86;

// Runs `body` in a child process and returns its exit code; a step hook installed there may end
// it like a kill -9 (no clean-up of any kind).
int inChild(const std::function<void()> &body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Ends the process at the n-th step that changes a file of the data root.
void crashAtStep(int n)
{
    auto counter = std::make_shared<int>(0);
    DbFiles::setFileStepHook([counter, n] {
        if (++*counter == n)
            _exit(kCrashed);
    });
}

// Another process on the data root: a second program (the data root's shared lock and a
// connection that has read and written), or a plain SQLite connection that has read once and
// sits idle. It writes a row whenever it is told to.
class OtherProcess
{
public:
    enum class Kind { SecondProgram, IdleSqliteReader };

    // SQLite's state must not cross a fork: the caller has no connection open.
    explicit OtherProcess(Kind kind)
    {
        int toChild[2], toParent[2];
        if (pipe(toChild) != 0 || pipe(toParent) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            ::close(toChild[1]);
            ::close(toParent[0]);
            run(kind, toChild[0], toParent[1]);
            _exit(0);
        }
        ::close(toChild[0]);
        ::close(toParent[1]);
        m_to = toChild[1];
        m_from = toParent[0];
        char ready = 0;
        m_ready = ::read(m_from, &ready, 1) == 1 && ready == 'r';
    }
    ~OtherProcess()
    {
        ::close(m_to);
        ::close(m_from);
        waitpid(m_pid, nullptr, 0);
    }
    bool ready() const { return m_ready; }
    // Tells the process to add a supplier; true once it says the row is saved.
    bool save()
    {
        char answer = 0;
        return ::write(m_to, "w", 1) == 1 && ::read(m_from, &answer, 1) == 1 && answer == 'd';
    }

private:
    static void run(Kind kind, int in, int out)
    {
        DataRootLock::release(); // the parent's lock is not this process's
        if (kind == Kind::SecondProgram && !DataRootLock::acquireShared())
            return;
        sqlite3 *db = nullptr;
        sqlite3_open_v2(
            DataRoot::mainDbPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "SELECT count(*) FROM tblSupplier", nullptr, nullptr, nullptr);
        if (::write(out, "r", 1) != 1)
            return;
        char command = 0;
        const char *insert = "INSERT INTO tblSupplier (SupplierID, Name) "
                             "SELECT max(SupplierID) + 1, 'other' FROM tblSupplier";
        while (::read(in, &command, 1) == 1) {
            const char *answer =
                sqlite3_exec(db, insert, nullptr, nullptr, nullptr) == SQLITE_OK ? "d" : "f";
            if (::write(out, answer, 1) != 1)
                break;
        }
        sqlite3_close(db);
    }

    pid_t m_pid = -1;
    int m_to = -1;
    int m_from = -1;
    bool m_ready = false;
};

int count(const QString &sql)
{
    return Sql::selectValue(gcnMain.db(), sql).value().toInt();
}

void exec(const QString &sql)
{
    auto r = Sql::execute(gcnMain.db(), sql);
    ASSERT_TRUE(r.ok()) << r.error().description.toStdString();
}

QStringList leftovers()
{
    QStringList found =
        QDir(DataRoot::path(DataRoot::kDataFolder))
            .entryList(
                {"*.old", "*.restore", "*.part", "*.compact", "*.new", "*.replace", "setup.tmp"},
                QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    found += QDir(DataRoot::path(DataRoot::kBackupFolder))
                 .entryList({"*.part", "*.main", "*.indicator"}, QDir::Files);
    found += QDir(DataRoot::perUserFolder())
                 .entryList({"temp.db*", "*.indicator-check*", "restore-*.db*", "move.db*"},
                            QDir::Files);
    // The scratch folders of processes that ended, and what this one's holds but its lock.
    const QString own = Scratch::folder();
    for (const QFileInfo &folder :
         QDir(QFileInfo(own).absolutePath()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (folder.absoluteFilePath() != own)
            found << folder.fileName();
    }
    for (const QString &file : QDir(own).entryList(QDir::Files)) {
        if (file != QLatin1String("held"))
            found << file;
    }
    return found;
}

bool intact(const QSqlDatabase &db, const char *schema)
{
    return Sql::selectValue(db,
                            QStringLiteral("PRAGMA %1.integrity_check").arg(QLatin1String(schema)))
               .value()
               .toString() == "ok";
}

} // namespace

class DataSafetyTest : public DatabaseTest
{
protected:
    void TearDown() override
    {
        DbFiles::setFileStepHook({});
        DataRootLock::release();
        DatabaseTest::TearDown();
    }

    // What the next start does, its start-up copy included: it must open both files, intact; the
    // messages it gave are in prompts().
    void startAgain()
    {
        gcnMain.close();
        gcnIndicator.close();
        DataRootLock::release();
        prompts().clear();
        ASSERT_EQ(ConnectToDB(quietHooks()), StartupOutcome::Running)
            << prompts().texts().join("|").toStdString();
        StartupCopy::finish();
        ASSERT_TRUE(intact(gcnMain.db(), "main") && intact(gcnMain.db(), "indicator"));
    }

    QString backupOfOneSupplier()
    {
        exec("INSERT INTO tblSupplier (SupplierID, Name) VALUES (1, 'first')");
        SetOption(OptionKey::CompanyName, "one supplier", false);
        const QString backup = DataRoot::root() + "/backup";
        EXPECT_EQ(backupDatabase(backup).outcome, Outcome::Done);
        exec("INSERT INTO tblSupplier (SupplierID, Name) VALUES (2, 'second')");
        SetOption(OptionKey::CompanyName, "two suppliers", false);
        return backup;
    }
};

TEST_F(DataSafetyTest, NothingIsReplacedWhileAnotherProcessHasTheFilesOpen)
{
    const QString backup = backupOfOneSupplier();
    using Kind = OtherProcess::Kind;
    for (Kind kind : {Kind::SecondProgram, Kind::IdleSqliteReader}) {
        gcnMain.close();
        gcnIndicator.close();
        OtherProcess other(kind);
        reopenConnections();
        ASSERT_TRUE(other.ready());
        const std::function<Outcome()> operations[] = {
            [] { return compactDatabase().outcome; },
            [&] { return restoreDatabase(backup).outcome; },
            [this] {
                gcnMain.close();
                gcnIndicator.close();
                const QString error = setUpInstallation("1.6.0.9");
                reopenConnections();
                return error == kDataRootInUseMessage ? Outcome::InUse : Outcome::Done;
            },
        };
        for (const auto &operation : operations) {
            const int before = count("SELECT count(*) FROM tblSupplier");
            EXPECT_EQ(operation(), Outcome::InUse) << int(kind);
            ASSERT_TRUE(other.save());
            EXPECT_EQ(count("SELECT count(*) FROM tblSupplier"), before + 1)
                << "the other's save is kept";
        }
    }
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(",").toStdString();
}

// The operations that a crash at any step of theirs must leave with the old or the new database,
// each a test of its own so that they run side by side.
enum class Interrupted { Compaction, Restore, Backup, Start };

class CrashTest : public DataSafetyTest, public ::testing::WithParamInterface<Interrupted>
{
};

TEST_P(CrashTest, ACrashAtAnyStepOfCompactionRestoreBackupOrStartLeavesTheOldOrTheNewDatabase)
{
    const QString backup = backupOfOneSupplier();
    const Interrupted op = GetParam();
    const std::function<void()> run = [&] {
        switch (op) {
        case Interrupted::Compaction:
            compactDatabase();
            return;
        case Interrupted::Restore:
            restoreDatabase(backup);
            return;
        case Interrupted::Backup:
            backupDatabase(backup + "2");
            return;
        case Interrupted::Start:
            ConnectToDB(quietHooks());
            StartupCopy::finish(); // a crash at each step of a copy made in the background too
            return;
        }
    };
    const bool changesData = op == Interrupted::Restore;
    for (int step = 1;; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // Each run starts from the state of two suppliers.
        if (count("SELECT count(*) FROM tblSupplier") == 1) {
            exec("INSERT INTO tblSupplier (SupplierID, Name) VALUES (2, 'second')");
            SetOption(OptionKey::CompanyName, "two suppliers", false);
        }
        gcnMain.close();
        gcnIndicator.close();
        DataRootLock::release();
        const int code = inChild([&] {
            crashAtStep(step);
            DatabaseTest::reopenConnections();
            run();
        });
        ASSERT_TRUE(code == 0 || code == kCrashed) << code;
        startAgain();
        const int suppliers = count("SELECT count(*) FROM tblSupplier");
        const QString company = GetOption(OptionKey::CompanyName, false);
        // Both files are of one state: never one file restored and the other not.
        if (suppliers == 1)
            EXPECT_EQ(company, "one supplier");
        else
            EXPECT_EQ(company, "two suppliers");
        EXPECT_TRUE(suppliers == 2 || (changesData && suppliers == 1)) << suppliers;
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(",").toStdString();
        // The compaction's dated copy is whole or not there, never the live file itself.
        const QString dated =
            DataRoot::path(DataRoot::kBackupFolder) + "/" + compactionCopyName(Clock::today());
        EXPECT_TRUE(!QFileInfo::exists(dated) || IsValidFile(dated));
        EXPECT_FALSE(isLiveDatabaseFile(dated));
        if (code == 0) {
            EXPECT_EQ(suppliers, changesData ? 1 : 2) << "the completed run is kept";
            break;
        }
    }
    if (op == Interrupted::Backup) {
        // The completed backup removed what the killed ones left beside its target.
        EXPECT_EQ(QDir(DataRoot::root()).entryList({"backup2*"}, QDir::Files),
                  QStringList{"backup2"});
    }
}

namespace {

std::string nameOf(const ::testing::TestParamInfo<Interrupted> &interrupted)
{
    const char *const names[] = {"Compaction", "Restore", "Backup", "Start"};
    return names[int(interrupted.param)];
}

} // namespace

INSTANTIATE_TEST_SUITE_P(EachOperation,
                         CrashTest,
                         ::testing::Values(Interrupted::Compaction,
                                           Interrupted::Restore,
                                           Interrupted::Backup,
                                           Interrupted::Start),
                         nameOf);

TEST_F(DataSafetyTest, ACrashAtAnyStepOfSetUpLeavesBothFilesOrNeitherAndSetUpFinishes)
{
    for (int step = 1;; ++step) {
        SCOPED_TRACE("set-up step " + std::to_string(step));
        gcnMain.close();
        gcnIndicator.close();
        DbFiles::removeWithCompanions(DataRoot::mainDbPath());
        DbFiles::removeWithCompanions(DataRoot::indicatorDbPath());
        DataRootLock::release();
        const int code = inChild([&] {
            crashAtStep(step);
            setUpInstallation("1.6.0.9");
        });
        ASSERT_TRUE(code == 0 || code == kCrashed) << code;
        const QString again = setUpInstallation("1.6.0.9");
        EXPECT_TRUE(again.isEmpty()) << again.toStdString();
        startAgain();
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(",").toStdString();
        if (code == 0)
            break;
    }
}

TEST_F(DataSafetyTest, AJournalLeftByAnInterruptedWriterIsRolledBackAtTheNextStart)
{
    gcnMain.close();
    gcnIndicator.close();
    // A writer of the indicator file in rollback-journal mode dies after its changes reached the
    // file: the journal is hot, and the main connection attaches the file read-only.
    const int code = inChild([] {
        sqlite3 *db = nullptr;
        sqlite3_open(DataRoot::indicatorDbPath().toUtf8().constData(), &db);
        sqlite3_exec(
            db,
            "PRAGMA journal_mode=DELETE; PRAGMA cache_size=1; BEGIN; "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "INSERT INTO tblSysOption (SysOption, itemValue) SELECT 'x' || i, hex(randomblob(200)) "
            "FROM n;",
            nullptr,
            nullptr,
            nullptr);
        _exit(kCrashed);
    });
    ASSERT_EQ(code, kCrashed);
    ASSERT_TRUE(QFileInfo::exists(DataRoot::indicatorDbPath() + "-journal"));
    startAgain();
    EXPECT_EQ(count("SELECT count(*) FROM tblSysOption WHERE SysOption LIKE 'x%'"), 0);
}

// A restore killed while it readies its private copy of the backup (a table of the program's that
// carries a column of the office's is made anew there, under SQLite's rollback journal) leaves the
// copy's journal behind. That never stops a later restore of a sound backup, and a start removes
// what such a kill left.
TEST_F(DataSafetyTest, ARestoreKilledWhileItReadiesItsCopyNeverStopsTheNextOne)
{
    const QString backup = backupOfOneSupplier();
    // Units enough that making their table anew writes pages of the copy before its commit.
    ASSERT_NO_FATAL_FAILURE(runWithShellSha3(
        backup,
        "ALTER TABLE tblEquipment ADD COLUMN OfficeTag TEXT;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
        "INSERT INTO tblEquipment (EquipmentID, UnitNo, OfficeTag) SELECT i, 'U-' || i, "
        "hex(randomblob(100)) FROM n"));
    // A journal is the way back, which the next reader of the file must roll back, once its header
    // is written whole (before the first page of the file is written).
    const auto hot = [](const QString &journal) {
        QFile f(journal);
        return f.open(QIODevice::ReadOnly) && f.read(8) == QByteArray::fromHex("d9d505f920a163d7");
    };
    const auto killedWhileTheCopyIsReadied = [&] {
        gcnMain.close();
        gcnIndicator.close();
        DataRootLock::release();
        const QStringList before = leftovers();
        const int code = inChild([&] {
            DatabaseTest::reopenConnections();
            const QString journal = Scratch::path("temp.db") + "-journal";
            const WorkTick::Scope killed([&] {
                if (hot(journal))
                    _exit(kCrashed);
            });
            restoreDatabase(backup);
        });
        ASSERT_EQ(code, kCrashed) << "killed while the copy's journal was the way back";
        QStringList left = leftovers();
        for (const QString &earlier : before)
            left.removeOne(earlier);
        ASSERT_EQ(left.size(), 1) << "the killed restore's own folder: "
                                  << left.join(",").toStdString();
        ASSERT_TRUE(hot(QFileInfo(Scratch::folder()).absolutePath() + "/" + left.first() +
                        "/temp.db-journal"));
    };

    ASSERT_NO_FATAL_FAILURE(killedWhileTheCopyIsReadied());
    reopenConnections();
    const Report restored = restoreDatabase(backup);
    EXPECT_EQ(restored.outcome, Outcome::Done) << restored.failure.description.toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM tblSupplier"), 1);

    exec("INSERT INTO tblSupplier (SupplierID, Name) VALUES (2, 'second')");
    ASSERT_NO_FATAL_FAILURE(killedWhileTheCopyIsReadied());
    startAgain();
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(",").toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM tblSupplier"), 2) << "the killed restore changed nothing";
}

// A restore under way while another data root of the same account is set up and started (a
// second installation's scripts/start.sh): the two share the per-user folder, where the restore
// keeps its private copy of the backup, and neither takes that copy from under the restore. What a
// killed process left there is removed by the next start.
TEST_F(DataSafetyTest, ASetUpAndAStartOnAnotherDataRootLeaveARestoreUnderWayAlone)
{
    const QString backup = backupOfOneSupplier();
    const QString otherRoot = DataRoot::root() + "/other-installation";
    int beside = -1;
    {
        const WorkTick::Scope whileItCopies([&] {
            if (beside != -1 || !QFileInfo::exists(Scratch::path("temp.db")))
                return;
            beside = inChild([&] {
                qputenv("HARVENLODE_HOME", QFile::encodeName(otherRoot));
                DataRootLock::release();
                const QString error = setUpInstallation("1.6.0.9");
                if (!error.isEmpty() || ConnectToDB(quietHooks()) != StartupOutcome::Running)
                    _exit(1);
                closeDatabase();
            });
        });
        const Report restored = restoreDatabase(backup);
        EXPECT_EQ(restored.outcome, Outcome::Done) << restored.failure.description.toStdString();
    }
    EXPECT_EQ(beside, 0) << "the other data root was set up and started meanwhile";
    EXPECT_EQ(count("SELECT count(*) FROM tblSupplier"), 1);
    EXPECT_TRUE(QFileInfo::exists(otherRoot + "/Data/Harvenlode.db"));
}

TEST_F(DataSafetyTest, TheDatabaseFilesHoldEveryChangeAfterANormalClose)
{
    exec("INSERT INTO tblSupplier (SupplierID, Name) VALUES (1, 'kept')");
    SetOption(OptionKey::CompanyName, "kept", false);
    // Another reader keeps SQLite from writing the WAL into the file on its own at close.
    gcnMain.close();
    OtherProcess reader(OtherProcess::Kind::IdleSqliteReader);
    ASSERT_TRUE(reader.ready());
    ASSERT_TRUE(gcnMain.reopen().ok());
    closeDatabase();
    const QString copy = DataRoot::root() + "/copy";
    QDir().mkpath(copy);
    for (const QString &path : {DataRoot::mainDbPath(), DataRoot::indicatorDbPath()})
        ASSERT_TRUE(QFile::copy(path, copy + "/" + QFileInfo(path).fileName()));
    ASSERT_TRUE(gcnMain.open(copy + "/Harvenlode.db", copy + "/Harvenlode-indicator.db").ok());
    EXPECT_EQ(count("SELECT count(*) FROM tblSupplier"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM tblSysOption WHERE itemValue = 'kept'"), 1);
}

TEST_F(DataSafetyTest, AReadOnlyFileIsRefusedBeforeAnythingOpensItAndWorksOnceWritableAgain)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "file modes do not bind the superuser";
    gcnMain.close();
    gcnIndicator.close();
    DbFiles::checkpoint(DataRoot::mainDbPath());
    const QString main = DataRoot::mainDbPath();
    ASSERT_TRUE(QFile::setPermissions(main, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    EXPECT_EQ(ConnectToDB(quietHooks()), StartupOutcome::Ended);
    ASSERT_EQ(prompts().texts().size(), 1);
    EXPECT_TRUE(prompts().texts()[0].contains("read-only")) << prompts().texts()[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(main + "-wal") || QFileInfo::exists(main + "-shm"));

    ASSERT_TRUE(QFile::setPermissions(main, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    startAgain();
    exec("INSERT INTO tblSupplier (SupplierID, Name) VALUES (1, 'saved')");
}

TEST_F(DataSafetyTest, TheRunningProgramsOwnSharedLockBecomesExclusiveForCompactionAndComesBack)
{
    ASSERT_TRUE(DataRootLock::acquireShared());
    EXPECT_EQ(compactDatabase().outcome, Outcome::Done);
    EXPECT_EQ(DataRootLock::mode(), DataRootLock::Mode::Shared);
    // Still held: set-up, in another process, refuses.
    gcnMain.close();
    gcnIndicator.close();
    const int code = inChild([] {
        DataRootLock::release();
        _exit(setUpInstallation("1.6.0.9") == kDataRootInUseMessage ? 0 : 1);
    });
    EXPECT_EQ(code, 0);
}

namespace {

// Runs statements on a closed database file through a connection of the test's own.
void onFile(const QString &path, const char *sql)
{
    sqlite3 *h = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &h), SQLITE_OK);
    char *error = nullptr;
    const int rc = sqlite3_exec(h, sql, nullptr, nullptr, &error);
    const std::string why = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(h);
    ASSERT_EQ(rc, SQLITE_OK) << why;
}

// The service history of a few thousand lines and its indexes, and units whose keys (time
// stamps) lie in two runs far apart, so that the rows the bounded check reads by rowid all lie
// at the start of the second.
void fillMainFile()
{
    onFile(DataRoot::mainDbPath(),
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
           "INSERT INTO tblWOServiceUsedHistory (WorkorderNo, ServiceUsedID, EquipmentID, "
           "ServiceName, Note) SELECT i / 4, i, i % 50, 'Service ' || hex(randomblob(16)), "
           "hex(randomblob(100)) FROM n; "
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 800) "
           "INSERT INTO tblEquipment (EquipmentID, UnitNo, Notes) SELECT CASE WHEN i <= 600 "
           "THEN i ELSE 10000000 + i END, 'U' || i, hex(randomblob(200)) FROM n");
}

// The pages of a b-tree of the main file of one kind ("leaf", "internal"), in the tree's order.
QList<int> pagesOf(const QString &tree, const QString &kind)
{
    QList<int> pages;
    for (const QString &page :
         fileColumn(DataRoot::mainDbPath(),
                    QStringLiteral("SELECT pageno FROM dbstat WHERE name = '%1' AND pagetype = "
                                   "'%2' ORDER BY path")
                        .arg(tree, kind)))
        pages << page.toInt();
    return pages;
}

// A big-endian number of `size` bytes at `at` in the main file.
quint32 numberAt(qint64 at, int size = 4)
{
    QFile f(DataRoot::mainDbPath());
    if (!f.open(QIODevice::ReadOnly) || !f.seek(at))
        return 0;
    quint32 n = 0;
    for (const char byte : f.read(size))
        n = (n << 8) | uchar(byte);
    return n;
}

qint64 pageSize()
{
    return numberAt(16, 2);
}

// Writes `bytes` into the main file at `offset` of `page`, as a failing disk or a stray write
// would.
void spoil(int page, int offset, const QByteArray &bytes)
{
    QFile f(DataRoot::mainDbPath());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek((page - 1) * pageSize() + offset));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray bigEndian(quint32 n)
{
    const char bytes[] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    return QByteArray(bytes, sizeof bytes);
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class DamagedFileTest : public DataSafetyTest
{
protected:
    // The main file as it is now is kept, to be put back for the next case.
    void keepIntact()
    {
        gcnMain.close();
        gcnIndicator.close();
        ASSERT_TRUE(QFile::copy(DataRoot::mainDbPath(), intact()));
    }
    // Puts the kept main file back as a file of its own (renamed in, as a restore does).
    void putIntactBack()
    {
        gcnMain.close();
        gcnIndicator.close();
        DataRootLock::release();
        const QString copy = DataRoot::mainDbPath() + ".copy";
        ASSERT_TRUE(QFile::copy(intact(), copy));
        DbFiles::removeWithCompanions(DataRoot::mainDbPath());
        ASSERT_TRUE(QFile::rename(copy, DataRoot::mainDbPath()));
        prompts().clear();
    }
    // The files as the program's last clean close left them: the next start checks a bounded
    // part of each.
    static void closedCleanly()
    {
        // A read-only reader leaves an empty WAL beside a file, which a clean close does not.
        for (const QString &path : {DataRoot::mainDbPath(), DataRoot::indicatorDbPath()}) {
            ASSERT_EQ(QFileInfo(path + "-wal").size(), 0);
            DbFiles::removeCompanions(path);
        }
        FileMarks::keepCleanClose();
        ASSERT_TRUE(QFileInfo::exists(FileMarks::cleanClosePath()));
    }
    static QString intact() { return DataRoot::mainDbPath() + ".intact"; }
};

// Damage off the bounded check's ways lets a start after a clean close open the file; the
// whole check of the start-up copy behind the main window finds it. The office is then told
// what it is and how to get out, and nothing it saves afterwards, in either file, reaches them.
TEST_F(DamagedFileTest, DamageFoundBehindTheMainWindowIsToldAndNothingMoreIsWritten)
{
    gcnMain.close();
    gcnIndicator.close();
    fillMainFile();
    keepIntact();
    const QList<int> history = pagesOf("tblWOServiceUsedHistory", "leaf");
    const QList<int> units = pagesOf("tblEquipment", "leaf");
    const QList<int> index = pagesOf("idx_tblWOServiceUsedHistory_ServiceUsedID_Lines", "leaf");
    ASSERT_GT(index.size(), 2);
    const struct
    {
        const char *what;
        int page;
        int offset;
        QByteArray bytes;
    } cases[] = {
        {"cell pointers of a service-history leaf between the rows read",
         history.value(history.size() / 16),
         8,
         QByteArray(8, '\xFF')},
        {"the middle leaf of the units", units.value(units.size() / 2), 0, QByteArray(16, '\xFF')},
        {"a leaf of an index", index.value(index.size() / 2), 0, QByteArray(16, '\xFF')},
    };
    const QString main = DataRoot::mainDbPath();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        putIntactBack();
        spoil(c.page, c.offset, c.bytes);
        ASSERT_EQ(DbFiles::inspect(main, DbFile::Main, DbFiles::Depth::Bounded).value(),
                  DbFiles::FileState::Sound)
            << "the bounded check does not read the damaged page";
        closedCleanly();

        ASSERT_EQ(ConnectToDB(quietHooks()), StartupOutcome::Running)
            << prompts().texts().join("|").toStdString();
        StartupCopy::finish();
        EXPECT_EQ(prompts().texts(), QStringList{DbFiles::damagedMessage(main)})
            << prompts().texts().join("|").toStdString();

        // The office's next action, begun with a key: its refused saves are told in one plain
        // message, never as error reports.
        prompts().clear();
        const qsizetype reported = errors().size();
        QObject focus;
        QEvent press(QEvent::KeyPress);
        QCoreApplication::sendEvent(&focus, &press);
        clsEquipment unit;
        unit.setEquipmentID(20000000);
        unit.setUnitNo("SAVED AFTER");
        EXPECT_FALSE(clsEquipment_Manager().SaveRecord(unit, "A"));
        SetOption(OptionKey::CompanyName, "saved after", false);
        EXPECT_EQ(prompts().texts(), QStringList{DbFiles::damagedMessage(main)});
        EXPECT_EQ(errorDescriptions().mid(reported), QStringList());
        closeDatabase();
        EXPECT_EQ(fileValue(main, "SELECT count(*) FROM tblEquipment WHERE EquipmentID = 20000000")
                      .toInt(),
                  0);
        EXPECT_EQ(fileValue(DataRoot::indicatorDbPath(),
                            "SELECT count(*) FROM tblSysOption WHERE itemValue = 'saved after'")
                      .toInt(),
                  0);
    }
}

// The free list is read at every start: a damaged one would hand out pages still in use to the
// next rows saved. A start after a clean close refuses it, as the whole check would.
TEST_F(DamagedFileTest, ADamagedFreeListIsRefusedAtAStartAfterACleanClose)
{
    gcnMain.close();
    gcnIndicator.close();
    fillMainFile();
    onFile(DataRoot::mainDbPath(), "DELETE FROM tblWOServiceUsedHistory WHERE ServiceUsedID > 100");
    keepIntact();
    const quint32 trunk = numberAt(32);
    ASSERT_NE(trunk, 0u);
    const qint64 trunkAt = (trunk - 1) * pageSize();
    ASSERT_GE(numberAt(trunkAt + 4), 3u) << "leaves on the first trunk";
    const QList<int> units = pagesOf("tblEquipment", "leaf");
    const quint32 unitsRoot =
        fileValue(DataRoot::mainDbPath(),
                  "SELECT rootpage FROM sqlite_schema WHERE name = 'tblEquipment'")
            .toUInt();
    const struct
    {
        const char *what;
        std::function<void()> damage;
    } cases[] = {
        {"a trunk listing pages of the units",
         [&] {
             spoil(trunk,
                   8,
                   bigEndian(unitsRoot) + bigEndian(units.first()) + bigEndian(units.last()));
         }},
        {"a page listed twice",
         [&] {
             spoil(trunk, 12, bigEndian(numberAt(trunkAt + 8)));
         }},
        {"a page beyond the file",
         [&] {
             spoil(trunk, 8, bigEndian(quint32(QFileInfo(intact()).size() / pageSize() + 1)));
         }},
        {"a count other than the list's",
         [&] {
             spoil(1, 36, bigEndian(numberAt(36) + 1));
         }},
    };
    const QString main = DataRoot::mainDbPath();
    putIntactBack();
    ASSERT_EQ(DbFiles::inspect(main, DbFile::Main, DbFiles::Depth::Bounded).value(),
              DbFiles::FileState::Sound)
        << "a sound free list passes";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        putIntactBack();
        c.damage();
        const QByteArray damaged = bytesOf(main);
        closedCleanly();
        const int wholeChecks = DbFiles::wholeChecksRun();

        EXPECT_EQ(ConnectToDB(quietHooks()), StartupOutcome::Ended);
        EXPECT_EQ(DbFiles::wholeChecksRun(), wholeChecks) << "refused by the bounded check";
        EXPECT_EQ(prompts().texts(),
                  QStringList{DbFiles::damagedMessage(main, DbFiles::DamageTold::AtStart)})
            << prompts().texts().join("|").toStdString();
        EXPECT_FALSE(gcnMain.isOpen());
        EXPECT_EQ(bytesOf(main), damaged) << "nothing is written into the damaged file";
    }
}

namespace {

// In a child process: a mount namespace of its own (and a user namespace where the test does not
// run as the superuser), in which a file system of `bytes` is mounted over `folder`: what is
// written there fills that disk. False when the system allows neither.
bool fullDiskAt(const QString &folder, qint64 bytes)
{
    if (geteuid() != 0) {
        const QByteArray uid = QByteArray::number(geteuid());
        const QByteArray gid = QByteArray::number(getegid());
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        for (const auto &[file, text] : {std::pair{"/proc/self/setgroups", QByteArray("deny")},
                                         std::pair{"/proc/self/uid_map", "0 " + uid + " 1"},
                                         std::pair{"/proc/self/gid_map", "0 " + gid + " 1"}}) {
            QFile map{QString::fromLatin1(file)};
            if (!map.open(QIODevice::WriteOnly) || map.write(text) != text.size())
                return false;
        }
    } else if (unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    const QByteArray size = "size=" + QByteArray::number(bytes);
    return mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, size.constData()) == 0;
}

constexpr int kNoFullDisk = 77;

} // namespace

// The disk fills while a restore keeps the damaged files aside (as it does before it puts the
// backup in their place): at once, within the main file, or with the main file kept and the
// indicator file not. The restore says that the disk is full, leaves no partial copy and changes
// nothing; with room again it restores, the damaged files kept as they were.
TEST_F(DataSafetyTest, AFullDiskWhileKeepingTheDamagedFilesIsToldAndLeavesNoPartialCopy)
{
    SKIP_ON_SERVER("the database files of SQLite");
    const QString backup = root() + "/office";
    ASSERT_EQ(Maintenance::backupDatabase(backup).outcome, Maintenance::Outcome::Done);
    gcnMain.close();
    gcnIndicator.close();
    DataRootLock::release();
    const QString main = DataRoot::mainDbPath();
    ASSERT_NO_FATAL_FAILURE(damageDatabaseFile(main));
    const QByteArray damaged = bytesOf(main);
    const QDateTime now(QDate(2026, 12, 16), QTime(1, 21, 7));
    Clock::set([now] { return now; });
    const QString kept = DbFiles::damagedFilesFolder(now);
    ASSERT_TRUE(QDir().mkpath(kept));
    const qint64 mainSize = QFileInfo(main).size();
    const struct
    {
        const char *what;
        qint64 room;
    } cases[] = {
        {"no room", 4096},
        {"room for half the main file", mainSize / 2},
        {"room for the main file alone", mainSize + 4096},
    };
    const QString result = root() + "/result.txt";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int code = inChild([&] {
            if (!fullDiskAt(kept, c.room))
                _exit(kNoFullDisk);
            QString told;
            const QString error = restoreBackupInstallation(backup, &told);
            QFile out(result);
            if (!out.open(QIODevice::WriteOnly))
                _exit(1);
            out.write((error + "\n---\n" + QDir(kept).entryList(QDir::Files).join('|')).toUtf8());
            out.close();
            _exit(0);
        });
        if (code == kNoFullDisk)
            GTEST_SKIP() << "no mount namespace of its own here: a full disk cannot be made";
        ASSERT_EQ(code, 0);
        QFile in(result);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QStringList parts = QString::fromUtf8(in.readAll()).split("\n---\n");
        EXPECT_TRUE(parts.value(0).contains("The disk is full")) << parts.value(0).toStdString();
        EXPECT_EQ(parts.value(1).toStdString(), "") << "no partial copy is left";
        EXPECT_EQ(bytesOf(main), damaged) << "nothing was changed";
    }
    QString told;
    ASSERT_EQ(restoreBackupInstallation(backup, &told), "");
    EXPECT_EQ(bytesOf(kept + "/Harvenlode.db"), damaged);
}
