#pragma once

#include <QStringList>
#include <QVariant>

// Reads of a SQLite file through a connection of its own, opened read-only, as another program
// sees the file. A file that cannot be opened or a read that fails fails the running test.

// The first column of every row.
QStringList fileColumn(const QString &path, const QString &sql);
// The first column of the first row; a null value when there is no row.
QVariant fileValue(const QString &path, const QString &sql);
// Overwrites the header of a page of the file (numbered from 1), as a failing disk would.
void damagePage(const QString &path, int page);

// Runs `sql` on the file through a connection of its own that has the sqlite3 shell's sha3, a
// function the program's SQLite lacks, as an office's own tool writes the file (an index on it,
// say). A failure fails the running test.
void runWithShellSha3(const QString &path, const QString &sql);
