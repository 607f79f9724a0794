#include "core/readonlyquery.h"

#include <QFileInfo>
#include <QSqlError>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

const QString kConnectionName = QStringLiteral("readOnlyQuery");

SqlError refused(const QString &why, const QString &sql)
{
    return SqlError{kReadOnlyQueryRefused,
                    QStringLiteral("The stored query cannot be run: %1 Only one SELECT statement is run, "
                                   "and only to read.")
                        .arg(why),
                    sql};
}

// The QtSql connection of one run, removed when the run ends (its prepared reads finalized first).
class OwnConnection
{
public:
    OwnConnection() = default;
    ~OwnConnection()
    {
        if (!QSqlDatabase::contains(kConnectionName))
            return;
        {
            QSqlDatabase database = QSqlDatabase::database(kConnectionName, false);
            Sql::release(database);
            database.close();
        }
        QSqlDatabase::removeDatabase(kConnectionName);
    }
    OwnConnection(const OwnConnection &) = delete;
    OwnConnection &operator=(const OwnConnection &) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(kConnectionName, false); }
};

// --- SQLite ----------------------------------------------------------------------------------

Status openSqlite(const Connection &source)
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnectionName);
    database.setDatabaseName(Sql::fileUri(source.path(), "ro"));
    database.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!database.open())
        return SqlError{-1, database.lastError().text(), {}};
    // The file attached to the source is attached here too (for the main file: the indicator
    // file's sites, crews and look-ups), under the same name.
    if (!source.attachPath().isEmpty()) {
        const QString alias = source.file() == DbFile::Main ? QStringLiteral("indicator") : QStringLiteral("maindata");
        auto attached = Sql::execute(database, QStringLiteral("ATTACH DATABASE ? AS ") + alias,
                                     {Sql::fileUri(source.attachPath(), "ro")});
        if (!attached)
            return attached.error();
    }
    return success();
}

// One statement, nothing after it but blanks, giving rows, read-only by SQLite's own judgement.
Status checkSqlite(const QSqlDatabase &db, const QString &sql)
{
    sqlite3 *handle = Sql::nativeHandle(db);
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, &tail) != SQLITE_OK)
        return SqlError{sqlite3_extended_errcode(handle), QString::fromUtf8(sqlite3_errmsg(handle)), sql};
    const bool more = !QByteArray(tail).trimmed().isEmpty();
    const bool query = stmt && sqlite3_column_count(stmt) > 0;
    const bool readOnly = stmt && sqlite3_stmt_readonly(stmt);
    sqlite3_finalize(stmt);
    if (!stmt)
        return refused(QStringLiteral("it holds no statement."), sql);
    if (more)
        return refused(QStringLiteral("it holds more than one statement."), sql);
    if (!query || !readOnly)
        return refused(QStringLiteral("it is not a query that only reads."), sql);
    return success();
}

Result<RowSet> selectSqlite(const Connection &source, const QString &sql)
{
    OwnConnection own;
    if (Status s = openSqlite(source); !s)
        return s.error();
    if (Status s = checkSqlite(own.db(), sql); !s)
        return s.error();
    return Sql::select(own.db(), sql);
}

// --- PostgreSQL ------------------------------------------------------------------------------

// libpq alone: it prepares exactly one statement (QtSql's prepare sends the text as a command,
// which would run a second statement), runs it in a read-only transaction and reads the rows.
class ServerRun
{
public:
    explicit ServerRun(PGconn *conn, QString sql)
        : m_conn(conn)
        , m_sql(std::move(sql))
    {}
    ~ServerRun()
    {
        if (m_begun)
            PQclear(PQexec(m_conn, "ROLLBACK"));
    }
    ServerRun(const ServerRun &) = delete;
    ServerRun &operator=(const ServerRun &) = delete;

    Result<RowSet> run()
    {
        if (Status s = command("BEGIN TRANSACTION READ ONLY"); !s)
            return s.error();
        m_begun = true;
        const QByteArray text = m_sql.toUtf8();
        PGresult *prepared = PQprepare(m_conn, "stored_query", text.constData(), 0, nullptr);
        const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
        const SqlError failure = errorOf(prepared);
        PQclear(prepared);
        if (!ok)
            return failure;
        PGresult *described = PQdescribePrepared(m_conn, "stored_query");
        const int fields = PQresultStatus(described) == PGRES_COMMAND_OK ? PQnfields(described) : 0;
        PQclear(described);
        if (fields == 0)
            return refused(QStringLiteral("it is not a query that only reads."), m_sql);
        PGresult *result = PQexecPrepared(m_conn, "stored_query", 0, nullptr, nullptr, nullptr, 0);
        if (PQresultStatus(result) != PGRES_TUPLES_OK) {
            const SqlError failure = errorOf(result);
            PQclear(result);
            return failure;
        }
        RowSet rows = rowsOf(result);
        PQclear(result);
        return rows;
    }

private:
    // The server refuses a second statement when it prepares, and a write when it runs in the
    // read-only transaction: both are told as the refusal of the other engine.
    SqlError errorOf(const PGresult *result) const
    {
        const QString state = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        const QString text = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        if (state == QLatin1String("25006"))
            return refused(QStringLiteral("it is not a query that only reads."), m_sql);
        if (state == QLatin1String("42601") && text.contains(QLatin1String("multiple commands")))
            return refused(QStringLiteral("it holds more than one statement."), m_sql);
        return SqlError{-1, text, m_sql};
    }

    Status command(const char *text)
    {
        PGresult *r = PQexec(m_conn, text);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const QString error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
        if (!ok)
            return SqlError{-1, error, QString::fromLatin1(text)};
        return success();
    }

    // Values as the program reads them elsewhere: whole numbers, decimals, else text; NULL as
    // an invalid value.
    static QVariant valueOf(const PGresult *result, int row, int column)
    {
        if (PQgetisnull(result, row, column))
            return QVariant();
        const QString text = QString::fromUtf8(PQgetvalue(result, row, column));
        switch (PQftype(result, column)) {
        case 16: // bool
            return qint64(text == QLatin1String("t") ? 1 : 0);
        case 20: // int8
        case 21: // int2
        case 23: // int4
            return text.toLongLong();
        case 700:  // float4
        case 701:  // float8
        case 1700: // numeric
            return text.toDouble();
        default:
            return text;
        }
    }

    RowSet rowsOf(const PGresult *result) const
    {
        QStringList columns;
        for (int c = 0; c < PQnfields(result); ++c)
            columns << Sql::spelledColumnName(QString::fromUtf8(PQfname(result, c)), m_sql);
        QList<QVariantList> rows;
        rows.reserve(PQntuples(result));
        for (int r = 0; r < PQntuples(result); ++r) {
            QVariantList row;
            row.reserve(columns.size());
            for (int c = 0; c < columns.size(); ++c)
                row << valueOf(result, r, c);
            rows << std::move(row);
        }
        return RowSet(columns, rows);
    }

    PGconn *m_conn;
    QString m_sql;
    bool m_begun = false;
};

Result<RowSet> selectServer(const Connection &source, const QString &sql)
{
    OwnConnection own;
    if (Status s = Sql::openServer(kConnectionName, source.server()); !s)
        return s.error();
    return ServerRun(Sql::serverHandle(own.db()), sql).run();
}

} // namespace

Result<RowSet> selectReadOnly(const Connection &source, const QString &sql)
{
    if (sql.trimmed().isEmpty())
        return refused(QStringLiteral("it holds no statement."), sql);
    return source.engine() == Engine::PostgreSQL ? selectServer(source, sql) : selectSqlite(source, sql);
}
