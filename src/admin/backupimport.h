#pragma once

#include "core/dbfiles.h"
#include "core/schema/objectsnamingmain.h"
#include "core/schema/schema.h"

#include <QString>
#include <optional>

// Turns a backup file into two new database files holding the database as the backup holds it.
// Each new file gets the program's own schema up to the backup's version, with the office's own
// part made again from the backup's texts as the update makes it (its tables, its columns and
// table constraints on the program's tables, its indexes, triggers and views), every row of the
// backup's real tables is copied into it, then the program's later schema steps run as far as the
// caller asks. Nothing of the backup runs while it is read: it is opened with SQLite's trusted
// schema off, its objects are made from their texts as stored texts are (the first statement
// alone, and only the CREATE of that object: core/schema/storedtexts.h) on connections that reach
// no other file, its triggers are made once the rows are in, and a virtual table is not made
// again.
namespace BackupImport {

// The table of a backup file that carries the indicator file's bytes.
inline constexpr const char *kIndicatorImageTable = "HarvenlodeIndicatorImage";

enum class Verdict {
    Imported,
    NotABackup, // damaged, not ours, without a version, or lacking a table the program needs
    Newer,      // made by a newer release (a schema version above the program's own)
    Failed      // the backup could not be read (in use, a failing disk) or the new files
                // could not be written; see `failure`
};

struct Outcome
{
    Verdict verdict = Verdict::Imported;
    DbFiles::Failure failure{0, {}};
    // Imported: what of the office's the new files do not hold as the backup does (an object
    // SQLite refuses there, or whose text holds more than its own statement, its text kept in their
    // tblSchemaObjectKept), the tables set aside under another name, and the office's objects
    // under a name the program's own take there, kept under another; the office is told of them.
    Schema::KeptAside kept;
    // Imported with later steps asked for (`upTo`): what those steps kept or found in the new
    // files, as an update tells it (a column of the office's under a name a step gives the
    // program's, kept under another).
    Schema::KeptAside updated;
    // Imported: the views and triggers of the office's that name their own file "main", made again
    // without it (or not at all) before the new files read the backup's rows; told with the
    // restore and kept in the new files' tblSchemaObjectMended as told.
    QList<ObjectsNamingMain::Mended> mended;
};

// Schema versions of the two files.
struct Versions
{
    int main = 0;
    int indicator = 0;
};

// `backup` is a private copy of the chosen file; the indicator file it carries is written to
// `scratchIndicator`. `newMain` and `newIndicator` are written anew; on any verdict but Imported
// neither is left behind. The caller removes `backup` and `scratchIndicator`. The new files get
// the later steps up to `upTo`; without it they keep the backup's version.
Outcome import(const QString &backup,
               const QString &scratchIndicator,
               const QString &newMain,
               const QString &newIndicator,
               std::optional<Versions> upTo = std::nullopt);

// How a check takes the backup's pages: each read and checked (SQLite's integrity check), or
// trusted, for a backup the program has just written from files it checked page by page.
enum class Pages { Checked, Trusted };

// The checks of import alone (nothing but `scratchIndicator` is written). Failed when they could
// not run (the file could not be read, the scratch file not written), with why in `failure`.
Outcome check(const QString &backup, const QString &scratchIndicator, Pages pages = Pages::Checked);

// The checks of one database file of the program as a backup's files are checked (its pages, our
// application id, a version the program knows, every table the program needs), for a file that is
// put back as it is rather than restored: a start-up copy. Imported when it passes.
Outcome checkDatabaseFile(const QString &path, DbFile kind);

// Whether the file is a database file exactly as long as its header says: the page size times
// the page count that SQLite keeps in the file's first hundred bytes, where SQLite itself takes
// the count from there (a count of zero, or one written before the file's last change, SQLite
// replaces by the file's length, and so does this check). Only those bytes are read, so a file
// made long (a backup with gigabytes of zeros after its last page) is refused at once, before it
// is copied or checked page by page.
bool fitsItsHeader(const QString &path);

} // namespace BackupImport
