#include "admin/serverbackup.h"

#include "core/database.h"
#include "core/privateconnection.h"
#include "core/schema/schema.h"
#include "core/worktick.h"

#include <QAtomicInt>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace ServerBackup {
namespace {

// A connection of its own to a server database (that of gcnMain unless named), removed when it
// goes. Each has a name of its own: the start-up copy runs on a thread of its own while the
// screens may back up.
class CopyConnection
{
public:
    explicit CopyConnection(const DatabaseSettings &server = gcnMain.server())
        : m_connection(QStringLiteral("QPSQL"),
                       QStringLiteral("serverCopy-%1").arg(serial().fetchAndAddRelaxed(1)))
        , m_status(Sql::openServer(m_connection.db(), server))
    {
    }

    const Status &status() const { return m_status; }
    QSqlDatabase db() const { return m_connection.db(); }

private:
    static QAtomicInt &serial()
    {
        static QAtomicInt next;
        return next;
    }

    PrivateConnection m_connection;
    Status m_status;
};

DbFiles::Failure failureOf(const SqlError &e)
{
    return {e.number == 0 ? 75 : e.number, e.description, e.isBusy()};
}

DbFiles::Failure failureOf(const QSqlQuery &q)
{
    return {75, q.lastError().text().trimmed()};
}

// A failure on one of the SQLite files of the backup pair.
DbFiles::Failure fileFailure(const SqlError &e)
{
    return {75, QStringLiteral("Path/File access error (%1)").arg(e.description)};
}

const DbFiles::Failure kInUse{
    70, QStringLiteral("Database is in use. System cannot perform this task now."), true};

// Work asked to stop (WorkTick::stopRequested) ends with this failure. The server is asked to
// break off the statement that still sends rows, which the connection would otherwise read to
// their end before it can go.
DbFiles::Failure stopped(const QSqlDatabase &db)
{
    if (PGcancel *cancel = PQgetCancel(Sql::serverHandle(db))) {
        char why[256];
        PQcancel(cancel, why, int(sizeof why));
        PQfreeCancel(cancel);
    }
    return {75, QStringLiteral("The copy was stopped.")};
}

// Runs a statement without values; its failure, if any.
std::optional<DbFiles::Failure> command(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        return failureOf(q);
    return std::nullopt;
}

// One SQLite file of the backup pair, closed when it goes.
class File
{
public:
    Status open(const QString &path) { return m_file.open(path, SQLITE_OPEN_READWRITE); }
    sqlite3 *handle() const { return m_file.handle(); }

    Status exec(const QString &sql) const { return Sql::runScript(handle(), sql); }
    Status exec(const QString &sql, const QVariantList &binds) const
    {
        auto stmt = Sql::Statement::prepare(handle(), sql);
        if (!stmt)
            return stmt.error();
        return stmt.value().run(binds);
    }

    // The program's tables of the file, each after the tables its keys name (a work order's
    // before its lines, the lines before their part lines), as the server's keys take their
    // rows; and the columns of one.
    Result<QStringList> tables() const
    {
        return Sql::firstColumn(
            handle(),
            QStringLiteral(
                "WITH RECURSIVE own(name) AS (SELECT name FROM main.sqlite_master WHERE type = "
                "'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'), "
                "depth(name, level) AS (SELECT name, 0 FROM own UNION ALL "
                "SELECT own.name, depth.level + 1 FROM own "
                "JOIN pragma_foreign_key_list(own.name, 'main') AS k "
                "JOIN depth ON depth.name = k.\"table\" COLLATE NOCASE) "
                "SELECT name FROM depth GROUP BY name ORDER BY max(level), name"));
    }
    Result<QStringList> columns(const QString &table) const
    {
        return Sql::firstColumn(
            handle(),
            QStringLiteral("SELECT name FROM pragma_table_xinfo(?) WHERE hidden = 0"),
            {table});
    }

private:
    Sql::File m_file;
};

using Identities = QHash<QString, QString>;

// The identity column of each server table that has one, by lower-case table name. A failed
// read is the failure, never "no identities": the counters would then be left out (a backup
// whose restore hands out used numbers again) or left behind (a restore whose next insert
// meets a key already there).
Result<Identities> identityColumns(const QSqlDatabase &db)
{
    const auto found = Sql::select(
        db,
        QStringLiteral("SELECT table_name, column_name FROM information_schema.columns "
                       "WHERE table_schema = current_schema() AND is_identity = 'YES'"));
    if (!found)
        return found.error();
    Identities out;
    for (const QVariantList &row : found.value().rows())
        out.insert(row.value(0).toString().toLower(), row.value(1).toString());
    return out;
}

// The rows of one server table into the same table of the file, in the file's columns.
std::optional<DbFiles::Failure>
copyTableOut(const QSqlDatabase &db, const File &file, const QString &table)
{
    const auto found = file.columns(table);
    if (!found)
        return fileFailure(found.error());
    const QStringList &columns = found.value();
    if (columns.isEmpty())
        return std::nullopt;
    QStringList quotedColumns;
    for (const QString &c : columns)
        quotedColumns << Sql::quotedIdentifier(c);
    if (const Status s =
            file.exec(QStringLiteral("DELETE FROM main.%1").arg(Sql::quotedIdentifier(table)));
        !s)
        return fileFailure(s.error());
    WorkTick::tick();
    QSqlQuery read(db);
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1Char(',')), table)))
        return failureOf(read);
    const QString insert =
        QStringLiteral("INSERT INTO main.%1 (%2) VALUES (%3)")
            .arg(Sql::quotedIdentifier(table),
                 quotedColumns.join(QLatin1Char(',')),
                 QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    auto stmt = Sql::Statement::prepare(file.handle(), insert);
    if (!stmt)
        return fileFailure(stmt.error());
    qint64 rows = 0;
    while (read.next()) {
        QVariantList values;
        for (int c = 0; c < columns.size(); ++c)
            values << read.value(c);
        if (const Status s = stmt.value().run(values); !s)
            return fileFailure(s.error());
        if (++rows % 1000 == 0) {
            WorkTick::tick();
            if (WorkTick::stopRequested())
                return stopped(db);
        }
    }
    if (read.lastError().isValid())
        return failureOf(read);
    return std::nullopt;
}

// The counters the server handed out, as SQLite keeps them for AUTOINCREMENT tables.
std::optional<DbFiles::Failure>
copyCountersOut(const QSqlDatabase &db, const File &file, const Identities &identities)
{
    const auto tables = file.tables();
    if (!tables)
        return fileFailure(tables.error());
    for (const QString &table : tables.value()) {
        const QString column = identities.value(table.toLower());
        if (column.isEmpty())
            continue;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral(
            "SELECT last_value FROM pg_sequences "
            "WHERE schemaname || '.' || sequencename = pg_get_serial_sequence(?, ?)"));
        q.addBindValue(table.toLower());
        q.addBindValue(column);
        if (!q.exec())
            return failureOf(q);
        if (!q.next() || q.value(0).isNull())
            continue;
        const qint64 seq = q.value(0).toLongLong();
        Status s =
            file.exec(QStringLiteral("DELETE FROM main.sqlite_sequence WHERE name = ?"), {table});
        if (s)
            s = file.exec(
                QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) VALUES (?, ?)"),
                {table, seq});
        if (!s)
            return fileFailure(s.error());
    }
    return std::nullopt;
}

// The server step that brings a SQLite step's tables, columns and keys to the server. A main-file
// step from 0007 to 0018 has its twin's number (the server's steps 0011, 0015 and 0019 have none);
// the earlier ones, the later ones and the indicator file's came with other server steps (a
// server step's comment names its SQLite steps).
int serverTwin(DbFile file, int step)
{
    static const QHash<int, int> mainTwins{{3, 5}, {4, 3}, {5, 4}, {6, 3}, {19, 20}};
    static const QHash<int, int> indicatorTwins{{4, 3}, {5, 6}};
    return (file == DbFile::Main ? mainTwins : indicatorTwins).value(step, step);
}

// The last SQLite step of the file up to which a server database at `serverVersion` has taken
// every step's twin.
int fileVersionOf(DbFile file, int serverVersion)
{
    int version = 0;
    for (const Schema::Step &step : Schema::steps(file)) {
        if (serverTwin(file, step.version) > serverVersion)
            break;
        version = step.version;
    }
    return version;
}

Result<BackupImport::Versions> fileVersionsOf(const QSqlDatabase &db)
{
    const auto version = Sql::select(db, QStringLiteral("SELECT SchemaVersion FROM tblSchemaInfo"));
    if (!version)
        return version.error();
    if (version.value().count() != 1)
        return SqlError{75, QStringLiteral("The server database holds no schema version.")};
    const int server = version.value().rows().first().value(0).toInt();
    return BackupImport::Versions{fileVersionOf(DbFile::Main, server),
                                  fileVersionOf(DbFile::Indicator, server)};
}

std::optional<DbFiles::Failure> writeFile(const QSqlDatabase &db,
                                          const QString &path,
                                          DbFile kind,
                                          int version,
                                          const Identities &identities)
{
    if (const Status s = Schema::createDatabase(path, kind, version); !s)
        return failureOf(s.error());
    File file;
    Status s = file.open(path);
    if (s)
        s = file.exec(QStringLiteral("PRAGMA journal_mode = DELETE; BEGIN"));
    if (!s)
        return fileFailure(s.error());
    const auto tables = file.tables();
    if (!tables)
        return fileFailure(tables.error());
    // A table a later step makes where it is missing may not be on the server yet (the copy
    // before that update), or stand there in another shape that the step sets aside; the file
    // keeps it empty, as the update would have made it.
    const QStringList mayLack = Schema::tablesMadeWhereMissing(kind, version);
    for (const QString &table : tables.value()) {
        if (WorkTick::stopRequested())
            return stopped(db);
        if (mayLack.contains(table, Qt::CaseInsensitive) &&
            (!Sql::isTable(db, table) || Schema::inAnotherShape(db, table)))
            continue;
        if (auto failure = copyTableOut(db, file, table))
            return failure;
    }
    if (auto failure = copyCountersOut(db, file, identities))
        return failure;
    if (const Status committed = file.exec(QStringLiteral("COMMIT")); !committed)
        return fileFailure(committed.error());
    return std::nullopt;
}

// Our own connections' server processes, which never count as another workstation.
QStringList ownSessions(const QSqlDatabase &copy)
{
    QStringList pids;
    for (const QSqlDatabase &db : {gcnMain.db(), gcnIndicator.db(), copy}) {
        if (!db.isOpen())
            continue;
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next())
            pids << QString::number(q.value(0).toLongLong());
    }
    return pids;
}

int otherSessions(const QSqlDatabase &db)
{
    const QStringList own = ownSessions(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Only client sessions: the server's own workers (autovacuum) are no workstation.
    const QString sql =
        QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                       "AND backend_type = 'client backend' AND pid NOT IN (%1)")
            .arg(own.isEmpty() ? QStringLiteral("0") : own.join(QLatin1Char(',')));
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

std::optional<DbFiles::Failure>
loadTable(const QSqlDatabase &db, const File &file, const QString &table)
{
    const auto found = file.columns(table);
    if (!found)
        return fileFailure(found.error());
    const QStringList &columns = found.value();
    if (columns.isEmpty())
        return std::nullopt;
    WorkTick::tick();
    QSqlQuery insert(db);
    if (!insert.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table,
                     columns.join(QLatin1Char(',')),
                     QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')))))
        return failureOf(insert);
    QStringList quotedColumns;
    for (const QString &c : columns)
        quotedColumns << Sql::quotedIdentifier(c);
    auto read = Sql::Statement::prepare(
        file.handle(),
        QStringLiteral("SELECT %1 FROM main.%2")
            .arg(quotedColumns.join(QLatin1Char(',')), Sql::quotedIdentifier(table)));
    if (!read)
        return fileFailure(read.error());
    qint64 rows = 0;
    for (;;) {
        const Result<bool> row = read.value().step();
        if (!row)
            return fileFailure(row.error());
        if (!row.value())
            return std::nullopt;
        for (int c = 0; c < columns.size(); ++c)
            insert.bindValue(c, read.value().value(c));
        if (!insert.exec())
            return failureOf(insert);
        if (++rows % 1000 == 0)
            WorkTick::tick();
    }
}

// Moves each identity past the counter the file kept, never back.
std::optional<DbFiles::Failure>
loadCounters(const QSqlDatabase &db, const File &file, const Identities &identities)
{
    const auto names =
        Sql::firstColumn(file.handle(),
                         QStringLiteral("SELECT name || char(9) || CAST(seq AS INTEGER) "
                                        "FROM main.sqlite_sequence"));
    if (!names)
        return fileFailure(names.error());
    for (const QString &entry : names.value()) {
        const QString table = entry.section(QLatin1Char('\t'), 0, 0).toLower();
        const qint64 seq = entry.section(QLatin1Char('\t'), 1, 1).toLongLong();
        const QString column = identities.value(table);
        if (column.isEmpty() || seq < 1)
            continue;
        QSqlQuery q(db);
        q.prepare(QStringLiteral(
            "SELECT setval(pg_get_serial_sequence(?, ?), greatest(?, "
            "(SELECT coalesce(last_value, 0) FROM pg_sequences "
            "WHERE schemaname || '.' || sequencename = pg_get_serial_sequence(?, ?))))"));
        for (const QVariant &v : QVariantList{table, column, seq, table, column})
            q.addBindValue(v);
        if (!q.exec())
            return failureOf(q);
    }
    return std::nullopt;
}

std::optional<DbFiles::Failure>
loadInTransaction(const QSqlDatabase &db, const File &main, const File &indicator)
{
    QList<QPair<const File *, QStringList>> files;
    QStringList all;
    for (const File *f : {&main, &indicator}) {
        const auto tables = f->tables();
        if (!tables)
            return fileFailure(tables.error());
        files.append({f, tables.value()});
        all << tables.value();
    }
    // Every table locked before anything is read or written: no other session slips a row in.
    if (command(db,
                QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE")
                    .arg(all.join(QLatin1Char(',')))))
        return kInUse;
    if (otherSessions(db) != 0)
        return kInUse;
    if (auto failure = command(db, QStringLiteral("TRUNCATE %1").arg(all.join(QLatin1Char(',')))))
        return failure;
    const auto identities = identityColumns(db);
    if (!identities)
        return failureOf(identities.error());
    for (const auto &[f, tables] : std::as_const(files)) {
        for (const QString &table : tables) {
            if (auto failure = loadTable(db, *f, table))
                return failure;
        }
        if (auto failure = loadCounters(db, *f, identities.value()))
            return failure;
    }
    return std::nullopt;
}

} // namespace

bool onServer()
{
    return gcnMain.isOpen() && Sql::isServer(gcnMain.db());
}

int otherSessions()
{
    CopyConnection copy;
    if (!copy.status())
        return -1;
    return otherSessions(copy.db());
}

Result<BackupImport::Versions> fileVersions()
{
    return fileVersionsOf(gcnMain.db());
}

QString changeMark()
{
    const auto found =
        Sql::select(gcnMain.db(),
                    QStringLiteral("SELECT d.oid, pg_current_snapshot()::text FROM "
                                   "pg_database d WHERE d.datname = current_database()"));
    if (!found || found.value().isEmpty())
        return {};
    const QVariantList &row = found.value().rows().first();
    return QStringLiteral("%1 %2 %3")
        .arg(gcnMain.server().describe(), row.value(0).toString(), row.value(1).toString());
}

std::optional<DbFiles::Failure>
writeFiles(const DatabaseSettings &server, const QString &mainFile, const QString &indicatorFile)
{
    CopyConnection copy(server);
    if (!copy.status())
        return failureOf(copy.status().error());
    const QSqlDatabase db = copy.db();
    // One snapshot for both files: rows saved meanwhile are either all in or all out.
    auto failure = command(db, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    if (!failure)
        failure = command(db, QStringLiteral("SET LOCAL statement_timeout = 0"));
    if (failure)
        return failure;
    const auto identities = identityColumns(db);
    if (!identities)
        failure = failureOf(identities.error());
    const auto versions = fileVersionsOf(db);
    if (!failure && !versions)
        failure = failureOf(versions.error());
    if (!failure)
        failure = writeFile(db, mainFile, DbFile::Main, versions.value().main, identities.value());
    if (!failure)
        failure = writeFile(
            db, indicatorFile, DbFile::Indicator, versions.value().indicator, identities.value());
    command(db, QStringLiteral("COMMIT"));
    return failure;
}

std::optional<DbFiles::Failure> loadFiles(const QString &mainFile, const QString &indicatorFile)
{
    File main;
    File indicator;
    if (const Status s = main.open(mainFile); !s)
        return fileFailure(s.error());
    if (const Status s = indicator.open(indicatorFile); !s)
        return fileFailure(s.error());
    CopyConnection copy;
    if (!copy.status())
        return failureOf(copy.status().error());
    const QSqlDatabase db = copy.db();
    auto failure = command(db, QStringLiteral("BEGIN"));
    if (failure)
        return failure;
    failure = command(db, QStringLiteral("SET LOCAL statement_timeout = 0"));
    if (!failure)
        failure = loadInTransaction(db, main, indicator);
    if (!failure)
        failure = command(db, QStringLiteral("COMMIT"));
    if (failure)
        command(db, QStringLiteral("ROLLBACK"));
    return failure;
}

std::optional<DbFiles::Failure> compact()
{
    CopyConnection copy;
    if (!copy.status())
        return failureOf(copy.status().error());
    const QSqlDatabase db = copy.db();
    if (otherSessions(db) != 0)
        return kInUse;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SET statement_timeout = 0")) ||
        !q.exec(QStringLiteral("VACUUM (ANALYZE)")))
        return failureOf(q);
    return std::nullopt;
}

} // namespace ServerBackup
