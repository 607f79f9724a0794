#pragma once

#include "core/database.h"

#include <QString>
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

// A consistent copy of a database file (its WAL included), written beside the target and put
// in place only once complete.
std::optional<Failure> copyDatabase(const QString &source, const QString &target);

// Replaces `target` by `replacement` in one rename (the replacement then no longer exists).
std::optional<Failure> replaceFile(const QString &replacement, const QString &target);

// Whether the file is a complete, undamaged database of the given kind; `table` must be
// readable in it. Opens it read-only and never changes it.
bool isValidDatabase(const QString &path, DbFile kind, const QString &table);

// Removes the WAL and shared-memory files SQLite keeps beside a database file; with the file
// itself in removeWithCompanions.
void removeCompanions(const QString &path);
void removeWithCompanions(const QString &path);

// Whether nobody else has the file open: takes and releases an exclusive lock.
bool isFree(const QString &path);

} // namespace DbFiles
