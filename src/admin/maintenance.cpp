#include "admin/maintenance.h"

#include "admin/backupimport.h"
#include "admin/serverbackup.h"
#include "core/clock.h"
#include "core/datarootlock.h"
#include "core/errorhandler.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "core/registry.h"
#include "core/scratch.h"
#include "core/worktick.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Maintenance {
namespace {

using BackupImport::kIndicatorImageTable;

Report failed(const DbFiles::Failure &f)
{
    return {f.busy ? Outcome::InUse : Outcome::Failed, f};
}

Report failed(int number, const QString &description)
{
    return {Outcome::Failed, {number, description}};
}

std::function<void()> &backgroundReadStop()
{
    static std::function<void()> stop;
    return stop;
}

// Nothing of this program may read a live file while it is replaced, nor hold a server session
// that counts as another workstation.
void stopBackgroundReads()
{
    if (backgroundReadStop())
        backgroundReadStop()();
}

void closeConnections()
{
    gcnMain.close();
    gcnIndicator.close();
}

// Whether the connection was ever opened in this process: harvenlode-setup restores without
// opening it.
bool everOpened(const Connection &c)
{
    return !c.path().isEmpty() || c.server().isServer();
}

// Opens both connections again (after success and failure alike); a failure to reopen is the
// result when the work itself went well. The files are opened as they are: a schema update
// pending (one that fails, say) is the update's to run and to tell, never the backup's.
Report reopenConnections(Report result)
{
    Status s = success();
    for (Connection *c : {&gcnMain, &gcnIndicator}) {
        if (s.ok() && everOpened(*c))
            s = c->reopen();
    }
    if (!s.ok() && result.outcome == Outcome::Done)
        return failed(s.error().number, s.error().description);
    return result;
}

// Writes `image` into a new table of the database at `path`. The backup is a file of its own
// that needs nothing beside it: a main file that was live is taken out of WAL mode first.
std::optional<DbFiles::Failure> embedIndicator(const QString &path, const QByteArray &image)
{
    DbFiles::fileStep();
    Sql::File file;
    Status s = file.open(path, SQLITE_OPEN_READWRITE);
    if (s)
        s = Sql::runScript(file.handle(),
                           QStringLiteral("PRAGMA journal_mode=DELETE; "
                                          "CREATE TABLE %1 (image BLOB NOT NULL)")
                               .arg(kIndicatorImageTable));
    if (s) {
        auto insert = Sql::Statement::prepare(
            file.handle(),
            QStringLiteral("INSERT INTO %1 (image) VALUES (?)").arg(kIndicatorImageTable));
        s = insert ? insert.value().run({image}) : Status(insert.error());
    }
    if (!s)
        return DbFiles::Failure{75, s.error().description};
    return std::nullopt;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Consistent copies of two SQLite files of the program, each checked before and after.
std::optional<DbFiles::Failure> copyParts(const QString &main,
                                          const QString &indicator,
                                          const QString &mainPart,
                                          const QString &indicatorPart)
{
    // The live files themselves hold every change too, for whoever copies them by hand; a file
    // another program is reading just keeps its WAL (the copy below reads it either way).
    DbFiles::checkpoint(indicator);
    DbFiles::checkpoint(main);
    auto failure = DbFiles::copyDatabase(indicator, indicatorPart, DbFile::Indicator);
    if (!failure)
        failure = DbFiles::copyDatabase(main, mainPart, DbFile::Main);
    return failure;
}

// The two parts of a backup: consistent copies of the two files, or on a server installation
// the server's rows written into files of the same form.
std::optional<DbFiles::Failure> writeParts(const QString &mainPart, const QString &indicatorPart)
{
    if (ServerBackup::onServer())
        return ServerBackup::writeFiles(gcnMain.server(), mainPart, indicatorPart);
    return copyParts(DataRoot::mainDbPath(), DataRoot::indicatorDbPath(), mainPart, indicatorPart);
}

using PartsWriter =
    std::function<std::optional<DbFiles::Failure>(const QString &, const QString &)>;

// The two parts of a backup file, written beside its target and then assembled into it: the
// main part carrying the indicator part inside it. Parts not assembled are removed.
class BackupParts
{
public:
    explicit BackupParts(QString target)
        : m_target(std::move(target))
        , m_main(DbFiles::temporaryBeside(m_target, "main"))
        , m_indicator(DbFiles::temporaryBeside(m_target, "indicator"))
    {
        DbFiles::removeStaleTemporaries(m_target);
        removeParts();
    }
    ~BackupParts() { removeParts(); }
    BackupParts(const BackupParts &) = delete;
    BackupParts &operator=(const BackupParts &) = delete;

    std::optional<DbFiles::Failure> write(const PartsWriter &writer)
    {
        return writer(m_main, m_indicator);
    }
    // Writes into the main part: never while it is a link to a live file.
    std::optional<DbFiles::Failure> assemble()
    {
        auto failure = embedIndicator(m_main, readFile(m_indicator));
        if (!failure)
            failure = DbFiles::replaceFile(m_main, m_target);
        return failure;
    }

private:
    void removeParts()
    {
        DbFiles::removeWithCompanions(m_main);
        DbFiles::removeWithCompanions(m_indicator);
    }

    QString m_target;
    QString m_main;
    QString m_indicator;
};

// One backup file at `target` from the two parts `writer` makes.
std::optional<DbFiles::Failure> assembleBackup(const QString &target, const PartsWriter &writer)
{
    BackupParts parts(target);
    auto failure = parts.write(writer);
    if (!failure)
        failure = parts.assemble();
    return failure;
}

// The parts of the dated copy a compaction keeps: the live main file itself, linked under the
// part's name, so that its data is not copied once more (the compaction copies it anyway); it is
// the file as it is until the compacted file takes its place, and only then becomes the copy.
// The small indicator file is copied. Where the backup folder cannot hold a link to the live file
// (another file system, one without links), the main file is copied as for any backup.
std::optional<DbFiles::Failure> linkOrCopyParts(const QString &mainPart,
                                                const QString &indicatorPart)
{
    DbFiles::fileStep();
    if (::link(QFile::encodeName(DataRoot::mainDbPath()).constData(),
               QFile::encodeName(mainPart).constData()) != 0)
        return copyParts(
            DataRoot::mainDbPath(), DataRoot::indicatorDbPath(), mainPart, indicatorPart);
    return DbFiles::copyDatabase(DataRoot::indicatorDbPath(), indicatorPart, DbFile::Indicator);
}

bool bothFree()
{
    return DbFiles::isFree(DataRoot::mainDbPath()) && DbFiles::isFree(DataRoot::indicatorDbPath());
}

const Report kInUse{Outcome::InUse, {70, QStringLiteral("Permission denied"), true}};

// A compacted copy of a live file beside it, ready to be moved in.
std::optional<DbFiles::Failure> compactInto(const QString &live, const QString &compacted)
{
    auto failure = DbFiles::copyDatabase(live, compacted);
    if (!failure)
        failure = DbFiles::prepareForUse(compacted);
    return failure;
}

// Files of the restore's own making, removed whatever the outcome (with SQLite's companions).
class TemporaryFiles
{
public:
    explicit TemporaryFiles(QStringList paths)
        : m_paths(std::move(paths))
    {
        removeAll();
    }
    ~TemporaryFiles() { removeAll(); }
    TemporaryFiles(const TemporaryFiles &) = delete;
    TemporaryFiles &operator=(const TemporaryFiles &) = delete;

private:
    void removeAll()
    {
        for (const QString &p : std::as_const(m_paths))
            DbFiles::removeWithCompanions(p);
    }
    QStringList m_paths;
};

// A backup is done only once Restore a BackUp takes it: read back as the restore reads it, but
// its pages, which were checked as they were copied. One it would refuse is removed; one whose
// reading back could not run at all is kept, and the office is told that it was not read back.
std::optional<DbFiles::Failure> readBack(const QString &backup)
{
    const QString indicator = Scratch::path("backup.indicator-check");
    const TemporaryFiles scratch({indicator});
    const auto checked = BackupImport::check(backup, indicator, BackupImport::Pages::Trusted);
    if (checked.verdict == BackupImport::Verdict::Imported)
        return std::nullopt;
    if (checked.verdict == BackupImport::Verdict::Failed)
        return DbFiles::Failure{
            75,
            QStringLiteral("The backup \"%1\" was written and kept, but reading it back as "
                           "Restore a BackUp does could not run (%2), so it is not known whether "
                           "Restore a BackUp takes it.")
                .arg(QDir::toNativeSeparators(backup), checked.failure.description)};
    QFile::remove(backup);
    return DbFiles::Failure{75,
                            QStringLiteral("The backup \"%1\" was written, but reading it back "
                                           "as Restore a BackUp does failed, so it was removed.")
                                .arg(QDir::toNativeSeparators(backup))};
}

// One backup file of both databases at `target` (on SQLite made while the connections are
// closed), read back before it counts as made.
std::optional<DbFiles::Failure> writeBackup(const QString &target)
{
    auto failure = assembleBackup(target, writeParts);
    if (!failure)
        failure = readBack(target);
    return failure;
}

// The number reported for a disk that has no room left.
constexpr int kDiskFull = 61;

// Why writing `to` failed (errno `error`): a full disk in the office's words.
DbFiles::Failure writeFailure(const QString &to, int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return {kDiskFull,
                QStringLiteral("The disk is full: \"%1\" could not be written. Make room on the "
                               "disk and try again.")
                    .arg(QDir::toNativeSeparators(to))};
    return {
        75,
        QStringLiteral("Path/File access error (%1)").arg(QString::fromLocal8Bit(strerror(error)))};
}

// Writes all of `bytes` to the file descriptor; errno's value for the write that failed, 0 when
// everything was written.
int writeAll(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += n;
    }
    return 0;
}

// A byte copy that ticks as it goes (a backup may be hundreds of megabytes). A copy that could
// not be written whole (a full disk) is removed.
std::optional<DbFiles::Failure> copyFile(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return DbFiles::Failure{75, QStringLiteral("Path/File access error")};
    const int out =
        ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0)
        return writeFailure(to, errno);
    int error = 0;
    QByteArray chunk;
    while (!error && !(chunk = in.read(4 << 20)).isEmpty()) {
        error = writeAll(out, chunk);
        WorkTick::tick();
    }
    if (!error && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && !error)
        error = errno;
    if (error) {
        QFile::remove(to);
        return writeFailure(to, error);
    }
    if (in.error() != QFileDevice::NoError) {
        QFile::remove(to);
        return DbFiles::Failure{75, in.errorString()};
    }
    return std::nullopt;
}

// The path with its links followed and its folder made canonical; a file that does not exist
// yet keeps its name.
QString resolved(QString path)
{
    for (int hops = 0; hops < 32 && QFileInfo(path).isSymLink(); ++hops)
        path = QFileInfo(path).symLinkTarget();
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

// Whether two existing paths are one file (hard links included).
bool sameInode(const QString &a, const QString &b)
{
    struct stat sa
    {
    }, sb{};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

Report damaged(const QString &path)
{
    Report r{Outcome::Damaged, {SQLITE_CORRUPT, DbFiles::damagedMessage(path)}};
    r.damagedFile = path;
    return r;
}

// Both live files checked once, before anything is written (the dated copy of a compaction is
// the main file as it is): a damaged one is told as such; one that is not ours, or that cannot
// be read, is a failure.
std::optional<Report> unfitLiveFile()
{
    for (const auto &[path, kind] : {std::pair{DataRoot::mainDbPath(), DbFile::Main},
                                     std::pair{DataRoot::indicatorDbPath(), DbFile::Indicator}}) {
        if (const auto failure = DbFiles::unsound(path, kind))
            return failure->number == SQLITE_CORRUPT ? damaged(path) : failed(*failure);
    }
    return std::nullopt;
}

// An object of the office's a restore did not make, as it is told: what it is, and why.
QString keptLine(const Schema::ObjectKept &object)
{
    return object.table.compare(object.name, Qt::CaseInsensitive) == 0
               ? QStringLiteral("%1 %2: %3").arg(object.kind, object.name, object.reason)
               : QStringLiteral("%1 %2 of %3: %4")
                     .arg(object.kind, object.name, object.table, object.reason);
}

Report refusal(BackupImport::Verdict verdict)
{
    return {verdict == BackupImport::Verdict::Newer ? Outcome::NewerBackup : Outcome::NotABackup,
            {0, {}}};
}

// Byte copies of the live files and their journals, as they are, into `folder`: no check reads
// them, so damage and all is kept for whoever looks into it later. Kept whole or not at all: a
// copy that fails (a full disk) takes the copies made before it with it, and the folder when it
// is left empty.
std::optional<DbFiles::Failure> keepAsTheyAre(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return DbFiles::Failure{75, QStringLiteral("Path/File access error: \"%1\"").arg(folder)};
    QStringList kept;
    for (const QString &live : {DataRoot::mainDbPath(), DataRoot::indicatorDbPath()}) {
        for (const char *companion : {"", "-wal", "-journal"}) {
            const QString file = live + QLatin1String(companion);
            if (!QFileInfo(file).isFile())
                continue;
            const QString copy = folder + QLatin1Char('/') + QFileInfo(file).fileName();
            if (auto failure = copyFile(file, copy)) {
                for (const QString &made : std::as_const(kept))
                    QFile::remove(made);
                QDir().rmdir(folder);
                return failure;
            }
            kept << copy;
        }
    }
    DbFiles::syncFolder(folder);
    return std::nullopt;
}

// The database as it is before a restore replaces it: a backup file; or, where no backup can be
// made of it (a check found or finds a live file damaged, or one of the two is missing), its
// files kept aside as they are.
std::optional<DbFiles::Failure> keepReplacedDatabase(Report &done)
{
    const QDateTime now = Clock::now();
    const bool mainThere = QFileInfo::exists(DataRoot::mainDbPath());
    const bool indicatorThere = QFileInfo::exists(DataRoot::indicatorDbPath());
    if (!mainThere && !indicatorThere)
        return std::nullopt; // nothing to keep
    if (mainThere && indicatorThere && !DbFiles::liveFileFoundDamaged()) {
        const QString kept =
            DataRoot::path(DataRoot::kBackupFolder) + QLatin1Char('/') + restoreKeepName(now);
        const auto failure = writeBackup(kept);
        if (!failure) {
            done.keptCopy = kept;
            return std::nullopt;
        }
        // The backup's check found a live file damaged: it is kept aside below.
        if (!DbFiles::liveFileFoundDamaged())
            return failure;
    }
    done.damagedFilesKept = DbFiles::damagedFilesFolder(now);
    return keepAsTheyAre(done.damagedFilesKept);
}

// With the connections closed and the data root held alone: keeps the database as it is
// (keepReplacedDatabase), then puts the new files in its place as one change.
Report replaceLiveFiles(const QString &newMain, const QString &newIndicator)
{
    Report done;
    auto failure = keepReplacedDatabase(done);
    WorkTick::tick();
    if (!failure)
        failure = DbFiles::prepareForUse(newIndicator);
    if (!failure)
        failure = DbFiles::prepareForUse(newMain);
    if (!failure)
        failure = DbFiles::replaceTogether(
            {{newMain, DataRoot::mainDbPath()}, {newIndicator, DataRoot::indicatorDbPath()}});
    if (failure)
        return failed(*failure);
    return done;
}

// On a server installation: refused while another session is connected; the dated copy is
// written, then the server frees the space of deleted rows and refreshes its statistics.
// Another workstation (or any other session) is connected to the server database.
const Report kServerInUse{
    Outcome::InUse,
    {70,
     QStringLiteral("Database is in use. System cannot perform this task now. "
                    "Another workstation is connected to the database."),
     true}};

Report compactOnServer()
{
    if (ServerBackup::otherSessions() != 0)
        return kServerInUse;
    QDir().mkpath(DataRoot::path(DataRoot::kBackupFolder));
    auto failure = writeBackup(DataRoot::path(DataRoot::kBackupFolder) + QLatin1Char('/') +
                               compactionCopyName(Clock::today()));
    if (!failure)
        failure = ServerBackup::compact();
    return failure ? failed(*failure) : Report{};
}

// On a server installation: the database as it was is kept as a backup file, then the rows of
// the new files replace the server's rows in one transaction.
Report restoreOnServer(const QString &newMain, const QString &newIndicator)
{
    if (ServerBackup::otherSessions() != 0)
        return kServerInUse;
    QDir().mkpath(DataRoot::path(DataRoot::kBackupFolder));
    const QString kept =
        DataRoot::path(DataRoot::kBackupFolder) + QLatin1Char('/') + restoreKeepName(Clock::now());
    auto failure = writeBackup(kept);
    WorkTick::tick();
    Report done;
    if (!failure)
        failure = ServerBackup::loadFiles(newMain, newIndicator, &done.told);
    if (failure)
        return failed(*failure);
    done.keptCopy = kept;
    return done;
}

// The texts of the keys and rows told, one a line: "key: what".
QStringList keyLines(const QList<Schema::KeyTold> &keys, const QString &one, const QString &many)
{
    QStringList lines;
    for (const Schema::KeyTold &key : keys)
        lines << QStringLiteral("%1: %2 (%3%4)")
                     .arg(key.key,
                          key.rows == 1 ? one : many.arg(key.rows),
                          key.values.join(QStringLiteral(", ")),
                          key.values.size() < key.rows ? QStringLiteral(", ...") : QString());
    return lines;
}

} // namespace

QString officePartMessage(const Report &done)
{
    QStringList told;
    // What came back under another name than the backup's, a line each, under `heading`.
    const auto keptUnder = [&told](const QStringList &names, const char *heading) {
        if (!names.isEmpty())
            told << QString::fromLatin1(heading).arg(names.join(QLatin1Char('\n')));
    };
    QStringList setAside;
    for (const Schema::SetAside &aside : done.kept.tables)
        setAside << QStringLiteral("%1, kept as %2").arg(aside.table, aside.keptAs);
    keptUnder(setAside,
              "The backup holds these tables of your own under a name Harvenlode gives a table of "
              "its own, in another form than Harvenlode makes it:\n%1\n\nEach came back under the "
              "name given, with its rows, beside the table Harvenlode makes.");
    QStringList renamed;
    for (const Schema::NameTaken &taken : done.kept.namesTaken)
        renamed << QStringLiteral("%1, kept as %2").arg(taken.name, taken.keptAs);
    keptUnder(renamed,
              "The backup holds these of your own under the name of an index of Harvenlode's "
              "own:\n%1\n\nEach came back as it was under the name given, beside Harvenlode's "
              "index. A report or tool of your own that names it should name it so from now on.");
    QStringList refused;
    for (const Schema::ObjectKept &object : done.kept.objects)
        refused << keptLine(object);
    if (!refused.isEmpty())
        told << QStringLiteral("These of your own did not come back, because SQLite refused them "
                               "in the restored database or Harvenlode makes nothing from their "
                               "text:\n%1\n\nEach is as it was in %2. The text of each is kept "
                               "in the table tblSchemaObjectKept of the database, with the "
                               "reason, so that it can be made again once what it needs is in "
                               "place.")
                    .arg(refused.join(QLatin1Char('\n')), done.restoredFrom);
    if (!done.mended.isEmpty())
        told << ObjectsNamingMain::mendedMessage(done.mended);
    if (!done.updated.isEmpty())
        told << Schema::keptAsideMessage(done.updated);
    if (!done.told.notLoaded.isEmpty())
        told << QStringLiteral("These of your own have no place in the server database, whose "
                               "tables its administrator keeps, so they did not come:\n%1\n\n"
                               "They stay as they are in %2.")
                    .arg(done.told.notLoaded.join(QLatin1Char('\n')), done.restoredFrom);
    if (!done.told.keptRows.isEmpty())
        told << QStringLiteral(
                    "These rows that the backup does not hold were kept, because rows of your "
                    "own name them under a key that Harvenlode may not change (its table belongs "
                    "to another role of the server):\n%1\n\nThe rows of your own are as they "
                    "were, and so is the key. To have the database as the backup holds it, the "
                    "owner of that table may delete its rows that name them (or let Harvenlode's "
                    "login act as the table's owner), and the backup be restored again.")
                    .arg(keyLines(done.told.keptRows,
                                  QStringLiteral("1 row kept"),
                                  QStringLiteral("%1 rows kept"))
                             .join(QLatin1Char('\n')));
    if (!done.told.keys.isEmpty())
        told << QStringLiteral(
                    "Rows of your own name rows that the backup does not hold, under these "
                    "keys:\n%1\n\nHarvenlode left these rows as they were. Each key is in place "
                    "again and holds for every row written from now on; the server checks the "
                    "rows that were there (ALTER TABLE ... VALIDATE CONSTRAINT) once they name "
                    "rows that are there.")
                    .arg(keyLines(done.told.keys,
                                  QStringLiteral("1 row names what is not there"),
                                  QStringLiteral("%1 rows name what is not there"))
                             .join(QLatin1Char('\n')));
    return told.join(QStringLiteral("\n\n"));
}

QString compactionCopyName(const QDate &day)
{
    return QStringLiteral("Backup_%1_%2_%3.db").arg(day.month()).arg(day.day()).arg(day.year());
}

QString defaultBackupName(const QDate &day)
{
    return QStringLiteral("Harvenlode%1-%2-%3").arg(day.month()).arg(day.day()).arg(day.year());
}

QString restoreKeepName(const QDateTime &when)
{
    return QStringLiteral("BeforeRestore_%1.db")
        .arg(when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
}

bool isLiveDatabaseFile(const QString &path)
{
    const QString target = resolved(path);
    for (const QString &live : {DataRoot::mainDbPath(), DataRoot::indicatorDbPath()}) {
        for (const char *companion : {"", "-wal", "-shm", "-journal"}) {
            const QString file = live + QLatin1String(companion);
            if (resolved(file) == target || sameInode(path, file))
                return true;
        }
    }
    return false;
}

Report compactDatabase()
{
    stopBackgroundReads();
    if (ServerBackup::onServer())
        return compactOnServer();
    closeConnections();
    Report result;
    DataRootLock::ExclusiveUse lock;
    if (!lock.acquired() || !bothFree()) {
        result = kInUse;
    } else if (const auto unfit = unfitLiveFile()) {
        result = *unfit;
    } else {
        DbFiles::removeLeftovers();
        // The dated copy keeps the database as it was before the compaction.
        BackupParts copy(DataRoot::path(DataRoot::kBackupFolder) + QLatin1Char('/') +
                         compactionCopyName(Clock::today()));
        const QString main = DataRoot::mainDbPath() + QStringLiteral(".compact");
        const QString indicator = DataRoot::indicatorDbPath() + QStringLiteral(".compact");
        auto failure = copy.write(linkOrCopyParts);
        if (!failure)
            failure = compactInto(DataRoot::mainDbPath(), main);
        if (!failure)
            failure = compactInto(DataRoot::indicatorDbPath(), indicator);
        if (!failure)
            failure = DbFiles::replaceTogether(
                {{main, DataRoot::mainDbPath()}, {indicator, DataRoot::indicatorDbPath()}});
        // The old main file is no longer live: it becomes the copy.
        if (!failure)
            failure = copy.assemble();
        if (failure)
            result = failed(*failure);
        DbFiles::removeWithCompanions(main);
        DbFiles::removeWithCompanions(indicator);
    }
    return reopenConnections(result);
}

QString missingFolderMessage(const QString &folder)
{
    return QStringLiteral("The folder \"%1\" does not exist.\nPlease type or browse to an existing "
                          "folder for the backup.")
        .arg(QDir::toNativeSeparators(folder));
}

Report backupDatabase(const QString &targetPath)
{
    // A mistyped folder is the user's slip, told in plain words before anything is closed.
    if (!QFileInfo(QFileInfo(targetPath).absolutePath()).isDir())
        return {Outcome::InvalidPath, {76, QStringLiteral("Path not found")}};
    if (isLiveDatabaseFile(targetPath))
        return {Outcome::LiveTarget, {75, QStringLiteral("Path/File access error")}};
    Report result;
    if (ServerBackup::onServer()) {
        if (const auto failure = writeBackup(targetPath))
            result = failed(*failure);
    } else {
        closeConnections();
        if (const auto bad = DbFiles::damagedLiveFile())
            result = damaged(*bad);
        else if (auto failure = writeBackup(targetPath))
            result = failed(*failure);
        result = reopenConnections(result);
    }
    // The backup a damaged database's message names as a way back (DbFiles::damagedMessage).
    if (result.outcome == Outcome::Done)
        SetRegistryValue(QLatin1String(DbFiles::kLastBackupValue),
                         QFileInfo(targetPath).absoluteFilePath());
    return result;
}

QString restoredMessage(const Report &done)
{
    QStringList told{QStringLiteral("Database restored successfully.")};
    if (!done.damagedFilesKept.isEmpty())
        told << QStringLiteral("The damaged database files are kept as they were in \"%1\". They "
                               "are no backup: Restore a BackUp refuses them.")
                    .arg(QDir::toNativeSeparators(done.damagedFilesKept));
    else if (!done.keptCopy.isEmpty())
        told << QStringLiteral("The database as it was before the restore is kept in \"%1\".")
                    .arg(QDir::toNativeSeparators(done.keptCopy));
    if (const QString office = officePartMessage(done); !office.isEmpty())
        told << office;
    return told.join(QStringLiteral("\n\n"));
}

bool IsValidFile(const QString &path)
{
    const QString indicator = Scratch::path("check.indicator-check");
    const TemporaryFiles scratch({indicator});
    return BackupImport::check(path, indicator).verdict == BackupImport::Verdict::Imported;
}

std::optional<QString> databaseCopyMessage(const QString &path)
{
    if (isLiveDatabaseFile(path))
        return std::nullopt;
    for (const DbFile kind : {DbFile::Main, DbFile::Indicator}) {
        if (BackupImport::checkDatabaseFile(path, kind).verdict != BackupImport::Verdict::Imported)
            continue;
        const QString live =
            kind == DbFile::Main ? DataRoot::mainDbPath() : DataRoot::indicatorDbPath();
        const QString other =
            kind == DbFile::Main ? DataRoot::indicatorDbPath() : DataRoot::mainDbPath();
        const QString half = DbFiles::otherStartupHalf(path, kind);
        const QString pair =
            QFileInfo(half).isFile()
                ? QStringLiteral("\"%1\" over \"%2\" and \"%3\" over \"%4\"")
                      .arg(QDir::toNativeSeparators(path),
                           QDir::toNativeSeparators(live),
                           QDir::toNativeSeparators(half),
                           QDir::toNativeSeparators(other))
                : QStringLiteral("\"%1\" over \"%2\", and the copy of \"%3\" made with it "
                                 "over that file")
                      .arg(QDir::toNativeSeparators(path),
                           QDir::toNativeSeparators(live),
                           QDir::toNativeSeparators(other));
        return QStringLiteral("\"%1\" is no backup: it is a copy of the database file \"%2\" "
                              "alone, as Harvenlode makes one at each start in \"%3\". Such a "
                              "copy is not restored but put back by hand, with the copy of the "
                              "other database file made at the same time: close Harvenlode and "
                              "copy %4. Nothing was changed.")
            .arg(QDir::toNativeSeparators(path),
                 QFileInfo(live).fileName(),
                 QDir::toNativeSeparators(DataRoot::path(DataRoot::kBackupFolder)),
                 pair);
    }
    return std::nullopt;
}

void checkWaysBackAsRestoreDoes()
{
    DbFiles::setWayBackChecks({IsValidFile, [](const QString &main, const QString &indicator) {
                                   const auto restores = [](const QString &copy, DbFile kind) {
                                       return BackupImport::checkDatabaseFile(copy, kind).verdict ==
                                              BackupImport::Verdict::Imported;
                                   };
                                   return restores(main, DbFile::Main) &&
                                          restores(indicator, DbFile::Indicator);
                               }});
}

std::optional<DbFiles::Failure> writeServerStartupCopy(const DatabaseSettings &server,
                                                       const QString &main,
                                                       const QString &indicator)
{
    QDir().mkpath(QFileInfo(main).absolutePath());
    DbFiles::removeStaleTemporaries(main);
    DbFiles::removeStaleTemporaries(indicator);
    const QString mainPart = DbFiles::temporaryBeside(main, "copy");
    const QString indicatorPart = DbFiles::temporaryBeside(indicator, "copy");
    const TemporaryFiles parts({mainPart, indicatorPart});
    auto failure = ServerBackup::writeFiles(server, mainPart, indicatorPart);
    if (!failure && WorkTick::stopRequested())
        failure = DbFiles::Failure{75, QStringLiteral("The copy was stopped.")};
    if (!failure)
        failure = DbFiles::replaceFile(mainPart, main);
    if (!failure)
        failure = DbFiles::replaceFile(indicatorPart, indicator);
    return failure;
}

Report restoreDatabase(const QString &backupPath)
{
    if (backupPath.isEmpty() || !QFileInfo(backupPath).isFile())
        return {Outcome::InvalidPath, {53, QStringLiteral("File not found")}};
    // A file longer than its pages is refused before the copy, which would take its time.
    if (!BackupImport::fitsItsHeader(backupPath))
        return refusal(BackupImport::Verdict::NotABackup);
    // The chosen file is checked and read on a private copy: neither it nor the live files are
    // opened by the check, and the copy goes whatever the outcome.
    const QString copy = Scratch::path("temp.db");
    const QString indicator = Scratch::path("temp.db.indicator-check");
    // On SQLite the new files are built beside the live ones, to be renamed in; a server
    // installation only reads their rows.
    const bool server = ServerBackup::onServer();
    const QString newMain = server ? Scratch::path("restore-main.db")
                                   : DataRoot::mainDbPath() + QStringLiteral(".restore");
    const QString newIndicator = server ? Scratch::path("restore-indicator.db")
                                        : DataRoot::indicatorDbPath() + QStringLiteral(".restore");
    const TemporaryFiles temporary({copy, indicator, newMain, newIndicator});
    if (auto failure = copyFile(backupPath, copy))
        return failed(*failure);
    // On SQLite the files keep the backup's version, and the update that follows the restore
    // brings them up to date; the server's rows must be of the server's own version.
    std::optional<BackupImport::Versions> upTo;
    if (server) {
        const auto versions = ServerBackup::fileVersions();
        if (!versions)
            return failed(75, versions.error().description);
        upTo = versions.value();
    }
    const auto imported = BackupImport::import(copy, indicator, newMain, newIndicator, upTo);
    if (imported.verdict == BackupImport::Verdict::Failed)
        return failed(imported.failure);
    if (imported.verdict != BackupImport::Verdict::Imported)
        return refusal(imported.verdict);
    stopBackgroundReads();
    Report done;
    if (server) {
        // What of the office's the server takes is the load's to tell; what the new files could
        // not take either did not come.
        done = restoreOnServer(newMain, newIndicator);
        for (const Schema::ObjectKept &object : imported.kept.objects)
            done.told.notLoaded << QStringLiteral("the ") + keptLine(object);
        done.updated = imported.updated;
    } else {
        closeConnections();
        DataRootLock::ExclusiveUse lock;
        done = reopenConnections(
            !lock.acquired() || !bothFree() ? kInUse : replaceLiveFiles(newMain, newIndicator));
        done.kept = imported.kept;
        done.mended = imported.mended;
        for (ObjectsNamingMain::Mended &mended : done.mended)
            mended.file = backupPath;
    }
    done.restoredFrom =
        QStringLiteral("the backup \"%1\"").arg(QDir::toNativeSeparators(backupPath));
    return done;
}

} // namespace Maintenance

namespace Maintenance {

void setBackgroundReadStop(std::function<void()> stop)
{
    backgroundReadStop() = std::move(stop);
}

Report moveIntoServer(const QString &mainFile, const QString &indicatorFile)
{
    if (!ServerBackup::onServer())
        return failed(5, QStringLiteral("The database engine is not PostgreSQL."));
    if (!QFileInfo(mainFile).isFile() || !QFileInfo(indicatorFile).isFile())
        return {Outcome::InvalidPath, {53, QStringLiteral("File not found")}};
    // The two files become one backup file, which is then restored into the server.
    const QString backup = Scratch::path("move.db");
    const TemporaryFiles temporary({backup});
    const auto failure =
        assembleBackup(backup, [&](const QString &mainPart, const QString &indicatorPart) {
            return copyParts(mainFile, indicatorFile, mainPart, indicatorPart);
        });
    if (failure)
        return failure->number == SQLITE_CORRUPT || failure->number == SQLITE_NOTADB
                   ? Report{Outcome::NotABackup, *failure}
                   : failed(*failure);
    Report done = restoreDatabase(backup);
    done.restoredFrom =
        QStringLiteral("the SQLite files \"%1\" and \"%2\"")
            .arg(QDir::toNativeSeparators(mainFile), QDir::toNativeSeparators(indicatorFile));
    return done;
}

} // namespace Maintenance

void CompactDatabase()
{
    tellCompactionOutcome(Maintenance::compactDatabase());
}

void tellCompactionOutcome(const Maintenance::Report &r)
{
    switch (r.outcome) {
    case Maintenance::Outcome::Done:
        prompter().inform(QStringLiteral("System has finished compacting the database."));
        break;
    case Maintenance::Outcome::InUse:
        prompter().inform(
            QStringLiteral("Database is in use. System cannot perform this task now."),
            Prompter::Icon::None);
        break;
    case Maintenance::Outcome::Damaged:
        prompter().inform(r.failure.description, Prompter::Icon::Critical);
        break;
    default: {
        int number = r.failure.number;
        HandleError(QStringLiteral("General Function"),
                    QStringLiteral("CompactDatabase"),
                    number,
                    r.failure.description);
        break;
    }
    }
}
