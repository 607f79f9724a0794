#include "reports/reportprocedures.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorhandler.h"
#include "core/options.h"
#include "reports/reportstatements.h"

#include <cmath>

using namespace ReportStatements;

namespace ReportPreview {

namespace {

const QString kDetailsQuestion = QStringLiteral("Incorrect filter. Show all Equipment Details?");
const QString kDetailsListQuestion = QStringLiteral("Incorrect filter. Show all Equipment Details List?");

// Type, make and model of a unit, then site, location and crew.
const char *const kListFrom =
    " FROM (((((tblEquipment LEFT JOIN tblIndicator ON tblEquipment.EquipmentType = tblIndicator.ItemID) "
    "LEFT JOIN tblIndicator AS tblIndicator_1 ON tblEquipment.EquipmentMake = tblIndicator_1.ItemID) "
    "LEFT JOIN tblIndicator AS tblIndicator_2 ON tblEquipment.EquipmentModel = tblIndicator_2.ItemID) "
    "LEFT JOIN tblSite ON tblEquipment.SiteID = tblSite.SiteID) "
    "LEFT JOIN tblLocation ON tblEquipment.LocationID = tblLocation.LocationID) "
    "LEFT JOIN tblCrew ON tblEquipment.CrewID = tblCrew.CrewID";
const char *const kListSelect =
    "SELECT tblEquipment.EquipmentName AS EquipmentName, tblEquipment.UnitNo AS UnitNo, "
    "tblIndicator.ItemName AS EquipmentType, tblIndicator_1.ItemName AS EquipmentMake, "
    "tblIndicator_2.ItemName AS EquipmentModel, tblSite.SiteName AS SiteID, "
    "tblLocation.LocationName AS LocationID, tblCrew.CrewNumber AS CrewID";
const char *const kListOrder = " ORDER BY tblEquipment.EquipmentName ASC";

const Tables &listTables()
{
    static const Tables tables{
        {QStringLiteral("tblEquipment"), QStringLiteral("tblEquipment")},
        {QStringLiteral("tblIndicator"), QStringLiteral("tblIndicator")},
        {QStringLiteral("tblIndicator_1"), QStringLiteral("tblIndicator")},
        {QStringLiteral("tblIndicator_2"), QStringLiteral("tblIndicator")},
        {QStringLiteral("tblSite"), QStringLiteral("tblSite")},
        {QStringLiteral("tblLocation"), QStringLiteral("tblLocation")},
        {QStringLiteral("tblCrew"), QStringLiteral("tblCrew")},
    };
    return tables;
}

// The crew-wise and version-4 lists: location, unit, site, name, make, model, crew as
// "number - description", serial number, then `fourth` and the VIN.
QString crewListSelect(const char *fourth)
{
    return QStringLiteral("SELECT tblLocation.LocationName AS LocationName, tblEquipment.UnitNo AS UnitNo, "
                          "tblSite.SiteName AS SiteName, tblEquipment.EquipmentName AS EquipmentName, "
                          "tblIndicator_1.ItemName AS EquipmentMake, tblIndicator_2.ItemName AS EquipmentModel, ")
           + crewText(QStringLiteral("tblCrew.CrewID"), QStringLiteral("tblCrew"), QStringLiteral(" - "))
           + QStringLiteral(" AS Description, tblEquipment.EquipmentSerialNo AS EquipmentSerialNo, "
                            "tblEquipment.%1 AS %1, tblEquipment.Vin AS VIN")
                 .arg(QLatin1String(fourth));
}

// The fifteen look-ups of the detail sheet: alias, table, the unit's column.
struct DetailJoin
{
    const char *alias;
    const char *table;
    const char *column;
    const char *key;
};
const DetailJoin kDetailJoins[] = {
    {"EquipmentType", "tblIndicator", "EquipmentType", "ItemID"},
    {"EquipmentMake", "tblIndicator", "EquipmentMake", "ItemID"},
    {"EquipmentModel", "tblIndicator", "EquipmentModel", "ItemID"},
    {"tblSite", "tblSite", "SiteID", "SiteID"},
    {"tblLocation", "tblLocation", "LocationID", "LocationID"},
    {"tblCrew", "tblCrew", "CrewID", "CrewID"},
    {"Manufacture", "tblIndicator", "ManufactureID", "ItemID"},
    {"tblSupplier", "tblSupplier", "SupplierID", "SupplierID"},
    {"LeaseCompany", "tblIndicator", "LeaseCompany", "ItemID"},
    {"EEngineMake", "tblIndicator", "EngineMake", "ItemID"},
    {"EEngineModel", "tblIndicator", "EngineModel", "ItemID"},
    {"EEngineFuel", "tblIndicator", "EngineFuelType", "ItemID"},
    {"VBody", "tblIndicator", "Body", "ItemID"},
    {"VChassis", "tblIndicator", "Chassis", "ItemID"},
    {"VTrans", "tblIndicator", "Trans", "ItemID"},
};

// The detail sheet's columns in their order: the expression, and the field the layout binds.
const char *const kDetailColumns[][2] = {
    {"tblEquipment.EquipmentName", "EquipmentName"},
    {"EquipmentType.ItemName", "EquipmentType"},
    {"EquipmentMake.ItemName", "EquipmentMake"},
    {"EquipmentModel.ItemName", "EquipmentModel"},
    {"tblEquipment.EquipmentYear", "EquipmentYear"},
    {"tblEquipment.EquipmentSerialNo", "EquipmentSerialNo"},
    {"tblEquipment.UnitNo", "UnitNo"},
    {"tblEquipment.Capacity", "Capacity"},
    {"tblEquipment.AttachedTo", "AttachedTo"},
    {"tblEquipment.Bar_Code", "Bar_code"},
    {"tblEquipment.InstalledDate", "InstalledDate"},
    {"tblSite.SiteName", "SiteName"},
    {"tblLocation.LocationName", "LocationName"},
    {"tblCrew.CrewNumber", "CrewNumber"},
    {"tblEquipment.Inactive", "Inactive"},
    {"tblSupplier.Name", "Name"},
    {"Manufacture.ItemName", "Manufacture"},
    {"tblEquipment.AcquisitionCost", "AcquisitionCost"},
    {"tblEquipment.AdditionalCost", "AdditionalCost"},
    {"tblEquipment.Acquisitiondate", "AcquisitionDate"},
    {"tblEquipment.SupplierPartNo", "SupplierPartNo"},
    {"tblEquipment.ManufacturePartNo", "ManufacturePartNo"},
    {"tblEquipment.LeasePayment", "LeasePayment"},
    {"tblEquipment.LeaseOwnedLeased", "LeaseOwnedLeased"},
    {"LeaseCompany.ItemName", "LeaseCompany"},
    {"tblEquipment.LeaseStartDate", "LeaseStartDate"},
    {"tblEquipment.LeaseEndDate", "LeaseEndDate"},
    {"tblEquipment.LeasePeriod", "LeasePeriod"},
    {"tblEquipment.LeaseInterval", "LeaseInterval"},
    {"tblEquipment.WarrantyStartDate", "WarrantyStartDate"},
    {"tblEquipment.WarrantyEndDate", "WarrantyEndDate"},
    {"tblEquipment.WarrantyPeriod", "WarrantyPeriod"},
    {"tblEquipment.WarrantyInterval", "WarrantyInterval"},
    {"tblEquipment.Notes", "Notes"},
    {"tblEquipment.BeginingHub", "BeginingHub"},
    {"tblEquipment.LicenseNo", "LicenseNo"},
    {"tblEquipment.LicenseRenewalDate", "LicenseRenewalDate"},
    {"tblEquipment.PermanentLicense", "PermanentLicense"},
    {"tblEquipment.Tyre", "Tyre"},
    {"tblEquipment.Rear_Tires", "Rear_Tires"},
    {"tblEquipment.InspectionDate", "InspectionDate"},
    {"tblEquipment.StateLicensed", "StateLicensed"},
    {"tblEquipment.Weight", "Weight"},
    {"tblEquipment.Vin", "Vin"},
    {"tblEquipment.VehicleEngineNo", "VehicleEngineNo"},
    {"tblEquipment.VehicleEngineModel", "VehicleEngineModel"},
    {"VBody.ItemName", "Body"},
    {"VChassis.ItemName", "Chassis"},
    {"VTrans.ItemName", "Trans"},
    {"tblEquipment.EngineSize", "EngineSize"},
    {"EEngineMake.ItemName", "EnigneMake"},
    {"EEngineModel.ItemName", "EngineModel"},
    {"tblEquipment.EngineSerialNo", "EngineSerialNo"},
    {"tblEquipment.Cycle", "Cycle"},
    {"EEngineFuel.ItemName", "EngineFuelType"},
};

QString detailStatement(Tables &tables)
{
    QStringList columns;
    for (const auto &c : kDetailColumns)
        columns << QStringLiteral("%1 AS %2").arg(QLatin1String(c[0]), QLatin1String(c[1]));
    for (int n = 1; n <= 10; ++n)
        columns << QStringLiteral("tblEquipment.UserDefined%1 AS UserDefined%1").arg(n);
    QString from = QStringLiteral("tblEquipment");
    tables.insert(QStringLiteral("tblEquipment"), QStringLiteral("tblEquipment"));
    for (const DetailJoin &j : kDetailJoins) {
        const QString alias = QLatin1String(j.alias), table = QLatin1String(j.table);
        from = QStringLiteral("(%1 LEFT JOIN %2%3 ON tblEquipment.%4 = %5.%6)")
                   .arg(from, table, alias == table ? QString() : QStringLiteral(" AS ") + alias, QLatin1String(j.column),
                        alias, QLatin1String(j.key));
        tables.insert(alias, table);
    }
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + from;
}

// The count sheet's delay in days; an option that is not a number fails.
Result<int> countReadingDelay()
{
    const QString text = GetOption(QLatin1String(OptionKey::CountReadingDelay), false).trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const double days = text.toDouble(&ok);
    if (!ok || !std::isfinite(days) || std::abs(days) > 100000)
        return SqlError{13, QStringLiteral("Type mismatch: the count reading delay \"%1\" is not a number of days.").arg(text), {}};
    return int(std::lround(days));
}

const char *const kCountSheet =
    "SELECT latest.EquipmentID AS EquipmentID, latest.UnitNo AS UnitNo, latest.EquipmentName AS EquipmentName, "
    "latest.CountType AS CountType, latest.Change_Date AS Change_Date, MAX(tblEquipmentCount.CountValue) AS CountValue "
    "FROM (SELECT tblEquipmentCount.EquipmentID AS EquipmentID, tblEquipment.UnitNo AS UnitNo, "
    "tblEquipment.EquipmentName AS EquipmentName, tblEquipmentCount.CountType AS CountType, "
    "MAX(tblEquipmentCount.ChangeDate) AS Change_Date "
    "FROM tblEquipmentCount INNER JOIN tblEquipment ON tblEquipmentCount.EquipmentID = tblEquipment.EquipmentID "
    "WHERE tblEquipment.Inactive = '0' AND EXISTS (SELECT 1 FROM tblServiceUsed "
    "WHERE tblServiceUsed.EquipmentID = tblEquipment.EquipmentID AND tblServiceUsed.Period IN ('C', 'H', 'K', 'I') "
    "AND NOT EXISTS (SELECT 1 FROM tblWoServiceUsed WHERE tblWoServiceUsed.ServiceUsedID = tblServiceUsed.ServiceUsedID)) "
    "GROUP BY tblEquipmentCount.EquipmentID, tblEquipmentCount.CountType, tblEquipment.UnitNo, tblEquipment.EquipmentName "
    "HAVING MAX(tblEquipmentCount.ChangeDate) < ?) AS latest "
    "LEFT JOIN tblEquipmentCount ON tblEquipmentCount.EquipmentID = latest.EquipmentID "
    "AND tblEquipmentCount.CountType = latest.CountType AND tblEquipmentCount.ChangeDate = latest.Change_Date "
    "GROUP BY latest.EquipmentID, latest.UnitNo, latest.EquipmentName, latest.CountType, latest.Change_Date "
    "ORDER BY latest.UnitNo, latest.EquipmentName";

} // namespace

bool ShowScanHistory(const ReportStatement &statement)
{
    ReportRequest r = request("ShowScanHistory", QStringLiteral("rptEquipmentScanHistory.rpt"), 2, {});
    r.statement = statement;
    return RunReport(r);
}

bool ShowEquipmentDetailReport(const ReportFilter &filter)
{
    ReportRequest r = request("ShowEquipmentDetailReport", QStringLiteral("rptEquipmentDetail.rpt"), 2, kDetailsQuestion);
    Tables tables;
    const QString fixed = detailStatement(tables);
    placeFilter(r, fixed, filter, tables, QStringLiteral(" ORDER BY tblEquipment.EquipmentName"));
    for (int n = 1; n <= 10; ++n)
        r.texts << ReportText{3, QStringLiteral("UDField%1").arg(n), GetOption(OptionKey::userDefinedField(n), false)};
    return RunReport(r);
}

bool ShowEquipmentCountReport()
{
    ReportRequest r = request("EquipmentCountReport", QStringLiteral("rptEquipmentCount.rpt"), 1, {});
    r.noRowsMessage = QLatin1String(kNoRecordsFoundMessage);
    const auto delay = countReadingDelay();
    if (!delay) {
        HandleError(QLatin1String(kReportPreviewModule), r.procedure, delay.error());
        return false;
    }
    r.statement = CountSheetStatement(delay.value());
    return RunReport(r);
}

ReportStatement CountSheetStatement(int delayDays)
{
    const QString before = Clock::now().addDays(-delayDays).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return ReportStatement{QLatin1String(kCountSheet), {before}};
}

bool ShowEquipmentExpense(const ReportFilter &filter)
{
    ReportRequest r = request("ShowEquipmentExpense", QStringLiteral("rptEquipmentExpense.rpt"), 2,
                              QStringLiteral("Incorrect filter. Show all Equipment Expense?"));
    // One row per history line first: its labour and time once, its parts' price x quantity
    // used summed over all of them, a skipped line's labour and parts as nothing spent; then the
    // lines summed per unit.
    const QString fixed =
        QStringLiteral("SELECT EquipmentExpense.UnitNo AS UnitNo, EquipmentExpense.EquipmentName AS EquipmentName, "
                       "SUM(EquipmentExpense.LaborCost) AS \"Labor Cost\", SUM(EquipmentExpense.PartCost) AS \"Part Cost\", "
                       "SUM(EquipmentExpense.ServiceHrs) AS ServiceHrs, SUM(EquipmentExpense.ServiceMin) AS ServiceMin "
                       "FROM (SELECT tblEquipment.UnitNo AS UnitNo, tblEquipment.EquipmentName AS EquipmentName, MAX(")
        + performedCost(QStringLiteral("tblWOServiceUsedHistory.CostEstimate")) + QStringLiteral(") AS LaborCost, SUM(")
        + performedCost(QStringLiteral("tblWoPartHistory.Price * tblWoPartHistory.QuantityUsed"))
        + QStringLiteral(") AS PartCost, MAX(")
        + hoursOf(QStringLiteral("tblWOServiceUsedHistory.Workhrs")) + QStringLiteral(") AS ServiceHrs, MAX(")
        + minutesOf(QStringLiteral("tblWOServiceUsedHistory.Workhrs"))
        + QStringLiteral(") AS ServiceMin "
                         "FROM (tblEquipment LEFT JOIN tblWOServiceUsedHistory ON tblEquipment.EquipmentID = tblWOServiceUsedHistory.EquipmentID) "
                         "LEFT JOIN tblWoPartHistory ON tblWOServiceUsedHistory.ServiceUsedID = tblWoPartHistory.ServiceusedID");
    const QString tail = QStringLiteral(
        " GROUP BY tblEquipment.EquipmentID, tblEquipment.UnitNo, tblEquipment.EquipmentName, tblWOServiceUsedHistory.ServiceUsedID) "
        "AS EquipmentExpense GROUP BY EquipmentExpense.UnitNo, EquipmentExpense.EquipmentName "
        "ORDER BY EquipmentExpense.EquipmentName, EquipmentExpense.UnitNo");
    const Tables tables{{QStringLiteral("tblEquipment"), QStringLiteral("tblEquipment")},
                        {QStringLiteral("tblWOServiceUsedHistory"), QStringLiteral("tblWOServiceUsedHistory")},
                        {QStringLiteral("tblWoPartHistory"), QStringLiteral("tblWoPartHistory")}};
    placeFilter(r, fixed, filter, tables, tail);
    return RunReport(r);
}

ReportRequest EquipmentListRequest(const ReportFilter &filter)
{
    ReportRequest r = request("ShowEquipmentListDetail", QStringLiteral("rptEquipmentList.rpt"), 2, kDetailsQuestion);
    placeFilter(r, QLatin1String(kListSelect) + QLatin1String(kListFrom), filter, listTables(), QLatin1String(kListOrder));
    return r;
}

bool ShowEquipmentListDetail(const ReportFilter &filter)
{
    return RunReport(EquipmentListRequest(filter));
}

bool ShowEquipmentListDetailSiteWise(const ReportFilter &filter)
{
    ReportRequest r = request("ShowEquipmentListDetailSiteWise", QStringLiteral("rptEquipmentListSiteWise.rpt"), 2, kDetailsQuestion);
    placeFilter(r, QLatin1String(kListSelect) + QLatin1String(kListFrom), filter, listTables(), QLatin1String(kListOrder));
    return RunReport(r);
}

bool ShowEquipmentListLandScapeDetail(const ReportFilter &filter)
{
    ReportRequest r = request("ShowEquipmentListLandScapeDetail", QStringLiteral("rptEquipmentListLandScape.rpt"), 2, kDetailsListQuestion);
    const QString select = QStringLiteral(
        "SELECT tblEquipment.EquipmentName AS EquipmentName, tblEquipment.UnitNo AS UnitNo, "
        "tblIndicator.ItemName AS EquipmentType, tblIndicator_1.ItemName AS EquipmentMake, "
        "tblIndicator_2.ItemName AS EquipmentModel, tblCrew.CrewNumber AS CrewID, "
        "tblEquipment.EquipmentSerialNo AS EquipmentSerialNo, tblEquipment.LicenseNo AS LicenseNo, tblEquipment.Vin AS VIN");
    placeFilter(r, select + QLatin1String(kListFrom), filter, listTables(), QLatin1String(kListOrder));
    return RunReport(r);
}

bool ShowEquipmentListCrewWise(const ReportFilter &filter)
{
    ReportRequest r = request("ShowEquipmentListCrewWise", QStringLiteral("rptEquipmentListCrewWise.rpt"), 2, kDetailsListQuestion);
    placeFilter(r, crewListSelect("LicenseNo") + QLatin1String(kListFrom), filter, listTables(), {});
    return RunReport(r);
}

bool ShowEquipmentListVersion4(const ReportFilter &filter)
{
    ReportRequest r = request("ShowEquipmentListVersion4", "rptEquipmentListVer4.rpt", 2, kDetailsListQuestion);
    placeFilter(r, crewListSelect("AcquisitionCost") + QLatin1String(kListFrom), filter, listTables(), {});
    return RunReport(r);
}

bool ShowEquipmentListVersion5(const ReportFilter &filter)
{
    ReportRequest r = request("ShowEquipmentListVersion5", "rptEquipmentListVer5.rpt", 2, kDetailsListQuestion);
    const QString fixed = QStringLiteral(
        "SELECT tblEquipment.UnitNo AS UnitNo, tblEquipment.EquipmentName AS EquipmentName, "
        "tblEquipment.EquipmentYear AS EquipmentYear, tblEquipment.UserDefined1 AS INS, tblCrew.Description AS Description, "
        "tblEquipment.AcquisitionCost AS AcquisitionCost, tblEquipment.Acquisitiondate AS AcquisitionDate, "
        "tblEquipment.Vin AS Vin, tblEquipment.EquipmentSerialNo AS EquipmentSerialNo, tblEquipment.LicenseNo AS LicenseNo, "
        "tblEquipment.StickerNumber AS StickerNumber, tblIndicator_2.ItemName AS EquipmentModel, "
        "tblEquipment.UserDefined4 AS Title, tblEquipment.LicenseRenewalDate AS LicenseRenewalDate, tblSite.SiteName AS SiteName "
        "FROM (((tblEquipment LEFT JOIN tblIndicator AS tblIndicator_2 ON tblEquipment.EquipmentModel = tblIndicator_2.ItemID) "
        "LEFT JOIN tblLocation ON tblEquipment.LocationID = tblLocation.LocationID) "
        "LEFT JOIN tblCrew ON tblEquipment.CrewID = tblCrew.CrewID) "
        "LEFT JOIN tblSite ON tblEquipment.SiteID = tblSite.SiteID");
    Tables tables = listTables();
    tables.remove(QStringLiteral("tblIndicator"));
    tables.remove(QStringLiteral("tblIndicator_1"));
    placeFilter(r, fixed, filter, tables, QStringLiteral(" ORDER BY tblEquipment.UnitNo"));
    return RunReport(r);
}

bool ShowEquipmentListVersion6(const ReportFilter &filter)
{
    ReportRequest r = request("ShowEquipmentListVersion6", "rptEquipmentListVer6.rpt", 2, kDetailsListQuestion);
    const QString fixed = QStringLiteral(
        "SELECT tblEquipment.UnitNo AS UnitNo, tblEquipmentCount.CountType AS CountType, "
        "MAX(tblEquipmentCount.ChangeDate) AS MaxOfChangeDate, MAX(tblEquipmentCount.CountValue) AS CountValue, "
        "tblEquipment.EquipmentName AS EquipmentName, tblIndicator.ItemName AS Make, tblIndicator_1.ItemName AS Model, "
        "tblEquipment.CrewID AS CrewID, tblEquipment.EquipmentType AS EquipmentType, tblCrew.CrewNumber AS CrewNumber, "
        "tblCrew.Description AS Description "
        "FROM (((tblEquipment INNER JOIN tblEquipmentCount ON tblEquipment.EquipmentID = tblEquipmentCount.EquipmentID) "
        "LEFT JOIN tblIndicator ON tblEquipment.EquipmentMake = tblIndicator.ItemID) "
        "LEFT JOIN tblIndicator AS tblIndicator_1 ON tblEquipment.EquipmentModel = tblIndicator_1.ItemID) "
        "LEFT JOIN tblCrew ON tblEquipment.CrewID = tblCrew.CrewID "
        "GROUP BY tblEquipment.UnitNo, tblEquipmentCount.CountType, tblEquipment.EquipmentName, tblIndicator.ItemName, "
        "tblIndicator_1.ItemName, tblEquipment.CrewID, tblEquipment.EquipmentType, tblCrew.CrewNumber, tblCrew.Description, "
        "tblEquipment.Inactive");
    const Tables tables{{QStringLiteral("tblEquipment"), QStringLiteral("tblEquipment")},
                        {QStringLiteral("tblEquipmentCount"), QStringLiteral("tblEquipmentCount")},
                        {QStringLiteral("tblIndicator"), QStringLiteral("tblIndicator")},
                        {QStringLiteral("tblIndicator_1"), QStringLiteral("tblIndicator")},
                        {QStringLiteral("tblCrew"), QStringLiteral("tblCrew")}};
    placeFilter(r, fixed, filter, tables, {}, ReportFilter::Form::Having);
    return RunReport(r);
}

bool ShowEquipmentServices(const ReportFilter &filter)
{
    ReportRequest r = request("ShowEquipmentServices", QStringLiteral("rptEquipmentServices.rpt"), 1,
                              QStringLiteral("Incorrect filter. Show all Equipment Services?"));
    const QString fixed = QStringLiteral(
        "SELECT tblEquipment.UnitNo AS UnitNo, tblEquipment.EquipmentName AS EquipmentName, tblServiceUsed.Name AS Name, "
        "tblServiceUsed.EInterval AS EInterval, tblServiceUsed.Period AS Period, "
        "tblServiceUsed.LastDateScheduled AS LastDateScheduled, tblServiceUsed.NextScheduledDate AS NextScheduledDate, "
        "tblServiceUsed.LastDatePerformed AS LastDatePerformed, tblCrew.CrewNumber AS Crew, "
        "tblCostCenter.Description AS CostCenter "
        "FROM ((tblServiceUsed LEFT JOIN tblEquipment ON tblServiceUsed.EquipmentID = tblEquipment.EquipmentID) "
        "LEFT JOIN tblCrew ON tblServiceUsed.CrewID = tblCrew.CrewID) "
        "LEFT JOIN tblCostCenter ON tblServiceUsed.CostCenterID = tblCostCenter.CostCenterID");
    const Tables tables{{QStringLiteral("tblServiceUsed"), QStringLiteral("tblServiceUsed")},
                        {QStringLiteral("tblEquipment"), QStringLiteral("tblEquipment")},
                        {QStringLiteral("tblCrew"), QStringLiteral("tblCrew")},
                        {QStringLiteral("tblCostCenter"), QStringLiteral("tblCostCenter")}};
    placeFilter(r, fixed, filter, tables, QStringLiteral(" ORDER BY tblServiceUsed.Name"));
    return RunReport(r);
}

bool ShowInventoryPartUsage(const ReportFilter &filter)
{
    ReportRequest r = request("ShowInventoryPartUsage", QStringLiteral("rptInventoryPartUsage.rpt"), 2,
                              QStringLiteral("Incorrect filter. Show all Part Details?"));
    const QString fixed =
        QStringLiteral("SELECT tblEquipment.EquipmentName AS EquipmentName, tblServiceUsed.Name AS Name, "
                       "tblServiceUsedPart.PartID AS PartID, tblServiceUsed.JobNo AS JobNo, ")
        + crewText(QStringLiteral("tblServiceUsed.CrewID"), QStringLiteral("tblCrew"), QStringLiteral("   "))
        + QStringLiteral(" AS CrewNumber "
                         "FROM ((tblServiceUsedPart LEFT JOIN tblServiceUsed ON tblServiceUsedPart.ServiceUsedID = tblServiceUsed.ServiceUsedID) "
                         "LEFT JOIN tblEquipment ON tblServiceUsed.EquipmentID = tblEquipment.EquipmentID) "
                         "LEFT JOIN tblCrew ON tblServiceUsed.CrewID = tblCrew.CrewID");
    const Tables tables{{QStringLiteral("tblServiceUsedPart"), QStringLiteral("tblServiceUsedPart")},
                        {QStringLiteral("tblServiceUsed"), QStringLiteral("tblServiceUsed")},
                        {QStringLiteral("tblEquipment"), QStringLiteral("tblEquipment")},
                        {QStringLiteral("tblCrew"), QStringLiteral("tblCrew")}};
    placeFilter(r, fixed, filter, tables, {});
    return RunReport(r);
}

namespace {

const Tables &partTables()
{
    static const Tables tables{{QStringLiteral("tblPart"), QStringLiteral("tblPart")},
                               {QStringLiteral("tblSupplier"), QStringLiteral("tblSupplier")},
                               {QStringLiteral("tblIndicator"), QStringLiteral("tblIndicator")}};
    return tables;
}

QString reorderTest(ReorderStock stock)
{
    if (stock == ReorderStock::OnHand)
        return QStringLiteral(" AND (tblPart.Quantity < tblPart.QtyMin)");
    return QStringLiteral(" AND ((tblPart.Quantity - (SELECT SUM(tblWoPartUsed.QuantityRequired) FROM tblWoPartUsed "
                          "WHERE tblWoPartUsed.PartID = tblPart.PartID) < tblPart.QtyMin) OR (tblPart.Quantity < tblPart.QtyMin))");
}

} // namespace

bool ShowInventoryReOrderReport(const ReportFilter &filter, ReorderStock stock)
{
    ReportRequest r = request("ShowInventoryReOrderReport", QStringLiteral("rptInventoryReorderReport.rpt"), 2,
                              QStringLiteral("Incorrect filter. Show all Inventry Reorder with Posted Services?"));
    const QString fixed = QStringLiteral(
        "SELECT tblPart.PartID AS PartID, tblPart.Description AS Description, tblPart.Quantity AS Quantity, "
        "tblPart.QtyMax AS QtyRequired, tblIndicator.ItemName AS Category, tblSupplier.Name AS Name, "
        "tblPart.Inactive AS Inactive "
        "FROM (tblPart LEFT JOIN tblSupplier ON tblPart.SupplierID = tblSupplier.SupplierID) "
        "LEFT JOIN tblIndicator ON tblPart.PartCategoryID = tblIndicator.ItemID "
        "WHERE tblPart.Inactive = 0 AND tblPart.TrackInventory = 0");
    placeFilter(r, fixed + reorderTest(stock), filter, partTables(), {}, ReportFilter::Form::And,
                fixed + reorderTest(ReorderStock::OnHand));
    return RunReport(r);
}

bool ShowInventoryReport(const ReportFilter &filter)
{
    ReportRequest r = request("ShowInventoryReport", QStringLiteral("rptInventoryReport.rpt"), 2,
                              QStringLiteral("Incorrect filter. Show all Inventry Details?"));
    const QString fixed = QStringLiteral(
        "SELECT tblIndicator.ItemName AS Category, tblSupplier.Name AS Name, tblPart.PartID AS PartID, "
        "tblPart.Description AS Description, tblPart.PartCategoryID AS PartCategoryID, tblPart.Quantity AS Quantity, "
        "tblPart.Price AS Price, tblPart.Bin AS Bin, tblPart.Inactive AS Inactive "
        "FROM (tblPart LEFT JOIN tblIndicator ON tblPart.PartCategoryID = tblIndicator.ItemID) "
        "LEFT JOIN tblSupplier ON tblPart.SupplierID = tblSupplier.SupplierID "
        "WHERE tblPart.TrackInventory = 0");
    placeFilter(r, fixed, filter, partTables(), QStringLiteral(" ORDER BY tblPart.PartID"), ReportFilter::Form::And);
    return RunReport(r);
}

} // namespace ReportPreview
