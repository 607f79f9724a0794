/*
 * Holds the entry points of the report preview. Each one maps a request to a ReportId and hands a
 * filter or a statement to runReport, or to reportRequest when a request is only built. Equipment
 * detail adds ten captions for user-defined fields, read from options. The equipment count report
 * first reads a delay in days from an option, then builds its statement with a cutoff time that
 * many days before now; an unreadable option is reported under that report's procedure name and
 * the report does not run.
 */
#include "reports/reportprocedures.h"

#include "core/clock.h"
#include "core/errorhandler.h"
#include "core/options.h"
#include "reports/reportstatements.h"

#include <cmath>

using namespace ReportStatements;

namespace ReportPreview {

namespace {

// The count sheet's delay in days; an option that is not a number fails.
Result<int> countReadingDelay()
{
    const QString text = GetOption(QLatin1String(OptionKey::CountReadingDelay), false).trimmed();
    // A blank option means no delay, so the cutoff is the current time.
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const double days = text.toDouble(&ok);
    // Text that is not a number, infinities, NaN and anything beyond 100000 days in either
    // direction fail before rounding, so the conversion to int stays in range.
    if (!ok || !std::isfinite(days) || std::abs(days) > 100000)
        return SqlError{
            13,
            QStringLiteral("Type mismatch: the count reading delay \"%1\" is not a number of days.")
                .arg(text),
            {}};
    // Rounds half away from zero: "2.5" gives 3, and "-1.4" gives -1.
    return int(std::lround(days));
}

// The inner query finds, for each active piece of equipment and count type, the latest change
// date. It only keeps equipment with at least one service of the listed periods that is on no work
// order, and only dates before the bound cutoff. The outer left join takes the readings at that
// date and their largest value, so several readings on one date give one row. Rows are ordered by
// unit number, then by name.
const char *const kCountSheet =
    "SELECT latest.EquipmentID AS EquipmentID, latest.UnitNo AS UnitNo, latest.EquipmentName AS "
    "EquipmentName, "
    "latest.CountType AS CountType, latest.Change_Date AS Change_Date, "
    "MAX(tblEquipmentCount.CountValue) AS CountValue "
    "FROM (SELECT tblEquipmentCount.EquipmentID AS EquipmentID, tblEquipment.UnitNo AS UnitNo, "
    "tblEquipment.EquipmentName AS EquipmentName, tblEquipmentCount.CountType AS CountType, "
    "MAX(tblEquipmentCount.ChangeDate) AS Change_Date "
    "FROM tblEquipmentCount INNER JOIN tblEquipment ON tblEquipmentCount.EquipmentID = "
    "tblEquipment.EquipmentID "
    "WHERE tblEquipment.Inactive = '0' AND EXISTS (SELECT 1 FROM tblServiceUsed "
    "WHERE tblServiceUsed.EquipmentID = tblEquipment.EquipmentID AND tblServiceUsed.Period IN "
    "('C', 'H', 'K', 'I') "
    "AND NOT EXISTS (SELECT 1 FROM tblWoServiceUsed WHERE tblWoServiceUsed.ServiceUsedID = "
    "tblServiceUsed.ServiceUsedID)) "
    "GROUP BY tblEquipmentCount.EquipmentID, tblEquipmentCount.CountType, tblEquipment.UnitNo, "
    "tblEquipment.EquipmentName "
    "HAVING MAX(tblEquipmentCount.ChangeDate) < ?) AS latest "
    "LEFT JOIN tblEquipmentCount ON tblEquipmentCount.EquipmentID = latest.EquipmentID "
    "AND tblEquipmentCount.CountType = latest.CountType AND tblEquipmentCount.ChangeDate = "
    "latest.Change_Date "
    "GROUP BY latest.EquipmentID, latest.UnitNo, latest.EquipmentName, latest.CountType, "
    "latest.Change_Date "
    "ORDER BY latest.UnitNo, latest.EquipmentName";

} // namespace

bool ShowScanHistory(const ReportStatement &statement)
{
    return runReport(ReportId::ScanHistory, statement);
}

bool ShowEquipmentDetailReport(const ReportFilter &filter)
{
    QList<ReportText> captions;
    // Sets ten captions, UDField1 to UDField10, in section 3, each from its own user-defined field
    // option.
    for (int n = 1; n <= 10; ++n)
        captions << ReportText{3,
                               QStringLiteral("UDField%1").arg(n),
                               GetOption(OptionKey::userDefinedField(n), false)};
    return runReport(ReportId::EquipmentDetail, filter, captions);
}

bool ShowEquipmentCountReport()
{
    const auto delay = countReadingDelay();
    if (!delay) {
        HandleError(QLatin1String(kReportPreviewModule),
                    QLatin1String(reportDefinition(ReportId::EquipmentCount).procedure),
                    delay.error());
        return false;
    }
    // Runs only with a valid delay; otherwise the error above has already been reported and false
    // returned.
    return runReport(ReportId::EquipmentCount, countSheetStatement(delay.value()));
}

ReportStatement countSheetStatement(int delayDays)
{
    // Subtracting the delay moves the cutoff into the past. With a delay of 7, equipment whose
    // latest reading is 8 days old is listed, while one 6 days old is not; a negative delay puts
    // the cutoff in the future.
    const QString before =
        Clock::now().addDays(-delayDays).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return ReportStatement{QLatin1String(kCountSheet), {before}};
}

bool ShowEquipmentExpense(const ReportFilter &filter)
{
    return runReport(ReportId::EquipmentExpense, filter);
}

ReportRequest equipmentListRequest(const ReportFilter &filter)
{
    // Builds the equipment list's request without running it.
    return reportRequest(ReportId::EquipmentList, filter);
}

bool ShowEquipmentListDetail(const ReportFilter &filter)
{
    return runReport(ReportId::EquipmentList, filter);
}

bool ShowEquipmentListDetailSiteWise(const ReportFilter &filter)
{
    return runReport(ReportId::EquipmentListSiteWise, filter);
}

bool ShowEquipmentListLandScapeDetail(const ReportFilter &filter)
{
    return runReport(ReportId::EquipmentListLandScape, filter);
}

bool ShowEquipmentListCrewWise(const ReportFilter &filter)
{
    return runReport(ReportId::EquipmentListCrewWise, filter);
}

bool ShowEquipmentListVersion4(const ReportFilter &filter)
{
    return runReport(ReportId::EquipmentListVersion4, filter);
}

bool ShowEquipmentListVersion5(const ReportFilter &filter)
{
    return runReport(ReportId::EquipmentListVersion5, filter);
}

bool ShowEquipmentListVersion6(const ReportFilter &filter)
{
    return runReport(ReportId::EquipmentListVersion6, filter);
}

bool ShowEquipmentServices(const ReportFilter &filter)
{
    return runReport(ReportId::EquipmentServices, filter);
}

bool ShowInventoryPartUsage(const ReportFilter &filter)
{
    return runReport(ReportId::InventoryPartUsage, filter);
}

bool ShowInventoryReOrderReport(const ReportFilter &filter, ReorderStock stock)
{
    // OnHand picks the on-hand reorder report; any other value picks the one less work orders.
    return runReport(stock == ReorderStock::OnHand ? ReportId::InventoryReorderOnHand
                                                   : ReportId::InventoryReorderLessWorkOrders,
                     filter);
}

bool ShowInventoryReport(const ReportFilter &filter)
{
    return runReport(ReportId::InventoryReport, filter);
}

} // namespace ReportPreview
