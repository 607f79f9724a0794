#pragma once

#include "core/result.h"
#include "core/schema/programschema.h"
#include "core/schema/stepkeys.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <utility>

// How a restore into the server meets the office's own keys on the program's tables (a table of
// the office's whose key names a work-order line, a key on a column of its own). The restore
// empties every table of the program's with one TRUNCATE and loads the files' rows, in one
// transaction; such a key would refuse the TRUNCATE, and TRUNCATE ... CASCADE would empty the
// office's table too. So no key of the office's ever meets the emptying:
// - a key the program's login may change (it owns the table that holds the key, or acts as its
//   owner, and reads every row of it) is dropped before the load and made again after it in the
//   same transaction, NOT VALID as the update makes it again (core/schema/stepkeys.h), then
//   validated where it was valid and its rows allow; rows of the office's that name a row the
//   files do not hold stay as they are and are told;
// - a key it may not change (the office's table belongs to another role, which only granted
//   REFERENCES, or hides rows from the login by row-level security) stays as it is: the table it
//   names, and the tables that table's own keys name, are not emptied but merged with the files'
//   rows (rows the files also hold replaced in place by their key, the others inserted, and
//   deleted only the rows the files lack that no row names). A row kept so is told: which key
//   names it, and what the administrator may do.
namespace ServerRestoreKeys {

// A table of the program's whose rows are merged: the files' rows in a temporary table of the
// transaction (`stage`), the columns loaded (as the server spells them, quoted) and those that
// match a row of the files with the row of the table (its key).
struct Staged
{
    QString table;
    QString stage;
    QStringList columns;
    QStringList key;
};

class Plan
{
public:
    // Before the load, in its transaction, the tables (`tables`, in lower case) locked: finds the
    // office's keys around them and drops those the program may change.
    static Result<Plan>
    before(const QSqlDatabase &db, const QStringList &tables, const Schema::ProgramSchema &program);

    // Whether the rows of `table` are merged rather than emptied and loaded.
    bool isMerged(const QString &table) const;
    // The tables of `tables` that are emptied.
    QStringList emptied(const QStringList &tables) const;

    // Once the staged tables hold the files' rows: deletes from each merged table (the tables that
    // name others first) the rows the files lack that no row names.
    // The rows told: under each key of the office's that names them, and for a table whose rows
    // are kept because rows kept so name them, under the table and its key.
    Result<QList<Schema::KeyTold>> prune(const QSqlDatabase &db, const QList<Staged> &staged) const;

    // After the load: the dropped keys made again, each validated where it was valid and its rows
    // allow; the rows of each that name what is not there.
    Result<QList<Schema::KeyTold>> after(const QSqlDatabase &db) const;

private:
    QList<Schema::ServerKey> m_dropped;
    QStringList m_valid; // the names of the dropped keys that were valid
    // the keys it may not change that name a table loaded, each with its text for the office
    QList<std::pair<Schema::ServerKey, QString>> m_unchanged;
    QStringList m_merged; // in lower case
};

// A temporary table for the files' rows of `table` in the columns loaded, and the key it matches
// the table's rows by: the columns every key that names the table names, else its primary key.
Result<Staged> stage(const QSqlDatabase &db, const QString &table, const QStringList &columns);

// Replaces the rows of the staged table that the files also hold, in place (their key unchanged,
// so no key that names them acts), and inserts the others.
Status merge(const QSqlDatabase &db, const Staged &staged);

} // namespace ServerRestoreKeys
