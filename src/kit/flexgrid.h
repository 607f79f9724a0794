#pragma once

#include "core/rowset.h"

#include <QSet>
#include <QString>

class QTableWidget;

// Helpers of the entry grid of batch meter readings (a QTableWidget).

// Clears the grid and fills it from the row set: one column per field, its header the field
// name padded with blanks to give the column its width (25 characters for the fields named in
// longTextFields, else 15, or the name and 5 blanks for names of 9 characters or more), in bold;
// one row per record with the values as a list shows them (shownValueText: stored dates in the one
// date form; NULL as empty). With withSelectColumn a "Select"
// column follows the first field, holding "N" in bold in every row. Columns of numbers keep the
// grid's alignment, the others are aligned left and top. An empty row set adds 1 to extraRows;
// extraRows blank rows follow the records. The first row becomes current, selected from the
// current column to the last.
void AssignData(QTableWidget *grid,
                RowSet &rows,
                bool withSelectColumn,
                int &extraRows,
                const QSet<QString> &longTextFields = {});

// Aligns every cell of the column, header included. Codes: 0-2 left (top, centre, bottom), 3-5
// centre, 6-8 right, 9 general (numbers right, texts left).
void ColAlign(QTableWidget *grid, int column, int alignmentCode);
