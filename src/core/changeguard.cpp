#include "core/changeguard.h"

#include <QSet>
#include <QStringList>
#include <sqlite3.h>

namespace ChangeGuard {
namespace {

// The tables no trigger may write (the applied record is also out of a row's reach).
bool isProtectedTable(const char *table)
{
    return table
           && (qstricmp(table, "tblUser") == 0 || qstricmp(table, "tblAppliedChange") == 0);
}

struct Guard
{
    QSet<QString> files;   // the schema names of the program's two files on this connection
    bool probing = false;  // compiling writes only to reach trigger bodies
    QString refusal;       // why the last refused action was refused

    int deny(const QString &why)
    {
        refusal = why;
        return SQLITE_DENY;
    }
};

int authorize(void *data, int action, const char *name, const char *detail, const char *db,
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
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (trigger && isProtectedTable(name))
            return g->deny(QStringLiteral("has trigger %1 write %2")
                               .arg(QString::fromUtf8(trigger), QString::fromUtf8(name)));
        if (!trigger && qstricmp(name, "tblAppliedChange") == 0)
            return g->deny(QStringLiteral("writes the record of applied changes"));
        if (action == SQLITE_UPDATE && qstricmp(name, "tblUser") == 0 && qstricmp(detail, "Password") == 0)
            return g->deny(QStringLiteral("changes a password"));
        break;
    default:
        break;
    }
    if (db && !g->files.contains(QString::fromUtf8(db).toLower()))
        return g->deny(QStringLiteral("works outside the program's files (%1)").arg(QString::fromUtf8(db)));
    return SQLITE_OK;
}

QString quoted(const QString &identifier)
{
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\""))
           + QLatin1Char('"');
}

QStringList column(sqlite3 *handle, const QString &sql, const QStringList &binds = {})
{
    QStringList values;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        for (int i = 0; i < binds.size(); ++i) {
            const QByteArray b = binds[i].toUtf8();
            sqlite3_bind_text(stmt, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
        while (sqlite3_step(stmt) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    return values;
}

// The schema names of the connection's files other than temp: "main" and the attached one.
QSet<QString> ownFiles(sqlite3 *handle)
{
    QSet<QString> files;
    for (const QString &name : column(handle, QStringLiteral("SELECT name FROM pragma_database_list")))
        if (name.compare(QLatin1String("temp"), Qt::CaseInsensitive) != 0)
            files.insert(name.toLower());
    return files;
}

// The writes that make SQLite compile every trigger of `table` (insert, delete, and an update
// of every column, which reaches the triggers that name columns).
QStringList writesFiring(sqlite3 *handle, const QString &schema, const QString &table)
{
    const QString target = quoted(schema) + QLatin1Char('.') + quoted(table);
    QStringList sets;
    for (const QString &c :
         column(handle, QStringLiteral("SELECT name FROM pragma_table_xinfo(?, ?)"), {table, schema}))
        sets << quoted(c) + QLatin1Char('=') + quoted(c);
    QStringList writes{QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(target),
                       QStringLiteral("DELETE FROM %1").arg(target)};
    if (!sets.isEmpty())
        writes << QStringLiteral("UPDATE %1 SET %2").arg(target, sets.join(QLatin1Char(',')));
    return writes;
}

// Compiles a write to every table and view that has a trigger; the guard refuses the
// compilation of a forbidden trigger body.
Status checkTriggers(sqlite3 *handle, Guard &guard)
{
    QList<QPair<QString, QString>> targets;
    for (const QString &schema : std::as_const(guard.files))
        for (const QString &table :
             column(handle, QStringLiteral("SELECT DISTINCT tbl_name FROM %1.sqlite_master WHERE type = 'trigger'")
                                .arg(quoted(schema))))
            targets.append({schema, table});
    guard.probing = true;
    sqlite3_set_authorizer(handle, authorize, &guard);
    Status result = success();
    for (const auto &[schema, table] : targets) {
        for (const QString &write : writesFiring(handle, schema, table)) {
            guard.refusal.clear();
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(handle, write.toUtf8().constData(), -1, &stmt, nullptr);
            sqlite3_finalize(stmt);
            if (!guard.refusal.isEmpty() && result.ok())
                result = SqlError{SQLITE_AUTH, QStringLiteral("The change %1.").arg(guard.refusal)};
        }
    }
    sqlite3_set_authorizer(handle, nullptr, nullptr);
    return result;
}

} // namespace

Status run(sqlite3 *handle, const std::function<Status()> &work)
{
    Guard guard{ownFiles(handle), {}};
    sqlite3_set_authorizer(handle, authorize, &guard);
    Status result = work();
    sqlite3_set_authorizer(handle, nullptr, nullptr);
    if (!result.ok()) {
        if (!guard.refusal.isEmpty())
            return SqlError{SQLITE_AUTH, QStringLiteral("The change %1.").arg(guard.refusal),
                            result.error().sql};
        return result;
    }
    return checkTriggers(handle, guard);
}

} // namespace ChangeGuard
