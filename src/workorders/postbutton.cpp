#include "workorders/postbutton.h"

#include "core/prompter.h"
#include "kit/datagrid.h"
#include "workorders/frmwocompleteddate.h"
#include "workorders/posting.h"

#include <algorithm>

namespace PostButton {

namespace {

CompletedDatePrompt &completedDatePrompt()
{
    static CompletedDatePrompt prompt = &frmWOCompletedDate::GetCompletedDate;
    return prompt;
}

// The rows ticked Complete.
QList<int> tickedRows(const DataGrid *grid, int complete)
{
    QList<int> rows;
    for (int r = 0; complete >= 0 && r < grid->rowCount(); ++r) {
        if (grid->isChecked(r, complete))
            rows << r;
    }
    return rows;
}

// Whether another workstation posted any of `workOrders`, which the posting has told: the list
// that still shows them is read again. Storing the completed dates meets such a work order only
// where its date changes.
bool anyPostedElsewhere(const QList<qint64> &workOrders)
{
    return std::any_of(workOrders.cbegin(), workOrders.cend(), [](qint64 workOrder) {
        const Result<bool> posted = WorkOrderPosting::wasPosted(workOrder);
        return posted && posted.value();
    });
}

} // namespace

void setCompletedDatePrompt(CompletedDatePrompt prompt)
{
    completedDatePrompt() =
        prompt ? std::move(prompt) : CompletedDatePrompt(&frmWOCompletedDate::GetCompletedDate);
}

bool cmdPost_Click(DataGrid *grdRecordWo)
{
    const int number = grdRecordWo->columnIndex(QStringLiteral("WorkOrderNo"));
    const int completedDate = grdRecordWo->columnIndex(QStringLiteral("CompletedDate"));
    const QList<int> rows =
        tickedRows(grdRecordWo, grdRecordWo->columnIndex(QStringLiteral("Complete")));
    if (rows.isEmpty() || number < 0 || completedDate < 0) {
        prompter().inform(QStringLiteral("No Work Order is selected to post"),
                          Prompter::Icon::Information);
        return false;
    }
    QList<qint64> workOrders;
    for (const int r : rows)
        workOrders << grdRecordWo->cellValue(r, number).toLongLong();
    const QDate date = completedDatePrompt()();
    if (!date.isValid())
        return false;
    // Each change is handled as the user's edit of the cell: stored with its cascade, or refused.
    for (const int r : rows)
        grdRecordWo->setCellValue(r, completedDate, date);
    const QList<qint64> listed = workOrders;
    QList<qint64> changedElsewhere;
    if (!WorkOrderPosting::PostWorkOrder(workOrders, &changedElsewhere))
        return !changedElsewhere.isEmpty() || anyPostedElsewhere(listed);
    if (workOrders.isEmpty())
        return !changedElsewhere.isEmpty();
    printPostedWorkOrders(workOrders);
    return true;
}

void printPostedWorkOrders(const QList<qint64> &posted)
{
    WorkOrderPosting::PostedPrintouts printouts;
    WorkOrderPosting::PostedPrintouts::Outcome outcome = printouts.Start();
    while (!outcome.question.isEmpty())
        outcome = printouts.Answer(prompter().ask(outcome.question,
                                                  Prompter::Icon::Question,
                                                  Prompter::Buttons::YesNo,
                                                  {},
                                                  Prompter::Answer::Yes) == Prompter::Answer::Yes);
    WorkOrderPosting::showPostedReports(outcome.reports, posted);
}

} // namespace PostButton
