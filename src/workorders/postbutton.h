#pragma once

#include <QDate>
#include <QList>
#include <functional>

class DataGrid;

// The Post button of the work-order screen's record tab, over its work-order list (columns
// "Complete", "WorkOrderNo", "CompletedDate").
namespace PostButton {

// Asks for the completed date of a posting: the date, or an invalid one to stop. The completed-
// date window by default; tests install their answer.
using CompletedDatePrompt = std::function<QDate()>;
void setCompletedDatePrompt(CompletedDatePrompt prompt);

// Posts the work orders ticked Complete: "No Work Order is selected to post" without one; the
// completed date asked once (Cancel: nothing changes) and set into each ticked row's
// "CompletedDate" cell, which the list's change handling stores with its cascade before posting
// starts; then PostWorkOrder and, when something was posted, the print questions. True when the
// caller reads its lists again: something was posted, or the posting met work orders another
// workstation had posted or un-ticked since the list was read (it told so).
bool cmdPost_Click(DataGrid *grdRecordWo);

// The printouts of the posted work orders: asks WorkOrderPosting::PostedPrintouts' questions and
// previews the reports the answers give.
void printPostedWorkOrders(const QList<qint64> &posted);

} // namespace PostButton
