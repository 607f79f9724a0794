#pragma once

#include "core/result.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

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

// False only for an attached service whose renewal rule is "D" (not scheduled again); true also
// when the service no longer exists.
Result<bool> IsServiceScheduleAgain(qint64 serviceUsedId);

// A count as a whole number, halves to the even number (1500.5 -> 1500, 1501.5 -> 1502).
qint64 wholeCount(double count);

// Moves a meter service's next count on: rule "W" from the line's count, any other rule from the
// stored next count, each plus the interval. A service that no longer exists is no failure; one
// without an interval (or, counting from it, a next count) is.
Status ServiceCountUpdate(qint64 serviceUsedId, qint64 count);

// Whether the unit already holds this reading (same date, meter word and count).
Result<bool>
IsCountAvailable(qint64 equipmentId, const QDate &date, const QString &meterWord, qint64 count);

// True when the part exists and its stock is not tracked ("Do Not Track for Inventory").
Result<bool> IsPartInInventory(const QString &partId);

// The next dates of a posting that the user decides, asked with no transaction open: an attached
// service whose rule gives a date before the work order's completed date. `chosen` holds the
// answers by ServiceUsedID (no value: the stored date stays); a service met without an answer
// keeps its stored date and is listed in `unanswered` with its completed date and the rule's date.
struct NextDateAnswers
{
    struct Question
    {
        qint32 service;
        QDate completed;
        QDate ruleDate;
    };
    QHash<qint32, std::optional<QDate>> chosen;
    QList<Question> unanswered;
};

// Both phases for the listed work orders, inside the caller's transaction: the completed and
// skipped lines of each work order are claimed (deleted, all or none; a work order whose line
// another posting took first is appended to `postedElsewhere` and left alone), then one history
// row per line (a line of the work order that history already holds fails), the attached services'
// last dates, Inactive, readings, next counts and next dates (`answers` above), then the part
// history and the stock. Returns the posted line numbers. Nothing is reported or asked; on failure
// the caller undoes what was written.
Result<QList<qint64>> AddServiceHistoryRecord(const QList<qint64> &workOrders,
                                              NextDateAnswers &answers,
                                              QList<qint64> &postedElsewhere);

// The work orders of the list whose completed or skipped meter lines all have a count; the
// others are held back.
struct HoldBack
{
    QList<qint64> posted;
    QList<qint64> held;
};
Result<HoldBack> splitHeldBack(const QList<qint64> &workOrders);

// "Following Work Orders (17, 18) aren't posted. Enter counts for these Work Orders."
QString heldBackMessage(const QList<qint64> &held);

// "Work order 17 was already posted on another workstation." (or "Work orders 17, 18 were ...")
QString postedElsewhereMessage(const QList<qint64> &workOrders);

// Posts the listed work orders in one TransactionScope: the hold-back test, both phases, the
// deletion of the posted lines' part lines and of posted work orders left without lines, and the
// clearing of Complete and CompletedDate on every work order that is not held back; the held-back
// message and the work orders another workstation posted first (postedElsewhereMessage: those it
// took lines of, and those gone whose lines history holds) are told after the commit. A pass that
// meets next dates to ask about is undone, the user is asked with no transaction open, and the
// posting runs again with the answers. `workOrders` comes back as the posted work orders (work
// orders deleted meanwhile are dropped). True when the posting was committed, also when every
// work order was held back; false when nothing was posted (no listed work order is left to post
// here, or a failure or refusal undid everything).
bool PostWorkOrder(QList<qint64> &workOrders);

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
