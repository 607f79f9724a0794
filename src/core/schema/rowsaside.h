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
// engines.
namespace Schema {

struct TableColumn
{
    QString name;
    QString type; // as ADD COLUMN declares it: the type, a SQLite column's collation with it
};
// The columns of a table of the database as it stands; none when there is no such table.
using ColumnsOf = std::function<Result<std::optional<QList<TableColumn>>>(const QString &table)>;

// The step's text with every INSERT that sets rows aside writing every column of its rows.
Result<QString> withRowsSetAsideWhole(const QString &stepSql,
                                      SqlTokens::Dialect dialect,
                                      const ColumnsOf &columnsOf);

} // namespace Schema
