#pragma once

#include <QString>

class DataGrid;

// Column layouts of the list grids kept per window and grid: every column's caption, width,
// position and sort order.

// Replaces the stored layout of the grid with its current columns; a grid without columns
// leaves the stored layout as it is.
void SaveGridSetting(const QString &tableName, const QString &formName, DataGrid *grid);
// Applies the stored layout to a freshly filled grid, in stored position order: for each of the
// grid's columns the next stored row gives the position, width and (when 1 or 2) sort order of
// the column with its caption. A stored caption the grid does not have changes nothing; columns
// beyond the stored rows stay as they are; nothing stored leaves the grid unchanged. The grid
// raises no layout or sort signals meanwhile.
void SetGridSetting(const QString &tableName, const QString &formName, DataGrid *grid);
