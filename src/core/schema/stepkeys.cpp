/*
 * Tracks which foreign keys a schema step touches, both in the SQLite file and on the server. For
 * SQLite, StepKeys::before records the rows whose keys already name nothing among the tables the
 * step writes and the tables whose keys name them. after() reads them again: a new dangling row
 * under a program's key fails the step, and every other one is returned as a KeyTold with up to
 * ten sample values. For the server, serverKeys reads pg_constraint and sorts keys into the
 * office's and the program's with ProgramSchema::hasKey. The other functions build SQL text for a
 * caller to run around the step: guard triggers numbered through guardName and dropped by the same
 * number, the temporary rows-left table the guards insert into, dropping keys and making them
 * again as NOT VALID, and VALIDATE statements.
 */
#include "core/schema/stepkeys.h"

#include "core/database.h"
#include "core/listreads.h"
#include "core/schema/schema.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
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
    // Left empty when the key names the parent's primary key without naming its columns.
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
        // A missing target column comes back as '' through coalesce and is not added, which leaves
        // `to` empty.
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
    // Example: orders (customer) names customers (id), ON DELETE CASCADE.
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
    // An unnamed target is filled with the parent's primary key columns in their pk order.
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
    // NO ACTION is left out, so only the actions that change or remove rows are told.
    if (key.onDelete != QLatin1String("NO ACTION"))
        actions << QStringLiteral("ON DELETE ") + key.onDelete;
    if (key.onUpdate != QLatin1String("NO ACTION"))
        actions << QStringLiteral("ON UPDATE ") + key.onUpdate;
    return keyText(key.table, key.from, key.parent, to, actions.join(QLatin1Char(' ')));
}

Result<QStringList> fileTables(sqlite3 *handle)
{
    // Names that start with sqlite, such as sqlite_sequence, are left out.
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
    // -1 for a table without rowids; every breach of such a key then has the same mark.
    qint64 rowid;
    // Before and after are compared by this mark. The table is lowered so that two spellings of
    // one table give the same mark.
    QString mark() const
    {
        return table.toLower() + QLatin1Char('\t') + id + QLatin1Char('\t') +
               QString::number(rowid);
    }
};

// The rows of the key that name what is not there, read row by row: for a key SQLite cannot
// check. A key whose columns cannot be read that way (a column it names is not there) has none.
QList<Breach> breachesRead(sqlite3 *handle, const FileKey &key)
{
    QStringList named;
    QStringList matched;
    auto to = key.to;
    // When the primary key cannot be read, `to` stays empty and no parent condition is built.
    if (to.isEmpty())
        to = Sql::firstColumn(handle,
                              QStringLiteral("SELECT name FROM pragma_table_info(?, 'main') WHERE "
                                             "pk > 0 ORDER BY pk"),
                              {key.parent})
                 .valueOr({});
    // A row with any key column NULL names nothing, so only rows with every column filled are
    // read. Child and parent columns are paired by position.
    for (qsizetype i = 0; i < key.from.size(); ++i) {
        const QString from = Sql::quotedIdentifier(key.from[i]);
        named << QStringLiteral("c.%1 IS NOT NULL").arg(from);
        if (i < to.size())
            matched << QStringLiteral("p.%1 = c.%2").arg(Sql::quotedIdentifier(to[i]), from);
    }
    const auto parent = Sql::firstValue(
        handle,
        QStringLiteral("SELECT count(*) FROM main.sqlite_master WHERE type = 'table' AND name = ? "
                       "COLLATE NOCASE"),
        {key.parent});
    // When the parent table is not there, or no column pair exists, the condition is empty, so
    // every row with its key filled counts as a breach.
    const QString missing =
        parent && parent.value().toInt() > 0 && !matched.isEmpty()
            ? QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM main.%1 AS p WHERE %2)")
                  .arg(Sql::quotedIdentifier(key.parent), matched.join(QStringLiteral(" AND ")))
            : QString();
    // A failed query gives no rows through valueOr, so the key is read as having no breaches.
    const auto rows = Sql::firstColumn(
        handle,
        QStringLiteral("SELECT c._rowid_ FROM main.%1 AS c WHERE %2%3")
            .arg(Sql::quotedIdentifier(key.table), named.join(QStringLiteral(" AND ")), missing));
    QList<Breach> found;
    for (const QString &rowid : rows.valueOr({}))
        found << Breach{key.table, key.id, rowid.toLongLong()};
    return found;
}

// The rows of the keys that name what is not there, and the keys SQLite cannot check at all with
// its words: a table with such a key ("foreign key mismatch - "child" referencing "parent"") has
// every key of its own read row by row.
struct Breaches
{
    QList<Breach> found;
    QHash<QString, QString> unchecked; // SQLite's words, by "table<TAB>key id"
};

Result<Breaches> breachesOf(sqlite3 *handle, const QList<FileKey> &keys)
{
    // Each table is kept once, in the order its first key comes.
    QStringList tables;
    for (const FileKey &key : keys) {
        if (!tables.contains(key.table))
            tables << key.table;
    }
    Breaches breaches;
    for (const QString &table : tables) {
        const auto rows = Sql::textRows(handle,
                                        QStringLiteral("SELECT fkid, \"rowid\" FROM "
                                                       "pragma_foreign_key_check(?, 'main')"),
                                        {table});
        if (rows) {
            for (const QStringList &row : rows.value())
                breaches.found << Breach{
                    table, row[0], row[1].isEmpty() ? -1 : row[1].toLongLong()};
            continue;
        }
        // Any error other than a key mismatch fails the whole read.
        if (!rows.error().description.contains(QLatin1String("foreign key mismatch")))
            return rows.error();
        // When a key mismatches, SQLite names the parent in its message. Every key of the table is
        // then read row by row, and only the keys naming that parent are marked unchecked.
        static const QRegularExpression referencing(QStringLiteral("referencing \"([^\"]*)\""));
        const QString parent = referencing.match(rows.error().description).captured(1);
        for (const FileKey &key : keys) {
            if (key.table != table)
                continue;
            breaches.found << breachesRead(handle, key);
            if (key.parent.compare(parent, Qt::CaseInsensitive) == 0)
                breaches.unchecked.insert(key.table + QLatin1Char('\t') + key.id,
                                          rows.error().description);
        }
    }
    return breaches;
}

// What the rows of the key at `rowids` name (a table without rowids: nothing to show).
Result<QStringList> namedValues(sqlite3 *handle, const FileKey &key, const QList<qint64> &rowids)
{
    QStringList columns;
    for (const QString &column : key.from)
        columns << QStringLiteral("coalesce(%1, '')").arg(Sql::quotedIdentifier(column));
    QStringList values;
    for (qint64 rowid : rowids) {
        // Reading stops at a rowid of -1 (no rowid to look up) or once ten distinct values are
        // held.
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
        // Multiple columns are joined with ", ", and a NULL column shows as empty. Repeated values
        // are shown once.
        if (!values.contains(value.value().toString()))
            values << value.value().toString();
    }
    return values;
}

// Whose keys of the server's catalogue are read.
enum class Whose { Office, Programs };

// The keys of the server's catalogue that `which` picks (a condition on pg_constraint AS c): the
// office's, or the program's.
Result<QList<ServerKey>> serverKeys(const QSqlDatabase &db,
                                    const Sql::ListPart &which,
                                    const ProgramSchema &program,
                                    Whose whose = Whose::Office)
{
    // `which.sql` follows "AND", so it must be a condition on c. The eighth column is true only
    // when the login has USAGE on the role that owns the key's table and can read every row of it.
    // The ninth is that read test alone. Column names are aggregated in key order and split at
    // commas.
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
            "a.attnum = k.att), "
            "pg_get_userbyid(t.relowner), pg_has_role(t.relowner, 'USAGE') AND %1, %1 "
            "FROM pg_constraint AS c JOIN pg_class AS t ON t.oid = c.conrelid "
            "WHERE c.contype = 'f' AND ")
                .arg(everyRowReadable(QStringLiteral("c.conrelid"))) +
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
                      row[5].toString().split(QLatin1Char(',')),
                      row[6].toString(),
                      row[7].toBool(),
                      row[8].toBool()};
        // With Office, keys the program's schema lacks are kept; with Programs, only the keys it
        // has.
        if (program.hasKey(key.table, key.from, key.parent) == (whose == Whose::Programs))
            keys << key;
    }
    return keys;
}

// "OLD.a, OLD.b": the columns of a row of the trigger, `record` OLD or NEW.
QStringList fieldsOf(const QString &record, const QStringList &columns)
{
    QStringList fields;
    for (const QString &column : columns)
        fields << record + QLatin1Char('.') + Sql::quotedIdentifier(column);
    return fields;
}

// Whether a row of the office's names the row of the trigger (`record`) under the key; where the
// program may not read every row of the key's table (it may not read the table, or row-level
// security hides rows from it), any row with the key's columns filled may be named.
QString namedUnder(const ServerKey &key, const QString &record)
{
    const QStringList fields = fieldsOf(record, key.to);
    if (!key.readable)
        return QStringLiteral("(%1 IS NOT NULL)")
            .arg(fields.join(QStringLiteral(" IS NOT NULL AND ")));
    QStringList matched;
    for (qsizetype i = 0; i < key.from.size() && i < fields.size(); ++i)
        matched << QStringLiteral("o.%1 = %2").arg(Sql::quotedIdentifier(key.from[i]), fields[i]);
    return QStringLiteral("EXISTS (SELECT 1 FROM %1 AS o WHERE %2)")
        .arg(key.table, matched.join(QStringLiteral(" AND ")));
}

// The key's definition without the NOT VALID the server adds to one made so (by the office, or
// made again by an earlier step): the same key.
QString declared(const ServerKey &key)
{
    QString definition = key.definition;
    // Without this, madeAgainAfterStep would add a second NOT VALID, and serverKeyText would tell
    // the same key two ways.
    if (definition.endsWith(QLatin1String(" NOT VALID")))
        definition.chop(QLatin1String(" NOT VALID").size());
    return definition;
}

// A guard's trigger and its function share this name, so guardOff must be given the same number
// the guard was made with.
QString guardName(int number)
{
    return QStringLiteral("hl_keep_named_%1").arg(number);
}

// A guard: the trigger `number` of the moment on `table`, `when` it fires, with its function's
// body.
QString guard(const QString &table, const QString &when, int number, const QString &body)
{
    // The function lives in pg_temp and so belongs to this session. The body is dollar-quoted, so
    // quotes in it need no doubling.
    return QStringLiteral("CREATE FUNCTION pg_temp.%1() RETURNS trigger LANGUAGE plpgsql AS "
                          "$hl_guard$\nBEGIN\n%2END\n$hl_guard$;\nCREATE TRIGGER %1 %3 ON %4 FOR "
                          "EACH ROW EXECUTE FUNCTION pg_temp.%1();\n")
        .arg(guardName(number), body, when, table);
}

} // namespace

QString everyRowReadable(const QString &relation)
{
    // `relation` is SQL text giving the table, such as c.conrelid. The test holds when the login
    // may SELECT from it and no row-level security applies to it.
    return QStringLiteral("(has_table_privilege(%1, 'SELECT') AND NOT row_security_active(%1))")
        .arg(relation);
}

QString serverKeyText(const ServerKey &key)
{
    const auto spelt = [](QStringList names) {
        for (QString &name : names)
            name = spelling(name);
        return names;
    };
    // The actions are whatever the definition holds from its first " ON ": ... REFERENCES p(id) ON
    // DELETE CASCADE gives ON DELETE CASCADE.
    const QString definition = declared(key);
    const qsizetype actions = definition.indexOf(QLatin1String(" ON "));
    return keyText(spelling(key.table),
                   spelt(key.from),
                   spelling(key.parent),
                   spelt(key.to),
                   actions < 0 ? QString() : definition.mid(actions + 1));
}

QString rowsLeftTable()
{
    // IF NOT EXISTS lets each setup emit this line more than once. ON COMMIT DROP removes the
    // table with the transaction. It must exist before any guard fires, since the guards insert
    // into it.
    return QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS %1 (KeyNumber integer, Named "
                          "text) ON COMMIT DROP;\n")
        .arg(QLatin1String(kRowsLeft));
}

QString guardOf(const QString &table, const QList<ServerKey> &keys, int number)
{
    QString body;
    // KeyNumber is the key's index in `keys`, so the rows left must be read back against the same
    // list.
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const ServerKey &key = keys[k];
        if (key.parent.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        const QStringList old = fieldsOf(QStringLiteral("OLD"), key.to);
        // Example: deleting customers row 7 while an order names 7 writes (k, '7') and returns
        // NULL, which skips the delete of that row in a BEFORE row trigger. An update fires only
        // when the key columns change; IS DISTINCT FROM treats NULLs as equal.
        body += QStringLiteral("IF (TG_OP = 'DELETE' OR ROW(%1) IS DISTINCT FROM ROW(%2)) AND %3 "
                               "THEN\n    INSERT INTO %4 VALUES (%5, concat_ws(', ', %6));\n    "
                               "RETURN NULL;\nEND IF;\n")
                    .arg(fieldsOf(QStringLiteral("NEW"), key.to).join(QStringLiteral(", ")),
                         old.join(QStringLiteral(", ")),
                         namedUnder(key, QStringLiteral("OLD")),
                         QLatin1String(kRowsLeft))
                    .arg(k)
                    .arg(old.join(QStringLiteral(", ")));
    }
    // Every other row goes on unchanged: OLD lets a delete proceed, NEW lets an update proceed.
    body += QStringLiteral("IF TG_OP = 'DELETE' THEN\n    RETURN OLD;\nEND IF;\nRETURN NEW;\n");
    return guard(table, QStringLiteral("BEFORE DELETE OR UPDATE"), number, body);
}

QString
asideGuardOf(const QString &aside, const QString &table, const QList<ServerKey> &keys, int number)
{
    QString body;
    for (const ServerKey &key : keys) {
        if (key.parent.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        // A copy of a row that stands where it is while the step sets the rows aside (its
        // INSERT comes before its DELETE) is one the guard on the table leaves there.
        const QString named =
            key.readable
                ? namedUnder(key, QStringLiteral("NEW"))
                : QStringLiteral("EXISTS (SELECT 1 FROM %1 AS p WHERE ROW(%2) = ROW(%3))")
                      .arg(table,
                           fieldsOf(QStringLiteral("p"), key.to).join(QStringLiteral(", ")),
                           fieldsOf(QStringLiteral("NEW"), key.to).join(QStringLiteral(", ")));
        // RETURN NULL keeps the row out of the aside table, so it exists only where it stands.
        body += QStringLiteral("IF %1 THEN\n    RETURN NULL;\nEND IF;\n").arg(named);
    }
    body += QStringLiteral("RETURN NEW;\n");
    return guard(aside, QStringLiteral("BEFORE INSERT"), number, body);
}

QString guardOff(const QString &table, int number)
{
    // The trigger is dropped first, because the function cannot be dropped while the trigger uses
    // it.
    return QStringLiteral("DROP TRIGGER %1 ON %2;\nDROP FUNCTION pg_temp.%1();\n")
        .arg(guardName(number), table);
}

// `written` must be lower case. The marks of rows whose keys already name nothing are kept, so
// after() can tell them apart from new ones.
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
    for (const Breach &breach : breaches.value().found)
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
    // By "table<TAB>id": a key SQLite cannot check is told with none of its rows too.
    QMap<QString, QList<qint64>> rowsByKey;
    // Each unchecked key gets an entry even when it has no rows, so it is still told.
    for (const QString &key : breaches.value().unchecked.keys())
        rowsByKey[key];
    for (const Breach &breach : breaches.value().found) {
        const auto key =
            std::find_if(checked.value().cbegin(), checked.value().cend(), [&](const FileKey &k) {
                return k.table == breach.table && k.id == breach.id;
            });
        // A breach whose key is not in the checked list counts as the office's.
        const bool programs =
            key != checked.value().cend() && program.hasKey(key->table, key->from, key->parent);
        // Only a program key's breach that was not there before fails the step. Breaches of the
        // office's keys, and ones already there before, are only told.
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
        // The map is ordered by "table<TAB>id", so keys are told in that order. The count covers
        // every breaching row; the values cover at most ten.
        told << KeyTold{text.value(),
                        it.value().size(),
                        values.value(),
                        breaches.value().unchecked.value(it.key())};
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
            // Every key the program's schema lacks is told, whatever tables the step writes.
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
    // An empty list returns nothing without asking the server. Names are compared with the lowered
    // regclass text, so `tables` must be spelt that way in lower case.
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
    // A key counts when its parent or its own table is one of `tables`.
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
    // When several office keys share the name, the first in oid order is told. A name held only by
    // a program key, or by none, gives nothing.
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
    // NOT VALID leaves the rows already there unchecked, including the ones the guards kept, while
    // every row written later is checked.
    for (const ServerKey &key : keys)
        sql += QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 %3 NOT VALID;\n")
                   .arg(key.table, key.name, declared(key));
    return sql;
}

Result<QList<std::pair<QString, QString>>> serverKeysNotValid(const QSqlDatabase &db,
                                                              const ProgramSchema &program)
{
    // Only the program's keys not yet validated are listed, each paired with the statement that
    // validates it once the rows it fails on are gone.
    const auto keys = serverKeys(
        db, Sql::ListPart{QStringLiteral("NOT c.convalidated"), {}}, program, Whose::Programs);
    if (!keys)
        return keys.error();
    QList<std::pair<QString, QString>> notValid;
    for (const ServerKey &key : keys.value())
        notValid.append(
            {serverKeyText(key),
             QStringLiteral("ALTER TABLE %1 VALIDATE CONSTRAINT %2").arg(key.table, key.name)});
    return notValid;
}

Result<QList<KeyTold>> serverKeysTold(const QSqlDatabase &db, const QList<ServerKey> &keys)
{
    QList<KeyTold> told;
    for (const ServerKey &key : keys) {
        QStringList named;
        QStringList matched;
        // Child and parent columns are paired by position, and a row counts only with every child
        // column filled.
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
        // A key with no dangling rows is not told.
        if (rows.value().isEmpty())
            continue;
        QStringList values;
        for (const QString &value : rows.value()) {
            // The rows come sorted, so the values shown are the first ten distinct ones. The count
            // is every dangling row.
            if (values.size() < kValuesShown && !values.contains(value))
                values << value;
        }
        told << KeyTold{serverKeyText(key), rows.value().size(), values};
    }
    return told;
}

} // namespace Schema
