/*
 * Builds and upgrades this program's SQLite database files from numbered SQL scripts kept as Qt
 * resources. steps reads the main or indicator folder's scripts in name order and takes each
 * leading number as its version. migrate runs each script above the file's user_version, up to a
 * limit, in its own transaction that also records the new version. createDatabase builds a file
 * under a ".new" name, stamps its application id, migrates it and switches it to WAL, and renames
 * it only after all of that succeeds. The remaining functions hand out single shipped table
 * scripts.
 */
#include "core/schema.h"

#include "core/dbfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>

namespace Schema {
namespace {

// Gives an empty string when the resource cannot be opened, so a caller cannot tell a missing
// script from an empty one.
QString readResource(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QString folderOf(DbFile file)
{
    return file == DbFile::Main ? QStringLiteral(":/schema/main") : QStringLiteral(":/schema/indicator");
}

SqlError nativeError(sqlite3 *handle, const QString &what)
{
    return SqlError{sqlite3_extended_errcode(handle), QString::fromUtf8(sqlite3_errmsg(handle)), what};
}

Status execScript(sqlite3 *handle, const QString &sql)
{
    char *message = nullptr;
    // SQLite allocates the message only on failure, and it must be released with sqlite3_free. The
    // error keeps the whole script as its statement.
    if (sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return success();
    SqlError e{sqlite3_extended_errcode(handle), QString::fromUtf8(message ? message : ""), sql};
    sqlite3_free(message);
    return e;
}

int userVersion(sqlite3 *handle)
{
    sqlite3_stmt *stmt = nullptr;
    // -1 stands for failure, since user_version itself is never read as negative here.
    int version = -1;
    if (sqlite3_prepare_v2(handle, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        version = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return version;
}

} // namespace

int applicationId(DbFile file)
{
    // "HLM1" and "HLI1": marks a file as this program's main or indicator database.
    return file == DbFile::Main ? 0x484C4D31 : 0x484C4931;
}

bool isIndicatorTable(const QString &table)
{
    static const QStringList tables = {
        QStringLiteral("tblIndicator"),  QStringLiteral("tblSite"),
        QStringLiteral("tblLocation"),   QStringLiteral("tblCostCenter"),
        QStringLiteral("tblCrew"),       QStringLiteral("tblSysOption"),
        QStringLiteral("tblGridSetting"), QStringLiteral("tblErrorList")};
    return tables.contains(table, Qt::CaseInsensitive);
}

QList<Step> steps(DbFile file)
{
    static const QRegularExpression numbered(QStringLiteral("^(\\d+)_.*\\.sql$"));
    QList<Step> result;
    const QDir dir(folderOf(file));
    // Only names like "3_add_site.sql" count; the 3 becomes the step's version, and other files
    // are skipped.
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        const auto match = numbered.match(name);
        if (match.hasMatch())
            result.append({match.captured(1).toInt(), name, readResource(dir.filePath(name))});
    }
    return result;
}

int latestVersion(DbFile file)
{
    const QList<Step> all = steps(file);
    // A folder without numbered scripts gives 0, the user_version of a new SQLite file.
    return all.isEmpty() ? 0 : all.last().version;
}

Status migrate(sqlite3 *handle, DbFile file, int upToVersion)
{
    const int current = userVersion(handle);
    if (current < 0)
        return nativeError(handle, QStringLiteral("PRAGMA user_version"));
    // Relies on the steps coming in rising order. With user_version 2, steps 1 to 4 and a limit of
    // 3, only step 3 runs.
    for (const Step &step : steps(file)) {
        if (step.version <= current)
            continue;
        if (step.version > upToVersion)
            break;
        // The script and the version bump commit together, so a failed step leaves user_version at
        // the last step that succeeded.
        const QString script = QStringLiteral("BEGIN IMMEDIATE;\n%1\nPRAGMA user_version = %2;\nCOMMIT;")
                                   .arg(step.sql)
                                   .arg(step.version);
        Status s = execScript(handle, script);
        // Called after every step, whether or not it succeeded.
        Sql::schemaChanged();
        if (!s.ok()) {
            // Ends the transaction a failed script left open, undoing that step's partial changes.
            execScript(handle, QStringLiteral("ROLLBACK"));
            SqlError e = s.error();
            e.description = QStringLiteral("Schema step %1 failed: %2").arg(step.name, e.description);
            return e;
        }
    }
    return success();
}

Status migrate(const Connection &connection)
{
    sqlite3 *handle = Sql::nativeHandle(connection.db());
    // A closed connection has no native handle to migrate.
    if (!handle)
        return SqlError{3704, QStringLiteral("The database connection is closed.")};
    return migrate(handle, connection.file());
}

Status createDatabase(const QString &path, DbFile file)
{
    if (QFileInfo::exists(path))
        return SqlError{58, QStringLiteral("The file \"%1\" already exists.").arg(path)};
    const QString temp = path + QStringLiteral(".new");
    // Clears a temporary file left by an earlier attempt that stopped part way.
    QFile::remove(temp);
    sqlite3 *handle = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // SQLite may hand back a handle even when opening fails; the message is read from it before it
    // is closed.
    if (sqlite3_open_v2(temp.toUtf8().constData(), &handle, flags, nullptr) != SQLITE_OK) {
        SqlError e = nativeError(handle, temp);
        sqlite3_close(handle);
        return e;
    }
    Status s = execScript(handle,
                          QStringLiteral("PRAGMA application_id = %1;").arg(applicationId(file)));
    if (s.ok())
        s = migrate(handle, file);
    if (s.ok())
        s = execScript(handle, QStringLiteral("PRAGMA journal_mode = WAL;"));
    sqlite3_close(handle);
    // The new file takes its final name only when it is complete.
    if (s.ok() && !QFile::rename(temp, path))
        s = SqlError{75, QStringLiteral("The file \"%1\" could not be written.").arg(path)};
    // Any failure, the rename included, takes the half-made temporary file away, so the final path
    // is never left holding an incomplete database.
    if (!s.ok())
        DbFiles::removeWithCompanions(temp);
    return s;
}

Status ensureWotempTable(const QSqlDatabase &db)
{
    // Does nothing when the table is already there, so it can be called on every use.
    if (Sql::isTable(db, QStringLiteral("tblWotemp")))
        return success();
    auto r = Sql::execute(db, readResource(QStringLiteral(":/schema/tblwotemp.sql")).trimmed());
    if (!r)
        return r.error();
    return success();
}

QString changesTableSql()
{
    return readResource(QStringLiteral(":/schema/changes.sql"));
}

QString remoteErrorTableSql()
{
    return readResource(QStringLiteral(":/schema/remote_error.sql"));
}

} // namespace Schema
