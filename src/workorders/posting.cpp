#include "workorders/posting.h"

#include "core/errorhandler.h"
#include "core/heldelsewhere.h"
#include "core/prompter.h"
#include "core/transaction.h"
#include "reports/reportprocedures.h"
#include "workorders/postinginternal.h"

#include <optional>
#include <utility>

namespace WorkOrderPosting {

namespace Internal {

Status changeEach(const QString &sql, const QList<qint64> &numbers)
{
    const Result<qsizetype> r = Sql::executeOverList(gcnMain.db(), {sql}, Sql::listValues(numbers));
    if (!r)
        return r.error();
    return success();
}

Result<QList<QVariantList>> selectEach(const QString &sql, const QList<qint64> &numbers)
{
    Result<RowSet> rows = Sql::selectOverList(gcnMain.db(), {sql}, Sql::listValues(numbers));
    if (!rows)
        return rows.error();
    return std::move(rows).value().rows();
}

Status changeAllRows(const QString &sql, const QString &row, const QVariantList &binds)
{
    const Result<qsizetype> r = Sql::executeOverList(gcnMain.db(), {sql, row}, binds);
    if (!r)
        return r.error();
    return success();
}

} // namespace Internal

using namespace Internal;

namespace {

const QString kModule = QStringLiteral("Workorder");

void reportFailure(const QString &procedure, const SqlError &error)
{
    HandleError(kModule, procedure, error);
}

// What was posted leaves the open work: the posted lines and their part lines, and the work
// orders left without lines; the work orders of the list that were posted no longer count as
// complete. Work orders the list did not hold keep Complete and their completed date: another
// workstation may have completed one since this list was read.
Status removePosted(const QList<qint64> &lines, const QList<qint64> &posted)
{
    if (Status s = changeEach(
            QStringLiteral("DELETE FROM tblWoPartUsed WHERE ServiceUsedID IN (%1)"), lines);
        !s)
        return s;
    if (Status s = changeEach(
            QStringLiteral("DELETE FROM tblWoServiceUsed WHERE NServiceUsedID IN (%1)"), lines);
        !s)
        return s;
    if (Status s = changeEach(
            QStringLiteral("DELETE FROM tblWorkorder WHERE WorkorderNo IN (%1) AND NOT EXISTS "
                           "(SELECT 1 FROM tblWoServiceUsed WHERE tblWoServiceUsed.WorkOrderNo = "
                           "tblWorkorder.WorkorderNo)"),
            posted);
        !s)
        return s;
    // A batch write from no copy a person saw: it goes over the work orders this posting claimed
    // (locked by its first read), so it counts the row version on without testing one.
    return changeEach(QStringLiteral("UPDATE tblWorkorder SET Complete = 0, CompletedDate = NULL, "
                                     "RowVersion = RowVersion + 1 WHERE WorkorderNo IN (%1) AND "
                                     "(Complete <> 0 OR CompletedDate IS NOT NULL)"),
                      posted);
}

// A posting that waited too long for a lock another workstation held on the same work orders:
// nothing was posted. (A deadlock the server broke, which may be over parts' stocks that a
// booking of receipts holds, is told in words that fit either: HeldElsewhere::message.)
QString postedMeanwhileMessage()
{
    return QStringLiteral("Another workstation is posting or changing these work orders at this "
                          "moment. Nothing was posted; please choose Post again.");
}

// Tells which listed work orders another workstation posted, and which it un-ticked (they were
// not posted), after the posting's scope ended; gives them back together.
QList<qint64> tellChangedElsewhere(const QList<qint64> &noLongerComplete,
                                   const QList<qint64> &postedElsewhere)
{
    if (!noLongerComplete.isEmpty())
        prompter().inform(noLongerCompleteMessage(noLongerComplete), Prompter::Icon::Information);
    if (!postedElsewhere.isEmpty())
        prompter().inform(postedElsewhereMessage(postedElsewhere), Prompter::Icon::Information);
    return noLongerComplete + postedElsewhere;
}

// One pass of the posting in its own TransactionScope. No value: the pass met next dates to ask
// about; it was undone and nothing was reported. `changedElsewhere`: as PostWorkOrder gives it.
std::optional<bool>
postOnce(QList<qint64> &workOrders, NextDateAnswers &answers, QList<qint64> &changedElsewhere)
{
    TransactionScope scope;
    // Undoes the posting first, then tells or reports: nothing of it is held while the message
    // or the report is open.
    auto fail = [&](const QString &procedure, const SqlError &error) {
        scope.rollback();
        workOrders.clear();
        if (error.number == kRefused)
            prompter().inform(error.description + QStringLiteral(" Nothing was posted."),
                              Prompter::Icon::Warning);
        else if (error.isDeadlock())
            prompter().inform(HeldElsewhere::message(
                                  QStringLiteral("Nothing was posted; please choose Post again.")),
                              Prompter::Icon::Information);
        else if (error.isBusy())
            prompter().inform(postedMeanwhileMessage(), Prompter::Icon::Information);
        else
            reportFailure(procedure, error);
        return false;
    };
    // Nothing of the list is left to post here.
    auto none = [&](const QList<qint64> &noLongerComplete, const QList<qint64> &postedElsewhere) {
        scope.rollback();
        workOrders.clear();
        changedElsewhere = tellChangedElsewhere(noLongerComplete, postedElsewhere);
        return false;
    };
    const QString self = QStringLiteral("PostWorkOrder");
    if (!scope.started())
        return fail(self, scope.started().error());
    const Result<Listed> found = listed(workOrders);
    if (!found)
        return fail(self, found.error());
    QList<qint64> postedElsewhere = found.value().postedElsewhere;
    const QList<qint64> &noLongerComplete = found.value().noLongerComplete;
    if (found.value().existing.isEmpty())
        return none(noLongerComplete, postedElsewhere);
    const Result<HoldBack> held = splitHeldBack(found.value().existing);
    if (!held)
        return fail(self, held.error());
    HoldBack split = held.value();
    if (!split.posted.isEmpty()) {
        const QString procedure = QStringLiteral("AddServiceHistoryRecord");
        const Result<QList<Claimed>> claimed = claimOwn(split, postedElsewhere);
        if (!claimed)
            return fail(procedure, claimed.error());
        if (split.posted.isEmpty() && split.held.isEmpty())
            return none(noLongerComplete, postedElsewhere);
        const Result<QList<qint64>> lines = postLines(claimed.value(), answers);
        if (!lines)
            return fail(procedure, lines.error());
        if (!answers.unanswered.isEmpty())
            return std::nullopt;
        if (Status s = removePosted(lines.value(), split.posted); !s)
            return fail(self, s.error());
    }
    if (Status s = scope.commit(); !s)
        return fail(self, s.error());
    if (!split.held.isEmpty())
        prompter().inform(heldBackMessage(split.held), Prompter::Icon::None);
    changedElsewhere = tellChangedElsewhere(noLongerComplete, postedElsewhere);
    workOrders = split.posted;
    return true;
}

} // namespace

bool PostWorkOrder(QList<qint64> &workOrders, QList<qint64> *changedElsewhere)
{
    QList<qint64> changed;
    // Nothing waits for the user while the posting holds the write lock: a pass that meets next
    // dates to ask about is undone, the questions are asked, and the posting runs again with the
    // answers.
    NextDateAnswers answers;
    for (;;) {
        if (const std::optional<bool> posted = postOnce(workOrders, answers, changed)) {
            if (changedElsewhere)
                *changedElsewhere = changed;
            return *posted;
        }
        if (Status s = askNextDates(answers); !s) {
            workOrders.clear();
            reportFailure(QStringLiteral("AddServiceHistoryRecord"), s.error());
            return false;
        }
    }
}

PostedPrintouts::Outcome PostedPrintouts::Start()
{
    m_step = Step::ListQuestion;
    return {QStringLiteral("Do you want to print a list of Work Orders posted?"), {}};
}

PostedPrintouts::Outcome PostedPrintouts::Answer(bool yes)
{
    const Step asked = std::exchange(m_step, Step::Done);
    if (asked == Step::ListQuestion && yes) {
        m_step = Step::EachQuestion;
        return {QStringLiteral("Do you want to print out each individual Work Order"), {}};
    }
    if (asked != Step::EachQuestion)
        return {};
    if (yes)
        return {{}, {Report::Detail, Report::Summary}};
    return {{}, {Report::Summary}};
}

void showPostedReports(const QList<PostedPrintouts::Report> &reports, const QList<qint64> &posted)
{
    for (const PostedPrintouts::Report report : reports) {
        const bool summary = report == PostedPrintouts::Report::Summary;
        ReportPreview::ShowWorkorderHistoryReport(
            ReportPreview::workorderHistoryStatement(posted, summary), summary);
    }
}

} // namespace WorkOrderPosting
