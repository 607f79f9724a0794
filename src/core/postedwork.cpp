#include "core/postedwork.h"

namespace PostedWork {
namespace {

const char *const kSkipped = "tblWOServiceUsedHistory.Skip <> 0";
const char *const kYes = "Yes";
const char *const kNo = "No";

} // namespace

QString laborCost()
{
    return QStringLiteral("CASE WHEN %1 THEN 0 ELSE tblWOServiceUsedHistory.CostEstimate END")
        .arg(QLatin1String(kSkipped));
}

QString skippedWord()
{
    return QStringLiteral("CASE WHEN %1 THEN '%2' ELSE '%3' END")
        .arg(QLatin1String(kSkipped), QLatin1String(kYes), QLatin1String(kNo));
}

QString skippedText(bool skipped)
{
    return QLatin1String(skipped ? kYes : kNo);
}

} // namespace PostedWork
