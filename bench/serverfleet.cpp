/*
 * Prepares the PostgreSQL server that the benchmarks run against and gives them a direct libpq
 * path to it. benchServer reads the settings from the PG environment variables.
 * prepareServerDatabase creates the database through the maintenance database when it is missing,
 * lays the schema and roles, opens the program's connections, and loads and vacuums the generated
 * fleet only when the database's comment does not match the stored fleet's mark.
 * BareServerStatement skips the program's Sql layer: it holds its own connection with one prepared
 * statement and reads every value of each result. Any failure ends the process through stopBench.
 */
#include "serverfleet.h"

#include "benchmain.h"

#include "admin/serverbackup.h"
#include "core/database.h"
#include "core/paths.h"
#include "core/privateconnection.h"
#include "core/schema/schema.h"
#include "core/serverroles.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <libpq-fe.h>

DatabaseSettings benchServer()
{
    DatabaseSettings s;
    s.engine = Engine::PostgreSQL;
    s.host = qEnvironmentVariable("PGHOST");
    // qEnvironmentVariableIntValue gives 0 when PGPORT is unset or not a number, so both cases
    // fall back to 5432.
    s.port = qEnvironmentVariableIntValue("PGPORT") ? qEnvironmentVariableIntValue("PGPORT") : 5432;
    s.user = qEnvironmentVariable("PGUSER");
    s.database =
        qEnvironmentVariable("HARVENLODE_BENCH_PGDATABASE", QStringLiteral("harvenlode_bench"));
    return s;
}

// Exits with status 2 without returning, so callers need no path after it.
void stopBench(const QString &why)
{
    std::fprintf(stderr, "benchmark: %s\n", qPrintable(why));
    std::exit(2);
}

// The bench database may not exist yet, so this connects to "postgres" instead. With `value` set
// it reads one value into it; otherwise it only executes. Returns an empty text on success, else
// the error's description.
QString onMaintenanceDatabase(const QString &sql, const QVariantList &binds, QVariant *value)
{
    DatabaseSettings admin = benchServer();
    admin.database = QStringLiteral("postgres");
    const PrivateConnection connection(QStringLiteral("QPSQL"), QStringLiteral("benchAdmin"));
    QString error;
    if (const Status opened = Sql::openServer(connection.db(), admin); !opened.ok()) {
        error = opened.error().description;
    } else {
        const QSqlDatabase db = connection.db();
        if (value) {
            const auto r = Sql::selectValue(db, sql, binds);
            error = r.ok() ? QString() : r.error().description;
            *value = r.valueOr({});
        } else if (const auto r = Sql::execute(db, sql, binds); !r.ok()) {
            error = r.error().description;
        }
    }
    return error;
}

// Both timeouts are set to 0 (no limit) so a long command such as VACUUM ANALYZE is not cut off,
// then set back to the program's limits; any failure stops the benchmark.
void runMaintenance(const QString &sql)
{
    const QSqlDatabase db = gcnMain.db();
    const auto limits = [&db](int lockMs, int statementMs) {
        return Sql::execute(db, QStringLiteral("SET lock_timeout = %1").arg(lockMs)) &&
               Sql::execute(db, QStringLiteral("SET statement_timeout = %1").arg(statementMs));
    };
    if (!limits(0, 0))
        stopBench(QStringLiteral("the session's limits could not be lifted for %1").arg(sql));
    const auto r = Sql::execute(db, sql);
    if (!r)
        stopBench(r.error().description);
    if (!limits(Sql::kLockTimeoutMs, Sql::kStatementTimeoutMs))
        stopBench(QStringLiteral("the session's limits could not be set again after %1").arg(sql));
}

void prepareServerDatabase()
{
    const DatabaseSettings server = benchServer();
    // The name is pasted into CREATE DATABASE and COMMENT ON, which take no bound parameters, so
    // only plain names pass: "harvenlode_bench" does, "Bench-1" stops the run.
    if (!QRegularExpression(QStringLiteral("^[a-z_][a-z0-9_]*$")).match(server.database).hasMatch())
        stopBench(QStringLiteral("HARVENLODE_BENCH_PGDATABASE must be a plain lower-case name"));
    QVariant exists;
    QString error =
        onMaintenanceDatabase(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"),
                              {server.database},
                              &exists);
    // The database is created only when the count query succeeded and found none.
    if (error.isEmpty() && exists.toInt() == 0)
        error = onMaintenanceDatabase(QStringLiteral("CREATE DATABASE ") + server.database, {});
    if (!error.isEmpty())
        stopBench(error);
    if (const Status laid = Schema::createServerSchema(server); !laid.ok())
        stopBench(laid.error().description);
    // The role that runs stored queries.
    if (const Status roles = prepareServerRoles(server); !roles.ok())
        stopBench(roles.error().description);
    if (const Status opened = openConnections(server); !opened.ok())
        stopBench(opened.error().description);
    // The stored fleet's mark (not the working copy's, which is made anew at every run) is kept
    // as the database's comment, so a later run loads again only when the fleet was generated anew.
    const auto mark =
        Sql::selectValue(gcnMain.db(),
                         QStringLiteral("SELECT shobj_description(oid, 'pg_database') "
                                        "FROM pg_database WHERE datname = current_database()"));
    // A matching mark means this fleet is already loaded and analyzed, so loading is skipped.
    if (mark.ok() && mark.value().toString() == storedFleetMark())
        return;
    QElapsedTimer timer;
    timer.start();
    if (const auto failure =
            ServerBackup::loadFiles(DataRoot::mainDbPath(), DataRoot::indicatorDbPath()))
        stopBench(QStringLiteral("loading the fleet failed: %1").arg(failure->description));
    std::fprintf(stderr,
                 "fleet loaded into %s in %lld ms\n",
                 qPrintable(server.describe()),
                 timer.elapsed());
    timer.start();
    runMaintenance(QStringLiteral("VACUUM ANALYZE"));
    std::fprintf(stderr, "vacuumed and analyzed in %lld ms\n", timer.elapsed());
    // The comment names only our own mark, never anything read from outside.
    if (!Sql::execute(gcnMain.db(),
                      QStringLiteral("COMMENT ON DATABASE %1 IS '%2'")
                          .arg(server.database, storedFleetMark()))
             .ok())
        stopBench(QStringLiteral("the fleet's mark could not be written"));
}

// The key and value arrays end in nullptr as libpq requires, and the byte arrays outlive the call.
// The caller owns the connection; BareServerStatement frees it with PQfinish.
pg_conn *bareConnection()
{
    const DatabaseSettings s = benchServer();
    const QByteArray host = s.host.toUtf8(), port = QByteArray::number(s.port),
                     database = s.database.toUtf8(), user = s.user.toUtf8();
    const char *keys[] = {"host", "port", "dbname", "user", nullptr};
    const char *values[] = {
        host.constData(), port.constData(), database.constData(), user.constData(), nullptr};
    PGconn *conn = PQconnectdbParams(keys, values, 0);
    if (PQstatus(conn) != CONNECTION_OK)
        stopBench(QString::fromUtf8(PQerrorMessage(conn)));
    return conn;
}

// Touches every cell so the fetch cannot be optimized away; returns the row count.
int readEveryValue(const pg_result *r)
{
    const int rows = PQntuples(r);
    for (int i = 0; i < rows; ++i) {
        for (int c = 0; c < PQnfields(r); ++c)
            benchmark::DoNotOptimize(PQgetvalue(r, i, c));
    }
    return rows;
}

// Turns each '?' into libpq's numbered form, so "a = ? AND b = ?" becomes "a = $1 AND b = $2".
QByteArray numberedParameters(const QString &sql)
{
    QString out;
    int n = 0;
    for (const QChar c : sql)
        out += c == QLatin1Char('?') ? QStringLiteral("$%1").arg(++n) : QString(c);
    return out.toUtf8();
}

BareServerStatement::BareServerStatement(const char *sql)
    : m_conn(bareConnection())
{
    // Each object has its own connection, so the fixed name "bare" cannot clash; with no types
    // given, the server infers the parameters' types.
    PGresult *prepared = PQprepare(m_conn, "bare", sql, 0, nullptr);
    if (PQresultStatus(prepared) != PGRES_COMMAND_OK)
        stopBench(QString::fromUtf8(PQerrorMessage(m_conn)));
    PQclear(prepared);
}

BareServerStatement::~BareServerStatement()
{
    PQfinish(m_conn);
}

// Parameters go as text (null lengths and formats) and results come back as text; `texts` must
// stay alive through the call.
int BareServerStatement::run(const QList<QByteArray> &texts)
{
    QList<const char *> values;
    for (const QByteArray &t : texts)
        values << t.constData();
    PGresult *r =
        PQexecPrepared(m_conn, "bare", int(values.size()), values.data(), nullptr, nullptr, 0);
    const int rows = readEveryValue(r);
    PQclear(r);
    return rows;
}
