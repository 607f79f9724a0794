/*
 * Stores and reads the column layouts of list grids in tblGridSetting over gcnIndicator's
 * connection. Storing deletes every row of the form and grid, then inserts one row per column,
 * inside one transaction when one can be begun. Reading returns that grid's rows ordered by
 * FPosition.
 */
#include "core/gridsettings.h"

#include "core/database.h"

Status storeGridLayout(const QString &formName,
                       const QString &tableName,
                       const QList<GridColumnSetting> &columns)
{
    QSqlDatabase db = gcnIndicator.db();
    // One transaction, so that a failing insert does not leave the layout half written.
    const bool own = db.transaction();
    auto fail = [&](const SqlError &e) -> Status {
        if (own)
            db.rollback();
        return e;
    };
    // Deleting first drops columns missing from the new list; an empty list therefore leaves no
    // stored layout for the grid.
    const auto removed = Sql::execute(db,
                                      QStringLiteral("DELETE FROM tblGridSetting "
                                                     "WHERE FormName = ? AND Tablename = ?"),
                                      {formName, tableName});
    if (!removed)
        return fail(removed.error());
    for (const GridColumnSetting &c : columns) {
        const auto added =
            Sql::execute(db,
                         QStringLiteral("INSERT INTO tblGridSetting (Tablename, Width, "
                                        "FieldName, FormName, FPosition, SortType) "
                                        "VALUES (?, ?, ?, ?, ?, ?)"),
                         {tableName, c.width, c.fieldName, formName, c.position, c.sortType});
        if (!added)
            return fail(added.error());
    }
    // A refused commit is rolled back and reported under number -1 with words of its own, since
    // the driver's error is not passed on.
    if (own && !db.commit())
        return fail(SqlError{-1, QStringLiteral("The grid layout could not be stored."), {}});
    return success();
}

Result<QList<GridColumnSetting>> readGridLayout(const QString &formName, const QString &tableName)
{
    auto rows =
        Sql::select(gcnIndicator.db(),
                    QStringLiteral("SELECT FieldName, Width, FPosition, SortType "
                                   "FROM tblGridSetting WHERE FormName = ? AND Tablename = ? "
                                   "ORDER BY FPosition"),
                    {formName, tableName});
    if (!rows)
        return rows.error();
    QList<GridColumnSetting> layout;
    // The row's columns follow the SELECT's order (FieldName, Width, FPosition, SortType), which
    // matches GridColumnSetting's member order in the aggregate.
    for (const QVariantList &row : rows.value().rows())
        layout.append({row.value(0).toString(),
                       row.value(1).toInt(),
                       row.value(2).toInt(),
                       row.value(3).toInt()});
    return layout;
}
