#pragma once

#include "reports/reportfilter.h"
#include "reports/reportprocedure.h"

#include <QHash>
#include <QString>

// What the report procedures share to build their statements (internal to src/reports).
namespace ReportStatements {

// Statement tables by the name the statement uses for them (alias -> table).
using Tables = QHash<QString, QString>;

// A procedure's request: its name for HandleError, its layout file, the section of its company
// name and its question for a refused filter (empty: none).
ReportRequest request(const char *procedure, const QString &file, int companySection, const QString &question);

// The fixed statement, the filter's clause where it goes (in `form`: a statement that already
// holds a condition takes And), then the tail. The statement without the filter is the show-all
// rerun (`showAll`, when given, in place of fixed + tail).
void placeFilter(ReportRequest &request, const QString &fixed, const ReportFilter &filter, const Tables &tables,
                 const QString &tail, ReportFilter::Form form = ReportFilter::Form::Where,
                 const std::optional<QString> &showAll = std::nullopt);

// The crew as printed: its number, the separator and its description when `crewId` is not 0,
// else an empty text (NULL when the crew row is missing).
QString crewText(const QString &crewId, const QString &crewTable, const QString &separator);

// Hours and minutes of an "HH:mm" text expression; NULL for an empty or malformed one.
QString hoursOf(const QString &time);
QString minutesOf(const QString &time);

// An expression as a floating-point number, so that a division does not truncate.
QString real(const QString &expression);

// A cost of a posted line (tblWOServiceUsedHistory) as spent: 0 for a skipped line, whose work
// was not done; its history row keeps the estimate it was posted with.
QString performedCost(const QString &cost);

} // namespace ReportStatements
