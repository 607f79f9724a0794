#include "admin/serverbackup.h"

#include "core/database.h"
#include "core/schema.h"
#include "core/worktick.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

namespace ServerBackup {
namespace {

const QString kCopyConnection = QStringLiteral("serverCopy");

// A connection of its own to the server database of gcnMain, removed when it goes.
class CopyConnection
{
public:
    CopyConnection() { m_status = Sql::openServer(kCopyConnection, gcnMain.server()); }
    ~CopyConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(kCopyConnection, false);
            if (db.isOpen()) {
                Sql::release(db);
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(kCopyConnection);
    }
    CopyConnection(const CopyConnection &) = delete;
    CopyConnection &operator=(const CopyConnection &) = delete;

    const Status &status() const { return m_status; }
    QSqlDatabase db() const { return QSqlDatabase::database(kCopyConnection, false); }

private:
    Status m_status = success();
};

DbFiles::Failure failureOf(const SqlError &e)
{
    return {e.number == 0 ? 75 : e.number, e.description, e.isBusy()};
}

DbFiles::Failure failureOf(const QSqlQuery &q)
{
    return {75, q.lastError().text().trimmed()};
}

DbFiles::Failure failureOf(sqlite3 *h)
{
    return {
        75,
        QStringLiteral("Path/File access error (%1)").arg(QString::fromUtf8(sqlite3_errmsg(h)))};
}

const DbFiles::Failure kInUse{
    70, QStringLiteral("Database is in use. System cannot perform this task now."), true};

// Runs a statement without values; its failure, if any.
std::optional<DbFiles::Failure> command(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        return failureOf(q);
    return std::nullopt;
}

QString quoted(const QString &identifier)
{
    return QLatin1Char('"') +
           QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// One SQLite file of the backup pair, closed when it goes.
class File
{
public:
    ~File() { sqlite3_close(m_handle); }
    bool open(const QString &path)
    {
        return sqlite3_open_v2(
                   path.toUtf8().constData(), &m_handle, SQLITE_OPEN_READWRITE, nullptr) ==
               SQLITE_OK;
    }
    operator sqlite3 *() const { return m_handle; }

    QStringList column(const QString &sql, const QString &bind = {}) const
    {
        QStringList values;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_handle, sql.toUtf8().constData(), -1, &stmt, nullptr) ==
            SQLITE_OK) {
            const QByteArray b = bind.toUtf8();
            if (!bind.isNull())
                sqlite3_bind_text(stmt, 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(stmt) == SQLITE_ROW)
                values << QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        }
        sqlite3_finalize(stmt);
        return values;
    }
    bool exec(const QString &sql) const
    {
        return sqlite3_exec(m_handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr) ==
               SQLITE_OK;
    }
    bool exec(const QString &sql, const QVariantList &binds) const;

    // The program's tables of the file, and the columns of one.
    QStringList tables() const
    {
        return column(QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'table' "
                                     "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    }
    QStringList columns(const QString &table) const
    {
        return column(QStringLiteral("SELECT name FROM pragma_table_xinfo(?) WHERE hidden = 0"),
                      table);
    }

private:
    sqlite3 *m_handle = nullptr;
};

bool bind(sqlite3_stmt *stmt, int index, const QVariant &v)
{
    if (v.isNull())
        return sqlite3_bind_null(stmt, index) == SQLITE_OK;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(stmt, index, v.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, index, v.toDouble()) == SQLITE_OK;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT) ==
               SQLITE_OK;
    }
    default: {
        const QByteArray b = v.toString().toUtf8();
        return sqlite3_bind_text(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT) ==
               SQLITE_OK;
    }
    }
}

bool File::exec(const QString &sql, const QVariantList &binds) const
{
    sqlite3_stmt *stmt = nullptr;
    bool ok =
        sqlite3_prepare_v2(m_handle, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < binds.size(); ++i)
        ok = bind(stmt, i + 1, binds.at(i));
    ok = ok && sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_finalize(stmt);
    return ok;
}

QVariant sqliteValue(sqlite3_stmt *stmt, int c)
{
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(stmt, c));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, c);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, c)),
                          sqlite3_column_bytes(stmt, c));
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
    }
}

// The identity column of each server table that has one, by lower-case table name.
QHash<QString, QString> identityColumns(const QSqlDatabase &db)
{
    QHash<QString, QString> out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT table_name, column_name FROM information_schema.columns "
                              "WHERE table_schema = current_schema() AND is_identity = 'YES'"))) {
        while (q.next())
            out.insert(q.value(0).toString().toLower(), q.value(1).toString());
    }
    return out;
}

// The rows of one server table into the same table of the file, in the file's columns.
std::optional<DbFiles::Failure>
copyTableOut(const QSqlDatabase &db, const File &file, const QString &table)
{
    const QStringList columns = file.columns(table);
    if (columns.isEmpty())
        return std::nullopt;
    QStringList quotedColumns;
    for (const QString &c : columns)
        quotedColumns << quoted(c);
    if (!file.exec(QStringLiteral("DELETE FROM main.%1").arg(quoted(table))))
        return failureOf(file);
    WorkTick::tick();
    QSqlQuery read(db);
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1Char(',')), table)))
        return failureOf(read);
    const QString insert =
        QStringLiteral("INSERT INTO main.%1 (%2) VALUES (%3)")
            .arg(quoted(table),
                 quotedColumns.join(QLatin1Char(',')),
                 QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(file, insert.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return failureOf(file);
    std::optional<DbFiles::Failure> failure;
    qint64 rows = 0;
    while (!failure && read.next()) {
        for (int c = 0; c < columns.size(); ++c)
            bind(stmt, c + 1, read.value(c));
        if (sqlite3_step(stmt) != SQLITE_DONE)
            failure = failureOf(file);
        sqlite3_reset(stmt);
        if (++rows % 1000 == 0)
            WorkTick::tick();
    }
    sqlite3_finalize(stmt);
    if (!failure && read.lastError().isValid())
        failure = failureOf(read);
    return failure;
}

// The counters the server handed out, as SQLite keeps them for AUTOINCREMENT tables.
std::optional<DbFiles::Failure>
copyCountersOut(const QSqlDatabase &db, const File &file, const QHash<QString, QString> &identities)
{
    for (const QString &table : file.tables()) {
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
        if (!file.exec(QStringLiteral("DELETE FROM main.sqlite_sequence WHERE name = ?"),
                       {table}) ||
            !file.exec(QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) VALUES (?, ?)"),
                       {table, seq}))
            return failureOf(file);
    }
    return std::nullopt;
}

std::optional<DbFiles::Failure> writeFile(const QSqlDatabase &db,
                                          const QString &path,
                                          DbFile kind,
                                          const QHash<QString, QString> &identities)
{
    if (const Status s = Schema::createDatabase(path, kind); !s)
        return failureOf(s.error());
    File file;
    if (!file.open(path))
        return failureOf(file);
    if (!file.exec(QStringLiteral("PRAGMA journal_mode = DELETE; BEGIN")))
        return failureOf(file);
    for (const QString &table : file.tables()) {
        if (auto failure = copyTableOut(db, file, table))
            return failure;
    }
    if (auto failure = copyCountersOut(db, file, identities))
        return failure;
    if (!file.exec(QStringLiteral("COMMIT")))
        return failureOf(file);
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
    const QStringList columns = file.columns(table);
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
        quotedColumns << quoted(c);
    sqlite3_stmt *stmt = nullptr;
    const QString read = QStringLiteral("SELECT %1 FROM main.%2")
                             .arg(quotedColumns.join(QLatin1Char(',')), quoted(table));
    if (sqlite3_prepare_v2(file, read.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return failureOf(file);
    std::optional<DbFiles::Failure> failure;
    qint64 rows = 0;
    int rc;
    while (!failure && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < columns.size(); ++c)
            insert.bindValue(c, sqliteValue(stmt, c));
        if (!insert.exec())
            failure = failureOf(insert);
        if (++rows % 1000 == 0)
            WorkTick::tick();
    }
    if (!failure && rc != SQLITE_DONE)
        failure = failureOf(file);
    sqlite3_finalize(stmt);
    return failure;
}

// Moves each identity past the counter the file kept, never back.
std::optional<DbFiles::Failure>
loadCounters(const QSqlDatabase &db, const File &file, const QHash<QString, QString> &identities)
{
    const QStringList names =
        file.column(QStringLiteral("SELECT name || char(9) || CAST(seq AS INTEGER) "
                                   "FROM main.sqlite_sequence"));
    for (const QString &entry : names) {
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
    QStringList all;
    for (const File *f : {&main, &indicator})
        all << f->tables();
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
    for (const File *f : {&main, &indicator}) {
        for (const QString &table : f->tables()) {
            if (auto failure = loadTable(db, *f, table))
                return failure;
        }
        if (auto failure = loadCounters(db, *f, identities))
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

std::optional<DbFiles::Failure> writeFiles(const QString &mainFile, const QString &indicatorFile)
{
    CopyConnection copy;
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
    failure = writeFile(db, mainFile, DbFile::Main, identities);
    if (!failure)
        failure = writeFile(db, indicatorFile, DbFile::Indicator, identities);
    command(db, QStringLiteral("COMMIT"));
    return failure;
}

std::optional<DbFiles::Failure> loadFiles(const QString &mainFile, const QString &indicatorFile)
{
    File main;
    File indicator;
    if (!main.open(mainFile))
        return failureOf(main);
    if (!indicator.open(indicatorFile))
        return failureOf(indicator);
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
