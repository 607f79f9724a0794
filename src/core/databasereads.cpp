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

// A prepared statement's place in a cache: its connection by name and SQLite handle (none on
// the server), so that a name opened again never meets statements of its earlier handle, and its
// text. Made of shared strings, a look-up copies no text.
struct StatementKey
{
    QString connection;
    const void *handle = nullptr;
    QString sql;
    bool operator==(const StatementKey &) const = default;
};

size_t qHash(const StatementKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.connection, key.handle, key.sql);
}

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

void forgetStatements(const QString &connectionName, Forget which = Forget::All)
{
    const auto goes = [&](const StatementKey &key, long holders) {
        return key.connection == connectionName && (which == Forget::All || holders == 1);
    };
    statementCache().removeIf(
        [&](const auto &it) { return goes(it.key(), it.value().stmt.use_count()); });
    serverStatements().removeIf(
        [&](const auto &it) { return goes(it.key(), it.value().use_count()); });
}

Result<std::shared_ptr<ServerStatement>> serverPrepared(const QSqlDatabase &db, const QString &sql)
{
    const StatementKey key{db.connectionName(), nullptr, sql};
    if (auto it = serverStatements().constFind(key); it != serverStatements().constEnd())
        return *it;
    auto statement = std::make_shared<ServerStatement>(db);
    if (!statement->query.prepare(sql))
        return errorOf(db, statement->query.lastError(), sql);
    if (serverStatements().size() >= kStatementCacheLimit)
        forgetStatements(db.connectionName(), Forget::Idle);
    serverStatements().insert(key, statement);
    return statement;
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
    // Preparing is the first statement sent: a text the server refuses there spoils the
    // transaction as a failed run does.
    StatementSavepoint savepoint(db, sql, StatementSavepoint::Kind::Read);
    auto p = serverPrepared(db, sql);
    if (!p)
        return p.error();
    const std::shared_ptr<ServerStatement> held = p.value();
    ServerStatement &s = *held;
    QSqlQuery &query = s.query;
    for (int i = 0; i < binds.size(); ++i)
        query.bindValue(i, Sql::toSqlValue(binds.at(i)));
    if (!query.exec()) {
        const SqlError e = errorOf(db, query.lastError(), sql);
        query.finish();
        return e;
    }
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
    savepoint.done(true);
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
    const Status s = isServer(db) ? readServer(db, sql, binds, serverRow, &columns)
                                  : read(db, sql, binds, fileRow, &columns);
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
    // A statement PostgreSQL prepared before the change may no longer describe its result
    // ("cached plan must not change result type"); SQLite prepares its own again.
    serverStatements().clear();
}

bool isTable(const QSqlDatabase &db, const QString &table)
{
    const NameKey key = nameKey(db, table);
    if (knownNames().contains(key))
        return true;
    // Every attached file is searched, as unqualified names in statements are.
    auto r = isServer(db)
                 ? selectValue(db,
                               QStringLiteral("SELECT count(*) FROM information_schema.tables "
                                              "WHERE table_schema = current_schema() "
                                              "AND table_name = lower(?)"),
                               {table})
                 : selectValue(
                       db,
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
    const NameKey key = nameKey(db, table, column);
    if (knownNames().contains(key))
        return true;
    if (!isTable(db, table))
        return false;
    auto r =
        isServer(db)
            ? selectValue(db,
                          QStringLiteral("SELECT count(*) FROM information_schema.columns "
                                         "WHERE table_schema = current_schema() "
                                         "AND table_name = lower(?) AND column_name = lower(?)"),
                          {table, column})
            : selectValue(db,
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
