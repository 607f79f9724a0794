#include "core/readonlyquery.h"

#include "core/privateconnection.h"
#include "core/serverroles.h"
#include "core/transaction.h"
#include "core/worktick.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSqlError>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libpq-fe.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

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

    // Counts a row read into `rows`; false once the rows or their memory go past their bound.
    // The waits for the engine tick the busy window, so a row need not.
    bool take(const PackedRows &rows)
    {
        m_bytes = rows.heldBytes();
        if (++m_rows > m_limits.rows)
            m_stop = ReadOnlyQuery::Stop::Rows;
        else if (m_bytes > m_limits.bytes)
            m_stop = ReadOnlyQuery::Stop::Memory;
        return m_stop == ReadOnlyQuery::Stop::None;
    }

    // Whether `bytes` more memory fit into the bound besides the rows read; the run is to stop
    // once they do not.
    bool fits(qint64 bytes)
    {
        if (m_stop == ReadOnlyQuery::Stop::None && m_bytes + bytes > m_limits.bytes)
            m_stop = ReadOnlyQuery::Stop::Memory;
        return m_stop == ReadOnlyQuery::Stop::None;
    }

    // The memory the bound leaves besides the rows read.
    qint64 room() const { return qMax<qint64>(0, m_limits.bytes - m_bytes); }

    void stopAtSize() { m_stop = ReadOnlyQuery::Stop::Memory; }
    ReadOnlyQuery::Stop stop() const { return m_stop; }

    SqlError error(const QString &sql) const { return stopError(m_stop, m_limits, sql); }

private:
    ReadOnlyQueryLimits m_limits;
    const std::atomic<bool> &m_cancelled;
    QElapsedTimer m_clock;
    qint64 m_rows = 0;
    qint64 m_bytes = 0;
    ReadOnlyQuery::Stop m_stop = ReadOnlyQuery::Stop::None;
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

// What a byte of a value comes to in memory before its row is counted: SQLite's value, and its
// text at two bytes a character.
constexpr qint64 kSqliteCopies = 3;

// Holds every value SQLite makes from now on to what the memory bound leaves for it: a longer
// one fails (SQLITE_TOOBIG), and the run stops at the bound.
void boundValues(sqlite3 *handle, const RunBounds &bounds)
{
    sqlite3_limit(handle,
                  SQLITE_LIMIT_LENGTH,
                  int(qMin<qint64>(qMax<qint64>(1, bounds.room() / kSqliteCopies),
                                   std::numeric_limits<int>::max())));
}

int sqliteProgress(void *bounds)
{
    return static_cast<RunBounds *>(bounds)->keepGoing() ? 0 : 1;
}

Status openSqlite(QSqlDatabase database, const Connection &source, ReadGuard &guard)
{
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
        const auto tables = Sql::firstColumn(
            database,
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
        const auto userColumns = Sql::firstColumn(
            db, QStringLiteral("SELECT name FROM pragma_table_info('tblUser', '%1')").arg(file));
        if (!userColumns)
            return userColumns.error();
        QStringList columns;
        for (const QString &c : userColumns.value())
            if (c.compare(QLatin1String("Password"), Qt::CaseInsensitive) != 0)
                columns << Sql::quotedIdentifier(c);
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

// What a byte of a row on its way comes to in memory before the row is counted: libpq's input
// buffer holds it, libpq copies it into the row's result, and a long text becomes two bytes a
// character in the rows (a short one is kept as its UTF-8 bytes).
constexpr qint64 kServerCopies = 4;
// The longest wait for the server before the busy window ticks again (ms).
constexpr int kTickMs = 50;
// How long the connection may take to be made, as for the program's own connections (ms).
constexpr int kConnectMs = 10000;

using ServerResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

// The server's bytes on their way to libpq while a stored query runs, counted before libpq takes
// them: libpq reads a whole row before it hands it over, whatever one value holds, so the memory
// bound can hold within a row only here.
//
// What the relay takes for granted of libpq (tested over a Unix socket and over TLS, with a
// server that ends the session midway, counting the process's descriptors):
// - once its connection is made, libpq reads and writes it only through the descriptor number
//   PQsocket() gives, with recv() and send() (its TLS layer included), and keeps that number for
//   the connection's life: it never reconnects by itself (the run never calls PQreset);
// - when the connection is lost, libpq closes that number itself.
// So the relay takes the number once, as soon as the connection is made: the server's socket
// moves to a descriptor of the relay's own, and the number comes to name one end of a socket
// pair whose other end the relay holds. The relay passes the bytes both ways and never gives the
// number back (the run's connection is closed with the run, and libpq closes its end whenever it
// does so): it closes only the two descriptors it made, so a number libpq let go of, which
// another thread may have opened a file under meanwhile, is never touched.
class ServerBytes
{
public:
    explicit ServerBytes(int libpq)
    {
        int pair[2];
        if (libpq < 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair)) {
            m_failure = errno;
            return;
        }
        // The server's socket keeps libpq's non-blocking mode (it is the same open socket).
        m_server = fcntl(libpq, F_DUPFD_CLOEXEC, 0);
        if (m_server < 0 || dup3(pair[0], libpq, O_CLOEXEC) < 0) {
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
        if (m_relay < 0)
            return;
        close(m_server);
        close(m_relay);
    }
    ServerBytes(const ServerBytes &) = delete;
    ServerBytes &operator=(const ServerBytes &) = delete;

    bool inPlace() const { return m_relay >= 0; }
    // Why the relay could not take libpq's place.
    QString failure() const { return QString::fromLocal8Bit(std::strerror(m_failure)); }

    // What the server has sent since mark().
    qint64 arriving() const { return m_received - m_marked; }
    void mark() { m_marked = m_received; }

    // Waits at most `ms` for either side and passes on what it can: the server's bytes a chunk at
    // a time, the next taken only once libpq has the one before. An end of one side reaches the
    // other once what it sent is through.
    void pass(int ms)
    {
        const bool fromServer = m_toLibpq.isEmpty() && !m_serverEnded;
        const bool fromLibpq = m_toServer.isEmpty() && !m_libpqEnded;
        pollfd sides[2] = {
            {m_server, short((fromServer ? POLLIN : 0) | (m_toServer.isEmpty() ? 0 : POLLOUT)), 0},
            {m_relay, short((fromLibpq ? POLLIN : 0) | (m_toLibpq.isEmpty() ? 0 : POLLOUT)), 0}};
        if (poll(sides, 2, ms) <= 0)
            return;
        if (fromServer && readable(sides[0]))
            m_received += receive(m_server, m_toLibpq, m_serverEnded);
        if (fromLibpq && readable(sides[1]))
            receive(m_relay, m_toServer, m_libpqEnded);
        deliver(m_relay, m_toLibpq, m_serverEnded);
        deliver(m_server, m_toServer, m_libpqEnded);
    }

    // Passes on, without waiting, what libpq wrote before it closed its end (its Terminate
    // message, so that the server knows the session ended as it should), and ends the
    // server's side.
    void passLast()
    {
        if (!inPlace())
            return;
        while (!m_libpqEnded && receive(m_relay, m_toServer, m_libpqEnded) > 0) {
        }
        deliver(m_server, m_toServer, true);
    }

private:
    static bool readable(const pollfd &side) { return side.revents & (POLLIN | POLLHUP | POLLERR); }

    // Takes what `from` has ready; an end (or a broken socket) sets `ended`.
    static qint64 receive(int from, QByteArray &into, bool &ended)
    {
        char chunk[65536];
        const ssize_t got = recv(from, chunk, sizeof chunk, 0);
        if (got > 0) {
            into.append(chunk, got);
            return got;
        }
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            ended = true;
        return 0;
    }

    // Passes on what it can of `pending`; once the sending side has ended and all is through,
    // `to` learns of the end. What cannot reach a side that went is dropped.
    static void deliver(int to, QByteArray &pending, bool sendingEnded)
    {
        if (!pending.isEmpty()) {
            const ssize_t sent =
                send(to, pending.constData(), size_t(pending.size()), MSG_NOSIGNAL);
            if (sent > 0)
                pending.remove(0, sent);
            else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                pending.clear();
        }
        if (sendingEnded && pending.isEmpty())
            shutdown(to, SHUT_WR);
    }

    int m_server = -1;
    int m_relay = -1;
    QByteArray m_toLibpq;  // from the server, not yet taken by libpq
    QByteArray m_toServer; // from libpq, not yet taken by the server
    bool m_serverEnded = false;
    bool m_libpqEnded = false;
    qint64 m_received = 0;
    qint64 m_marked = 0;
    int m_failure = 0;
};

// One run on the server, through libpq alone and never waiting for the server longer than a tick
// of the busy window: the connection is made without blocking, every byte of the session passes
// the relay, and every answer is awaited in ticks that stop at the run's bounds or its Cancel.
// The run prepares exactly one statement (QtSql's preparation sends the text as a command,
// which would run a second statement), runs it in a read-only transaction as the report role
// and reads the rows one by one, so the bounds hold while they arrive. A run the server answered
// to the end rolls its transaction back and says goodbye (libpq's Terminate) before the
// connection closes. One stopped at a bound or on Cancel leaves the server without waiting for
// it: its connection is closed, which ends the transaction; a query still running on the server
// ends when it next sends, within a second where the server checks for a closed client
// (PostgreSQL 14 and later), else at the time bound.
class ServerRun
{
public:
    ServerRun(DatabaseSettings server,
              QString sql,
              RunBounds &bounds,
              const ReadOnlyQueryLimits &limits)
        : m_server(std::move(server))
        , m_sql(std::move(sql))
        , m_bounds(bounds)
        , m_limits(limits)
    {
    }
    ~ServerRun()
    {
        PQfinish(m_conn);
        if (m_relay)
            m_relay->passLast();
    }
    ServerRun(const ServerRun &) = delete;
    ServerRun &operator=(const ServerRun &) = delete;

    Result<PackedRows> run()
    {
        if (Status s = connect(); !s)
            return s.error();
        m_relay.emplace(PQsocket(m_conn));
        if (!m_relay->inPlace())
            return SqlError{
                -1,
                QStringLiteral("The stored query could not be read: %1").arg(m_relay->failure()),
                m_sql};
        PQsetnonblocking(m_conn, 1);
        // A run the server answered to the end (with rows or a failure) rolls its transaction
        // back; a run stopped at a bound or on Cancel leaves it to the closed connection.
        const SessionReadScope transaction(
            [this](const QByteArray &text) { return command(text); },
            "SET lock_timeout = 5000; SET client_min_messages = warning; SET datestyle = ISO",
            [this] { return m_bounds.stop() == ReadOnlyQuery::Stop::None; });
        if (const Status &begun = transaction.begun(); !begun)
            return begun.error();
        return runInTransaction();
    }

private:
    Result<PackedRows> runInTransaction()
    {
        if (Status s = becomeReportRole(); !s)
            return s.error();
        const QByteArray text = m_sql.toUtf8();
        if (!PQsendPrepare(m_conn, "stored_query", text.constData(), 0, nullptr))
            return sendFailure();
        if (auto prepared = answer(); !prepared)
            return prepared.error();
        if (!PQsendDescribePrepared(m_conn, "stored_query"))
            return sendFailure();
        auto described = answer();
        if (!described)
            return described.error();
        if (PQnfields(described.value().get()) == 0)
            return refused(QStringLiteral("it is not a query that only reads."), m_sql);
        if (!PQsendQueryPrepared(m_conn, "stored_query", 0, nullptr, nullptr, nullptr, 0))
            return sendFailure();
        PQsetSingleRowMode(m_conn);
        return readRows();
    }

    // Makes the connection, ticking while the server answers; a server that does not within
    // kConnectMs is not reached.
    Status connect()
    {
        QList<QByteArray> keys{
            "host", "port", "dbname", "user", "application_name", "client_encoding"};
        QList<QByteArray> values{m_server.host.toUtf8(),
                                 QByteArray::number(m_server.port),
                                 m_server.database.toUtf8(),
                                 m_server.user.toUtf8(),
                                 "Harvenlode",
                                 "UTF8"};
        // Without a password libpq reads the user's ~/.pgpass.
        if (!m_server.password.isEmpty()) {
            keys << "password";
            values << m_server.password.toUtf8();
        }
        if (!m_server.sslMode.isEmpty()) {
            keys << "sslmode";
            values << m_server.sslMode.toUtf8();
        }
        std::vector<const char *> keywords;
        std::vector<const char *> settings;
        for (int i = 0; i < keys.size(); ++i) {
            keywords.push_back(keys.at(i).constData());
            settings.push_back(values.at(i).constData());
        }
        keywords.push_back(nullptr);
        settings.push_back(nullptr);
        m_conn = PQconnectStartParams(keywords.data(), settings.data(), 0);
        QElapsedTimer clock;
        clock.start();
        PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
        while (polling != PGRES_POLLING_OK) {
            if (polling == PGRES_POLLING_FAILED || PQstatus(m_conn) == CONNECTION_BAD ||
                clock.elapsed() > kConnectMs)
                return unreachable();
            if (!m_bounds.keepGoing())
                return m_bounds.error(m_sql);
            pollfd wait{
                PQsocket(m_conn), short(polling == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
            if (poll(&wait, 1, kTickMs) > 0)
                polling = PQconnectPoll(m_conn);
        }
        return success();
    }

    SqlError unreachable() const
    {
        const QString why = m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()
                                   : QStringLiteral("out of memory");
        return SqlError{
            -1,
            QStringLiteral("The PostgreSQL database %1 could not be reached: %2")
                .arg(m_server.describe(), why.isEmpty() ? QStringLiteral("no answer") : why),
            m_sql};
    }

    SqlError sendFailure() const
    {
        return SqlError{-1, QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(), m_sql};
    }

    // The transaction's role, search path (the view of tblUser first) and time bound. A role
    // that is missing, that this login may not take, or that could take another role back
    // with set_config means the server's set-up is not complete: nothing runs then.
    Status becomeReportRole()
    {
        auto me = query("SELECT current_schema(), current_user");
        if (!me)
            return me.error();
        const PGresult *r = me.value().get();
        if (PQntuples(r) != 1 || PQgetisnull(r, 0, 0))
            return SqlError{-1, QStringLiteral("The server names no schema of the login."), m_sql};
        const QByteArray schema(PQgetvalue(r, 0, 0));
        const QString user = QString::fromUtf8(PQgetvalue(r, 0, 1));
        // One server process runs the query: the bound of temporary files holds per process.
        // Where the server can, it also looks for a closed client while the query runs.
        QString settings =
            QStringLiteral("SET LOCAL statement_timeout = %1; SET LOCAL search_path = %2, %3; "
                           "SET LOCAL max_parallel_workers_per_gather = 0")
                .arg(m_limits.timeMs)
                .arg(identifier(roleName().toUtf8()), identifier(schema));
        if (PQserverVersion(m_conn) >= 140000)
            settings += QStringLiteral("; SET LOCAL client_connection_check_interval = 1000");
        if (Status s = command(settings.toUtf8()); !s)
            return s;
        if (!boundTemporaryFiles())
            return setUpIncomplete(user);
        if (!command(QByteArray("SET LOCAL ROLE ") + identifier(roleName().toUtf8())))
            return setUpIncomplete(user);
        auto check = query("SELECT has_function_privilege("
                           "'pg_catalog.set_config(text, text, boolean)', 'EXECUTE')");
        if (!check || PQntuples(check.value().get()) != 1 ||
            QByteArray(PQgetvalue(check.value().get(), 0, 0)) != "f")
            return setUpIncomplete(user);
        return success();
    }

    // Holds the query's temporary files to their bound: a bound of the login's sessions at or
    // below it stays (the server's administrator may have set one), else the transaction sets
    // it, which the administrator's set-up lets the login role do.
    bool boundTemporaryFiles()
    {
        const qint64 bound = temporaryKilobytes(m_limits);
        auto setting = query("SELECT setting FROM pg_settings WHERE name = 'temp_file_limit'");
        const qint64 inForce =
            setting && PQntuples(setting.value().get()) == 1
                ? QByteArray(PQgetvalue(setting.value().get(), 0, 0)).toLongLong()
                : -1;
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

    // Waits, ticking, until libpq holds the next whole answer to what was sent (in single-row
    // mode: the next row) or has found the connection lost; false once the run is to stop at a
    // bound or on Cancel, counting what is on its way as the memory it comes to.
    bool awaitAnswer()
    {
        for (;;) {
            // libpq moves what it holds unread to the front of its buffer at every read, so it
            // reads only when what it holds does not make the answer.
            const int unsent = PQflush(m_conn);
            if (unsent < 0 || (unsent == 0 && !PQisBusy(m_conn)))
                return true;
            if (!PQconsumeInput(m_conn) || (unsent == 0 && !PQisBusy(m_conn)))
                return true;
            if (!m_bounds.keepGoing() || !m_bounds.fits(kServerCopies * m_relay->arriving()))
                return false;
            m_relay->pass(kTickMs);
        }
    }

    // The answer to what was sent: its last result, or its first failure.
    Result<ServerResult> answer()
    {
        ServerResult last(nullptr, PQclear);
        std::optional<SqlError> failure;
        for (;;) {
            if (!awaitAnswer())
                return m_bounds.error(m_sql);
            ServerResult result(PQgetResult(m_conn), PQclear);
            if (!result)
                break;
            const ExecStatusType status = PQresultStatus(result.get());
            if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
                last = std::move(result);
            else if (!failure)
                failure = errorOf(result.get());
        }
        if (failure)
            return *failure;
        if (!last)
            return sendFailure();
        return last;
    }

    Result<ServerResult> query(const char *text)
    {
        if (!PQsendQuery(m_conn, text))
            return sendFailure();
        return answer();
    }

    Status command(const char *text)
    {
        auto done = query(text);
        if (!done)
            return done.error();
        return success();
    }
    Status command(const QByteArray &text) { return command(text.constData()); }

    // Rows until the last one, the user's Cancel or a bound. At a bound (or Cancel) the run
    // reads nothing more, not even the rest of a row under way.
    Result<PackedRows> readRows()
    {
        PackedRows rows;
        bool named = false;
        std::optional<SqlError> failure;
        m_relay->mark();
        for (;;) {
            if (!awaitAnswer())
                return m_bounds.error(m_sql);
            ServerResult result(PQgetResult(m_conn), PQclear);
            if (!result)
                break;
            const ExecStatusType status = PQresultStatus(result.get());
            const bool row = status == PGRES_SINGLE_TUPLE;
            if (row || status == PGRES_TUPLES_OK) {
                if (!named) {
                    rows.setColumns(columnsOf(result.get()));
                    named = true;
                }
                if (row)
                    appendRow(rows, result.get());
            } else if (!failure) {
                failure = errorOf(result.get());
            }
            result.reset();
            if (row) {
                m_relay->mark();
                if (!m_bounds.take(rows))
                    return m_bounds.error(m_sql);
            }
        }
        if (failure)
            return *failure;
        return rows;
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

    QStringList columnsOf(const PGresult *result) const
    {
        QStringList columns;
        for (int c = 0; c < PQnfields(result); ++c)
            columns << Sql::spelledColumnName(QString::fromUtf8(PQfname(result, c)), m_sql);
        return columns;
    }

    // A row's values as the program reads them elsewhere: whole numbers, decimals, else text
    // (its UTF-8 bytes as the server sent them); NULL as an invalid value.
    static void appendRow(PackedRows &rows, const PGresult *result)
    {
        for (int c = 0; c < PQnfields(result); ++c) {
            if (PQgetisnull(result, 0, c)) {
                rows.appendNull();
                continue;
            }
            const char *text = PQgetvalue(result, 0, c);
            const int size = PQgetlength(result, 0, c);
            const QByteArray value = QByteArray::fromRawData(text, size);
            switch (PQftype(result, c)) {
            case 16: // bool
                rows.appendInteger(value == "t" ? 1 : 0);
                break;
            case 20: // int8
            case 21: // int2
            case 23: // int4
                rows.appendInteger(value.toLongLong());
                break;
            case 700:  // float4
            case 701:  // float8
            case 1700: // numeric
                rows.appendReal(value.toDouble());
                break;
            default:
                rows.appendText(text, size);
                break;
            }
        }
    }

    DatabaseSettings m_server;
    QString m_sql;
    RunBounds &m_bounds;
    ReadOnlyQueryLimits m_limits;
    PGconn *m_conn = nullptr;
    std::optional<ServerBytes> m_relay; // once the connection is made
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

Result<PackedRows> ReadOnlyQuery::run()
{
    if (m_sql.trimmed().isEmpty())
        return refused(QStringLiteral("it holds no statement."), m_sql);
    return m_source.engine() == Engine::PostgreSQL ? runServer() : runSqlite();
}

Result<PackedRows> ReadOnlyQuery::runSqlite()
{
    ReadGuard guard; // outlives the connection it guards
    // The run's connection, removed when the run ends.
    const PrivateConnection own(QStringLiteral("QSQLITE"), kConnectionName);
    if (Status s = openSqlite(own.db(), m_source, guard); !s)
        return s.error();
    if (Status s = hidePasswords(own.db(), guard); !s)
        return s.error();
    sqlite3 *handle = Sql::nativeHandle(own.db());
    RunBounds bounds(m_limits, m_cancelled);
    boundValues(handle, bounds);
    sqlite3_set_authorizer(handle, authorizeRead, &guard);
    if (Status s = checkSqlite(own.db(), m_sql, guard); !s)
        return s.error();
    sqlite3_progress_handler(handle, 1000, sqliteProgress, &bounds);
    // The columns are named once the statement has run.
    PackedRows rows;
    auto columns = Sql::selectEach(own.db(), m_sql, {}, [&](QVariantList &&row) {
        if (rows.isEmpty())
            rows.setColumns(QStringList(row.size()));
        for (const QVariant &value : row)
            rows.appendValue(value);
        const bool more = bounds.take(rows);
        boundValues(handle, bounds);
        return more;
    });
    sqlite3_progress_handler(handle, 0, nullptr, nullptr);
    if (columns && bounds.stop() == Stop::None) {
        if (rows.isEmpty())
            rows.setColumns(columns.value());
        else
            rows.renameColumns(columns.value());
        return rows;
    }
    if (!columns && sqlite3_errcode(handle) == SQLITE_TOOBIG)
        bounds.stopAtSize();
    if (bounds.stop() != Stop::None)
        return bounds.error(m_sql);
    return columns.error();
}

Result<PackedRows> ReadOnlyQuery::runServer()
{
    RunBounds bounds(m_limits, m_cancelled);
    return ServerRun(m_source.server(), m_sql, bounds, m_limits).run();
}

Result<RowSet> selectReadOnly(const Connection &source, const QString &sql)
{
    auto rows = ReadOnlyQuery(source, sql).run();
    if (!rows)
        return rows.error();
    return rows.value().toRowSet();
}

bool isStoredQueryStop(const SqlError &error)
{
    return error.number == kReadOnlyQueryRefused || error.number == kReadOnlyQueryStopped ||
           error.number == kReadOnlyQueryCancelled;
}
