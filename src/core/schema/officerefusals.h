#pragma once

#include <QString>
#include <optional>

// What a change of the program's is told when something the office made in a database file with
// a tool of its own refuses it: an index, trigger or table definition that calls a function of
// that tool, which the program's SQLite lacks ("unknown function: sha3()"), or a key of the
// office's that SQLite cannot check at all, the columns it names being no key of their table
// ("foreign key mismatch"). Nothing of the program's is at fault, and SQLite's bare words name
// neither the object nor what to do: the error handler tells these words instead, which name
// both, in a plain message (logged once an action).
namespace OfficeRefusals {

// The words for a failure SQLite described so (`description`), naming what of the office's in the
// live files (read through gcnMain, which attaches the other file) refuses and how to drop it;
// none for any other failure, on the server, or where nothing of the office's calls the function.
std::optional<QString> wordsFor(const QString &description);

} // namespace OfficeRefusals
