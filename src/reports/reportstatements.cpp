/*
 * Turns catalogue rows into report requests and supplies SQL text fragments that the report
 * procedures paste into their statements. reportRequest finds the row by id, requestOf copies the
 * row's fixed settings and no-rows behaviour, and placeFilter builds the statement from the row's
 * parts and the filter's clause. runReport then adds the call's texts and formula and hands the
 * request to runReportRequest.
 */
#include "reports/reportstatements.h"

#include "core/database.h"

#include <algorithm>

namespace ReportStatements {

namespace {

ReportRequest requestOf(const ReportDefinition &definition)
{
    ReportRequest r;
    r.procedure = QLatin1String(definition.procedure);
    r.fileName = QLatin1String(definition.file);
    r.companyNameSection = definition.companySection;
    if (definition.question)
        r.filterQuestion = QStringLiteral("Incorrect filter. Show all %1?")
                               .arg(QLatin1String(definition.question));
    // The first word of NoRows picks the message and the second picks the result. For example,
    // FoundFalse gives "No records found." and false, while MetTrue gives the met-conditions
    // message and true.
    const bool found =
        definition.noRows == NoRows::FoundFalse || definition.noRows == NoRows::FoundTrue;
    r.noRowsMessage = QLatin1String(found ? kNoRecordsFoundMessage : kNoRecordsMetMessage);
    r.resultWithoutRows =
        definition.noRows == NoRows::MetTrue || definition.noRows == NoRows::FoundTrue;
    return r;
}

// The filter's clause between head and tail; the statement without it is the show-all rerun.
void placeFilter(ReportRequest &request,
                 const ReportDefinition &definition,
                 const ReportFilter &filter)
{
    const StatementParts parts = definition.statement();
    // An empty filter sets no showAll, so no show-all question can follow.
    if (filter.isEmpty()) {
        request.statement = ReportStatement{parts.head + parts.tail, {}};
        return;
    }
    // showAll is set before the clause is built, so a filter that the tables refuse still leaves a
    // rerun for a Yes answer.
    request.showAll =
        ReportStatement{definition.showAll ? definition.showAll() : parts.head + parts.tail, {}};
    const auto clause = filter.withForm(definition.form).build(gcnMain.db(), tablesOf(definition));
    if (!clause)
        request.statement = clause.error();
    else
        request.statement = ReportStatement{
            parts.headBeforeFilter() + clause.value().sql + parts.tail, clause.value().binds};
}

} // namespace

const ReportDefinition &reportDefinition(ReportId id)
{
    const auto rows = reportDefinitions();
    // This is a linear search over the catalogue, and it returns a reference into the rows
    // reportDefinitions gives.
    const auto row = std::find_if(
        rows.begin(), rows.end(), [id](const ReportDefinition &d) { return d.id == id; });
    Q_ASSERT(row != rows.end());
    return *row;
}

Tables tablesOf(const ReportDefinition &definition)
{
    Tables tables;
    const QStringList entries =
        QString::fromLatin1(definition.tables).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        // The entry is split at its first '='. For example, "tblEquipment E=tblEquipment" gives
        // tblEquipment→tblEquipment and E→tblEquipment. For a repeated alias, the later entry
        // replaces the earlier one.
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals < 0)
            tables.insert(entry, entry);
        else
            tables.insert(entry.left(equals), entry.mid(equals + 1));
    }
    return tables;
}

ReportRequest reportRequest(ReportId id, const ReportFilter &filter)
{
    const ReportDefinition &definition = reportDefinition(id);
    ReportRequest r = requestOf(definition);
    placeFilter(r, definition, filter);
    return r;
}

ReportRequest reportRequest(ReportId id, const ReportStatement &statement)
{
    ReportRequest r = requestOf(reportDefinition(id));
    r.statement = statement;
    return r;
}

bool runReport(ReportId id,
               const ReportFilter &filter,
               const QList<ReportText> &texts,
               const QString &formula)
{
    ReportRequest r = reportRequest(id, filter);
    r.texts = texts;
    r.formula = formula;
    return runReportRequest(r);
}

bool runReport(ReportId id, const ReportStatement &statement)
{
    return runReportRequest(reportRequest(id, statement));
}

QString crewText(const QString &crewId, const QString &crewTable, const QString &separator)
{
    // With CrewNumber 3, Description "Night" and separator "   ", this gives "3   Night". A crew
    // id of 0 or NULL gives ''.
    return QStringLiteral("CASE WHEN %1 <> 0 THEN CAST(%2.CrewNumber AS TEXT) || '%3' || "
                          "%2.Description ELSE '' END")
        .arg(crewId, crewTable, separator);
}

QString hoursOf(const QString &time)
{
    // The pattern needs at least one character, then ':' and two characters at the end. "07:30"
    // gives hours 7 and minutes 30, while "7:5" or "" gives NULL.
    return QStringLiteral(
               "CASE WHEN %1 LIKE '%_:__' THEN CAST(substr(%1, 1, length(%1) - 3) AS INTEGER) END")
        .arg(time);
}

QString minutesOf(const QString &time)
{
    return QStringLiteral(
               "CASE WHEN %1 LIKE '%_:__' THEN CAST(substr(%1, length(%1) - 1, 2) AS INTEGER) END")
        .arg(time);
}

QString real(const QString &expression)
{
    return QStringLiteral("CAST(%1 AS DOUBLE PRECISION)").arg(expression);
}

} // namespace ReportStatements
