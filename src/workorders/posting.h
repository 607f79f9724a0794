#pragma once

#include "core/result.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

// Posting: the completed and skipped lines of finished work orders become service history, the
// units' services move on to their next date or count, meter counts become readings and the
// parts used leave the stock of tracked parts. A posting runs whole or not at all: any failed
// statement undoes everything it wrote, and the error is reported once; a quantity used past the
// stock's bound undoes it too, told in a plain message. Several workstations may post at once: a
// posting owns the lines it posts, so a line is posted once, and a work order another
// workstation posted first is left to it and told.
namespace WorkOrderPosting {

// Asks for the next due date of an attached service whose rule gives a date before the work
// order's completed date (the next-date confirmation window). An error means no date was
// chosen; the service then keeps its stored next date. The program installs the window; without
// one the rule's date stands.
using NextDateConfirmation =
    std::function<Result<QDate>(const QDate &completedDate, qint32 serviceUsedId)>;
void setNextDateConfirmation(NextDateConfirmation confirm);

// A count as a whole number, halves to the even number (1500.5 -> 1500, 1501.5 -> 1502).
qint64 wholeCount(double count);

// "Following Work Orders (17, 18) aren't posted. Enter counts for these Work Orders."
QString heldBackMessage(const QList<qint64> &held);

// "Work order 17 was already posted on another workstation." (or "Work orders 17, 18 were ...")
QString postedElsewhereMessage(const QList<qint64> &workOrders);

// A listed work order whose Complete another workstation cleared before the posting claimed it:
// "Work order 17 was not posted: it is no longer complete (it was changed on another
// workstation)." (or "Work orders 17, 18 were not posted: they are ...")
QString noLongerCompleteMessage(const QList<qint64> &workOrders);

// What a screen tells of a work order it still lists that another workstation posted since:
// "Work order 17 was posted on another workstation."
QString postedOnAnotherWorkstation(qint64 workOrder);
// Whether the service history holds lines of the work order (it was posted).
Result<bool> wasPosted(qint64 workOrder);

// Posts the listed work orders in one TransactionScope: only those still ticked Complete (one
// another workstation un-ticked since the list was read is left out and told,
// noLongerCompleteMessage); the hold-back test; the completed and
// skipped lines of the others claimed (in work-order order; a work order of which nothing is left
// to claim because another workstation posted it is left to that one); one history row per
// claimed line (a line of the work order that history already holds fails), the attached
// services' last dates, Inactive, readings, next counts and next dates, the part history and the
// stock, each kind written for all lines in one statement; the deletion of the posted lines with
// their part lines and of posted work orders left without lines, and the clearing of Complete and
// CompletedDate on every work order that is not held back. The held-back message and the work
// orders another workstation posted first (postedElsewhereMessage: those gone and those of which
// nothing was left to claim, whose lines history holds) are told after the commit. A pass that
// meets next dates to ask about is undone, the user is asked with no transaction open, and the
// posting runs again with the answers. `workOrders` comes back as the posted work orders (work
// orders deleted meanwhile are dropped). True when the posting was committed, also when every
// work order was held back; false when nothing was posted (no listed work order is left to post
// here, or a failure or refusal undid everything). `changedElsewhere`, when given, comes back as
// the listed work orders the posting found posted or un-ticked on another workstation (and told):
// a list that still shows them is to be read again, whatever the posting's outcome.
bool PostWorkOrder(QList<qint64> &workOrders, QList<qint64> *changedElsewhere = nullptr);

// The printouts of a posting, as questions the screen asks (Yes the default of each): "Do you
// want to print a list of Work Orders posted?"; Yes asks "Do you want to print out each individual
// Work Order". Each answer gives the next question or, when none is left, the reports to preview
// in order: the detail report after the second Yes, then the summary after either answer; nothing
// after the first No.
class PostedPrintouts
{
public:
    enum class Report { Detail, Summary };
    struct Outcome
    {
        // The question to ask next; empty when the questions are over.
        QString question;
        QList<Report> reports;
        bool operator==(const Outcome &) const = default;
    };
    Outcome Start();
    Outcome Answer(bool yes);

private:
    enum class Step { ListQuestion, EachQuestion, Done };
    Step m_step = Step::ListQuestion;
};

// Previews the reports of the posted work orders, in order.
void showPostedReports(const QList<PostedPrintouts::Report> &reports, const QList<qint64> &posted);

} // namespace WorkOrderPosting
