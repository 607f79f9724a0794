#pragma once

#include "admin/serverbackup.h"
#include "core/dbfiles.h"
#include "core/dbsettings.h"
#include "core/schema/objectsnamingmain.h"
#include "core/schema/schema.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

// Compaction, backup and restore of the database. On SQLite each closes both connections, works
// on the files and opens the connections again, also after a failure; on PostgreSQL the
// connections stay open and the work goes through the server (serverbackup.h). The two database
// files travel as one backup file: a copy of the main file that carries the indicator file inside
// it. Long steps call WorkTick::tick() often, so a screen can keep painting while they run.
namespace Maintenance {

enum class Outcome {
    Done,
    InUse,       // another program or workstation has the database open
    InvalidPath, // no backup file at the given path
    NotABackup,  // the file is not a complete, undamaged backup of this program
    NewerBackup, // a backup made by a newer release
    LiveTarget,  // the backup would be written over a file of the live database
    Damaged,     // SQLite's quick check finds a live file damaged; `damagedFile` names it
    Failed       // see `failure`
};

struct Report
{
    Outcome outcome = Outcome::Done;
    DbFiles::Failure failure{0, {}};
    QString damagedFile;
    QString keptCopy; // restore: the backup of the database as it was before
    // restore over a damaged database: the folder that keeps its files as they were (no backup)
    QString damagedFilesKept;
    // restore: what of the office's own the restored database does not hold as the backup does,
    // told with the success, and where it stays as it was (the backup file, or the SQLite files
    // moved into the server): on SQLite what SQLite refused there (its text kept in
    // tblSchemaObjectKept) and the tables set aside under another name, on a server what the load
    // tells (ServerBackup::Told).
    Schema::KeptAside kept;
    // restore on a server: what the later steps that brought the new files up to the server's
    // version kept or found (an office's column under a name a step gives the program's, kept
    // under another), told as an update tells it.
    Schema::KeptAside updated;
    ServerBackup::Told told;
    // restore on SQLite: the views and triggers of the office's that named their own file "main",
    // made again without it (or not at all), told with the restore (each named with the backup).
    QList<ObjectsNamingMain::Mended> mended;
    QString restoredFrom;
};

// "Backup_3_7_2012.db": the copy made before the compaction of 7 March 2012.
QString compactionCopyName(const QDate &day);
// "Harvenlode3-7-2012": the name the backup dialog offers on 7 March 2012.
QString defaultBackupName(const QDate &day);
// "BeforeRestore_2012-03-07_10-00-00.db": the backup of the database that a restore at that
// time replaced, kept in Data/Backup.
QString restoreKeepName(const QDateTime &when);

// Whether `path` is, or resolves to (links, ".."), a live database file or one of its companions.
bool isLiveDatabaseFile(const QString &path);

Report compactDatabase();
// InvalidPath when the folder of `targetPath` does not exist; nothing is touched then.
Report backupDatabase(const QString &targetPath);
// What the backup dialog says about a folder that does not exist.
QString missingFolderMessage(const QString &folder);
// Checks the chosen file completely on a private copy, builds new files from its rows and only
// then puts them in place of the live files; the database as it was is kept as a backup file.
// On SQLite the new files have the backup's schema version: the caller then runs the update
// (UpdateDatabase), which brings them up to date and tells what it found. On a server they are
// brought to the server database's version before its rows are replaced.
Report restoreDatabase(const QString &backupPath);
// What a restore that is done says: where the database it replaced is kept, and what of the
// office's own did not come back as the backup holds it (officePartMessage).
QString restoredMessage(const Report &done);
// What of the office's own a restore that is done did not bring back as the backup holds it, and
// where that stays; empty when everything came back.
QString officePartMessage(const Report &done);
// What a file restoreDatabase refused as no backup is, when it is a copy of one database file of
// the program (a start-up copy, say): that such a copy is put back by hand with its other half,
// not restored, and how. None for any other file, a live database file included.
std::optional<QString> databaseCopyMessage(const QString &path);
// Whether the file is a backup that restoreDatabase would accept.
bool IsValidFile(const QString &path);
// Has a damaged file's message name only the copies that would restore, checked as their restore
// checks them (DbFiles::WayBackChecks): a backup file as IsValidFile, start-up copies each as a
// backup's file. The program and the tests install it as they start.
void checkWaysBackAsRestoreDoes();

// Moves a SQLite installation's two files into the server database of a PostgreSQL
// installation: they are copied (each must be a sound database of the program) into one backup
// file, which is restored as restoreDatabase does, so every row of the server database is
// replaced and the server's data as it was is kept as a backup file (`keptCopy`).
Report moveIntoServer(const QString &mainFile, const QString &indicatorFile);

// The start-up copy of a server installation: the rows of the server database that `server`
// reaches written into the two files a SQLite installation's start-up copy holds
// (DbFiles::startupCopyPath), each replacing the earlier copy only once complete. Runs on any
// thread (through a connection of its own); asked to stop (WorkTick::stopRequested), it ends with
// a failure and leaves the earlier copies.
std::optional<DbFiles::Failure> writeServerStartupCopy(const DatabaseSettings &server,
                                                       const QString &mainCopy,
                                                       const QString &indicatorCopy);

// Compaction and restore first stop what this program itself reads of the live database beside
// its connections (the start-up copy made in the background): start-up installs how.
void setBackgroundReadStop(std::function<void()> stop);

} // namespace Maintenance

// The main window's compact command: compacts, then tells how it went.
void CompactDatabase();
// Tells how a compaction went.
void tellCompactionOutcome(const Maintenance::Report &r);
