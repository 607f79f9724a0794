#include "core/schema/remaketable.h"

#include "core/schema/sqltokens.h"
#include "core/schema/stepstatements.h"
#include "core/schema/storedtexts.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <sqlite3.h>

namespace Schema {
namespace {

using SqlTokens::is;
using SqlTokens::isMark;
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
    // The office's columns whose own definitions SQLite refused in the new table: each is carried
    // with its name, type and collation only, one the table computes is left out.
    QStringList refusedColumns;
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

// The column of the rowid table that is its rowid: its one key column, declared INTEGER, without
// an index of its own (SQLite gives one to an INTEGER PRIMARY KEY declared DESC, which is not the
// rowid); none when it has none. Copying that column keeps the rowids.
Result<std::optional<QString>> rowidColumn(sqlite3 *handle, const QString &table)
{
    const auto key = Sql::textRows(
        handle,
        QStringLiteral("SELECT name, type FROM pragma_table_xinfo(?, 'main') WHERE pk > 0"),
        {table});
    if (!key)
        return key.error();
    const auto keyIndex = Sql::firstValue(
        handle,
        QStringLiteral("SELECT count(*) FROM pragma_index_list(?, 'main') WHERE origin = 'pk'"),
        {table});
    if (!keyIndex)
        return keyIndex.error();
    if (key.value().size() == 1 &&
        key.value().first().at(1).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0 &&
        keyIndex.value().toInt() == 0)
        return std::optional<QString>(key.value().first().at(0));
    return std::optional<QString>();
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

// The objects with every trigger made after a trigger among them on the same table, in their
// order: SQLite fires the triggers of one table and event the last made first, and a trigger made
// again is the last made, so those made after it are made again after it and each keeps its place.
QList<SchemaObject> withLaterTriggers(const QList<SchemaObject> &objects,
                                      QList<SchemaObject> remade)
{
    QHash<QString, qint64> first; // the first trigger made again on each table
    for (const SchemaObject &object : remade) {
        if (object.type != QLatin1String("trigger"))
            continue;
        const QString table = object.table.toLower();
        first[table] = std::min(first.value(table, object.order), object.order);
    }
    for (const SchemaObject &object : objects) {
        const auto from = first.constFind(object.table.toLower());
        if (object.type != QLatin1String("trigger") || from == first.cend() || object.order < *from)
            continue;
        if (std::none_of(remade.cbegin(), remade.cend(), [&](const SchemaObject &o) {
                return o.order == object.order;
            }))
            remade << object;
    }
    return remade;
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
    standing.naming =
        withLaterTriggers(objects.value(), namingObjects(objects.value(), standing.name));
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

// The column items of a CREATE TABLE text's column list (its table constraints left out).
QList<SqlTokens::Item> columnItems(const QList<Token> &tokens)
{
    QList<SqlTokens::Item> columns;
    for (const SqlTokens::Item &item :
         SqlTokens::listItems(tokens, SqlTokens::columnListOpening(tokens))) {
        if (!SqlTokens::opensTableConstraint(item.first))
            columns << item;
    }
    return columns;
}

// The table constraints of a CREATE TABLE text, each as its text gives it.
QStringList tableConstraints(const QString &create)
{
    const QList<Token> tokens = SqlTokens::tokens(create);
    QStringList constraints;
    for (const SqlTokens::Item &item :
         SqlTokens::listItems(tokens, SqlTokens::columnListOpening(tokens))) {
        if (SqlTokens::opensTableConstraint(item.first))
            constraints << create.mid(item.from, item.to - item.from);
    }
    return constraints;
}

// A column defined by its name, declared type and collation alone.
QString bareDefinition(const Standing &standing, const Column &column)
{
    return (quoted(column.name) + QLatin1Char(' ') + SqlTokens::declaredType(column.type))
               .trimmed() +
           SqlTokens::columnCollation(standing.create, column.name);
}

// A column's definition as the table's own text gives it (its name, type, constraints, the
// comments between them); the bare definition where the text gives none or SQLite refused it.
QString columnDefinition(const Standing &standing, const Column &column)
{
    if (standing.refusedColumns.contains(column.name, Qt::CaseInsensitive))
        return bareDefinition(standing, column);
    const QList<Token> tokens = SqlTokens::tokens(standing.create);
    for (const SqlTokens::Item &item : columnItems(tokens)) {
        if (item.first.value.compare(column.name, Qt::CaseInsensitive) == 0)
            return standing.create.mid(item.from, item.to - item.from);
    }
    return bareDefinition(standing, column);
}

// What the working table carries beyond the step's definition: the office's columns (those the
// table has that neither the step's definition nor the program's steps before it make; a column
// of the program's that the definition leaves out is one the step drops) and the office's table
// constraints (those of the table's text that neither the program's text nor the step's has).
struct Carried
{
    QList<Column> columns;
    QStringList constraints;
};

Carried carriedBeyond(const Remake &remake,
                      const Standing &standing,
                      const ProgramSchema &program,
                      const QList<SqlTokens::Item> &known,
                      const QString &stepSql)
{
    Carried carried;
    for (const Column &column : standing.columns) {
        const bool isKnown =
            std::any_of(known.cbegin(), known.cend(), [&](const SqlTokens::Item &item) {
                return item.first.value.compare(column.name, Qt::CaseInsensitive) == 0;
            });
        const bool leftOut = column.hidden != 0 &&
                             standing.refusedColumns.contains(column.name, Qt::CaseInsensitive);
        if (!isKnown && !leftOut && !program.hasColumn(remake.table, column.name))
            carried.columns << column;
    }
    QStringList stepConstraints;
    for (const QString &constraint : tableConstraints(stepSql))
        stepConstraints << constraintWords(constraint);
    for (const QString &constraint : tableConstraints(standing.create)) {
        if (!program.hasConstraint(remake.table, constraint) &&
            !stepConstraints.contains(constraintWords(constraint)))
            carried.constraints << constraint;
    }
    return carried;
}

// The working table's CREATE TABLE text: the step's definition, with each column carried after the
// step's columns (before its table constraints), on lines of their own after the comment that
// ends the step's last column, if any, and each constraint carried after the step's own.
Result<QString> workingTableSql(const Remake &remake,
                                const Standing &standing,
                                const ProgramSchema &program,
                                Carried &carried)
{
    QString sql = QStringLiteral("CREATE TABLE %1 (%2\n)%3")
                      .arg(quoted(remake.working), remake.definition, remake.options);
    const QList<Token> tokens = SqlTokens::tokens(sql);
    const QList<SqlTokens::Item> known = columnItems(tokens);
    if (known.isEmpty())
        return SqlError{1, QStringLiteral("the step gives the table no columns"), sql};
    carried = carriedBeyond(remake, standing, program, known, sql);
    const QList<SqlTokens::Item> items =
        SqlTokens::listItems(tokens, SqlTokens::columnListOpening(tokens));
    QStringList lines;
    for (const QString &constraint : carried.constraints)
        lines << QStringLiteral("    , ") + constraint;
    if (!lines.isEmpty())
        sql.insert(items.last().separator, lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    lines.clear();
    for (const Column &column : carried.columns)
        lines << QStringLiteral("    , ") + columnDefinition(standing, column);
    if (lines.isEmpty())
        return sql;
    const SqlTokens::Item &last = known.last();
    const qsizetype lineEnd = sql.lastIndexOf(QLatin1Char('\n'), last.separator - 1);
    if (lineEnd >= last.to)
        return sql.insert(lineEnd + 1, lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    return sql.insert(last.to, QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
}

bool namedIn(const QList<Column> &columns, const QString &name)
{
    return std::any_of(columns.cbegin(), columns.cend(), [&](const Column &c) {
        return c.name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

// The name that reaches a row's rowid in both tables: rowid, _rowid_ or oid, the first that no
// column of either takes for itself (SQLite's names of the rowid stand for a column of that
// name where there is one); empty when all three are columns.
QString rowidName(const QList<Column> &from, const QList<Column> &to)
{
    for (const char *name : {"rowid", "_rowid_", "oid"}) {
        if (!namedIn(from, QLatin1String(name)) && !namedIn(to, QLatin1String(name)))
            return QLatin1String(name);
    }
    return {};
}

// Whether the copy must carry the rowids itself: both tables have them and no column of the table
// copied is the new table's rowid (it has none, or a key the step gives the table, which the rows'
// rowids then number).
Result<bool> copiesRowids(sqlite3 *handle, const Standing &standing, const QString &working)
{
    const auto rowid = isRowidTable(handle, working);
    if (!rowid)
        return rowid.error();
    const auto column = rowidColumn(handle, working);
    if (!column)
        return column.error();
    return standing.rowid && rowid.value() &&
           (!column.value() || !namedIn(standing.columns, *column.value()));
}

// Whether an item of the SELECT is the column `name` of the table read, as it is.
bool isColumnAsItIs(const QList<Token> &item, const InsertSelect &copy, const QString &name)
{
    const auto isName = [&name](const Token &token) {
        return (token.kind == Token::Kind::Word || token.kind == Token::Kind::Name) &&
               token.value.compare(name, Qt::CaseInsensitive) == 0;
    };
    if (item.size() == 3 && isMark(item[1], ".") &&
        item[0].value.compare(copy.qualifier, Qt::CaseInsensitive) == 0)
        return isName(item[2]);
    return item.size() == 1 && isName(item[0]);
}

// Whether the step's copy takes every row and every column as it is (all of them, or each into
// the column of its name), so that the runner's copy of every column both tables have is the
// same copy: it reads the table alone, filters nothing and changes no value.
bool copiesAsItIs(const InsertSelect &copy)
{
    const bool plainRest =
        copy.rest.isEmpty() || (is(copy.rest.first(), QLatin1StringView("ORDER")) &&
                                std::none_of(copy.rest.cbegin(), copy.rest.cend(), [](auto &t) {
                                    return is(t, QLatin1StringView("LIMIT"));
                                }));
    if (!plainRest)
        return false;
    if (copy.items.size() == 1 && copy.items.first().size() == 1 &&
        isMark(copy.items.first().first(), "*"))
        return copy.targets.isEmpty();
    if (copy.items.size() != copy.targets.size())
        return false;
    for (qsizetype i = 0; i < copy.items.size(); ++i) {
        if (!isColumnAsItIs(copy.items[i], copy, copy.targets[i]))
            return false;
    }
    return true;
}

// The runner's copy: every column both tables have that the new table does not compute, with
// the rowids where it must carry them, in rowid order.
Result<QString>
copyAsItIs(sqlite3 *handle, const Standing &standing, const QString &working, const QString &rowid)
{
    const auto made = columnsOf(handle, working);
    if (!made)
        return made.error();
    QStringList copied;
    for (const Column &column : made.value()) {
        if (column.hidden == 0 && namedIn(standing.columns, column.name))
            copied << quoted(column.name);
    }
    const auto rowids = copiesRowids(handle, standing, working);
    if (!rowids)
        return rowids.error();
    if (rowids.value() && !rowid.isEmpty())
        copied.prepend(rowid);
    return QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM main.%3%4")
        .arg(quoted(working),
             copied.join(QStringLiteral(", ")),
             quoted(standing.name),
             standing.rowid && !rowid.isEmpty() ? QStringLiteral(" ORDER BY ") + rowid : QString());
}

// The step's own copy, the office's columns and the rowids added to what it writes and reads.
Result<QString> stepCopy(sqlite3 *handle,
                         const Standing &standing,
                         const Remake &remake,
                         const InsertSelect &copy,
                         const Carried &carried,
                         const QString &rowid)
{
    QStringList targets;
    QStringList read;
    for (const Column &column : carried.columns) {
        if (column.hidden != 0)
            continue;
        targets << quoted(column.name);
        read << quoted(copy.qualifier) + QLatin1Char('.') + quoted(column.name);
    }
    const auto rowids = copiesRowids(handle, standing, remake.working);
    if (!rowids)
        return rowids.error();
    const auto column = rowidColumn(handle, remake.working);
    if (!column)
        return column.error();
    QStringList rowidNames{
        QStringLiteral("rowid"), QStringLiteral("_rowid_"), QStringLiteral("oid")};
    if (column.value())
        rowidNames << *column.value();
    const bool namesRowid =
        std::any_of(copy.targets.cbegin(), copy.targets.cend(), [&](const QString &target) {
            return rowidNames.contains(target, Qt::CaseInsensitive);
        });
    if (rowids.value() && !rowid.isEmpty() && !namesRowid) {
        targets << rowid;
        read << quoted(copy.qualifier) + QLatin1Char('.') + rowid;
    }
    if (targets.isEmpty())
        return remake.copy;
    if (copy.targets.isEmpty())
        return SqlError{1,
                        QStringLiteral("the step's copy of %1 names none of the columns it writes, "
                                       "so the columns of the office's cannot be added to it")
                            .arg(remake.table),
                        remake.copy};
    QString sql = remake.copy;
    sql.insert(copy.from,
               read.join(QStringLiteral(", ")).prepend(QStringLiteral(", ")) + QLatin1Char(' '));
    sql.insert(copy.targetsEnd, QStringLiteral(", ") + targets.join(QStringLiteral(", ")));
    return sql;
}

// The copy that fills the working table: the runner's where the step's takes every column as it
// is, else the step's own with the office's columns and the rowids added.
Result<QString>
copySql(sqlite3 *handle, const Standing &standing, const Remake &remake, const Carried &carried)
{
    const auto made = columnsOf(handle, remake.working);
    if (!made)
        return made.error();
    const QString rowid = rowidName(standing.columns, made.value());
    const std::optional<InsertSelect> copy = readInsertSelect(remake.copy);
    if (!copy || copy->source.compare(standing.name, Qt::CaseInsensitive) != 0)
        return SqlError{1,
                        QStringLiteral("the step's copy does not read %1 as a copy into %2 does")
                            .arg(remake.table, remake.working),
                        remake.copy};
    if (copiesAsItIs(*copy))
        return copyAsItIs(handle, standing, remake.working, rowid);
    return stepCopy(handle, standing, remake, *copy, carried, rowid);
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

// Makes the object again from its text: one SQLite refuses leaves nothing behind and is kept
// instead.
Status makeAgain(sqlite3 *handle,
                 const SchemaObject &object,
                 const QString &table,
                 QList<ObjectKept> &kept)
{
    return makeOrKeep(handle, {object.type, object.name, table, {}}, object.sql, kept);
}

// The counter of numbers handed out: what it was, or the largest key where that is larger; a
// number given out once (a posted line's) is never given again. Only a table with AUTOINCREMENT
// has one.
Status carryCounter(sqlite3 *handle, const QString &table, qint64 counter)
{
    auto set = Sql::Statement::prepare(
        handle,
        QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) SELECT ?1, max(?2, "
                       "coalesce((SELECT max(_rowid_) FROM main.%1), 0))")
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

// A table constraint's name for the office: its own name, or its text.
QString constraintName(const QString &constraint)
{
    const QList<Token> tokens = SqlTokens::tokens(constraint);
    if (tokens.size() > 1 && is(tokens[0], QLatin1StringView("CONSTRAINT")))
        return tokens[1].value;
    return constraint.simplified();
}

// What a working table SQLite refused leaves out of its text, each with the text it leaves out:
// the office's table constraints first; then the office's columns' own definitions (a check, a
// default, a computed value, a function this SQLite lacks), each column carried with its values
// under its name, type and collation, one the table computes left out. Empty when nothing is
// left to leave out.
QList<std::pair<ObjectKept, QString>>
leaveOutRefused(Standing &without, const Carried &carried, const QString &table, const QString &why)
{
    QList<std::pair<ObjectKept, QString>> left;
    if (!carried.constraints.isEmpty()) {
        for (const QString &constraint : carried.constraints) {
            without.create.remove(constraint);
            left.append({{QStringLiteral("constraint"), constraintName(constraint), table, why},
                         constraint});
        }
        return left;
    }
    for (const Column &column : carried.columns) {
        const QString definition = columnDefinition(without, column);
        if (column.hidden == 0 && definition == bareDefinition(without, column))
            continue;
        const QString kept = column.hidden != 0
                                 ? QStringLiteral("; the column is left out, its values computed")
                                 : QStringLiteral("; the column is kept with its values, under its "
                                                  "name, type and collation only");
        left.append({{QStringLiteral("column"), column.name, table, why + kept}, definition});
        without.refusedColumns << column.name;
    }
    return left;
}

// Makes the working table with `create` and copies the rows into it. What of the office's SQLite
// refuses there (a check the rows do not meet, a function it lacks) is left out, kept and told,
// and the table is made without it.
Result<QString> fillWorkingTable(sqlite3 *handle,
                                 const Standing &standing,
                                 const Remake &remake,
                                 const ProgramSchema &program,
                                 QList<ObjectKept> &kept)
{
    Carried carried;
    const auto create = workingTableSql(remake, standing, program, carried);
    if (!create)
        return create.error();
    if (const Status s = Sql::runScript(handle, QStringLiteral("SAVEPOINT working_table")); !s)
        return s.error();
    // Its text carries definitions of the office's, taken from the table's own text: made as
    // such a text is.
    const auto made = StoredTexts::make(
        handle, {QStringLiteral("table"), remake.working, QStringLiteral("main")}, create.value());
    if (!made)
        return made.error();
    Status filled =
        made.value() ? Status(SqlError{SQLITE_ERROR, *made.value(), create.value()}) : success();
    if (filled) {
        const auto copy = copySql(handle, standing, remake, carried);
        filled = copy ? Sql::runOne(handle, copy.value()) : Status(copy.error());
    }
    if (filled) {
        if (const Status s = Sql::runScript(handle, QStringLiteral("RELEASE working_table")); !s)
            return s.error();
        return create.value();
    }
    if (!StoredTexts::isRefusal(filled.error()))
        return filled.error();
    Standing without = standing;
    const auto left = leaveOutRefused(without, carried, remake.table, filled.error().description);
    if (left.isEmpty())
        return filled.error();
    if (const Status s = Sql::runScript(
            handle, QStringLiteral("ROLLBACK TO working_table; RELEASE working_table"));
        !s)
        return s.error();
    for (const auto &[object, text] : left) {
        if (const Status s = keepObject(handle, object, text, kept); !s)
            return s.error();
    }
    return fillWorkingTable(handle, without, remake, program, kept);
}

// Makes the working table and fills it, drops the table and gives the working table its name.
// What names the table has been dropped. The text the table was made with is the answer.
Result<QString> replaceTable(sqlite3 *handle,
                             const Standing &standing,
                             const Remake &remake,
                             const ProgramSchema &program,
                             QList<ObjectKept> &kept)
{
    const auto create = fillWorkingTable(handle, standing, remake, program, kept);
    if (!create)
        return create.error();
    if (const Status s =
            Sql::runScript(handle, QStringLiteral("DROP TABLE main.%1").arg(quoted(standing.name)));
        !s)
        return s.error();
    LegacyRename legacy(handle);
    if (const Status s = legacy.rename(remake.working, remake.table); !s)
        return s.error();
    return create;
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

// The name a CREATE INDEX statement gives its index.
QString indexName(const QString &sql)
{
    const QList<Token> t = SqlTokens::tokens(sql);
    qsizetype at = 0;
    while (at < t.size() && !is(t[at], QLatin1StringView("INDEX")))
        ++at;
    ++at;
    if (at + 2 < t.size() && is(t[at], QLatin1StringView("IF")))
        at += 3;
    return nameAt(t, at).value_or(QString());
}

// The indexes the step gives the new table that do not stand by now: the table's own were made
// again from their texts (the step repeats those it made the table with).
Status makeStepIndexes(sqlite3 *handle, const QStringList &indexes)
{
    for (const QString &index : indexes) {
        const auto stands = standsInFile(handle, indexName(index));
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
                      const ProgramSchema &program,
                      QList<ObjectKept> &kept)
{
    if (const Status s = dropNaming(handle, standing.naming); !s)
        return s;
    const auto create = replaceTable(handle, standing, remake, program, kept);
    if (!create)
        return create.error();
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

// The words of one statement of a step, read one after the other.
class Words
{
public:
    Words(const QString &sql, const SqlTokens::Statement &statement)
        : m_tokens(SqlTokens::tokens(statement.text(sql)))
        , m_offset(statement.begin)
    {
    }
    bool take(const char *word)
    {
        if (m_at >= m_tokens.size() || !is(m_tokens[m_at], QLatin1StringView(word)))
            return false;
        ++m_at;
        return true;
    }
    std::optional<QString> name() { return nameAt(m_tokens, m_at); }
    bool takeName(const QString &wanted)
    {
        const std::optional<QString> found = name();
        return found && found->compare(wanted, Qt::CaseInsensitive) == 0;
    }
    const QList<Token> &tokens() const { return m_tokens; }
    qsizetype at() const { return m_at; }
    qsizetype offset() const { return m_offset; }

private:
    QList<Token> m_tokens;
    qsizetype m_offset;
    qsizetype m_at = 0;
};

// The working table's CREATE TABLE: its name, definition and options.
std::optional<Remake> workingTableAt(const QString &sql, const SqlTokens::Statement &statement)
{
    Words w(sql, statement);
    if (!w.take("CREATE") || !w.take("TABLE"))
        return std::nullopt;
    const std::optional<QString> working = w.name();
    if (!working)
        return std::nullopt;
    const QList<SqlTokens::Item> items = SqlTokens::listItems(w.tokens(), w.at());
    if (items.isEmpty())
        return std::nullopt;
    const qsizetype open = w.offset() + w.tokens()[w.at()].end;
    const qsizetype close = w.offset() + items.last().separator;
    QString options = sql.mid(close + 1, statement.end - close - 1).trimmed();
    if (options.endsWith(QLatin1Char(';')))
        options.chop(1);
    Remake remake;
    remake.working = *working;
    remake.definition = sql.mid(open, close - open);
    while (!remake.definition.isEmpty() && remake.definition.back().isSpace())
        remake.definition.chop(1);
    remake.options = options.trimmed().isEmpty() ? QString() : QLatin1Char(' ') + options.trimmed();
    return remake;
}

// The run of statements that makes a table anew from the one at `first`, and the number of its
// statements.
std::optional<std::pair<Remake, qsizetype>>
remakeAt(const QString &sql, const QList<SqlTokens::Statement> &statements, qsizetype first)
{
    if (first + 3 >= statements.size())
        return std::nullopt;
    std::optional<Remake> remake = workingTableAt(sql, statements[first]);
    if (!remake)
        return std::nullopt;
    Words copy(sql, statements[first + 1]);
    if (!copy.take("INSERT"))
        return std::nullopt;
    if (copy.take("OR"))
        (void)copy.name();
    if (!copy.take("INTO") || !copy.takeName(remake->working))
        return std::nullopt;
    Words drop(sql, statements[first + 2]);
    if (!drop.take("DROP") || !drop.take("TABLE"))
        return std::nullopt;
    if (drop.take("IF") && !drop.take("EXISTS"))
        return std::nullopt;
    const std::optional<QString> table = drop.name();
    Words rename(sql, statements[first + 3]);
    if (!table || !rename.take("ALTER") || !rename.take("TABLE") ||
        !rename.takeName(remake->working) || !rename.take("RENAME") || !rename.take("TO") ||
        !rename.takeName(*table))
        return std::nullopt;
    remake->table = *table;
    remake->copy = statements[first + 1].text(sql);
    qsizetype count = 4;
    for (; first + count < statements.size(); ++count) {
        Words index(sql, statements[first + count]);
        if (!index.take("CREATE"))
            break;
        (void)index.take("UNIQUE");
        if (!index.take("INDEX"))
            break;
        if (index.take("IF") && !(index.take("NOT") && index.take("EXISTS")))
            break;
        if (!index.name() || !index.take("ON") || !index.takeName(*table))
            break;
        QString text = statements[first + count].text(sql).trimmed();
        if (text.endsWith(QLatin1Char(';')))
            text.chop(1);
        remake->indexes << text;
    }
    return std::pair(*remake, count);
}

// The CREATE text of a view, index or trigger (`type`) with `name` in place of the name it gives;
// none when it gives none.
std::optional<QString> textUnderName(const QString &type, QString text, const QString &name)
{
    const QList<Token> t = SqlTokens::tokens(text);
    qsizetype at = 0;
    while (at < t.size() && !is(t[at], QLatin1StringView(type.toLatin1())))
        ++at;
    if (++at + 2 < t.size() && is(t[at], QLatin1StringView("IF")))
        at += 3;
    const qsizetype nameBegin = at < t.size() ? t[at].begin : -1;
    if (!nameAt(t, at) || nameBegin < 0)
        return std::nullopt;
    return text.replace(nameBegin, t[at - 1].end - nameBegin, quoted(name));
}

// Gives a view, index or trigger another name: SQLite renames only tables, so it is made again
// from its text under the new name, and the old one dropped. A trigger made again is the last made
// on its table, which SQLite fires first: those made after it are made again after it, as they
// were, so that each keeps its place. One that cannot be made again is kept and told.
Status renameObject(sqlite3 *handle,
                    const QString &type,
                    const QString &from,
                    const QString &to,
                    QList<ObjectKept> &kept)
{
    const auto found = Sql::textRows(
        handle,
        QStringLiteral(
            "SELECT sql, tbl_name FROM main.sqlite_master WHERE name = ? COLLATE NOCASE"),
        {from});
    if (!found)
        return found.error();
    if (found.value().isEmpty())
        return SqlError{1, QStringLiteral("no such %1: %2").arg(type, from)};
    const std::optional<QString> text = textUnderName(type, found.value().first().at(0), to);
    if (!text)
        return SqlError{1, QStringLiteral("the %1 %2 has no name to change").arg(type, from)};
    // A view is its own table; an index or trigger stays on its table.
    const QString table = type == QLatin1String("view") ? to : found.value().first().at(1);
    const auto later = Sql::textRows(
        handle,
        QStringLiteral("SELECT l.name, l.tbl_name, l.sql FROM main.sqlite_master AS o JOIN "
                       "main.sqlite_master AS l ON l.type = 'trigger' AND l.tbl_name = o.tbl_name "
                       "COLLATE NOCASE AND l.rowid > o.rowid WHERE o.type = 'trigger' AND o.name "
                       "= ? COLLATE NOCASE ORDER BY l.rowid"),
        {from});
    if (!later)
        return later.error();
    QString drops = QStringLiteral("DROP %1 main.%2;\n").arg(type.toUpper(), quoted(from));
    for (const QStringList &trigger : later.value())
        drops += QStringLiteral("DROP TRIGGER main.%1;\n").arg(quoted(trigger[0]));
    if (const Status s = Sql::runScript(handle, drops); !s)
        return s;
    if (const Status s = makeOrKeep(handle, {type, to, table, {}}, *text, kept); !s)
        return s;
    for (const QStringList &trigger : later.value()) {
        if (const Status s = makeOrKeep(
                handle, {QStringLiteral("trigger"), trigger[0], trigger[1], {}}, trigger[2], kept);
            !s)
            return s;
    }
    return success();
}

// Runs one statement the program wrote: SQLite's refusal of it (a name it cannot resolve, a view or
// trigger it would break) leaves nothing behind and is the answer; a failure to read or write the
// file is the error.
Result<std::optional<SqlError>> runOrRefused(sqlite3 *handle, const QString &sql)
{
    const Status ran = Sql::runOne(handle, sql);
    if (ran)
        return std::optional<SqlError>();
    if (!StoredTexts::isRefusal(ran.error()))
        return ran.error();
    return std::optional<SqlError>(ran.error());
}

// What stands under the name of an index the step gives the table that is not that index of the
// program's (its name and definition as the program's steps before this one made it): the
// office's, as a name a plain CREATE of a step makes is (an index of its own in place of the
// program's, one on another table, a view). It is kept as it is under another name, and the
// office told; the step then makes the program's. Left where it is, it would be made again under
// the name and the program's never made.
Status keepOfficesUnderStepIndexNames(sqlite3 *handle,
                                      const Remake &remake,
                                      const ProgramSchema &program,
                                      KeptAside &kept)
{
    for (const QString &index : remake.indexes) {
        const QString name = indexName(index);
        const auto found = Sql::textRows(
            handle,
            QStringLiteral(
                "SELECT type, name, coalesce(sql, '') FROM main.sqlite_master WHERE name = ? "
                "COLLATE NOCASE"),
            {name});
        if (!found)
            return found.error();
        if (found.value().isEmpty())
            continue;
        const QStringList &standing = found.value().first();
        if (standing[0] == QLatin1String("index") && program.isOwnIndex(standing[1], standing[2]))
            continue;
        const auto keptAs = freeName(handle, standing[1], QStringLiteral("Office"));
        if (!keptAs)
            return keptAs.error();
        if (const Status s = renameTable(handle, standing[1], keptAs.value(), kept.objects); !s)
            return s;
        kept.namesTaken << NameTaken{QStringLiteral("index"), standing[1], {}, keptAs.value()};
    }
    return success();
}

} // namespace

Result<QString> freeName(const QString &name,
                         const QString &suffix,
                         const std::function<Result<QString>(const QString &name)> &standing)
{
    for (int n = 1;; ++n) {
        const QString free =
            name + QLatin1Char('_') + suffix + (n == 1 ? QString() : QString::number(n));
        const auto found = standing(free);
        if (!found)
            return found.error();
        if (found.value().isEmpty())
            return free;
    }
}

Result<QString> freeName(sqlite3 *handle, const QString &name, const QString &suffix)
{
    return freeName(name, suffix, [handle](const QString &free) -> Result<QString> {
        const auto found = Sql::firstColumn(
            handle,
            QStringLiteral("SELECT type FROM main.sqlite_master WHERE name = ? COLLATE NOCASE"),
            {free});
        if (!found)
            return found.error();
        return found.value().value(0);
    });
}

Status makeOrKeepUnder(sqlite3 *handle,
                       const ObjectKept &object,
                       const QString &sql,
                       const QString &name,
                       QList<ObjectKept> &kept)
{
    const std::optional<QString> text = textUnderName(object.kind, sql, name);
    if (!text)
        return keepObject(handle,
                          {object.kind,
                           object.name,
                           object.table,
                           QStringLiteral("its text gives it no name to change")},
                          sql,
                          kept);
    ObjectKept under = object;
    under.name = name;
    if (object.kind == QLatin1String("view"))
        under.table = name;
    return makeOrKeep(handle, under, *text, kept);
}

QList<StepRemake> remakesIn(const QString &stepSql)
{
    // The working table made, the rows copied into it, the table dropped, the working table
    // renamed to it, and the indexes of the new table, statement after statement.
    const QList<SqlTokens::Statement> statements = SqlTokens::statements(stepSql);
    QList<StepRemake> found;
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const auto remake = remakeAt(stepSql, statements, i);
        if (!remake)
            continue;
        const qsizetype last = i + remake->second - 1;
        found << StepRemake{remake->first, statements[i].begin, statements[last].end};
        i = last;
    }
    return found;
}

Status
keepObject(sqlite3 *handle, const ObjectKept &object, const QString &sql, QList<ObjectKept> &kept)
{
    if (const Status s = insertIntoShippedTable(
            handle,
            QStringLiteral("tblschemaobjectkept.sql"),
            QStringLiteral("INSERT INTO main.%1 (Kind, Name, TableName, Sql, Reason) VALUES (?, "
                           "?, ?, ?, ?)")
                .arg(kKeptTable),
            {object.kind, object.name, object.table, sql, object.reason});
        !s)
        return s;
    kept << object;
    return success();
}

Status
makeOrKeep(sqlite3 *handle, const ObjectKept &object, const QString &sql, QList<ObjectKept> &kept)
{
    const auto refused = StoredTexts::make(handle, {object.kind, object.name}, sql);
    if (!refused)
        return refused.error();
    if (!refused.value())
        return success();
    ObjectKept refusal = object;
    refusal.reason = *refused.value();
    return keepObject(handle, refusal, sql, kept);
}

std::optional<Remake> remakeAs(const QString &table, const QString &create, const QString &working)
{
    const QList<SqlTokens::Statement> statements = SqlTokens::statements(create);
    if (statements.size() != 1)
        return std::nullopt;
    std::optional<Remake> remake = workingTableAt(create, statements.first());
    if (!remake)
        return std::nullopt;
    remake->table = table;
    remake->working = working;
    remake->copy =
        QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(quoted(working), quoted(table));
    return remake;
}

Status renameTable(sqlite3 *handle, const QString &from, const QString &to, QList<ObjectKept> &kept)
{
    const auto type = Sql::firstValue(
        handle,
        QStringLiteral("SELECT type FROM main.sqlite_master WHERE name = ? COLLATE NOCASE"),
        {from});
    if (!type)
        return type.error();
    if (type.value().toString() != QLatin1String("table"))
        return renameObject(handle, type.value().toString(), from, to, kept);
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

Status renameColumn(sqlite3 *handle, const QString &table, const QString &from, const QString &to)
{
    const QString rename = QStringLiteral("ALTER TABLE main.%1 RENAME COLUMN %2 TO %3")
                               .arg(quoted(table), quoted(from), quoted(to));
    const auto refused = runOrRefused(handle, rename);
    if (!refused)
        return refused.error();
    if (!refused.value())
        return success();
    const auto on = Sql::firstValue(handle, QStringLiteral("PRAGMA writable_schema"));
    if (!on)
        return on.error();
    if (on.value().toInt() != 0)
        return *refused.value();
    const Status renamed =
        Sql::runScript(handle, QStringLiteral("PRAGMA writable_schema = ON;\n%1;").arg(rename));
    const Status back = Sql::runScript(handle, QStringLiteral("PRAGMA writable_schema = OFF"));
    return renamed ? back : renamed;
}

Status
remakeTable(sqlite3 *handle, const Remake &remake, const ProgramSchema &program, KeptAside &kept)
{
    if (const Status s = keepOfficesUnderStepIndexNames(handle, remake, program, kept); !s)
        return remakeFailed(remake.table, s.error());
    const auto standing = readStanding(handle, remake.table);
    if (!standing)
        return remakeFailed(remake.table, standing.error());
    if (const Status s = remakeStanding(handle, remake, standing.value(), program, kept.objects);
        !s)
        return remakeFailed(remake.table, s.error());
    return success();
}

} // namespace Schema
