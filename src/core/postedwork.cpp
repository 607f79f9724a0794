/*
 * Builds SQL fragments that read a posted work-order line with its skip applied, all through the
 * one condition kSkipped, and two helpers for the values a screen holds. The fragments name
 * tblWOServiceUsedHistory, tblWoPartHistory and tblServiceUsed in full, so the statement they go
 * into must read those tables.
 */
#include "core/postedwork.h"

namespace PostedWork {
namespace {

// Any non-zero Skip counts as skipped, not only 1.
const char *const kSkipped = "tblWOServiceUsedHistory.Skip <> 0";
const char *const kYes = "Yes";
const char *const kNo = "No";
const char *const kSkippedWord = "Skipped";

// The posted lines of the attached service the statement reads.
const char *const kLinesOfService =
    "FROM tblWOServiceUsedHistory WHERE tblWOServiceUsedHistory.EquipmentID = "
    "tblServiceUsed.EquipmentID AND tblWOServiceUsedHistory.ServiceID = tblServiceUsed.ServiceID";

// SQL: the day of a stored date or date and time.
QString dayOf(const char *column)
{
    // Takes the first ten characters, so "YYYY-MM-DD hh:mm" and "YYYY-MM-DD" compare as the same
    // day.
    return QStringLiteral("substr(%1, 1, 10)").arg(QLatin1String(column));
}

} // namespace

QString laborCost()
{
    return QStringLiteral("CASE WHEN %1 THEN 0 ELSE tblWOServiceUsedHistory.CostEstimate END")
        .arg(QLatin1String(kSkipped));
}

QString laborHours()
{
    return QStringLiteral("CASE WHEN %1 THEN 0 ELSE tblWOServiceUsedHistory.LaborEstimate END")
        .arg(QLatin1String(kSkipped));
}

QString skippedWord()
{
    return QStringLiteral("CASE WHEN %1 THEN '%2' ELSE '%3' END")
        .arg(QLatin1String(kSkipped), QLatin1String(kYes), QLatin1String(kNo));
}

QString completedDate()
{
    return QStringLiteral("CASE WHEN %1 THEN '%2' ELSE tblWOServiceUsedHistory.CompleteDate END")
        .arg(QLatin1String(kSkipped), QLatin1String(kSkippedWord));
}

QString partPrice()
{
    return QStringLiteral("CASE WHEN %1 THEN 0 ELSE tblWoPartHistory.Price END")
        .arg(QLatin1String(kSkipped));
}

QString lastDoneDate()
{
    // Every line posted on the stored day skipped (MIN 1), or none posted then (NULL).
    const QString onlySkipsThatDay =
        QStringLiteral("(SELECT MIN(CASE WHEN %1 THEN 1 ELSE 0 END) %2 AND %3 = %4) = 1")
            .arg(QLatin1String(kSkipped),
                 QLatin1String(kLinesOfService),
                 dayOf("tblWOServiceUsedHistory.CompleteDate"),
                 dayOf("tblServiceUsed.LastDatePerformed"));
    // Correlated with the outer tblServiceUsed row: the latest CompleteDate of its lines that were
    // not skipped, NULL when there are none.
    const QString lastDone =
        QStringLiteral("(SELECT MAX(tblWOServiceUsedHistory.CompleteDate) %1 AND NOT (%2))")
            .arg(QLatin1String(kLinesOfService), QLatin1String(kSkipped));
    // A NULL subquery fails the test "= 1", so a day with no posted lines keeps LastDatePerformed.
    // One unskipped line that day makes MIN 0, which keeps it as well.
    return QStringLiteral("CASE WHEN %1 THEN %2 ELSE tblServiceUsed.LastDatePerformed END")
        .arg(onlySkipsThatDay, lastDone);
}

QString skippedText(bool skipped)
{
    return QLatin1String(skipped ? kYes : kNo);
}

QVariant laborCostOf(bool skipped, const QVariant &estimate)
{
    // A skipped line gives a double zero; otherwise the estimate passes through as given, a null
    // one included.
    return skipped ? QVariant(0.0) : estimate;
}

} // namespace PostedWork
