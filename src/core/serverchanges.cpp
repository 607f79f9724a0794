// Changes on PostgreSQL: a statement with values runs through libpq as a statement prepared on the
// server once per connection for the kinds of its values, and kept until the connection closes.

#include "core/database.h"
#include "core/databaseinternal.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <vector>

using namespace Sql::Internal;

namespace {

// Changes on PostgreSQL, prepared through libpq: the statement's name on the server, by its
// connection (its libpq handle), its text and the kinds of its values.
QHash<StatementKey, QByteArray> &serverChanges()
{
    thread_local QHash<StatementKey, QByteArray> cache;
    return cache;
}

// The identity column of each table an insert on PostgreSQL wrote into, by connection and table.
QHash<StatementKey, QString> &identityColumns()
{
    thread_local QHash<StatementKey, QString> columns;
    return columns;
}

} // namespace

namespace Sql::Internal {

QByteArray changeDeallocations(const QString &connectionName)
{
    QByteArray commands;
    serverChanges().removeIf([&](const auto &it) {
        if (it.key().connection != connectionName)
            return false;
        commands += "DEALLOCATE " + it.value() + ';';
        return true;
    });
    return commands;
}

void forgetServerChanges(const QString &connectionName)
{
    const auto onConnection = [&](const auto &it) {
        return it.key().connection == connectionName;
    };
    serverChanges().removeIf(onConnection);
    identityColumns().removeIf(onConnection);
}

void forgetIdentityColumns()
{
    identityColumns().clear();
}

// The statement with its values at $1, $2... where the program's text has "?", outside quoted
// texts, quoted names and comments.
QByteArray numberedParameters(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < sql.size() ? sql.at(i + 1) : QChar();
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
        } else if (c == u'-' && next == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? sql.size() : end;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? sql.size() : end + 2;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (c == u'?') {
            out += u'$' + QString::number(++n);
        } else {
            out += c;
        }
    }
    return out.toUtf8();
}

QSet<QString> connectionsKeepingChanges()
{
    QSet<QString> names;
    for (auto it = serverChanges().keyBegin(); it != serverChanges().keyEnd(); ++it)
        names.insert(it->connection);
    return names;
}

} // namespace Sql::Internal

namespace {

// Type numbers of the server's catalogue (pg_type) for the values bound to a prepared change.
constexpr Oid kUnknownType = 0; // the server takes the type from where the value stands
constexpr Oid kByteaType = 17;
constexpr Oid kBigintType = 20;
constexpr Oid kIntegerType = 23;
constexpr Oid kNumericType = 1700;

constexpr int kServerChangeLimit = 200;

// A statement's values as libpq binds them: a whole number as the integer (or bigint) a number
// written into the text would be, a fraction as a numeric, bytes as bytea, any other value
// (texts, dates as ISO text) as text of the type the statement gives its place. `kinds` names
// the types, one letter a value, for the statement's place in the cache.
struct ServerValues
{
    explicit ServerValues(const QVariantList &binds)
    {
        texts.reserve(binds.size());
        for (const QVariant &bound : binds) {
            const QVariant v = Sql::toSqlValue(bound);
            Oid type = kUnknownType;
            int format = 0;
            QByteArray text;
            if (!v.isNull()) {
                switch (v.typeId()) {
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::LongLong:
                case QMetaType::ULongLong:
                case QMetaType::Long:
                case QMetaType::ULong:
                case QMetaType::Short:
                case QMetaType::UShort:
                case QMetaType::Char:
                case QMetaType::SChar:
                case QMetaType::UChar: {
                    const qint64 n = v.toLongLong();
                    type = n == qint32(n) ? kIntegerType : kBigintType;
                    text = QByteArray::number(n);
                    break;
                }
                case QMetaType::Double:
                case QMetaType::Float:
                    type = kNumericType;
                    text = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest)
                               .toLatin1();
                    break;
                case QMetaType::QByteArray:
                    type = kByteaType;
                    format = 1;
                    text = v.toByteArray();
                    break;
                default:
                    text = v.toString().toUtf8();
                    break;
                }
            }
            kinds += type == kUnknownType   ? u't'
                     : type == kIntegerType ? u'i'
                     : type == kBigintType  ? u'l'
                     : type == kNumericType ? u'n'
                                            : u'b';
            types.push_back(type);
            formats.push_back(format);
            texts << text;
            values.push_back(v.isNull() ? nullptr : texts.last().constData());
            lengths.push_back(int(texts.last().size()));
        }
    }
    QString kinds;
    QList<QByteArray> texts;
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<Oid> types;
};

// The identity column of the table an INSERT writes into, read from the catalogue once per table
// and connection.
Result<QString> identityColumn(const QSqlDatabase &db, const QString &sql)
{
    static const QRegularExpression insertInto(
        QStringLiteral("^\\s*INSERT\\s+INTO\\s+([A-Za-z_][A-Za-z0-9_.]*)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString table = insertInto.match(sql).captured(1).toLower();
    const StatementKey key{db.connectionName(), nullptr, table};
    if (auto it = identityColumns().constFind(key); it != identityColumns().constEnd())
        return *it;
    const QString noKey =
        QStringLiteral("The insert gives no key: its table has no identity column.");
    if (table.isEmpty())
        return SqlError{-1, noKey, sql};
    auto column = Sql::selectValue(db,
                                   QStringLiteral("SELECT attname FROM pg_attribute "
                                                  "WHERE attrelid = to_regclass(?) AND attnum > 0 "
                                                  "AND attidentity <> '' AND NOT attisdropped"),
                                   {table});
    if (!column)
        return column.error();
    if (column.value().isNull())
        return SqlError{-1, noKey, sql};
    identityColumns().insert(key, column.value().toString());
    return column.value().toString();
}

// The name of the prepared change for `sql` and values of `kinds` on the connection, prepared on
// the server at its first use; `kept` tells one prepared by an earlier change.
Result<QByteArray> preparedChange(const QSqlDatabase &db,
                                  PGconn *conn,
                                  const QString &sql,
                                  const ServerValues &values,
                                  bool &kept)
{
    const StatementKey key{db.connectionName(), conn, sql + QChar(0) + values.kinds};
    kept = false;
    if (auto it = serverChanges().constFind(key); it != serverChanges().constEnd()) {
        kept = true;
        return *it;
    }
    const qsizetype onConnection =
        std::count_if(serverChanges().keyBegin(),
                      serverChanges().keyEnd(),
                      [&](const StatementKey &k) { return k.connection == key.connection; });
    // Texts made for their values' count can be many: past the limit, the connection's changes
    // are given back to the server in one round trip.
    if (onConnection >= kServerChangeLimit) {
        if (const QByteArray commands = changeDeallocations(db.connectionName());
            !commands.isEmpty())
            PQclear(PQexec(conn, commands.constData()));
    }
    thread_local quint64 made = 0;
    const QByteArray name = "hl_change_" + QByteArray::number(++made);
    PGresult *r = PQprepare(conn,
                            name.constData(),
                            numberedParameters(sql).constData(),
                            int(values.types.size()),
                            values.types.data());
    const bool prepared = PQresultStatus(r) == PGRES_COMMAND_OK;
    const SqlError error = prepared ? SqlError{} : errorOf(db, r, sql);
    PQclear(r);
    if (!prepared)
        return error;
    serverChanges().insert(key, name);
    return name;
}

// Prepares the change (or takes the kept one) and runs it with `values`. `outdated` tells a kept
// change that failed because it was prepared before a change of the schema.
Result<NativeChange> executedChange(const QSqlDatabase &db,
                                    PGconn *conn,
                                    const QString &sql,
                                    const ServerValues &values,
                                    bool givesKey,
                                    bool &outdated)
{
    bool kept = false;
    auto name = preparedChange(db, conn, sql, values, kept);
    if (!name)
        return name.error();
    PGresult *r = PQexecPrepared(conn,
                                 name.value().constData(),
                                 int(values.values.size()),
                                 values.values.data(),
                                 values.lengths.data(),
                                 values.formats.data(),
                                 0);
    const ExecStatusType status = PQresultStatus(r);
    Result<NativeChange> done = NativeChange{};
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        NativeChange change;
        change.changed = QByteArray(PQcmdTuples(r)).toInt();
        if (givesKey && PQntuples(r) > 0)
            change.key = QByteArray(PQgetvalue(r, 0, 0)).toLongLong();
        done = change;
    } else {
        outdated = kept && preparedBeforeTheSchemaChanged(
                               QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)));
        done = errorOf(db, r, sql);
    }
    PQclear(r);
    return done;
}

} // namespace

namespace Sql::Internal {

Result<NativeChange>
changeOnServer(const QSqlDatabase &db, const QString &sql, const QVariantList &binds, bool givesKey)
{
    PGconn *conn = db.isOpen() ? Sql::serverHandle(db) : nullptr;
    if (!conn)
        return closed(db, sql);
    if (auto refused = refusedBeforeSending(db, sql, binds))
        return *refused;
    forgetOutdatedStatements(db);
    QString text = sql;
    if (givesKey) {
        auto column = identityColumn(db, sql);
        if (!column)
            return column.error();
        while (!text.isEmpty() && (text.back().isSpace() || text.back() == u';'))
            text.chop(1);
        text += QStringLiteral(" RETURNING ") + column.value();
    }
    const ServerValues values(binds);
    std::optional<StatementSavepoint> savepoint(std::in_place, db, sql);
    bool outdated = false;
    auto done = executedChange(db, conn, text, values, givesKey, outdated);
    if (!done && outdated) {
        if (!ranAgainAfterTheSchemaChanged(db, sql, savepoint))
            return tablesChangedElsewhere(db, sql);
        done = executedChange(db, conn, text, values, givesKey, outdated);
    }
    savepoint->done(done.ok());
    return done;
}

} // namespace Sql::Internal
