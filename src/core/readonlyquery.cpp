#include "core/readonlyquery.h"

#include "core/serverroles.h"
#include "core/worktick.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSqlError>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kConnectionName = QStringLiteral("readOnlyQuery");

ReadOnlyQueryLimits &limits()
{
    static ReadOnlyQueryLimits current;
    return current;
}

SqlError refused(const QString &why, const QString &sql)
{
    return SqlError{
        kReadOnlyQueryRefused,
        QStringLiteral("The stored query cannot be run: %1 Only one SELECT statement is run, "
                       "and only to read the program's tables.")
            .arg(why),
        sql};
}

QString quoted(const QString &identifier)
{
    return QLatin1Char('"') +
           QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString roleName()
{
    return QLatin1String(kReportRole);
}

// The bound of a query's temporary files as the server spells it (kB).
qint64 temporaryKilobytes(const ReadOnlyQueryLimits &limits)
{
    return qMax<qint64>(1, limits.temporaryBytes / 1024);
}

SqlError stopped(const QString &why, const QString &sql)
{
    return SqlError{
        kReadOnlyQueryStopped, QStringLiteral("The stored query was stopped: %1").arg(why), sql};
}

// What the user is told about a run stopped for `stop`.
SqlError stopError(ReadOnlyQuery::Stop stop, const ReadOnlyQueryLimits &limits, const QString &sql)
{
    switch (stop) {
    case ReadOnlyQuery::Stop::Cancelled:
        return SqlError{
            kReadOnlyQueryCancelled, QStringLiteral("The stored query was cancelled."), sql};
    case ReadOnlyQuery::Stop::Time: {
        const int seconds = qMax(1, limits.timeMs / 1000);
        return stopped(QStringLiteral("it ran longer than %1 second%2.")
                           .arg(seconds)
                           .arg(seconds == 1 ? "" : "s"),
                       sql);
    }
    case ReadOnlyQuery::Stop::Rows:
        return stopped(QStringLiteral("it returned more than %1 rows.").arg(limits.rows), sql);
    case ReadOnlyQuery::Stop::TemporaryFiles:
        return stopped(QStringLiteral("it needed more than %1 MB of temporary files on the "
                                      "server.")
                           .arg(qMax<qint64>(1, limits.temporaryBytes >> 20)),
                       sql);
    case ReadOnlyQuery::Stop::Memory:
    case ReadOnlyQuery::Stop::None:
        break;
    }
    return stopped(
        QStringLiteral("its rows took more than %1 MB.").arg(qMax<qint64>(1, limits.bytes >> 20)),
        sql);
}

// The bounds of one run: the time since it began, the rows and the memory they take, and the
// user's Cancel. The first bound reached is kept as the reason the run stopped.
class RunBounds
{
public:
    RunBounds(const ReadOnlyQueryLimits &limits, const std::atomic<bool> &cancelled)
        : m_limits(limits)
        , m_cancelled(cancelled)
    {
        m_clock.start();
    }

    // Ticks the waiting window; false once the run is to stop.
    bool keepGoing()
    {
        if (m_stop == ReadOnlyQuery::Stop::None) {
            WorkTick::tick();
            if (m_cancelled)
                m_stop = ReadOnlyQuery::Stop::Cancelled;
            else if (m_clock.elapsed() > m_limits.timeMs)
                m_stop = ReadOnlyQuery::Stop::Time;
        }
        return m_stop == ReadOnlyQuery::Stop::None;
    }

    // Counts a row read; false once the rows or their memory go past their bound.
    bool take(const QVariantList &row)
    {
        m_bytes += sizeOf(row);
        if (++m_rows > m_limits.rows)
            m_stop = ReadOnlyQuery::Stop::Rows;
        else if (m_bytes > m_limits.bytes)
            m_stop = ReadOnlyQuery::Stop::Memory;
        return m_stop == ReadOnlyQuery::Stop::None && keepGoing();
    }

    // Counts what the server has sent in all; false once it goes past the memory bound.
    bool received(qint64 bytes)
    {
        if (m_stop == ReadOnlyQuery::Stop::None && bytes > m_limits.bytes)
            m_stop = ReadOnlyQuery::Stop::Memory;
        return m_stop == ReadOnlyQuery::Stop::None;
    }

    void stopAtSize() { m_stop = ReadOnlyQuery::Stop::Memory; }
    ReadOnlyQuery::Stop stop() const { return m_stop; }

    SqlError error(const QString &sql) const { return stopError(m_stop, m_limits, sql); }

private:
    static qint64 sizeOf(const QVariantList &row)
    {
        qint64 bytes = qint64(sizeof(QVariantList)) + row.size() * qint64(sizeof(QVariant));
        for (const QVariant &v : row) {
            if (v.typeId() == QMetaType::QString)
                bytes += static_cast<const QString *>(v.constData())->size() * 2;
            else if (v.typeId() == QMetaType::QByteArray)
                bytes += static_cast<const QByteArray *>(v.constData())->size();
        }
        return bytes;
    }

    ReadOnlyQueryLimits m_limits;
    const std::atomic<bool> &m_cancelled;
    QElapsedTimer m_clock;
    qint64 m_rows = 0;
    qint64 m_bytes = 0;
    ReadOnlyQuery::Stop m_stop = ReadOnlyQuery::Stop::None;
};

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
            QSqlDatabase database = db();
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

// The functions a stored query may call: SQLite's own scalar, date, aggregate, window and
// mathematical functions that only compute. Left out: those that make large values at will
// (zeroblob, randomblob), load code (load_extension, fts3_tokenizer) or tell about the engine.
const QSet<QString> &safeFunctions()
{
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const char *name :
             {"abs",     "char",         "coalesce",     "concat",    "concat_ws", "format",
              "glob",    "hex",          "ifnull",       "iif",       "instr",     "length",
              "like",    "likelihood",   "likely",       "lower",     "ltrim",     "max",
              "min",     "nullif",       "printf",       "quote",     "random",    "replace",
              "round",   "rtrim",        "sign",         "soundex",   "substr",    "substring",
              "trim",    "typeof",       "unicode",      "unlikely",  "upper",     "date",
              "time",    "datetime",     "julianday",    "unixepoch", "strftime",  "avg",
              "count",   "group_concat", "string_agg",   "sum",       "total",     "row_number",
              "rank",    "dense_rank",   "percent_rank", "cume_dist", "ntile",     "lag",
              "lead",    "first_value",  "last_value",   "nth_value", "acos",      "acosh",
              "asin",    "asinh",        "atan",         "atan2",     "atanh",     "ceil",
              "ceiling", "cos",          "cosh",         "degrees",   "exp",       "floor",
              "ln",      "log",          "log10",        "log2",      "mod",       "pi",
              "pow",     "power",        "radians",      "sin",       "sinh",      "sqrt",
              "tan",     "tanh",         "trunc"})
            set.insert(QLatin1String(name));
        return set;
    }();
    return names;
}

// What a stored query may do on SQLite: read the program's tables in the program's files (not
// tblUser's passwords: the connection's view tblUser leaves them out, and the table's own
// column is refused) and call the safe functions.
struct ReadGuard
{
    QSet<QString> files;  // schema names of the program's files on the connection
    QSet<QString> tables; // the program's tables, lower case
    QString refusal;      // why the last refused action was refused

    int deny(const QString &why)
    {
        if (refusal.isEmpty())
            refusal = why;
        return SQLITE_DENY;
    }
};

QString lower(const char *text)
{
    return QString::fromUtf8(text ? text : "").toLower();
}

int authorizeRead(
    void *data, int action, const char *first, const char *second, const char *db, const char *)
{
    auto *g = static_cast<ReadGuard *>(data);
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ:
        // A common table expression (no file), the view tblUser of the connection (temp).
        if (!db || (lower(db) == QLatin1String("temp") && lower(first) == QLatin1String("tbluser")))
            return SQLITE_OK;
        if (!g->files.contains(lower(db)) || !g->tables.contains(lower(first)))
            return g->deny(QStringLiteral("it reads %1, which is not a table of the program.")
                               .arg(QString::fromUtf8(first)));
        if (lower(first) == QLatin1String("tbluser") && lower(second) == QLatin1String("password"))
            return g->deny(QStringLiteral("it reads the users' passwords."));
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        if (safeFunctions().contains(lower(second)))
            return SQLITE_OK;
        return g->deny(QStringLiteral("it calls %1(), which a report may not use.")
                           .arg(QString::fromUtf8(second)));
    default:
        return g->deny(QStringLiteral("it does more than read."));
    }
}

int sqliteProgress(void *bounds)
{
    return static_cast<RunBounds *>(bounds)->keepGoing() ? 0 : 1;
}

// A failed read is an error, never "no rows": the guard is made of what these reads find.
Result<QStringList> firstColumn(const QSqlDatabase &db, const QString &sql)
{
    const auto rows = Sql::select(db, sql);
    if (!rows)
        return rows.error();
    QStringList values;
    for (const QVariantList &row : rows.value().rows())
        values << row.value(0).toString();
    return values;
}

Status openSqlite(const Connection &source, ReadGuard &guard)
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnectionName);
    database.setDatabaseName(Sql::fileUri(source.path(), "ro"));
    database.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!database.open())
        return SqlError{-1, database.lastError().text(), {}};
    guard.files.insert(QStringLiteral("main"));
    // The file attached to the source is attached here too (for the main file: the indicator
    // file's sites, crews and look-ups), under the same name.
    if (!source.attachPath().isEmpty()) {
        const QString alias = source.file() == DbFile::Main ? QStringLiteral("indicator")
                                                            : QStringLiteral("maindata");
        auto attached = Sql::execute(database,
                                     QStringLiteral("ATTACH DATABASE ? AS ") + alias,
                                     {Sql::fileUri(source.attachPath(), "ro")});
        if (!attached)
            return attached.error();
        guard.files.insert(alias);
    }
    for (const QString &file : std::as_const(guard.files)) {
        const auto tables =
            firstColumn(database,
                        QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' "
                                       "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")
                            .arg(file));
        if (!tables)
            return tables.error();
        for (const QString &table : tables.value())
            guard.tables.insert(table.toLower());
    }
    return success();
}

// tblUser as the query sees it: a temporary view of every column but the password, found
// first by name (SQLite looks in temp before the files).
Status hidePasswords(const QSqlDatabase &db, const ReadGuard &guard)
{
    for (const QString &file : guard.files) {
        const auto userColumns = firstColumn(
            db, QStringLiteral("SELECT name FROM pragma_table_info('tblUser', '%1')").arg(file));
        if (!userColumns)
            return userColumns.error();
        QStringList columns;
        for (const QString &c : userColumns.value())
            if (c.compare(QLatin1String("Password"), Qt::CaseInsensitive) != 0)
                columns << quoted(c);
        if (columns.isEmpty())
            continue;
        auto made =
            Sql::execute(db,
                         QStringLiteral("CREATE TEMP VIEW tblUser AS SELECT %1 FROM %2.tblUser")
                             .arg(columns.join(QStringLiteral(", ")), file));
        if (!made)
            return made.error();
    }
    return success();
}

// One statement, nothing after it but blanks, giving rows, read-only by SQLite's own judgement,
// and allowed by the guard.
Status checkSqlite(const QSqlDatabase &db, const QString &sql, const ReadGuard &guard)
{
    const auto shape = Sql::inspectStatement(db, sql);
    if (!shape) {
        if (!guard.refusal.isEmpty())
            return refused(guard.refusal, sql);
        return shape.error();
    }
    if (shape.value().empty)
        return refused(QStringLiteral("it holds no statement."), sql);
    if (shape.value().more)
        return refused(QStringLiteral("it holds more than one statement."), sql);
    if (!shape.value().givesRows || !shape.value().readOnly)
        return refused(QStringLiteral("it is not a query that only reads."), sql);
    return success();
}

// --- PostgreSQL ------------------------------------------------------------------------------

// The server's bytes on their way to libpq while a run reads its rows. libpq reads a whole row
// before it hands it over, whatever one value holds, so what the server sends is counted here,
// before libpq takes it: the relay stands in libpq's place at its socket (the socket's number
// now names one end of a socket pair, whose other end this relay writes) and puts the server's
// socket back when it goes. libpq writes nothing while it reads rows, and its cancel request
// goes through a connection of its own.
class ServerBytes
{
public:
    explicit ServerBytes(PGconn *conn)
        : m_libpq(PQsocket(conn))
    {
        int pair[2];
        if (m_libpq < 0 ||
            socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair)) {
            m_failure = errno;
            return;
        }
        m_server = fcntl(m_libpq, F_DUPFD_CLOEXEC, 0);
        if (m_server < 0 || dup3(pair[0], m_libpq, O_CLOEXEC) < 0) {
            m_failure = errno;
            if (m_server >= 0)
                close(m_server);
            m_server = -1;
            close(pair[1]);
        } else {
            m_relay = pair[1];
        }
        close(pair[0]);
    }
    ~ServerBytes()
    {
        if (m_server < 0)
            return;
        dup3(m_server, m_libpq, O_CLOEXEC);
        close(m_server);
        close(m_relay);
    }
    ServerBytes(const ServerBytes &) = delete;
    ServerBytes &operator=(const ServerBytes &) = delete;

    bool inPlace() const { return m_server >= 0; }
    // Why the relay could not take libpq's place.
    QString failure() const { return QString::fromLocal8Bit(std::strerror(m_failure)); }
    qint64 count() const { return m_count; }

    // Waits at most `ms` for the server (not at all while libpq has bytes to read) and passes
    // what it sent on to libpq; the server's end of the connection reaches libpq as an end too.
    void pass(int ms)
    {
        if (m_pending.isEmpty() && !m_ended) {
            int unread = 0;
            pollfd wait{m_server, POLLIN, 0};
            if (ioctl(m_libpq, FIONREAD, &unread) == 0 && unread > 0)
                ms = 0;
            if (poll(&wait, 1, ms) > 0)
                receive();
        }
        if (!m_pending.isEmpty()) {
            const ssize_t sent =
                send(m_relay, m_pending.constData(), size_t(m_pending.size()), MSG_NOSIGNAL);
            if (sent > 0)
                m_pending.remove(0, sent);
        }
    }

private:
    void receive()
    {
        char buffer[65536];
        const ssize_t got = recv(m_server, buffer, sizeof buffer, 0);
        if (got > 0) {
            m_pending.append(buffer, got);
            m_count += got;
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            m_ended = true;
            shutdown(m_relay, SHUT_WR);
        }
    }

    int m_libpq;
    int m_server = -1;
    int m_relay = -1;
    QByteArray m_pending; // received, not yet taken by libpq
    qint64 m_count = 0;
    bool m_ended = false;
    int m_failure = 0;
};

// libpq alone: it prepares exactly one statement (QtSql's prepare sends the text as a command,
// which would run a second statement), runs it in a read-only transaction as the report role
// and reads the rows one by one, so the bounds hold while they arrive.
class ServerRun
{
public:
    ServerRun(PGconn *conn, QString sql, RunBounds &bounds, const ReadOnlyQueryLimits &limits)
        : m_conn(conn)
        , m_sql(std::move(sql))
        , m_bounds(bounds)
        , m_limits(limits)
    {
    }
    ~ServerRun()
    {
        // A run left in the middle of its rows is not ended here: its connection is closed,
        // which rolls the transaction back.
        if (m_begun && !m_leftMidway)
            PQclear(PQexec(m_conn, "ROLLBACK"));
    }
    ServerRun(const ServerRun &) = delete;
    ServerRun &operator=(const ServerRun &) = delete;

    Result<RowSet> run()
    {
        if (Status s = command("BEGIN TRANSACTION READ ONLY"); !s)
            return s.error();
        m_begun = true;
        if (Status s = becomeReportRole(); !s)
            return s.error();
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
        if (!PQsendQueryPrepared(m_conn, "stored_query", 0, nullptr, nullptr, nullptr, 0))
            return SqlError{-1, QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(), m_sql};
        PQsetSingleRowMode(m_conn);
        return readRows();
    }

private:
    // The transaction's role, search path (the view of tblUser first) and time bound. A role
    // that is missing, that this login may not take, or that could take another role back
    // with set_config means the server's set-up is not complete: nothing runs then.
    Status becomeReportRole()
    {
        PGresult *r = PQexec(m_conn, "SELECT current_schema(), current_user");
        const bool ok =
            PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && !PQgetisnull(r, 0, 0);
        const QByteArray schema = ok ? QByteArray(PQgetvalue(r, 0, 0)) : QByteArray();
        const QString user = ok ? QString::fromUtf8(PQgetvalue(r, 0, 1)) : QString();
        PQclear(r);
        if (!ok)
            return SqlError{-1, QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(), m_sql};
        // One server process runs the query: the bound of temporary files holds per process.
        const QByteArray settings =
            QStringLiteral("SET LOCAL statement_timeout = %1; SET LOCAL search_path = %2, %3; "
                           "SET LOCAL max_parallel_workers_per_gather = 0")
                .arg(m_limits.timeMs)
                .arg(identifier(roleName().toUtf8()), identifier(schema))
                .toUtf8();
        if (Status s = command(settings.constData()); !s)
            return s;
        if (!boundTemporaryFiles())
            return setUpIncomplete(user);
        if (!command(QByteArray("SET LOCAL ROLE ") + identifier(roleName().toUtf8())))
            return setUpIncomplete(user);
        PGresult *check = PQexec(m_conn,
                                 "SELECT has_function_privilege("
                                 "'pg_catalog.set_config(text, text, boolean)', 'EXECUTE')");
        const bool mayChangeRole = PQresultStatus(check) != PGRES_TUPLES_OK ||
                                   PQntuples(check) != 1 ||
                                   QByteArray(PQgetvalue(check, 0, 0)) != "f";
        PQclear(check);
        if (mayChangeRole)
            return setUpIncomplete(user);
        return success();
    }

    // Holds the query's temporary files to their bound: a bound of the login's sessions at or
    // below it stays (the server's administrator may have set one), else the transaction sets
    // it, which the administrator's set-up lets the login role do.
    bool boundTemporaryFiles()
    {
        const qint64 bound = temporaryKilobytes(m_limits);
        PGresult *r =
            PQexec(m_conn, "SELECT setting FROM pg_settings WHERE name = 'temp_file_limit'");
        const qint64 inForce = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1
                                   ? QByteArray(PQgetvalue(r, 0, 0)).toLongLong()
                                   : -1;
        PQclear(r);
        if (inForce >= 0 && inForce <= bound) {
            m_limits.temporaryBytes = inForce * 1024; // what a stopped query is told
            return true;
        }
        if (!command("SAVEPOINT hl_temporary_files"))
            return false;
        const bool set =
            command(QByteArray("SET LOCAL temp_file_limit = ") + QByteArray::number(bound)).ok();
        if (!set)
            (void)command("ROLLBACK TO SAVEPOINT hl_temporary_files");
        return command("RELEASE SAVEPOINT hl_temporary_files").ok() && set;
    }

    SqlError setUpIncomplete(const QString &user) const
    {
        return SqlError{
            kReadOnlyQueryRefused,
            QStringLiteral("Stored queries cannot run on this server yet: they run as the role %1, "
                           "which the server's administrator sets up once (%2) before "
                           "harvenlode-setup is run again.")
                .arg(roleName(), serverRolesSetUpStatements(user)),
            m_sql};
    }

    QByteArray identifier(const QByteArray &name) const
    {
        char *escaped = PQescapeIdentifier(m_conn, name.constData(), size_t(name.size()));
        const QByteArray result(escaped ? escaped : "\"\"");
        PQfreemem(escaped);
        return result;
    }

    // Rows until the last one, the user's Cancel or a bound. At a bound (or Cancel) the run
    // reads nothing more, not even the rest of a row under way: the server is asked to cancel
    // the statement, and the connection is left to be closed.
    Result<RowSet> readRows()
    {
        ServerBytes bytes(m_conn);
        if (!bytes.inPlace())
            return SqlError{
                -1,
                QStringLiteral("The stored query could not be read: %1").arg(bytes.failure()),
                m_sql};
        QStringList columns;
        QList<QVariantList> rows;
        std::optional<SqlError> failure;
        for (;;) {
            while (PQisBusy(m_conn)) {
                bytes.pass(50);
                if (!m_bounds.received(bytes.count()) || !m_bounds.keepGoing())
                    return leaveMidway();
                if (!PQconsumeInput(m_conn))
                    break;
            }
            PGresult *result = PQgetResult(m_conn);
            if (!result)
                break;
            const ExecStatusType status = PQresultStatus(result);
            const bool row = status == PGRES_SINGLE_TUPLE;
            if (row || status == PGRES_TUPLES_OK) {
                if (columns.isEmpty())
                    columns = columnsOf(result);
                if (row)
                    rows << rowOf(result);
            } else if (!failure) {
                failure = errorOf(result);
            }
            PQclear(result);
            if (row && !m_bounds.take(rows.last()))
                return leaveMidway();
        }
        if (failure)
            return *failure;
        return RowSet(columns, rows);
    }

    SqlError leaveMidway()
    {
        if (PGcancel *cancel = PQgetCancel(m_conn)) {
            char why[256];
            PQcancel(cancel, why, int(sizeof why));
            PQfreeCancel(cancel);
        }
        m_leftMidway = true;
        return m_bounds.error(m_sql);
    }

    // The server refuses a second statement when it prepares, a write when it runs in the
    // read-only transaction, and what the role may not read or call: each is told as a
    // refusal; the statement time-out as the time bound.
    SqlError errorOf(const PGresult *result) const
    {
        const QString state = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        const QString text = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        if (state == QLatin1String("25006"))
            return refused(QStringLiteral("it is not a query that only reads."), m_sql);
        if (state == QLatin1String("42601") && text.contains(QLatin1String("multiple commands")))
            return refused(QStringLiteral("it holds more than one statement."), m_sql);
        if (state == QLatin1String("42501"))
            return refused(
                QStringLiteral("it reads or calls what a report may not (%1).")
                    .arg(QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY))),
                m_sql);
        if (state == QLatin1String("57014"))
            return stopError(ReadOnlyQuery::Stop::Time, m_limits, m_sql);
        if (state == QLatin1String("53400") && text.contains(QLatin1String("temp_file_limit")))
            return stopError(ReadOnlyQuery::Stop::TemporaryFiles, m_limits, m_sql);
        return SqlError{-1, text, m_sql};
    }

    Status command(const char *text)
    {
        PGresult *r = PQexec(m_conn, text);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const QString error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
        if (!ok)
            return SqlError{-1, error, QString::fromUtf8(text)};
        return success();
    }
    Status command(const QByteArray &text) { return command(text.constData()); }

    QStringList columnsOf(const PGresult *result) const
    {
        QStringList columns;
        for (int c = 0; c < PQnfields(result); ++c)
            columns << Sql::spelledColumnName(QString::fromUtf8(PQfname(result, c)), m_sql);
        return columns;
    }

    // Values as the program reads them elsewhere: whole numbers, decimals, else text; NULL as
    // an invalid value.
    static QVariant valueOf(const PGresult *result, int column)
    {
        if (PQgetisnull(result, 0, column))
            return QVariant();
        const QString text = QString::fromUtf8(PQgetvalue(result, 0, column));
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

    static QVariantList rowOf(const PGresult *result)
    {
        QVariantList row;
        row.reserve(PQnfields(result));
        for (int c = 0; c < PQnfields(result); ++c)
            row << valueOf(result, c);
        return row;
    }

    PGconn *m_conn;
    QString m_sql;
    RunBounds &m_bounds;
    ReadOnlyQueryLimits m_limits;
    bool m_begun = false;
    bool m_leftMidway = false; // stopped amid what the server sends: the connection is spoilt
};

} // namespace

void setReadOnlyQueryLimits(const ReadOnlyQueryLimits &l)
{
    limits() = l;
}

ReadOnlyQueryLimits readOnlyQueryLimits()
{
    return limits();
}

ReadOnlyQuery::ReadOnlyQuery(const Connection &source, QString sql)
    : m_source(source)
    , m_sql(std::move(sql))
    , m_limits(limits())
{
}

Result<RowSet> ReadOnlyQuery::run()
{
    if (m_sql.trimmed().isEmpty())
        return refused(QStringLiteral("it holds no statement."), m_sql);
    return m_source.engine() == Engine::PostgreSQL ? runServer() : runSqlite();
}

Result<RowSet> ReadOnlyQuery::runSqlite()
{
    ReadGuard guard; // outlives the connection it guards
    OwnConnection own;
    if (Status s = openSqlite(m_source, guard); !s)
        return s.error();
    if (Status s = hidePasswords(own.db(), guard); !s)
        return s.error();
    sqlite3 *handle = Sql::nativeHandle(own.db());
    sqlite3_limit(handle,
                  SQLITE_LIMIT_LENGTH,
                  int(qMin<qint64>(m_limits.bytes, std::numeric_limits<int>::max())));
    sqlite3_set_authorizer(handle, authorizeRead, &guard);
    if (Status s = checkSqlite(own.db(), m_sql, guard); !s)
        return s.error();
    RunBounds bounds(m_limits, m_cancelled);
    sqlite3_progress_handler(handle, 1000, sqliteProgress, &bounds);
    QList<QVariantList> rows;
    auto columns = Sql::selectEach(own.db(), m_sql, {}, [&](QVariantList &&row) {
        const bool more = bounds.take(row);
        rows << std::move(row);
        return more;
    });
    sqlite3_progress_handler(handle, 0, nullptr, nullptr);
    if (columns && bounds.stop() == Stop::None)
        return RowSet(columns.value(), rows);
    if (!columns && sqlite3_errcode(handle) == SQLITE_TOOBIG)
        bounds.stopAtSize();
    if (bounds.stop() != Stop::None)
        return bounds.error(m_sql);
    return columns.error();
}

Result<RowSet> ReadOnlyQuery::runServer()
{
    OwnConnection own;
    if (Status s = Sql::openServer(kConnectionName, m_source.server()); !s)
        return s.error();
    RunBounds bounds(m_limits, m_cancelled);
    return ServerRun(Sql::serverHandle(own.db()), m_sql, bounds, m_limits).run();
}

Result<RowSet> selectReadOnly(const Connection &source, const QString &sql)
{
    return ReadOnlyQuery(source, sql).run();
}

bool isStoredQueryStop(const SqlError &error)
{
    return error.number == kReadOnlyQueryRefused || error.number == kReadOnlyQueryStopped ||
           error.number == kReadOnlyQueryCancelled;
}
