#pragma once

#include "core/dbsettings.h"
#include "core/rowset.h"
#include "errorreport/errorreport.h"

// The remote error database of a test, on the test's engine, with its table made by the
// administrator's statements: a SQLite file at `sqlitePath`, or the server database `server`
// (PostgreSQL runs). Returns the settings that reach it.
RemoteErrorDatabase makeErrorDatabase(const QString &sqlitePath, const DatabaseSettings &server);
// Writes the settings into the settings file, as an administrator would.
void configureErrorDatabase(const RemoteErrorDatabase &remote);
// The remote table's rows; `columns` are named, so that both engines spell them alike.
RowSet errorDatabaseRows(const RemoteErrorDatabase &remote, const QString &columns);
