#pragma once

#include "admin/backupimport.h"
#include "core/dbfiles.h"
#include "core/dbsettings.h"
#include "core/schema/stepkeys.h"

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
// a server whose update is still to run is copied as it is. A column the office added to a table
// of the program's goes into the file's table with its values (a type SQLite has no kin of, as
// the text the server writes it in). Runs on any thread: it reads nothing of gcnMain.
std::optional<DbFiles::Failure>
writeFiles(const DatabaseSettings &server, const QString &mainFile, const QString &indicatorFile);

// What a load into the server tells beside its success.
struct Told
{
    // What of the office's own the files hold that has no place in the server database, whose
    // tables its administrator keeps: a column of a program's table that the server's table lacks
    // (with its values), a table of the office's (with its rows), an index, trigger or view.
    QStringList notLoaded;
    // The office's keys made again after the load whose rows name a row the files do not hold.
    QList<Schema::KeyTold> keys;
    // The rows the files do not hold that stay, since rows of the office's name them under a key
    // the program may not change (or rows kept so name them): the key, how many, which.
    QList<Schema::KeyTold> keptRows;
    bool isEmpty() const { return notLoaded.isEmpty() && keys.isEmpty() && keptRows.isEmpty(); }
};

// Replaces every row of the program's tables in the server database by the rows of the two
// SQLite files (sound files of the server database's version), in one transaction that first
// locks every table; the AutoNumber counters never go back. The columns the office added to the
// program's tables on the server are loaded too; the office's own keys never block the load nor
// cascade it (admin/serverrestorekeys.h). Refused as in use (`busy`) while another session is
// connected. What it tells beside its success goes into `told`, where given.
std::optional<DbFiles::Failure>
loadFiles(const QString &mainFile, const QString &indicatorFile, Told *told = nullptr);

// Refreshes the server's statistics and frees the space of deleted rows (VACUUM (ANALYZE)).
std::optional<DbFiles::Failure> compact();

} // namespace ServerBackup
