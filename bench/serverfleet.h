#pragma once

// The benchmark fleet on a PostgreSQL server, for the benchmarks that measure the server path.
// The server is the one the PG* variables reach (PGHOST, PGPORT, PGUSER; a password from
// ~/.pgpass); the database is $HARVENLODE_BENCH_PGDATABASE, else harvenlode_bench.

#include "core/dbsettings.h"

#include <QString>
#include <QVariant>

// The settings that reach the benchmark's server database.
DatabaseSettings benchServer();

// Runs one statement on the server's maintenance database (where databases are made); with
// `value`, a read of one value. Gives the failure's text, empty when it ran.
QString
onMaintenanceDatabase(const QString &sql, const QVariantList &binds, QVariant *value = nullptr);

// Makes the server database when missing, lays the schema into it and loads the fleet's rows
// (the row copy of a restore) unless they are there already; leaves both connections open on it.
// A failure ends the program.
void prepareServerDatabase();

// Ends a server benchmark program that cannot measure what it says.
[[noreturn]] void stopBench(const QString &why);
