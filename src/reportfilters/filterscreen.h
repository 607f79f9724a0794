#pragma once

#include "reports/reportfilter.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

// The report filter dialog's logic: twelve reports asked for on ten pages, the filter each
// page's boxes give, and the date ranges the pages remember.

enum class FilterPage {
    EquipmentServices,
    InspectionDate,
    LicenseDate,
    Part,
    Reorder,
    InventoryPartUsage,
    EquipmentCrewHistory,
    InventoryPartHistory,
    ServiceHistoryTimes,
    InventoryOrderUpcoming,
};

enum class FilterReport {
    InspectionDateReading,
    LicenseDateReading,
    EquipmentServices,
    EquipmentDetails,
    EquipmentExpense,
    InventoryDetails,
    InventoryReorder,
    InventoryPartUsage,
    EquipmentCrewHistory,
    InventoryPartHistory,
    ServiceHistoryTimes,
    InventoryOrderUpcoming,
};

// Where a page's dates start when it opens.
enum class RangeStart {
    None,        // the page has no dates
    YearBack,    // remembered; else one year before today to today
    Today,       // remembered; else today to today
    AlwaysToday, // today to today at every opening
};

struct FilterEntry
{
    FilterReport report;
    const char *entry; // the dashboard and menu entry that opens it
    const char *title;
    const char *caption;
    FilterPage page;
    RangeStart rangeStart;
    const char *fromKey; // per-machine options; null: not remembered
    const char *toKey;
};

const QList<FilterEntry> &filterEntries();
const FilterEntry &filterEntry(FilterReport report);

// What the page's fields hold when "&View List" is pressed (only the shown page's are read).
struct FilterScreenValues
{
    QDate from;
    QDate to;
    // equipment page
    QString unitNo;
    bool showInactive = false;
    // inventory page: the combo box's text ("Yes" lists the inactive parts)
    QString partCategory;
    QString supplier;
    QString inactive = QStringLiteral("No");
    // reorder page
    bool postedServices = true;
    QString partCategoryIn;
    QString supplierIn;
    // part usage
    QString partIPU;
    // crew history
    QString equipment;
    QString crewNo;
    // part history
    QString partH;
    bool summary = false;
    bool sortByDate = false; // else by part number
    // service history times
    QString shEquipment;
    bool sortByEquipment = true; // else by date
    // upcoming services
    QString invSupplier;
};

// The report procedure a page's values call, and the filter they give it.
struct FilterCall
{
    ReportFilter filter;
    std::function<bool(const ReportFilter &)> show;
};
FilterCall buildFilterCall(FilterReport report, const FilterScreenValues &values);

// Builds the call and shows the report; true when it was shown (the dialog then closes).
bool viewFilterReport(FilterReport report, const FilterScreenValues &values);

// The remembered range of a page as it opens (today as the clock gives it). A remembered value
// that is not a date counts as none.
struct DateRange
{
    QDate from;
    QDate to;
};
DateRange openingRange(RangeStart start, const char *fromKey, const char *toKey);
// Remembers the range (ISO dates, per machine) when the page has keys.
void storeRange(const char *fromKey, const char *toKey, const DateRange &range);
// A remembered date: the forms the date fields read; none when empty or not a date.
QDate rememberedDate(const QString &text);
