#include "serverfleet.h"

#include "benchmain.h"

#include "admin/serverbackup.h"
#include "core/database.h"
#include "core/paths.h"
#include "core/privateconnection.h"
#include "core/schema.h"
#include "core/serverroles.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>

DatabaseSettings benchServer()
{
    DatabaseSettings s;
    s.engine = Engine::PostgreSQL;
    s.host = qEnvironmentVariable("PGHOST");
    s.port = qEnvironmentVariableIntValue("PGPORT") ? qEnvironmentVariableIntValue("PGPORT") : 5432;
    s.user = qEnvironmentVariable("PGUSER");
    s.database =
        qEnvironmentVariable("HARVENLODE_BENCH_PGDATABASE", QStringLiteral("harvenlode_bench"));
    return s;
}

void stopBench(const QString &why)
{
    std::fprintf(stderr, "benchmark: %s\n", qPrintable(why));
    std::exit(2);
}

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

void prepareServerDatabase()
{
    const DatabaseSettings server = benchServer();
    if (!QRegularExpression(QStringLiteral("^[a-z_][a-z0-9_]*$")).match(server.database).hasMatch())
        stopBench(QStringLiteral("HARVENLODE_BENCH_PGDATABASE must be a plain lower-case name"));
    QVariant exists;
    QString error =
        onMaintenanceDatabase(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"),
                              {server.database},
                              &exists);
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
    // The comment names only our own mark, never anything read from outside.
    if (!Sql::execute(gcnMain.db(),
                      QStringLiteral("COMMENT ON DATABASE %1 IS '%2'")
                          .arg(server.database, storedFleetMark()))
             .ok())
        stopBench(QStringLiteral("the fleet's mark could not be written"));
}
