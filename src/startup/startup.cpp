#include "startup/startup.h"

#include "admin/maintenance.h"
#include "admin/serverbackup.h"
#include "admin/userrights.h"
#include "core/database.h"
#include "core/datarootlock.h"
#include "core/dbfiles.h"
#include "core/dbsettings.h"
#include "core/errorhandler.h"
#include "core/guid.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "core/registry.h"
#include "core/schemaupdate.h"
#include "errorreport/systemversion.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QThread>
#include <ctime>
#include <optional>
#include <sys/stat.h>

QString gstrDBPath;
bool gblnDBUpdateFailed = false;

namespace {

void showConnectFailure(const QString &procedure,
                        int number,
                        const QString &description,
                        Prompter::Buttons buttons,
                        Prompter::Answer *answer = nullptr)
{
    const Prompter::Answer a = prompter().ask(
        QStringLiteral("modData_Connect (%1)\n%2\n%3").arg(procedure).arg(number).arg(description),
        Prompter::Icon::Critical,
        buttons,
        {});
    if (answer)
        *answer = a;
}

// A live file that exists but cannot be written is refused before anything opens it: SQLite
// would create its WAL and shared-memory files as read-only as the file, and they would refuse
// every write even after the file itself is made writable again.
Status checkWritable()
{
    for (const QString &path : {DataRoot::mainDbPath(), DataRoot::indicatorDbPath()}) {
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        if (!info.isWritable())
            return SqlError{8, QStringLiteral("The database file \"%1\" is read-only.").arg(path)};
        if (!QFileInfo(info.absolutePath()).isWritable())
            return SqlError{
                8, QStringLiteral("The folder \"%1\" cannot be written.").arg(info.absolutePath())};
    }
    return success();
}

// The shared lock of the data root, waiting a moment for a program that is just starting (and
// finishing its own checks) or for set-up.
bool holdDataRootShared()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (DataRootLock::acquireShared())
            return true;
        QThread::msleep(100);
    }
    return false;
}

// Before any database file is opened: as the only program on the data root, complete a replace
// of the files that a crash interrupted and remove what killed runs left behind; then open each
// file read-write once, so that a journal an interrupted writer left is rolled back before the
// indicator file is attached read-only. The shared lock is held from here on.
Status prepareDataRoot()
{
    if (DataRootLock::mode() == DataRootLock::Mode::None && DataRootLock::tryExclusive()) {
        if (auto failure = DbFiles::finishInterruptedReplace()) {
            DataRootLock::release();
            return SqlError{failure->number, failure->description};
        }
        DbFiles::removeLeftovers();
    }
    if (Status s = checkWritable(); !s.ok()) {
        DataRootLock::release();
        return s;
    }
    for (const QString &path : {DataRoot::mainDbPath(), DataRoot::indicatorDbPath()}) {
        if (QFileInfo::exists(path))
            DbFiles::settle(path);
    }
    if (DataRootLock::mode() == DataRootLock::Mode::Exclusive)
        DataRootLock::downgrade(DataRootLock::Mode::Shared);
    if (!holdDataRootShared())
        return SqlError{70,
                        QStringLiteral("Database is in use. System cannot perform this task now.")};
    return success();
}

// The first database file that is not there, if any.
std::optional<QString> missingDatabaseFile()
{
    for (const QString &path : {DataRoot::mainDbPath(), DataRoot::indicatorDbPath()}) {
        if (!QFileInfo::exists(path))
            return path;
    }
    return std::nullopt;
}

void ensureInstallationGuid()
{
    if (GetRegistryValue(QStringLiteral("GUID")).isEmpty())
        SetRegistryValue(QStringLiteral("GUID"), GetGUID());
}

// Log-in is off only when its switch reads "0". A switch that cannot be read (reported), has no
// row or holds anything else asks for a log-in: a damaged store must not open the program to
// everybody with every right.
bool loginSwitchedOn()
{
    const auto value = ReadOption(QLatin1String(OptionKey::SecurityOnOff), false);
    if (!value) {
        HandleError(
            QStringLiteral("modData_Conntect"), QStringLiteral("ConnectToDB"), value.error());
        return true;
    }
    return value.value() != QLatin1String("0");
}

} // namespace

QString MissingDatabaseMessage(const QString &path)
{
    const QString copies = QDir::toNativeSeparators(DataRoot::path(DataRoot::kBackupFolder));
    const bool otherExists =
        QFileInfo::exists(DataRoot::mainDbPath()) || QFileInfo::exists(DataRoot::indicatorDbPath());
    // harvenlode-setup creates the two files together, never one beside the other.
    const QString whatToDo =
        otherExists ? QStringLiteral("Put back a copy of this file (Harvenlode keeps one from each "
                                     "start in \"%1\").")
                          .arg(copies)
                    : QStringLiteral("Run harvenlode-setup to create a new database, or put back "
                                     "copies of the database files (Harvenlode keeps them from "
                                     "each start in \"%1\").")
                          .arg(copies);
    return QStringLiteral("The database file \"%1\" is missing, so Harvenlode cannot start.\n\n")
               .arg(QDir::toNativeSeparators(path)) +
           whatToDo;
}

namespace {

// A start-up copy is made only when the database changed since the last good copy. Beside the
// copies lies a mark of the database as it was when they were made, with the stamps of the two
// copies themselves; a start that finds the same mark and the same copies keeps them.
QString copyMarkPath()
{
    return DbFiles::startupCopyPath(DbFile::Main) + QStringLiteral(".mark");
}

struct stat statOf(const QString &path, bool *exists)
{
    struct stat st
    {
    };
    *exists = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    return st;
}

// A file as the file system records it: device, inode, size, modification and status-change
// time; "-" for no file. A write changes the size or the modification time, and a file put in
// place by a rename (a restore, a compaction, a copy) has another inode.
QString fileStamp(const QString &path)
{
    bool exists = false;
    const struct stat st = statOf(path, &exists);
    if (!exists)
        return QStringLiteral("-");
    return QStringLiteral("%1:%2:%3:%4.%5:%6.%7")
        .arg(st.st_dev)
        .arg(st.st_ino)
        .arg(st.st_size)
        .arg(st.st_mtim.tv_sec)
        .arg(st.st_mtim.tv_nsec)
        .arg(st.st_ctim.tv_sec)
        .arg(st.st_ctim.tv_nsec);
}

// The file system's clock moves in steps: a write within the step after a stamp was read may
// leave the same stamp, so a file written in the last two seconds gives no mark. The file
// system's time is compared with the real time, never the program's clock.
bool writtenJustNow(const QString &path)
{
    bool exists = false;
    const struct stat st = statOf(path, &exists);
    return exists && st.st_mtim.tv_sec >= std::time(nullptr) - 2;
}

// The database as it is now: the stamps of both files and their WALs (SQLite), or the server's
// change mark. Nothing when no mark can be trusted (a file written just now, a server mark that
// cannot be read): then the copy is made.
std::optional<QString> databaseMark()
{
    if (CurrentEngine() == Engine::PostgreSQL) {
        const QString mark = ServerBackup::changeMark();
        return mark.isEmpty() ? std::nullopt : std::optional(mark);
    }
    QStringList stamps;
    for (const QString &db : {DataRoot::mainDbPath(), DataRoot::indicatorDbPath()}) {
        const QString wal = db + QStringLiteral("-wal");
        // An empty WAL holds nothing of the database; SQLite makes one anew as a file is opened.
        for (const QString &path :
             QFileInfo(wal).size() > 0 ? QStringList{db, wal} : QStringList{db}) {
            if (writtenJustNow(path))
                return std::nullopt;
            stamps << fileStamp(path);
        }
    }
    return stamps.join(QLatin1Char(' '));
}

QByteArray markText(const QString &databaseMark)
{
    return (databaseMark + QLatin1Char('\n') + fileStamp(DbFiles::startupCopyPath(DbFile::Main)) +
            QLatin1Char(' ') + fileStamp(DbFiles::startupCopyPath(DbFile::Indicator)) +
            QLatin1Char('\n'))
        .toUtf8();
}

bool copiesAreCurrent(const std::optional<QString> &mark)
{
    QFile file(copyMarkPath());
    return mark && file.open(QIODevice::ReadOnly) && file.readAll() == markText(*mark);
}

// Written once both copies are in place; a crash before leaves no mark, and the next start
// copies again.
void keepMark(const std::optional<QString> &mark)
{
    if (!mark)
        return;
    QSaveFile file(copyMarkPath());
    if (file.open(QIODevice::WriteOnly) && file.write(markText(*mark)) >= 0)
        file.commit();
}

enum class CopyOutcome { Made, Busy, Failed };

CopyOutcome copyServerDB()
{
    const auto failure = Maintenance::writeServerStartupCopy();
    if (!failure)
        return CopyOutcome::Made;
    // Busy: the earlier copy stays and start-up goes on.
    if (failure->busy)
        return CopyOutcome::Busy;
    prompter().ask(
        QStringLiteral("Main Functions (BackupDB) %1 %2\nCopying the server database to \"%3\"")
            .arg(failure->number)
            .arg(failure->description,
                 QDir::toNativeSeparators(DbFiles::startupCopyPath(DbFile::Main))),
        Prompter::Icon::None,
        Prompter::Buttons::Ok,
        {});
    return CopyOutcome::Failed;
}

CopyOutcome copyDatabaseFiles()
{
    const struct
    {
        QString source;
        DbFile kind;
    } files[] = {{DataRoot::mainDbPath(), DbFile::Main},
                 {DataRoot::indicatorDbPath(), DbFile::Indicator}};
    CopyOutcome outcome = CopyOutcome::Made;
    for (const auto &f : files) {
        // Only a sound file of ours is copied, and the copy replaces the earlier one only once
        // it is complete and checked.
        if (auto failure =
                DbFiles::copyDatabase(f.source, DbFiles::startupCopyPath(f.kind), f.kind)) {
            // Busy on another workstation: the earlier copy stays and start-up goes on.
            if (failure->busy) {
                outcome = CopyOutcome::Busy;
                continue;
            }
            prompter().ask(
                QStringLiteral("Main Functions (BackupDB) %1 %2\nCopying \"%3\" to \"%4\"")
                    .arg(failure->number)
                    .arg(failure->description,
                         QDir::toNativeSeparators(f.source),
                         QDir::toNativeSeparators(DbFiles::startupCopyPath(f.kind))),
                Prompter::Icon::None,
                Prompter::Buttons::Ok,
                {});
            return CopyOutcome::Failed;
        }
    }
    return outcome;
}

} // namespace

bool BackupDB()
{
    // Taken before the copy: a change made while it runs gives the next start another mark.
    const std::optional<QString> mark = databaseMark();
    if (copiesAreCurrent(mark))
        return true;
    QFile::remove(copyMarkPath());
    // A server database is copied once connected: its rows into files of the same form.
    const CopyOutcome outcome =
        CurrentEngine() == Engine::PostgreSQL ? copyServerDB() : copyDatabaseFiles();
    if (outcome == CopyOutcome::Made)
        keepMark(mark);
    return outcome != CopyOutcome::Failed;
}

bool acquireSingleInstanceLock()
{
    // One lock per installation (data root) on this machine, held until the process ends.
    const QByteArray rootHash =
        QCryptographicHash::hash(DataRoot::root().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    static QLockFile lock(QDir::tempPath() +
                          QStringLiteral("/harvenlode-%1.lock").arg(QString::fromLatin1(rootHash)));
    lock.setStaleLockTime(0);
    return lock.isLocked() || lock.tryLock(0);
}

StartupOutcome ConnectToDB(const StartupHooks &hooks)
{
    if (!hooks.acquireSingleInstance()) {
        prompter().inform(QStringLiteral("Harvenlode application is already open."));
        return StartupOutcome::Ended;
    }
    if (Status prepared = prepareDataRoot(); !prepared.ok()) {
        showConnectFailure(QStringLiteral("ConnectToDB"),
                           prepared.error().number,
                           prepared.error().description,
                           Prompter::Buttons::Ok);
        return StartupOutcome::Ended;
    }
    // A setting that cannot be used is named before anything else: a server installation must
    // not be told of SQLite files it never had.
    const auto settings = ReadDatabaseSettings();
    if (!settings) {
        showConnectFailure(QStringLiteral("ConnectToDB"),
                           settings.error().number,
                           settings.error().description,
                           Prompter::Buttons::Ok);
        return StartupOutcome::Ended;
    }
    const bool server = settings.value().isServer();
    if (!server) {
        // Without its database the program cannot start; one message says which file and what
        // to do.
        if (const auto missing = missingDatabaseFile()) {
            prompter().inform(MissingDatabaseMessage(*missing), Prompter::Icon::Critical);
            return StartupOutcome::Ended;
        }
        if (const auto damaged = DbFiles::damagedLiveFile()) {
            prompter().inform(DbFiles::damagedMessage(*damaged), Prompter::Icon::Critical);
            return StartupOutcome::Ended;
        }
        if (!BackupDB())
            prompter().inform(QStringLiteral("Problem in taking backup of Database."));
    }

    gstrDBPath = DataRoot::mainDbPath();
    ensureInstallationGuid();

    const Status opened = OpenConnections(settings.value());
    if (!opened.ok()) {
        showConnectFailure(QStringLiteral("ConnectToDB"),
                           opened.error().number,
                           opened.error().description,
                           Prompter::Buttons::Ok);
        return StartupOutcome::Ended;
    }
    if (server && !BackupDB())
        prompter().inform(QStringLiteral("Problem in taking backup of Database."));

    if (UpdateDatabase(true))
        gblnDBUpdateFailed = true;

    if (loginSwitchedOn() && !hooks.showLoginForm())
        return StartupOutcome::Ended;
    SetUserRole();
    hooks.showMainWindow();
    return StartupOutcome::Running;
}

void CloseDatabase()
{
    // Every change into the database files themselves, so that they alone hold the data.
    for (const Connection *c : {&gcnMain, &gcnIndicator}) {
        if (c->isOpen() && !c->server().isServer())
            // A checkpoint that cannot run now runs when the file is next opened.
            (void)Sql::select(c->db(), QStringLiteral("PRAGMA main.wal_checkpoint(TRUNCATE)"));
    }
    gcnMain.close();
    gcnIndicator.close();
    DataRootLock::release();
}

StartupOutcome Main(const StartupHooks &hooks)
{
    if (hooks.checkForUpdate())
        return StartupOutcome::Ended;
    if (ConnectToDB(hooks) == StartupOutcome::Ended)
        return StartupOutcome::Ended;
    GetWindowsVersion(gWindowsVersion);
    const QString userFolder = DataRoot::perUserFolder();
    if (!QFileInfo(userFolder).isDir() && !QDir().mkpath(userFolder)) {
        Prompter::Answer answer = Prompter::Answer::Ok;
        showConnectFailure(QStringLiteral("Main"),
                           75,
                           QStringLiteral("Path/File access error: \"%1\"").arg(userFolder),
                           Prompter::Buttons::OkCancel,
                           &answer);
        if (answer == Prompter::Answer::Cancel)
            return StartupOutcome::Ended;
    }
    return StartupOutcome::Running;
}
