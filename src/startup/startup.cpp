#include "startup/startup.h"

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
#include "core/schema/objectsnamingmain.h"
#include "core/schema/schemaupdate.h"
#include "errorreport/systemversion.h"
#include "startup/filemarks.h"
#include "startup/startupcopy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>
#include <optional>

QString gstrDBPath;

namespace {

// DbFiles::liveFilesFoundDamaged() as the connections opened the files.
int damagedFindingsAtOpen = 0;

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
    const auto value = readOption(QLatin1String(OptionKey::SecurityOnOff), false);
    if (!value) {
        HandleError(
            QStringLiteral("modData_Conntect"), QStringLiteral("ConnectToDB"), value.error());
        return true;
    }
    return value.value() != QLatin1String("0");
}

// The start-up copy made before the main window: the database as it was before the start brings
// it up to date (the way back should the update go wrong). Whether an update is pending is read
// through the connections, so this comes once they are open; the database's mark was taken as
// the copy was planned. Any other copy, the first of a release included, is left to be made once
// the main window shows (`copy` stays needed): a copy of every row of a large database would
// otherwise keep the window away for as long as it takes. When the copy an update needs failed
// the update waits, and the user is told why; a live file the copy's check found damaged is told
// by itself.
enum class CopyBeforeUpdate { Current, Failed, Damaged };

CopyBeforeUpdate copyBeforeUpdate(StartupCopy::Plan &copy)
{
    if (!copy.needed || !databaseUpdatePending(copy.engine))
        return CopyBeforeUpdate::Current;
    const bool made = StartupCopy::makeNow(copy);
    copy.needed = false;
    if (made)
        return CopyBeforeUpdate::Current;
    if (DbFiles::liveFileFoundDamaged())
        return CopyBeforeUpdate::Damaged;
    prompter().inform(StartupCopy::updateWaitsMessage(copy), Prompter::Icon::Warning);
    return CopyBeforeUpdate::Failed;
}

// How much of the files a start reads before it opens them: all of them, unless the files are
// as the program's last clean close left them (FileMarks::takeCleanClose). After any other end
// (a crash, a kill, a power cut) or a change by another program the whole files are checked.
DbFiles::Depth depthOfCheck()
{
    return FileMarks::takeCleanClose() ? DbFiles::Depth::Bounded : DbFiles::Depth::Whole;
}

} // namespace

QString missingDatabaseMessage(const QString &path)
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
    // A backup is one file: it is not put back by hand.
    const QString orRestore = QStringLiteral(" Or restore a backup of your own by running %1.")
                                  .arg(DbFiles::restoreCommand(QStringLiteral("<backup file>")));
    return QStringLiteral("The database file \"%1\" is missing, so Harvenlode cannot start.\n\n")
               .arg(QDir::toNativeSeparators(path)) +
           whatToDo + orRestore;
}

bool BackupDB()
{
    return StartupCopy::makeNow(StartupCopy::plan(currentEngine()));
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
    const auto settings = readDatabaseSettings();
    if (!settings) {
        showConnectFailure(QStringLiteral("ConnectToDB"),
                           settings.error().number,
                           settings.error().description,
                           Prompter::Buttons::Ok);
        return StartupOutcome::Ended;
    }
    const bool server = settings.value().isServer();
    StartupCopy::Plan copy;
    if (!server) {
        // Without its database the program cannot start; one message says which file and what
        // to do.
        if (const auto missing = missingDatabaseFile()) {
            prompter().inform(missingDatabaseMessage(*missing), Prompter::Icon::Critical);
            return StartupOutcome::Ended;
        }
        if (const auto damaged = DbFiles::damagedLiveFile(depthOfCheck())) {
            prompter().inform(DbFiles::damagedMessage(*damaged, DbFiles::DamageTold::AtStart),
                              Prompter::Icon::Critical);
            return StartupOutcome::Ended;
        }
        // The files' mark, before the connections open them.
        copy = StartupCopy::plan(Engine::SQLite);
    }

    gstrDBPath = DataRoot::mainDbPath();
    ensureInstallationGuid();
    damagedFindingsAtOpen = DbFiles::liveFilesFoundDamaged();

    const Status opened = openConnections(settings.value());
    if (!opened.ok()) {
        showConnectFailure(QStringLiteral("ConnectToDB"),
                           opened.error().number,
                           opened.error().description,
                           Prompter::Buttons::Ok);
        return StartupOutcome::Ended;
    }
    if (server)
        copy = StartupCopy::plan(Engine::PostgreSQL);
    const CopyBeforeUpdate copied = copyBeforeUpdate(copy);
    // The copy's whole check found a file damaged that the start's check let through: the start
    // ends as for one found before the connections opened.
    if (copied == CopyBeforeUpdate::Damaged) {
        closeDatabase();
        return StartupOutcome::Ended;
    }
    if (copied == CopyBeforeUpdate::Failed || UpdateDatabase(true))
        gblnDBUpdateFailed = true;

    if (loginSwitchedOn() && !hooks.showLoginForm())
        return StartupOutcome::Ended;
    SetUserRole();
    hooks.showMainWindow();
    // What opening the connections made again of the office's own (Connection::attach), and
    // whatever an earlier opening made again and could not tell.
    ObjectsNamingMain::tellMended();
    StartupCopy::startInBackground(copy, hooks.showStatus);
    return StartupOutcome::Running;
}

void closeDatabase()
{
    // Breaking the start-up copy off leaves the earlier copies and no mark: the next start
    // copies again. Waiting for it could keep the program up for as long as the copy takes.
    StartupCopy::stop();
    // Every change into the database files themselves, so that they alone hold the data. So
    // also for a file found damaged: its WAL holds only what was committed before that (the
    // connections refuse every commit since), and left beside the file it would be applied to
    // the copy the office puts in its place.
    bool filesOpen = false;
    for (const Connection *c : {&gcnMain, &gcnIndicator}) {
        if (c->isOpen() && !c->server().isServer()) {
            filesOpen = true;
            // A checkpoint that cannot run now runs when the file is next opened.
            (void)Sql::select(c->db(), QStringLiteral("PRAGMA main.wal_checkpoint(TRUNCATE)"));
        }
    }
    gcnMain.close();
    gcnIndicator.close();
    // The next start need not read the whole files again (depthOfCheck), unless a check found
    // one damaged meanwhile (the start-up copy's): then the next start finds it so and refuses.
    if (filesOpen && DbFiles::liveFilesFoundDamaged() == damagedFindingsAtOpen)
        FileMarks::keepCleanClose();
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
        if (answer == Prompter::Answer::Cancel) {
            // Ended as the program's normal end: nothing runs on behind it.
            closeDatabase();
            return StartupOutcome::Ended;
        }
    }
    return StartupOutcome::Running;
}
