/*
 * Installs, repairs and converts the data root of an installation. setUpInstallation takes
 * exclusive use of the data root, completes any interrupted file replace and clears what it left
 * behind, records the installed version in the settings file, and then creates the databases. On a
 * server this means laying the schema, reporting the rows the steps set aside and preparing the
 * roles; on SQLite both files are built in a temporary folder and moved in together. The change
 * script, documents, administrator password, SQLite-to-server move and backup restore are separate
 * entry points called on their own. Each returns an empty text on success, else a description of
 * what went wrong.
 */
#include "admin/setup.h"

#include "admin/login.h"
#include "admin/maintenance.h"
#include "core/database.h"
#include "core/datarootlock.h"
#include "core/dbfiles.h"
#include "core/dbsettings.h"
#include "core/paths.h"
#include "core/privateconnection.h"
#include "core/registry.h"
#include "core/schema/schema.h"
#include "core/schema/schemaupdate.h"
#include "core/serverroles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sqlite3.h>

namespace {

// Writes the installed version as VERSION under the program key in the HKEY_LOCAL_MACHINE root of
// clsRegistry. When fileIsUsable refuses, its reason is returned and nothing is written; a failed
// SetValue names the settings file.
QString recordInstallation(const QString &installedVersion)
{
    QString why;
    if (!clsRegistry::fileIsUsable(&why))
        return why;
    clsRegistry registry;
    registry.RootKey(clsRegistry::HKEY_LOCAL_MACHINE);
    const QString key = QLatin1String(kProgramKey);
    registry.CreateKey(key);
    if (!registry.SetValue(key, QStringLiteral("VERSION"), installedVersion))
        return QStringLiteral("The settings file \"%1\" could not be written.")
            .arg(DataRoot::settingsPath());
    return {};
}

// The rows the schema steps set aside on the server that the office has not been told of.
Result<RowsAside> serverRowsAside(const DatabaseSettings &settings)
{
    // A connection of its own, named so that it does not disturb the program's connections. A
    // failed open returns the open error in place of the rows.
    const PrivateConnection connection(QStringLiteral("QPSQL"), QStringLiteral("setupRowsAside"));
    if (const Status opened = Sql::openServer(connection.db(), settings); !opened)
        return opened.error();
    return rowsAsideNotTold(connection.db());
}

// Lays the schema into the server database; what its steps set aside is added to `told`. The
// rows are read before and after (a table of that name that is not yet the program's reads as
// none); the program tells the office of them in any case at its next start.
Status createServerDatabase(const DatabaseSettings &settings, QStringList &told)
{
    // A read that fails counts as an empty RowsAside, so whatever is counted after the schema
    // steps is taken as new.
    const qint64 before = serverRowsAside(settings).valueOr({}).rows;
    Schema::KeptAside kept;
    if (const Status s = Schema::createServerSchema(settings, &kept); !s)
        return s;
    // Reached only when the schema was laid without error, so what the schema has become is
    // signalled only for a completed schema.
    Sql::schemaChanged();
    if (!kept.isEmpty())
        told << Schema::keptAsideMessage(kept) +
                    QStringLiteral("\n\nHarvenlode tells the office of this too, once, at its "
                                   "next start.");
    // A failed second read does not fail set-up. It is added to `told` as a note, and the roles
    // are still prepared.
    const auto after = serverRowsAside(settings);
    if (!after)
        told << QStringLiteral("Set-up could not read the rows the schema steps set aside (%1).")
                    .arg(after.error().description);
    else if (after.value().rows > before) {
        for (const QString &rows : after.value().told)
            told << rows + QStringLiteral("\n\nHarvenlode tells the office of this too, once, at "
                                          "its next start.");
    }
    // A role failure keeps the SqlError and only rewrites its description. The new text says the
    // schema is already in place but the later set-up steps were not done, and ends with the
    // original text.
    if (Status s = prepareServerRoles(settings, &told); !s) {
        SqlError stopped = s.error();
        stopped.description =
            QStringLiteral("Set-up brought the schema of the PostgreSQL database %1 up to this "
                           "release, but stopped before the change script, the report layouts, "
                           "the documents and the administrator's password: it could not give "
                           "the roles of stored queries and change rows what they may do, and "
                           "change rows fail until it has. %2")
                .arg(settings.describe(), stopped.description);
        return stopped;
    }
    return success();
}

// Creates what the configured engine needs and returns an empty text when nothing had to be made.
// On SQLite, two existing files are left alone, exactly one is refused without changes, and
// neither leads to a fresh pair.
QString createDatabases(QStringList &told)
{
    const auto settings = readDatabaseSettings();
    if (!settings)
        return settings.error().description;
    if (settings.value().isServer()) {
        const Status s = createServerDatabase(settings.value(), told);
        return s.ok() ? QString() : s.error().description;
    }
    const bool mainExists = QFileInfo::exists(DataRoot::mainDbPath());
    const bool indicatorExists = QFileInfo::exists(DataRoot::indicatorDbPath());
    if (mainExists && indicatorExists)
        return {};
    if (mainExists != indicatorExists)
        return QStringLiteral(
                   "Only one of the database files \"%1\" and \"%2\" exists; restore a backup "
                   "with %3. Nothing was changed.")
            .arg(DataRoot::mainDbPath(),
                 DataRoot::indicatorDbPath(),
                 DbFiles::restoreCommand(QStringLiteral("<backup file>")));
    // Both files are made in a folder of their own and moved in together, so that a set-up
    // stopped at any point leaves both of them or neither.
    const QString folder = DataRoot::path(DataRoot::kDataFolder) + QStringLiteral("/setup.tmp");
    // The temporary files take the target file names, so each is moved onto the path of the same
    // name.
    const QString main = folder + QLatin1Char('/') + QFileInfo(DataRoot::mainDbPath()).fileName();
    const QString indicator =
        folder + QLatin1Char('/') + QFileInfo(DataRoot::indicatorDbPath()).fileName();
    QString error;
    DbFiles::fileStep();
    if (!QDir().mkpath(folder))
        error = QStringLiteral("The folder \"%1\" could not be created.").arg(folder);
    // Each later stage runs only while `error` is still empty, so the first failure's description
    // is the one returned. The indicator file is made first; a failure there skips the main file.
    Status s = success();
    if (error.isEmpty()) {
        s = Schema::createDatabase(indicator, DbFile::Indicator);
        if (s.ok())
            s = Schema::createDatabase(main, DbFile::Main);
        if (!s.ok())
            error = s.error().description;
    }
    std::optional<DbFiles::Failure> failure;
    // The assignment inside the condition keeps the failure, and its description becomes the
    // error. After the first failure the remaining path is not prepared.
    for (const QString &path : {indicator, main}) {
        if (error.isEmpty() && (failure = DbFiles::prepareForUse(path)))
            error = failure->description;
    }
    // Only both prepared files are handed over, as one pair.
    if (error.isEmpty() &&
        (failure = DbFiles::replaceTogether(
             {{main, DataRoot::mainDbPath()}, {indicator, DataRoot::indicatorDbPath()}})))
        error = failure->description;
    // Runs on success and on every failure. After a successful move the folder is empty; after a
    // failure, partly made files are removed with it.
    QDir(folder).removeRecursively();
    if (!error.isEmpty())
        return QStringLiteral("The new database could not be created: %1").arg(error);
    return {};
}

} // namespace

// Order matters here. The data root is laid out before it can be locked. The lock and the free
// database files are checked before anything is changed. Interrupted work is finished before new
// files are made, and the version is recorded before the databases; a failed record skips them.
QString setUpInstallation(const QString &installedVersion, QStringList *told)
{
    QString error = DataRoot::layOut();
    if (!error.isEmpty())
        return error;
    // Set-up changes the data root only while no program uses it.
    DataRootLock::ExclusiveUse lock;
    // The lock lives until the function returns, covering every later step. Both database files
    // must also be free, otherwise the standard in-use message is returned.
    if (!lock.acquired() || !DbFiles::isFree(DataRoot::mainDbPath()) ||
        !DbFiles::isFree(DataRoot::indicatorDbPath()))
        return QLatin1String(kDataRootInUseMessage);
    // Work a stopped set-up, compaction or restore left half done is completed, and what it
    // left behind removed, before anything else.
    if (auto failure = DbFiles::finishInterruptedReplace())
        return failure->description;
    DbFiles::removeLeftovers();
    error = recordInstallation(installedVersion);
    QStringList setAside;
    if (error.isEmpty())
        error = createDatabases(setAside);
    // Messages gathered before a failure still reach the caller, together with the error.
    if (told)
        *told << setAside;
    return error;
}

// Builds the script as a SQLite file at `target` plus ".part": the changes table statements first,
// then `rowsSql`. Only a completely written part replaces `target`. Any failure removes the part
// and names `target` in the message.
QString writeChangeScript(const QString &rowsSql, const QString &target)
{
    const QString part = target + QStringLiteral(".part");
    // Clears a part, and its companion files, left by an earlier run, so the script starts from a
    // new file.
    DbFiles::removeWithCompanions(part);
    QString error;
    {
        Sql::File file;
        Status s = file.open(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (s)
            s = Sql::runScript(file.handle(),
                               Schema::changesTableSql() + QLatin1Char('\n') + rowsSql);
        if (!s)
            error = s.error().description;
    }
    if (error.isEmpty()) {
        if (auto failure = DbFiles::replaceFile(part, target))
            error = failure->description;
    }
    if (!error.isEmpty()) {
        DbFiles::removeWithCompanions(part);
        return QStringLiteral("The change script \"%1\" could not be written: %2")
            .arg(target, error);
    }
    return {};
}

// The script is read from the program's resources. When it is missing, this is reported as a
// release without a script, and nothing is written.
QString installChangeScript()
{
    QFile source(QStringLiteral(":/changes/changes.sql"));
    if (!source.open(QIODevice::ReadOnly))
        return QStringLiteral("This release carries no change script.");
    return writeChangeScript(QString::fromUtf8(source.readAll()), DataRoot::changeScriptPath());
}

// Copies every file under the documents resource, keeping its relative path. For example,
// ":/documents/Help/index.html" is written to the root plus "/Help/index.html", because `mid`
// keeps the leading slash. Each file is written through QSaveFile and appears only on commit. The
// first failure stops the copy, and files already written stay.
QString installDocuments()
{
    const QString source = QStringLiteral(":/documents");
    QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString from = files.next();
        const QString to = DataRoot::root() + from.mid(source.size());
        QFile in(from);
        QSaveFile out(to);
        if (!QDir().mkpath(QFileInfo(to).path()) || !in.open(QIODevice::ReadOnly) ||
            !out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.commit())
            return QStringLiteral("The document \"%1\" could not be written.").arg(to);
    }
    // Names the help folder only when SYSFOLDER is empty or blank; any value already set is kept.
    if (GetRegistryValue(QStringLiteral("SYSFOLDER")).trimmed().isEmpty())
        SetRegistryValue(QStringLiteral("SYSFOLDER"), DataRoot::path(DataRoot::kHelpFolder));
    return {};
}

// In FirstOnly mode, an administrator who already has a password gets AlreadySet without being
// asked, and a failed check returns its error. Reset skips the check. A set environment variable
// takes the place of `ask`. No answer, or an empty one, gives NotSet with nothing stored.
Result<AdminPassword> setUpAdministratorPassword(const std::function<std::optional<QString>()> &ask,
                                                 AdminPasswordMode mode)
{
    if (mode == AdminPasswordMode::FirstOnly) {
        const auto hasOne = administratorHasPassword();
        if (!hasOne)
            return hasOne.error();
        if (hasOne.value())
            return AdminPassword::AlreadySet;
    }
    const std::optional<QString> password =
        qEnvironmentVariableIsEmpty(kAdminPasswordVariable)
            ? ask()
            : std::optional<QString>(qEnvironmentVariable(kAdminPasswordVariable));
    if (!password || password->isEmpty())
        return AdminPassword::NotSet;
    const Status stored = setAdministratorPassword(*password);
    if (!stored)
        return stored.error();
    return AdminPassword::Set;
}

// Refuses unless the engine is PostgreSQL. The connections are opened for the move, and the main
// and indicator connections are closed after it, whatever the outcome. Each outcome is then turned
// into a message.
QString moveSqliteInstallation(QString *told)
{
    if (currentEngine() != Engine::PostgreSQL)
        return QStringLiteral(
                   "%1 moves the SQLite database into the PostgreSQL database: set Engine "
                   "to PostgreSQL under %2 in \"%3\" first.")
            .arg(QLatin1String(kMoveSqliteDataOption),
                 QLatin1String(kDatabaseKey),
                 DataRoot::settingsPath());
    if (const Status opened = openConnections(); !opened)
        return opened.error().description;
    const Maintenance::Report r =
        Maintenance::moveIntoServer(DataRoot::mainDbPath(), DataRoot::indicatorDbPath());
    gcnMain.close();
    gcnIndicator.close();
    switch (r.outcome) {
    case Maintenance::Outcome::Done:
        // `trimmed` drops the trailing blank lines when the office part message is empty.
        if (told)
            *told = QStringLiteral("The SQLite database was moved into the server database; the "
                                   "server's data as it was is kept in %1\n\n%2")
                        .arg(r.keptCopy, Maintenance::officePartMessage(r))
                        .trimmed();
        return {};
    case Maintenance::Outcome::InvalidPath:
        return QStringLiteral("There is no SQLite database to move: \"%1\" and \"%2\" are needed.")
            .arg(DataRoot::mainDbPath(), DataRoot::indicatorDbPath());
    case Maintenance::Outcome::NotABackup:
        return QStringLiteral("The SQLite database is not a sound database of Harvenlode (%1); "
                              "nothing was moved.")
            .arg(r.failure.description);
    case Maintenance::Outcome::NewerBackup:
        return QStringLiteral(
            "The SQLite database was made by a newer release of Harvenlode; nothing was moved.");
    case Maintenance::Outcome::InUse:
        // Falls back to the standard in-use message when the failure carries no description.
        return r.failure.description.isEmpty() ? QLatin1String(kDataRootInUseMessage)
                                               : r.failure.description;
    default:
        return QStringLiteral("The SQLite database could not be moved: %1")
            .arg(r.failure.description);
    }
}

// Only for SQLite installations. It takes exclusive use of the data root and finishes and clears
// interrupted work, as set-up does, before the backup is restored.
QString restoreBackupInstallation(const QString &backup, QString *told)
{
    if (currentEngine() != Engine::SQLite)
        return QStringLiteral("%1 restores the database files of a SQLite installation; on a "
                              "server installation restore with File > Restore a BackUp.")
            .arg(QLatin1String(DbFiles::kRestoreBackupOption));
    DataRootLock::ExclusiveUse lock;
    if (!lock.acquired())
        return QLatin1String(kDataRootInUseMessage);
    if (auto failure = DbFiles::finishInterruptedReplace())
        return failure->description;
    DbFiles::removeLeftovers();
    const Maintenance::Report r = Maintenance::restoreDatabase(backup);
    switch (r.outcome) {
    case Maintenance::Outcome::Done:
        if (told)
            *told = Maintenance::restoredMessage(r) +
                    QStringLiteral("\n\nStart Harvenlode: it brings the restored database up to "
                                   "this release.");
        return {};
    case Maintenance::Outcome::InvalidPath:
        return QStringLiteral("Invalid Path Selected: \"%1\"").arg(backup);
    case Maintenance::Outcome::NotABackup:
        // A specific message from databaseCopyMessage is preferred, when it gives one, over the
        // generic corrupt-file text.
        return Maintenance::databaseCopyMessage(backup).value_or(
            QStringLiteral("Backup file is corrupt or not valid: \"%1\". Nothing was changed.")
                .arg(backup));
    case Maintenance::Outcome::NewerBackup:
        return QStringLiteral("This backup was made by a newer release of Harvenlode; this "
                              "release cannot restore it. Nothing was changed.");
    case Maintenance::Outcome::InUse:
        return QLatin1String(kDataRootInUseMessage);
    default:
        return QStringLiteral("The backup could not be restored: %1").arg(r.failure.description);
    }
}
