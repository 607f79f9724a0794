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
SqlError nativeError(sqlite3 *handle, const QString &sql);
std::optional<SqlError> unstorable(const QVariant &value, const QString &sql);

// ---- running statements (databasestatements.cpp) ------------------------------------------------

// Whether the statement's first word (after any blanks, in any case) is one of `words`. Asked of
// every statement run, so read by hand rather than by a pattern.
bool startsWithOneOf(const QString &sql, std::initializer_list<QLatin1String> words);
// Statements that begin or end a transaction or a savepoint.
bool isTransactionControl(const QString &sql);

// On PostgreSQL a failed statement inside a transaction spoils the whole transaction; SQLite
// undoes only that statement. A savepoint around each statement run inside a transaction gives
// PostgreSQL SQLite's behaviour, which the managers rely on (an insert that finds its key taken
// goes on as an update).
//
// A read in a read scope's own transaction (ReadScope) gets none: that transaction holds nothing
// worth keeping, and a read that fails in it has the scope begin it anew.
class StatementSavepoint
{
public:
    enum class Kind { Change, Read };
    StatementSavepoint(const QSqlDatabase &db, const QString &sql, Kind kind = Kind::Change);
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
    QSqlDatabase m_readScope; // valid for a read in a read scope's own transaction
};

QSet<QString> &readsUnderWay();
std::optional<SqlError> readUnderWay(const QSqlDatabase &db, const QString &sql);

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

} // namespace Sql::Internal
