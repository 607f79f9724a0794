#pragma once

#include "admin/backupimport.h"
#include "core/dbfiles.h"
#include "core/dbsettings.h"

#include <QString>

// Backup, restore and compaction of a PostgreSQL installation. A backup of the server database
// is the same pair of SQLite files a backup of the SQLite installation holds (the main file's
// tables and the indicator file's tables), so a backup of either engine restores into either.
// Each operation works on a connection of its own to the server database (that of gcnMain unless
// it is named).
namespace ServerBackup {

// Whether gcnMain reaches a PostgreSQL server.
bool onServer();

// How many sessions other than this program's own connections are connected to the database;
// -1 when that cannot be read (which counts as in use).
int otherSessions();

// What tells whether the server database may have changed: the server and database reached, the
// database's id and the server's transaction snapshot (the next transaction number and the ones
// still running). Every change of a row takes a transaction number, so the same mark later means
// no transaction has written since; a write to any other database of the same server changes it
// too. Read through gcnMain itself; empty when it cannot be read.
QString changeMark();

// The schema versions of the two SQLite files whose tables, columns and keys the server database
// of gcnMain holds: the latest ones, or older ones while a server step is still to be applied.
Result<BackupImport::Versions> fileVersions();

// Writes the rows of the server database that `server` reaches, as one consistent snapshot, into
// two new SQLite files with the program's schema at the server database's version (`mainFile`,
// `indicatorFile`; neither may exist), with the AutoNumber counters the server has handed out:
// a server whose update is still to run is copied as it is. Runs on any thread: it reads nothing
// of gcnMain.
std::optional<DbFiles::Failure>
writeFiles(const DatabaseSettings &server, const QString &mainFile, const QString &indicatorFile);

// Replaces every row of the server database by the rows of the two SQLite files (sound files of
// the program's latest schema), in one transaction that first locks every table; the AutoNumber
// counters never go back. Refused as in use (`busy`) while another session is connected.
std::optional<DbFiles::Failure> loadFiles(const QString &mainFile, const QString &indicatorFile);

// Refreshes the server's statistics and frees the space of deleted rows (VACUUM (ANALYZE)).
std::optional<DbFiles::Failure> compact();

} // namespace ServerBackup
