#pragma once

#include "core/schema/sqltokens.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What the step runner reads of a schema step's statements, word by word as the engine reads
// them (core/schema/sqltokens.h): whatever their letter case, blanks, line ends and comments.
namespace Schema {

// A step's text as it is run: its line ends folded to "\n", as a checkout that writes CRLF line
// ends (or a lone CR) would otherwise leave them.
QString foldedLineEnds(QString sql);

// The name that stands at `at` (bare or in quotes, "main." before it allowed); `at` moves past it.
std::optional<QString> nameAt(const QList<SqlTokens::Token> &tokens, qsizetype &at);

// An INSERT of the rows a SELECT reads from one table:
// [WITH ...] INSERT INTO target (targets) SELECT items FROM source [AS qualifier] rest.
struct InsertSelect
{
    // The table whose rows the source is, where the source is a WITH query that deletes them
    // and returns them whole (name AS (DELETE FROM table ... RETURNING *)); empty otherwise.
    QString deletedFrom;
    QString target;
    QStringList targets;                  // none: the statement names no columns
    qsizetype targetsEnd = -1;            // where the ")" that ends them stands
    QList<QList<SqlTokens::Token>> items; // the SELECT's items, each its words
    qsizetype from = -1;                  // where the SELECT's FROM stands
    QString source;                       // the table it reads
    QString qualifier;                    // the name its columns go by: alias, else the table
    QList<SqlTokens::Token> rest;         // what follows the table (and its alias)
};
// The statement read as such an INSERT (positions in `statement`'s own text); none when it is
// not one.
std::optional<InsertSelect>
readInsertSelect(const QString &statement, SqlTokens::Dialect dialect = SqlTokens::Dialect::SQLite);

// The table a statement inserts into, replaces in, updates, deletes from, drops or alters; empty
// for any other statement (and for a table of temp).
QString tableWritten(const QString &statement,
                     SqlTokens::Dialect dialect = SqlTokens::Dialect::SQLite);
// The tables the step's statements write, in lower case, each once.
QStringList tablesWritten(const QString &stepSql,
                          SqlTokens::Dialect dialect = SqlTokens::Dialect::SQLite);
// The tables a statement of the step deletes rows from, in lower case.
QStringList tablesDeletedFrom(const QString &stepSql,
                              SqlTokens::Dialect dialect = SqlTokens::Dialect::SQLite);
// The tables a statement of the step deletes rows from or updates, in lower case.
QStringList tablesRemovedFromOrChanged(const QString &stepSql,
                                       SqlTokens::Dialect dialect = SqlTokens::Dialect::SQLite);
// The columns a CREATE TABLE statement of the step gives `table`; none when no statement of the
// step makes it.
std::optional<QStringList> columnsMadeIn(const QString &stepSql,
                                         const QString &table,
                                         SqlTokens::Dialect dialect = SqlTokens::Dialect::SQLite);

// An index, view or trigger that a plain CREATE statement of a step makes under a name of the
// file's (on the server: an index or view), where it stands in the step's text. A CREATE ... IF
// NOT EXISTS is left out, which a name already there does not stop, and so is a name an earlier
// statement of the step drops: such a name was the program's. Any other that stands before the
// step stops it at every start.
struct ObjectMade
{
    QString type; // in lower case: index, view, trigger
    QString name;
    qsizetype at; // where its statement begins
};
QList<ObjectMade> objectsMadeIn(const QString &stepSql,
                                SqlTokens::Dialect dialect = SqlTokens::Dialect::SQLite);

} // namespace Schema
