#include "core/changeguard.h"

#include "core/database.h"
#include "core/options.h"
#include "core/serverroles.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <sqlite3.h>

namespace ChangeGuard {
namespace {

// Whether SQLite's name of a table (or function) is `table`, in any letter case.
bool isTable(const char *name, const char *table)
{
    return name && qstricmp(name, table) == 0;
}

// Who may log in, with which rights, and whether log-in is asked at all: no row changes them,
// nor the tables that hold them.
bool isLogInTable(const char *table)
{
    return isTable(table, "tblUser") || isTable(table, "tblSysOption");
}

// The tables no trigger may write (the applied record is also out of a row's reach).
bool isProtectedTable(const char *table)
{
    return isLogInTable(table) || isTable(table, "tblAppliedChange");
}

struct Guard
{
    QSet<QString> files;  // the schema names of the program's two files on this connection
    bool probing = false; // compiling statements only to reach trigger and view bodies
    QString refusal;      // why the last refused action was refused

    int deny(const QString &why)
    {
        refusal = why;
        return SQLITE_DENY;
    }
};

int authorize(void *data,
              int action,
              const char *name,
              const char *detail,
              const char *db,
              const char *trigger)
{
    auto *g = static_cast<Guard *>(data);
    if (g->probing && !trigger)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return g->deny(QStringLiteral("attaches or detaches a file"));
    case SQLITE_PRAGMA:
        return g->deny(QStringLiteral("runs PRAGMA %1").arg(QString::fromUtf8(name)));
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return g->deny(QStringLiteral("controls the transaction"));
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
        return g->deny(QStringLiteral("creates or drops a virtual table"));
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
        return g->deny(QStringLiteral("creates or drops a temporary object"));
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_TABLE:
        if (isLogInTable(name))
            return g->deny(QStringLiteral("creates or drops %1").arg(QString::fromUtf8(name)));
        break;
    case SQLITE_ALTER_TABLE:
    case SQLITE_CREATE_TRIGGER:
        if (isLogInTable(detail))
            return g->deny(
                QStringLiteral("alters %1 or gives it a trigger").arg(QString::fromUtf8(detail)));
        break;
    case SQLITE_READ:
        if (isTable(name, "tblUser"))
            return g->deny(QStringLiteral("reads tblUser"));
        break;
    case SQLITE_FUNCTION:
        if (isTable(detail, "load_extension"))
            return g->deny(QStringLiteral("loads a library"));
        break;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (trigger && isProtectedTable(name))
            return g->deny(QStringLiteral("has trigger %1 write %2")
                               .arg(QString::fromUtf8(trigger), QString::fromUtf8(name)));
        if (!trigger && isTable(name, "tblAppliedChange"))
            return g->deny(QStringLiteral("writes the record of applied changes"));
        if (isTable(name, "tblUser"))
            return g->deny(QStringLiteral("writes tblUser"));
        break;
    default:
        break;
    }
    if (db && !g->files.contains(QString::fromUtf8(db).toLower()))
        return g->deny(
            QStringLiteral("works outside the program's files (%1)").arg(QString::fromUtf8(db)));
    return SQLITE_OK;
}

// The schema names of the connection's files other than temp: "main" and the attached one.
Result<QSet<QString>> ownFiles(sqlite3 *handle)
{
    const auto names =
        Sql::firstColumn(handle, QStringLiteral("SELECT name FROM pragma_database_list"));
    if (!names)
        return names.error();
    QSet<QString> files;
    for (const QString &name : names.value())
        if (name.compare(QLatin1String("temp"), Qt::CaseInsensitive) != 0)
            files.insert(name.toLower());
    return files;
}

// The writes that make SQLite compile every trigger of `table` (insert, delete, and an update
// of every column, which reaches the triggers that name columns).
Result<QStringList> writesFiring(sqlite3 *handle, const QString &schema, const QString &table)
{
    const QString target =
        Sql::quotedIdentifier(schema) + QLatin1Char('.') + Sql::quotedIdentifier(table);
    const auto columns = Sql::firstColumn(
        handle, QStringLiteral("SELECT name FROM pragma_table_xinfo(?, ?)"), {table, schema});
    if (!columns)
        return columns.error();
    QStringList sets;
    for (const QString &c : columns.value())
        sets << Sql::quotedIdentifier(c) + QLatin1Char('=') + Sql::quotedIdentifier(c);
    QStringList writes{QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(target),
                       QStringLiteral("DELETE FROM %1").arg(target)};
    if (!sets.isEmpty())
        writes << QStringLiteral("UPDATE %1 SET %2").arg(target, sets.join(QLatin1Char(',')));
    return writes;
}

// Every table and view of the connection's files that has a trigger, with its schema name.
Result<QList<QPair<QString, QString>>> triggerTargets(sqlite3 *handle, const Guard &guard)
{
    QList<QPair<QString, QString>> targets;
    for (const QString &schema : std::as_const(guard.files)) {
        const auto tables = Sql::firstColumn(
            handle,
            QStringLiteral("SELECT DISTINCT tbl_name FROM %1.sqlite_master WHERE type = 'trigger'")
                .arg(Sql::quotedIdentifier(schema)));
        if (!tables)
            return tables.error();
        for (const QString &table : tables.value())
            targets.append({schema, table});
    }
    return targets;
}

// A read of every view of the connection's files: SQLite compiles a view's body only when a
// statement reads the view, not when the view is made.
Result<QStringList> viewReads(sqlite3 *handle, const Guard &guard)
{
    QStringList reads;
    for (const QString &schema : std::as_const(guard.files)) {
        const auto views =
            Sql::firstColumn(handle,
                             QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'view'")
                                 .arg(Sql::quotedIdentifier(schema)));
        if (!views)
            return views.error();
        for (const QString &view : views.value())
            reads << QStringLiteral("SELECT * FROM %1.%2")
                         .arg(Sql::quotedIdentifier(schema), Sql::quotedIdentifier(view));
    }
    return reads;
}

// Compiles a write to every table and view that has a trigger, and a read of every view; the
// guard refuses the compilation of a forbidden trigger or view body.
Status checkTriggersAndViews(sqlite3 *handle, Guard &guard)
{
    const auto targets = triggerTargets(handle, guard);
    if (!targets)
        return targets.error();
    auto probes = viewReads(handle, guard);
    if (!probes)
        return probes.error();
    for (const auto &[schema, table] : targets.value()) {
        const auto writes = writesFiring(handle, schema, table);
        if (!writes)
            return writes.error();
        probes.value() << writes.value();
    }
    guard.probing = true;
    const Sql::AuthorizerScope guarded(handle, authorize, &guard);
    Status result = success();
    for (const QString &probe : std::as_const(probes.value())) {
        guard.refusal.clear();
        // Only the guard's verdict counts here: a write SQLite cannot compile for another reason
        // (an insert into a view that has only an update trigger) runs no trigger.
        (void)Sql::Statement::prepare(handle, probe);
        if (!guard.refusal.isEmpty() && result.ok())
            result = SqlError{SQLITE_AUTH, QStringLiteral("The change %1.").arg(guard.refusal)};
    }
    return result;
}

// Stand-ins for what wordsOf() blanks out.
constexpr char16_t kQuotedName = u'\x01';
constexpr char16_t kString = u'\x02';

// The statement with its string literals, quoted names and comments replaced by stand-ins, so
// that only the statement's own words are looked at; no value when a literal or comment never
// ends or dollar quoting (function bodies, DO blocks) appears.
std::optional<QString> wordsOf(const QString &sql)
{
    QString out;
    out.reserve(sql.size());
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < sql.size() ? sql.at(i + 1) : QChar();
        if (c == u'\'' || c == u'"') {
            const qsizetype end = sql.indexOf(c, i + 1);
            if (end < 0)
                return std::nullopt;
            out += QChar(c == u'"' ? kQuotedName : kString);
            i = end;
        } else if (c == u'-' && next == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            if (end < 0)
                break;
            i = end;
            out += u' ';
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                return std::nullopt;
            i = end + 1;
            out += u' ';
        } else if (c == u'$' && !next.isDigit()) {
            // Dollar quoting; "$1" is a bound value's place.
            return std::nullopt;
        } else {
            out += c;
        }
    }
    QString words = out.simplified();
    while (words.endsWith(u';') || words.endsWith(u' '))
        words.chop(1);
    return words;
}

bool matches(const QString &text, const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption)
        .match(text)
        .hasMatch();
}

// The table a statement of an allowed kind writes (empty for indexes, views and drops); no
// value for any other statement.
std::optional<QString> allowedTarget(const QString &text)
{
    static const QStringList kinds = {
        QStringLiteral("^INSERT INTO (\\w+)\\b"),
        QStringLiteral("^UPDATE (\\w+) SET\\b"),
        QStringLiteral("^DELETE FROM (\\w+)\\b"),
        QStringLiteral("^CREATE TABLE (\\w+)\\b"),
        QStringLiteral("^ALTER TABLE (\\w+) ADD\\b"),
        QStringLiteral("^CREATE (?:UNIQUE )?INDEX \\w+ ON \\w+\\b"),
        QStringLiteral("^CREATE VIEW \\w+ AS\\b"),
        QStringLiteral("^DROP (?:TABLE|INDEX|VIEW) (?:IF EXISTS )?\\w+$"),
    };
    for (const QString &kind : kinds) {
        const auto m =
            QRegularExpression(kind, QRegularExpression::CaseInsensitiveOption).match(text);
        if (m.hasMatch())
            return m.lastCapturedIndex() >= 1 ? m.captured(1) : QString();
    }
    return std::nullopt;
}

QString serverRefusal(const QString &sql)
{
    const auto words = wordsOf(sql);
    if (!words)
        return QStringLiteral("is not one plain statement");
    const QString &text = *words;
    if (text.contains(u';'))
        return QStringLiteral("holds more than one statement");
    if (text.contains(QChar(kQuotedName)))
        return QStringLiteral("quotes a name");
    const auto target = allowedTarget(text);
    if (!target)
        return QStringLiteral("is not a kind of statement a change may run on the server");
    if (matches(text, QStringLiteral("\\b(TEMP|TEMPORARY|UNLOGGED|pg_temp)\\b")))
        return QStringLiteral("creates a temporary object");
    if (matches(
            text,
            QStringLiteral("\\b(pg_\\w+|lo_\\w+|dblink\\w*|set_config|query_to_xml\\w*)\\s*\\(")))
        return QStringLiteral("calls a function of the server");
    if (matches(text, QStringLiteral("\\btblAppliedChange\\b")))
        return QStringLiteral("writes the record of applied changes");
    if (matches(text, QStringLiteral("\\btblSchemaInfo\\b")))
        return QStringLiteral("touches the schema table");
    if (matches(text, QStringLiteral("\\btblUser\\b")))
        return QStringLiteral("touches tblUser");
    if (matches(text, QStringLiteral("^(ALTER|DROP) TABLE (IF EXISTS )?tblSysOption\\b")))
        return QStringLiteral("alters or drops tblSysOption");
    return {};
}

// Every value stored under the log-in switch's key, found as the start-up finds it; no value
// when the switch cannot be read (the start-up then asks for a log-in).
std::optional<QStringList> logInSwitch(const QSqlDatabase &db)
{
    const auto rows =
        Sql::select(db,
                    QStringLiteral("SELECT itemValue FROM tblSysOption WHERE SysOption = ? "
                                   "ORDER BY itemValue"),
                    {QString::fromLatin1(OptionKey::SecurityOnOff)});
    if (!rows)
        return std::nullopt;
    QStringList values;
    for (const QVariantList &row : rows.value().rows())
        values << (row.at(0).isNull() ? QStringLiteral("NULL")
                                      : QLatin1Char('\'') + row.at(0).toString());
    return values;
}

// Runs `work` and refuses it when the log-in switch reads otherwise afterwards: options may come
// and go, but no statement (an update, a replaced row, a renamed column) switches log-in on or off.
Status keepingLogInSwitch(const QSqlDatabase &db, const std::function<Status()> &work)
{
    const auto before = logInSwitch(db);
    Status result = work();
    if (result.ok() && logInSwitch(db) != before)
        return SqlError{SQLITE_AUTH, QStringLiteral("The change switches log-in on or off.")};
    return result;
}

// Whether the current role may call set_config or a function that reads a table named by a text.
bool mayReachBeyondItself(const QSqlDatabase &db)
{
    const QStringList functions =
        QStringList{QStringLiteral("pg_catalog.set_config(text, text, boolean)")} +
        tableReadingFunctions();
    return Sql::selectValue(db,
                            QStringLiteral("SELECT bool_or(has_function_privilege(f::regprocedure, "
                                           "'EXECUTE')) FROM unnest(string_to_array(?, ';')) AS f"),
                            {functions.join(QLatin1Char(';'))})
        .valueOr(true)
        .toBool();
}

// Runs `work` as kChangeRole, which this row's transaction takes and gives back; a server where
// the role is missing, or may still reach beyond itself, runs nothing.
Status
asChangeRole(const QSqlDatabase &db, const QString &statement, const std::function<Status()> &work)
{
    const SqlError notSetUp{
        SQLITE_AUTH,
        QStringLiteral("Change rows run on this server as the role %1, which is "
                       "not set up as it must be: harvenlode-setup names what "
                       "the server's administrator runs once.")
            .arg(QLatin1String(kChangeRole)),
        statement};
    const bool handedOver = changeRoleHoldsTheTables(db);
    if (!Sql::execute(db, QStringLiteral("SET LOCAL ROLE %1").arg(QLatin1String(kChangeRole))))
        return notSetUp;
    Status result = notSetUp;
    if (!mayReachBeyondItself(db)) {
        result = work();
        // Made by the administrator but not yet handed the tables by set-up, the role may
        // change nothing ("must be owner of table ...").
        if (!result.ok() && !handedOver)
            result = SqlError{SQLITE_AUTH,
                              QStringLiteral("Change rows run on this server as the role %1, "
                                             "which has not been given the program's tables "
                                             "yet: run harvenlode-setup once more. (%2)")
                                  .arg(QLatin1String(kChangeRole), result.error().description),
                              statement};
    }
    const auto back = Sql::execute(db, QStringLiteral("SET LOCAL ROLE NONE"));
    if (result.ok() && !back)
        return back.error();
    return result;
}

} // namespace

Status
runOnServer(const QSqlDatabase &db, const QString &statement, const std::function<Status()> &work)
{
    const QString refusal = serverRefusal(statement);
    if (!refusal.isEmpty())
        return SqlError{SQLITE_AUTH, QStringLiteral("The change %1.").arg(refusal), statement};
    return keepingLogInSwitch(db, [&] { return asChangeRole(db, statement, work); });
}

Status run(const QSqlDatabase &db, const QString &statement, const std::function<Status()> &work)
{
    if (const auto shape = Sql::inspectStatement(db, statement); shape && shape.value().more)
        return SqlError{SQLITE_AUTH,
                        QStringLiteral("The change holds text after its first statement; a "
                                       "change runs one statement only."),
                        statement};
    sqlite3 *handle = Sql::nativeHandle(db);
    const auto files = ownFiles(handle);
    if (!files)
        return files.error();
    Guard guard{files.value(), {}};
    Status result = success();
    {
        const Sql::AuthorizerScope guarded(handle, authorize, &guard);
        result = keepingLogInSwitch(db, work);
    }
    if (!result.ok()) {
        if (!guard.refusal.isEmpty())
            return SqlError{SQLITE_AUTH,
                            QStringLiteral("The change %1.").arg(guard.refusal),
                            result.error().sql};
        return result;
    }
    return checkTriggersAndViews(handle, guard);
}

} // namespace ChangeGuard
