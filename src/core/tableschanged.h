#pragma once

#include <QString>

// Another workstation changed a table (its change script, an update) under a statement that the
// server keeps prepared, inside a transaction of this program's, which that failure spoiled: the
// save is refused with this number (SQLite's SQLITE_SCHEMA, "the schema changed") and text, told
// in a plain message, never as an error report. The next try prepares the statement anew.
namespace TablesChanged {
inline constexpr int kNumber = 17;
inline QString text()
{
    return QStringLiteral("Another workstation changed the database's tables; nothing was saved. "
                          "Please save again.");
}
} // namespace TablesChanged
