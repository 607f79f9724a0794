#include "core/database.h"
#include "core/databaseinternal.h"

#include "core/dbfiles.h"
#include "core/errorhandler.h"
#include "core/paths.h"
#include "core/privateconnection.h"
#include "core/schema/objectsnamingmain.h"
#include "core/schema/schema.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <algorithm>
#include <sqlite3.h>
#include <utility>

using namespace Sql::Internal;

Connection &gcnMain = *new Connection(QStringLiteral("gcnMain"), DbFile::Main);
Connection &gcnIndicator = *new Connection(QStringLiteral("gcnIndicator"), DbFile::Indicator);

Connection::Connection(QString connectionName, DbFile file)
    : m_name(std::move(connectionName))
    , m_file(file)
{
}

Connection::~Connection() = default;

QSqlDatabase Connection::db() const
{
    return QSqlDatabase::database(m_name, false);
}

bool Connection::isOpen() const
{
    return m_connection && db().isOpen();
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

// Once a check found a live file damaged, every commit of the connections is refused and SQLite
// undoes its transaction: nothing more is written into the file, whichever statement writes (one
// prepared before included). errorOf and nativeError tell the refusal as the damaged file.
static int refuseCommitOnceDamaged(void *)
{
    return DbFiles::liveFileFoundDamaged() ? 1 : 0;
}

Status Connection::openDriver()
{
    m_connection = std::make_unique<PrivateConnection>(QStringLiteral("QSQLITE"), m_name);
    QSqlDatabase database = db();
    database.setDatabaseName(Sql::fileUri(m_path, "rw"));
    database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!database.open())
        return errorOf(database, database.lastError(), {});
    sqlite3 *handle = Sql::nativeHandle(database);
    sqlite3_commit_hook(handle, refuseCommitOnceDamaged, nullptr);
    // The schema's keys (a line's work order, a part line's line) hold only on a connection that
    // turns them on: SQLite leaves them off by default.
    int keysOn = 0;
    if (sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_FKEY, 1, &keysOn) != SQLITE_OK ||
        keysOn != 1)
        return nativeError(handle, {});
    return success();
}

// A failure to read a database file, naming the file: with two files, SQLite's own words ("file
// is not a database") do not say which one. Damage met in a live file, and an object of it that
// SQLite cannot read beside the other file, are told by their own messages, which name the file.
static SqlError aboutFile(SqlError error, const QString &path)
{
    if (error.number == SQLITE_CORRUPT || error.number == ObjectsNamingMain::kNumber)
        return error;
    error.description = QStringLiteral("The file \"%1\" could not be read as a database: %2")
                            .arg(QDir::toNativeSeparators(path), error.description);
    return error;
}

Status Connection::openServerDriver()
{
    m_connection = std::make_unique<PrivateConnection>(QStringLiteral("QPSQL"), m_name);
    return Sql::openServer(db(), m_server);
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
    // Read alone first: a view or trigger of the office's own that names that file "main" is made
    // again without the name, which SQLite could not read in the file attached here
    // (core/schema/objectsnamingmain.h). One that cannot be made again now (the file held by
    // another program) is logged, and the attachment then says which object stops it.
    if (const auto mended = ObjectsNamingMain::mendFile(m_attachPath); !mended)
        writeErrorLog({QStringLiteral("Database"),
                       QStringLiteral("attach"),
                       mended.error().number,
                       mended.error().description,
                       0});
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
    m_connection.reset();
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

bool inTransaction(const QSqlDatabase &db)
{
    if (!db.isOpen())
        return false;
    if (PGconn *conn = serverHandle(db)) {
        // A read leaves its last, empty result with libpq until the next statement, and until
        // then the status says a statement is under way. Nobody reads that result: it is taken
        // here, as the next statement would take it, unless a read is still handing over rows.
        if (PQtransactionStatus(conn) == PQTRANS_ACTIVE &&
            !readsUnderWay().contains(db.connectionName())) {
            while (PGresult *rest = PQgetResult(conn))
                PQclear(rest);
        }
        const PGTransactionStatusType status = PQtransactionStatus(conn);
        return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
    }
    sqlite3 *handle = nativeHandle(db);
    return handle && !sqlite3_get_autocommit(handle);
}

Status openServer(const QSqlDatabase &connection, const DatabaseSettings &server)
{
    QSqlDatabase database = connection;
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

QString beginReadTransaction(const QSqlDatabase &db)
{
    return isServer(db) ? QStringLiteral("BEGIN READ ONLY") : QStringLiteral("BEGIN");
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

QString quotedIdentifier(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString placeholders(qsizetype count, const QString &one)
{
    return QStringList(count, one).join(QStringLiteral(", "));
}

namespace {

// Calls run(first, count) over `rows` rows of `perRow` bound values each, in order, in runs of
// rows that one statement can bind beside the `fixed` values each statement binds as well; the
// first failure ends it.
Status forEachRun(qsizetype rows,
                  qsizetype perRow,
                  const std::function<Status(qsizetype first, qsizetype count)> &run,
                  qsizetype fixed)
{
    const qsizetype perRun = std::max<qsizetype>(1, (kMaxBoundValues - fixed) / perRow);
    for (qsizetype first = 0; first < rows; first += perRun) {
        if (Status s = run(first, std::min(perRun, rows - first)); !s)
            return s;
    }
    return success();
}

// Runs `statement` over `rows` run by run: `runOne(sql, binds)` runs the statement of one run.
Status overList(const ListStatement &statement,
                const QVariantList &rows,
                const std::function<Status(const QString &sql, const QVariantList &binds)> &runOne)
{
    const qsizetype perRow = std::max<qsizetype>(1, statement.row.count(QLatin1Char('?')));
    Q_ASSERT(rows.size() % perRow == 0);
    return forEachRun(
        rows.size() / perRow,
        perRow,
        [&](qsizetype first, qsizetype count) {
            return runOne(statement.sql.arg(placeholders(count, statement.row)),
                          statement.before + rows.mid(first * perRow, count * perRow) +
                              statement.after);
        },
        statement.before.size() + statement.after.size());
}

// The rows that `read` gives for each run, in one row set.
Result<RowSet>
rowsOverList(const ListStatement &statement,
             const QVariantList &rows,
             const std::function<Result<RowSet>(const QString &, const QVariantList &)> &read)
{
    QStringList columns;
    QList<QVariantList> found;
    const Status s = overList(statement, rows, [&](const QString &sql, const QVariantList &binds) {
        Result<RowSet> run = read(sql, binds);
        if (!run)
            return Status(run.error());
        columns = run.value().columns();
        found += std::move(run).value().rows();
        return success();
    });
    if (!s)
        return s.error();
    return RowSet(columns, found);
}

} // namespace

Result<qsizetype>
executeOverList(const QSqlDatabase &db, const ListStatement &statement, const QVariantList &rows)
{
    qsizetype changed = 0;
    const Status s = overList(statement, rows, [&](const QString &sql, const QVariantList &binds) {
        const Result<int> run = execute(db, sql, binds);
        if (!run)
            return Status(run.error());
        changed += run.value();
        return success();
    });
    if (!s)
        return s.error();
    return changed;
}

Result<RowSet>
selectOverList(const QSqlDatabase &db, const ListStatement &statement, const QVariantList &rows)
{
    return rowsOverList(statement, rows, [&](const QString &sql, const QVariantList &binds) {
        return select(db, sql, binds);
    });
}

Result<RowSet> changeReturningOverList(const QSqlDatabase &db,
                                       const ListStatement &statement,
                                       const QVariantList &rows)
{
    return rowsOverList(statement, rows, [&](const QString &sql, const QVariantList &binds) {
        return changeReturning(db, sql, binds);
    });
}

QVariantList listValues(const QList<qint64> &numbers)
{
    QVariantList values;
    values.reserve(numbers.size());
    for (const qint64 n : numbers)
        values << n;
    return values;
}

QVariantList listValues(const QStringList &texts)
{
    return QVariantList(texts.cbegin(), texts.cend());
}

QByteArray nocaseKey(const QString &text)
{
    QByteArray key = text.toUtf8();
    for (char &c : key) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return key;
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

pg_conn *serverHandle(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "pg_conn*") != 0)
        return nullptr;
    return *static_cast<pg_conn *const *>(v.data());
}

sqlite3 *nativeHandle(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.data());
}

} // namespace Sql
