#pragma once

#include <utility>

#include "core/dbsettings.h"
#include "core/result.h"
#include "core/rowset.h"

#include <QSqlDatabase>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;
class PrivateConnection;

// Which of the two database files a connection opens first (on PostgreSQL both connections
// open the one server database).
enum class DbFile { Main, Indicator };

// One of the program's two long-lived connections. It keeps its paths (or server settings), so
// compaction, backup and restore can close it and open it again later; open, it holds its QtSql
// connection through a PrivateConnection, closed when the Connection closes or goes.
class Connection
{
public:
    Connection(QString connectionName, DbFile file);
    ~Connection();

    // Opens `path` for reading and writing (never creating it), checks that it is a database
    // of this program, switches it to WAL and attaches `attachPath`: read-only for the main
    // connection, so that a stray write to the indicator file fails loudly.
    Status open(const QString &path, const QString &attachPath);
    // Opens the PostgreSQL database of the settings and checks that it is a database of this
    // program, of a schema version this program knows.
    Status open(const DatabaseSettings &server);
    Status reopen();
    void close();
    bool isOpen() const;

    QSqlDatabase db() const;
    QString path() const { return m_path; }
    QString attachPath() const { return m_attachPath; }
    DbFile file() const { return m_file; }
    Engine engine() const { return m_server.engine; }
    const DatabaseSettings &server() const { return m_server; }

private:
    Status openDriver();
    Status openServerDriver();
    Status probe();
    Status probeServer();
    Status attach();

    QString m_name;
    DbFile m_file;
    QString m_path;
    QString m_attachPath;
    DatabaseSettings m_server;                       // engine SQLite: the files above are used
    std::unique_ptr<PrivateConnection> m_connection; // while open
};

// Opens gcnMain and gcnIndicator on the engine of the settings: the two files of the data
// root, or two connections to the one PostgreSQL database. Either both are open or none.
Status openConnections(const DatabaseSettings &settings);
Status openConnections();

// The data connection (every transaction) and the second connection (options, grid layouts,
// lookup lists, small master data; never in the data transaction). They are never destroyed: Qt's
// registry of connections goes before the program's objects when the program ends.
extern Connection &gcnMain;
extern Connection &gcnIndicator;

namespace Sql {

// A file: URI for SQLite with the given open mode ("ro", "rw").
QString fileUri(const QString &path, const char *mode);

// Converts a value for binding: dates as ISO text, an invalid date as NULL, Booleans as 0/1,
// a null QString as an empty text (QVariant() stays NULL).
QVariant toSqlValue(const QVariant &value);

// Runs a statement with bound values and materialises its rows.
Result<RowSet> select(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {});
// The first column of every row a read gives, as text; a failed read is an error, never "no rows".
Result<QStringList>
firstColumn(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {});
// The same, its rows packed column by column: for large results only read (a report's rows).
Result<PackedRows>
selectPacked(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {});
// Runs a statement with bound values and hands each row to `onRow` as it is read, keeping
// none; `onRow` returns false to stop reading. Gives the statement's column names.
using RowReader = std::function<bool(QVariantList &&row)>;
Result<QStringList> selectEach(const QSqlDatabase &db,
                               const QString &sql,
                               const QVariantList &binds,
                               const RowReader &onRow);
// The first column of the first row; a null value when there is no row.
Result<QVariant>
selectValue(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {});
// Runs a statement that changes rows; returns the number of rows it changed. A value that would
// be stored as something else is refused before anything runs: a date outside the years 1 to
// 9999, a NaN, a text with a lone UTF-16 surrogate. So is it by insert(). On gcnMain a record
// screen's held edit that has not written yet begins first (TransactionScope::openForWrite).
Result<int> execute(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {});
// Runs an insert and returns the new row's key: SQLite's rowid, on PostgreSQL the value of the
// table's identity column, returned by the insert itself.
Result<qint64> insert(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {});
// Runs a change that returns rows (`INSERT ... RETURNING`) and gives them: a change as execute()
// runs one (the held edit begun, the values checked), read as select() reads.
Result<RowSet>
changeReturning(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {});

// Inside a transaction on PostgreSQL a statement runs bare: when it fails, the server refuses
// every further statement of the transaction, and TransactionScope::commit then refuses the
// commit (spoiled() below). A caller that goes on inside its transaction after a statement failed
// (a key conflict retried under a new key) holds a Survivable while that statement runs: each
// statement on `db` then gets a savepoint of its own, so that its failure undoes only itself, as
// a failed statement does on SQLite by itself (where this costs nothing).
class Survivable
{
public:
    explicit Survivable(const QSqlDatabase &db);
    ~Survivable();
    Survivable(const Survivable &) = delete;
    Survivable &operator=(const Survivable &) = delete;

private:
    QString m_connection;
};

// On PostgreSQL, the failure of a bare statement that spoiled the transaction open on `db` (the
// server undoes the whole transaction, and answers a COMMIT with a rollback); none while the
// transaction is sound, and never on SQLite, which undoes only the failed statement.
std::optional<SqlError> spoiled(const QSqlDatabase &db);
// Runs a statement the program did not write (a change-script row) as exactly one statement,
// with its values (at Dialect::parameter()) bound as text, and returns the number of rows it
// changed. Text after the first statement is refused before anything runs: SQLite's tail, and on
// PostgreSQL a second command, which the server refuses in a statement prepared through the
// extended protocol (QtSql's own preparation sends the text as a command that would run it). Its
// failure undoes only itself, as a Survivable statement's does: the update goes on past a row
// whose target is already there.
Result<int> executeOne(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {});

// Whether a name is a table (or a column of that table) of the database; identifiers that reach
// SQL text are checked this way, values are always bound. On PostgreSQL the names are read from
// the catalogue whole, once per connection (a name missing there is asked for by itself).
bool isTable(const QSqlDatabase &db, const QString &table);
// Whether the connection's own database holds the table: on SQLite its main file alone (each file
// keeps its own such table, whatever is attached to it), read each time.
Result<bool> holdsOwnTable(const QSqlDatabase &db, const QString &table);
bool isColumn(const QSqlDatabase &db, const QString &table, const QString &column);

// Forgets the names found in the schema, on every connection of the calling thread (each thread
// keeps those of its own connections). Sql::execute calls it after a CREATE, ALTER or DROP
// statement, the schema steps after they ran; any other change of the schema must call it too.
// (Prepared reads follow a changed schema by themselves.)
void schemaChanged();

// PostgreSQL folds unquoted names to lower case; a result column gets back the spelling the
// statement (or else the schema) gives it, as SQLite reports it.
QString spelledColumnName(const QString &name, const QString &sql);

// A name (of a table, column, role or database) as a quoted identifier, its double quotes
// doubled, so that whatever it holds stays one name; the same on both engines.
QString quotedIdentifier(const QString &name);

// The marks of `count` bound values, "?, ?, ?", or `count` times a row of marks such as
// "(?, ?)" for a VALUES list.
QString placeholders(qsizetype count, const QString &one = QStringLiteral("?"));

// The most values one statement binds: SQLite's own default (a library may be built with another
// limit) and well within the 65,535 of PostgreSQL's protocol.
inline constexpr qsizetype kMaxBoundValues = 32766;

// A statement over a list of rows that may hold more values than one statement binds: `sql`
// holds `%1` where the marks of a run of rows stand, `row` the marks of one row ("?" for a list of
// single values, "(?, ?)" for a VALUES list of pairs), and each statement binds `before` ahead of
// its run's values and `after` behind them. It runs as one statement for a list that fits, else
// one statement a run of rows in list order (each run as long as the bound allows), all inside the
// caller's transaction; the first failure ends it. Every statement over a list goes this way, so
// no list is longer than a statement can take.
struct ListStatement
{
    QString sql;
    QString row = QStringLiteral("?");
    QVariantList before = {};
    QVariantList after = {};
};
// A change over the rows (their values in order, as many a row as `row` has marks); the number of
// rows it changed in all.
Result<qsizetype>
executeOverList(const QSqlDatabase &db, const ListStatement &statement, const QVariantList &rows);
// A read over the rows: the rows every run gives, run after run.
Result<RowSet>
selectOverList(const QSqlDatabase &db, const ListStatement &statement, const QVariantList &rows);
// A change that returns rows (`RETURNING`) over the rows: what every run returns, run after run.
Result<RowSet> changeReturningOverList(const QSqlDatabase &db,
                                       const ListStatement &statement,
                                       const QVariantList &rows);
// The values of a list, to bind as rows of one value each.
QVariantList listValues(const QList<qint64> &numbers);
QVariantList listValues(const QStringList &texts);

// A text as SQLite's NOCASE collation, the collation of the files' text columns, compares it: the
// 26 ASCII letters folded to lower case, then byte by byte in UTF-8. Two texts are equal in such
// a column when their keys are, and sort there as their keys do.
QByteArray nocaseKey(const QString &text);

// Finalizes the reads prepared on a connection; required before a connection other than the
// two global ones is closed.
void release(const QSqlDatabase &db);

// The sqlite3 handle under a connection, for the few things QtSql does not offer; null on
// PostgreSQL.
sqlite3 *nativeHandle(const QSqlDatabase &db);

// What SQLite makes of a statement text on a connection without running it: whether the text
// holds a statement at all, text after the first one, rows it gives and whether it only reads.
// A text SQLite refuses (or its authorizer denies) is the error.
struct StatementShape
{
    bool empty = true;
    bool more = false;
    bool givesRows = false;
    bool readOnly = false;
};
Result<StatementShape> inspectStatement(const QSqlDatabase &db, const QString &sql);

// A statement prepared for one use on a SQLite handle: a file opened beside the two connections
// (checks, copies, backup files, set-up) or a connection's own handle. Finalized when it goes.
// Every step says whether it failed, so a statement SQLite refuses, or a read that breaks off
// (a file in use, a damaged page), is an error and never reads as "no rows".
class Statement
{
public:
    // The first statement of `sql`; SQLite's refusal (or its authorizer's) is the error. A text
    // without a statement gives an empty statement, which has no rows.
    static Result<Statement> prepare(sqlite3 *handle, const QString &sql);
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    ~Statement();

    // Binds `values` to the parameters from the first on, converted as toSqlValue() does.
    Status bind(const QVariantList &values);
    // Reads the next row: true when there is one, false when the statement has run to its end.
    Result<bool> step();
    // Binds `values`, runs the statement to its end and resets it for the next values.
    Status run(const QVariantList &values = {});

    // A column of the current row (NULL as a null value, resp. a null text).
    QVariant value(int column) const;
    QString text(int column) const;

    // What SQLite made of the text: no statement at all, text after the first statement,
    // the number of columns it gives, whether it only reads.
    bool isEmpty() const { return !m_stmt; }
    // Hands the statement over to a caller that steps and finalizes it through SQLite itself
    // (the benchmarks' bare yardsticks); this object is then empty.
    sqlite3_stmt *release() { return std::exchange(m_stmt, nullptr); }
    bool hasMore() const { return !m_tail.toUtf8().trimmed().isEmpty(); }
    // The text after the first statement, as SQLite left it unread.
    const QString &tail() const { return m_tail; }
    int columnCount() const;
    bool isReadOnly() const;

private:
    Statement(sqlite3 *handle, sqlite3_stmt *stmt, QString sql, QString tail);
    SqlError error() const;

    sqlite3 *m_handle = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
    QString m_tail;
};

// The first column of every row of a statement on a SQLite handle, as text.
Result<QStringList>
firstColumn(sqlite3 *handle, const QString &sql, const QVariantList &binds = {});
// Every row of a statement on a SQLite handle, each as the texts of its columns.
Result<QList<QStringList>>
textRows(sqlite3 *handle, const QString &sql, const QVariantList &binds = {});
// The first column of the first row; a null value when there is no row.
Result<QVariant> firstValue(sqlite3 *handle, const QString &sql, const QVariantList &binds = {});
// Runs statements without values on a SQLite handle (a script, pragmas, transaction control):
// only for texts the program itself wrote whole, never for one that holds a text read from a file.
Status runScript(sqlite3 *handle, const QString &sql);
// Runs one statement with its values on a SQLite handle; a text that holds more after it is
// refused before anything runs.
Status runOne(sqlite3 *handle, const QString &sql, const QVariantList &binds = {});

// A SQLite file opened by a connection of its own, closed when it goes.
class File
{
public:
    File() = default;
    ~File();
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    // Opens `name` (a path, a file: URI when the flags hold SQLITE_OPEN_URI, or ":memory:")
    // with sqlite3_open_v2's flags.
    Status open(const QString &name, int flags);
    void close();
    sqlite3 *handle() const { return m_handle; }
    // SQLite's account of the last call on the file that failed.
    SqlError lastError() const;

private:
    sqlite3 *m_handle = nullptr;
};

// SQLite's authorizer on a handle while the scope lives, beside the scopes around it on the same
// handle (on the same thread): an action passes only where each of them lets it (SQLite asks
// while it prepares a statement, and for the attachment of VACUUM INTO while it runs). A guard
// that installs its own while another stands (a change row's, whose statement makes objects from
// their texts) so keeps the other's refusals. `data` tells the scopes of one handle apart.
class AuthorizerScope
{
public:
    using Callback = int (*)(void *data,
                             int action,
                             const char *first,
                             const char *second,
                             const char *schema,
                             const char *trigger);
    AuthorizerScope(sqlite3 *handle, Callback callback, void *data);
    ~AuthorizerScope();
    AuthorizerScope(const AuthorizerScope &) = delete;
    AuthorizerScope &operator=(const AuthorizerScope &) = delete;

private:
    sqlite3 *m_handle;
    void *m_authorizer;
};

// Whether a connection reaches a PostgreSQL server.
bool isServer(const QSqlDatabase &db);
// Whether a transaction is open on a connection, as its engine tells.
bool inTransaction(const QSqlDatabase &db);
// The libpq connection under a PostgreSQL connection; null on SQLite.
pg_conn *serverHandle(const QSqlDatabase &db);

// Opens a QtSql connection of the driver "QPSQL" (a PrivateConnection's) to a PostgreSQL
// database, with the program's session settings (lock and statement time-outs).
Status openServer(const QSqlDatabase &connection, const DatabaseSettings &server);

// What the engines spell differently, in one place.
namespace Dialect {
// Begins the data transaction: SQLite takes the write lock at once; PostgreSQL locks rows as it
// writes them.
QString beginTransaction(const QSqlDatabase &db);
// Begins a read scope's transaction: on PostgreSQL one the server keeps from writing.
QString beginReadTransaction(const QSqlDatabase &db);
// The user tables of the database (lower case on PostgreSQL).
QString tablesQuery(const QSqlDatabase &db);
// The whole days from one ISO date (or date-time) expression to another, as an integer
// expression; NULL when either is NULL.
QString daysBetween(const QSqlDatabase &db, const QString &from, const QString &to);
// Where the n-th (from 1) value bound by Sql::executeOne stands in its statement: "?" on SQLite,
// "$n" on PostgreSQL.
QString parameter(const QSqlDatabase &db, int n);
} // namespace Dialect

// How long a statement waits for a row that another workstation holds, and how long any one
// statement may run, on PostgreSQL.
inline constexpr int kLockTimeoutMs = 5000;
inline constexpr int kStatementTimeoutMs = 120000;

} // namespace Sql
