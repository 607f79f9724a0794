/*
 * Derives every path of an installation from one root: HARVENLODE_HOME when it is set and
 * non-empty, else a folder under the home directory. Each path is the root, a folder constant and
 * a file name, joined with slashes. layOut makes the folders of a fixed list in order and stops at
 * the first one that fails.
 */
#include "core/paths.h"

#include <QDir>
#include <QStandardPaths>

namespace DataRoot {

QString root()
{
    const QString fromEnv = qEnvironmentVariable("HARVENLODE_HOME");
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(fromEnv);
    return QDir::homePath() + QStringLiteral("/.local/share/Harvenlode");
}

QString path(const char *folder)
{
    return root() + QLatin1Char('/') + QLatin1String(folder);
}

QString mainDbPath()
{
    return path(kDataFolder) + QLatin1Char('/') + QLatin1String(kMainDbName) +
           QLatin1String(kDbSuffix);
}

QString indicatorDbPath()
{
    return path(kDataFolder) + QLatin1Char('/') + QLatin1String(kIndicatorDbName) +
           QLatin1String(kDbSuffix);
}

QString settingsPath()
{
    return root() + QLatin1Char('/') + QLatin1String(kSettingsFileName);
}

QString changeScriptPath()
{
    return path(kScriptFolder) + QLatin1Char('/') + QLatin1String(kChangeScriptFileName);
}

QString perUserFolder()
{
    // Organisation "Corvantis", application "Harvenlode": .../Corvantis/Harvenlode.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString layOut()
{
    const char *folders[] = {kDataFolder,
                             kBackupFolder,
                             kScriptFolder,
                             kReportsFolder,
                             kCustomReportsFolder,
                             kUserDefinedReportsFolder,
                             kDocFolder,
                             kHelpFolder,
                             kXmlInFolder,
                             kXmlOutFolder,
                             kLogFolder};
    for (const char *folder : folders) {
        const QString target = path(folder);
        // mkpath also makes missing parents and succeeds on a folder that already exists, so a
        // repeated call does nothing. On a failure, the folders made before it stay.
        if (!QDir().mkpath(target))
            return QStringLiteral("The folder \"%1\" could not be created.").arg(target);
    }
    return {};
}

} // namespace DataRoot
