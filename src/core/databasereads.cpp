// Reads: statements prepared once per connection (SQLite's and PostgreSQL's), row sets and packed
// rows, and the names found in the schema.

#include "core/database.h"
#include "core/databaseinternal.h"

#include "core/schema/schema.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <memory>
#include <optional>
#include <sqlite3.h>

using namespace Sql::Internal;

namespace {

// Reads on PostgreSQL: each statement is prepared on the server once per connection, under a
// name of the layer's own, and kept until the connection closes or the connection keeps too many
// (kStatementCacheLimit), as SQLite's are. QtSql runs it as it runs a statement it prepared
// itself (EXECUTE with the values as its driver writes them), so rows and their types come as
// from any QtSql query; but the name is the layer's, so that statements let go are given back to
// the server together, in one round trip. A read holds its statement while it steps, so the
// statement outlives an eviction meanwhile.
struct ServerStatement
{
    ServerStatement(const QSqlDatabase &db, QByteArray serverName)
        : query(db)
        , name(std::move(serverName))
    {
        query.setForwardOnly(true);
    }
    QSqlQuery query;
    QByteArray name; // on the server
    QStringList columns;
    bool described = false;
    quint64 lastUsed = 0;
};

// Each thread keeps its own (as its connections are its own, see knownNames()).
QHash<StatementKey, std::shared_ptr<ServerStatement>> &serverStatements()
{
    thread_local QHash<StatementKey, std::shared_ptr<ServerStatement>> cache;
    return cache;
}

// A prepared read's column names, kept with it and read again only after SQLite prepared the
// statement anew (a change of the schema, by any connection, can make "*" stand for other
// columns; that is the only way its names change).
struct StatementColumns
{
    QStringList names;
    int prepares = -1; // SQLITE_STMTSTATUS_REPREPARE when the names were read
};

// Reads run on the connection's own SQLite handle: each statement is prepared once per
// connection, run to its end, reset at once (so none keeps a read open) and finalized when the
// connection closes. A read holds its statement while it steps: the statement is finalized only
// once neither the cache nor a read holds it.
struct CachedStatement
{
    std::shared_ptr<sqlite3_stmt> stmt;
    std::shared_ptr<StatementColumns> columns = std::make_shared<StatementColumns>();
    quint64 lastUsed = 0;
};

QHash<StatementKey, CachedStatement> &statementCache()
{
    thread_local QHash<StatementKey, CachedStatement> cache;
    return cache;
}

// The reads a connection keeps prepared at most. One more to prepare lets the
// kStatementsLetGoTogether it used least recently go (none that a read holds): a few reads of a
// statement prepare it once, and a connection that meets ever new texts gives a batch back to the
// server in one round trip now and then, not one for each new text.
constexpr int kStatementCacheLimit = 200;
constexpr int kStatementsLetGoTogether = 25;

// Marks each use of a kept statement, so that the least recently used are let go first.
quint64 nextUse()
{
    thread_local quint64 uses = 0;
    return ++uses;
}

bool inUse(const CachedStatement &s)
{
    return s.stmt.use_count() > 1;
}

bool inUse(const std::shared_ptr<ServerStatement> &s)
{
    return s.use_count() > 1;
}

quint64 lastUseOf(const CachedStatement &s)
{
    return s.lastUsed;
}

quint64 lastUseOf(const std::shared_ptr<ServerStatement> &s)
{
    return s->lastUsed;
}

// The statements `cache` lets go before the connection prepares another: none while it keeps
// fewer than kStatementCacheLimit, else the kStatementsLetGoTogether it used least recently
// that no read holds. Only the connection's own statements count.
template <typename Cache>
QList<StatementKey> statementsToLetGo(const Cache &cache, const QString &connection)
{
    QList<std::pair<quint64, StatementKey>> idle;
    qsizetype kept = 0;
    for (auto it = cache.cbegin(); it != cache.cend(); ++it) {
        if (it.key().connection != connection)
            continue;
        ++kept;
        if (!inUse(it.value()))
            idle.append({lastUseOf(it.value()), it.key()});
    }
    if (kept < kStatementCacheLimit)
        return {};
    const qsizetype goes = std::min<qsizetype>(idle.size(), kStatementsLetGoTogether);
    std::partial_sort(idle.begin(),
                      idle.begin() + goes,
                      idle.end(),
                      [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<StatementKey> keys;
    for (qsizetype i = 0; i < goes; ++i)
        keys << idle.at(i).second;
    return keys;
}

// What gives the server back the reads a connection no longer keeps: one command for them all.
QByteArray deallocations(const QList<std::shared_ptr<ServerStatement>> &statements)
{
    QByteArray commands;
    for (const auto &s : statements)
        commands += "DEALLOCATE " + s->name + ';';
    return commands;
}

void sendToServer(PGconn *conn, const QByteArray &commands)
{
    if (!commands.isEmpty())
        PQclear(PQexec(conn, commands.constData()));
}

// Connections of this thread whose kept server statements (reads and changes) were prepared
// before a change of the schema (the program's own, Sql::schemaChanged, or another session's
// that a kept statement met) and are still to be forgotten. The server analyses such a
// statement again at its next run, with what it fixed when it prepared it: the columns of its
// result and the types of its values.
QSet<QString> &outdatedConnections()
{
    thread_local QSet<QString> names;
    return names;
}

// The connection's kept reads of a server connection, taken out of the cache.
QList<std::shared_ptr<ServerStatement>> takeServerStatements(const QString &connectionName)
{
    QList<std::shared_ptr<ServerStatement>> taken;
    serverStatements().removeIf([&](const auto &it) {
        if (it.key().connection != connectionName)
            return false;
        taken << it.value();
        return true;
    });
    return taken;
}

// The connection closes: what it kept goes, and with its session the server's prepared
// statements, which need no DEALLOCATE.
void forgetStatements(const QString &connectionName)
{
    statementCache().removeIf(
        [&](const auto &it) { return it.key().connection == connectionName; });
    takeServerStatements(connectionName);
    forgetServerChanges(connectionName);
    outdatedConnections().remove(connectionName);
}

} // namespace

namespace Sql::Internal {

// Whether a failed run of a kept statement says that it was prepared before a change of the
// schema (SQLSTATEs): a result of other columns or types ("cached plan must not change result
// type"), or values whose types, fixed at the preparation, no longer fit the column they are
// stored in (a datatype mismatch) or the column they are compared with (no such operator).
// Prepared anew, the statement takes the schema as it is now.
bool preparedBeforeTheSchemaChanged(const QString &state)
{
    return state == QLatin1String("0A000") || state == QLatin1String("42804") ||
           state == QLatin1String("42883");
}

// Forgets the connection's outdated statements, reads and changes, given back to the server in
// one round trip. Not while the connection hands over a read's rows, nor in a transaction that a
// failed statement spoiled, where the server would refuse a DEALLOCATE: then before its next
// statement after that.
void forgetOutdatedStatements(const QSqlDatabase &db)
{
    if (outdatedConnections().isEmpty() || !outdatedConnections().contains(db.connectionName()))
        return;
    PGconn *conn = db.isOpen() ? Sql::serverHandle(db) : nullptr;
    if (!conn || readsUnderWay().contains(db.connectionName()) || Sql::spoiled(db))
        return;
    outdatedConnections().remove(db.connectionName());
    sendToServer(conn,
                 deallocations(takeServerStatements(db.connectionName())) +
                     changeDeallocations(db.connectionName()));
}

// A kept statement failed because another session changed the schema since it was prepared:
// what the layer knows of the schema goes, as after a change of its own (every kept statement
// of the thread, the names), and true when the statement may be prepared anew and run once
// more under a new `savepoint`. It may where its failure left the connection able to go on:
// outside a transaction, in a read scope's own (begun anew), or after the survivable
// statement's savepoint. In a caller's transaction the server refuses everything after the
// failure, which then stands; the caller's next try prepares anew.
bool ranAgainAfterTheSchemaChanged(const QSqlDatabase &db,
                                   const QString &sql,
                                   std::optional<StatementSavepoint> &savepoint)
{
    savepoint->done(false);
    Sql::schemaChanged();
    if (Sql::spoiled(db))
        return false;
    savepoint.emplace(db, sql);
    return true;
}

} // namespace Sql::Internal

namespace {

// Every server connection of this thread forgets the statements it keeps, at once where it can.
void forgetEveryKeptStatement()
{
    for (auto it = serverStatements().keyBegin(); it != serverStatements().keyEnd(); ++it)
        outdatedConnections().insert(it->connection);
    outdatedConnections().unite(connectionsKeepingChanges());
    const QSet<QString> marked = outdatedConnections();
    for (const QString &name : marked)
        forgetOutdatedStatements(QSqlDatabase::database(name, false));
}

// The reads the connection used least recently go when it keeps as many as it may, given back
// to the server in one round trip. Not in a transaction that a failed statement spoiled: the
// server would refuse the DEALLOCATE there, as it refuses the statement about to be prepared.
void letLeastUsedServerStatementsGo(const QSqlDatabase &db, PGconn *conn)
{
    if (Sql::spoiled(db))
        return;
    QList<std::shared_ptr<ServerStatement>> going;
    for (const StatementKey &key : statementsToLetGo(serverStatements(), db.connectionName()))
        going << serverStatements().take(key);
    sendToServer(conn, deallocations(going));
}

// The connection's statement for `sql`; `kept` tells one prepared by an earlier read.
Result<std::shared_ptr<ServerStatement>>
serverPrepared(const QSqlDatabase &db, const QString &sql, bool &kept)
{
    const StatementKey key{db.connectionName(), nullptr, sql};
    kept = false;
    if (auto it = serverStatements().constFind(key); it != serverStatements().constEnd()) {
        kept = true;
        (*it)->lastUsed = nextUse();
        return *it;
    }
    PGconn *conn = db.isOpen() ? Sql::serverHandle(db) : nullptr;
    if (!conn)
        return closed(db, sql);
    thread_local quint64 made = 0;
    auto statement = std::make_shared<ServerStatement>(db, "hl_read_" + QByteArray::number(++made));
    PGresult *r = PQprepare(
        conn, statement->name.constData(), numberedParameters(sql).constData(), 0, nullptr);
    const bool prepared = PQresultStatus(r) == PGRES_COMMAND_OK;
    const SqlError error = prepared ? SqlError{} : errorOf(db, r, sql);
    PQclear(r);
    if (!prepared)
        return error;
    letLeastUsedServerStatementsGo(db, conn);
    statement->lastUsed = nextUse();
    serverStatements().insert(key, statement);
    return statement;
}

// Whether QtSql binds `value` as NULL (its rule for the values of a query it prepared).
bool boundAsNull(const QVariant &value)
{
    if (value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().isNull();
    case QMetaType::QByteArray:
        return value.toByteArray().isNull();
    case QMetaType::QDate:
        return value.toDate().isNull();
    case QMetaType::QDateTime:
        return !value.toDateTime().isValid();
    case QMetaType::QTime:
        return !value.toTime().isValid();
    default:
        return false;
    }
}

// The run of a prepared read as QtSql sends a statement it prepared itself: EXECUTE with each
// value written by the driver.
QString executeText(const QSqlDatabase &db, const QByteArray &name, const QVariantList &binds)
{
    QString text = QStringLiteral("EXECUTE ") + QString::fromLatin1(name);
    if (binds.isEmpty())
        return text;
    QStringList values;
    for (const QVariant &bound : binds) {
        const QVariant v = Sql::toSqlValue(bound);
        QSqlField field(QString(), v.metaType());
        if (!boundAsNull(v))
            field.setValue(v);
        values << db.driver()->formatValue(field);
    }
    return text + QStringLiteral(" (") + values.join(QStringLiteral(", ")) + u')';
}

// Prepares the connection's read of `sql` (or takes the kept one) and runs it with `binds`; its
// rows are then read from its query. `outdated` tells a kept statement that failed because it was
// prepared before a change of the schema.
Result<std::shared_ptr<ServerStatement>>
executedRead(const QSqlDatabase &db, const QString &sql, const QVariantList &binds, bool &outdated)
{
    bool kept = false;
    auto p = serverPrepared(db, sql, kept);
    if (!p)
        return p.error();
    const std::shared_ptr<ServerStatement> held = p.value();
    if (held->query.exec(executeText(db, held->name, binds)))
        return held;
    const QSqlError failure = held->query.lastError();
    held->query.finish();
    outdated = kept && preparedBeforeTheSchemaChanged(failure.nativeErrorCode());
    return errorOf(db, failure, sql);
}

// Runs a read on PostgreSQL and hands each row to `onRow` until it returns false. `columns`
// receives the column names.
template <typename OnRow>
Status readServer(const QSqlDatabase &db,
                  const QString &sql,
                  const QVariantList &binds,
                  OnRow onRow,
                  QStringList *columns = nullptr)
{
    if (auto busy = readUnderWay(db, sql))
        return *busy;
    forgetOutdatedStatements(db);
    // Preparing is the first statement sent: a text the server refuses there spoils the
    // transaction as a failed run does, so a survivable read's savepoint comes first.
    std::optional<StatementSavepoint> savepoint(std::in_place, db, sql);
    bool outdated = false;
    auto run = executedRead(db, sql, binds, outdated);
    if (!run && outdated) {
        if (!ranAgainAfterTheSchemaChanged(db, sql, savepoint))
            return tablesChangedElsewhere(db, sql);
        run = executedRead(db, sql, binds, outdated);
    }
    if (!run)
        return run.error();
    const std::shared_ptr<ServerStatement> held = run.value();
    ServerStatement &s = *held;
    QSqlQuery &query = s.query;
    if (!s.described) {
        const QSqlRecord record = query.record();
        for (int c = 0; c < record.count(); ++c)
            s.columns << Sql::spelledColumnName(record.fieldName(c), sql);
        s.described = true;
    }
    if (columns)
        *columns = s.columns;
    // Rows arrive one by one: the savepoint is released only after the last one read (a
    // command sent earlier would drop the rest), and an error met between rows fails the read.
    bool stopped = false;
    {
        const ReadHandingOver underWay(db);
        while (query.next()) {
            if (!onRow(query, s.columns)) {
                stopped = true;
                break;
            }
        }
    }
    if (!stopped && query.lastError().isValid()) {
        const SqlError e = errorOf(db, query.lastError(), sql);
        query.finish();
        return e;
    }
    query.finish();
    savepoint->done(true);
    return success();
}

QVariant serverValue(const QSqlQuery &query, int c)
{
    const QVariant v = query.value(c);
    return v.isNull() ? QVariant() : v;
}

// The statement a read of `sql` steps: the connection's cached one, or, while a read of the same
// text still holds that one (a read started from its rows), one of this read's own, finalized
// when the read lets go of it.
Result<CachedStatement> prepared(const QSqlDatabase &db, const QString &sql)
{
    sqlite3 *handle = db.isOpen() ? Sql::nativeHandle(db) : nullptr;
    if (!handle)
        return SqlError{3704, kClosedText, sql};
    const StatementKey key{db.connectionName(), handle, sql};
    const auto cached = statementCache().find(key);
    const bool known = cached != statementCache().end();
    if (known && !inUse(*cached)) {
        cached->lastUsed = nextUse();
        return *cached;
    }
    auto statement = Sql::Statement::prepare(handle, sql);
    if (!statement)
        return statement.error();
    CachedStatement s;
    s.stmt = std::shared_ptr<sqlite3_stmt>(statement.value().release(), sqlite3_finalize);
    if (known)
        return s;
    for (const StatementKey &going : statementsToLetGo(statementCache(), db.connectionName()))
        statementCache().remove(going);
    s.lastUsed = nextUse();
    statementCache().insert(key, s);
    return s;
}

// The statement's column names, asked for after its first step, which prepares it again when
// the schema changed since.
QStringList columnNames(const CachedStatement &s)
{
    StatementColumns &kept = *s.columns;
    sqlite3_stmt *stmt = s.stmt.get();
    const int prepares = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (prepares != kept.prepares) {
        kept.names.clear();
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            kept.names << QString::fromUtf8(sqlite3_column_name(stmt, c));
        kept.prepares = prepares;
    }
    return kept.names;
}

// Runs a read and hands each row to `onRow` until it returns false; the statement is reset
// before returning. `columns` receives the column names.
template <typename OnRow>
Status read(const QSqlDatabase &db,
            const QString &sql,
            const QVariantList &binds,
            OnRow onRow,
            QStringList *columns = nullptr)
{
    const auto p = prepared(db, sql);
    if (!p)
        return p.error();
    sqlite3_stmt *stmt = p.value().stmt.get();
    sqlite3_clear_bindings(stmt);
    if (sqlite3_bind_parameter_count(stmt) != binds.size() || !bindAll(stmt, binds)) {
        sqlite3_reset(stmt);
        return SqlError{25, QStringLiteral("Parameter count mismatch"), sql};
    }
    int rc = sqlite3_step(stmt);
    const QStringList names = columnNames(p.value());
    if (columns)
        *columns = names;
    while (rc == SQLITE_ROW) {
        if (!onRow(stmt, names))
            break;
        rc = sqlite3_step(stmt);
    }
    const bool failed = rc != SQLITE_ROW && rc != SQLITE_DONE;
    SqlError error = failed ? nativeError(sqlite3_db_handle(stmt), sql) : SqlError{};
    sqlite3_reset(stmt);
    if (failed)
        return error;
    return success();
}

// A table, or a column of it, on a connection; names compare without regard to case, as SQL's
// do. Made of shared strings and hashed letter by letter, a look-up copies no text.
struct NameKey
{
    QString connection;
    QString table;
    QString column;
    bool operator==(const NameKey &other) const
    {
        return connection == other.connection &&
               table.compare(other.table, Qt::CaseInsensitive) == 0 &&
               column.compare(other.column, Qt::CaseInsensitive) == 0;
    }
};

size_t caselessHash(const QString &name, size_t seed)
{
    for (const QChar c : name)
        seed = seed * 31 + c.toCaseFolded().unicode();
    return seed;
}

size_t qHash(const NameKey &key, size_t seed = 0)
{
    return caselessHash(key.column, caselessHash(key.table, qHash(key.connection, seed)));
}

// Names found in the schema, per connection; a name once found stays valid until the
// connection closes. A connection is used only on the thread that opened it, so each thread
// keeps the names (and the prepared statements) of its own connections: work on a thread of its
// own (the start-up copy) never touches those of the screens' thread.
QSet<NameKey> &knownNames()
{
    thread_local QSet<NameKey> names;
    return names;
}

NameKey nameKey(const QSqlDatabase &db, const QString &table, const QString &column = {})
{
    return {db.connectionName(), table, column};
}

void forgetNames(const QString &connectionName)
{
    knownNames().removeIf([&](const NameKey &k) { return k.connection == connectionName; });
}

} // namespace

namespace {

// The server's catalogue of the connection's schema, read whole at the first name asked and kept
// until the connection closes or the schema changes: its tables and views, and their columns as
// "table.column", in lower case as the server folds unquoted names. A name it lacks is asked
// for by itself and added when found.
struct ServerCatalogue
{
    QSet<QString> tables;
    QSet<QString> columns;
};

QHash<QString, ServerCatalogue> &serverCatalogues()
{
    thread_local QHash<QString, ServerCatalogue> catalogues;
    return catalogues;
}

ServerCatalogue *serverCatalogue(const QSqlDatabase &db)
{
    if (auto it = serverCatalogues().find(db.connectionName()); it != serverCatalogues().end())
        return &*it;
    ServerCatalogue read;
    const auto names = Sql::selectEach(
        db,
        QStringLiteral("SELECT t.table_name, c.column_name FROM information_schema.tables t "
                       "LEFT JOIN information_schema.columns c "
                       "ON c.table_schema = t.table_schema AND c.table_name = t.table_name "
                       "WHERE t.table_schema = current_schema()"),
        {},
        [&read](QVariantList &&row) {
            const QString table = row.at(0).toString().toLower();
            read.tables.insert(table);
            if (!row.at(1).isNull())
                read.columns.insert(table + u'.' + row.at(1).toString().toLower());
            return true;
        });
    if (!names)
        return nullptr;
    return &*serverCatalogues().insert(db.connectionName(), read);
}

} // namespace

namespace Sql {

QString spelledColumnName(const QString &name, const QString &sql)
{
    if (name != name.toLower())
        return name;
    const QRegularExpression word(QStringLiteral("\\b") + QRegularExpression::escape(name) +
                                      QStringLiteral("\\b"),
                                  QRegularExpression::CaseInsensitiveOption);
    if (const auto m = word.match(sql); m.hasMatch())
        return m.captured(0);
    return Schema::spelling(name);
}

void release(const QSqlDatabase &db)
{
    forgetNames(db.connectionName());
    serverCatalogues().remove(db.connectionName());
    forgetStatements(db.connectionName());
}

namespace {

// A row of `count` values, each read by `valueAt` from its column's number.
template <typename ValueAt> QVariantList rowOf(qsizetype count, ValueAt &&valueAt)
{
    QVariantList row;
    row.reserve(count);
    for (int c = 0; c < count; ++c)
        row << valueAt(c);
    return row;
}

} // namespace

Result<QStringList> selectEach(const QSqlDatabase &db,
                               const QString &sql,
                               const QVariantList &binds,
                               const RowReader &onRow)
{
    if (auto fault = faultOf(sql, binds))
        return *fault;
    QStringList columns;
    const auto serverRow = [&](const QSqlQuery &query, const QStringList &names) {
        return onRow(rowOf(names.size(), [&](int c) { return serverValue(query, c); }));
    };
    const auto fileRow = [&](sqlite3_stmt *stmt, const QStringList &names) {
        return onRow(rowOf(names.size(), [&](int c) { return columnValue(stmt, c); }));
    };
    const Status s = isServer(db) ? readServer(db, sql, binds, serverRow, &columns)
                                  : read(db, sql, binds, fileRow, &columns);
    if (!s.ok())
        return s.error();
    return columns;
}

Result<RowSet> select(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    QList<QVariantList> rows;
    auto columns = selectEach(db, sql, binds, [&](QVariantList &&row) {
        rows << std::move(row);
        return true;
    });
    if (!columns)
        return columns.error();
    return RowSet(columns.value(), rows);
}

Result<QStringList>
firstColumn(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    QStringList values;
    const auto columns = selectEach(db, sql, binds, [&](QVariantList &&row) {
        values << row.value(0).toString();
        return true;
    });
    if (!columns)
        return columns.error();
    return values;
}

namespace {

// A report reads every row of its tables and joins each to a few rows of small tables (a posted
// line to its unit, its part lines). Once a read has given kRowsBeforeLargerCache rows, the main
// file's page cache may hold 16 MB instead of SQLite's 2 MB until the read ends, so that those
// small tables stay in it however large the fleet grows: at 2 MB the units of a fleet of 20,000
// left it, and every line read its unit's page from the file again. The cache goes back to its
// size when the read ends, which gives the pages back. A short read (a report of one unit) never
// changes the cache: the three statements that would cost it more than its rows.
class ReportPageCache
{
public:
    static constexpr qsizetype kRowsBeforeLargerCache = 1000;

    explicit ReportPageCache(sqlite3 *handle)
        : m_handle(handle)
    {
    }
    // Lets the cache grow for the rest of the read, once.
    void grow()
    {
        if (!m_handle || m_grown)
            return;
        m_grown = true;
        sqlite3_exec(
            m_handle,
            "PRAGMA main.cache_size",
            [](void *kept, int, char **values, char **) {
                *static_cast<QByteArray *>(kept) = values[0];
                return 0;
            },
            &m_kept,
            nullptr);
        sqlite3_exec(m_handle, "PRAGMA main.cache_size = -16384", nullptr, nullptr, nullptr);
    }
    ~ReportPageCache()
    {
        if (m_handle && !m_kept.isEmpty())
            sqlite3_exec(
                m_handle,
                ("PRAGMA main.cache_size = " + QByteArray::number(m_kept.toLongLong())).constData(),
                nullptr,
                nullptr,
                nullptr);
    }
    ReportPageCache(const ReportPageCache &) = delete;
    ReportPageCache &operator=(const ReportPageCache &) = delete;

private:
    sqlite3 *m_handle;
    bool m_grown = false;
    QByteArray m_kept; // the size the cache had
};

} // namespace

Result<PackedRows>
selectPacked(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    if (auto fault = faultOf(sql, binds))
        return *fault;
    PackedRows rows;
    QStringList columns;
    const auto nameColumns = [&rows](const QStringList &names) {
        if (rows.columns().isEmpty())
            rows.setColumns(names);
    };
    const auto serverRow = [&](const QSqlQuery &query, const QStringList &names) {
        nameColumns(names);
        for (int c = 0; c < names.size(); ++c)
            rows.appendValue(serverValue(query, c));
        return true;
    };
    std::optional<ReportPageCache> cache;
    if (!isServer(db))
        cache.emplace(nativeHandle(db));
    // The values go straight from SQLite into the packed columns, without a QVariant each.
    const auto fileRow = [&](sqlite3_stmt *stmt, const QStringList &names) {
        nameColumns(names);
        if (rows.count() == ReportPageCache::kRowsBeforeLargerCache)
            cache->grow();
        for (int c = 0; c < names.size(); ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                rows.appendInteger(sqlite3_column_int64(stmt, c));
                break;
            case SQLITE_FLOAT:
                rows.appendReal(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_TEXT: {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                rows.appendText(text, sqlite3_column_bytes(stmt, c));
                break;
            }
            case SQLITE_NULL:
                rows.appendNull();
                break;
            default:
                rows.appendValue(columnValue(stmt, c));
                break;
            }
        }
        return true;
    };
    Status s = success();
    if (isServer(db)) {
        s = readServer(db, sql, binds, serverRow, &columns);
    } else {
        s = read(db, sql, binds, fileRow, &columns);
    }
    if (!s.ok())
        return s.error();
    nameColumns(columns); // a result without rows still has its columns
    return rows;
}

Result<QVariant> selectValue(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    if (auto fault = faultOf(sql, binds))
        return *fault;
    QVariant value;
    const auto serverRow = [&](const QSqlQuery &query, const QStringList &) {
        value = serverValue(query, 0);
        return false;
    };
    const auto fileRow = [&](sqlite3_stmt *stmt, const QStringList &) {
        value = columnValue(stmt, 0);
        return false;
    };
    const Status s =
        isServer(db) ? readServer(db, sql, binds, serverRow) : read(db, sql, binds, fileRow);
    if (!s.ok())
        return s.error();
    return value;
}

void schemaChanged()
{
    // Both connections see both files, so a change through one concerns the other as well.
    knownNames().clear();
    serverCatalogues().clear();
    forgetIdentityColumns();
    // A statement PostgreSQL prepared before the change may no longer describe its result
    // ("cached plan must not change result type"), nor the types it fixed for its values fit
    // their columns. SQLite prepares its own again.
    forgetEveryKeptStatement();
}

Result<bool> holdsOwnTable(const QSqlDatabase &db, const QString &table)
{
    if (isServer(db))
        return isTable(db, table);
    const auto found = selectValue(
        db,
        QStringLiteral("SELECT count(*) FROM main.sqlite_schema WHERE type = 'table' AND name = ?"),
        {table});
    if (!found)
        return found.error();
    return found.value().toInt() > 0;
}

bool isTable(const QSqlDatabase &db, const QString &table)
{
    if (isServer(db)) {
        ServerCatalogue *catalogue = serverCatalogue(db);
        if (!catalogue || catalogue->tables.contains(table.toLower()))
            return catalogue != nullptr;
        // A name missing from the catalogue read is asked for itself: another workstation may
        // have made it since.
        auto r = selectValue(db,
                             QStringLiteral("SELECT count(*) FROM information_schema.tables "
                                            "WHERE table_schema = current_schema() "
                                            "AND table_name = lower(?)"),
                             {table});
        const bool found = r.ok() && r.value().toInt() > 0;
        if (found)
            catalogue->tables.insert(table.toLower());
        return found;
    }
    const NameKey key = nameKey(db, table);
    if (knownNames().contains(key))
        return true;
    // Every attached file is searched, as unqualified names in statements are.
    auto r =
        selectValue(db,
                    QStringLiteral("SELECT count(*) FROM pragma_table_list "
                                   "WHERE name = ? COLLATE NOCASE AND type IN ('table','view')"),
                    {table});
    const bool found = r.ok() && r.value().toInt() > 0;
    if (found)
        knownNames().insert(key);
    return found;
}

bool isColumn(const QSqlDatabase &db, const QString &table, const QString &column)
{
    if (isServer(db)) {
        const QString name = table.toLower() + u'.' + column.toLower();
        ServerCatalogue *catalogue = serverCatalogue(db);
        if (!catalogue || catalogue->columns.contains(name))
            return catalogue != nullptr;
        auto r = selectValue(db,
                             QStringLiteral("SELECT count(*) FROM information_schema.columns "
                                            "WHERE table_schema = current_schema() "
                                            "AND table_name = lower(?) AND column_name = lower(?)"),
                             {table, column});
        const bool found = r.ok() && r.value().toInt() > 0;
        if (found)
            catalogue->columns.insert(name);
        return found;
    }
    const NameKey key = nameKey(db, table, column);
    if (knownNames().contains(key))
        return true;
    if (!isTable(db, table))
        return false;
    auto r = selectValue(db,
                         QStringLiteral("SELECT count(*) FROM pragma_table_xinfo(?) "
                                        "WHERE name = ? COLLATE NOCASE"),
                         {table, column});
    const bool found = r.ok() && r.value().toInt() > 0;
    if (found)
        knownNames().insert(key);
    return found;
}

} // namespace Sql

namespace Sql::Internal {

Result<NativeChange>
changeNatively(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    for (const QVariant &v : binds) {
        if (auto refused = unstorable(v, sql))
            return *refused;
    }
    Status s = read(db, sql, binds, [](sqlite3_stmt *, const QStringList &) { return false; });
    if (!s)
        return s.error();
    sqlite3 *handle = nativeHandle(db);
    return NativeChange{sqlite3_changes(handle), sqlite3_last_insert_rowid(handle)};
}

} // namespace Sql::Internal
