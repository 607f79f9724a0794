#pragma once

#include "core/dbsettings.h"
#include "core/result.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

// Brings the database up to this release: first the program's own schema steps, then the
// pending rows of the change script a release may ship (Script/DBChanges.db). Returns true when
// the update failed (the main window then offers File > Update Database); with showMessages the
// failure is told. Copies of posted lines that a schema step moved out of the service history
// (step 0014: tblServiceHistoryDuplicate) are told once, whatever showMessages, by the update
// that marks them told: one at a start, after a restore or after set-up laid the step. So are
// the lines and part lines of open work without their work order or line that steps 0017 and
// 0018 moved aside (tblWoServiceUsedAside, tblWoPartUsedAside). What the steps kept aside or
// found (tables in a step's way, an index, trigger or view a table made anew could not have
// again, the office's keys: Schema::KeptAside), which each step writes into the database it ran
// on (tblSchemaNotice: this update's steps, harvenlode-setup's on the server, a restore's), is
// told once by this update, whatever showMessages, and marked told once shown.
//
// A row runs once per database: rows already recorded in tblAppliedChange are skipped, whatever
// the script file says. A row runs under ChangeGuard, and a row whose DBversion is not a finite
// number up to the installed version (VERSION without its dots: 1609 for 1.6.0.9) is refused
// (it stays pending and the run fails).
bool UpdateDatabase(bool showMessages);

// The rows the schema steps set aside that the office has not been told of yet (the later
// copies of posted lines, step 0014; open work without its work order or line, steps 0017 and
// 0018), read through `db` without marking them told (the update that tells them marks them):
// what the update would tell of them, and how many rows they are.
struct RowsAside
{
    QStringList told;
    qint64 rows = 0;
};
Result<RowsAside> rowsAsideNotTold(const QSqlDatabase &db);

// Whether the database's update failed and waits to be run again: set by every UpdateDatabase
// (at a start, after a restore, from File > Update Database) and by a start whose copy before
// an update failed. The main window offers File > Update Database while it holds.
extern bool gblnDBUpdateFailed;

// Whether UpdateDatabase would change the database: a schema step newer than a database's
// version (a version that cannot be read counts as one), or a row of the change script that
// would run: one the database has not received, whose guard does not find its target already
// there (a script that cannot be read counts as one). A script of rows the database holds, as
// set-up leaves it at every run, is none. Asked through gcnMain and gcnIndicator, which must be
// open.
bool databaseUpdatePending(Engine engine);

// Whether a row with this value in the field already exists (read through gcnMain); for
// tblTableFields the parent names the field's table, for tblSysOption a non-blank parent must
// match ParentId too. Any failure answers false.
bool ChangeTargetExists(const QString &table,
                        const QString &field,
                        const QVariant &value,
                        const QString &parent);
