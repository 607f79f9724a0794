// How the database layer reports a failure: the drivers' errors in the program's words and numbers,
// and the values it refuses to store.

#include "core/databaseinternal.h"

#include "core/database.h"
#include "core/dbfiles.h"
#include "core/dbsettings.h"
#include "core/paths.h"
#include "core/schema/objectsnamingmain.h"
#include "core/tableschanged.h"
#include "core/typingrules.h"

#include <QDate>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <cmath>
#include <sqlite3.h>

namespace Sql::Internal {

const QString kClosedText = QStringLiteral("The database connection is closed.");
// The number reported for a lost server connection.
constexpr int kConnectionLost = 3709;

namespace {

// PostgreSQL reports a SQLSTATE; the program's checks know SQLite's numbers, so the states it
// acts on are told with those.
int numberForState(const QString &state, const QString &text)
{
    if (state == QLatin1String("23505"))
        return text.contains(QLatin1String("_pkey\"")) ? 1555 : 2067;
    if (state == QLatin1String("55P03"))
        return 5;
    if (state == QLatin1String("40P01"))
        return SqlError::kDeadlock;
    if (state == QLatin1String("23503"))
        return SqlError::kMissingParent;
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

} // namespace

// A statement on a connection that is not open: closed by the program, or a server
// connection that was lost (its handle stays until the program closes it).
SqlError closed(const QSqlDatabase &db, const QString &sql)
{
    if (Sql::isServer(db) && Sql::serverHandle(db))
        return connectionLost(db, QStringLiteral("no connection to the server"), sql);
    return SqlError{3704, kClosedText, sql};
}

namespace {

// The last failure of each server connection of this thread, by name.
QHash<QString, SqlError> &serverFailures()
{
    thread_local QHash<QString, SqlError> failures;
    return failures;
}

// Keeps the failure of a server connection for Sql::spoiled(): the one that spoiled its
// transaction, which the server's refusals of the statements after it ("current transaction is
// aborted", SQLSTATE 25P02) never replace.
SqlError told(const QSqlDatabase &db, SqlError error, const QString &code = {})
{
    const bool afterTheSpoilingOne =
        code == QLatin1String("25P02") && serverFailures().contains(db.connectionName());
    if (Sql::isServer(db) && !afterTheSpoilingOne)
        serverFailures().insert(db.connectionName(), error);
    return error;
}

// The failure a driver reported as `text` with its own `code` (SQLite's number, or PostgreSQL's
// SQLSTATE).
SqlError reported(const QSqlDatabase &db, QString text, const QString &code, const QString &sql)
{
    text = text.trimmed();
    // The session ended by the server (an administrator's command, a shutdown) may be told before
    // libpq has seen the connection close.
    const bool sessionEnded = code.startsWith(QLatin1String("57P0")) ||
                              (code.size() == 5 && code.startsWith(QLatin1String("08")));
    if (PGconn *conn = Sql::isServer(db) ? Sql::serverHandle(db) : nullptr;
        conn && (PQstatus(conn) == CONNECTION_BAD || sessionEnded))
        return connectionLost(db, text, sql);
    bool ok = false;
    int number = code.toInt(&ok);
    if (!ok || code.size() == 5) {
        // A SQLSTATE (five characters) from PostgreSQL.
        number = numberForState(code, text);
        if (number == 5 || number == SqlError::kDeadlock)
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

// A commit that the live connection refused because a live file was found damaged
// (Connection::openDriver): told as that file's damage and the way out, never as the constraint
// SQLite names for it.
std::optional<SqlError> refusedAsDamaged(sqlite3 *handle, const QString &sql)
{
    if (!handle || sqlite3_extended_errcode(handle) != SQLITE_CONSTRAINT_COMMITHOOK)
        return std::nullopt;
    const QString path = DbFiles::liveFileFoundDamaged().value_or(
        QString::fromUtf8(sqlite3_db_filename(handle, "main")));
    return SqlError{SQLITE_CORRUPT, DbFiles::damagedMessage(path), sql};
}

// The live database files the handle has open: its own file and any it attached.
QStringList liveFilesOf(sqlite3 *handle)
{
    QStringList live;
    for (int i = 0; const char *name = sqlite3_db_name(handle, i); ++i) {
        const QString file =
            QFileInfo(QString::fromUtf8(sqlite3_db_filename(handle, name))).canonicalFilePath();
        for (const QString &path : {DataRoot::mainDbPath(), DataRoot::indicatorDbPath()}) {
            if (!file.isEmpty() && file == QFileInfo(path).canonicalFilePath())
                live << path;
        }
    }
    return live;
}

// A statement on a live file that SQLite answered with damage (`code`: the file is malformed, or
// no database at all; `message`: SQLite's words). Damage that a file read alone confirms becomes
// known as a check's finding does (DbFiles::damageMet), so nothing more is written into the file,
// and it is told as that damage and the way out, never in SQLite's bare words. A view or trigger
// that SQLite refuses only where the other file attaches its file is no damage: it is told in
// plain words naming it (ObjectsNamingMain::unreadableBeside).
std::optional<SqlError>
metDamage(sqlite3 *handle, int code, const QString &message, const QString &sql)
{
    const int primary = code & 0xFF;
    if (!handle || (primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB))
        return std::nullopt;
    const QStringList live = liveFilesOf(handle);
    if (live.isEmpty())
        return std::nullopt;
    const bool schemaRefused = message.startsWith(QLatin1String("malformed database schema"));
    if (const auto damaged = DbFiles::damageMet(live, schemaRefused))
        return SqlError{SQLITE_CORRUPT, DbFiles::damagedMessage(*damaged), sql};
    return ObjectsNamingMain::unreadableBeside(message, sql);
}

} // namespace

SqlError errorOf(const QSqlDatabase &db, const QSqlError &e, const QString &sql)
{
    // QtSql reports the refused commit as a constraint failure; the handle says which.
    if (!Sql::isServer(db) && (e.nativeErrorCode().toInt() & 0xFF) == SQLITE_CONSTRAINT) {
        if (auto refused = refusedAsDamaged(Sql::nativeHandle(db), sql))
            return *refused;
    }
    if (!Sql::isServer(db)) {
        if (auto damaged = metDamage(
                Sql::nativeHandle(db), e.nativeErrorCode().toInt(), e.databaseText(), sql))
            return *damaged;
    }
    return told(
        db,
        reported(
            db, e.databaseText().isEmpty() ? e.text() : e.databaseText(), e.nativeErrorCode(), sql),
        e.nativeErrorCode());
}

SqlError errorOf(const QSqlDatabase &db, const PGresult *result, const QString &sql)
{
    const QString code = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
    return told(db,
                reported(db,
                         QString::fromUtf8(result ? PQresultErrorMessage(result)
                                                  : PQerrorMessage(Sql::serverHandle(db))),
                         code,
                         sql),
                code);
}

SqlError tablesChangedElsewhere(const QSqlDatabase &db, const QString &sql)
{
    return told(db, SqlError{TablesChanged::kNumber, TablesChanged::text(), sql});
}

void forgetServerFailure(const QSqlDatabase &db)
{
    serverFailures().remove(db.connectionName());
}

std::optional<SqlError> lastServerFailure(const QSqlDatabase &db)
{
    const auto it = serverFailures().constFind(db.connectionName());
    if (it == serverFailures().constEnd())
        return std::nullopt;
    return *it;
}

namespace {

constexpr int kOverflow = 6;
constexpr int kTypeMismatch = 13;

bool outsideStoredYears(int year)
{
    return year < 1 || year > 9999;
}

} // namespace

// A value that would be stored as something else than it is: a date outside the years 1 to
// 9999 (the stored text has four digits for the year, and an invalid one would become no date),
// a NaN (SQLite stores it as NULL), a text with a lone UTF-16 surrogate (the conversion to the
// stored form takes the next character with it) or a null character (libpq hands the server a
// text as a C string, which ends there). Such a value is refused, never changed, on both engines.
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
        // The text itself is left out: the report would carry the same character.
        if (const QString refusal = Typing::unstorableValue(value.toString()); !refusal.isEmpty())
            return SqlError{kTypeMismatch, refusal, sql};
        break;
    default:
        break;
    }
    return std::nullopt;
}

SqlError nativeError(sqlite3 *handle, const QString &sql)
{
    if (auto refused = refusedAsDamaged(handle, sql))
        return *refused;
    if (auto damaged = metDamage(handle,
                                 sqlite3_extended_errcode(handle),
                                 QString::fromUtf8(sqlite3_errmsg(handle)),
                                 sql))
        return *damaged;
    return SqlError{
        sqlite3_extended_errcode(handle), QString::fromUtf8(sqlite3_errmsg(handle)), sql};
}

} // namespace Sql::Internal
