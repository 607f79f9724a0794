#pragma once

#include "core/dbsettings.h"
#include "core/result.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The PostgreSQL roles that run SQL the program did not write, each taken with SET LOCAL ROLE
// inside the transaction of that work: kReportRole (readonlyquery.h) a user's stored query,
// kChangeRole (changeguard.h) a change-script row. Each is a role without log-in that the
// workstations' login role is a member of. The server's administrator makes them once;
// harvenlode-setup grants them what they may do and refuses to finish while they are not as
// they must be.

// The functions that read a table, schema or database named by a text, or run a query given as
// a text (table_to_xml, query_to_xml, ts_stat, ...), as signatures. The administrator takes them
// from every role (PUBLIC): through them a change row could read tblUser under a name built from
// strings, or leave a column default that reads it whenever the program's login adds a row.
const QStringList &tableReadingFunctions();

// Everything the server's administrator runs once, as the server's superuser in the program's
// database, so that the login role `login` can take both roles (the README's server set-up runs
// the same): one statement a line, each safe to run twice.
QString serverRolesSetUpStatements(const QString &login);

// The set-up's part on the PostgreSQL database of the settings. Where its login may make roles
// it makes both roles and lets the login take them; as a superuser it also takes set_config and
// the functions above from PUBLIC (set_config, with which SQL could set the role back to the
// login's, is given back to the login). Then, with the rights of the tables' owner, it grants on
// the program's own tables (Schema::serverTables()) alone; a table of the office's, whoever made
// it, keeps its owner and its grants:
// - kReportRole: SELECT on every table of the program's but tblUser, which it reads through its
//   view (tables that later schema steps make are granted by the set-up that runs them, those a
//   change row makes as they are made);
// - kChangeRole: ownership of every table of the program's but those the login keeps (tblUser,
//   tblSysOption, tblAppliedChange, tblSchemaInfo), so that a row may change the schema; creating
//   in the schema; reading and writing tblSysOption; nothing on the other three. Tables that
//   later schema steps make are handed over by the next set-up.
// Fails while a role is missing or the login may not take it, a role may still call set_config,
// kChangeRole may call one of the functions above, the login cannot hold a stored query's
// temporary files to their bound, or a table of the program's belongs to a role whose rights the
// login lacks, naming only the statements still missing (one a line, each safe to run twice, in
// the server's own dialect of its version). Any other failure says what it was doing.
// Earlier set-ups let kReportRole read every table, the office's too: the first set-up of this
// release takes back those reads from the tables that are not the program's and adds what it took
// back to `told`.
Status prepareServerRoles(const DatabaseSettings &settings, QStringList *told = nullptr);

// Whether kChangeRole owns every table of the program's in the connection's schema but those the
// login keeps, as set-up leaves it. Until set-up has run after the role was made, a change row
// fails (the role may not change the login's tables). Any failure answers false.
bool changeRoleHoldsTheTables(const QSqlDatabase &db);
