#pragma once

#include "core/result.h"

#include <QList>
#include <QString>

// Stored column layouts of the list grids: rows of tblGridSetting per window (FormName) and grid
// (Tablename), one per column, over gcnIndicator so that a layout is kept at once and never takes
// part in the data transaction. Layouts are shared by every machine that uses the database.
struct GridColumnSetting
{
    QString fieldName; // the column's caption
    int width = 0;     // twips
    int position = 0;  // display position, 0 leftmost
    int sortType = 0;  // 1 ascending, 2 descending, anything else not sorted
};

// Replaces the stored layout of one grid with these columns, all or nothing.
Status storeGridLayout(const QString &formName,
                       const QString &tableName,
                       const QList<GridColumnSetting> &columns);
// The stored layout of one grid by ascending position; empty when none is stored.
Result<QList<GridColumnSetting>> readGridLayout(const QString &formName, const QString &tableName);
