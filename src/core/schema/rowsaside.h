#pragma once

#include "core/result.h"
#include "core/schema/sqltokens.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// How a step that sets rows aside keeps them whole. Such a step moves rows out of a table into a
// table of their own (the later copies of posted lines, open work without its parent): an INSERT
// INTO the table aside (its columns) SELECT ... FROM the table, and a DELETE FROM the table in
// the same step. The step names the columns the program gave the table; a column the office
// added (with its values) would be left behind and lost with the DELETE. So each column of the
// table that the INSERT does not write is added to the table aside where it lacks it (ALTER TABLE
// ... ADD COLUMN, with the column's type) and to the INSERT, before the step runs, on both
// engines. No column of the program's ever takes the office's values: an office's column whose
// name the program's table aside already uses for its own (its Told flag, say) is carried under
// another name, which the office is told of.
namespace Schema {

class ProgramSchema;

struct TableColumn
{
    QString name;
    QString type; // as ADD COLUMN declares it: the type, a SQLite column's collation with it
};
// The columns of a table of the database as it stands; none when there is no such table.
using ColumnsOf = std::function<Result<std::optional<QList<TableColumn>>>(const QString &table)>;

// A column of the office's carried into a table aside under another name than its own.
struct ColumnCarried
{
    QString table;  // the table the rows come from
    QString column; // the office's column there
    QString aside;  // the table aside
    QString as;     // its name there
};

// The name a column of the office's goes by where a column of the program's takes its own: the
// first of "<column>_Office", "<column>_Office2", ... that `taken` does not find taken, in lower
// case on the server, as it names the office's columns. The same at every step, so that a later
// step meets the name an earlier one gave.
QString officeColumnName(const QString &column,
                         SqlTokens::Dialect dialect,
                         const std::function<bool(const QString &name)> &taken);

// The step's text with every INSERT that sets rows aside writing every column of its rows, and
// the columns of the office's it carries under another name (those it adds to a table aside now:
// one that stands there from an earlier step is not told again). `program` is the program's
// schema with the step: which columns of a table aside and of the table its rows come from are
// the program's.
struct RowsSetAside
{
    QString sql;
    QList<ColumnCarried> renamed;
};
Result<RowsSetAside> withRowsSetAsideWhole(const QString &stepSql,
                                           SqlTokens::Dialect dialect,
                                           const ColumnsOf &columnsOf,
                                           const ProgramSchema &program);

} // namespace Schema
