#pragma once

#include <QString>

class DataGrid;
class QLabel;
class QLineEdit;
class QWidget;

// The search box of a parts window with its two labels, and the window's parts grid
// ("grdPart", whole rows selected one at a time); typing in the box searches the grid.
struct PartSearchControls
{
    QLabel *lblSearch;
    QLabel *lblFilter;
    QLineEdit *txtSearchText;
    DataGrid *grid;
};
PartSearchControls makePartSearchControls(QWidget *window);

// Search as you type in a grid of parts: the row of the first part whose "Part Number" starts with
// the trimmed text, else of the first whose "Description" does, becomes the current row; no such
// row leaves none current. A blank text changes nothing.
void searchPartGrid(DataGrid *grid, const QString &text);
