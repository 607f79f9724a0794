#pragma once

#include "reports/reportfilter.h"
#include "reports/reportprocedure.h"

#include <QList>

// The report procedures of the preview window. Each returns whether the report was shown; see
// docs/reports.md for their statements and messages.
namespace ReportPreview {

// The equipment list: name, unit, type, make, model, site, location and crew of every unit the
// filter (Where form, over tblEquipment, tblIndicator (also as tblIndicator_1 and
// tblIndicator_2), tblSite, tblLocation, tblCrew) lets through, by name.
bool ShowEquipmentListDetail(const ReportFilter &filter);
// What ShowEquipmentListDetail runs (its statement for the benchmark).
ReportRequest EquipmentListRequest(const ReportFilter &filter);

// The work orders of a whole statement (WorkorderPrintStatement), grouped a page per work order;
// `groupWo` 1 prints them grouped by crew. True also when the statement finds no rows.
bool ShowWorkorderReport(const ReportStatement &statement, int groupWo);

// The work-order screen's print statement for these work orders: one row per part line of each
// open service line (one with empty part columns for a line without parts), ordered by work
// order (by the unit's crew first for the by-crew layout).
ReportStatement WorkorderPrintStatement(const QList<qint64> &workOrders, bool byCrew = false);

} // namespace ReportPreview
