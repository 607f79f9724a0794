/*
 * Builds, configures and reads back the remote error database for the error-report tests.
 * makeErrorDatabase picks QPSQL with the server's settings or QSQLITE with a file path, then runs
 * the schema's error-table statements through onErrorDatabase. configureErrorDatabase writes the
 * same settings under the registry key the report code reads, and errorDatabaseRows reads tblError
 * back. onErrorDatabase opens one named connection per call and removes it afterwards, so calls
 * must run one after another, never nested.
 */
#include "errordatabase.h"

#include "core/database.h"
#include "core/registry.h"
#include "core/schema/schema.h"

#include <QSqlDatabase>
#include <gtest/gtest.h>

namespace {

// Every onErrorDatabase call uses this one connection name, so only one such connection can exist
// at a time.
const QString kConnection = QStringLiteral("testErrorDatabase");

// Runs `work` on a connection of its own to the remote database.
template <typename Work> void onErrorDatabase(const RemoteErrorDatabase &remote, Work work)
{
    {
        // The inner block ends the QSqlDatabase handle before removeDatabase, which Qt needs in
        // order to remove a connection that is no longer in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(remote.driver, kConnection);
        db.setDatabaseName(remote.database);
        db.setHostName(remote.host);
        db.setPort(remote.port);
        db.setUserName(remote.user);
        // A failed open becomes a test failure that names the database, and `work` is then
        // skipped.
        EXPECT_TRUE(db.open()) << remote.database.toStdString();
        if (db.isOpen())
            work(db);
        Sql::release(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(kConnection);
}

} // namespace

RemoteErrorDatabase makeErrorDatabase(const QString &sqlitePath, const DatabaseSettings &server)
{
    RemoteErrorDatabase remote;
    // Server runs fill host, port, database and user, leave the sixth field empty and set a
    // ten-second connect timeout as options; SQLite runs set only the driver and the file path.
    if (server.isServer()) {
        remote = {QStringLiteral("QPSQL"),
                  server.host,
                  server.port,
                  server.database,
                  server.user,
                  {},
                  QStringLiteral("connect_timeout=10")};
    } else {
        remote.driver = QStringLiteral("QSQLITE");
        remote.database = sqlitePath;
    }
    onErrorDatabase(remote, [&](const QSqlDatabase &db) {
        // Each statement is checked on its own, so a failing one is reported and the remaining
        // statements still run.
        for (const QString &statement : Schema::remoteErrorTableSql(server.engine)) {
            const auto made = Sql::execute(db, statement);
            EXPECT_TRUE(made.ok()) << made.error().description.toStdString();
        }
    });
    return remote;
}

void configureErrorDatabase(const RemoteErrorDatabase &remote)
{
    // The key is created under HKEY_LOCAL_MACHINE before the six values are written, and a
    // negative port is written as an empty string rather than a number.
    clsRegistry registry;
    registry.RootKey(clsRegistry::HKEY_LOCAL_MACHINE);
    const QString key = QLatin1String(ReportSettingKey::ErrorDatabase);
    registry.CreateKey(key);
    const std::pair<const char *, QString> values[] = {
        {"Driver", remote.driver},
        {"Host", remote.host},
        {"Port", remote.port < 0 ? QString() : QString::number(remote.port)},
        {"Database", remote.database},
        {"User", remote.user},
        {"Options", remote.options}};
    for (const auto &[name, value] : values)
        registry.SetValue(key, QLatin1String(name), value);
}

RowSet errorDatabaseRows(const RemoteErrorDatabase &remote, const QString &columns)
{
    RowSet rows;
    onErrorDatabase(remote, [&](const QSqlDatabase &db) {
        // The column list is pasted into the query text, so callers pass names spelled alike on
        // both engines; a failed select is reported and leaves `rows` empty through valueOr.
        auto read = Sql::select(db, QStringLiteral("SELECT %1 FROM tblError").arg(columns));
        EXPECT_TRUE(read.ok()) << read.error().description.toStdString();
        rows = read.valueOr({});
    });
    return rows;
}
