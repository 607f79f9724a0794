#pragma once

#include "core/readonlyquery.h"
#include "core/result.h"
#include "reports/reportengine.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

// A statement with its bound values.
struct ReportStatement
{
    QString sql;
    QVariantList binds;
};

// A further text object a procedure sets: section, object name, text.
struct ReportText
{
    int section;
    QString object;
    QString text;
};

inline constexpr const char *kNoRecordsMetMessage =
    "No records met the conditions that were specified.";
inline constexpr const char *kNoRecordsFoundMessage = "No records found.";

// What one report procedure brings to the common mechanism.
struct ReportRequest
{
    QString procedure;          // the name handed to HandleError
    QString fileName;           // "rptEquipmentList.rpt"
    int companyNameSection = 2; // the section holding "lblCompanyName"
    // The statement to run; an error stands for a filter the database cannot use.
    Result<ReportStatement> statement = ReportStatement{};
    // With a filter: the statement without it, run after Yes to `filterQuestion`.
    std::optional<ReportStatement> showAll;
    QString filterQuestion;
    QString noRowsMessage = QLatin1String(kNoRecordsMetMessage);
    bool resultWithoutRows = false;
    QList<ReportText> texts;
    QString formula;          // for the first formula field: `formula="value"`; empty: none
    bool shippedOnly = false; // the layout from "Reports" only, never "Custom Reports"
};

// The common mechanism of every report procedure: the report file from "Custom Reports", else
// "Reports"; the rows from gcnMain under the wait pointer; the company name and further texts
// (a missing object is passed over); the report shown modally through the installed report
// window. True when the report was shown; otherwise the no-rows message and
// `resultWithoutRows`, the filter question (No: false), or the error to HandleError and false.
// The wait pointer is gone before every message and before the window.
bool runReportRequest(const ReportRequest &request);

// The modal show of a filled report: the program installs the preview window, tests a recorder.
// Without one a report cannot be shown (an error report, false).
using ReportWindow = std::function<void(Report &report)>;
void setReportWindow(ReportWindow window);

// Runs a report procedure without reading or showing anything and gives the request it handed
// to runReportRequest (an empty one when it handed none): what the report reads, for the designer's
// sample rows.
ReportRequest captureReportRequest(const std::function<void()> &procedure);

// Gives the report the rows of its layout's stored query, run by ReadOnlyQuery on the database
// of gcnMain (one read-only query on a read-only connection, bounded, cancellable) through the
// installed stored-query wait; a layout without a query keeps the rows it has.
Status fillFromStoredQuery(Report &report);

// Runs a user's stored query while the user waits: the program installs a busy window with
// Cancel (frmReportPreview::RunStoredQuery); without one the query just runs.
using StoredQueryWait = std::function<Result<PackedRows>(ReadOnlyQuery &query)>;
void setStoredQueryWait(StoredQueryWait wait);

// Shows a filled report modally through the installed report window; an error when none is
// installed.
Status showInReportWindow(Report &report);

// The report file of that name: in "Custom Reports" when it is there, else in "Reports".
QString reportFilePath(const QString &fileName);

// Places this release's report layouts in "Reports", replacing the shipped ones; "Custom
// Reports" is never touched. Returns an empty text or what went wrong.
QString installReportLayouts();

// Module label of the report procedures' error reports.
inline constexpr const char *kReportPreviewModule = "frmReportPreview";
