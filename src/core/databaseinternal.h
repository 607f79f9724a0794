#pragma once

// What the files of the database layer (core/database*.cpp) share among themselves; no other file
// includes it.

#include "core/database.h"
#include "core/result.h"

#include <QSet>
#include <QSqlDatabase>
#include <QVariant>
#include <libpq-fe.h>
#include <optional>

class QSqlError;
struct sqlite3;
struct sqlite3_stmt;

namespace Sql::Internal {

// ---- errors (databaseerrors.cpp) ----------------------------------------------------------------

extern const QString kClosedText;

SqlError closed(const QSqlDatabase &db, const QString &sql);
SqlError errorOf(const QSqlDatabase &db, const QSqlError &e, const QString &sql);
SqlError errorOf(const QSqlDatabase &db, const PGresult *result, const QString &sql);
// A kept server statement that met another session's change of its table inside a caller's
// transaction, which that failure spoiled: told in the office's words, and kept as the failure
// that refuses the commit.
SqlError tablesChangedElsewhere(const QSqlDatabase &db, const QString &sql);
SqlError nativeError(sqlite3 *handle, const QString &sql);
// The last failure a server connection reported (kept by errorOf), for Sql::spoiled(): in a
// spoiled transaction the one that spoiled it. A transaction begun forgets it.
std::optional<SqlError> lastServerFailure(const QSqlDatabase &db);
void forgetServerFailure(const QSqlDatabase &db);
std::optional<SqlError> unstorable(const QVariant &value, const QString &sql);

// ---- running statements (databasestatements.cpp) ------------------------------------------------

// Whether the statement's first word (after any blanks, in any case) is one of `words`. Asked of
// every statement run, so read by hand rather than by a pattern.
bool startsWithOneOf(const QString &sql, std::initializer_list<QLatin1String> words);
// Statements that begin or end a transaction or a savepoint.
bool isTransactionControl(const QString &sql);

// Whether a Sql::Survivable holds the connection at the moment.
bool survivable(const QSqlDatabase &db);

// What runs around a statement on a server connection. On PostgreSQL a failed statement inside a
// transaction spoils the whole transaction, where SQLite undoes only that statement; a statement
// run while a Sql::Survivable holds its connection gets a savepoint of its own inside a
// transaction, so that its failure undoes only itself. Every other statement runs bare.
//
// A read in a read scope's own transaction (ReadScope) that fails has the scope begin that
// transaction anew: it holds nothing worth keeping.
class StatementSavepoint
{
public:
    StatementSavepoint(const QSqlDatabase &db, const QString &sql);
    void done(bool succeeded);
    ~StatementSavepoint() { done(false); }

private:
    static bool command(PGconn *conn, const char *sql)
    {
        PGresult *r = PQexec(conn, sql);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        return ok;
    }
    PGconn *m_conn = nullptr;
    QSqlDatabase m_readScope; // valid for a statement in a read scope's own transaction
};

QSet<QString> &readsUnderWay();
std::optional<SqlError> readUnderWay(const QSqlDatabase &db, const QString &sql);
// What the layer refuses before it sends a statement: a value that would be stored as something
// else (unstorable), or a server connection still handing over a read's rows.
std::optional<SqlError>
refusedBeforeSending(const QSqlDatabase &db, const QString &sql, const QVariantList &binds);

// Marks a server connection's read as handing over its rows while it lives.
class ReadHandingOver
{
public:
    explicit ReadHandingOver(const QSqlDatabase &db)
        : m_name(db.connectionName())
    {
        readsUnderWay().insert(m_name);
    }
    ~ReadHandingOver() { readsUnderWay().remove(m_name); }
    ReadHandingOver(const ReadHandingOver &) = delete;
    ReadHandingOver &operator=(const ReadHandingOver &) = delete;

private:
    QString m_name;
};

// What the test seam Sql::setStatementFault makes of a statement: its failure, or none.
std::optional<SqlError> faultOf(const QString &sql, const QVariantList &binds);

// ---- values on a SQLite statement (databasefiles.cpp) -------------------------------------------

bool bindAll(sqlite3_stmt *stmt, const QVariantList &binds);
QVariant columnValue(sqlite3_stmt *stmt, int c);

// ---- reads (databasereads.cpp) ------------------------------------------------------------------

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

inline size_t qHash(const StatementKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.connection, key.handle, key.sql);
}

// Whether a failed run of a kept server statement says that it was prepared before a change of
// the schema (its SQLSTATE).
bool preparedBeforeTheSchemaChanged(const QString &state);
// Forgets the statements a server connection kept from before a change of the schema, where the
// connection can take the DEALLOCATE now.
void forgetOutdatedStatements(const QSqlDatabase &db);
// After a kept statement met another session's change of the schema: true when it may be
// prepared anew and run once more under a new `savepoint`.
bool ranAgainAfterTheSchemaChanged(const QSqlDatabase &db,
                                   const QString &sql,
                                   std::optional<StatementSavepoint> &savepoint);

// A data change with values on SQLite runs on the connection's own handle through the statement
// prepared once for the connection, as reads do; the number of rows it changed and the key it
// gave are the handle's. So do the statements that begin and end transactions and savepoints,
// which every save runs several of.
struct NativeChange
{
    int changed = 0;
    qint64 key = 0;
};

Result<NativeChange>
changeNatively(const QSqlDatabase &db, const QString &sql, const QVariantList &binds);

// ---- changes on the server (serverchanges.cpp) --------------------------------------------------

// A statement with values on PostgreSQL (a change, or an insert giving its key) runs through
// libpq as a statement prepared on the server once per connection, for the kinds of values it is
// given, and kept until the connection closes: one round trip. With `givesKey` an INSERT returns
// the value of its table's identity column (found in the catalogue once per table), as the key.
Result<NativeChange> changeOnServer(const QSqlDatabase &db,
                                    const QString &sql,
                                    const QVariantList &binds,
                                    bool givesKey);

// What gives the server back the changes a connection keeps prepared, in one command of
// DEALLOCATEs; they are forgotten.
QByteArray changeDeallocations(const QString &connectionName);
// The statement with its values at $1, $2... where the program's text has "?", outside quoted
// texts, quoted names and comments, as libpq takes it.
QByteArray numberedParameters(const QString &sql);
// What the layer keeps of a server connection's changes, forgotten when its session ends.
void forgetServerChanges(const QString &connectionName);
// The tables' identity columns, forgotten with the schema's names.
void forgetIdentityColumns();
// The server connections of this thread that keep prepared changes.
QSet<QString> connectionsKeepingChanges();

} // namespace Sql::Internal
