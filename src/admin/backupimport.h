#pragma once

#include "core/dbfiles.h"

#include <QString>
#include <optional>

// Turns a backup file into two new database files without adopting anything from it but rows.
// Each new file gets the program's own schema up to the backup's version, the rows of the tables
// and columns the program knows are copied into it, then the program's later schema steps run
// as far as the caller asks.
// A backup's triggers, views, indexes, extra tables and extra columns never reach the database;
// the backup is opened read-only and only its real tables are read.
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
