#include "core/remaketable.h"

#include "core/sqltokens.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <sqlite3.h>

namespace Schema {
namespace {

using SqlTokens::Token;

const QString kKeptTable = QStringLiteral("tblSchemaObjectKept");

QString quoted(const QString &name)
{
    return Sql::quotedIdentifier(name);
}

// A column as pragma_table_xinfo gives it; `hidden` is 2 or 3 for a generated column, whose
// values the table computes.
struct Column
{
    QString name;
    QString type;
    int hidden;
};

// An index, trigger or view as sqlite_master holds it; `order` is the order it was made in.
struct SchemaObject
{
    qint64 order;
    QString type;
    QString name;
    QString table; // sqlite_master's tbl_name: a view's own name
    QString sql;
};

// What stands on the table before it is made anew.
struct Standing
{
    QString name; // as the file spells it
    QString create;
    QList<Column> columns;
    bool rowid = true;
    QList<SchemaObject> own;    // its indexes and triggers
    QList<SchemaObject> naming; // the views and other tables' triggers that name it
    bool statistics = false;
    std::optional<qint64> counter;
};

SqlError remakeFailed(const QString &table, SqlError e)
{
    e.description = QStringLiteral("making %1 anew: %2").arg(table, e.description);
    return e;
}

Result<bool> standsInFile(sqlite3 *handle, const QString &name)
{
    const auto found = Sql::firstValue(
        handle, QStringLiteral("SELECT count(*) FROM main.sqlite_master WHERE name = ?"), {name});
    if (!found)
        return found.error();
    return found.value().toInt() > 0;
}

Result<QList<Column>> columnsOf(sqlite3 *handle, const QString &table)
{
    const auto rows = Sql::textRows(
        handle,
        QStringLiteral("SELECT name, type, hidden FROM pragma_table_xinfo(?, 'main') ORDER BY cid"),
        {table});
    if (!rows)
        return rows.error();
    QList<Column> columns;
    for (const QStringList &row : rows.value())
        columns << Column{row[0], row[1], row[2].toInt()};
    return columns;
}

Result<bool> isRowidTable(sqlite3 *handle, const QString &table)
{
    const auto withoutRowid = Sql::firstValue(
        handle,
        QStringLiteral("SELECT wr FROM pragma_table_list WHERE schema = 'main' AND name = ?"),
        {table});
    if (!withoutRowid)
        return withoutRowid.error();
    return withoutRowid.value().toInt() == 0;
}

// Whether the rowid table has a column that is its rowid: its one key column, declared INTEGER,
// without an index of its own (SQLite gives one to an INTEGER PRIMARY KEY declared DESC, which is
// not the rowid). Copying that column keeps the rowids.
Result<bool> hasRowidColumn(sqlite3 *handle, const QString &table)
{
    const auto key =
        Sql::textRows(handle,
                      QStringLiteral("SELECT type FROM pragma_table_xinfo(?, 'main') WHERE pk > 0"),
                      {table});
    if (!key)
        return key.error();
    const auto keyIndex = Sql::firstValue(
        handle,
        QStringLiteral("SELECT count(*) FROM pragma_index_list(?, 'main') WHERE origin = 'pk'"),
        {table});
    if (!keyIndex)
        return keyIndex.error();
    return key.value().size() == 1 &&
           key.value().first().first().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) ==
               0 &&
           keyIndex.value().toInt() == 0;
}

// Every index, trigger and view of the file that has a text, in the order they were made.
Result<QList<SchemaObject>> schemaObjects(sqlite3 *handle)
{
    const auto rows = Sql::textRows(
        handle,
        QStringLiteral("SELECT rowid, type, name, tbl_name, sql FROM main.sqlite_master WHERE "
                       "type IN ('index', 'trigger', 'view') AND sql IS NOT NULL ORDER BY rowid"));
    if (!rows)
        return rows.error();
    QList<SchemaObject> objects;
    for (const QStringList &row : rows.value())
        objects << SchemaObject{row[0].toLongLong(), row[1], row[2], row[3], row[4]};
    return objects;
}

bool isOn(const SchemaObject &object, const QString &table)
{
    return object.table.compare(table, Qt::CaseInsensitive) == 0;
}

// The views and the other tables' triggers whose text names the table, and, as dropping a view
// leaves those that name it naming nothing, the views and triggers that name such a view and the
// triggers on it. SQLite checks each of them when a table takes a name, and they read the table
// by its name whatever its definition.
QList<SchemaObject> namingObjects(const QList<SchemaObject> &objects, const QString &table)
{
    QSet<QString> names{table.toLower()};
    QList<SchemaObject> naming;
    for (bool found = true; found;) {
        found = false;
        for (const SchemaObject &object : objects) {
            const bool taken =
                std::any_of(naming.cbegin(), naming.cend(), [&](const SchemaObject &o) {
                    return o.order == object.order;
                });
            if (taken || object.type == QLatin1String("index") || isOn(object, table))
                continue;
            if (!names.contains(object.table.toLower()) && !SqlTokens::namesAny(object.sql, names))
                continue;
            naming << object;
            if (object.type == QLatin1String("view"))
                names.insert(object.name.toLower());
            found = true;
        }
    }
    return naming;
}

Result<Standing> readStanding(sqlite3 *handle, const QString &table)
{
    const auto create = Sql::textRows(handle,
                                      QStringLiteral("SELECT name, sql FROM main.sqlite_master "
                                                     "WHERE type = 'table' AND name = ? COLLATE "
                                                     "NOCASE"),
                                      {table});
    if (!create)
        return create.error();
    if (create.value().isEmpty())
        return SqlError{1, QStringLiteral("no such table: %1").arg(table)};
    Standing standing;
    standing.name = create.value().first().at(0);
    standing.create = create.value().first().at(1);
    auto columns = columnsOf(handle, standing.name);
    if (!columns)
        return columns.error();
    standing.columns = columns.value();
    const auto rowid = isRowidTable(handle, standing.name);
    if (!rowid)
        return rowid.error();
    standing.rowid = rowid.value();
    const auto objects = schemaObjects(handle);
    if (!objects)
        return objects.error();
    for (const SchemaObject &object : objects.value()) {
        if (object.type != QLatin1String("view") && isOn(object, standing.name))
            standing.own << object;
    }
    standing.naming = namingObjects(objects.value(), standing.name);
    const auto statistics = standsInFile(handle, QStringLiteral("sqlite_stat1"));
    if (!statistics)
        return statistics.error();
    if (statistics.value()) {
        const auto rows = Sql::firstValue(
            handle,
            QStringLiteral("SELECT count(*) FROM main.sqlite_stat1 WHERE tbl = ? COLLATE NOCASE"),
            {standing.name});
        if (!rows)
            return rows.error();
        standing.statistics = rows.value().toInt() > 0;
    }
    const auto sequence = standsInFile(handle, QStringLiteral("sqlite_sequence"));
    if (!sequence)
        return sequence.error();
    if (sequence.value()) {
        const auto counter = Sql::firstValue(
            handle,
            QStringLiteral("SELECT seq FROM main.sqlite_sequence WHERE name = ? COLLATE NOCASE"),
            {standing.name});
        if (!counter)
            return counter.error();
        if (!counter.value().isNull())
            standing.counter = counter.value().toLongLong();
    }
    return standing;
}

bool isTableConstraint(const Token &first)
{
    static const QStringList keywords{QStringLiteral("CONSTRAINT"),
                                      QStringLiteral("PRIMARY"),
                                      QStringLiteral("UNIQUE"),
                                      QStringLiteral("CHECK"),
                                      QStringLiteral("FOREIGN")};
    return first.kind == Token::Kind::Word && keywords.contains(first.value, Qt::CaseInsensitive);
}

// The token that opens the column list of a CREATE TABLE text (-1 for CREATE TABLE ... AS).
qsizetype columnListOpening(const QList<Token> &tokens)
{
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token &token = tokens[i];
        if (token.kind == Token::Kind::Word &&
            token.value.compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0)
            return -1;
        if (token.kind == Token::Kind::Mark && token.value == QLatin1String("("))
            return i;
    }
    return -1;
}

// The column items of a CREATE TABLE text's column list (its table constraints left out).
QList<SqlTokens::Item> columnItems(const QList<Token> &tokens)
{
    QList<SqlTokens::Item> columns;
    for (const SqlTokens::Item &item : SqlTokens::listItems(tokens, columnListOpening(tokens))) {
        if (!isTableConstraint(item.first))
            columns << item;
    }
    return columns;
}

// A column's definition as the table's own text gives it (its name, type, constraints, the
// comments between them); its name and declared type where the text gives none.
QString columnDefinition(const Standing &standing, const Column &column)
{
    const QList<Token> tokens = SqlTokens::tokens(standing.create);
    for (const SqlTokens::Item &item : columnItems(tokens)) {
        if (item.first.value.compare(column.name, Qt::CaseInsensitive) == 0)
            return standing.create.mid(item.from, item.to - item.from);
    }
    return (quoted(column.name) + QLatin1Char(' ') + column.type).trimmed();
}

// The working table's CREATE TABLE text: the step's definition, with each column of the table
// that the step does not know after the step's columns (before its table constraints), on lines
// of their own after the comment that ends the step's last column, if any.
Result<QString> workingTableSql(const Remake &remake, const Standing &standing)
{
    QString sql = QStringLiteral("CREATE TABLE %1 (%2\n)%3")
                      .arg(quoted(remake.working), remake.definition, remake.options);
    const QList<SqlTokens::Item> known = columnItems(SqlTokens::tokens(sql));
    if (known.isEmpty())
        return SqlError{1, QStringLiteral("the step gives the table no columns"), sql};
    QStringList carried;
    for (const Column &column : standing.columns) {
        const bool isKnown =
            std::any_of(known.cbegin(), known.cend(), [&](const SqlTokens::Item &item) {
                return item.first.value.compare(column.name, Qt::CaseInsensitive) == 0;
            });
        if (!isKnown)
            carried << QStringLiteral("    , ") + columnDefinition(standing, column);
    }
    if (carried.isEmpty())
        return sql;
    const SqlTokens::Item &last = known.last();
    const qsizetype lineEnd = sql.lastIndexOf(QLatin1Char('\n'), last.separator - 1);
    if (lineEnd >= last.to)
        return sql.insert(lineEnd + 1, carried.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    return sql.insert(last.to, QLatin1Char('\n') + carried.join(QLatin1Char('\n')));
}

// The columns whose values move: those of both tables that the new table does not compute;
// `rowid` first where the new table has no column that is its rowid.
Result<QStringList> copiedColumns(sqlite3 *handle, const Standing &standing, const QString &working)
{
    const auto made = columnsOf(handle, working);
    if (!made)
        return made.error();
    QStringList copied;
    for (const Column &column : made.value()) {
        const auto old =
            std::find_if(standing.columns.cbegin(), standing.columns.cend(), [&](const Column &c) {
                return c.name.compare(column.name, Qt::CaseInsensitive) == 0;
            });
        if (column.hidden == 0 && old != standing.columns.cend())
            copied << quoted(column.name);
    }
    const auto rowid = isRowidTable(handle, working);
    if (!rowid)
        return rowid.error();
    const auto rowidColumn = hasRowidColumn(handle, working);
    if (!rowidColumn)
        return rowidColumn.error();
    if (standing.rowid && rowid.value() && !rowidColumn.value())
        copied.prepend(QStringLiteral("rowid"));
    return copied;
}

// The legacy rename (PRAGMA legacy_alter_table) for one rename: it checks no view or trigger of
// the file and changes none of them, only the renamed table's own text. SQLite's rename checks
// them all, so one of the office's that was already broken (naming a table it dropped) would stop
// a step at every start.
class LegacyRename
{
public:
    explicit LegacyRename(sqlite3 *handle)
        : m_handle(handle)
    {
        const auto on = Sql::firstValue(handle, QStringLiteral("PRAGMA legacy_alter_table"));
        m_wasOn = on && on.value().toInt() != 0;
    }
    ~LegacyRename()
    {
        if (!m_wasOn)
            (void)Sql::runScript(m_handle, QStringLiteral("PRAGMA legacy_alter_table = OFF"));
    }
    Status rename(const QString &from, const QString &to)
    {
        return Sql::runScript(m_handle,
                              QStringLiteral("PRAGMA legacy_alter_table = ON;\nALTER TABLE "
                                             "main.%1 RENAME TO %2;")
                                  .arg(quoted(from), quoted(to)));
    }
    LegacyRename(const LegacyRename &) = delete;
    LegacyRename &operator=(const LegacyRename &) = delete;

private:
    sqlite3 *m_handle;
    bool m_wasOn = false;
};

Status dropNaming(sqlite3 *handle, const QList<SchemaObject> &naming)
{
    // A view's triggers go with it: the triggers first.
    QString drops;
    for (const QString &type : {QStringLiteral("trigger"), QStringLiteral("view")}) {
        for (const SchemaObject &object : naming) {
            if (object.type == type)
                drops +=
                    QStringLiteral("DROP %1 main.%2;\n").arg(type.toUpper(), quoted(object.name));
        }
    }
    return Sql::runScript(handle, drops);
}

QString keptTableSql()
{
    QFile file(QStringLiteral(":/schema/tblschemaobjectkept.sql"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Keeps the text of what SQLite refused to make again, with its reason.
Status keep(sqlite3 *handle, const SchemaObject &object, const ObjectKept &kept)
{
    if (const Status made = Sql::runScript(handle, keptTableSql()); !made)
        return made;
    auto insert = Sql::Statement::prepare(
        handle,
        QStringLiteral("INSERT INTO main.%1 (Kind, Name, TableName, Sql, Reason) VALUES (?, ?, "
                       "?, ?, ?)")
            .arg(kKeptTable));
    if (!insert)
        return insert.error();
    return insert.value().run({kept.kind, kept.name, kept.table, object.sql, kept.reason});
}

// Whether SQLite refused the text itself (a name it cannot resolve, a constraint the rows break),
// rather than failing to read or write the file, which fails the step.
bool isRefusal(const SqlError &e)
{
    const int primary = e.number & 0xff;
    return primary == SQLITE_ERROR || primary == SQLITE_CONSTRAINT;
}

// Makes the object again from its text, under a savepoint of its own: one SQLite refuses leaves
// nothing behind and is kept instead.
Status makeAgain(sqlite3 *handle,
                 const SchemaObject &object,
                 const QString &table,
                 QList<ObjectKept> &kept)
{
    if (const Status s = Sql::runScript(handle, QStringLiteral("SAVEPOINT remade_object")); !s)
        return s;
    const Status made = Sql::runScript(handle, object.sql);
    if (made)
        return Sql::runScript(handle, QStringLiteral("RELEASE remade_object"));
    if (!isRefusal(made.error()))
        return made;
    if (const Status s = Sql::runScript(
            handle, QStringLiteral("ROLLBACK TO remade_object; RELEASE remade_object"));
        !s)
        return s;
    const ObjectKept refused{object.type, object.name, table, made.error().description};
    if (const Status s = keep(handle, object, refused); !s)
        return s;
    kept << refused;
    return success();
}

// The counter of numbers handed out: what it was, or the largest key where that is larger; a
// number given out once (a posted line's) is never given again. Only a table with AUTOINCREMENT
// has one.
Status carryCounter(sqlite3 *handle, const QString &table, qint64 counter)
{
    auto set = Sql::Statement::prepare(
        handle,
        QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) SELECT ?1, max(?2, "
                       "coalesce((SELECT max(rowid) FROM main.%1), 0))")
            .arg(quoted(table)));
    if (!set)
        return set.error();
    auto drop = Sql::Statement::prepare(
        handle, QStringLiteral("DELETE FROM main.sqlite_sequence WHERE name = ? COLLATE NOCASE"));
    if (!drop)
        return drop.error();
    if (const Status s = drop.value().run({table}); !s)
        return s;
    return set.value().run({table, counter});
}

bool hasAutoincrement(const QString &sql)
{
    const QList<Token> tokens = SqlTokens::tokens(sql);
    return std::any_of(tokens.cbegin(), tokens.cend(), [](const Token &token) {
        return token.kind == Token::Kind::Word &&
               token.value.compare(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive) == 0;
    });
}

// Makes the working table with `create`, copies the rows into it in their order, drops the table
// and gives the working table its name. What names the table has been dropped.
Status
replaceTable(sqlite3 *handle, const Standing &standing, const QString &create, const Remake &remake)
{
    const QString &working = remake.working;
    if (const Status s = Sql::runScript(handle, create); !s)
        return s;
    const auto columns = copiedColumns(handle, standing, working);
    if (!columns)
        return columns.error();
    if (const Status s = Sql::runScript(
            handle,
            QStringLiteral(
                "INSERT INTO main.%1 (%2) SELECT %2 FROM main.%3%4;\nDROP TABLE main.%3;")
                .arg(quoted(working),
                     columns.value().join(QStringLiteral(", ")),
                     quoted(standing.name),
                     standing.rowid ? QStringLiteral(" ORDER BY rowid") : QString()));
        !s)
        return s;
    LegacyRename legacy(handle);
    return legacy.rename(working, remake.table);
}

// Makes the table's indexes and triggers, and the views and triggers that named it, again in the
// order they were made.
Status makeStandingAgain(sqlite3 *handle,
                         const Standing &standing,
                         const QString &table,
                         QList<ObjectKept> &kept)
{
    QList<SchemaObject> again = standing.own + standing.naming;
    std::sort(again.begin(), again.end(), [](const SchemaObject &a, const SchemaObject &b) {
        return a.order < b.order;
    });
    for (const SchemaObject &object : again) {
        if (const Status s = makeAgain(handle, object, table, kept); !s)
            return s;
    }
    return success();
}

// The indexes the step gives the new table that do not stand by now: the table's own were made
// again from their texts (the step repeats those it made the table with).
Status makeStepIndexes(sqlite3 *handle, const QStringList &indexes)
{
    static const QRegularExpression named(QStringLiteral("^CREATE (?:UNIQUE )?INDEX (\\w+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (const QString &index : indexes) {
        const auto stands = standsInFile(handle, named.match(index).captured(1));
        if (!stands)
            return stands.error();
        if (stands.value())
            continue;
        if (const Status s = Sql::runScript(handle, index); !s)
            return s;
    }
    return success();
}

Status remakeStanding(sqlite3 *handle,
                      const Remake &remake,
                      const Standing &standing,
                      QList<ObjectKept> &kept)
{
    const auto create = workingTableSql(remake, standing);
    if (!create)
        return create.error();
    if (const Status s = dropNaming(handle, standing.naming); !s)
        return s;
    if (const Status s = replaceTable(handle, standing, create.value(), remake); !s)
        return s;
    if (const Status s = makeStandingAgain(handle, standing, remake.table, kept); !s)
        return s;
    if (const Status s = makeStepIndexes(handle, remake.indexes); !s)
        return s;
    if (standing.counter && hasAutoincrement(create.value())) {
        if (const Status s = carryCounter(handle, remake.table, *standing.counter); !s)
            return s;
    }
    if (standing.statistics)
        return Sql::runScript(handle, QStringLiteral("ANALYZE main.%1").arg(quoted(remake.table)));
    return success();
}

} // namespace

QList<StepRemake> remakesIn(const QString &stepSql)
{
    // The working table made, the rows copied into it, the table dropped, the working table
    // renamed to it, and the indexes of the new table, statement after statement.
    static const QRegularExpression remade(
        QStringLiteral("^CREATE TABLE (\\w+) \\(([^;]*?)\\n\\)([^;\\n]*);\\n"
                       "INSERT INTO \\1\\b[^;]*;\\n"
                       "DROP TABLE (\\w+);\\n"
                       "ALTER TABLE \\1 RENAME TO \\4;\\n?"
                       "((?:CREATE (?:UNIQUE )?INDEX \\w+ ON \\4 \\([^;]*\\);\\n?)*)"),
        QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption |
            QRegularExpression::CaseInsensitiveOption);
    QList<StepRemake> found;
    for (auto it = remade.globalMatch(stepSql); it.hasNext();) {
        const auto m = it.next();
        QStringList indexes;
        for (const QString &index :
             m.captured(5).split(QRegularExpression(QStringLiteral(";\\n?")), Qt::SkipEmptyParts))
            indexes << index.trimmed();
        found << StepRemake{{m.captured(4), m.captured(1), m.captured(2), m.captured(3), indexes},
                            m.capturedStart(),
                            m.capturedEnd()};
    }
    return found;
}

Status renameTable(sqlite3 *handle, const QString &from, const QString &to)
{
    if (const Status s = Sql::runScript(handle, QStringLiteral("SAVEPOINT renamed_table")); !s)
        return s;
    const Status followed = Sql::runScript(
        handle, QStringLiteral("ALTER TABLE main.%1 RENAME TO %2").arg(quoted(from), quoted(to)));
    if (followed)
        return Sql::runScript(handle, QStringLiteral("RELEASE renamed_table"));
    if (const Status s = Sql::runScript(
            handle, QStringLiteral("ROLLBACK TO renamed_table; RELEASE renamed_table"));
        !s)
        return s;
    LegacyRename legacy(handle);
    return legacy.rename(from, to);
}

Status remakeTable(sqlite3 *handle, const Remake &remake, QList<ObjectKept> &kept)
{
    const auto standing = readStanding(handle, remake.table);
    if (!standing)
        return remakeFailed(remake.table, standing.error());
    if (const Status s = remakeStanding(handle, remake, standing.value(), kept); !s)
        return remakeFailed(remake.table, s.error());
    return success();
}

} // namespace Schema
