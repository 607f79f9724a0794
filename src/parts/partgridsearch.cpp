/*
 * Builds the search box, its two labels and the parts grid for a parts window, and ties each edit
 * of the box to searchPartGrid. searchPartGrid asks findPickerRow for a match through the grid's
 * column captions and moves the grid's current row to it.
 */
#include "parts/partgridsearch.h"

#include "kit/datagrid.h"
#include "parts/partselection.h"

#include <QLabel>
#include <QLineEdit>

PartSearchControls makePartSearchControls(QWidget *window)
{
    auto *lblSearch = new QLabel(QStringLiteral("Search On"), window);
    lblSearch->setObjectName(QStringLiteral("lblSearch"));
    auto *lblFilter = new QLabel(QStringLiteral("Part Number/Description"), window);
    lblFilter->setObjectName(QStringLiteral("lblFilter"));
    auto *search = new QLineEdit(window);
    search->setObjectName(QStringLiteral("txtSearchText"));
    auto *grid = new DataGrid(window);
    grid->setObjectName(QStringLiteral("grdPart"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid is the connection's context object, so typing stops searching once the grid is
    // destroyed.
    QObject::connect(search, &QLineEdit::textChanged, grid, [grid](const QString &text) {
        searchPartGrid(grid, text);
    });
    return {lblSearch, lblFilter, search, grid};
}

void searchPartGrid(DataGrid *grid, const QString &text)
{
    const QString trimmed = text.trimmed();
    // An empty grid or a blank text returns here and leaves the current row as it was.
    if (grid->rowCount() == 0 || trimmed.isEmpty())
        return;
    const int row = findPickerRow(
        grid->rowCount(),
        [grid](int r, const QString &column) {
            return grid->cellValue(r, grid->columnIndex(column));
        },
        trimmed);
    // With no match, the selection is cleared and no current row is left.
    if (row < 0) {
        grid->clearSelection();
        grid->setCurrentIndex({});
        return;
    }
    grid->setCurrentIndex(grid->model()->index(row, 0));
    grid->selectRow(row);
}
