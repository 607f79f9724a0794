#pragma once

#include "kit/datagrid.h"
#include "workorders/frmworkorder.h"

#include <QString>

// What the work-order screen's two sources (its print side and its record tab) share.
namespace WorkOrderScreen {

extern const QString kForm;
extern const QString kDeleteQuestion;
extern const QString kBlankSkipNote;

void hideColumn(DataGrid *grid, const char *caption);
void setColumn(DataGrid *grid, const char *caption, DataGrid::SortKind kind);
void tickColumn(DataGrid *grid, const char *caption, DataGrid::Editor editor);
frmWorkorder::ServicePicker &servicePicker();

} // namespace WorkOrderScreen
