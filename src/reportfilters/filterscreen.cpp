/*
 * Keeps one table of the filter screen's reports and turns the screen's values into a filter plus
 * the show call for a report. filterEntry looks reports up in that table, buildFilterCall chooses
 * the columns and show function, and viewFilterReport runs the result. openingRange gives a
 * report's starting date range: a default from its RangeStart, replaced by dates stored under the
 * entry's two option keys. storeRange writes a range back under those same keys as ISO text.
 */
#include "reportfilters/filterscreen.h"

#include "core/clock.h"
#include "core/datevalue.h"
#include "core/options.h"
#include "reportfilters/filtervalues.h"
#include "reports/reportprocedures.h"

using Kind = ReportFilter::Kind;
namespace RP = ReportPreview;

const QList<FilterEntry> &filterEntries()
{
    using R = FilterReport;
    using P = FilterPage;
    using S = RangeStart;
    // Built once, on the first call. Each entry pairs a report with three texts, its page, how its
    // date range opens, and the two option keys that remember that range. Reports with no
    // remembered dates carry null keys, and the three equipment reports share one page.
    static const QList<FilterEntry> entries{
        {R::InspectionDateReading,
         "ShowInspectionDateReading",
         "Inspection Date Reading",
         "Inspection Date Reading Reports",
         P::InspectionDate,
         S::YearBack,
         OptionKey::InspectionDateFromReport,
         OptionKey::InspectionDateToReport},
        {R::LicenseDateReading,
         "ShowLicenseDateReading",
         "License Renewal Date Reading",
         "License Renewal Date Reading Reports",
         P::LicenseDate,
         S::YearBack,
         OptionKey::LicenseDateFromReport,
         OptionKey::LicenseDateToReport},
        {R::EquipmentServices,
         "ShowEquipmentServices",
         "Equipment Services",
         "List of Equipment Services",
         P::EquipmentServices,
         S::None,
         nullptr,
         nullptr},
        {R::EquipmentDetails,
         "ShowEquipmentDetails",
         "Equipment Details",
         "List of Equipment Details",
         P::EquipmentServices,
         S::None,
         nullptr,
         nullptr},
        {R::EquipmentExpense,
         "ShowEquipmentExpense",
         "Equipment Expense",
         "List of Equipment Expense",
         P::EquipmentServices,
         S::None,
         nullptr,
         nullptr},
        {R::InventoryDetails,
         "ShowInventryDetails",
         "Inventory Details",
         "List of Inventory Details",
         P::Part,
         S::None,
         nullptr,
         nullptr},
        {R::InventoryReorder,
         "ShowInventoryReorder",
         "Inventory Reorder",
         "List of Inventory Reorder",
         P::Reorder,
         S::None,
         nullptr,
         nullptr},
        {R::InventoryPartUsage,
         "ShowInventoryPartUsage",
         "Inventory Part Usage",
         "List of Inventory Part Usage Details",
         P::InventoryPartUsage,
         S::None,
         nullptr,
         nullptr},
        {R::EquipmentCrewHistory,
         "ShowEquipmentCrewHistory",
         "Equipment Crew History",
         "List of Equipment Crew History",
         P::EquipmentCrewHistory,
         S::None,
         nullptr,
         nullptr},
        {R::InventoryPartHistory,
         "ShowInventoryPartHistory",
         "Inventory Part History",
         "List of Inventory Part History",
         P::InventoryPartHistory,
         S::Today,
         OptionKey::InventoryPartHistoryDateFrom,
         OptionKey::InventoryPartHistoryDateTo},
        {R::ServiceHistoryTimes,
         "ShowServiceHistoryTimes",
         "Service History Times",
         "List of Service History",
         P::ServiceHistoryTimes,
         S::Today,
         OptionKey::ServiceHistoryTimesDateFrom,
         OptionKey::ServiceHistoryTimesDateTo},
        {R::InventoryOrderUpcoming,
         "ShowInventoryOrderUpCommingServices",
         "Inventory Order For Upcoming Services",
         "List of Inventory Order For Upcoming Services",
         P::InventoryOrderUpcoming,
         S::AlwaysToday,
         nullptr,
         nullptr},
    };
    return entries;
}

const FilterEntry &filterEntry(FilterReport report)
{
    // Linear search over the table. A report missing from the table reaches Q_UNREACHABLE, which
    // is undefined behaviour, so only listed reports may be passed.
    for (const FilterEntry &e : filterEntries())
        if (e.report == report)
            return e;
    Q_UNREACHABLE();
}

namespace {

// Adds a date-typed between condition on the given column, from v.from to v.to.
void dateRange(ReportFilter &filter, const char *column, const FilterScreenValues &v)
{
    filter.between(QLatin1String(column), v.from, v.to, Kind::Date);
}

} // namespace

FilterCall buildFilterCall(FilterReport report, const FilterScreenValues &v)
{
    FilterCall call;
    ReportFilter &f = call.filter;
    switch (report) {
    case FilterReport::EquipmentServices:
    case FilterReport::EquipmentDetails:
    case FilterReport::EquipmentExpense:
        filterOnList(f, "tblEquipment.UnitNo", v.unitNo);
        // Inactive equipment is left out unless its box is ticked.
        if (!v.showInactive)
            f.equals(QStringLiteral("tblEquipment.Inactive"), QStringLiteral("0"));
        // The three equipment reports share one filter and differ only in the show function picked
        // here.
        call.show = report == FilterReport::EquipmentServices  ? &RP::ShowEquipmentServices
                    : report == FilterReport::EquipmentDetails ? &RP::ShowEquipmentDetailReport
                                                               : &RP::ShowEquipmentExpense;
        break;
    case FilterReport::InspectionDateReading:
        dateRange(f, "tblEquipment.InspectionDate", v);
        call.show = &RP::ShowEquipmentInspectionReport;
        break;
    case FilterReport::LicenseDateReading:
        dateRange(f, "tblEquipment.LicenseRenewalDate", v);
        call.show = &RP::ShowEquipmentLicenseReport;
        break;
    case FilterReport::InventoryDetails:
        filterOnList(f, "tblIndicator.ItemName", v.partCategory);
        filterOnList(f, "tblSupplier.Name", v.supplier);
        // Yes/no column: 1 lists the inactive parts only, 0 the active ones.
        f.equals(QStringLiteral("tblPart.Inactive"),
                 v.inactive == QLatin1String("Yes") ? 1 : 0,
                 Kind::Integer);
        call.show = &RP::ShowInventoryReport;
        break;
    case FilterReport::InventoryReorder: {
        filterOnList(f, "tblIndicator.ItemName", v.partCategoryIn);
        filterOnList(f, "tblSupplier.Name", v.supplierIn);
        // With posted services ticked the reorder uses on-hand stock; otherwise it uses stock less
        // work orders.
        const auto stock =
            v.postedServices ? RP::ReorderStock::OnHand : RP::ReorderStock::LessWorkOrders;
        // The lambda holds its own copy of stock, so the call can run after this function returns.
        call.show = [stock](const ReportFilter &filter) {
            return RP::ShowInventoryReOrderReport(filter, stock);
        };
        break;
    }
    case FilterReport::InventoryPartUsage:
        filterOnList(f, "tblServiceUsedPart.PartID", v.partIPU);
        call.show = &RP::ShowInventoryPartUsage;
        break;
    case FilterReport::EquipmentCrewHistory:
        filterOnList(f, "tblEquipment.EquipmentName", v.equipment);
        // The history keeps crew numbers as text.
        filterOnList(f, "tblEquipmentCrewHistory.CrewNumber", v.crewNo);
        call.show = &RP::ShowEquipmentCrewHistory;
        break;
    case FilterReport::InventoryPartHistory: {
        dateRange(f, "tblWOServiceUsedHistory.CompleteDate", v);
        filterOnList(f, "tblWoPartHistory.PartID", v.partH);
        // The summary has one layout, so the date-sort tick matters only for the detail report.
        if (v.summary) {
            call.show = &RP::ShowInventoryPartHistorySummary;
        } else {
            const QString layout = v.sortByDate ? QStringLiteral("rptInventoryPartHistoryCDate")
                                                : QStringLiteral("rptInventoryPartHistory");
            call.show = [layout](const ReportFilter &filter) {
                return RP::ShowInventoryPartHistory(filter, layout);
            };
        }
        break;
    }
    case FilterReport::ServiceHistoryTimes: {
        dateRange(f, "tblWOServiceUsedHistory.CompleteDate", v);
        filterOnList(f, "tblEquipment.EquipmentName", v.shEquipment);
        // Here the equipment tick picks the plain layout and otherwise the CDate one, whereas for
        // part history the date tick picks the CDate layout.
        const QString layout = v.sortByEquipment ? QStringLiteral("rptServiceHistoryTimes")
                                                 : QStringLiteral("rptServiceHistoryTimesCDate");
        call.show = [layout](const ReportFilter &filter) {
            return RP::ShowServiceHistoryTimes(filter, layout);
        };
        break;
    }
    case FilterReport::InventoryOrderUpcoming:
        dateRange(f, "tblServiceUsed.NextScheduledDate", v);
        filterOnList(f, "tblSupplier.Name", v.invSupplier);
        call.show = &RP::ShowInventoryOrderForUpcommingServicesReport;
        break;
    }
    return call;
}

bool viewFilterReport(FilterReport report, const FilterScreenValues &values)
{
    const FilterCall call = buildFilterCall(report, values);
    // Builds the call and at once passes its filter to its show function.
    return call.show(call.filter);
}

QDate rememberedDate(const QString &text)
{
    // Trims the stored text and parses it; if parsing fails the date is null, which openingRange
    // treats as nothing remembered.
    const auto value = parseDateValue(text.trimmed());
    return value ? value->date : QDate();
}

DateRange openingRange(RangeStart start, const char *fromKey, const char *toKey)
{
    const QDate today = Clock::today();
    // None gives an empty range without reading options.
    if (start == RangeStart::None)
        return {};
    // YearBack opens from one year before today; Today and AlwaysToday open on today. Every start
    // ends on today.
    DateRange range{start == RangeStart::YearBack ? today.addYears(-1) : today, today};
    // AlwaysToday, or a missing key, skips the stored options.
    if (start == RangeStart::AlwaysToday || !fromKey || !toKey)
        return range;
    // Each stored end replaces its default only when it parses, so with only a stored `to` a
    // YearBack range keeps its year-back start.
    if (const QDate from = rememberedDate(GetOption(QLatin1String(fromKey), true)); from.isValid())
        range.from = from;
    if (const QDate to = rememberedDate(GetOption(QLatin1String(toKey), true)); to.isValid())
        range.to = to;
    return range;
}

void storeRange(const char *fromKey, const char *toKey, const DateRange &range)
{
    // Without both keys nothing is stored, just as openingRange then reads nothing.
    if (!fromKey || !toKey)
        return;
    SetOption(QLatin1String(fromKey), range.from.toString(Qt::ISODate), true);
    SetOption(QLatin1String(toKey), range.to.toString(Qt::ISODate), true);
}
