#pragma once

#include "kit/datagrid.h"
#include "workorders/frmworkorder.h"

#include <QString>
#include <optional>

// What the work-order screen's two sources (its print side and its record tab) share.
namespace WorkOrderScreen {

extern const QString kForm;
extern const QString kDeleteQuestion;
extern const QString kBlankSkipNote;

void hideColumn(DataGrid *grid, const char *caption);
void setColumn(DataGrid *grid, const char *caption, DataGrid::SortKind kind);
void tickColumn(DataGrid *grid, const char *caption, DataGrid::Editor editor);
frmWorkorder::ServicePicker &servicePicker();

// The version a row of a list was read at (its hidden "RowVersion" cell); none without one.
std::optional<qint64> versionOf(const DataGrid *grid, int row);
// A checked write of one row counted its version up once: the list's next change of the row is
// checked against that.
void countWritten(DataGrid *grid, int row, std::optional<qint64> loaded);

} // namespace WorkOrderScreen
