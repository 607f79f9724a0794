#pragma once

// The benchmark fleet on a PostgreSQL server, for the benchmarks that measure the server path.
// The server is the one the PG* variables reach (PGHOST, PGPORT, PGUSER; a password from
// ~/.pgpass); the database is $HARVENLODE_BENCH_PGDATABASE, else harvenlode_bench.

#include "core/dbsettings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

struct pg_conn;
struct pg_result;

// The settings that reach the benchmark's server database.
DatabaseSettings benchServer();

// Runs one statement on the server's maintenance database (where databases are made); with
// `value`, a read of one value. Gives the failure's text, empty when it ran.
QString
onMaintenanceDatabase(const QString &sql, const QVariantList &binds, QVariant *value = nullptr);

// Makes the server database when missing, lays the schema into it and loads the fleet's rows
// (the row copy of a restore, then VACUUM ANALYZE, so that the plans measured are those the server
// settles on) unless they are there already; leaves both connections open on it. A failure ends
// the program.
void prepareServerDatabase();

// Runs one of the benchmark's own maintenance statements (VACUUM, ANALYZE) on its server database
// through the main connection, waiting as long as its locks take. The database is the benchmark's
// alone, but the cluster it shares with a run of the whole suite is not: a database-wide VACUUM or
// ANALYZE takes the shared catalogs and its database's row in turn with every other database's
// work, which may hold them past the program's lock timeout. A failure ends the program.
void runMaintenance(const QString &sql);

// Ends a server benchmark program that cannot measure what it says.
[[noreturn]] void stopBench(const QString &why);

// A session of its own on the benchmark's server database through libpq alone, for the bare side
// of a benchmark; one that does not open ends the program.
pg_conn *bareConnection();

// Every value of a result read, as the program would read it; the number of rows.
int readEveryValue(const pg_result *r);

// The statement with "?" numbered as the server's parameters $1, $2... (for a statement without
// "?" inside a quoted text).
QByteArray numberedParameters(const QString &sql);

// The bare read a server read is measured against: a statement prepared once through libpq on a
// session of its own; each run binds the values, fetches the rows and reads every value.
class BareServerStatement
{
public:
    explicit BareServerStatement(const char *sql);
    ~BareServerStatement();
    BareServerStatement(const BareServerStatement &) = delete;
    BareServerStatement &operator=(const BareServerStatement &) = delete;

    int run(qint64 value) { return run(QList<QByteArray>{QByteArray::number(value)}); }
    // The same with text values bound in order.
    int run(const QList<QByteArray> &texts);

private:
    pg_conn *m_conn = nullptr;
};
