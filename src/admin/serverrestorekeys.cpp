#include "admin/serverrestorekeys.h"

#include "core/database.h"
#include "core/listreads.h"
#include "core/schema/schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace ServerRestoreKeys {
namespace {

// How many of the rows kept the office is shown.
constexpr int kValuesShown = 10;

Status run(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        return SqlError{75, q.lastError().text().trimmed(), sql};
    return success();
}

// The names, each as a quoted identifier.
QStringList quoted(QStringList names)
{
    for (QString &name : names)
        name = Sql::quotedIdentifier(name);
    return names;
}

// "a = b AND c = d" over the two lists of columns, each qualified.
QString matched(const QString &left,
                const QStringList &leftColumns,
                const QString &right,
                const QStringList &rightColumns)
{
    QStringList pairs;
    for (qsizetype i = 0; i < leftColumns.size() && i < rightColumns.size(); ++i)
        pairs << QStringLiteral("%1.%2 = %3.%4").arg(left, leftColumns[i], right, rightColumns[i]);
    return pairs.join(QStringLiteral(" AND "));
}

// Whether the program's login may drop the key and make it again: it acts as the owner of the
// table that holds it, may name the table the key names, and reads every row of its table (else
// it could not tell which rows the key leaves naming nothing).
struct KeyState
{
    bool changeable = false;
    bool valid = false;
    QString constraint; // its name as the server keeps it
};

Result<KeyState> stateOf(const QSqlDatabase &db, const Schema::ServerKey &key)
{
    const auto found = Sql::select(
        db,
        QStringLiteral("SELECT pg_has_role(r.relowner, 'USAGE') AND has_table_privilege("
                       "c.confrelid, 'REFERENCES') AND %1, c.convalidated, c.conname FROM "
                       "pg_constraint AS c JOIN "
                       "pg_class AS r ON r.oid = c.conrelid WHERE c.contype = 'f' AND c.conrelid "
                       "= to_regclass(?) AND quote_ident(c.conname) = ?")
            .arg(Schema::everyRowReadable(QStringLiteral("c.conrelid"))),
        {key.table, key.name});
    if (!found)
        return found.error();
    if (found.value().rows().isEmpty())
        return KeyState{};
    const QVariantList &row = found.value().rows().first();
    return KeyState{row.value(0).toBool(), row.value(1).toBool(), row.value(2).toString()};
}

// The tables of `tables` that the keys of the tables `of` name, in lower case.
Result<QStringList>
namedBy(const QSqlDatabase &db, const QStringList &of, const QStringList &tables)
{
    const Sql::ListPart which =
        Sql::inList(db, QStringLiteral("lower(conrelid::regclass::text)"), of);
    const auto parents = Sql::firstColumn(
        db,
        QStringLiteral("SELECT DISTINCT lower(confrelid::regclass::text) FROM pg_constraint "
                       "WHERE contype = 'f' AND ") +
            which.sql,
        which.binds);
    if (!parents)
        return parents.error();
    QStringList found;
    for (const QString &parent : parents.value()) {
        if (tables.contains(parent))
            found << parent;
    }
    return found;
}

// A key that names a table: the table that holds it (as the server names it, quoted where it
// needs), its columns and the columns of the table it names (quoted), and whether the program's
// login reads every row of the table that holds it (another role's table may grant it only
// REFERENCES, or hide rows from it by row-level security).
struct Naming
{
    QString table;
    QStringList from;
    QStringList to;
    bool readable = true;
};

Result<QList<Naming>> keysNaming(const QSqlDatabase &db, const QString &table)
{
    const auto rows = Sql::select(
        db,
        QStringLiteral(
            "SELECT c.conrelid::regclass::text, (SELECT string_agg(a.attname, ',' "
            "ORDER BY k.n) FROM unnest(c.conkey) WITH ORDINALITY AS k (att, n) JOIN pg_attribute "
            "AS a ON a.attrelid = c.conrelid AND a.attnum = k.att), (SELECT "
            "string_agg(a.attname, ',' ORDER BY k.n) FROM unnest(c.confkey) WITH "
            "ORDINALITY AS k (att, n) JOIN pg_attribute AS a ON a.attrelid = c.confrelid AND "
            "a.attnum = k.att), %1 FROM pg_constraint AS c WHERE c.contype = 'f' AND "
            "c.confrelid = to_regclass(?) ORDER BY c.oid")
            .arg(Schema::everyRowReadable(QStringLiteral("c.conrelid"))),
        {table});
    if (!rows)
        return rows.error();
    QList<Naming> keys;
    for (const QVariantList &row : rows.value().rows())
        keys << Naming{row[0].toString(),
                       quoted(row[1].toString().split(QLatin1Char(','))),
                       quoted(row[2].toString().split(QLatin1Char(','))),
                       row[3].toBool()};
    return keys;
}

// The columns a merged table's rows are matched by: those every key naming it names, else its
// primary key (quoted).
Result<QStringList> matchingKey(const QSqlDatabase &db, const QString &table)
{
    const auto keys = keysNaming(db, table);
    if (!keys)
        return keys.error();
    QList<QStringList> named;
    for (const Naming &key : keys.value()) {
        if (!named.contains(key.to))
            named << key.to;
    }
    if (named.size() == 1)
        return named.first();
    const auto primary = Sql::firstColumn(
        db,
        QStringLiteral("SELECT a.attname FROM pg_index AS i, unnest(i.indkey) WITH "
                       "ORDINALITY AS k (att, n) JOIN pg_attribute AS a ON a.attnum = k.att WHERE "
                       "a.attrelid = i.indrelid AND i.indrelid = to_regclass(?) AND "
                       "i.indisprimary ORDER BY k.n"),
        {table});
    if (!primary)
        return primary.error();
    if (!primary.value().isEmpty() || named.isEmpty())
        return quoted(primary.value());
    return named.first();
}

// The rows of the staged table that the files do not hold and that the rows of `key`'s table
// name, as the office is told of them: how many, and the first few keys.
Result<std::pair<qint64, QStringList>>
rowsKept(const QSqlDatabase &db, const Staged &staged, const std::optional<Naming> &key)
{
    QStringList shown;
    for (const QString &column : staged.key)
        shown << QStringLiteral("t.%1::text").arg(column);
    const QString namedByKey =
        key && key->readable
            ? QStringLiteral(" AND EXISTS (SELECT 1 FROM %1 AS r WHERE %2)")
                  .arg(key->table,
                       matched(QStringLiteral("r"), key->from, QStringLiteral("t"), key->to))
            : QString();
    const auto rows = Sql::firstColumn(
        db,
        QStringLiteral("SELECT %1 FROM %2 AS t WHERE NOT EXISTS (SELECT 1 FROM %3 AS s WHERE "
                       "%4)%5 ORDER BY 1")
            .arg(shown.join(QStringLiteral(" || ', ' || ")),
                 staged.table,
                 staged.stage,
                 matched(QStringLiteral("s"), staged.key, QStringLiteral("t"), staged.key),
                 namedByKey));
    if (!rows)
        return rows.error();
    return std::pair(qint64(rows.value().size()), rows.value().mid(0, kValuesShown));
}

// Deletes from the staged table the rows the files lack that no row of any table names. Where the
// login may not read every row of a table whose key names it, which of its rows are named cannot
// be known: none is deleted (a delete could cascade into that table's rows).
Status pruneOne(const QSqlDatabase &db, const Staged &staged)
{
    const auto keys = keysNaming(db, staged.table);
    if (!keys)
        return keys.error();
    if (std::any_of(keys.value().cbegin(), keys.value().cend(), [](const Naming &key) {
            return !key.readable;
        }))
        return success();
    QString unnamed;
    for (const Naming &key : keys.value())
        unnamed += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 AS r WHERE %2)")
                       .arg(key.table,
                            matched(QStringLiteral("r"), key.from, QStringLiteral("t"), key.to));
    return run(db,
               QStringLiteral("DELETE FROM %1 AS t WHERE NOT EXISTS (SELECT 1 FROM %2 AS s WHERE "
                              "%3)%4")
                   .arg(staged.table,
                        staged.stage,
                        matched(QStringLiteral("s"), staged.key, QStringLiteral("t"), staged.key),
                        unnamed));
}

} // namespace

Result<Plan> Plan::before(const QSqlDatabase &db,
                          const QStringList &tables,
                          const Schema::ProgramSchema &program)
{
    const auto keys = Schema::serverOfficeKeysAround(db, tables, program);
    if (!keys)
        return keys.error();
    Plan plan;
    for (const Schema::ServerKey &key : keys.value()) {
        const auto state = stateOf(db, key);
        if (!state)
            return state.error();
        if (state.value().changeable) {
            if (const Status s = run(db, Schema::droppedBeforeStep({key})); !s)
                return s.error();
            plan.m_dropped << key;
            if (state.value().valid)
                plan.m_valid << key.name;
        } else if (tables.contains(key.parent.toLower())) {
            const auto text = Schema::serverOfficeKey(db, state.value().constraint, program);
            if (!text)
                return text.error();
            plan.m_unchanged << std::pair(key, text.value().value_or(key.definition));
            if (!plan.m_merged.contains(key.parent.toLower()))
                plan.m_merged << key.parent.toLower();
        }
    }
    // The tables a merged table's keys name are not emptied either: the server refuses to empty
    // a table that a table it does not empty names.
    for (QStringList added = plan.m_merged; !added.isEmpty();) {
        const auto parents = namedBy(db, added, tables);
        if (!parents)
            return parents.error();
        added.clear();
        for (const QString &parent : parents.value()) {
            if (!plan.m_merged.contains(parent)) {
                plan.m_merged << parent;
                added << parent;
            }
        }
    }
    return plan;
}

bool Plan::isMerged(const QString &table) const
{
    return m_merged.contains(table.toLower());
}

QStringList Plan::emptied(const QStringList &tables) const
{
    QStringList emptied;
    for (const QString &table : tables) {
        if (!isMerged(table))
            emptied << table;
    }
    return emptied;
}

Result<QList<Schema::KeyTold>> Plan::prune(const QSqlDatabase &db,
                                           const QList<Staged> &staged) const
{
    // A table's rows go before those of the tables its keys name: the staged tables are in the
    // order their rows are loaded, parents first.
    for (auto it = staged.crbegin(); it != staged.crend(); ++it) {
        if (const Status s = pruneOne(db, *it); !s)
            return s.error();
    }
    QList<Schema::KeyTold> told;
    QList<Schema::KeyTold> keptWith;
    for (const Staged &table : staged) {
        bool byOfficeKey = false;
        for (const auto &[key, text] : m_unchanged) {
            if (key.parent.compare(table.table, Qt::CaseInsensitive) != 0)
                continue;
            byOfficeKey = true;
            const QStringList from = quoted(key.from);
            const QStringList to = quoted(key.to);
            const auto readable =
                Sql::selectValue(db,
                                 QStringLiteral("SELECT %1 FROM (SELECT to_regclass(?) AS r) AS t")
                                     .arg(Schema::everyRowReadable(QStringLiteral("t.r"))),
                                 {key.table});
            if (!readable)
                return readable.error();
            const auto kept =
                rowsKept(db, table, Naming{key.table, from, to, readable.value().toBool()});
            if (!kept)
                return kept.error();
            if (kept.value().first == 0)
                continue;
            told << Schema::KeyTold{
                readable.value().toBool()
                    ? text
                    : text + QStringLiteral(", in a table Harvenlode's login may not read "
                                            "every row of, so that every row the backup lacks "
                                            "was kept"),
                kept.value().first,
                kept.value().second};
        }
        if (byOfficeKey)
            continue;
        const auto kept = rowsKept(db, table, std::nullopt);
        if (!kept)
            return kept.error();
        QStringList key;
        for (const QString &column : table.key)
            key << Schema::spelling(
                column.mid(1).chopped(1).replace(QStringLiteral("\"\""), QStringLiteral("\"")));
        if (kept.value().first > 0)
            keptWith << Schema::KeyTold{QStringLiteral("%1 (%2), which rows kept so name")
                                            .arg(table.table, key.join(QStringLiteral(", "))),
                                        kept.value().first,
                                        kept.value().second};
    }
    return told + keptWith;
}

Result<QList<Schema::KeyTold>> Plan::after(const QSqlDatabase &db) const
{
    if (m_dropped.isEmpty())
        return QList<Schema::KeyTold>();
    if (const Status s = run(db, Schema::madeAgainAfterStep(m_dropped)); !s)
        return s.error();
    for (const Schema::ServerKey &key : m_dropped) {
        if (!m_valid.contains(key.name))
            continue;
        // Rows of the office's that name what the files do not hold leave the key NOT VALID.
        if (const Status s = run(db, QStringLiteral("SAVEPOINT office_key")); !s)
            return s.error();
        const Status validated = run(
            db, QStringLiteral("ALTER TABLE %1 VALIDATE CONSTRAINT %2").arg(key.table, key.name));
        if (const Status s = run(db,
                                 validated ? QStringLiteral("RELEASE office_key")
                                           : QStringLiteral("ROLLBACK TO office_key"));
            !s)
            return s.error();
    }
    return Schema::serverKeysTold(db, m_dropped);
}

Result<Staged> stage(const QSqlDatabase &db, const QString &table, const QStringList &columns)
{
    const auto key = matchingKey(db, table);
    if (!key)
        return key.error();
    if (key.value().isEmpty())
        return SqlError{75, QStringLiteral("%1 has no key to match its rows by").arg(table)};
    Staged staged{table, QStringLiteral("hl_restore_") + table.toLower(), columns, key.value()};
    if (const Status s = run(db,
                             QStringLiteral("CREATE TEMPORARY TABLE %1 (LIKE %2) ON COMMIT DROP")
                                 .arg(staged.stage, table));
        !s)
        return s.error();
    return staged;
}

Status merge(const QSqlDatabase &db, const Staged &staged)
{
    if (const Status s = run(db, QStringLiteral("ANALYZE %1").arg(staged.stage)); !s)
        return s;
    QStringList set;
    for (const QString &column : staged.columns) {
        if (!staged.key.contains(column))
            set << QStringLiteral("%1 = s.%1").arg(column);
    }
    const QString match = matched(QStringLiteral("s"), staged.key, QStringLiteral("t"), staged.key);
    if (!set.isEmpty()) {
        if (const Status s =
                run(db,
                    QStringLiteral("UPDATE %1 AS t SET %2 FROM %3 AS s WHERE %4")
                        .arg(staged.table, set.join(QStringLiteral(", ")), staged.stage, match));
            !s)
            return s;
    }
    QStringList read;
    for (const QString &column : staged.columns)
        read << QStringLiteral("s.") + column;
    return run(db,
               QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 AS s WHERE NOT EXISTS "
                              "(SELECT 1 FROM %1 AS t WHERE %5)")
                   .arg(staged.table,
                        staged.columns.join(QStringLiteral(", ")),
                        read.join(QStringLiteral(", ")),
                        staged.stage,
                        match));
}

} // namespace ServerRestoreKeys
