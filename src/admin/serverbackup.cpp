#include "admin/serverbackup.h"

#include "admin/serverrestorekeys.h"
#include "core/database.h"
#include "core/privateconnection.h"
#include "core/schema/programschema.h"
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
    // The schema version the file holds.
    Result<int> version() const
    {
        const auto stored = Sql::firstValue(handle(), QStringLiteral("PRAGMA user_version"));
        if (!stored)
            return stored.error();
        return stored.value().toInt();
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

// A column of the server's table that the program does not make: the office's own. The file's
// table gets it under a SQLite type that keeps every value as the server gives it: a whole
// number, a fraction of double precision and bytes as they are, citext as text without regard to
// letter case, any other type (numeric, boolean, a date, json) as the text the server writes it
// in, which the server reads back into the same value.
struct OfficeColumn
{
    QString name;
    QString fileType;
    bool asText;
};

OfficeColumn officeColumn(const QString &name, const QString &type)
{
    static const QHash<QString, QString> kept{
        {QStringLiteral("citext"), QStringLiteral("TEXT COLLATE NOCASE")},
        {QStringLiteral("text"), QStringLiteral("TEXT")},
        {QStringLiteral("varchar"), QStringLiteral("TEXT")},
        {QStringLiteral("bpchar"), QStringLiteral("TEXT")},
        {QStringLiteral("int2"), QStringLiteral("INTEGER")},
        {QStringLiteral("int4"), QStringLiteral("INTEGER")},
        {QStringLiteral("int8"), QStringLiteral("INTEGER")},
        {QStringLiteral("float4"), QStringLiteral("REAL")},
        {QStringLiteral("float8"), QStringLiteral("REAL")},
        {QStringLiteral("bytea"), QStringLiteral("BLOB")}};
    const QString fileType = kept.value(type);
    return {name, fileType.isEmpty() ? QStringLiteral("TEXT") : fileType, fileType.isEmpty()};
}

// The office's columns of a server table that the file's table lacks, each added to the file's
// table: not one the server computes, and not one of the program's own at the server's version
// (`serverVersion`: a server step may bring a file step's column before the file's version has
// it). A column a later step gives the program is still the office's there.
Result<QList<OfficeColumn>>
addOfficeColumns(const QSqlDatabase &db, const File &file, int serverVersion, const QString &table)
{
    const auto ours = file.columns(table);
    if (!ours)
        return ours.error();
    const auto theirs = Sql::select(db,
                                    QStringLiteral("SELECT a.attname, t.typname FROM pg_attribute "
                                                   "AS a JOIN pg_type AS t ON t.oid = a.atttypid "
                                                   "WHERE a.attrelid = to_regclass(?) AND "
                                                   "a.attnum > 0 AND NOT a.attisdropped AND "
                                                   "a.attgenerated = '' ORDER BY a.attnum"),
                                    {table});
    if (!theirs)
        return theirs.error();
    QList<OfficeColumn> office;
    for (const QVariantList &row : theirs.value().rows()) {
        if (ours.value().contains(row[0].toString(), Qt::CaseInsensitive) ||
            Schema::isServerColumn(serverVersion, table, row[0].toString()))
            continue;
        office << officeColumn(row[0].toString(), row[1].toString());
        if (const Status s = file.exec(QStringLiteral("ALTER TABLE main.%1 ADD COLUMN %2 %3")
                                           .arg(Sql::quotedIdentifier(table),
                                                Sql::quotedIdentifier(office.last().name),
                                                office.last().fileType));
            !s)
            return s.error();
    }
    return office;
}

// The rows of one server table into the same table of the file, in the file's columns and the
// office's own columns of the server's table.
std::optional<DbFiles::Failure>
copyTableOut(const QSqlDatabase &db, const File &file, int serverVersion, const QString &table)
{
    const auto office = addOfficeColumns(db, file, serverVersion, table);
    if (!office)
        return failureOf(office.error());
    const auto found = file.columns(table);
    if (!found)
        return fileFailure(found.error());
    const QStringList &columns = found.value();
    if (columns.isEmpty())
        return std::nullopt;
    QStringList quotedColumns;
    QStringList read;
    for (const QString &c : columns) {
        quotedColumns << Sql::quotedIdentifier(c);
        const auto own = std::find_if(office.value().cbegin(),
                                      office.value().cend(),
                                      [&c](const OfficeColumn &o) { return o.name == c; });
        read << (own == office.value().cend() ? c
                 : own->asText                ? Sql::quotedIdentifier(c) + QStringLiteral("::text")
                                              : Sql::quotedIdentifier(c));
    }
    if (const Status s =
            file.exec(QStringLiteral("DELETE FROM main.%1").arg(Sql::quotedIdentifier(table)));
        !s)
        return fileFailure(s.error());
    WorkTick::tick();
    QSqlQuery reader(db);
    reader.setForwardOnly(true);
    if (!reader.exec(QStringLiteral("SELECT %1 FROM %2").arg(read.join(QLatin1Char(',')), table)))
        return failureOf(reader);
    const QString insert =
        QStringLiteral("INSERT INTO main.%1 (%2) VALUES (%3)")
            .arg(Sql::quotedIdentifier(table),
                 quotedColumns.join(QLatin1Char(',')),
                 QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    auto stmt = Sql::Statement::prepare(file.handle(), insert);
    if (!stmt)
        return fileFailure(stmt.error());
    qint64 rows = 0;
    while (reader.next()) {
        QVariantList values;
        for (int c = 0; c < columns.size(); ++c)
            values << reader.value(c);
        if (const Status s = stmt.value().run(values); !s)
            return fileFailure(s.error());
        if (++rows % 1000 == 0) {
            WorkTick::tick();
            if (WorkTick::stopRequested())
                return stopped(db);
        }
    }
    if (reader.lastError().isValid())
        return failureOf(reader);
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

Result<int> serverVersionOf(const QSqlDatabase &db)
{
    const auto version = Sql::select(db, QStringLiteral("SELECT SchemaVersion FROM tblSchemaInfo"));
    if (!version)
        return version.error();
    if (version.value().count() != 1)
        return SqlError{75, QStringLiteral("The server database holds no schema version.")};
    return version.value().rows().first().value(0).toInt();
}

Result<BackupImport::Versions> fileVersionsOf(const QSqlDatabase &db)
{
    const auto server = serverVersionOf(db);
    if (!server)
        return server.error();
    return BackupImport::Versions{Schema::fileVersionOf(DbFile::Main, server.value()),
                                  Schema::fileVersionOf(DbFile::Indicator, server.value())};
}

// The file of `kind` with the program's schema at the server database's version (`serverVersion`)
// and the server's rows.
std::optional<DbFiles::Failure> writeFile(const QSqlDatabase &db,
                                          const QString &path,
                                          DbFile kind,
                                          int serverVersion,
                                          const Identities &identities)
{
    const int version = Schema::fileVersionOf(kind, serverVersion);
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
        if (auto failure = copyTableOut(db, file, serverVersion, table))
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

// The columns of one of the file's tables that its server table has, each with the server's
// spelling of it (quoted); a column of the office's that the server's table lacks is told with the
// number of its values, where it has any.
struct Loaded
{
    QStringList file;
    QStringList server;
};

Result<Loaded> loadedColumns(const QSqlDatabase &db,
                             const File &file,
                             const QString &table,
                             ServerBackup::Told &told)
{
    const auto found = file.columns(table);
    if (!found)
        return found.error();
    const auto server = Sql::firstColumn(db,
                                         QStringLiteral("SELECT attname FROM pg_attribute WHERE "
                                                        "attrelid = to_regclass(?) AND attnum > 0 "
                                                        "AND NOT attisdropped AND attgenerated = "
                                                        "''"),
                                         {table});
    if (!server)
        return server.error();
    Loaded loaded;
    for (const QString &column : found.value()) {
        const auto same = std::find_if(
            server.value().cbegin(), server.value().cend(), [&column](const QString &name) {
                return name.compare(column, Qt::CaseInsensitive) == 0;
            });
        if (same != server.value().cend()) {
            loaded.file << Sql::quotedIdentifier(column);
            loaded.server << Sql::quotedIdentifier(*same);
            continue;
        }
        const auto values =
            Sql::firstValue(file.handle(),
                            QStringLiteral("SELECT count(%1) FROM main.%2")
                                .arg(Sql::quotedIdentifier(column), Sql::quotedIdentifier(table)));
        if (!values)
            return values.error();
        const qint64 count = values.value().toLongLong();
        if (count > 0)
            told.notLoaded << QStringLiteral("the column %1 of %2 (%3)")
                                  .arg(column,
                                       table,
                                       count == 1 ? QStringLiteral("1 value")
                                                  : QStringLiteral("%1 values").arg(count));
    }
    return loaded;
}

// The rows of one of the file's tables into `target` on the server (the table itself, or where
// its rows are merged, their stage), in the columns loaded.
std::optional<DbFiles::Failure> loadRows(const QSqlDatabase &db,
                                         const File &file,
                                         const QString &table,
                                         const QString &target,
                                         const Loaded &columns)
{
    if (columns.file.isEmpty())
        return std::nullopt;
    WorkTick::tick();
    QSqlQuery insert(db);
    if (!insert.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(target,
                     columns.server.join(QLatin1Char(',')),
                     QStringList(columns.file.size(), QStringLiteral("?")).join(QLatin1Char(',')))))
        return failureOf(insert);
    auto read = Sql::Statement::prepare(
        file.handle(),
        QStringLiteral("SELECT %1 FROM main.%2")
            .arg(columns.file.join(QLatin1Char(',')), Sql::quotedIdentifier(table)));
    if (!read)
        return fileFailure(read.error());
    qint64 rows = 0;
    for (;;) {
        const Result<bool> row = read.value().step();
        if (!row)
            return fileFailure(row.error());
        if (!row.value())
            return std::nullopt;
        for (int c = 0; c < columns.file.size(); ++c)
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

// The program's own tables made where they are needed rather than by a step (the handheld
// import's scratch table, the records of what the update kept, mended or found in a SQLite file,
// which a restore tells with its outcome): no office's, and never loaded into the server.
bool madeWhereNeeded(const QString &table)
{
    static const QStringList tables{QStringLiteral("tblWotemp"),
                                    QStringLiteral("tblSchemaNotice"),
                                    QStringLiteral("tblSchemaObjectKept"),
                                    QStringLiteral("tblSchemaObjectMended")};
    return tables.contains(table, Qt::CaseInsensitive);
}

// The file's tables that the program's schema at the file's version has, in their order; each
// other table of the office's is told, with its rows, as one the load leaves in the file.
Result<QStringList> programTables(const File &file, DbFile kind, ServerBackup::Told &told)
{
    const auto tables = file.tables();
    if (!tables)
        return tables.error();
    const auto version = file.version();
    if (!version)
        return version.error();
    const Schema::ProgramSchema &program = Schema::ProgramSchema::of(kind, version.value());
    QStringList programs;
    for (const QString &table : tables.value()) {
        if (program.hasTable(table)) {
            programs << table;
            continue;
        }
        if (madeWhereNeeded(table))
            continue;
        const auto rows = Sql::firstValue(
            file.handle(),
            QStringLiteral("SELECT count(*) FROM main.%1").arg(Sql::quotedIdentifier(table)));
        if (!rows)
            return rows.error();
        const qint64 count = rows.value().toLongLong();
        told.notLoaded << QStringLiteral("the table %1 (%2)")
                              .arg(table,
                                   count == 1 ? QStringLiteral("1 row")
                                              : QStringLiteral("%1 rows").arg(count));
    }
    return programs;
}

// The indexes, triggers and views of the file that the server database has none of by their
// names (the office's own, of a SQLite file), told as what the load leaves in the file.
Status objectsLeft(const QSqlDatabase &db, const File &file, ServerBackup::Told &told)
{
    const auto objects = Sql::textRows(file.handle(),
                                       QStringLiteral("SELECT type, name FROM main.sqlite_master "
                                                      "WHERE type IN ('index', 'trigger', "
                                                      "'view') AND sql IS NOT NULL ORDER BY "
                                                      "rowid"));
    if (!objects)
        return objects.error();
    for (const QStringList &object : objects.value()) {
        const auto there = Sql::selectValue(
            db,
            QStringLiteral("SELECT (SELECT count(*) FROM pg_class WHERE relkind IN ('i', 'v', 'm') "
                           "AND relnamespace = current_schema()::regnamespace AND lower(relname) "
                           "= lower(?)) + (SELECT count(*) FROM pg_trigger WHERE NOT tgisinternal "
                           "AND lower(tgname) = lower(?))"),
            {object[1], object[1]});
        if (!there)
            return there.error();
        if (there.value().toInt() == 0)
            told.notLoaded << QStringLiteral("the %1 %2").arg(object[0], object[1]);
    }
    return success();
}

// Empties the tables not merged (ServerRestoreKeys), readies the stage of each merged one with
// the files' rows and merges them, loads the rest and moves the counters on.
std::optional<DbFiles::Failure> loadTables(const QSqlDatabase &db,
                                           const QList<QPair<const File *, QStringList>> &files,
                                           const ServerRestoreKeys::Plan &plan,
                                           ServerBackup::Told &told)
{
    QStringList all;
    for (const auto &[f, tables] : files)
        all << tables;
    if (const QStringList emptied = plan.emptied(all); !emptied.isEmpty()) {
        if (auto failure =
                command(db, QStringLiteral("TRUNCATE %1").arg(emptied.join(QLatin1Char(',')))))
            return failure;
    }
    QList<ServerRestoreKeys::Staged> staged;
    QHash<QString, Loaded> columnsOf;
    for (const auto &[f, tables] : files) {
        for (const QString &table : tables) {
            const auto columns = loadedColumns(db, *f, table, told);
            if (!columns)
                return failureOf(columns.error());
            columnsOf.insert(table, columns.value());
            if (!plan.isMerged(table))
                continue;
            const auto stage = ServerRestoreKeys::stage(db, table, columns.value().server);
            if (!stage)
                return failureOf(stage.error());
            staged << stage.value();
            if (auto failure = loadRows(db, *f, table, stage.value().stage, columns.value()))
                return failure;
        }
    }
    const auto kept = plan.prune(db, staged);
    if (!kept)
        return failureOf(kept.error());
    told.keptRows << kept.value();
    const auto identities = identityColumns(db);
    if (!identities)
        return failureOf(identities.error());
    for (const auto &[f, tables] : files) {
        for (const QString &table : tables) {
            const auto stage = std::find_if(
                staged.cbegin(), staged.cend(), [&table](const ServerRestoreKeys::Staged &s) {
                    return s.table == table;
                });
            if (stage != staged.cend()) {
                if (const Status s = ServerRestoreKeys::merge(db, *stage); !s)
                    return failureOf(s.error());
            } else if (auto failure = loadRows(db, *f, table, table, columnsOf.value(table))) {
                return failure;
            }
        }
        if (auto failure = loadCounters(db, *f, identities.value()))
            return failure;
    }
    return std::nullopt;
}

std::optional<DbFiles::Failure> loadInTransaction(const QSqlDatabase &db,
                                                  const File &main,
                                                  const File &indicator,
                                                  ServerBackup::Told &told)
{
    QList<QPair<const File *, QStringList>> files;
    QStringList all;
    for (const auto &[f, kind] :
         {std::pair{&main, DbFile::Main}, std::pair{&indicator, DbFile::Indicator}}) {
        const auto tables = programTables(*f, kind, told);
        if (!tables)
            return fileFailure(tables.error());
        if (const Status s = objectsLeft(db, *f, told); !s)
            return failureOf(s.error());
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
    QStringList lowered;
    for (const QString &table : std::as_const(all))
        lowered << table.toLower();
    const auto version = main.version();
    if (!version)
        return fileFailure(version.error());
    const auto plan = ServerRestoreKeys::Plan::before(
        db, lowered, Schema::ProgramSchema::of(DbFile::Main, version.value()));
    if (!plan)
        return failureOf(plan.error());
    if (auto failure = loadTables(db, files, plan.value(), told))
        return failure;
    const auto keys = plan.value().after(db);
    if (!keys)
        return failureOf(keys.error());
    told.keys << keys.value();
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
    const auto version = serverVersionOf(db);
    if (!failure && !version)
        failure = failureOf(version.error());
    for (const auto &[path, kind] :
         {std::pair{mainFile, DbFile::Main}, std::pair{indicatorFile, DbFile::Indicator}}) {
        if (!failure)
            failure = writeFile(db, path, kind, version.value(), identities.value());
    }
    command(db, QStringLiteral("COMMIT"));
    return failure;
}

std::optional<DbFiles::Failure>
loadFiles(const QString &mainFile, const QString &indicatorFile, Told *told)
{
    Told untold;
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
        failure = loadInTransaction(db, main, indicator, told ? *told : untold);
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
