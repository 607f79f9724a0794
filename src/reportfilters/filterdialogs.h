#pragma once

#include "core/result.h"
#include "reports/reportprocedure.h"

#include <QDate>
#include <QList>
#include <QString>

// The logic of the small filter dialogs: utilisation, service history, equipment lists, scan
// history and posted work-order history. Each View function shows its report and returns true
// when it was shown (the dialog then closes); a refusal of the dialog's own is said through the
// prompter and gives false.

inline constexpr const char *kCorrectParametersMessage = "Please enter correct parameters.";

// --- Utilisation ------------------------------------------------------------------------------

inline constexpr const char *kChooseUnitMessage = "Please choose or enter a Unit #.";

struct UtilizationValues
{
    bool individual = false;
    QString type;
    QString crew;
    QString unitNo;
    QDate from;
    QDate to;
};
// Individual mode: the unit's readings from the day before `from` (so the first day has a rise),
// the range printed as chosen. Group mode: hour-meter use per unit of the types and crews.
bool viewUtilization(const UtilizationValues &values);

// --- Service history --------------------------------------------------------------------------

struct ServiceHistoryValues
{
    bool groupOnSite = false;
    bool groupOnCrew = false;
    QString unitNo;
    QString site;
    QDate from;
    QDate to;
};
// Which rows and boxes are live with the two grouping ticks.
struct ServiceHistoryModes
{
    bool siteRow;
    bool unitRow;
    bool groupOnSiteEnabled;
    bool groupOnCrewEnabled;
};
ServiceHistoryModes serviceHistoryModeState(bool groupOnSite, bool groupOnCrew);
bool viewServiceHistory(const ServiceHistoryValues &values);

// --- Equipment lists --------------------------------------------------------------------------

enum class ListVersion { V1, V2, V3, V4, V5, V6, Landscape };
// "Version 1" .. "Version 5"; any other text is version 6.
ListVersion listVersionOf(const QString &text);
// The filter groups a version reads (the others are greyed, keeping their values).
struct ListGroups
{
    bool groupOnSite;
    bool site;
    bool type;
    bool inactive;
};
ListGroups equipmentListGroups(ListVersion version);

struct EquipmentListValues
{
    ListVersion version = ListVersion::V1;
    QString type;
    QString crew;
    QString site;
    bool showInactive = false;
    bool groupOnSite = false;
};
bool viewEquipmentList(const EquipmentListValues &values);

// --- Scan history -----------------------------------------------------------------------------

inline constexpr const char *kDaysMessage =
    "Please enter the value greater than 0 in last no of days field.";

struct ScanHistoryValues
{
    bool byUnit = true;
    QString unitNo;
    QDate from;
    QDate to;
    QString days; // not-scanned mode; empty: 2
    bool sortByScan = true;
};
// By unit: the units scanned from the start of `from` up to the start of the day after `to`
// (some units only), each with its latest scan of all time. Not scanned: every unit without a
// scan from the start of the day N days back up to now, once per scan it has, or once with an
// empty time. Fails with kDaysMessage for 0 days.
Result<ReportStatement> scanHistoryStatement(const ScanHistoryValues &values);
bool viewScanHistory(const ScanHistoryValues &values);

// --- Posted work-order history ----------------------------------------------------------------

// One typed item: a work order (first == last) or a range.
struct WorkOrderRange
{
    qint64 first;
    qint64 last;
    bool operator==(const WorkOrderRange &) const = default;
};
// The work orders of the "WO #" box: items at ",", the walk ending at the first empty item; an
// item is a number or "a-b"; "a-" adds nothing. An item that is not a number, has two dashes or
// nothing before its dash fails with kCorrectParametersMessage.
Result<QList<WorkOrderRange>> parseWorkOrderList(const QString &text);
// Whether the box takes a typed key: digits, Backspace, Enter; "-" and "," only after a digit.
bool workOrderKeyAccepted(const QString &text, int keyCode);

struct WorkOrderHistoryValues
{
    bool summary = false;
    QString unitNo;
    QString workOrders;
};
Result<ReportStatement> workOrderHistoryStatement(const WorkOrderHistoryValues &values);
bool viewWorkOrderHistory(const WorkOrderHistoryValues &values);
