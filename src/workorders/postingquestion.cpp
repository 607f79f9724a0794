/*
 * Keeps one next-date confirmation callback and uses it to settle a posting's unanswered next-date
 * questions. askNextDates empties `answers.unanswered` and shows the notice for each question. It
 * then records in `answers.chosen` the rule's date when no callback is set, the callback's date
 * when it gives one, or no value otherwise, unless keepOrFail turns the callback's error into a
 * failed posting.
 */
#include "workorders/posting.h"

#include "core/prompter.h"
#include "workorders/postinginternal.h"

#include <utility>

namespace WorkOrderPosting {

namespace {

NextDateConfirmation &nextDateConfirmation()
{
    // A function-local static, so every posting shares the callback that setNextDateConfirmation
    // last stored.
    static NextDateConfirmation confirm;
    return confirm;
}

} // namespace

void setNextDateConfirmation(NextDateConfirmation confirm)
{
    nextDateConfirmation() = std::move(confirm);
}

namespace Internal {

Result<std::optional<QDate>> keepOrFail(const SqlError &error)
{
    // Empty statement text means no statement failed, so the stored date is kept rather than
    // failing.
    if (error.sql.isEmpty())
        return std::optional<QDate>();
    SqlError reported = error;
    reported.number = 0;
    return reported;
}

Status askNextDates(NextDateAnswers &answers)
{
    // Exchanging leaves the list empty, so a question answered here is not asked again.
    for (const NextDateAnswers::Question &q : std::exchange(answers.unanswered, {})) {
        prompter().inform(
            QStringLiteral(
                "You have chosen to reschedule this service based on the scheduled date \n"
                "rather than on the completed date and the new date is already older than\n"
                "the completed date."),
            Prompter::Icon::None);
        const NextDateConfirmation &confirm = nextDateConfirmation();
        if (!confirm) {
            answers.chosen.insert(q.service, q.ruleDate);
            continue;
        }
        const Result<QDate> chosen = confirm(q.completed, q.service);
        if (chosen) {
            answers.chosen.insert(q.service, chosen.value());
            continue;
        }
        const Result<std::optional<QDate>> kept = keepOrFail(chosen.error());
        if (!kept)
            return kept.error();
        answers.chosen.insert(q.service, std::nullopt);
    }
    return success();
}

} // namespace Internal

} // namespace WorkOrderPosting
