#pragma once

#include "core/database.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// Whole-file work on database files: consistent copies, checks of a file, and replacing a live
// file only by renaming a complete one over it.
namespace DbFiles {

struct Failure
{
    int number;
    QString description;
    bool busy = false; // the file is in use (another workstation, or a lock)
};

// How much of a file a check reads. Whole: SQLite's quick check, every page of the file.
// Bounded: a number of pages that does not grow with the data: the header and the schema, and
// in every table and index the pages from its root to its first row, in a table also to its
// last row and to rows at a few points between; SQLite checks each page it reads. Then, in the
// file itself, the ways from each root to its first and last entry (and to those rows) and the
// free list, whose pages must lie in the file, each once, as many as the header counts and none
// of them on those ways: its cost grows with the free list alone. A file with a WAL beside it is
// checked whole. What is checked when: architecture.md, "The data root".
enum class Depth { Whole, Bounded };

// What a database file is, found read-only (nothing is written into it): the check of that
// depth and our application id. A file that cannot be read for another reason than its contents
// (in use, out of reach) is the error.
enum class FileState { Sound, Missing, Damaged, NotOurs };
Result<FileState> inspect(const QString &path, DbFile kind, Depth depth = Depth::Whole);
// The first of the two live files that the check finds damaged.
std::optional<QString> damagedLiveFile(Depth depth = Depth::Whole);
// How many whole checks this process has run (a test sees what a start read).
int wholeChecksRun();
// How many times a check in this process found a live file damaged (the start-up copy's, say):
// a program that has seen that since it opened the files does not vouch for them as it closes.
int liveFilesFoundDamaged();
// Whether a check in this process found the live file at `path` damaged, that file still in its
// place (a file renamed in since, as a restore does, is another). The live connections then
// refuse every commit, told as damagedMessage (core/database.cpp): nothing more is written into
// a damaged file.
bool foundDamaged(const QString &path);
// The first of the two live files that foundDamaged.
std::optional<QString> liveFileFoundDamaged();
// A statement of a connection on live files (`files`, those it has open) that SQLite answered
// with damage. Damage is what a file read alone confirms: each live file's schema is read alone
// first (a few pages), the connection's own files first, and a file whose schema SQLite refuses
// there is the damaged one (so is a file the connection could not attach). A refusal of the
// schema (`schemaRefused`: "malformed database schema") met while both files read theirs soundly
// alone is no damage: an object SQLite cannot read where the other file attaches its file
// (core/schema/objectsnamingmain.h); none then. Otherwise, with both files open, the small
// indicator file is checked whole, and the main file is the damaged one unless the indicator file
// is. The damage becomes known as a check's finding does (foundDamaged), so the live connections
// refuse every commit from now on and the program's end vouches for nothing. The file known damaged
// (one found before, if any).
std::optional<QString> damageMet(const QStringList &files, bool schemaRefused);
// The failure that stands for a state other than Sound.
Failure failureOf(FileState state, const QString &path);
// Why a file is not a sound database of that kind: failureOf its state (a damaged file gives
// SQLITE_CORRUPT), or the failed read (busy when in use). None when it is sound.
std::optional<Failure> unsound(const QString &path, DbFile kind);

// The function SQLite names when it refuses a text that calls one it does not know ("no such
// function: sha3", "unknown function: sha3()"): a function of an office's own tool, the sqlite3
// shell's sha3 say. Nothing for any other failure.
std::optional<QString> unknownFunction(const SqlError &e);
// The tables and indexes of the handle's file ("main") whose text calls `function`, by name, and
// the tables they stand on.
struct Callers
{
    QStringList objects;
    QSet<QString> tables;
};
Result<Callers> callersOf(sqlite3 *handle, const QString &function);

// The copy of a live file that start-up makes in Data/Backup, named by the installed version
// ("Harvenlode1609.db" for 1.6.0.9).
QString startupCopyPath(DbFile kind);

// The value of the settings file that holds the path of the last backup Make a BackUp wrote.
inline constexpr const char *kLastBackupValue = "LASTBACKUP";

// How the copies a damaged file's message names as ways back are checked first, each as its own
// restore would take it: a backup file (the last one Make a BackUp wrote, a compaction's dated
// copy) as Restore a BackUp checks it, a pair of start-up copies as each file of a backup is
// checked. The admin module knows those checks and installs them
// (Maintenance::checkWaysBackAsRestoreDoes); until then every copy that exists is named. What a
// check found of a file is kept while the file is as it was (device, inode, size, times).
struct WayBackChecks
{
    std::function<bool(const QString &backup)> backup;
    std::function<bool(const QString &main, const QString &indicator)> copies;
};
void setWayBackChecks(WayBackChecks checks);

// The other half of a pair of start-up copies named by `copy`, a copy of the `kind` file
// ("Harvenlode1609.db" beside "Harvenlode-indicator1609.db", in the same folder); empty for a file
// not named as such a copy.
QString otherStartupHalf(const QString &copy, DbFile kind);

// Where a damaged live file is told: at the start that refuses it (the program ends there), or
// while the program is open (it stays open and saves nothing more).
enum class DamageTold { AtStart, WhileOpen };
// What the user is told about a damaged database file: which one, what the program does now and
// the way back, the copies that would restore (WayBackChecks), each with when it was made, to the
// second, and how it is put back, the newest first: the newest sound pair of start-up copies, the
// last backup Make a BackUp wrote when it is sound, and a compaction's dated copy when it is
// newer than that backup and sound; without a backup, how a backup of the office's own is
// restored.
QString damagedMessage(const QString &path, DamageTold when = DamageTold::WhileOpen);
// The command that restores a backup without the program's main window: harvenlode-setup with
// kRestoreBackupOption and the backup file.
inline constexpr const char *kRestoreBackupOption = "--restore-backup";
QString restoreCommand(const QString &backup);

// Where a restore keeps the damaged live files it replaces, as they were, byte for byte:
// "Data/Damaged_2012-03-07_10-00-00". They are no backup (Restore a BackUp refuses them).
QString damagedFilesFolder(const QDateTime &when);

// A consistent copy of a database file (its WAL included), written beside the target and put
// in place only once complete. It is made anew from the file's schema and takes each row and
// each index entry as it is, so an index on a function that this SQLite lacks (unknownFunction)
// is copied as it is; the copy fails, naming the function, only should SQLite ever call it. With
// `checkAs`, the source must be a sound database of that kind before it is copied and the copy must
// be one too before it replaces the target: a bad file never takes the place of a good copy. Work
// asked to stop (WorkTick::stopRequested) ends with a failure and leaves the target as it was.
std::optional<Failure> copyDatabase(const QString &source,
                                    const QString &target,
                                    std::optional<DbFile> checkAs = std::nullopt);

// A temporary file beside `target` named for this process ("<target>.<pid>.<what>"), so that
// two programs at work at once never share one; removeStaleTemporaries(target) removes those of
// processes that no longer run (killed runs).
QString temporaryBeside(const QString &target, const char *what);
void removeStaleTemporaries(const QString &target);

// Replaces `target` by `replacement` in one rename (the replacement then no longer exists). The
// replacement is flushed to disk first, the companions of the old target are removed before the
// rename and the folder is flushed after it. For files no program has open (copies, scripts);
// live database files are replaced with replaceTogether.
std::optional<Failure> replaceFile(const QString &replacement, const QString &target);

// Puts complete replacement files in place of live database files as one change that a crash
// cannot leave half done. Before the first rename an intent record (replaceIntentPath()) lists
// the pairs; finishInterruptedReplace() completes a change it finds. Each live file is first
// brought to rest (its WAL written into it, its companions gone), set aside as "<live>.old",
// the replacement renamed in, the intent removed and the old files deleted; every rename is
// flushed to disk. A live file that does not exist yet (set-up) is simply created. A failed
// rename puts every file back. Every path lies in the data root's Data folder (subfolders
// allowed) on one file system. The caller holds the data root exclusively
// (DataRootLock::ExclusiveUse) and has checked that no program has the files open (isFree); the
// replacements are complete, checked database files in WAL mode without companions
// (prepareForUse).
struct Replacement
{
    QString replacement;
    QString live;
};
std::optional<Failure> replaceTogether(const QList<Replacement> &files);
// Completes a replaceTogether that a crash interrupted: every replacement still waiting is
// renamed in (they were complete before the intent was written). Nothing to do without an
// intent record. Call while holding the data root exclusively, before any database file opens.
std::optional<Failure> finishInterruptedReplace();
QString replaceIntentPath();

// Makes a new database file ready to be moved in: finishes its switch to WAL, leaves no
// companion files and flushes it to disk.
std::optional<Failure> prepareForUse(const QString &path);
// Opens a database file read-write once and closes it, so that SQLite rolls back a journal an
// interrupted writer left (a file attached read-only could not) and writes its WAL into it.
std::optional<Failure> settle(const QString &path);
// Writes the file's WAL into the database file and empties it (checkpoint TRUNCATE), through a
// connection of its own; other connections may stay open.
std::optional<Failure> checkpoint(const QString &path);

// Removes what killed runs of set-up, compaction, backup and restore leave behind in Data/ and
// Data/Backup (never a live file, never a file of a pending intent), and in the per-user folder
// the scratch folders of processes that have ended (core/scratch.h: never one a living process
// holds, whatever data root it works on). Call while holding the data root exclusively.
void removeLeftovers();

// A file as the file system records it: device, inode, size, times of last write and of status
// change (to the nanosecond); "-" for no file. A write changes the size or the time of last
// write and always the time of status change, which no program can set back; a file put in
// place by a rename (a restore, a compaction, a copy) has another inode.
QString fileStamp(const QString &path);

// Flushes a file, or a folder's entries (after a rename), to disk.
bool syncFile(const QString &path);
bool syncFolder(const QString &folder);

// A test seam: every step that changes a file of the data root calls fileStep() first; a hook
// installed by a test may end the process there to show that a crash at that step is survived.
void setFileStepHook(std::function<void()> hook);
void fileStep();

// The files SQLite keeps beside a database file: its WAL, its shared memory, its rollback
// journal.
inline constexpr const char *kCompanions[] = {"-wal", "-shm", "-journal"};
// Removes them, for a file that is removed, replaced or made anew (never for a live file in use,
// whose hot journal SQLite rolls back as it opens it); with the file itself in
// removeWithCompanions. A journal left beside a scratch copy by a killed run would otherwise meet
// the next copy of that name.
void removeCompanions(const QString &path);
void removeWithCompanions(const QString &path);

// Whether no other connection has the file open, an idle reader in WAL mode included: takes and
// releases SQLite's exclusive lock through a connection in exclusive locking mode. A missing
// file is free.
bool isFree(const QString &path);

} // namespace DbFiles
