#pragma once

#include <QString>
#include <optional>

struct SqlError;

// What a change is told when another workstation's work at the same moment stopped it: the server
// broke a deadlock by undoing this change, a lock another workstation held outlasted the time a
// statement waits on the server, or a key of the schema refused a row whose work order or line
// another workstation took away meanwhile. None of these is a fault of the program, and the
// change was undone: it is told in plain words, never as an error report. On SQLite a key's
// refusal is the program's own fault instead: one writer at a time holds the whole file, and
// every addition holds what it goes under, so only a writer that deletes in the wrong order or
// forgot its hold meets one.
namespace HeldElsewhere {

// "Another workstation was changing some of the same records at the same moment. " followed by
// `nothingDone`, which says what was not done and how to try again ("Nothing was saved; please
// choose Save again.").
QString message(const QString &nothingDone);

// Whether the failure is a deadlock the server broke or a lock another workstation held past the
// time a statement waits on the server, as the database layer reports them.
bool heldByAnother(int number, const QString &description);
bool heldByAnother(const SqlError &error);

// The plain words for a failure of any action that has no words of its own for it (HandleError),
// and whether the failure is a fault of the program that the office should pass on.
struct Words
{
    QString text;
    bool programFault = false;
};
// A lock held too long or a deadlock broken, or a row refused by the work-order keys (on the
// server another workstation's doing, on SQLite the program's fault) or by a key of the office's
// own (named: on the server the one that refused, on SQLite those the file declares); nothing
// for any other failure.
std::optional<Words> messageFor(int number, const QString &description);

} // namespace HeldElsewhere
