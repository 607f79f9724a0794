#include "core/dbfiles.h"

#include "core/paths.h"
#include "core/registry.h"
#include "core/shownformats.h"

#include <QDir>
#include <QFileInfo>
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

std::optional<KnownBackup> lastBackupMade()
{
    const QString path = GetRegistryValue(QLatin1String(kLastBackupValue));
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return std::nullopt;
    return KnownBackup{info.absoluteFilePath(), info.lastModified()};
}

std::optional<KnownBackup> newestCompactionCopy()
{
    std::optional<KnownBackup> newest;
    const QFileInfoList copies =
        QDir(backupFolder()).entryInfoList({QStringLiteral("Backup_*_*_*.db")}, QDir::Files);
    for (const QFileInfo &copy : copies) {
        if (!newest || copy.lastModified() > newest->made)
            newest = KnownBackup{copy.absoluteFilePath(), copy.lastModified()};
    }
    return newest;
}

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
                .arg(dateTimeText(copies.made),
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
                    .arg(native(backup.path), dateTimeText(backup.made)) +
                restoreHow(backup.path, when)};
}

WayBack ownBackupWay(DamageTold when)
{
    return {{},
            QStringLiteral("A backup of your own, made with Make a BackUp. ") +
                restoreHow(QStringLiteral("<backup file>"), when)};
}

} // namespace

std::optional<StartupCopies> newestStartupCopies()
{
    const QString main = QLatin1String(DataRoot::kMainDbName);
    const QString indicator = QLatin1String(DataRoot::kIndicatorDbName);
    const QString suffix = QLatin1String(DataRoot::kDbSuffix);
    const QRegularExpression named(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(main) + QStringLiteral("(\\d*)") +
        QRegularExpression::escape(suffix)));
    std::optional<StartupCopies> newest;
    const QDir folder(backupFolder());
    for (const QFileInfo &copy :
         folder.entryInfoList({main + QStringLiteral("*") + suffix}, QDir::Files)) {
        const auto match = named.match(copy.fileName());
        if (!match.hasMatch())
            continue;
        const QString pair = folder.filePath(indicator + match.captured(1) + suffix);
        if (!QFileInfo(pair).isFile())
            continue;
        if (!newest || copy.lastModified() > newest->made)
            newest = StartupCopies{copy.absoluteFilePath(), pair, copy.lastModified()};
    }
    return newest;
}

std::optional<KnownBackup> newestKnownBackup()
{
    const auto made = lastBackupMade();
    const auto compaction = newestCompactionCopy();
    if (made && compaction)
        return compaction->made > made->made ? compaction : made;
    return made ? made : compaction;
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
    QList<WayBack> ways;
    if (const auto copies = newestStartupCopies())
        ways << startupCopiesWay(*copies);
    const auto backup = newestKnownBackup();
    ways << (backup ? backupWay(*backup, when) : ownBackupWay(when));
    std::sort(ways.begin(), ways.end(), [](const WayBack &a, const WayBack &b) {
        return a.made > b.made;
    });
    text += QStringLiteral("\n\nThe way back is to restore a copy of the database");
    if (ways.size() == 1)
        text += QLatin1Char(':');
    else if (backup)
        text += QStringLiteral("; take the newer one (what was entered after it was made is "
                               "lost):");
    else
        text += QStringLiteral(", either of these:");
    for (const WayBack &way : std::as_const(ways))
        text += QStringLiteral("\n- ") + way.line;
    return text;
}

QString damagedFilesFolder(const QDateTime &when)
{
    return DataRoot::path(DataRoot::kDataFolder) +
           QStringLiteral("/Damaged_%1").arg(when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
}

} // namespace DbFiles
