/*
 * Turns the values of the small report dialogs into report filters or SQL statements and passes
 * them to the ReportPreview show functions. Each view function builds a ReportFilter, or for scan
 * and work-order history a ReportStatement of SQL text plus binds, then picks the report from the
 * dialog's mode and returns the show call's result. Its own refusals go to the prompter or the
 * error handler and give false. The two statement builders return either the statement or an
 * SqlError, and their view functions show that error's description and stop. Binds are always
 * appended in the order of the placeholders they fill.
 */
#include "reportfilters/filterdialogs.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorhandler.h"
#include "core/keyfilter.h"
#include "core/listreads.h"
#include "core/prompter.h"
#include "reportfilters/filtervalues.h"
#include "reports/reportfilter.h"
#include "reports/reportprocedures.h"

using Kind = ReportFilter::Kind;
namespace RP = ReportPreview;

namespace {

// Formats a date with the month first, then the day and a four-digit year, with zero-padded month
// and day; it is used only for the range text printed on the utilisation reports.
QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("MM/dd/yyyy"));
}

// Crew numbers: each item must be a whole number (the filter is refused otherwise, and the
// report asks whether to show everything).
void crewList(ReportFilter &filter, const char *column, const QString &box)
{
    // An empty box adds no crew condition at all, so the report is not narrowed by crew.
    if (!isGiven(box))
        return;
    QVariantList items;
    // Items are split at commas and trimmed but left as text, so "3, 7" gives "3" and "7";
    // Kind::Integer decides how they are read.
    for (const QString &item : box.split(QLatin1Char(',')))
        items << item.trimmed();
    filter.in(QLatin1String(column), items, Kind::Integer);
}

} // namespace

// --- Utilisation ------------------------------------------------------------------------------

bool viewUtilization(const UtilizationValues &v)
{
    const QString range = dateText(v.from) + QStringLiteral(" - ") + dateText(v.to);
    if (v.individual) {
        // Individual mode needs a unit and refuses with a critical prompt before any filter is
        // built.
        if (!isGiven(v.unitNo)) {
            prompter().inform(QLatin1String(kChooseUnitMessage), Prompter::Icon::Critical);
            return false;
        }
        // If from is the 10th, readings start on the 9th, and that earlier day is also passed to
        // the report as its own text.
        const QDate start = v.from.addDays(-1);
        ReportFilter filter;
        filter.between(QStringLiteral("a.ChangeDate"), start, v.to, Kind::Date);
        filterOnList(filter, "tblEquipment.UnitNo", v.unitNo);
        return RP::ShowEquipmentUtilizationSingle(filter, range, dateText(start));
    }
    // Group mode builds an And-form filter, while individual mode uses the default form.
    ReportFilter filter(ReportFilter::Form::And);
    filterOnList(filter, "tblIndicator.ItemName", v.type);
    crewList(filter, "tblCrew.CrewNumber", v.crew);
    filter.between(QStringLiteral("tblEquipmentCount.ChangeDate"), v.from, v.to, Kind::Date);
    return RP::ShowEquipmentUtilization(filter, range);
}

// --- Service history --------------------------------------------------------------------------

ServiceHistoryModes serviceHistoryModeState(bool groupOnSite, bool groupOnCrew)
{
    // Site grouping wins over crew grouping. With site ticked, the site row and the site tick stay
    // live and the crew tick is disabled. With only crew ticked, everything is off except the crew
    // tick, so it can be cleared. With neither ticked, the unit row and both ticks are live.
    if (groupOnSite)
        return {true, false, true, false};
    if (groupOnCrew)
        return {false, false, false, true};
    return {false, true, true, true};
}

bool viewServiceHistory(const ServiceHistoryValues &v)
{
    ReportFilter filter;
    filter.between(
        QStringLiteral("tblWOServiceUsedHistory.CompleteDate"), v.from, v.to, Kind::Date);
    // Site is tested before crew, so with both ticked the site-wise report runs. The crew-wise
    // report takes only the date range, and the unit box is read only when neither tick is set.
    if (v.groupOnSite) {
        filterOnList(filter, "tblSite.SiteName", v.site);
        return RP::ShowServiceHistorySiteWise(filter);
    }
    if (v.groupOnCrew)
        return RP::ShowServiceHistoryCrewWise(filter);
    filterOnList(filter, "tblEquipment.UnitNo", v.unitNo);
    return RP::ShowServiceHistory(filter);
}

// --- Equipment lists --------------------------------------------------------------------------

ListVersion listVersionOf(const QString &text)
{
    // The text is compared with "Version 1" to "Version 5", and index i maps to versions[i]. Any
    // other text, including empty, gives V6, so Landscape is never returned here.
    const ListVersion versions[] = {
        ListVersion::V1, ListVersion::V2, ListVersion::V3, ListVersion::V4, ListVersion::V5};
    for (int i = 0; i < 5; ++i)
        if (text == QStringLiteral("Version %1").arg(i + 1))
            return versions[i];
    return ListVersion::V6;
}

ListGroups equipmentListGroups(ListVersion version)
{
    // V1 reads all four groups, V5 reads site and inactive, and Landscape reads type only. V2, V3,
    // V4 and V6 fall to the default and read type and inactive; only V1 reads the site grouping
    // tick.
    switch (version) {
    case ListVersion::V1:
        return {true, true, true, true};
    case ListVersion::V5:
        return {false, true, false, true};
    case ListVersion::Landscape:
        return {false, false, true, false};
    default:
        return {false, false, true, true};
    }
}

namespace {

// The keys of the equipment types of these names. Version 6's statement joins the lookup list
// for the make only, so its type filter goes on the unit's type key.
Result<QVariantList> typeKeys(const QVariantList &names)
{
    // No names means no query and an empty key list.
    if (names.isEmpty())
        return QVariantList();
    const Sql::ListPart named =
        Sql::inList(gcnMain.db(), QStringLiteral("ItemName"), names, Sql::ListItems::Texts);
    // The subquery finds the item named 'Equipment Type', and the outer query keeps its children
    // whose names are in the list; named.binds fill that list's placeholders.
    auto rows = Sql::select(
        gcnMain.db(),
        QStringLiteral(
            "SELECT ItemID FROM tblIndicator WHERE ParentID = "
            "(SELECT t.ItemID FROM tblIndicator AS t WHERE t.ItemName = 'Equipment Type') "
            "AND ") +
            named.sql,
        named.binds);
    // A failed query passes its error up unchanged.
    if (!rows)
        return rows.error();
    QVariantList keys;
    // Only the first column, ItemID, is kept from each row.
    for (const QVariantList &row : rows.value().rows())
        keys << row.value(0);
    return keys;
}

} // namespace

bool viewEquipmentList(const EquipmentListValues &v)
{
    const ListGroups groups = equipmentListGroups(v.version);
    // V6 uses a Having-form filter and every other version a Where-form filter.
    ReportFilter filter(v.version == ListVersion::V6 ? ReportFilter::Form::Having
                                                     : ReportFilter::Form::Where);
    // Only V6 with type names given turns them into keys. A lookup failure goes to HandleError
    // under the dialog's form and handler names and gives false, and no report is shown.
    if (groups.type && v.version == ListVersion::V6 && isGiven(v.type)) {
        const auto keys = typeKeys(listVariants(v.type));
        if (!keys) {
            HandleError(QStringLiteral("frmEquipmentListReport"),
                        QStringLiteral("cmdViewReport_Click"),
                        keys.error());
            return false;
        }
        filter.in(QStringLiteral("tblEquipment.EquipmentType"), keys.value(), Kind::Integer);
    } else if (groups.type) {
        filterOnList(filter, "tblIndicator.ItemName", v.type);
    }
    // The crew condition is added for every version, whatever its groups say.
    crewList(filter, "tblCrew.CrewNumber", v.crew);
    if (groups.site)
        filterOnList(filter, "tblSite.SiteName", v.site);
    // Inactive units are dropped only when the version reads the inactive group and the box is
    // unticked.
    if (groups.inactive && !v.showInactive)
        filter.equals(QStringLiteral("tblEquipment.Inactive"), QStringLiteral("0"));
    // V2 and Landscape share one report. groupOnSite is read only for V1, the one version whose
    // groups include it.
    switch (v.version) {
    case ListVersion::V1:
        return v.groupOnSite ? RP::ShowEquipmentListDetailSiteWise(filter)
                             : RP::ShowEquipmentListDetail(filter);
    case ListVersion::V2:
    case ListVersion::Landscape:
        return RP::ShowEquipmentListLandScapeDetail(filter);
    case ListVersion::V3:
        return RP::ShowEquipmentListCrewWise(filter);
    case ListVersion::V4:
        return RP::ShowEquipmentListVersion4(filter);
    case ListVersion::V5:
        return RP::ShowEquipmentListVersion5(filter);
    case ListVersion::V6:
        return RP::ShowEquipmentListVersion6(filter);
    }
    return false;
}

// --- Scan history -----------------------------------------------------------------------------

namespace {

// Units without a scan time first on both engines.
QString scanOrder(bool sortByScan)
{
    // The CASE gives 0 to units never scanned, so they sort ahead of every scanned unit. Sorting
    // by scan orders by that key, then time, then unit; otherwise the order is unit first, then
    // the scan key.
    const QString nullsFirst =
        QStringLiteral("CASE WHEN s.ScanTime1 IS NULL THEN 0 ELSE 1 END, s.ScanTime1");
    return sortByScan ? QStringLiteral(" ORDER BY ") + nullsFirst + QStringLiteral(", s.UnitNo")
                      : QStringLiteral(" ORDER BY s.UnitNo, ") + nullsFirst;
}

// The units of a list box, whatever their number; units in a list compare as unit numbers do,
// without regard to case.
Sql::ListPart unitsIn(const QString &box)
{
    return Sql::inList(gcnMain.db(),
                       QStringLiteral("tblEquipment.UnitNo"),
                       listVariants(box),
                       Sql::ListItems::Texts);
}

// The posted lines of the work orders typed, read through the ranges merged.
Sql::ListPart workOrdersIn(const QList<WorkOrderRange> &typed)
{
    // Each typed item becomes a NumberRange; a single work order is a range whose ends are equal.
    QList<Sql::NumberRange> ranges;
    for (const WorkOrderRange &r : typed)
        ranges << Sql::NumberRange{r.first, r.last};
    return Sql::inRanges(
        gcnMain.db(),
        QStringLiteral("tblWOServiceUsedHistory.WorkorderNo"),
        ranges,
        {QStringLiteral("tblWOServiceUsedHistory"), QStringLiteral("WorkorderNo")});
}

QString startOfDay(const QDate &date)
{
    // Gives the ISO date followed by midnight, "yyyy-MM-dd 00:00:00", in the text form the scan
    // times are compared with.
    return date.toString(Qt::ISODate) + QStringLiteral(" 00:00:00");
}

} // namespace

Result<ReportStatement> scanHistoryStatement(const ScanHistoryValues &v)
{
    ReportStatement statement;
    if (v.byUnit) {
        QString units = QStringLiteral(
            "SELECT tblEquipment.UnitNo FROM tblEquipment INNER JOIN tblEquipmentScan "
            "ON tblEquipment.EquipmentID = tblEquipmentScan.EquipmentID "
            "WHERE tblEquipmentScan.ScanTime >= ? AND tblEquipmentScan.ScanTime <= ?");
        // These two binds fill the two placeholders of the units query. The upper bound is
        // midnight after `to`, so scans during all of `to` count.
        statement.binds << startOfDay(v.from) << startOfDay(v.to.addDays(1));
        // The unit list is appended after the date conditions, so its binds follow the two date
        // binds.
        if (isGiven(v.unitNo)) {
            const Sql::ListPart in = unitsIn(v.unitNo);
            units += QStringLiteral(" AND ") + in.sql;
            statement.binds << in.binds;
        }
        // %1 takes the units query, which is the only part of the statement with placeholders. The
        // outer MAX runs over every scan the unit has, not only the scans in the range.
        statement.sql =
            QStringLiteral("SELECT s.EquipmentName AS EquipmentName, s.UnitNo AS UnitNo, "
                           "s.ScanTime1 AS ScanTime1 FROM "
                           "(SELECT tblEquipment.EquipmentName AS EquipmentName, "
                           "tblEquipment.UnitNo AS UnitNo, "
                           "MAX(tblEquipmentScan.ScanTime) AS ScanTime1 FROM tblEquipment LEFT "
                           "JOIN tblEquipmentScan "
                           "ON tblEquipment.EquipmentID = tblEquipmentScan.EquipmentID WHERE "
                           "tblEquipment.UnitNo IN (%1) "
                           "GROUP BY tblEquipment.EquipmentName, tblEquipment.UnitNo) AS s")
                .arg(units) +
            scanOrder(v.sortByScan);
        return statement;
    }
    // An empty days box means two days.
    int days = 2;
    if (isGiven(v.days)) {
        bool ok = false;
        // Text that is not a whole number, or is 0 or less, is refused; " 5 " passes as 5 and
        // "abc" fails.
        days = v.days.trimmed().toInt(&ok);
        if (!ok || days <= 0)
            return SqlError{0, QLatin1String(kDaysMessage), {}};
    }
    // With 2 days the window runs from midnight two days before today up to the current second.
    // The lower bound is strict (>), so a scan exactly at that midnight does not count.
    const QDateTime now = Clock::now();
    statement.binds << startOfDay(now.date().addDays(-days))
                    << now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // NOT EXISTS keeps units with no scan in the window. The LEFT JOIN then gives one row per scan
    // the unit ever had, or one row with a null time.
    statement.sql =
        QStringLiteral(
            "SELECT s.EquipmentName AS EquipmentName, s.UnitNo AS UnitNo, s.ScanTime1 AS ScanTime1 "
            "FROM "
            "(SELECT tblEquipment.EquipmentName AS EquipmentName, tblEquipment.UnitNo AS UnitNo, "
            "tblEquipmentScan.ScanTime AS ScanTime1 FROM tblEquipment LEFT JOIN tblEquipmentScan "
            "ON tblEquipment.EquipmentID = tblEquipmentScan.EquipmentID "
            "WHERE NOT EXISTS (SELECT 1 FROM tblEquipmentScan AS w WHERE w.EquipmentID = "
            "tblEquipment.EquipmentID "
            "AND w.ScanTime > ? AND w.ScanTime <= ?)) AS s") +
        scanOrder(v.sortByScan);
    return statement;
}

bool viewScanHistory(const ScanHistoryValues &values)
{
    const auto statement = scanHistoryStatement(values);
    if (!statement) {
        prompter().inform(statement.error().description, Prompter::Icon::None);
        return false;
    }
    return RP::ShowScanHistory(statement.value());
}

// --- Posted work-order history ----------------------------------------------------------------

Result<QList<WorkOrderRange>> parseWorkOrderList(const QString &text)
{
    // One refusal value serves every bad item.
    const SqlError refused{0, QLatin1String(kCorrectParametersMessage), {}};
    // Trims the piece and reads a 64-bit number; out is overwritten even when reading fails.
    const auto number = [](const QString &piece, qint64 &out) {
        bool ok = false;
        out = piece.trimmed().toLongLong(&ok);
        return ok;
    };
    QList<WorkOrderRange> ranges;
    for (const QString &item : text.split(QLatin1Char(','))) {
        // An empty item ends the walk, so "5,,7" gives only 5 and a trailing comma is harmless.
        if (item.trimmed().isEmpty())
            break;
        // "10-20" gives {10, 20}, and "10" gives {10, 10}.
        const QStringList parts = item.split(QLatin1Char('-'));
        qint64 first = 0, last = 0;
        if (parts.size() == 1) {
            if (!number(item, first))
                return refused;
            ranges << WorkOrderRange{first, first};
            continue;
        }
        // "1-2-3" has three parts and "-5" has an empty first part, so both are refused.
        if (parts.size() > 2 || parts.at(0).trimmed().isEmpty() || !number(parts.at(0), first))
            return refused;
        // "10-" adds nothing, but the walk goes on to later items.
        if (parts.at(1).trimmed().isEmpty())
            continue;
        if (!number(parts.at(1), last))
            return refused;
        ranges << WorkOrderRange{first, last};
    }
    return ranges;
}

bool workOrderKeyAccepted(const QString &text, int keyCode)
{
    // A dash or comma is refused in an empty box or straight after another dash or comma, so "12"
    // takes '-' but "12-" refuses ','. Every other key is checked as an integer key.
    if (keyCode == '-' || keyCode == ',') {
        if (text.trimmed().isEmpty())
            return false;
        const QChar last = text.back();
        return last != QLatin1Char(',') && last != QLatin1Char('-');
    }
    return Type_Check(keyCode, QStringLiteral("INT"), QStringLiteral("keyPress"));
}

Result<ReportStatement> workOrderHistoryStatement(const WorkOrderHistoryValues &v)
{
    // Conditions and their binds are gathered in step, unit list first, then work orders, so the
    // joined SQL and the binds keep the same order.
    QStringList conditions;
    ReportStatement condition;
    if (isGiven(v.unitNo)) {
        const Sql::ListPart in = unitsIn(v.unitNo);
        conditions << in.sql;
        condition.binds << in.binds;
    }
    if (isGiven(v.workOrders)) {
        const auto ranges = parseWorkOrderList(v.workOrders);
        if (!ranges)
            return ranges.error();
        // The parse can succeed with no ranges, for example ",5" or "10-", and then no work-order
        // condition is added.
        if (!ranges.value().isEmpty()) {
            const Sql::ListPart in = workOrdersIn(ranges.value());
            conditions << in.sql;
            condition.binds << in.binds;
        }
    }
    // With neither box given the condition text is empty.
    condition.sql = conditions.join(QStringLiteral(" AND "));
    return RP::workorderHistoryStatement(condition, v.summary);
}

bool viewWorkOrderHistory(const WorkOrderHistoryValues &values)
{
    const auto statement = workOrderHistoryStatement(values);
    if (!statement) {
        prompter().inform(statement.error().description, Prompter::Icon::Information);
        return false;
    }
    return RP::ShowWorkorderHistoryReport(statement.value(), values.summary);
}
