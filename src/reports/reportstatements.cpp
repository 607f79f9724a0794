#include "reports/reportstatements.h"

#include "core/database.h"

namespace ReportStatements {

ReportRequest request(const char *procedure, const QString &file, int companySection, const QString &question)
{
    ReportRequest r;
    r.procedure = QLatin1String(procedure);
    r.fileName = file;
    r.companyNameSection = companySection;
    r.filterQuestion = question;
    return r;
}

void placeFilter(ReportRequest &request, const QString &fixed, const ReportFilter &filter, const Tables &tables,
                 const QString &tail, ReportFilter::Form form, const std::optional<QString> &showAll)
{
    if (filter.isEmpty()) {
        request.statement = ReportStatement{fixed + tail, {}};
        return;
    }
    request.showAll = ReportStatement{showAll.value_or(fixed + tail), {}};
    const auto clause = filter.withForm(form).build(gcnMain.db(), tables);
    if (!clause)
        request.statement = clause.error();
    else
        request.statement = ReportStatement{fixed + clause.value().sql + tail, clause.value().binds};
}

QString crewText(const QString &crewId, const QString &crewTable, const QString &separator)
{
    return QStringLiteral("CASE WHEN %1 <> 0 THEN CAST(%2.CrewNumber AS TEXT) || '%3' || %2.Description ELSE '' END")
        .arg(crewId, crewTable, separator);
}

QString hoursOf(const QString &time)
{
    return QStringLiteral("CASE WHEN %1 LIKE '%_:__' THEN CAST(substr(%1, 1, length(%1) - 3) AS INTEGER) END").arg(time);
}

QString minutesOf(const QString &time)
{
    return QStringLiteral("CASE WHEN %1 LIKE '%_:__' THEN CAST(substr(%1, length(%1) - 1, 2) AS INTEGER) END").arg(time);
}

QString real(const QString &expression)
{
    return QStringLiteral("CAST(%1 AS DOUBLE PRECISION)").arg(expression);
}

QString performedCost(const QString &cost)
{
    return QStringLiteral("CASE WHEN tblWOServiceUsedHistory.Skip <> 0 THEN 0 ELSE %1 END")
        .arg(cost);
}

} // namespace ReportStatements
