#pragma once

#include "core/schema/programschema.h"
#include "core/schema/schema.h"

#include <functional>
#include <optional>

// How a schema step of a SQLite file makes a table anew (SQLite's ALTER TABLE cannot add a key
// to a table, or change a column's definition), keeping what stands on it. A step writes the
// table anew as SQLite's documentation does, in four statements one after the other:
//
//     CREATE TABLE tblName_Keyed (
//         ...the table's columns and table constraints as the step makes them...
//     );
//     INSERT INTO tblName_Keyed (...) SELECT ... FROM tblName ...;
//     DROP TABLE tblName;
//     ALTER TABLE tblName_Keyed RENAME TO tblName;
//
// followed by the indexes it gives the new table (CREATE INDEX ... ON tblName). The statements are
// found as SQLite reads them: in any letter case, with any blanks, line ends and comments between
// their words. The step runner carries such a run out as SQLite's whole procedure for any change
// of a table's schema, in the step's transaction (the runner has the keys off and checks them
// before the commit): what stands on the table is read first (its columns, its indexes and
// triggers, the views and other tables' triggers that name it, directly or through such a view,
// its statistics and its counter of numbers handed out); those views and triggers are dropped;
// the table is made under the step's working name with the step's definition, each column of the
// office's (one the program's steps before never made) added after the step's columns as the
// table's own text defines it and each table constraint of the office's after the step's; the
// rows are copied in their order with their rowids: by the runner when the step's copy takes
// every column as it is, else by the step's own copy with the office's columns and the rowids
// added to it, so that a step that drops, renames or changes a column does what it says; the old
// table is dropped and the new one takes its name; then the indexes, triggers and views are made
// again in the order they were made, the step's indexes that do not stand by then are made, the
// counter is carried and the statistics gathered again.
namespace Schema {

struct Remake
{
    QString table;
    QString working;     // the name the step makes it under before it takes its own
    QString definition;  // what stands between CREATE TABLE's parentheses
    QString options;     // what follows them (WITHOUT ROWID, STRICT)
    QString copy;        // the step's INSERT that copies the rows into the working table
    QStringList indexes; // the step's CREATE INDEX statements for the new table
};

// The tables a step makes anew, in their order, with where each run of statements stands in its
// text.
struct StepRemake
{
    Remake remake;
    qsizetype begin;
    qsizetype end;
};
QList<StepRemake> remakesIn(const QString &stepSql);

// Makes the table anew in the SQLite file of `handle`, inside the caller's transaction; `program`
// is what the program's steps before this one made, which tells the office's columns and table
// constraints from those the step drops, and the program's indexes from the office's under their
// names. An index, trigger, view or table constraint of the office's that SQLite refuses to make
// again on the new table is kept in tblSchemaObjectKept (with its text and SQLite's reason) and
// added to `kept`'s objects; what of the office's stands under the name of an index the step
// gives the table is kept under another name and added to its names taken. Any other failure is
// the error, and the caller's transaction is to be undone.
Status
remakeTable(sqlite3 *handle, const Remake &remake, const ProgramSchema &program, KeptAside &kept);

// Keeps the text of an object of the office's that SQLite refused, with its reason, in
// tblSchemaObjectKept of the file of `handle` (made there when missing), and adds it to `kept`.
Status
keepObject(sqlite3 *handle, const ObjectKept &object, const QString &sql, QList<ObjectKept> &kept);

// Makes an index, trigger, view or table of the office's from its stored text in the file of
// `handle` (`object` names it) as StoredTexts::make does (core/schema/storedtexts.h): its first
// statement alone, and only where it is that object's CREATE with nothing more after it. One that
// is not made (SQLite refuses it there, or its text is not such a statement) leaves nothing behind
// and is kept instead (keepObject, with the reason), as a table made anew keeps what it cannot
// have again.
Status
makeOrKeep(sqlite3 *handle, const ObjectKept &object, const QString &sql, QList<ObjectKept> &kept);

// "<name>_<suffix>", else "<name>_<suffix>2", ...: the first name under which `standing` finds
// nothing (it answers what stands under a name, empty when nothing does); in the SQLite file of
// `handle`, the first name nothing of the file takes.
Result<QString> freeName(const QString &name,
                         const QString &suffix,
                         const std::function<Result<QString>(const QString &name)> &standing);
Result<QString> freeName(sqlite3 *handle, const QString &name, const QString &suffix);

// Makes an index, trigger or view of the office's from its stored text under another name than
// the one its text gives (`name`), as makeOrKeep makes it: one not made is kept and told.
Status makeOrKeepUnder(sqlite3 *handle,
                       const ObjectKept &object,
                       const QString &sql,
                       const QString &name,
                       QList<ObjectKept> &kept);

// The run that makes `table` anew, under the name `working` for the moment, as the CREATE TABLE
// text `create` defines it (the program's own text of it, say), every row copied as it is; none
// when `create` is no such text. remakeTable then carries what the office has on the table.
std::optional<Remake> remakeAs(const QString &table, const QString &create, const QString &working);

// Renames a table of the SQLite file of `handle` as SQLite does, the views and triggers that name
// it following it; where SQLite refuses because a view or trigger elsewhere in the file was
// already broken (naming a table that is gone), as the legacy rename does, which follows none
// and checks none. A step never fails at every start on what it does not touch. A view, index or
// trigger in the way is made again under the new name from its text (makeOrKeep: one that cannot
// be is kept and added to `kept`).
Status
renameTable(sqlite3 *handle, const QString &from, const QString &to, QList<ObjectKept> &kept);

// Gives a column of a table of the SQLite file of `handle` another name as SQLite does, the
// indexes, triggers and views that name it following it; where SQLite refuses because a view or
// trigger elsewhere in the file was already broken, with the file's schema writable for the
// statement, under which SQLite leaves such a broken one as it stands.
Status renameColumn(sqlite3 *handle, const QString &table, const QString &from, const QString &to);

} // namespace Schema
