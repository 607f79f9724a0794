#pragma once

#include "core/database.h"

// Number of the refusal of a statement that could change something (not one statement, not a
// query, or one the engine does not call read-only).
inline constexpr int kReadOnlyQueryRefused = 20530;

// Runs a statement the program did not write (a layout's stored query) where it can change
// nothing: on a connection of its own to the database of `source` (SQLite: both files opened
// read-only; PostgreSQL: a read-only transaction that is rolled back), and only when the text is
// exactly one statement that returns rows and that the engine calls read-only. Anything else is
// refused with kReadOnlyQueryRefused before it runs. The connection is closed again.
Result<RowSet> selectReadOnly(const Connection &source, const QString &sql);
