#include "admin/backupimport.h"
#include "admin/maintenance.h"
#include "admin/serverbackup.h"
#include "core/changeguard.h"
#include "core/database.h"
#include "core/dbfiles.h"
#include "core/paths.h"
#include "core/schema/objectsnamingmain.h"
#include "core/schema/schema.h"
#include "core/scratch.h"
#include "support/testdataroot.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

// A statement SQLite refuses, or a read that breaks off because another program holds the file,
// is reported as a failure by every entry point that reads SQLite files beside the two
// connections; none of them takes it for "no rows" (a file in use is no damaged file, no missing
// backup, no empty table).
namespace {

// Another program that holds a database file alone: SQLite's exclusive lock, kept while the
// object lives, so that every other connection's read of the file fails as "database is locked".
class HeldFile
{
public:
    explicit HeldFile(const QString &path)
    {
        m_held = sqlite3_open_v2(QFile::encodeName(path).constData(),
                                 &m_handle,
                                 SQLITE_OPEN_READWRITE,
                                 nullptr) == SQLITE_OK &&
                 sqlite3_exec(m_handle,
                              "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;",
                              nullptr,
                              nullptr,
                              nullptr) == SQLITE_OK;
    }
    ~HeldFile()
    {
        sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_handle);
    }
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;
    bool held() const { return m_held; }

private:
    sqlite3 *m_handle = nullptr;
    bool m_held = false;
};

enum class Engines { Both, SQLiteOnly, ServerOnly };

// The files another program holds while an entry point runs.
QString noFile()
{
    return {};
}

QString databaseFile()
{
    const QString path = Scratch::path("other.db");
    const Status s = Schema::createDatabase(path, DbFile::Main);
    EXPECT_TRUE(s.ok()) << s.error().description.toStdString();
    return path;
}

QString backupFile()
{
    const QString path = Scratch::path("backup.hlb");
    const Maintenance::Report r = Maintenance::backupDatabase(path);
    EXPECT_EQ(r.outcome, Maintenance::Outcome::Done) << r.failure.description.toStdString();
    return path;
}

QString serverBackupFiles()
{
    const QString main = Scratch::path("server-main.db");
    const auto failure =
        ServerBackup::writeFiles(gcnMain.server(), main, Scratch::path("server-indicator.db"));
    EXPECT_FALSE(failure.has_value()) << failure->description.toStdString();
    return main;
}

struct Case
{
    const char *name;
    Engines engines;
    QString (*file)(); // held by another program while the entry point runs
    bool (*reportsFailure)(const QString &held); // whether the entry point says it failed
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

const Case kCases[] = {
    {"statement against a missing table",
     Engines::SQLiteOnly,
     noFile,
     [](const QString &) {
         return !Sql::firstColumn(Sql::nativeHandle(gcnMain.db()),
                                  QStringLiteral("SELECT name FROM tblNoSuchTable"))
                     .ok();
     }},
    {"value against a missing table",
     Engines::SQLiteOnly,
     noFile,
     [](const QString &) {
         return !Sql::firstValue(Sql::nativeHandle(gcnMain.db()),
                                 QStringLiteral("SELECT count(*) FROM tblNoSuchTable"))
                     .ok();
     }},
    {"change guard whose trigger list cannot be read",
     Engines::SQLiteOnly,
     noFile,
     [](const QString &) {
         sqlite3 *handle = Sql::nativeHandle(gcnMain.db());
         const int limit = sqlite3_limit(handle, SQLITE_LIMIT_SQL_LENGTH, -1);
         // The change leaves the connection unable to prepare the guard's listing of triggers.
         const Status s = ChangeGuard::run(gcnMain.db(), QStringLiteral("SELECT 1"), [&] {
             sqlite3_limit(handle, SQLITE_LIMIT_SQL_LENGTH, 40);
             return success();
         });
         sqlite3_limit(handle, SQLITE_LIMIT_SQL_LENGTH, limit);
         return !s.ok();
     }},
    {"schema version of a file in use",
     Engines::Both,
     databaseFile,
     [](const QString &held) {
         Sql::File file;
         return !file.open(held, SQLITE_OPEN_READWRITE) ||
                !Schema::migrate(file.handle(), DbFile::Main).ok();
     }},
    {"check of a file in use",
     Engines::Both,
     databaseFile,
     [](const QString &held) {
         return !DbFiles::inspect(held, DbFile::Main).ok();
     }},
    {"mend of a file in use",
     Engines::Both,
     databaseFile,
     [](const QString &held) {
         return !ObjectsNamingMain::mendFile(held).ok();
     }},
    {"copy of a file in use",
     Engines::Both,
     databaseFile,
     [](const QString &held) {
         const auto failure =
             DbFiles::copyDatabase(held, Scratch::path("other-copy.db"), DbFile::Main);
         return failure && failure->busy;
     }},
    {"backup check of a file in use",
     Engines::Both,
     backupFile,
     [](const QString &held) {
         return BackupImport::check(held, Scratch::path("check.indicator")).verdict ==
                BackupImport::Verdict::Failed;
     }},
    {"backup import of a file in use",
     Engines::Both,
     backupFile,
     [](const QString &held) {
         return BackupImport::import(held,
                                     Scratch::path("import.indicator"),
                                     Scratch::path("new-main.db"),
                                     Scratch::path("new-indicator.db"))
                    .verdict == BackupImport::Verdict::Failed;
     }},
    {"server restore from a file in use",
     Engines::ServerOnly,
     serverBackupFiles,
     [](const QString &held) {
         return ServerBackup::loadFiles(held, Scratch::path("server-indicator.db")).has_value();
     }},
};

class FailedReadTest : public DatabaseTest, public ::testing::WithParamInterface<Case>
{
};

TEST_P(FailedReadTest, IsReportedAsAFailure)
{
    const Case &c = GetParam();
    if (c.engines == Engines::SQLiteOnly)
        SKIP_ON_SERVER("reads the connection's own SQLite handle");
    if (c.engines == Engines::ServerOnly && !testsOnServer())
        GTEST_SKIP() << "PostgreSQL only: restores into the server database";
    const QString path = c.file();
    std::optional<HeldFile> held;
    if (!path.isEmpty()) {
        held.emplace(path);
        ASSERT_TRUE(held->held());
    }
    EXPECT_TRUE(c.reportsFailure(path));
}

INSTANTIATE_TEST_SUITE_P(SqliteReads,
                         FailedReadTest,
                         ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &test) {
                             QString name = QString::fromLatin1(test.param.name);
                             name.replace(QLatin1Char(' '), QLatin1Char('_'));
                             return name.toStdString();
                         });

// The restore's private copy of a backup beside a journal that an interrupted writer of an
// earlier copy of that name left (hot: no process holds it): SQLite may not roll it back into a
// file it reads read-only, so the read fails. That is the machine's failure, told as what it is,
// never as a backup that is no backup.
TEST_F(DatabaseTest, AReadOfTheRestoresCopyThatFailsIsNeverToldAsADamagedBackup)
{
    const QString copy = Scratch::path("temp.db");
    ASSERT_TRUE(QFile::copy(backupFile(), copy));
    const QString journal = copy + QStringLiteral("-journal");
    {
        Sql::File writer;
        ASSERT_TRUE(writer.open(copy, SQLITE_OPEN_READWRITE).ok());
        // Pages written into the file before the commit: the journal is the way back.
        ASSERT_TRUE(Sql::runScript(writer.handle(),
                                   QStringLiteral("PRAGMA cache_size = 1; BEGIN; CREATE TABLE "
                                                  "tblWritten (x); WITH RECURSIVE n(i) AS (SELECT "
                                                  "1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                                                  "2000) INSERT INTO tblWritten SELECT "
                                                  "randomblob(200) FROM n"))
                        .ok());
        ASSERT_TRUE(QFile::copy(journal, journal + QStringLiteral(".left")));
    }
    ASSERT_TRUE(QFile::rename(journal + QStringLiteral(".left"), journal));

    const auto checked = BackupImport::check(copy, Scratch::path("check.indicator"));
    EXPECT_EQ(checked.verdict, BackupImport::Verdict::Failed);
    EXPECT_TRUE(checked.failure.description.contains(copy))
        << checked.failure.description.toStdString();
}

} // namespace
