/*
 * Prepares an installation in three steps that run in order, each only when the one before
 * returned an empty text: the data root is laid out, the installed version is written under the
 * program's key in the settings file, and the two database files are created. The first non-empty
 * text, a message for the user, is returned.
 */
#include "core/setup.h"

#include "core/paths.h"
#include "core/registry.h"
#include "core/schema.h"

#include <QFileInfo>

namespace {

QString recordInstallation(const QString &installedVersion)
{
    QString why;
    // The reason the settings file cannot be used is returned before any key is made.
    if (!clsRegistry::fileIsUsable(&why))
        return why;
    clsRegistry registry;
    registry.RootKey(clsRegistry::HKEY_LOCAL_MACHINE);
    const QString key = QLatin1String(kProgramKey);
    registry.CreateKey(key);
    if (!registry.SetValue(key, QStringLiteral("VERSION"), installedVersion))
        return QStringLiteral("The settings file \"%1\" could not be written.").arg(DataRoot::settingsPath());
    return {};
}

QString createDatabases()
{
    const bool mainExists = QFileInfo::exists(DataRoot::mainDbPath());
    const bool indicatorExists = QFileInfo::exists(DataRoot::indicatorDbPath());
    if (mainExists && indicatorExists)
        return {};
    // One file without the other is reported and not repaired, so neither file is touched.
    if (mainExists != indicatorExists)
        return QStringLiteral("Only one of the database files \"%1\" and \"%2\" exists; restore the "
                              "missing one from a backup. Nothing was changed.")
            .arg(DataRoot::mainDbPath(), DataRoot::indicatorDbPath());
    Status s = Schema::createDatabase(DataRoot::indicatorDbPath(), DbFile::Indicator);
    if (s.ok())
        s = Schema::createDatabase(DataRoot::mainDbPath(), DbFile::Main);
    if (!s.ok()) {
        QFile::remove(DataRoot::indicatorDbPath());
        return QStringLiteral("The new database could not be created: %1").arg(s.error().description);
    }
    return {};
}

} // namespace

QString SetUpInstallation(const QString &installedVersion)
{
    QString error = DataRoot::layOut();
    if (error.isEmpty())
        error = recordInstallation(installedVersion);
    if (error.isEmpty())
        error = createDatabases();
    return error;
}
