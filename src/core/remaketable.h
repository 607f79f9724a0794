#pragma once

#include "core/schema.h"

// How a schema step of a SQLite file makes a table anew (SQLite's ALTER TABLE cannot add a key
// to a table, or change a column's definition), keeping what stands on it. A step asks for it
// with a directive of its own in place of a statement, which the step runner carries out where
// it stands in the step:
//
//     REMAKE TABLE tblName (
//         ...the table's columns and table constraints as the step makes them...
//     );
//
// SQLite's own procedure for any change of a table's schema, in the step's transaction (the
// runner has the keys off and checks them before the commit): what stands on the table is read
// first (its columns, its indexes and triggers, the views and other tables' triggers that name
// it, directly or through such a view, its statistics and its counter of numbers handed out);
// those views and triggers are dropped; the table is made under a working name with the step's
// definition, each column the step does not know added after the step's columns as the table's
// own text defines it, and the rows copied in their order with their rowids; the old table is
// dropped and the new one takes its name; then the indexes, triggers and views are made again in
// the order they were made, the counter is carried and the statistics gathered again.
namespace Schema {

struct Remake
{
    QString table;
    QString definition; // what stands between CREATE TABLE's parentheses
    QString options;    // what follows them (WITHOUT ROWID, STRICT)
};

// The directives of a step, in their order, with where each stands in its text.
struct RemakeDirective
{
    Remake remake;
    qsizetype begin;
    qsizetype end;
};
QList<RemakeDirective> remakeDirectives(const QString &stepSql);

// The name a table is made under before it takes its own: the step's for the moment, so a table
// that already stands under it is set aside before the step runs.
QString workingName(const QString &table);

// Makes the table anew in the SQLite file of `handle`, inside the caller's transaction. An
// index, trigger or view that SQLite refuses to make again on the new table is kept in
// tblSchemaObjectKept (with its text and SQLite's reason) and added to `kept`; any other failure
// is the error, and the caller's transaction is to be undone.
Status remakeTable(sqlite3 *handle, const Remake &remake, QList<ObjectKept> &kept);

// Renames a table of the SQLite file of `handle` as SQLite does, the views and triggers that name
// it following it; where SQLite refuses because a view or trigger elsewhere in the file was
// already broken (naming a table that is gone), as the legacy rename does, which follows none
// and checks none. A step never fails at every start on what it does not touch.
Status renameTable(sqlite3 *handle, const QString &from, const QString &to);

} // namespace Schema
