#include "core/schema/stepkeys.h"

#include "core/database.h"
#include "core/listreads.h"
#include "core/schema/schema.h"

#include <QMap>
#include <sqlite3.h>

namespace Schema {
namespace {

// How many of a key's values the office is shown.
constexpr int kValuesShown = 10;

// A key of a SQLite table as pragma_foreign_key_list gives it.
struct FileKey
{
    QString table;
    QString id;
    QStringList from;
    QString parent;
    QStringList to;
    QString onDelete;
    QString onUpdate;
};

Result<QList<FileKey>> keysOf(sqlite3 *handle, const QString &table)
{
    const auto rows = Sql::textRows(
        handle,
        QStringLiteral("SELECT id, \"table\", \"from\", coalesce(\"to\", ''), on_delete, "
                       "on_update FROM pragma_foreign_key_list(?, 'main') ORDER BY id, seq"),
        {table});
    if (!rows)
        return rows.error();
    QList<FileKey> keys;
    for (const QStringList &row : rows.value()) {
        if (keys.isEmpty() || keys.last().id != row[0])
            keys << FileKey{table, row[0], {}, row[1], {}, row[4], row[5]};
        keys.last().from << row[2];
        if (!row[3].isEmpty())
            keys.last().to << row[3];
    }
    return keys;
}

// The key as the office is told of it: the columns, what they name, what a removal or change of
// the row named does to the rows.
QString keyText(const QString &table,
                const QStringList &from,
                const QString &parent,
                const QStringList &to,
                const QString &actions)
{
    return QStringLiteral("%1 (%2) names %3 (%4)%5")
        .arg(table,
             from.join(QStringLiteral(", ")),
             parent,
             to.join(QStringLiteral(", ")),
             actions.isEmpty() ? QString() : QStringLiteral(", ") + actions);
}

Result<QString> fileKeyText(sqlite3 *handle, const FileKey &key)
{
    QStringList to = key.to;
    if (to.isEmpty()) {
        const auto primary = Sql::firstColumn(
            handle,
            QStringLiteral(
                "SELECT name FROM pragma_table_info(?, 'main') WHERE pk > 0 ORDER BY pk"),
            {key.parent});
        if (!primary)
            return primary.error();
        to = primary.value();
    }
    QStringList actions;
    if (key.onDelete != QLatin1String("NO ACTION"))
        actions << QStringLiteral("ON DELETE ") + key.onDelete;
    if (key.onUpdate != QLatin1String("NO ACTION"))
        actions << QStringLiteral("ON UPDATE ") + key.onUpdate;
    return keyText(key.table, key.from, key.parent, to, actions.join(QLatin1Char(' ')));
}

Result<QStringList> fileTables(sqlite3 *handle)
{
    return Sql::firstColumn(handle,
                            QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = "
                                           "'table' AND name NOT LIKE 'sqlite%' ORDER BY name"));
}

// The tables whose keys are checked: those written that stand, and those whose keys name one.
Result<QList<FileKey>> checkedKeys(sqlite3 *handle, const QStringList &written)
{
    const auto tables = fileTables(handle);
    if (!tables)
        return tables.error();
    QList<FileKey> checked;
    for (const QString &table : tables.value()) {
        const auto keys = keysOf(handle, table);
        if (!keys)
            return keys.error();
        for (const FileKey &key : keys.value()) {
            if (written.contains(table.toLower()) || written.contains(key.parent.toLower()))
                checked << key;
        }
    }
    return checked;
}

// A row of a key that names what is not there.
struct Breach
{
    QString table;
    QString id;
    qint64 rowid;
    QString mark() const
    {
        return table.toLower() + QLatin1Char('\t') + id + QLatin1Char('\t') +
               QString::number(rowid);
    }
};

Result<QList<Breach>> breachesOf(sqlite3 *handle, const QList<FileKey> &keys)
{
    QStringList tables;
    for (const FileKey &key : keys) {
        if (!tables.contains(key.table))
            tables << key.table;
    }
    QList<Breach> found;
    for (const QString &table : tables) {
        const auto rows = Sql::textRows(handle,
                                        QStringLiteral("SELECT fkid, \"rowid\" FROM "
                                                       "pragma_foreign_key_check(?, 'main')"),
                                        {table});
        if (!rows)
            return rows.error();
        for (const QStringList &row : rows.value())
            found << Breach{table, row[0], row[1].isEmpty() ? -1 : row[1].toLongLong()};
    }
    return found;
}

// What the rows of the key at `rowids` name (a table without rowids: nothing to show).
Result<QStringList> namedValues(sqlite3 *handle, const FileKey &key, const QList<qint64> &rowids)
{
    QStringList columns;
    for (const QString &column : key.from)
        columns << QStringLiteral("coalesce(%1, '')").arg(Sql::quotedIdentifier(column));
    QStringList values;
    for (qint64 rowid : rowids) {
        if (rowid < 0 || values.size() >= kValuesShown)
            break;
        const auto value =
            Sql::firstValue(handle,
                            QStringLiteral("SELECT %1 FROM main.%2 WHERE _rowid_ = ?")
                                .arg(columns.join(QStringLiteral(" || ', ' || ")),
                                     Sql::quotedIdentifier(key.table)),
                            {rowid});
        if (!value)
            return value.error();
        if (!values.contains(value.value().toString()))
            values << value.value().toString();
    }
    return values;
}

// The keys of the server's catalogue that `which` picks (a condition on pg_constraint AS c), those
// of the program's left out.
Result<QList<ServerKey>>
serverKeys(const QSqlDatabase &db, const Sql::ListPart &which, const ProgramSchema &program)
{
    const auto rows = Sql::select(
        db,
        QStringLiteral(
            "SELECT c.conrelid::regclass::text, quote_ident(c.conname), "
            "pg_get_constraintdef(c.oid), c.confrelid::regclass::text, "
            "(SELECT string_agg(a.attname, ',' ORDER BY k.n) FROM unnest(c.conkey) WITH "
            "ORDINALITY AS k (att, n) JOIN pg_attribute AS a ON a.attrelid = c.conrelid AND "
            "a.attnum = k.att), "
            "(SELECT string_agg(a.attname, ',' ORDER BY k.n) FROM unnest(c.confkey) WITH "
            "ORDINALITY AS k (att, n) JOIN pg_attribute AS a ON a.attrelid = c.confrelid AND "
            "a.attnum = k.att) "
            "FROM pg_constraint AS c WHERE c.contype = 'f' AND ") +
            which.sql + QStringLiteral(" ORDER BY c.oid"),
        which.binds);
    if (!rows)
        return rows.error();
    QList<ServerKey> keys;
    for (const QVariantList &row : rows.value().rows()) {
        ServerKey key{row[0].toString(),
                      row[1].toString(),
                      row[2].toString(),
                      row[4].toString().split(QLatin1Char(',')),
                      row[3].toString(),
                      row[5].toString().split(QLatin1Char(','))};
        if (!program.hasKey(key.table, key.from, key.parent))
            keys << key;
    }
    return keys;
}

// A key of the server as the office is told of it: the names as the program spells those it
// knows, the office's as the server keeps them (in lower case), its actions as it declares them.
QString serverKeyText(const ServerKey &key)
{
    const auto spelt = [](QStringList names) {
        for (QString &name : names)
            name = spelling(name);
        return names;
    };
    const qsizetype actions = key.definition.indexOf(QLatin1String(" ON "));
    return keyText(spelling(key.table),
                   spelt(key.from),
                   spelling(key.parent),
                   spelt(key.to),
                   actions < 0 ? QString() : key.definition.mid(actions + 1));
}

} // namespace

Result<StepKeys> StepKeys::before(sqlite3 *handle, const QStringList &written)
{
    StepKeys keys;
    keys.m_written = written;
    const auto checked = checkedKeys(handle, written);
    if (!checked)
        return checked.error();
    const auto breaches = breachesOf(handle, checked.value());
    if (!breaches)
        return breaches.error();
    for (const Breach &breach : breaches.value())
        keys.m_before.insert(breach.mark());
    return keys;
}

Result<QList<KeyTold>> StepKeys::after(sqlite3 *handle, const ProgramSchema &program) const
{
    const auto checked = checkedKeys(handle, m_written);
    if (!checked)
        return checked.error();
    const auto breaches = breachesOf(handle, checked.value());
    if (!breaches)
        return breaches.error();
    QMap<QString, QList<qint64>> rowsByKey; // by "table<TAB>id"
    for (const Breach &breach : breaches.value()) {
        const auto key =
            std::find_if(checked.value().cbegin(), checked.value().cend(), [&](const FileKey &k) {
                return k.table == breach.table && k.id == breach.id;
            });
        const bool programs =
            key != checked.value().cend() && program.hasKey(key->table, key->from, key->parent);
        if (programs && !m_before.contains(breach.mark()))
            return SqlError{SqlError::kMissingParent,
                            QStringLiteral("The step leaves rows of %1 without the row they "
                                           "belong to.")
                                .arg(breach.table)};
        rowsByKey[breach.table + QLatin1Char('\t') + breach.id] << breach.rowid;
    }
    QList<KeyTold> told;
    for (auto it = rowsByKey.cbegin(); it != rowsByKey.cend(); ++it) {
        const FileKey &key =
            *std::find_if(checked.value().cbegin(), checked.value().cend(), [&](const FileKey &k) {
                return k.table + QLatin1Char('\t') + k.id == it.key();
            });
        const auto text = fileKeyText(handle, key);
        if (!text)
            return text.error();
        const auto values = namedValues(handle, key, it.value());
        if (!values)
            return values.error();
        told << KeyTold{text.value(), it.value().size(), values.value()};
    }
    return told;
}

Result<QStringList> officeKeys(sqlite3 *handle, const ProgramSchema &program)
{
    const auto tables = fileTables(handle);
    if (!tables)
        return tables.error();
    QStringList office;
    for (const QString &table : tables.value()) {
        const auto keys = keysOf(handle, table);
        if (!keys)
            return keys.error();
        for (const FileKey &key : keys.value()) {
            if (program.hasKey(key.table, key.from, key.parent))
                continue;
            const auto text = fileKeyText(handle, key);
            if (!text)
                return text.error();
            office << text.value();
        }
    }
    return office;
}

Result<QList<ServerKey>>
serverOfficeKeys(const QSqlDatabase &db, const QStringList &tables, const ProgramSchema &program)
{
    if (tables.isEmpty())
        return QList<ServerKey>();
    return serverKeys(
        db, Sql::inList(db, QStringLiteral("lower(c.confrelid::regclass::text)"), tables), program);
}

Result<QList<ServerKey>> serverOfficeKeysAround(const QSqlDatabase &db,
                                                const QStringList &tables,
                                                const ProgramSchema &program)
{
    if (tables.isEmpty())
        return QList<ServerKey>();
    const Sql::ListPart naming =
        Sql::inList(db, QStringLiteral("lower(c.confrelid::regclass::text)"), tables);
    const Sql::ListPart holding =
        Sql::inList(db, QStringLiteral("lower(c.conrelid::regclass::text)"), tables);
    return serverKeys(db,
                      Sql::ListPart{QStringLiteral("(%1 OR %2)").arg(naming.sql, holding.sql),
                                    naming.binds + holding.binds},
                      program);
}

Result<std::optional<QString>>
serverOfficeKey(const QSqlDatabase &db, const QString &constraint, const ProgramSchema &program)
{
    const auto keys =
        serverKeys(db, Sql::ListPart{QStringLiteral("c.conname = ?"), {constraint}}, program);
    if (!keys)
        return keys.error();
    if (keys.value().isEmpty())
        return std::optional<QString>();
    return std::optional(serverKeyText(keys.value().first()));
}

QString droppedBeforeStep(const QList<ServerKey> &keys)
{
    QString sql;
    for (const ServerKey &key : keys)
        sql += QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2;\n").arg(key.table, key.name);
    return sql;
}

QString madeAgainAfterStep(const QList<ServerKey> &keys)
{
    QString sql;
    for (const ServerKey &key : keys)
        sql += QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 %3 NOT VALID;\n")
                   .arg(key.table, key.name, key.definition);
    return sql;
}

Result<QList<KeyTold>> serverKeysTold(const QSqlDatabase &db, const QList<ServerKey> &keys)
{
    QList<KeyTold> told;
    for (const ServerKey &key : keys) {
        QStringList named;
        QStringList matched;
        for (qsizetype i = 0; i < key.from.size() && i < key.to.size(); ++i) {
            const QString from = Sql::quotedIdentifier(key.from[i]);
            named << QStringLiteral("c.%1 IS NOT NULL").arg(from);
            matched << QStringLiteral("p.%1 = c.%2").arg(Sql::quotedIdentifier(key.to[i]), from);
        }
        QStringList shown;
        for (const QString &column : key.from)
            shown << QStringLiteral("c.%1::text").arg(Sql::quotedIdentifier(column));
        const auto rows = Sql::firstColumn(
            db,
            QStringLiteral("SELECT %1 FROM %2 AS c WHERE %3 AND NOT EXISTS (SELECT 1 FROM %4 AS p "
                           "WHERE %5) ORDER BY 1")
                .arg(shown.join(QStringLiteral(" || ', ' || ")),
                     key.table,
                     named.join(QStringLiteral(" AND ")),
                     key.parent,
                     matched.join(QStringLiteral(" AND "))));
        if (!rows)
            return rows.error();
        if (rows.value().isEmpty())
            continue;
        QStringList values;
        for (const QString &value : rows.value()) {
            if (values.size() < kValuesShown && !values.contains(value))
                values << value;
        }
        told << KeyTold{serverKeyText(key), rows.value().size(), values};
    }
    return told;
}

} // namespace Schema
