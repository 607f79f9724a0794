/*
 * Saves and restores a DataGrid's column layout through storeGridLayout and readGridLayout, one
 * setting per column: caption, width in twips, position and sort type. Storage failures are
 * reported through HandleError and leave the grid unchanged.
 */
#include "kit/gridsetting.h"

#include "core/errorhandler.h"
#include "core/gridsettings.h"
#include "kit/datagrid.h"

#include <QSignalBlocker>

void SaveGridSetting(const QString &tableName, const QString &formName, DataGrid *grid)
{
    if (grid->columnCount() == 0)
        return;
    QList<GridColumnSetting> columns;
    // Settings go in column index order, each keyed by the caption that columnIndex finds it by on
    // restore.
    for (int i = 0; i < grid->columnCount(); ++i)
        columns.append({grid->columnCaption(i),
                        grid->columnWidthTwips(i),
                        grid->columnPosition(i),
                        grid->sortType(i)});
    const Status stored = storeGridLayout(formName, tableName, columns);
    if (!stored)
        HandleError(
            QStringLiteral("General Function"), QStringLiteral("SaveGridSetting"), stored.error());
}

void SetGridSetting(const QString &tableName, const QString &formName, DataGrid *grid)
{
    const auto layout = readGridLayout(formName, tableName);
    if (!layout) {
        HandleError(
            QStringLiteral("General Function"), QStringLiteral("SetGridSetting"), layout.error());
        return;
    }
    if (layout.value().isEmpty())
        return;
    // Signals stay blocked until the function returns; updates are off so the moves repaint once.
    const QSignalBlocker blocker(grid);
    grid->setUpdatesEnabled(false);
    const int count = grid->columnCount();
    // Stored rows are matched by caption, not index; a stored sort of 0 leaves the grid's sort as
    // it is.
    for (int i = 0; i < count && i < layout.value().size(); ++i) {
        const GridColumnSetting &stored = layout.value().at(i);
        const int column = grid->columnIndex(stored.fieldName);
        if (column < 0)
            continue;
        grid->setColumnPosition(column, stored.position);
        grid->setColumnWidthTwips(column, stored.width);
        if (stored.sortType == 1 || stored.sortType == 2)
            grid->setSortType(column, stored.sortType);
    }
    grid->setUpdatesEnabled(true);
}
