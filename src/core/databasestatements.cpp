// Running statements: the savepoint of a survivable statement on PostgreSQL, one read at a time on
// a server connection, the statement fault seam, and the changes (execute, insert, executeOne).

#include "core/database.h"
#include "core/databaseinternal.h"
#include "core/statementfault.h"

#include "core/transaction.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <sqlite3.h>
#include <variant>
#include <vector>

using namespace Sql::Internal;

namespace Sql::Internal {

// The server connections of this thread on which a read is handing over its rows. QtSql gives
// up what a connection has not handed over yet when another statement begins on it, so a
// statement begun from those rows (a read started from another's row) is refused in plain words
// instead: the outer read would end with "Unable to get result".
QSet<QString> &readsUnderWay()
{
    thread_local QSet<QString> names;
    return names;
}

std::optional<SqlError> readUnderWay(const QSqlDatabase &db, const QString &sql)
{
    if (!readsUnderWay().contains(db.connectionName()))
        return std::nullopt;
    return SqlError{-1,
                    QStringLiteral("A statement on the connection %1 began while a read of it was "
                                   "still handing over its rows; a server connection reads one "
                                   "statement at a time. The statement was not run.")
                        .arg(db.connectionName()),
                    sql};
}

std::optional<SqlError>
refusedBeforeSending(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    for (const QVariant &v : binds) {
        if (auto refused = unstorable(v, sql))
            return refused;
    }
    return readUnderWay(db, sql);
}

bool startsWithOneOf(const QString &sql, std::initializer_list<QLatin1String> words)
{
    const auto isWordCharacter = [](QChar c) {
        return c.isLetterOrNumber() || c == u'_';
    };
    qsizetype begin = 0;
    while (begin < sql.size() && sql.at(begin).isSpace())
        ++begin;
    qsizetype end = begin;
    while (end < sql.size() && isWordCharacter(sql.at(end)))
        ++end;
    const QStringView first = QStringView(sql).mid(begin, end - begin);
    return std::any_of(words.begin(), words.end(), [&](QLatin1String word) {
        return first.compare(word, Qt::CaseInsensitive) == 0;
    });
}

// Tells whether a statement begins, ends or marks a transaction, for the layer's own routing; it
// runs nothing. Transactions are opened through TransactionScope and ReadScope.
bool isTransactionControl(const QString &sql)
{
    return startsWithOneOf(sql,
                           {QLatin1String("BEGIN"),
                            QLatin1String("COMMIT"),
                            QLatin1String("END"),
                            QLatin1String("ROLLBACK"),
                            QLatin1String("SAVEPOINT"),
                            QLatin1String("RELEASE")});
}

namespace {

// The connections, by name, that a Sql::Survivable holds on this thread, with how many hold each.
QHash<QString, int> &survivableConnections()
{
    thread_local QHash<QString, int> held;
    return held;
}

} // namespace

bool survivable(const QSqlDatabase &db)
{
    return survivableConnections().contains(db.connectionName());
}

StatementSavepoint::StatementSavepoint(const QSqlDatabase &db, const QString &sql)
{
    PGconn *conn = db.isOpen() ? Sql::serverHandle(db) : nullptr;
    // A transaction's or a savepoint's own statement is never wrapped: releasing the wrapper would
    // release the caller's savepoint with it.
    if (!conn || isTransactionControl(sql))
        return;
    if (ReadScope::holdsTransaction(db))
        m_readScope = db;
    // Sql::inTransaction takes the result a read left behind first, which else reads as a
    // statement under way.
    else if (survivable(db) && Sql::inTransaction(db) &&
             PQtransactionStatus(conn) == PQTRANS_INTRANS &&
             command(conn, "SAVEPOINT hl_statement"))
        m_conn = conn;
}

void StatementSavepoint::done(bool succeeded)
{
    if (m_readScope.isValid() && !succeeded)
        ReadScope::readFailed(m_readScope);
    m_readScope = QSqlDatabase();
    if (!m_conn)
        return;
    if (!succeeded)
        command(m_conn, "ROLLBACK TO SAVEPOINT hl_statement");
    command(m_conn, "RELEASE SAVEPOINT hl_statement");
    m_conn = nullptr;
}

} // namespace Sql::Internal

namespace {

// Statements that neither SQLite's handle nor libpq's prepared changes run (schema changes,
// pragmas, statements without values on PostgreSQL) run through QtSql, each for its one use.
Result<QSqlQuery> run(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    if (!db.isOpen())
        return closed(db, sql);
    if (auto refused = refusedBeforeSending(db, sql, binds))
        return *refused;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // On PostgreSQL a statement without values (schema changes, transaction control, session
    // settings) runs as it is.
    StatementSavepoint savepoint(db, sql);
    if (Sql::isServer(db)) {
        if (!query.exec(sql))
            return errorOf(db, query.lastError(), sql);
        savepoint.done(true);
        return query;
    }
    if (!query.prepare(sql))
        return errorOf(db, query.lastError(), sql);
    for (const QVariant &v : binds)
        query.addBindValue(Sql::toSqlValue(v));
    if (!query.exec())
        return errorOf(db, query.lastError(), sql);
    savepoint.done(true);
    return query;
}

} // namespace

namespace Sql {

namespace {

StatementFault &statementFault()
{
    static StatementFault fault;
    return fault;
}

} // namespace

std::optional<SqlError> Internal::faultOf(const QString &sql, const QVariantList &binds)
{
    const StatementFault &fault = statementFault();
    return fault ? fault(sql, binds) : std::nullopt;
}

void setStatementFault(StatementFault fault)
{
    statementFault() = std::move(fault);
}

Survivable::Survivable(const QSqlDatabase &db)
    : m_connection(db.connectionName())
{
    ++survivableConnections()[m_connection];
}

Survivable::~Survivable()
{
    auto it = survivableConnections().find(m_connection);
    if (--*it == 0)
        survivableConnections().erase(it);
}

std::optional<SqlError> spoiled(const QSqlDatabase &db)
{
    PGconn *conn = inTransaction(db) ? serverHandle(db) : nullptr;
    if (!conn || PQtransactionStatus(conn) != PQTRANS_INERROR)
        return std::nullopt;
    return lastServerFailure(db).value_or(
        SqlError{-1, QStringLiteral("A statement of the transaction failed."), {}});
}

namespace {

// What SQLite's handle runs by itself: transaction control, and data changes with values.
bool runsNatively(const QString &sql, const QVariantList &binds)
{
    return binds.isEmpty()
               ? isTransactionControl(sql)
               : startsWithOneOf(
                     sql,
                     {QLatin1String("INSERT"), QLatin1String("UPDATE"), QLatin1String("DELETE")});
}

bool changesSchema(const QString &sql)
{
    return startsWithOneOf(
        sql, {QLatin1String("CREATE"), QLatin1String("ALTER"), QLatin1String("DROP")});
}

Result<int> oneOnFile(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    sqlite3 *handle = db.isOpen() ? nativeHandle(db) : nullptr;
    if (Status s = runOne(handle, sql, binds); !s)
        return s.error();
    return sqlite3_changes(handle);
}

// Through libpq, not QtSql: PQexecParams parses, binds and runs the text as one statement of the
// extended protocol.
Result<int> oneOnServer(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    if (!db.isOpen())
        return closed(db, sql);
    if (auto busy = readUnderWay(db, sql))
        return *busy;
    QList<QByteArray> texts;
    std::vector<const char *> values;
    for (const QVariant &v : binds) {
        const QVariant value = toSqlValue(v);
        texts << (value.isNull() ? QByteArray() : value.toString().toUtf8());
        values.push_back(value.isNull() ? nullptr : texts.last().constData());
    }
    // A change-script row whose target is already there fails, and the update goes on past it.
    const Survivable survives(db);
    StatementSavepoint savepoint(db, sql);
    PGresult *r = PQexecParams(serverHandle(db),
                               sql.toUtf8().constData(),
                               int(values.size()),
                               nullptr,
                               values.data(),
                               nullptr,
                               nullptr,
                               0);
    const ExecStatusType status = PQresultStatus(r);
    Result<int> changed = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK
                              ? Result<int>(QByteArray(PQcmdTuples(r)).toInt())
                              : Result<int>(errorOf(db, r, sql));
    PQclear(r);
    savepoint.done(changed.ok());
    return changed;
}

// Whether a change gives the number of rows it changed or the new row's key.
enum class Gives { Count, Key };

// A change run straight on SQLite's handle or as libpq's prepared statement where it can, else
// through Qt's query; refused outside a write the transaction scope allows, and before it runs
// when the test fault seam says so.
Result<std::variant<NativeChange, QSqlQuery>>
runChange(const QSqlDatabase &db, const QString &sql, const QVariantList &binds, Gives gives)
{
    if (Status open = TransactionScope::openForWrite(db); !open)
        return open.error();
    if (auto fault = faultOf(sql, binds))
        return *fault;
    const bool server = isServer(db);
    if (server ? !binds.isEmpty() || gives == Gives::Key : runsNatively(sql, binds)) {
        auto c = server ? changeOnServer(db, sql, binds, gives == Gives::Key)
                        : changeNatively(db, sql, binds);
        if (!c)
            return c.error();
        return std::variant<NativeChange, QSqlQuery>(c.value());
    }
    auto q = run(db, sql, binds);
    if (!q)
        return q.error();
    return std::variant<NativeChange, QSqlQuery>(std::move(q.value()));
}

} // namespace

Result<int> execute(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    auto done = runChange(db, sql, binds, Gives::Count);
    if (!done)
        return done.error();
    if (const auto *native = std::get_if<NativeChange>(&done.value()))
        return native->changed;
    if (changesSchema(sql))
        schemaChanged();
    return std::get<QSqlQuery>(done.value()).numRowsAffected();
}

Result<int> executeOne(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    if (Status open = TransactionScope::openForWrite(db); !open)
        return open.error();
    if (auto fault = faultOf(sql, binds))
        return *fault;
    for (const QVariant &v : binds) {
        if (auto refused = unstorable(v, sql))
            return *refused;
    }
    auto changed = isServer(db) ? oneOnServer(db, sql, binds) : oneOnFile(db, sql, binds);
    if (changed && changesSchema(sql))
        schemaChanged();
    return changed;
}

Result<RowSet>
changeReturning(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    if (Status open = TransactionScope::openForWrite(db); !open)
        return open.error();
    for (const QVariant &v : binds) {
        if (auto refused = unstorable(v, sql))
            return *refused;
    }
    return select(db, sql, binds);
}

Result<qint64> insert(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    auto done = runChange(db, sql, binds, Gives::Key);
    if (!done)
        return done.error();
    if (const auto *native = std::get_if<NativeChange>(&done.value()))
        return native->key;
    return std::get<QSqlQuery>(done.value()).lastInsertId().toLongLong();
}

} // namespace Sql
