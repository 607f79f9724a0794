#pragma once

#include "core/result.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

// What a change-script row may do while it runs: schema and data changes in the program's own
// two files, nothing else. Refused: attaching or detaching a file (which could copy the data,
// password hashes included, anywhere) and loading a library, TEMP objects (a temporary table
// named like a real one shadows it for every later statement of the connection), PRAGMA,
// transaction control, virtual tables, any read or write of tblUser, creating, altering or
// dropping tblUser or tblSysOption or giving either a trigger, any trigger that reads tblUser or
// writes tblUser, tblSysOption or the record of applied rows, and on both engines any statement
// after which the log-in switch (the option SECURITYONOFF) reads otherwise than before: who logs
// in, and whether log-in is asked at all, is never a change row's to decide.
namespace ChangeGuard {

// The PostgreSQL role a change row runs as (serverroles.h): the owner of the program's tables
// but tblUser, tblSysOption, tblAppliedChange and tblSchemaInfo, with no right on tblUser, and
// without set_config (which would take the login's role back) or the functions that read a table
// named by a text (tableReadingFunctions()).
inline constexpr const char *kChangeRole = "harvenlode_change";

// Runs `work` (which runs `statement`) on the SQLite connection `db` with the guard installed
// and, when it succeeded, checks every trigger and view of the two files by compiling (never
// running) a write to each table that has a trigger and a read of each view: SQLite compiles a
// trigger's or view's body only then, so one that reads or writes tblUser is found even though
// the row only created it. A statement with
// text after it (a second statement) is refused before anything runs: SQLite would run the
// first statement and drop the rest.
// Returns the work's failure, or the guard's refusal.
Status run(const QSqlDatabase &db, const QString &statement, const std::function<Status()> &work);

// On PostgreSQL no authorizer sees what a statement does: the server itself refuses, for `work`
// runs as kChangeRole (SET LOCAL ROLE in the row's transaction, taken back afterwards), which
// must run `statement` as one prepared statement (Sql::executeOne: the server refuses a second
// command there). Before that, as the first and plain refusal, the statement text must be one
// plain statement of the kinds a change needs: INSERT, UPDATE or DELETE of a table, CREATE
// TABLE, CREATE [UNIQUE] INDEX, CREATE VIEW, ALTER TABLE ... ADD, DROP TABLE, DROP INDEX or DROP
// VIEW; refused besides: a second statement, temporary objects, the record of applied rows and
// the schema table, any mention of tblUser, altering or dropping tblSysOption, and calls of the
// server's functions that reach files, settings or other servers (pg_*, lo_*, dblink*,
// set_config, query_to_xml*). A row that changes the log-in switch is refused afterwards, as on
// SQLite.
Status
runOnServer(const QSqlDatabase &db, const QString &statement, const std::function<Status()> &work);

} // namespace ChangeGuard
