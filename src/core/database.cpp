#include "core/database.h"
#include "core/statementfault.h"

#include "core/paths.h"
#include "core/schema.h"
#include "core/transaction.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cmath>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <utility>
#include <vector>

Connection gcnMain(QStringLiteral("gcnMain"), DbFile::Main);
Connection gcnIndicator(QStringLiteral("gcnIndicator"), DbFile::Indicator);

namespace {

const QString kClosedText = QStringLiteral("The database connection is closed.");
// The number reported for a lost server connection.
constexpr int kConnectionLost = 3709;

// PostgreSQL reports a SQLSTATE; the program's checks know SQLite's numbers, so the states it
// acts on are told with those.
int numberForState(const QString &state, const QString &text)
{
    if (state == QLatin1String("23505"))
        return text.contains(QLatin1String("_pkey\"")) ? 1555 : 2067;
    if (state == QLatin1String("55P03") || state == QLatin1String("40P01"))
        return 5;
    return -1;
}

// What the user is told when the server went away (stopped, restarted, the session ended):
// every statement fails from then on, and the server has undone the open transaction.
SqlError connectionLost(const QSqlDatabase &db, const QString &text, const QString &sql)
{
    DatabaseSettings server;
    server.engine = Engine::PostgreSQL;
    server.host = db.hostName();
    server.port = db.port();
    server.database = db.databaseName();
    server.user = db.userName();
    return SqlError{
        kConnectionLost,
        QStringLiteral("The connection to the PostgreSQL database %1 was lost: %2\n"
                       "What was being saved was not saved. Close Harvenlode and start it "
                       "again once the server can be reached.")
            .arg(server.describe(), text),
        sql};
}

// A statement on a connection that is not open: closed by the program, or a server
// connection that was lost (its handle stays until the program closes it).
SqlError closed(const QSqlDatabase &db, const QString &sql)
{
    if (Sql::isServer(db) && Sql::serverHandle(db))
        return connectionLost(db, QStringLiteral("no connection to the server"), sql);
    return SqlError{3704, kClosedText, sql};
}

// The failure a driver reported as `text` with its own `code` (SQLite's number, or PostgreSQL's
// SQLSTATE).
SqlError errorOf(const QSqlDatabase &db, QString text, const QString &code, const QString &sql)
{
    text = text.trimmed();
    if (PGconn *conn = Sql::isServer(db) ? Sql::serverHandle(db) : nullptr;
        conn && PQstatus(conn) == CONNECTION_BAD)
        return connectionLost(db, text, sql);
    bool ok = false;
    int number = code.toInt(&ok);
    if (!ok || code.size() == 5) {
        // A SQLSTATE (five characters) from PostgreSQL.
        number = numberForState(code, text);
        if (number == 5)
            text =
                QStringLiteral("Database is in use. System cannot perform this task now.\n") + text;
        // The checks of the callers read SQLite's wording for unknown names.
        else if (code == QLatin1String("42703"))
            text = QStringLiteral("no such column: ") + text;
        else if (code == QLatin1String("42P01"))
            text = QStringLiteral("no such table: ") + text;
    }
    return SqlError{number, text, sql};
}

SqlError errorOf(const QSqlDatabase &db, const QSqlError &e, const QString &sql)
{
    return errorOf(
        db, e.databaseText().isEmpty() ? e.text() : e.databaseText(), e.nativeErrorCode(), sql);
}

SqlError errorOf(const QSqlDatabase &db, const PGresult *result, const QString &sql)
{
    return errorOf(db,
                   QString::fromUtf8(result ? PQresultErrorMessage(result)
                                            : PQerrorMessage(Sql::serverHandle(db))),
                   QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)),
                   sql);
}

constexpr int kOverflow = 6;
constexpr int kTypeMismatch = 13;

bool outsideStoredYears(int year)
{
    return year < 1 || year > 9999;
}

// A value that would be stored as something else than it is: a date outside the years 1 to
// 9999 (the stored text has four digits for the year, and an invalid one would become no date),
// a NaN (SQLite stores it as NULL), a text with a lone UTF-16 surrogate (the conversion to the
// stored form takes the next character with it). Such a value is refused, never changed.
std::optional<SqlError> unstorable(const QVariant &value, const QString &sql)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const QDate day =
            value.typeId() == QMetaType::QDate ? value.toDate() : value.toDateTime().date();
        if (day.isValid() && outsideStoredYears(day.year()))
            return SqlError{kOverflow,
                            QStringLiteral("The date %1 cannot be stored: dates lie in the years "
                                           "1 to 9999.")
                                .arg(day.toString()),
                            sql};
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        if (std::isnan(value.toDouble()))
            return SqlError{kTypeMismatch,
                            QStringLiteral("A value that is not a number cannot be stored."),
                            sql};
        break;
    case QMetaType::QString:
        if (!value.toString().isValidUtf16())
            // The text itself is left out: the report would carry the same broken character.
            return SqlError{kTypeMismatch,
                            QStringLiteral("A text holds a broken character (a lone half of a "
                                           "surrogate pair) and cannot be stored."),
                            sql};
        break;
    default:
        break;
    }
    return std::nullopt;
}

// Whether the statement's first word (after any blanks, in any case) is one of `words`. Asked of
// every statement run, so read by hand rather than by a pattern.
bool startsWithOneOf(const QString &sql, std::initializer_list<QLatin1String> words)
{
    const auto isWordCharacter = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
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

// Statements that begin or end a transaction or a savepoint.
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

// On PostgreSQL a failed statement inside a transaction spoils the whole transaction; SQLite
// undoes only that statement. A savepoint around each statement run inside a transaction gives
// PostgreSQL SQLite's behaviour, which the managers rely on (an insert that finds its key taken
// goes on as an update).
class StatementSavepoint
{
public:
    StatementSavepoint(const QSqlDatabase &db, const QString &sql)
    {
        PGconn *conn = db.isOpen() ? Sql::serverHandle(db) : nullptr;
        // A transaction's or a savepoint's own statement is never wrapped: releasing the wrapper
        // would release the caller's savepoint with it.
        if (conn && PQtransactionStatus(conn) == PQTRANS_INTRANS && !isTransactionControl(sql) &&
            command(conn, "SAVEPOINT hl_statement"))
            m_conn = conn;
    }
    void done(bool succeeded)
    {
        if (!m_conn)
            return;
        if (!succeeded)
            command(m_conn, "ROLLBACK TO SAVEPOINT hl_statement");
        command(m_conn, "RELEASE SAVEPOINT hl_statement");
        m_conn = nullptr;
    }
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
};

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

// Statements that the native handle does not run (schema changes, statements without values,
// every change on PostgreSQL) run through QtSql; each is prepared for its one use.
Result<QSqlQuery> run(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    if (!db.isOpen())
        return closed(db, sql);
    for (const QVariant &v : binds) {
        if (auto refused = unstorable(v, sql))
            return *refused;
    }
    if (auto busy = readUnderWay(db, sql))
        return *busy;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // PostgreSQL prepares only queries and data changes: a statement without values (schema
    // changes, transaction control, session settings) runs as it is.
    if (Sql::isServer(db) && binds.isEmpty()) {
        StatementSavepoint savepoint(db, sql);
        if (!query.exec(sql))
            return errorOf(db, query.lastError(), sql);
        savepoint.done(true);
        return query;
    }
    StatementSavepoint savepoint(db, sql);
    if (!query.prepare(sql))
        return errorOf(db, query.lastError(), sql);
    for (const QVariant &v : binds)
        query.addBindValue(Sql::toSqlValue(v));
    if (!query.exec())
        return errorOf(db, query.lastError(), sql);
    savepoint.done(true);
    return query;
}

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
    auto p = serverPrepared(db, sql);
    if (!p)
        return p.error();
    const std::shared_ptr<ServerStatement> held = p.value();
    ServerStatement &s = *held;
    QSqlQuery &query = s.query;
    for (int i = 0; i < binds.size(); ++i)
        query.bindValue(i, Sql::toSqlValue(binds.at(i)));
    StatementSavepoint savepoint(db, sql);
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

SqlError nativeError(sqlite3 *handle, const QString &sql)
{
    return SqlError{
        sqlite3_extended_errcode(handle), QString::fromUtf8(sqlite3_errmsg(handle)), sql};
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

bool bindAll(sqlite3_stmt *stmt, const QVariantList &binds)
{
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant v = Sql::toSqlValue(binds.at(i));
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
            case QMetaType::ULong:
                rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                rc = sqlite3_bind_blob(
                    stmt, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QString text = v.toString();
                rc = sqlite3_bind_text16(
                    stmt, i + 1, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

// A text of the column. Texts of one ASCII character (flags, codes, letters: most columns of a
// service's rule) are shared, not made anew for each value.
QString columnText(sqlite3_stmt *stmt, int c)
{
    static const std::array<QString, 128> oneCharacter = [] {
        std::array<QString, 128> texts;
        for (char16_t code = 1; code < 128; ++code)
            texts[code] = QString(QChar(code));
        return texts;
    }();
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
    const int bytes = sqlite3_column_bytes(stmt, c);
    if (bytes == 1 && text[0] > 0)
        return oneCharacter[size_t(text[0])];
    return QString::fromUtf8(text, bytes);
}

QVariant columnValue(sqlite3_stmt *stmt, int c)
{
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(stmt, c));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, c);
    case SQLITE_TEXT:
        return columnText(stmt, c);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, c)),
                          sqlite3_column_bytes(stmt, c));
    default:
        return QVariant();
    }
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

Connection::Connection(QString connectionName, DbFile file)
    : m_name(std::move(connectionName))
    , m_file(file)
{
}

QSqlDatabase Connection::db() const
{
    return QSqlDatabase::database(m_name, false);
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && db().isOpen();
}

Status Connection::open(const QString &path, const QString &attachPath)
{
    m_server = DatabaseSettings();
    m_path = path;
    m_attachPath = attachPath;
    return reopen();
}

Status Connection::open(const DatabaseSettings &server)
{
    m_server = server;
    m_path.clear();
    m_attachPath.clear();
    return reopen();
}

Status Connection::reopen()
{
    close();
    if (m_server.isServer()) {
        Status s = openServerDriver();
        if (s.ok())
            s = probeServer();
        if (!s.ok())
            close();
        return s;
    }
    const QFileInfo info(m_path);
    if (!info.exists())
        return SqlError{14, QStringLiteral("The database file \"%1\" does not exist.").arg(m_path)};
    if (!info.isWritable())
        return SqlError{8, QStringLiteral("The database file \"%1\" is read-only.").arg(m_path)};

    if (Status s = openDriver(); !s.ok()) {
        close();
        return s;
    }
    Status s = probe();
    if (s.ok())
        s = attach();
    if (!s.ok())
        close();
    return s;
}

Status Connection::openDriver()
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    database.setDatabaseName(Sql::fileUri(m_path, "rw"));
    database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!database.open())
        return errorOf(database, database.lastError(), {});
    return success();
}

// A failure to read a database file, naming the file: with two files, SQLite's own words ("file
// is not a database") do not say which one.
static SqlError aboutFile(SqlError error, const QString &path)
{
    error.description = QStringLiteral("The file \"%1\" could not be read as a database: %2")
                            .arg(QDir::toNativeSeparators(path), error.description);
    return error;
}

Status Connection::openServerDriver()
{
    return Sql::openServer(m_name, m_server);
}

Status Connection::probeServer()
{
    // The database must carry our application id and a schema version this program knows;
    // Schema::checkServerDatabase says which setting to change when it does not.
    return Schema::checkServerDatabase(db(), m_server);
}

Status Connection::probe()
{
    auto count = Sql::selectValue(db(), QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (!count)
        return aboutFile(count.error(), m_path);
    auto id = Sql::selectValue(db(), QStringLiteral("PRAGMA application_id"));
    if (!id)
        return id.error();
    if (id.value().toInt() != Schema::applicationId(m_file))
        return SqlError{
            26, QStringLiteral("The file \"%1\" is not a Harvenlode database.").arg(m_path)};
    auto wal = Sql::selectValue(db(), QStringLiteral("PRAGMA journal_mode=WAL"));
    if (!wal)
        return wal.error();
    return success();
}

Status Connection::attach()
{
    if (m_attachPath.isEmpty())
        return success();
    if (!QFileInfo::exists(m_attachPath))
        return SqlError{
            14, QStringLiteral("The database file \"%1\" does not exist.").arg(m_attachPath)};
    const bool readOnly = m_file == DbFile::Main;
    const QString alias =
        m_file == DbFile::Main ? QStringLiteral("indicator") : QStringLiteral("maindata");
    auto r = Sql::execute(db(),
                          QStringLiteral("ATTACH DATABASE ? AS ") + alias,
                          {Sql::fileUri(m_attachPath, readOnly ? "ro" : "rw")});
    if (!r)
        return aboutFile(r.error(), m_attachPath);
    return success();
}

void Connection::close()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    Sql::release(db());
    {
        QSqlDatabase database = QSqlDatabase::database(m_name, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

Status openConnections(const DatabaseSettings &settings)
{
    Status s = settings.isServer()
                   ? gcnMain.open(settings)
                   : gcnMain.open(DataRoot::mainDbPath(), DataRoot::indicatorDbPath());
    if (s.ok())
        s = settings.isServer()
                ? gcnIndicator.open(settings)
                : gcnIndicator.open(DataRoot::indicatorDbPath(), DataRoot::mainDbPath());
    if (!s.ok()) {
        gcnMain.close();
        gcnIndicator.close();
    }
    return s;
}

Status openConnections()
{
    const auto settings = readDatabaseSettings();
    if (!settings)
        return settings.error();
    return openConnections(settings.value());
}

namespace Sql {

bool isServer(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

Status openServer(const QString &connectionName, const DatabaseSettings &server)
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    if (!database.isValid())
        return SqlError{-1,
                        QStringLiteral("The PostgreSQL driver of Qt (package libqt6sql6-psql) is "
                                       "not installed.")};
    database.setHostName(server.host);
    database.setPort(server.port);
    database.setDatabaseName(server.database);
    database.setUserName(server.user);
    // Without a password libpq reads the user's ~/.pgpass.
    if (!server.password.isEmpty())
        database.setPassword(server.password);
    QStringList options{QStringLiteral("connect_timeout=10"),
                        QStringLiteral("application_name=Harvenlode")};
    if (!server.sslMode.isEmpty())
        options << QStringLiteral("sslmode=") + server.sslMode;
    database.setConnectOptions(options.join(QLatin1Char(';')));
    if (!database.open()) {
        const QString why = database.lastError().text().trimmed();
        return SqlError{
            -1,
            QStringLiteral("The PostgreSQL database %1 could not be reached: %2\n"
                           "Check Host, Port, Database, User and Password (or ~/.pgpass) "
                           "under %3 in \"%4\".")
                .arg(
                    server.describe(), why, QLatin1String(kDatabaseKey), DataRoot::settingsPath())};
    }
    QSqlQuery session(database);
    const bool set =
        session.exec(QStringLiteral("SET lock_timeout = %1").arg(kLockTimeoutMs)) &&
        session.exec(QStringLiteral("SET statement_timeout = %1").arg(kStatementTimeoutMs)) &&
        session.exec(QStringLiteral("SET client_min_messages = warning"));
    if (!set)
        return errorOf(database, session.lastError(), session.lastQuery());
    return success();
}

namespace Dialect {

QString beginTransaction(const QSqlDatabase &db)
{
    return isServer(db) ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
}

QString tablesQuery(const QSqlDatabase &db)
{
    return isServer(db) ? QStringLiteral("SELECT table_name FROM information_schema.tables "
                                         "WHERE table_schema = current_schema() "
                                         "AND table_type = 'BASE TABLE' ORDER BY 1")
                        : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                         "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY 1");
}

QString daysBetween(const QSqlDatabase &db, const QString &from, const QString &to)
{
    if (isServer(db))
        return QStringLiteral("(CAST(substr(%2, 1, 10) AS date) - CAST(substr(%1, 1, 10) AS date))")
            .arg(from, to);
    return QStringLiteral(
               "CAST(julianday(substr(%2, 1, 10)) - julianday(substr(%1, 1, 10)) AS INTEGER)")
        .arg(from, to);
}

QString parameter(const QSqlDatabase &db, int n)
{
    return isServer(db) ? QStringLiteral("$%1").arg(n) : QStringLiteral("?");
}

} // namespace Dialect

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

QString fileUri(const QString &path, const char *mode)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
           QStringLiteral("?mode=") + QLatin1String(mode);
}

QVariant toSqlValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? QVariant(d.toString(Qt::ISODate))
                           : QVariant(QMetaType(QMetaType::QString));
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? QVariant(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                            : QVariant(QMetaType(QMetaType::QString));
    }
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::QString:
        // A text that was never set is an empty text, as a typed blank field is; only a value
        // without data (QVariant() or a typed null variant) is NULL.
        if (!value.isNull() && value.toString().isNull())
            return QString(QLatin1String(""));
        return value;
    default:
        return value;
    }
}

namespace {

StatementFault &statementFault()
{
    static StatementFault fault;
    return fault;
}

std::optional<SqlError> faultOf(const QString &sql, const QVariantList &binds)
{
    const StatementFault &fault = statementFault();
    return fault ? fault(sql, binds) : std::nullopt;
}

} // namespace

void setStatementFault(StatementFault fault)
{
    statementFault() = std::move(fault);
}

Result<QStringList> selectEach(const QSqlDatabase &db,
                               const QString &sql,
                               const QVariantList &binds,
                               const RowReader &onRow)
{
    if (auto fault = faultOf(sql, binds))
        return *fault;
    QStringList columns;
    if (isServer(db)) {
        Status s = readServer(
            db,
            sql,
            binds,
            [&](const QSqlQuery &query, const QStringList &names) {
                QVariantList row;
                row.reserve(names.size());
                for (int c = 0; c < names.size(); ++c)
                    row << serverValue(query, c);
                return onRow(std::move(row));
            },
            &columns);
        if (!s.ok())
            return s.error();
        return columns;
    }
    Status s = read(
        db,
        sql,
        binds,
        [&](sqlite3_stmt *stmt, const QStringList &names) {
            QVariantList row;
            row.reserve(names.size());
            for (int c = 0; c < names.size(); ++c)
                row << columnValue(stmt, c);
            return onRow(std::move(row));
        },
        &columns);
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
    if (isServer(db)) {
        Status s = readServer(
            db,
            sql,
            binds,
            [&](const QSqlQuery &query, const QStringList &names) {
                if (rows.columns().isEmpty())
                    rows.setColumns(names);
                for (int c = 0; c < names.size(); ++c)
                    rows.appendValue(serverValue(query, c));
                return true;
            },
            &columns);
        if (!s.ok())
            return s.error();
        if (rows.columns().isEmpty())
            rows.setColumns(columns);
        return rows;
    }
    // The values go straight from SQLite into the packed columns, without a QVariant each.
    Status s = read(
        db,
        sql,
        binds,
        [&](sqlite3_stmt *stmt, const QStringList &names) {
            if (rows.columns().isEmpty())
                rows.setColumns(names);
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
        },
        &columns);
    if (!s.ok())
        return s.error();
    if (rows.columns().isEmpty())
        rows.setColumns(columns);
    return rows;
}

Result<QVariant> selectValue(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    if (auto fault = faultOf(sql, binds))
        return *fault;
    QVariant value;
    if (isServer(db)) {
        Status s = readServer(db, sql, binds, [&](const QSqlQuery &query, const QStringList &) {
            value = serverValue(query, 0);
            return false;
        });
        if (!s.ok())
            return s.error();
        return value;
    }
    Status s = read(db, sql, binds, [&](sqlite3_stmt *stmt, const QStringList &) {
        value = columnValue(stmt, 0);
        return false;
    });
    if (!s.ok())
        return s.error();
    return value;
}

namespace {

// A data change with values on SQLite runs on the connection's own handle through the statement
// prepared once for the connection, as reads do; the number of rows it changed and the key it
// gave are the handle's. So do the statements that begin and end transactions and savepoints,
// which every save runs several of.
struct NativeChange
{
    int changed = 0;
    qint64 key = 0;
};

bool runsNatively(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    if (isServer(db))
        return false;
    return binds.isEmpty()
               ? isTransactionControl(sql)
               : startsWithOneOf(sql,
                                 {QLatin1String("INSERT"),
                                  QLatin1String("UPDATE"),
                                  QLatin1String("DELETE")});
}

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

bool changesSchema(const QString &sql)
{
    return startsWithOneOf(
        sql, {QLatin1String("CREATE"), QLatin1String("ALTER"), QLatin1String("DROP")});
}

Result<int> oneOnFile(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    sqlite3 *handle = db.isOpen() ? nativeHandle(db) : nullptr;
    auto stmt = Statement::prepare(handle, sql);
    if (!stmt)
        return stmt.error();
    if (stmt.value().hasMore())
        return SqlError{SQLITE_ERROR,
                        QStringLiteral("The text holds more after its first statement; only one "
                                       "statement is run."),
                        sql};
    if (Status s = stmt.value().run(binds); !s)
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

} // namespace

Result<int> execute(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    if (Status open = TransactionScope::openForWrite(db); !open)
        return open.error();
    if (auto fault = faultOf(sql, binds))
        return *fault;
    if (runsNatively(db, sql, binds)) {
        auto c = changeNatively(db, sql, binds);
        if (!c)
            return c.error();
        return c.value().changed;
    }
    auto q = run(db, sql, binds);
    if (!q)
        return q.error();
    if (changesSchema(sql))
        schemaChanged();
    return q.value().numRowsAffected();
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

void schemaChanged()
{
    // Both connections see both files, so a change through one concerns the other as well.
    knownNames().clear();
    // A statement PostgreSQL prepared before the change may no longer describe its result
    // ("cached plan must not change result type"); SQLite prepares its own again.
    serverStatements().clear();
}

Result<qint64> insert(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    if (Status open = TransactionScope::openForWrite(db); !open)
        return open.error();
    if (auto fault = faultOf(sql, binds))
        return *fault;
    if (runsNatively(db, sql, binds)) {
        auto c = changeNatively(db, sql, binds);
        if (!c)
            return c.error();
        return c.value().key;
    }
    auto q = run(db, sql, binds);
    if (!q)
        return q.error();
    if (isServer(db)) {
        // The key the identity column just gave, on this connection.
        auto key = selectValue(db, QStringLiteral("SELECT lastval()"));
        if (!key)
            return key.error();
        return key.value().toLongLong();
    }
    return q.value().lastInsertId().toLongLong();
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

pg_conn *serverHandle(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "pg_conn*") != 0)
        return nullptr;
    return *static_cast<pg_conn *const *>(v.data());
}

Result<StatementShape> inspectStatement(const QSqlDatabase &db, const QString &sql)
{
    sqlite3 *handle = db.isOpen() ? nativeHandle(db) : nullptr;
    if (!handle)
        return SqlError{3704, kClosedText, sql};
    const auto stmt = Statement::prepare(handle, sql);
    if (!stmt)
        return stmt.error();
    const Statement &s = stmt.value();
    StatementShape shape;
    shape.empty = s.isEmpty();
    shape.more = s.hasMore();
    shape.givesRows = s.columnCount() > 0;
    shape.readOnly = s.isReadOnly();
    return shape;
}

Statement::Statement(sqlite3 *handle, sqlite3_stmt *stmt, QString sql, bool more)
    : m_handle(handle)
    , m_stmt(stmt)
    , m_sql(std::move(sql))
    , m_more(more)
{
}

Result<Statement> Statement::prepare(sqlite3 *handle, const QString &sql)
{
    if (!handle)
        return SqlError{3704, kClosedText, sql};
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, &tail) != SQLITE_OK)
        return nativeError(handle, sql);
    return Statement(handle, stmt, sql, !QByteArray(tail).trimmed().isEmpty());
}

Statement::Statement(Statement &&other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr))
    , m_stmt(std::exchange(other.m_stmt, nullptr))
    , m_sql(std::move(other.m_sql))
    , m_more(other.m_more)
{
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_handle = std::exchange(other.m_handle, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_sql = std::move(other.m_sql);
        m_more = other.m_more;
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

SqlError Statement::error() const
{
    return nativeError(m_handle, m_sql);
}

Status Statement::bind(const QVariantList &values)
{
    const int expected = m_stmt ? sqlite3_bind_parameter_count(m_stmt) : 0;
    if (expected != values.size())
        return SqlError{25, QStringLiteral("Parameter count mismatch"), m_sql};
    if (m_stmt && !bindAll(m_stmt, values))
        return error();
    return success();
}

Result<bool> Statement::step()
{
    if (!m_stmt)
        return false;
    switch (sqlite3_step(m_stmt)) {
    case SQLITE_ROW:
        return true;
    case SQLITE_DONE:
        return false;
    default:
        return error();
    }
}

Status Statement::run(const QVariantList &values)
{
    Status s = bind(values);
    while (s) {
        const Result<bool> row = step();
        if (!row)
            s = row.error();
        else if (!row.value())
            break;
    }
    sqlite3_reset(m_stmt);
    return s;
}

QVariant Statement::value(int column) const
{
    return columnValue(m_stmt, column);
}

QString Statement::text(int column) const
{
    // The text first, then its length in bytes, as SQLite asks.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
}

int Statement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

bool Statement::isReadOnly() const
{
    return m_stmt && sqlite3_stmt_readonly(m_stmt);
}

static Result<Statement>
preparedWith(sqlite3 *handle, const QString &sql, const QVariantList &binds)
{
    auto stmt = Statement::prepare(handle, sql);
    if (!stmt)
        return stmt;
    if (const Status bound = stmt.value().bind(binds); !bound)
        return bound.error();
    return stmt;
}

Result<QStringList> firstColumn(sqlite3 *handle, const QString &sql, const QVariantList &binds)
{
    auto stmt = preparedWith(handle, sql, binds);
    if (!stmt)
        return stmt.error();
    Statement &s = stmt.value();
    QStringList values;
    for (;;) {
        const Result<bool> row = s.step();
        if (!row)
            return row.error();
        if (!row.value())
            return values;
        values << s.text(0);
    }
}

Result<QVariant> firstValue(sqlite3 *handle, const QString &sql, const QVariantList &binds)
{
    auto stmt = preparedWith(handle, sql, binds);
    if (!stmt)
        return stmt.error();
    Statement &s = stmt.value();
    const Result<bool> row = s.step();
    if (!row)
        return row.error();
    return row.value() ? s.value(0) : QVariant();
}

Status runScript(sqlite3 *handle, const QString &sql)
{
    if (!handle)
        return SqlError{3704, kClosedText, sql};
    char *message = nullptr;
    if (sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return success();
    SqlError e{sqlite3_extended_errcode(handle),
               message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errmsg(handle)),
               sql};
    sqlite3_free(message);
    return e;
}

File::~File()
{
    close();
}

Status File::open(const QString &name, int flags)
{
    close();
    if (sqlite3_open_v2(name.toUtf8().constData(), &m_handle, flags, nullptr) == SQLITE_OK)
        return success();
    SqlError e = m_handle ? nativeError(m_handle, name)
                          : SqlError{SQLITE_NOMEM, QStringLiteral("out of memory"), name};
    close();
    return e;
}

void File::close()
{
    // A statement still alive keeps the file open until it is finalized.
    sqlite3_close_v2(m_handle);
    m_handle = nullptr;
}

SqlError File::lastError() const
{
    return m_handle ? nativeError(m_handle, {}) : SqlError{3704, kClosedText, {}};
}

sqlite3 *nativeHandle(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.data());
}

} // namespace Sql
