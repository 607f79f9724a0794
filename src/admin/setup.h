#pragma once

#include "core/result.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The installation step: lays out the data root, records the installed version in the settings
// file and creates both database files with the full schema when neither exists. An existing
// database is never replaced. With the engine set to PostgreSQL it lays the schema into the
// empty server database instead (a database of ours gets its pending steps, a database of
// another program is refused) and prepares the roles of users' stored queries and of the change
// script there (prepareServerRoles). Returns an empty text on success, else what went wrong.
// What its run of the server's schema steps set aside (tables in a step's way, the rows steps
// 0014, 0017 and 0018 move out of the history and the open work) is added to `told`, for the
// terminal; the rows stay untold, and the program tells the office of them at its next start.
// Set-up refuses while any program has the data root or its database files open.
QString setUpInstallation(const QString &installedVersion, QStringList *told = nullptr);
inline constexpr const char *kDataRootInUseMessage =
    "Database is in use. System cannot perform this task now.";

// Writes the change script `rowsSql` (statements filling tblChanges) to `target` as a new
// change-script file, replacing an earlier one only once the new one is complete. Returns an
// empty text on success, else what went wrong (nothing is left at `target` then).
QString writeChangeScript(const QString &rowsSql, const QString &target);
// Places this release's change script in the Script folder; the program applies it at its
// next start.
QString installChangeScript();

// Places this release's documents in the data root: License.txt (the About box), QuickStart.pdf
// (Help > Quick Start Manual) and the help pages in the folder Help, replacing earlier copies.
// When the settings value SYSFOLDER (the help folder) is empty, it names that folder. Returns an
// empty text on success, else what went wrong.
QString installDocuments();

// Sets the administrator's password. Without `reset` only an administrator who has no password
// yet gets one: from the environment variable HARVENLODE_ADMIN_PASSWORD when it is set, else
// from `ask`; an existing password is kept (a password changed in the program survives every
// later set-up run). With `reset` (harvenlode-setup --reset-admin-password: a forgotten password)
// the existing one is replaced the same way. `ask` returns no value when nobody can be asked.
// Works through gcnMain, which must be open.
inline constexpr const char *kAdminPasswordVariable = "HARVENLODE_ADMIN_PASSWORD";
inline constexpr const char *kResetAdminPasswordOption = "--reset-admin-password";
enum class AdminPassword { Set, AlreadySet, NotSet };
enum class AdminPasswordMode { FirstOnly, Reset };
Result<AdminPassword>
setUpAdministratorPassword(const std::function<std::optional<QString>()> &ask,
                           AdminPasswordMode mode = AdminPasswordMode::FirstOnly);

// harvenlode-setup --move-sqlite-data: with the engine set to PostgreSQL, moves the data root's
// SQLite database (Data/Harvenlode.db and its indicator file, from the time the installation
// ran on SQLite) into the server database, replacing every row there; the server's data as it
// was is kept as a backup file. The SQLite files are left as they are. Returns an empty text on
// success (`told` says where the server's data as it was is kept, and what of the office's own
// the server database did not take, as a restore tells it), else what went wrong (nothing
// changed then).
inline constexpr const char *kMoveSqliteDataOption = "--move-sqlite-data";
QString moveSqliteInstallation(QString *told);

// harvenlode-setup --restore-backup FILE: restores a backup file into a SQLite installation
// without the program's main window, as Restore a BackUp does (the file checked first, nothing
// changed by a refusal); the database it replaces is kept as a backup file, or, damaged or
// incomplete, as its files were (Maintenance::Report::damagedFilesKept). The next start brings
// the restored database up to this release. Returns an empty text on success (`told` says what
// was done and where the replaced database is kept), else what went wrong.
QString restoreBackupInstallation(const QString &backup, QString *told);
