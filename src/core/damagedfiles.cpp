/*
 * Builds the text shown when a live database file is found damaged, listing each copy that would
 * put the data back, the newest first, and how to restore it. The copies come from three places:
 * pairs of start-up copies in the backup folder, the last backup recorded in the settings, and
 * dated compaction copies. Each copy is vetted through restores(), using checks installed by
 * setWayBackChecks(); its verdict is cached per file set until a file's stamp changes. checksMutex
 * guards the installed checks and the cache, and waysBack() holds it for the whole search.
 */
#include "core/dbfiles.h"

#include "core/paths.h"
#include "core/registry.h"
#include "core/shownformats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <algorithm>

// What the office is told about a damaged live file, and the copies it can take back.
namespace DbFiles {
namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString backupFolder()
{
    return DataRoot::path(DataRoot::kBackupFolder);
}

// When a copy was made, to the second: two copies of one minute are told apart.
QString madeText(const QDateTime &made)
{
    return shownDateText(made.date()) + QLatin1Char(' ') +
           made.time().toString(QStringLiteral("hh:mm:ss AP"));
}

// ---- what the checks found of each file -------------------------------------------------------

QMutex checksMutex;
// Holds the backup and start-up pair checks; a missing one means a copy restores when its files
// exist. It is replaced only under checksMutex.
WayBackChecks installedChecks;
// Per file: its stamp when checked, and what the check found.
QHash<QString, std::pair<QString, bool>> verdicts;

// Whether the files would restore, by `check` (none installed: whether they exist). Called with
// checksMutex held.
bool restores(const QStringList &files, const std::function<bool()> &check)
{
    // The stamps of all files, joined with spaces, form the cache's validity tag. Changing any one
    // file makes the stored verdict stale, and the check runs again.
    QString stamps;
    for (const QString &file : files) {
        const QString stamp = fileStamp(file);
        // If any file is not a regular file, the answer is false without running or caching the
        // check.
        if (!QFileInfo(file).isFile())
            return false;
        stamps += stamp + QLatin1Char(' ');
    }
    if (!check)
        return true;
    // Paths joined by newlines key the cache, so a pair and a single backup never share an entry.
    const QString key = files.join(QLatin1Char('\n'));
    const auto known = verdicts.constFind(key);
    if (known != verdicts.constEnd() && known->first == stamps)
        return known->second;
    const bool sound = check();
    verdicts.insert(key, {stamps, sound});
    return sound;
}

bool backupRestores(const QString &backup)
{
    const auto &check = installedChecks.backup;
    return restores({backup}, check ? [&] { return check(backup); } : std::function<bool()>());
}

// ---- the copies ----------------------------------------------------------------------------

struct StartupCopies
{
    QString main;
    QString indicator;
    QDateTime made;
};

struct KnownBackup
{
    QString path;
    QDateTime made;
};

// Every pair of start-up copies in Data/Backup, of whichever release made them
// ("Harvenlode1000.db" beside "Harvenlode-indicator1000.db"), the newest first.
QList<StartupCopies> startupCopies()
{
    QList<StartupCopies> pairs;
    const QDir folder(backupFolder());
    for (const QFileInfo &copy :
         folder.entryInfoList({QLatin1String(DataRoot::kMainDbName) + QStringLiteral("*") +
                               QLatin1String(DataRoot::kDbSuffix)},
                              QDir::Files)) {
        // The wildcard can match names with something other than digits between name and suffix.
        // otherStartupHalf() returns empty for those, and they are skipped, as is a main copy
        // whose indicator half is missing.
        const QString pair = otherStartupHalf(copy.absoluteFilePath(), DbFile::Main);
        if (!pair.isEmpty() && QFileInfo(pair).isFile())
            pairs << StartupCopies{copy.absoluteFilePath(), pair, copy.lastModified()};
    }
    // The pair is dated by the main copy's modification time.
    std::sort(pairs.begin(), pairs.end(), [](const StartupCopies &a, const StartupCopies &b) {
        return a.made > b.made;
    });
    return pairs;
}

std::optional<StartupCopies> newestSoundStartupCopies()
{
    const auto &check = installedChecks.copies;
    for (const StartupCopies &pair : startupCopies()) {
        // The check is wrapped so that restores() runs it only when the cache has no current
        // verdict.
        const auto checked = check ? [&] { return check(pair.main, pair.indicator); }
                                   : std::function<bool()>();
        if (restores({pair.main, pair.indicator}, checked))
            return pair;
    }
    return std::nullopt;
}

// The last backup Make a BackUp wrote (its path kept in the settings file), while it restores.
std::optional<KnownBackup> lastSoundBackupMade()
{
    const QString path = GetRegistryValue(QLatin1String(kLastBackupValue));
    const QFileInfo info(path);
    // The path is made absolute, so the cache key matches the one the compaction search builds for
    // the same file.
    if (path.isEmpty() || !info.isFile() || !backupRestores(info.absoluteFilePath()))
        return std::nullopt;
    return KnownBackup{info.absoluteFilePath(), info.lastModified()};
}

// The newest dated copy a compaction kept that was made after `after` and restores.
std::optional<KnownBackup> newestSoundCompactionCopy(const QDateTime &after)
{
    QFileInfoList copies =
        QDir(backupFolder()).entryInfoList({QStringLiteral("Backup_*_*_*.db")}, QDir::Files);
    std::sort(copies.begin(), copies.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.lastModified() > b.lastModified();
    });
    for (const QFileInfo &copy : std::as_const(copies)) {
        // The list is sorted newest first, so the first copy not newer than `after` ends the
        // search. With no last backup, `after` is invalid and every copy is tried.
        if (after.isValid() && copy.lastModified() <= after)
            break;
        if (backupRestores(copy.absoluteFilePath()))
            return KnownBackup{copy.absoluteFilePath(), copy.lastModified()};
    }
    return std::nullopt;
}

// ---- the message ---------------------------------------------------------------------------

// One way back, as a line of the message: the copy, when it was made, and how it is put back.
struct WayBack
{
    QDateTime made;
    QString line;
};

WayBack startupCopiesWay(const StartupCopies &copies)
{
    return {copies.made,
            QStringLiteral("The copies Harvenlode made at a start on %1: \"%2\" and \"%3\". "
                           "Close Harvenlode and copy them over \"%4\" and \"%5\".")
                .arg(madeText(copies.made),
                     native(copies.main),
                     native(copies.indicator),
                     native(DataRoot::mainDbPath()),
                     native(DataRoot::indicatorDbPath()))};
}

// How a backup file is restored: in the program that is open, or without it.
QString restoreHow(const QString &backup, DamageTold when)
{
    if (when == DamageTold::WhileOpen)
        return QStringLiteral("Restore it now with File > Restore a BackUp; the damaged files are "
                              "kept aside.");
    return QStringLiteral("Restore it by running %1 (without starting Harvenlode); the damaged "
                          "files are kept aside.")
        .arg(restoreCommand(backup));
}

WayBack backupWay(const KnownBackup &backup, DamageTold when)
{
    return {backup.made,
            QStringLiteral("The backup \"%1\", made on %2. ")
                    .arg(native(backup.path), madeText(backup.made)) +
                restoreHow(backup.path, when)};
}

WayBack ownBackupWay(DamageTold when)
{
    return {{},
            QStringLiteral("A backup of your own, made with Make a BackUp. ") +
                restoreHow(QStringLiteral("<backup file>"), when)};
}

// The ways back that would restore, the newest first.
QList<WayBack> waysBack(DamageTold when, bool &backupKnown)
{
    const QMutexLocker lock(&checksMutex);
    QList<WayBack> ways;
    if (const auto copies = newestSoundStartupCopies())
        ways << startupCopiesWay(*copies);
    const auto made = lastSoundBackupMade();
    if (made)
        ways << backupWay(*made, when);
    // A compaction copy is offered only when it is newer than the last backup made, since an older
    // one would only lose more.
    const auto compaction = newestSoundCompactionCopy(made ? made->made : QDateTime());
    if (compaction)
        ways << backupWay(*compaction, when);
    // When neither a recorded backup nor a compaction copy restores, the user's own backup is
    // offered instead, with a placeholder in the restore command.
    backupKnown = made || compaction;
    if (!backupKnown)
        ways << ownBackupWay(when);
    // The stable sort keeps the order above (start-up copies, last backup, compaction copy) for
    // copies of equal time.
    std::stable_sort(ways.begin(), ways.end(), [](const WayBack &a, const WayBack &b) {
        return a.made > b.made;
    });
    return ways;
}

} // namespace

QString otherStartupHalf(const QString &copy, DbFile kind)
{
    const QString main = QLatin1String(DataRoot::kMainDbName);
    const QString indicator = QLatin1String(DataRoot::kIndicatorDbName);
    const QString suffix = QLatin1String(DataRoot::kDbSuffix);
    // The pattern is anchored and the names are escaped, so only the exact name, optional digits
    // and suffix match. For example, the main name plus "1000" plus the suffix captures "1000".
    const QRegularExpression named(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(kind == DbFile::Main ? main : indicator) +
        QStringLiteral("(\\d*)") + QRegularExpression::escape(suffix)));
    const QFileInfo file(copy);
    const auto match = named.match(file.fileName());
    if (!match.hasMatch())
        return {};
    // The other half keeps the captured digits in the same folder. A non-matching name returns
    // empty, which callers read as "no pair".
    return file.dir().filePath((kind == DbFile::Main ? indicator : main) + match.captured(1) +
                               suffix);
}

void setWayBackChecks(WayBackChecks checks)
{
    // New checks can judge differently, so every cached verdict is dropped along with the old
    // checks.
    const QMutexLocker lock(&checksMutex);
    installedChecks = std::move(checks);
    verdicts.clear();
}

QString restoreCommand(const QString &backup)
{
    return QStringLiteral("harvenlode-setup %1 \"%2\"")
        .arg(QLatin1String(kRestoreBackupOption), native(backup));
}

QString damagedMessage(const QString &path, DamageTold when)
{
    QString text = QStringLiteral("The database file \"%1\" is damaged. ").arg(native(path));
    text += when == DamageTold::AtStart
                ? QStringLiteral("Harvenlode does not open it, so that nothing more is written "
                                 "into it.")
                : QStringLiteral("Harvenlode stays open, but it saves nothing more, so that "
                                 "nothing more is written into it.");
    bool backupKnown = false;
    const QList<WayBack> ways = waysBack(when, backupKnown);
    text += QStringLiteral("\n\nThe way back is to restore a copy of the database");
    // Example: start-up copies restore but no backup is known. That gives two ways (the copies and
    // the user's own backup), so the text reads "either of these". With one way it ends in a
    // colon.
    if (ways.size() == 1)
        text += QLatin1Char(':');
    else if (backupKnown)
        text += QStringLiteral("; take the newest one (what was entered after it was made is "
                               "lost):");
    else
        text += QStringLiteral(", either of these:");
    for (const WayBack &way : ways)
        text += QStringLiteral("\n- ") + way.line;
    return text;
}

QString damagedFilesFolder(const QDateTime &when)
{
    // The name carries the time to the second, so two damaged sets kept on one day get separate
    // folders.
    return DataRoot::path(DataRoot::kDataFolder) +
           QStringLiteral("/Damaged_%1").arg(when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
}

} // namespace DbFiles
