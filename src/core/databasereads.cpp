// Reads: statements prepared once per connection (SQLite's and PostgreSQL's), row sets and packed
// rows, and the names found in the schema.

#include "core/database.h"
#include "core/databaseinternal.h"

#include "core/schema.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>
#include <optional>
#include <sqlite3.h>

using namespace Sql::Internal;

namespace {

// Reads on PostgreSQL: each statement is prepared on the server once per connection and kept
// until the connection closes, as SQLite's are. A read holds its statement while it steps, so
// the statement outlives an eviction meanwhile (a read started from another read's row).
struct ServerStatement
{
    explicit ServerStatement(const QSqlDatabase &db)
        : query(db)
    {
        query.setForwardOnly(true);
    }
    QSqlQuery query;
    QStringList columns;
    bool described = false;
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
};

QHash<StatementKey, CachedStatement> &statementCache()
{
    thread_local QHash<StatementKey, CachedStatement> cache;
    return cache;
}

constexpr int kStatementCacheLimit = 200;

// Which statements of a connection go: all of them (the connection closes), or those no read
// holds at the moment (the cache is full).
enum class Forget { All, Idle };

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

void forgetStatements(const QString &connectionName, Forget which = Forget::All)
{
    const auto goes = [&](const StatementKey &key, long holders) {
        return key.connection == connectionName && (which == Forget::All || holders == 1);
    };
    statementCache().removeIf(
        [&](const auto &it) { return goes(it.key(), it.value().stmt.use_count()); });
    serverStatements().removeIf(
        [&](const auto &it) { return goes(it.key(), it.value().use_count()); });
    if (which == Forget::All) {
        // The session ends with the connection, and its prepared changes with it.
        forgetServerChanges(connectionName);
        outdatedConnections().remove(connectionName);
    }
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

// Forgets the connection's outdated statements: the reads' queries give their names back to the
// server as they go (QtSql deallocates them), the changes are deallocated in one round trip. Not
// while the connection hands over a read's rows, nor in a transaction that a failed statement
// spoiled, where the server would refuse a DEALLOCATE: then before its next statement after that.
void forgetOutdatedStatements(const QSqlDatabase &db)
{
    if (outdatedConnections().isEmpty() || !outdatedConnections().contains(db.connectionName()))
        return;
    PGconn *conn = db.isOpen() ? Sql::serverHandle(db) : nullptr;
    if (!conn || readsUnderWay().contains(db.connectionName()) || Sql::spoiled(db))
        return;
    outdatedConnections().remove(db.connectionName());
    serverStatements().removeIf(
        [&](const auto &it) { return it.key().connection == db.connectionName(); });
    deallocateChanges(db, conn);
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

// The connection's statement for `sql`; `kept` tells one prepared by an earlier read.
Result<std::shared_ptr<ServerStatement>>
serverPrepared(const QSqlDatabase &db, const QString &sql, bool &kept)
{
    const StatementKey key{db.connectionName(), nullptr, sql};
    kept = false;
    if (auto it = serverStatements().constFind(key); it != serverStatements().constEnd()) {
        kept = true;
        return *it;
    }
    auto statement = std::make_shared<ServerStatement>(db);
    if (!statement->query.prepare(sql))
        return errorOf(db, statement->query.lastError(), sql);
    if (serverStatements().size() >= kStatementCacheLimit)
        forgetStatements(db.connectionName(), Forget::Idle);
    serverStatements().insert(key, statement);
    return statement;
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
    for (int i = 0; i < binds.size(); ++i)
        held->query.bindValue(i, Sql::toSqlValue(binds.at(i)));
    if (held->query.exec())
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
    if (!run && outdated && ranAgainAfterTheSchemaChanged(db, sql, savepoint))
        run = executedRead(db, sql, binds, outdated);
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
    const auto cached = statementCache().constFind(key);
    const bool known = cached != statementCache().constEnd();
    if (known && cached->stmt.use_count() == 1)
        return *cached;
    auto statement = Sql::Statement::prepare(handle, sql);
    if (!statement)
        return statement.error();
    CachedStatement s;
    s.stmt = std::shared_ptr<sqlite3_stmt>(statement.value().release(), sqlite3_finalize);
    if (known)
        return s;
    if (statementCache().size() >= kStatementCacheLimit)
        forgetStatements(db.connectionName(), Forget::Idle);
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

namespace {

// A report reads every row of its tables and joins each to a few rows of small tables (a posted
// line to its unit, its part lines). While the read runs, the main file's page cache may hold 16
// MB instead of SQLite's 2 MB, so that those small tables stay in it however large the fleet
// grows: at 2 MB the units of a fleet of 20,000 left it, and every line read its unit's page
// from the file again. The cache goes back to its size when the read ends, which gives the pages
// back.
class ReportPageCache
{
public:
    explicit ReportPageCache(sqlite3 *handle)
        : m_handle(handle)
    {
        if (!m_handle)
            return;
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
    // The values go straight from SQLite into the packed columns, without a QVariant each.
    const auto fileRow = [&](sqlite3_stmt *stmt, const QStringList &names) {
        nameColumns(names);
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
        const ReportPageCache cache(nativeHandle(db));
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
