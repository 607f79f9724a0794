// The catalogue of report procedures: one definition row per report (its layout, statement,
// filter tables and form, question and what it does without rows). The procedures in
// reportprocedures*.cpp run their row through runReport.
#include "core/database.h"
#include "core/postedwork.h"
#include "core/shownformats.h"
#include "reports/reportstatements.h"

namespace ReportStatements {

namespace {

// Type, make and model of a unit, then site, location and crew.
const char *const kListFrom =
    " FROM (((((tblEquipment LEFT JOIN tblIndicator ON tblEquipment.EquipmentType = "
    "tblIndicator.ItemID) "
    "LEFT JOIN tblIndicator AS tblIndicator_1 ON tblEquipment.EquipmentMake = "
    "tblIndicator_1.ItemID) "
    "LEFT JOIN tblIndicator AS tblIndicator_2 ON tblEquipment.EquipmentModel = "
    "tblIndicator_2.ItemID) "
    "LEFT JOIN tblSite ON tblEquipment.SiteID = tblSite.SiteID) "
    "LEFT JOIN tblLocation ON tblEquipment.LocationID = tblLocation.LocationID) "
    "LEFT JOIN tblCrew ON tblEquipment.CrewID = tblCrew.CrewID";
// The site, location and crew come out under their ID column names (SiteID, LocationID, CrewID)
// but carry the looked-up name or crew number, so the list layouts bind those names to readable
// text; the tblIndicator aliases must match the ones kListFrom joins.
const char *const kListSelect =
    "SELECT tblEquipment.EquipmentName AS EquipmentName, tblEquipment.UnitNo AS UnitNo, "
    "tblIndicator.ItemName AS EquipmentType, tblIndicator_1.ItemName AS EquipmentMake, "
    "tblIndicator_2.ItemName AS EquipmentModel, tblSite.SiteName AS SiteID, "
    "tblLocation.LocationName AS LocationID, tblCrew.CrewNumber AS CrewID";
// Only equipmentList and equipmentListLandScape append this tail; the crew-wise and version-4
// lists pass an empty tail and so have no ORDER BY of their own.
const char *const kListOrder = " ORDER BY tblEquipment.EquipmentName ASC";

// The crew-wise and version-4 lists: location, unit, site, name, make, model, crew as
// "number - description", serial number, then `fourth` and the VIN.
QString crewListSelect(const char *fourth)
{
    // The `.arg` binds only to the last literal, because a member call binds tighter than `+`, so
    // crewText's text is never scanned for markers. `fourth` fills both %1 markers: "LicenseNo"
    // gives "tblEquipment.LicenseNo AS LicenseNo". The aliases tblIndicator_1, tblIndicator_2,
    // tblSite, tblLocation and tblCrew only exist once listStatement appends kListFrom, so this
    // select is only usable through it.
    return QStringLiteral(
               "SELECT tblLocation.LocationName AS LocationName, tblEquipment.UnitNo AS UnitNo, "
               "tblSite.SiteName AS SiteName, tblEquipment.EquipmentName AS EquipmentName, "
               "tblIndicator_1.ItemName AS EquipmentMake, tblIndicator_2.ItemName AS "
               "EquipmentModel, ") +
           crewText(
               QStringLiteral("tblCrew.CrewID"), QStringLiteral("tblCrew"), QStringLiteral(" - ")) +
           QStringLiteral(" AS Description, tblEquipment.EquipmentSerialNo AS EquipmentSerialNo, "
                          "tblEquipment.%1 AS %1, tblEquipment.Vin AS VIN")
               .arg(QLatin1String(fourth));
}

// The fifteen look-ups of the detail sheet: alias, table, the unit's column.
struct DetailJoin
{
    // The name the joined table goes by in the statement; the column expressions of kDetailColumns
    // and the filter names in kDetailTables use it.
    const char *alias;
    // The table actually read; when it equals the alias the join is written without an AS.
    const char *table;
    // The column of tblEquipment whose value is looked up.
    const char *column;
    // The column of the looked-up table that must equal `column`.
    const char *key;
};
// Each entry wraps the FROM built so far in one more LEFT JOIN on tblEquipment, so entry order
// only changes the nesting, not the rows. Aliases must stay distinct, and an alias added here also
// needs its entry in kDetailTables for a filter to name it.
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

// A unit's year; "0" is the stored "none chosen".
constexpr const char *kYear = "NULLIF(tblEquipment.EquipmentYear, '0')";
// A lease's and a warranty's term unit in words.
constexpr const char *kLeaseTerm =
    "CASE tblEquipment.LeasePeriod WHEN 1 THEN 'Hours' WHEN 2 THEN 'Miles' WHEN 3 THEN 'Days' "
    "WHEN 4 THEN 'Weeks' WHEN 5 THEN 'Months' WHEN 6 THEN 'Years' END";
// Any code other than 1 to 6, 0 included, matches no WHEN and there is no ELSE, so the period
// comes out NULL and prints empty.
constexpr const char *kWarrantyTerm =
    "CASE tblEquipment.WarrantyPeriod WHEN 1 THEN 'Hours' WHEN 2 THEN 'Miles' WHEN 3 THEN 'Days' "
    "WHEN 4 THEN 'Weeks' WHEN 5 THEN 'Months' WHEN 6 THEN 'Years' END";

// The detail sheet's columns in their order: the expression, and the field the layout binds. The
// equipment screen stores 0 (or "0") for the numbers and engine texts nobody filled in: they
// print nothing.
const char *const kDetailColumns[][2] = {
    {"tblEquipment.EquipmentName", "EquipmentName"},
    {"EquipmentType.ItemName", "EquipmentType"},
    {"EquipmentMake.ItemName", "EquipmentMake"},
    {"EquipmentModel.ItemName", "EquipmentModel"},
    {kYear, "EquipmentYear"},
    {"tblEquipment.EquipmentSerialNo", "EquipmentSerialNo"},
    {"tblEquipment.UnitNo", "UnitNo"},
    {"tblEquipment.Capacity", "Capacity"},
    {"tblEquipment.AttachedTo", "AttachedTo"},
    {"tblEquipment.Bar_Code", "Bar_code"},
    {"tblEquipment.InstalledDate", "InstalledDate"},
    {"tblSite.SiteName", "SiteName"},
    {"tblLocation.LocationName", "LocationName"},
    {"tblCrew.CrewNumber", "CrewNumber"},
    {"CASE WHEN tblEquipment.Inactive = '1' THEN 'Yes' ELSE 'No' END", "Inactive"},
    {"tblSupplier.Name", "Name"},
    {"Manufacture.ItemName", "Manufacture"},
    {"tblEquipment.AcquisitionCost", "AcquisitionCost"},
    {"tblEquipment.AdditionalCost", "AdditionalCost"},
    {"tblEquipment.Acquisitiondate", "AcquisitionDate"},
    {"tblEquipment.SupplierPartNo", "SupplierPartNo"},
    {"tblEquipment.ManufacturePartNo", "ManufacturePartNo"},
    {"tblEquipment.LeasePayment", "LeasePayment"},
    {"CASE tblEquipment.LeaseOwnedLeased WHEN 1 THEN 'Owned' WHEN 2 THEN 'Leased' "
     "WHEN 3 THEN 'Loan' ELSE '' END",
     "LeaseOwnedLeased"},
    {"LeaseCompany.ItemName", "LeaseCompany"},
    {"tblEquipment.LeaseStartDate", "LeaseStartDate"},
    {"tblEquipment.LeaseEndDate", "LeaseEndDate"},
    {kLeaseTerm, "LeasePeriod"},
    {"NULLIF(tblEquipment.LeaseInterval, 0)", "LeaseInterval"},
    {"tblEquipment.WarrantyStartDate", "WarrantyStartDate"},
    {"tblEquipment.WarrantyEndDate", "WarrantyEndDate"},
    {kWarrantyTerm, "WarrantyPeriod"},
    {"NULLIF(tblEquipment.WarrantyInterval, 0)", "WarrantyInterval"},
    {"tblEquipment.Notes", "Notes"},
    {kBeginningMileage, "BeginingHub"},
    {"tblEquipment.LicenseNo", "LicenseNo"},
    {"tblEquipment.LicenseRenewalDate", "LicenseRenewalDate"},
    {"CASE tblEquipment.PermanentLicense WHEN 1 THEN 'Yes' WHEN 2 THEN 'No' ELSE '' END",
     "PermanentLicense"},
    {"tblEquipment.Tyre", "Tyre"},
    {"tblEquipment.Rear_Tires", "Rear_Tires"},
    {"tblEquipment.InspectionDate", "InspectionDate"},
    {"(SELECT StateLicensed.ItemName FROM tblIndicator AS StateLicensed "
     "WHERE CAST(StateLicensed.ItemID AS TEXT) = tblEquipment.StateLicensed)",
     "StateLicensed"},
    {"tblEquipment.Weight", "Weight"},
    {"tblEquipment.Vin", "Vin"},
    {"tblEquipment.VehicleEngineNo", "VehicleEngineNo"},
    {"tblEquipment.VehicleEngineModel", "VehicleEngineModel"},
    {"VBody.ItemName", "Body"},
    {"VChassis.ItemName", "Chassis"},
    {"VTrans.ItemName", "Trans"},
    {"NULLIF(tblEquipment.EngineSize, '0')", "EngineSize"},
    {"EEngineMake.ItemName", "EnigneMake"},
    {"EEngineModel.ItemName", "EngineModel"},
    {"NULLIF(tblEquipment.EngineSerialNo, '0')", "EngineSerialNo"},
    {"tblEquipment.Cycle", "Cycle"},
    {"EEngineFuel.ItemName", "EngineFuelType"},
};

// Builds the detail sheet's statement in two passes: the column list from kDetailColumns plus the
// ten user fields, then a FROM of nested left joins from kDetailJoins. The result has neither
// WHERE nor ORDER BY; equipmentDetail supplies the order as the tail.
QString detailStatement()
{
    // Each element is one "expression AS field" pair; they are joined with ", " at the end.
    QStringList columns;
    // The expressions are plain ASCII text, which is why QLatin1String is enough to turn them into
    // QString.
    for (const auto &c : kDetailColumns)
        columns << QStringLiteral("%1 AS %2").arg(QLatin1String(c[0]), QLatin1String(c[1]));
    // One arg fills both %1 markers, so n = 3 gives "tblEquipment.UserDefined3 AS UserDefined3";
    // the loop yields UserDefined1 to UserDefined10 in order.
    for (int n = 1; n <= 10; ++n)
        columns << QStringLiteral("tblEquipment.UserDefined%1 AS UserDefined%1").arg(n);
    // The join chain starts from the bare unit table; each loop pass puts the previous text inside
    // the new join's parentheses.
    QString from = QStringLiteral("tblEquipment");
    // After the first two passes `from` reads "((tblEquipment LEFT JOIN tblIndicator AS
    // EquipmentType ON tblEquipment.EquipmentType = EquipmentType.ItemID) LEFT JOIN tblIndicator
    // AS EquipmentMake ON ...)", one more parenthesised level per entry.
    for (const DetailJoin &j : kDetailJoins) {
        // Converted once so the alias can be both compared with the table name and used twice in
        // the join text.
        const QString alias = QLatin1String(j.alias), table = QLatin1String(j.table);
        // The multi-argument arg fills %1 to %6 in one pass. For tblSite, whose alias equals its
        // table, %3 is empty and the join reads "LEFT JOIN tblSite ON tblEquipment.SiteID =
        // tblSite.SiteID"; for EquipmentType it reads "tblIndicator AS EquipmentType".
        from = QStringLiteral("(%1 LEFT JOIN %2%3 ON tblEquipment.%4 = %5.%6)")
                   .arg(from,
                        table,
                        alias == table ? QString() : QStringLiteral(" AS ") + alias,
                        QLatin1String(j.column),
                        alias,
                        QLatin1String(j.key));
    }
    // Every join is a LEFT JOIN, so each unit gives one row even when its type, site or other
    // look-ups are missing; those columns are then NULL.
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
           QStringLiteral(" FROM ") + from;
}

// --- Statements ------------------------------------------------------------------------------

StatementParts listStatement(const QString &select, const char *tail)
{
    // The first part is the select plus the shared list FROM; the tail comes after whatever filter
    // is placed between the two parts. An empty `tail` leaves the rows in the engine's order.
    return {select + QLatin1String(kListFrom), QLatin1String(tail)};
}

// The inner select joins each unit to its history lines and each line to its parts, so a line with
// three parts appears three times. MAX takes the line's labour and time once, where SUM would
// triple them, while the part cost is summed over the repeated rows. The tail closes the inner
// select before its GROUP BY, so a filter placed between the parts lands inside it, where the
// three tables named in the catalogue row are visible. A unit without history keeps one row of
// NULL sums through the LEFT JOINs.
StatementParts expenseStatement()
{
    // One row per history line first: its labour spent and time once, its parts' price x
    // quantity used summed over all of them; then the lines summed per unit.
    return {
        QStringLiteral("SELECT EquipmentExpense.UnitNo AS UnitNo, EquipmentExpense.EquipmentName "
                       "AS EquipmentName, "
                       "SUM(EquipmentExpense.LaborCost) AS \"Labor Cost\", "
                       "SUM(EquipmentExpense.PartCost) AS \"Part Cost\", "
                       "SUM(EquipmentExpense.ServiceHrs) AS ServiceHrs, "
                       "SUM(EquipmentExpense.ServiceMin) AS ServiceMin "
                       "FROM (SELECT tblEquipment.UnitNo AS UnitNo, tblEquipment.EquipmentName AS "
                       "EquipmentName, MAX(") +
            PostedWork::laborCost() +
            QStringLiteral(") AS LaborCost, SUM(tblWoPartHistory.Price * "
                           "tblWoPartHistory.QuantityUsed) AS PartCost, MAX(") +
            hoursOf(QStringLiteral("tblWOServiceUsedHistory.Workhrs")) +
            QStringLiteral(") AS ServiceHrs, MAX(") +
            minutesOf(QStringLiteral("tblWOServiceUsedHistory.Workhrs")) +
            QStringLiteral(") AS ServiceMin "
                           "FROM (tblEquipment LEFT JOIN tblWOServiceUsedHistory ON "
                           "tblEquipment.EquipmentID = tblWOServiceUsedHistory.EquipmentID) "
                           "LEFT JOIN tblWoPartHistory ON tblWOServiceUsedHistory.ServiceUsedID = "
                           "tblWoPartHistory.ServiceusedID"),
        QStringLiteral(
            " GROUP BY tblEquipment.EquipmentID, tblEquipment.UnitNo, tblEquipment.EquipmentName, "
            "tblWOServiceUsedHistory.ServiceUsedID) "
            "AS EquipmentExpense GROUP BY EquipmentExpense.UnitNo, EquipmentExpense.EquipmentName "
            "ORDER BY EquipmentExpense.EquipmentName, EquipmentExpense.UnitNo")};
}

// The statement already ends in a WHERE, so both variants append " AND ..." and their catalogue
// rows use the And filter form. Only active parts with TrackInventory = 0 are considered.
const char *const kReorderSelect =
    "SELECT tblPart.PartID AS PartID, tblPart.Description AS Description, tblPart.Quantity AS "
    "Quantity, "
    "tblPart.QtyMax AS QtyRequired, tblIndicator.ItemName AS Category, tblSupplier.Name AS Name, "
    "tblPart.Inactive AS Inactive "
    "FROM (tblPart LEFT JOIN tblSupplier ON tblPart.SupplierID = tblSupplier.SupplierID) "
    "LEFT JOIN tblIndicator ON tblPart.PartCategoryID = tblIndicator.ItemID "
    "WHERE tblPart.Inactive = 0 AND tblPart.TrackInventory = 0";

// Below the minimum by the stock on hand.
QString reorderOnHand()
{
    // A part with Quantity 3 and QtyMin 5 is listed; one with Quantity 5 and QtyMin 5 is not,
    // since the test is strict.
    return QLatin1String(kReorderSelect) +
           QStringLiteral(" AND (tblPart.Quantity < tblPart.QtyMin)");
}

// Below the minimum also counting what the open work orders will take.
QString reorderLessWorkOrders()
{
    // With no tblWoPartUsed rows the SUM is NULL, so the first test is NULL and the OR's plain
    // on-hand test decides. Example: Quantity 8, QtyMin 5 and open orders needing 4 gives 8 - 4 =
    // 4 < 5, so the part is listed although its stock alone is above the minimum.
    return QLatin1String(kReorderSelect) +
           QStringLiteral(" AND ((tblPart.Quantity - (SELECT SUM(tblWoPartUsed.QuantityRequired) "
                          "FROM tblWoPartUsed "
                          "WHERE tblWoPartUsed.PartID = tblPart.PartID) < tblPart.QtyMin) OR "
                          "(tblPart.Quantity < tblPart.QtyMin))");
}

// The service-history statements: one row per posted line with its labour spent, its parts'
// price x quantity used summed and its skip in words. The site-wise and crew-wise layouts add the
// unit's site and crew.
//
// Each line meets its unit and its parts' sum without a grouping of the lines: grouping every
// line by its nine columns took half the statement's time. The units are read once into a table
// of the statement's own (every column, as a filter may name any), which SQLite looks up through
// an index it makes of the columns read: looked up in the unit table itself, a line whose unit is
// not its predecessor's read the unit's wide row at random, and once the unit table outgrew the
// caches those reads grew faster than the lines. The parts are summed per line number, read in
// their index's order. The rows come in the order of the lines' columns (the index of step 0013
// gives it to SQLite without a sort), so lines the layouts' sort cannot tell apart print in the
// order of their numbers on either engine.
//
// A filter names the unit table itself and sums only the parts of the lines it keeps: reading
// every unit and summing every line's parts before the filter made a history of a few units four
// times slower than the grouped statement it replaced.
StatementParts serviceHistory(const char *extraColumns, const char *extraJoins)
{
    // Shared template for both forms: %1 labour cost, %2 skip word, %3 part cost, %4 extra columns
    // (starting with ", "), %5 the unit source, %6 the part-sum join, %7 extra joins. QString::arg
    // fills the markers by number, not by their order in the text, so %3 sitting before %2 does
    // not matter.
    const QString select = QStringLiteral(
        "SELECT tblWOServiceUsedHistory.WorkorderNo AS WorkorderNo, "
        "tblEquipment.EquipmentID AS EquipmentID, tblEquipment.UnitNo AS UnitNo, "
        "tblEquipment.EquipmentName AS EquipmentName, "
        "tblWOServiceUsedHistory.ServiceName AS Servicename, "
        "tblWOServiceUsedHistory.CompleteDate AS CompleteDate, "
        "tblWOServiceUsedHistory.CrewNumber AS CrewNumber, %1 AS CostEstimate, "
        "tblWOServiceUsedHistory.CountValue AS CountValue, %3 AS PartCost, %2 AS Skip%4 "
        "FROM tblWOServiceUsedHistory LEFT JOIN %5 ON "
        "tblWOServiceUsedHistory.EquipmentID = tblEquipment.EquipmentID%6%7");
    // Converted once and passed to both forms, so the two statements always carry the same extra
    // columns and joins.
    const QString columns = QLatin1String(extraColumns);
    const QString joins = QLatin1String(extraJoins);
    // The materialised CTE is joined as "Units AS tblEquipment", so the base columns, the extra
    // columns and joins such as "tblEquipment.SiteID = tblSite.SiteID" still resolve to the name
    // tblEquipment. The part sums are grouped once per ServiceusedID and joined by line number.
    const QString whole =
        QStringLiteral("WITH Units AS MATERIALIZED (SELECT * FROM tblEquipment) ") +
        select.arg(PostedWork::laborCost(),
                   PostedWork::skippedWord(),
                   QStringLiteral("PartCosts.PartCost"),
                   columns,
                   QStringLiteral("Units AS tblEquipment"),
                   QStringLiteral(
                       " LEFT JOIN (SELECT tblWoPartHistory.ServiceusedID AS ServiceusedID, "
                       "SUM(tblWoPartHistory.Price * tblWoPartHistory.QuantityUsed) AS PartCost "
                       "FROM tblWoPartHistory GROUP BY tblWoPartHistory.ServiceusedID) AS "
                       "PartCosts ON tblWOServiceUsedHistory.ServiceUsedID = "
                       "PartCosts.ServiceusedID"),
                   joins);
    // This form reads tblEquipment directly, has no WITH, and fills %6 with nothing. Its part cost
    // is a correlated subquery per kept line, so the parts' sum is computed only for lines that
    // pass the filter.
    const QString filtered = select.arg(
        PostedWork::laborCost(),
        PostedWork::skippedWord(),
        QStringLiteral("(SELECT SUM(tblWoPartHistory.Price * tblWoPartHistory.QuantityUsed) "
                       "FROM tblWoPartHistory WHERE tblWoPartHistory.ServiceusedID = "
                       "tblWOServiceUsedHistory.ServiceUsedID)"),
        columns,
        QStringLiteral("tblEquipment"),
        QString(),
        joins);
    // Three parts: the whole statement, the ORDER BY tail shared by both forms, and the filtered
    // statement.
    return {
        whole,
        QStringLiteral(" ORDER BY tblWOServiceUsedHistory.ServiceUsedID, "
                       "tblWOServiceUsedHistory.WorkorderNo, tblWOServiceUsedHistory.EquipmentID, "
                       "tblWOServiceUsedHistory.ServiceName, tblWOServiceUsedHistory.CompleteDate, "
                       "tblWOServiceUsedHistory.CrewNumber, tblWOServiceUsedHistory.CostEstimate, "
                       "tblWOServiceUsedHistory.Skip, tblWOServiceUsedHistory.CountValue"),
        filtered};
}

// The INNER JOIN drops posted lines whose unit no longer exists. hoursOf and minutesOf split the
// same Workhrs value into shrs and sMin. There is no tail; serviceTimesByService and
// serviceTimesByUnit each add their own order.
QString serviceTimes()
{
    // Named once because it feeds both hoursOf and minutesOf.
    const QString hours = QStringLiteral("tblWOServiceUsedHistory.Workhrs");
    // The select ends right after the join, with no WHERE, so the catalogue rows using it take the
    // Where filter form.
    return QStringLiteral("SELECT tblEquipment.EquipmentName AS EquipmentName, tblEquipment.UnitNo "
                          "AS UnitNo, ") +
           PostedWork::completedDate() +
           QStringLiteral(
               " AS Completedate, tblWOServiceUsedHistory.StartTime AS StartTime, "
               "tblWOServiceUsedHistory.EndTime AS EndTime, tblWOServiceUsedHistory.Workhrs AS "
               "Workhrs, "
               "tblWOServiceUsedHistory.ServiceName AS Servicename, tblWOServiceUsedHistory.jobNo "
               "AS JobNo, ") +
           hoursOf(hours) + QStringLiteral(" AS shrs, ") + minutesOf(hours) +
           QStringLiteral(" AS sMin FROM tblWOServiceUsedHistory INNER JOIN tblEquipment "
                          "ON tblWOServiceUsedHistory.EquipmentID = tblEquipment.EquipmentID");
}

// The parts of a skipped line are listed with "Skipped" for their date and no price: the line's
// work was not done and used none of them.
StatementParts partHistory()
{
    // The INNER JOIN keeps only posted lines that have parts, one row per part; the LEFT JOIN to
    // the unit keeps a part even when its unit is gone, with UnitNo NULL. The by-date row reuses
    // this same statement and ORDER BY and differs only in its layout.
    return {QStringLiteral("SELECT ") + PostedWork::completedDate() +
                QStringLiteral(
                    " AS Completedate, tblEquipment.UnitNo AS UnitNo, tblWoPartHistory.PartID AS "
                    "PartID, tblWOServiceUsedHistory.ServiceName AS Servicename, "
                    "tblWoPartHistory.Description AS Description, tblWoPartHistory.QuantityUsed "
                    "AS QuantityUsed, ") +
                PostedWork::partPrice() +
                QStringLiteral(
                    " AS Price FROM (tblWOServiceUsedHistory INNER JOIN tblWoPartHistory ON "
                    "tblWOServiceUsedHistory.ServiceUsedID = tblWoPartHistory.ServiceusedID) "
                    "LEFT JOIN tblEquipment ON tblWOServiceUsedHistory.EquipmentID = "
                    "tblEquipment.EquipmentID"),
            QStringLiteral(" ORDER BY tblWOServiceUsedHistory.ServiceName")};
}

// Gender '1' and '2' become words and anything else prints empty; Inactive and IncludeWoList give
// "Yes" only for '1', so NULL prints "No". The crew text is built by crewText with three spaces as
// its separator.
QString employeeSelect()
{
    // Three aliases of tblIndicator give the state, the country and the position names; the
    // catalogue row's filter tables list them as tblIndicator, tblIndicator_1=tblIndicator and
    // tblIndicator_2=tblIndicator.
    return QStringLiteral(
               "SELECT tblEmployee.EmployeeID AS EmployeeID, tblEmployee.FirstName AS FirstName, "
               "tblEmployee.InitialName AS InitialName, tblEmployee.Lastname AS Lastname, "
               "tblEmployee.BirthDate AS BirthDate, CASE tblEmployee.Gender WHEN '1' THEN 'Male' "
               "WHEN '2' THEN 'Female' ELSE '' END AS Gender, "
               "tblEmployee.Address AS Address, "
               "tblEmployee.City AS City, tblIndicator.ItemName AS StateName, tblEmployee.Zip AS "
               "Zip, "
               "tblIndicator_1.ItemName AS CountryName, tblEmployee.Phone AS Phone, "
               "tblEmployee.CellPhone AS CellPhone, "
               "tblEmployee.Email AS Email, tblEmployee.Pager AS Pager, tblEmployee.SS AS SS, "
               "tblEmployee.LicenseNo AS LicenseNo, tblSite.SiteName AS SiteName, "
               "tblEmployee.Skills AS Skills, ") +
           crewText(
               QStringLiteral("tblCrew.CrewID"), QStringLiteral("tblCrew"), QStringLiteral("   ")) +
           QStringLiteral(" AS Crew, tblIndicator_2.ItemName AS PositionName, "
                          "tblEmployee.LaborCost AS LaborCost, "
                          "tblEmployee.LaborRate AS LaborRate, CASE WHEN tblEmployee.Inactive "
                          "= '1' THEN 'Yes' ELSE 'No' END AS Inactive, CASE WHEN "
                          "tblEmployee.IncludeWoList = '1' THEN 'Yes' ELSE 'No' END AS "
                          "IncludeWoList "
                          "FROM ((((tblEmployee LEFT JOIN tblIndicator ON tblEmployee.State = "
                          "tblIndicator.ItemID) "
                          "LEFT JOIN tblIndicator AS tblIndicator_1 ON tblEmployee.Country = "
                          "tblIndicator_1.ItemID) "
                          "LEFT JOIN tblSite ON tblEmployee.Site = tblSite.SiteID) "
                          "LEFT JOIN tblCrew ON tblEmployee.Crew = tblCrew.CrewID) "
                          "LEFT JOIN tblIndicator AS tblIndicator_2 ON tblEmployee.EmpPosition = "
                          "tblIndicator_2.ItemID");
}

// The reading before is the unit's latest earlier reading of the same meter kind; the rise per
// day is empty where there is none (or no day lies between them).
StatementParts utilizationSingle()
{
    // The day count between two dates is written by Sql::Dialect for the connection gcnMain holds,
    // so the statement text depends on the database in use.
    const QString days = Sql::Dialect::daysBetween(
        gcnMain.db(), QStringLiteral("p.PrevDate"), QStringLiteral("p.ChangeDate"));
    // Three nested levels: `a` finds each reading's previous date and count, `p` adds the day
    // count and the rise, `d` derives the rates. PrevDate is the latest strictly earlier date,
    // while PrevCount is the highest strictly lower value, each taken on its own. A first reading
    // has a NULL PrevDate, so NoOfDays > 0 is not true and both rates are NULL. Example: 100 on
    // one day and 220 five days later gives CountChange 120, AvgUse 120 / 5 = 24 and Utilizarion
    // 24 / 24 = 1.
    return {QStringLiteral(
                "SELECT d.EquipmentID AS EquipmentID, d.UnitNo AS UnitNo, d.EquipmentName AS "
                "EquipmentName, "
                "d.CountType AS CountType, d.ChangeDate AS ChangeDate, d.CountValue AS CountValue, "
                "d.PrevDate AS PrevDate, d.PrevCount AS PrevCount, d.NoOfDays AS NoOfDays, "
                "d.CountChange AS CountChange, "
                "CASE WHEN d.NoOfDays > 0 THEN %1 / d.NoOfDays END AS AvgUse, "
                "CASE WHEN d.NoOfDays > 0 THEN %1 / d.NoOfDays / 24 END AS Utilizarion "
                "FROM (SELECT p.EquipmentID AS EquipmentID, p.UnitNo AS UnitNo, p.EquipmentName AS "
                "EquipmentName, "
                "p.CountType AS CountType, p.ChangeDate AS ChangeDate, p.CountValue AS CountValue, "
                "p.PrevDate AS PrevDate, p.PrevCount AS PrevCount, %2 AS NoOfDays, "
                "p.CountValue - p.PrevCount AS CountChange "
                "FROM (SELECT a.EquipmentID AS EquipmentID, tblEquipment.UnitNo AS UnitNo, "
                "tblEquipment.EquipmentName AS EquipmentName, a.CountType AS CountType, "
                "a.ChangeDate AS ChangeDate, "
                "a.CountValue AS CountValue, "
                "(SELECT MAX(b.ChangeDate) FROM tblEquipmentCount AS b WHERE b.EquipmentID = "
                "a.EquipmentID "
                "AND b.CountType = a.CountType AND b.ChangeDate < a.ChangeDate) AS PrevDate, "
                "(SELECT MAX(c.CountValue) FROM tblEquipmentCount AS c WHERE c.EquipmentID = "
                "a.EquipmentID "
                "AND c.CountType = a.CountType AND c.CountValue < a.CountValue) AS PrevCount "
                "FROM tblEquipmentCount AS a INNER JOIN tblEquipment ON a.EquipmentID = "
                "tblEquipment.EquipmentID")
                .arg(real(QStringLiteral("d.CountChange")), days),
            QStringLiteral(") AS p) AS d ORDER BY d.ChangeDate, d.CountType")};
}

// Only 'Hours' readings count. One row per unit, crew and type, with the day span between the
// first and the last reading and the meter rise from the lowest to the highest value. The tail
// closes the grouped subquery `u`; a filter placed before it follows the WHERE on CountType, hence
// the And form.
StatementParts utilization()
{
    // Both dates are taken over each group, so a unit with a single reading, or with all readings
    // on one day, gets 0 days.
    const QString days =
        Sql::Dialect::daysBetween(gcnMain.db(),
                                  QStringLiteral("MIN(tblEquipmentCount.ChangeDate)"),
                                  QStringLiteral("MAX(tblEquipmentCount.ChangeDate)"));
    // Zero days gives 0 rather than NULL for both rates. Example: a rise of 240 over 10 days gives
    // perDay 240 / 10 = 24 and Utilization 24 / 24 = 1.
    return {
        QStringLiteral(
            "SELECT u.EquipmentName AS EquipmentName, u.UnitNo AS UnitNo, u.EquipmentID AS "
            "EquipmentID, "
            "u.LastDate AS LastDate, u.LastReading AS LastReading, u.NoofDays AS NoofDays, "
            "u.MeterRise AS \"Count\", "
            "CASE WHEN u.NoofDays = 0 THEN 0 ELSE %1 / u.NoofDays END AS perDay, "
            "CASE WHEN u.NoofDays = 0 THEN 0 ELSE %1 / u.NoofDays / 24 END AS Utilization, "
            "u.CrewNumber AS CrewNumber, u.ItemName AS ItemName "
            "FROM (SELECT tblEquipment.EquipmentName AS EquipmentName, tblEquipment.UnitNo AS "
            "UnitNo, "
            "tblEquipmentCount.EquipmentID AS EquipmentID, MAX(tblEquipmentCount.ChangeDate) AS "
            "LastDate, "
            "MAX(tblEquipmentCount.CountValue) AS LastReading, %2 AS NoofDays, "
            "MAX(tblEquipmentCount.CountValue) - MIN(tblEquipmentCount.CountValue) AS MeterRise, "
            "tblCrew.CrewNumber AS CrewNumber, tblIndicator.ItemName AS ItemName "
            "FROM ((tblEquipmentCount INNER JOIN tblEquipment ON tblEquipmentCount.EquipmentID = "
            "tblEquipment.EquipmentID) "
            "LEFT JOIN tblCrew ON tblEquipment.CrewID = tblCrew.CrewID) "
            "LEFT JOIN tblIndicator ON tblEquipment.EquipmentType = tblIndicator.ItemID "
            "WHERE tblEquipmentCount.CountType = 'Hours'")
            .arg(real(QStringLiteral("u.MeterRise")), days),
        QStringLiteral(" GROUP BY tblEquipment.EquipmentName, tblEquipment.UnitNo, "
                       "tblEquipmentCount.EquipmentID, "
                       "tblCrew.CrewNumber, tblIndicator.ItemName) AS u")};
}

// `column` is both the selected column and its alias. There is no WHERE, so every unit is listed,
// including those whose date is empty; the catalogue rows filter on tblEquipment alone.
StatementParts unitDates(const char *column)
{
    // Ordered by unit number, then name, in the tail, so a filter placed between the parts comes
    // before the ORDER BY.
    return {
        QStringLiteral(
            "SELECT EquipmentID AS EquipmentID, UnitNo AS UnitNo, EquipmentName AS EquipmentName, "
            "%1 AS %1 FROM tblEquipment")
            .arg(QLatin1String(column)),
        QStringLiteral(" ORDER BY UnitNo, EquipmentName")};
}

// Site and location are joined through kListFrom but not selected, so a filter may still name them
// through kListTables.
StatementParts equipmentListLandScape()
{
    // Shares kListOrder with equipmentList, so both list by equipment name.
    return listStatement(
        QStringLiteral(
            "SELECT tblEquipment.EquipmentName AS EquipmentName, tblEquipment.UnitNo AS UnitNo, "
            "tblIndicator.ItemName AS EquipmentType, tblIndicator_1.ItemName AS EquipmentMake, "
            "tblIndicator_2.ItemName AS EquipmentModel, tblCrew.CrewNumber AS CrewID, "
            "tblEquipment.EquipmentSerialNo AS EquipmentSerialNo, tblEquipment.LicenseNo AS "
            "LicenseNo, "
            "tblEquipment.Vin AS VIN"),
        kListOrder);
}

// This list uses its own FROM rather than kListFrom: only the model is looked up in tblIndicator,
// as tblIndicator_2, and the catalogue row's filter tables list only that alias. UserDefined1 and
// UserDefined4 print as INS and Title.
StatementParts equipmentListVersion5()
{
    // The tail orders by unit number only.
    return StatementParts{
        QStringLiteral(
            "SELECT tblEquipment.UnitNo AS UnitNo, tblEquipment.EquipmentName AS EquipmentName, ") +
            QLatin1String(kYear) +
            QStringLiteral(
                " AS EquipmentYear, tblEquipment.UserDefined1 AS INS, "
                "tblCrew.Description AS Description, "
                "tblEquipment.AcquisitionCost AS AcquisitionCost, tblEquipment.Acquisitiondate AS "
                "AcquisitionDate, "
                "tblEquipment.Vin AS Vin, tblEquipment.EquipmentSerialNo AS EquipmentSerialNo, "
                "tblEquipment.LicenseNo AS LicenseNo, "
                "tblEquipment.StickerNumber AS StickerNumber, tblIndicator_2.ItemName AS "
                "EquipmentModel, "
                "tblEquipment.UserDefined4 AS Title, tblEquipment.LicenseRenewalDate AS "
                "LicenseRenewalDate, tblSite.SiteName AS SiteName "
                "FROM (((tblEquipment LEFT JOIN tblIndicator AS tblIndicator_2 ON "
                "tblEquipment.EquipmentModel = tblIndicator_2.ItemID) "
                "LEFT JOIN tblLocation ON tblEquipment.LocationID = tblLocation.LocationID) "
                "LEFT JOIN tblCrew ON tblEquipment.CrewID = tblCrew.CrewID) "
                "LEFT JOIN tblSite ON tblEquipment.SiteID = tblSite.SiteID"),
        QStringLiteral(" ORDER BY tblEquipment.UnitNo")};
}

// The INNER JOIN means a unit without readings does not appear. There is one row per unit and
// meter kind; the latest date and the highest value are each a separate MAX. The statement ends in
// its GROUP BY with an empty tail, so the row's Having form places the filter after it.
StatementParts equipmentListVersion6()
{
    // Inactive is grouped but not selected.
    return StatementParts{
        QStringLiteral(
            "SELECT tblEquipment.UnitNo AS UnitNo, tblEquipmentCount.CountType AS CountType, "
            "MAX(tblEquipmentCount.ChangeDate) AS MaxOfChangeDate, "
            "MAX(tblEquipmentCount.CountValue) AS CountValue, "
            "tblEquipment.EquipmentName AS EquipmentName, tblIndicator.ItemName AS Make, "
            "tblIndicator_1.ItemName AS Model, "
            "tblEquipment.CrewID AS CrewID, tblEquipment.EquipmentType AS EquipmentType, "
            "tblCrew.CrewNumber AS CrewNumber, "
            "tblCrew.Description AS Description "
            "FROM (((tblEquipment INNER JOIN tblEquipmentCount ON tblEquipment.EquipmentID = "
            "tblEquipmentCount.EquipmentID) "
            "LEFT JOIN tblIndicator ON tblEquipment.EquipmentMake = tblIndicator.ItemID) "
            "LEFT JOIN tblIndicator AS tblIndicator_1 ON tblEquipment.EquipmentModel = "
            "tblIndicator_1.ItemID) "
            "LEFT JOIN tblCrew ON tblEquipment.CrewID = tblCrew.CrewID "
            "GROUP BY tblEquipment.UnitNo, tblEquipmentCount.CountType, "
            "tblEquipment.EquipmentName, tblIndicator.ItemName, "
            "tblIndicator_1.ItemName, tblEquipment.CrewID, tblEquipment.EquipmentType, "
            "tblCrew.CrewNumber, tblCrew.Description, "
            "tblEquipment.Inactive"),
        {}};
}

// The period in words; a service is next due on its next date, a meter service at its next
// count (NextDue); it was last done on the last day its work was, never a skip's.
StatementParts equipmentServices()
{
    // Periods C, H, K and I, compared in upper case so 'h' counts too, show the next count; the
    // CAST makes both CASE branches text. Example: Period 'h' with NextScheduledCount 5000 gives
    // NextDue "5000"; any other period gives NextScheduledDate. Starting from tblServiceUsed with
    // LEFT JOINs keeps services whose unit, crew or cost centre is missing.
    return StatementParts{
        QStringLiteral(
            "SELECT tblEquipment.UnitNo AS UnitNo, tblEquipment.EquipmentName AS EquipmentName, "
            "tblServiceUsed.Name AS Name, tblServiceUsed.EInterval AS EInterval, ") +
            periodWordSql(QStringLiteral("tblServiceUsed.Period")) +
            QStringLiteral(" AS Period, tblServiceUsed.LastDateScheduled AS LastDateScheduled, "
                           "tblServiceUsed.NextScheduledDate AS NextScheduledDate, "
                           "tblServiceUsed.NextScheduledCount AS NextScheduledCount, "
                           "CASE WHEN upper(tblServiceUsed.Period) IN ('C', 'H', 'K', 'I') THEN "
                           "CAST(tblServiceUsed.NextScheduledCount AS TEXT) ELSE "
                           "tblServiceUsed.NextScheduledDate END AS NextDue, ") +
            PostedWork::lastDoneDate() +
            QStringLiteral(
                " AS LastDatePerformed, tblCrew.CrewNumber AS Crew, tblCostCenter.Description AS "
                "CostCenter "
                "FROM ((tblServiceUsed LEFT JOIN tblEquipment ON tblServiceUsed.EquipmentID = "
                "tblEquipment.EquipmentID) "
                "LEFT JOIN tblCrew ON tblServiceUsed.CrewID = tblCrew.CrewID) "
                "LEFT JOIN tblCostCenter ON tblServiceUsed.CostCenterID = "
                "tblCostCenter.CostCenterID"),
        QStringLiteral(" ORDER BY tblServiceUsed.Name")};
}

// One row per planned part row of tblServiceUsedPart, with its service, unit and the service's
// crew; the empty tail leaves the order to the engine.
StatementParts inventoryPartUsage()
{
    // The crew text takes tblServiceUsed.CrewID, so it is the service's crew, not the unit's.
    return StatementParts{
        QStringLiteral(
            "SELECT tblEquipment.EquipmentName AS EquipmentName, tblServiceUsed.Name AS Name, "
            "tblServiceUsedPart.PartID AS PartID, tblServiceUsed.JobNo AS JobNo, ") +
            crewText(QStringLiteral("tblServiceUsed.CrewID"),
                     QStringLiteral("tblCrew"),
                     QStringLiteral("   ")) +
            QStringLiteral(
                " AS CrewNumber "
                "FROM ((tblServiceUsedPart LEFT JOIN tblServiceUsed ON "
                "tblServiceUsedPart.ServiceUsedID = tblServiceUsed.ServiceUsedID) "
                "LEFT JOIN tblEquipment ON tblServiceUsed.EquipmentID = tblEquipment.EquipmentID) "
                "LEFT JOIN tblCrew ON tblServiceUsed.CrewID = tblCrew.CrewID"),
        {}};
}

// Only parts with TrackInventory = 0, inactive ones included with their Inactive flag. The
// statement already ends in a WHERE, so its row uses the And form.
StatementParts inventoryReport()
{
    // Ordered by PartID in the tail.
    return StatementParts{
        QStringLiteral(
            "SELECT tblIndicator.ItemName AS Category, tblSupplier.Name AS Name, tblPart.PartID AS "
            "PartID, "
            "tblPart.Description AS Description, tblPart.PartCategoryID AS PartCategoryID, "
            "tblPart.Quantity AS Quantity, "
            "tblPart.Price AS Price, tblPart.Bin AS Bin, tblPart.Inactive AS Inactive "
            "FROM (tblPart LEFT JOIN tblIndicator ON tblPart.PartCategoryID = tblIndicator.ItemID) "
            "LEFT JOIN tblSupplier ON tblPart.SupplierID = tblSupplier.SupplierID "
            "WHERE tblPart.TrackInventory = 0"),
        QStringLiteral(" ORDER BY tblPart.PartID")};
}

// AssignedTo is the unit's crew number, unlike CrewNumber, which is the one stored on the posted
// line. The joins refer to tblEquipment, which in the whole statement is the Units CTE under that
// alias, so they fit both forms.
StatementParts serviceHistoryCrewWise()
{
    // The columns begin with ", " because %4 follows "Skip" directly; the joins begin with a space
    // and follow the part-sum join.
    return serviceHistory(", tblSite.SiteName AS SiteName, tblCrew.CrewNumber AS AssignedTo, "
                          "tblCrew.Description AS Description",
                          " LEFT JOIN tblSite ON tblEquipment.SiteID = tblSite.SiteID LEFT JOIN "
                          "tblCrew ON tblEquipment.CrewID = tblCrew.CrewID");
}

// Same as the crew-wise history but with the site alone.
StatementParts serviceHistorySiteWise()
{
    // The row's filter tables add only tblSite to the line and its unit, matching this single
    // extra join.
    return serviceHistory(", tblSite.SiteName AS SiteName",
                          " LEFT JOIN tblSite ON tblEquipment.SiteID = tblSite.SiteID");
}

// A library service without a crew (CrewID 0) or cost centre is listed too; its period in words.
StatementParts serviceList()
{
    // The ORDER BY sits inside the first part and the tail is empty; the catalogue row gives this
    // report no filter tables.
    return StatementParts{
        QStringLiteral("SELECT tblServices.Name AS Name, ") +
            periodWordSql(QStringLiteral("tblServices.Period")) +
            QStringLiteral(
                " AS Period, tblServices.EInterval AS EInterval, "
                "tblServices.LaborEstimate AS LaborEstimate, tblCostCenter.Description AS "
                "Description, tblServices.CostEstimate AS CostEstimate "
                "FROM tblServices LEFT JOIN tblCostCenter ON tblServices.CostCenterID = "
                "tblCostCenter.CostCenterID "
                "ORDER BY tblServices.Name"),
        {}};
}

// A row without a crew is a change only when the unit had a crew before it (its latest earlier
// row names one): a unit added without a crew was written such a row once.
StatementParts equipmentCrewHistory()
{
    // Example: a unit added without a crew has a first row with no crew and no earlier row, so it
    // is dropped; a later row with crew "12" is kept; a still later row without a crew is kept
    // because the latest earlier row names "12". COALESCE makes NULL and '' the same. Rows on the
    // same CrewDate are not counted as earlier, since the test is strict.
    return StatementParts{
        QStringLiteral(
            "SELECT tblEquipment.EquipmentName AS EquipmentName, tblEquipment.UnitNo AS UnitNo, "
            "tblEquipmentCrewHistory.CrewNumber AS CrewNumber, "
            "tblEquipmentCrewHistory.CrewDescription AS CrewDescription, "
            "tblEquipmentCrewHistory.CrewDate AS CrewDate "
            "FROM tblEquipmentCrewHistory LEFT JOIN tblEquipment ON "
            "tblEquipmentCrewHistory.EquipmentID = tblEquipment.EquipmentID "
            "WHERE (COALESCE(tblEquipmentCrewHistory.CrewNumber, '') <> '' OR "
            "COALESCE((SELECT Earlier.CrewNumber FROM tblEquipmentCrewHistory AS Earlier "
            "WHERE Earlier.EquipmentID = tblEquipmentCrewHistory.EquipmentID "
            "AND Earlier.CrewDate < tblEquipmentCrewHistory.CrewDate "
            "ORDER BY Earlier.CrewDate DESC LIMIT 1), '') <> '')"),
        QStringLiteral(" ORDER BY tblEquipment.EquipmentName, tblEquipmentCrewHistory.CrewDate")};
}

// Only parts used on posted lines appear (INNER JOIN), with the quantity summed per part,
// description and bin; a part recorded under two descriptions gives two rows. The GROUP BY is the
// tail, so a filter lands before it.
StatementParts inventoryPartHistorySummary()
{
    // tblPart is a LEFT JOIN, so a part no longer in the catalogue still sums, with an empty bin.
    return StatementParts{
        QStringLiteral("SELECT tblWoPartHistory.PartID AS PartID, tblWoPartHistory.Description AS "
                       "Description, "
                       "SUM(tblWoPartHistory.QuantityUsed) AS Qty, tblPart.Bin AS Bin "
                       "FROM (tblWOServiceUsedHistory INNER JOIN tblWoPartHistory ON "
                       "tblWOServiceUsedHistory.ServiceUsedID = tblWoPartHistory.ServiceusedID) "
                       "LEFT JOIN tblPart ON tblWoPartHistory.PartID = tblPart.PartID"),
        QStringLiteral(
            " GROUP BY tblWoPartHistory.PartID, tblWoPartHistory.Description, tblPart.Bin")};
}

// Per part and supplier; the part's stock once per group (every row of a group joins the same
// part row).
StatementParts inventoryOrderForUpcomingServices()
{
    // The quantity required is summed over every planned row of the part for that supplier. The
    // supplier comes from tblServiceUsedPart, not from tblPart, so one part can give a row per
    // supplier.
    return StatementParts{
        QStringLiteral(
            "SELECT tblServiceUsedPart.PartID AS PartID, tblPart.Description AS Description, "
            "tblIndicator.ItemName AS ItemName, "
            "tblSupplier.Name AS SupplierName, MAX(tblPart.Quantity) AS \"Current Inventory\", "
            "SUM(tblServiceUsedPart.QuantityRequired) AS \"Quantity Required\" "
            "FROM (((tblServiceUsedPart INNER JOIN tblServiceUsed ON tblServiceUsed.ServiceUsedID "
            "= tblServiceUsedPart.ServiceUsedID) "
            "LEFT JOIN tblPart ON tblPart.PartID = tblServiceUsedPart.PartID) "
            "LEFT JOIN tblSupplier ON tblSupplier.SupplierID = tblServiceUsedPart.SupplierID) "
            "LEFT JOIN tblIndicator ON tblPart.PartCategoryID = tblIndicator.ItemID"),
        QStringLiteral(" GROUP BY tblServiceUsedPart.PartID, tblPart.Description, "
                       "tblIndicator.ItemName, tblSupplier.Name")};
}

// One row per supplier, with its state name looked up in tblIndicator, ordered by name.
StatementParts supplier()
{
    // The LEFT JOIN keeps suppliers whose state is missing or unknown.
    return StatementParts{
        QStringLiteral(
            "SELECT tblSupplier.SupplierID AS SupplierID, tblSupplier.Name AS Name, "
            "tblSupplier.Tax AS Tax, "
            "tblSupplier.Terms AS Terms, tblSupplier.CreditLimit AS CreditLimit, tblSupplier.Email "
            "AS Email, "
            "tblSupplier.WebSite AS WebSite, tblSupplier.Address AS Address, tblSupplier.Address2 "
            "AS Address2, "
            "tblSupplier.City AS City, tblIndicator.ItemName AS ItemName, tblSupplier.Zip AS Zip, "
            "tblSupplier.Phone AS Phone, "
            "tblSupplier.Fax AS Fax, tblSupplier.Atten AS Atten, tblSupplier.LicenseNo AS "
            "LicenseNo, "
            "tblSupplier.ContactName AS ContactName, tblSupplier.Notes AS Notes "
            "FROM tblSupplier LEFT JOIN tblIndicator ON tblSupplier.State = tblIndicator.ItemID"),
        QStringLiteral(" ORDER BY tblSupplier.Name")};
}

// Pairs the built detail statement with its name order as the tail.
StatementParts equipmentDetail()
{
    return {detailStatement(), QStringLiteral(" ORDER BY tblEquipment.EquipmentName")};
}

// The basic list: kListSelect over kListFrom, ordered by equipment name.
StatementParts equipmentList()
{
    return listStatement(QLatin1String(kListSelect), kListOrder);
}

// The empty tail leaves the crew-wise rows in the engine's order.
StatementParts equipmentListCrewWise()
{
    return listStatement(crewListSelect("LicenseNo"), "");
}

// Same crew-wise select, with the acquisition cost in place of the licence number.
StatementParts equipmentListVersion4()
{
    return listStatement(crewListSelect("AcquisitionCost"), "");
}

// An empty tail, so the on-hand reorder list has no ORDER BY.
StatementParts reorderOnHandParts()
{
    return {reorderOnHand(), {}};
}

// An empty tail here too; this row's rerun uses reorderOnHand, the statement without the
// work-order term.
StatementParts reorderLessWorkOrdersParts()
{
    return {reorderLessWorkOrders(), {}};
}

// Empty extras: Skip is followed directly by FROM, and the units are joined with nothing else.
StatementParts serviceHistoryPlain()
{
    return serviceHistory("", "");
}

// Same statement as the by-unit variant, ordered by service name.
StatementParts serviceTimesByService()
{
    return {serviceTimes(), QStringLiteral(" ORDER BY tblWOServiceUsedHistory.ServiceName")};
}

// Ordered by equipment name; the ServiceHistoryTimesByDate row uses this one.
StatementParts serviceTimesByUnit()
{
    return {serviceTimes(), QStringLiteral(" ORDER BY tblEquipment.EquipmentName")};
}

// Employees ordered by first name only.
StatementParts employee()
{
    return {employeeSelect(), QStringLiteral(" ORDER BY tblEmployee.FirstName")};
}

// Each unit's inspection date.
StatementParts inspectionDates()
{
    return unitDates("InspectionDate");
}

// Each unit's licence renewal date.
StatementParts licenseDates()
{
    return unitDates("LicenseRenewalDate");
}

// --- The catalogue ---------------------------------------------------------------------------

using Id = ReportId;
using NR = NoRows;
// The filter forms as the rows name them: rows whose first part already ends in a WHERE use And,
// and the one whose statement ends in its GROUP BY uses Having; every other row uses Where.
constexpr auto Where = ReportFilter::Form::Where;
constexpr auto Having = ReportFilter::Form::Having;
constexpr auto And = ReportFilter::Form::And;

// Table names as kListFrom spells them; "alias=table" marks a second or third use of tblIndicator
// under its alias, while tblIndicator itself appears by its own name.
const char *const kListTables = "tblEquipment tblIndicator tblIndicator_1=tblIndicator "
                                "tblIndicator_2=tblIndicator tblSite tblLocation tblCrew";
// tblEquipment plus one entry per alias of kDetailJoins, spelled the same way; a join added there
// needs its name added here.
const char *const kDetailTables =
    "tblEquipment EquipmentType=tblIndicator EquipmentMake=tblIndicator "
    "EquipmentModel=tblIndicator "
    "tblSite tblLocation tblCrew Manufacture=tblIndicator tblSupplier LeaseCompany=tblIndicator "
    "EEngineMake=tblIndicator EEngineModel=tblIndicator EEngineFuel=tblIndicator "
    "VBody=tblIndicator "
    "VChassis=tblIndicator VTrans=tblIndicator";
// A posted line, its parts and its unit.
const char *const kPostedTables = "tblWOServiceUsedHistory tblWoPartHistory tblEquipment";
// A posted line and its unit: the service history sums a line's parts before its filter.
const char *const kPostedLineTables = "tblWOServiceUsedHistory tblEquipment";
// The three tables both reorder statements and inventoryReport join.
const char *const kPartTables = "tblPart tblSupplier tblIndicator";
// Shared by both reorder rows, so either asks the same question.
const char *const kReorderQuestion = "Inventory Reorder with Posted Services";

// Per row: id, procedure, layout, company name section, question ("Incorrect filter. Show all
// ...?"), without rows, filter form, filter tables; statement (none: handed a whole one), show-all
// rerun (none: the statement without the filter).
// clang-format off
const ReportDefinition kReports[] = {
    {Id::ScanHistory, "ShowScanHistory", "rptEquipmentScanHistory.rpt", 2, nullptr, NR::MetFalse,
     Where, "", nullptr},
    {Id::EquipmentDetail, "ShowEquipmentDetailReport", "rptEquipmentDetail.rpt", 2,
     "Equipment Details", NR::MetFalse, Where, kDetailTables, equipmentDetail},
    {Id::EquipmentCount, "EquipmentCountReport", "rptEquipmentCount.rpt", 1, nullptr,
     NR::FoundFalse, Where, "", nullptr},
    {Id::EquipmentExpense, "ShowEquipmentExpense", "rptEquipmentExpense.rpt", 2,
     "Equipment Expense", NR::MetFalse, Where,
     "tblEquipment tblWOServiceUsedHistory tblWoPartHistory", expenseStatement},
    {Id::EquipmentList, "ShowEquipmentListDetail", "rptEquipmentList.rpt", 2,
     "Equipment Details", NR::MetFalse, Where, kListTables, equipmentList},
    {Id::EquipmentListSiteWise, "ShowEquipmentListDetailSiteWise",
     "rptEquipmentListSiteWise.rpt", 2, "Equipment Details", NR::MetFalse, Where, kListTables,
     equipmentList},
    {Id::EquipmentListLandScape, "ShowEquipmentListLandScapeDetail",
     "rptEquipmentListLandScape.rpt", 2, "Equipment Details List", NR::MetFalse, Where, kListTables,
     equipmentListLandScape},
    {Id::EquipmentListCrewWise, "ShowEquipmentListCrewWise", "rptEquipmentListCrewWise.rpt", 2,
     "Equipment Details List", NR::MetFalse, Where, kListTables, equipmentListCrewWise},
    {Id::EquipmentListVersion4, "ShowEquipmentListVersion4", "rptEquipmentListVer4.rpt", 2,
     "Equipment Details List", NR::MetFalse, Where, kListTables, equipmentListVersion4},
    {Id::EquipmentListVersion5, "ShowEquipmentListVersion5", "rptEquipmentListVer5.rpt", 2,
     "Equipment Details List", NR::MetFalse, Where,
     "tblEquipment tblIndicator_2=tblIndicator tblSite tblLocation tblCrew", equipmentListVersion5},
    {Id::EquipmentListVersion6, "ShowEquipmentListVersion6", "rptEquipmentListVer6.rpt", 2,
     "Equipment Details List", NR::MetFalse, Having,
     "tblEquipment tblEquipmentCount tblIndicator tblIndicator_1=tblIndicator tblCrew",
     equipmentListVersion6},
    {Id::EquipmentServices, "ShowEquipmentServices", "rptEquipmentServices.rpt", 1,
     "Equipment Services", NR::MetFalse, Where,
     "tblServiceUsed tblEquipment tblCrew tblCostCenter", equipmentServices},
    {Id::InventoryPartUsage, "ShowInventoryPartUsage", "rptInventoryPartUsage.rpt", 2,
     "Part Details", NR::MetFalse, Where,
     "tblServiceUsedPart tblServiceUsed tblEquipment tblCrew", inventoryPartUsage},
    // The reorder list below the stock on hand, or also counting what the open work orders take;
    // Yes to the question reruns the first.
    {Id::InventoryReorderOnHand, "ShowInventoryReOrderReport", "rptInventoryReorderReport.rpt", 2,
     kReorderQuestion, NR::MetFalse, And, kPartTables, reorderOnHandParts},
    {Id::InventoryReorderLessWorkOrders, "ShowInventoryReOrderReport",
     "rptInventoryReorderReport.rpt", 2, kReorderQuestion, NR::MetFalse, And, kPartTables,
     reorderLessWorkOrdersParts, reorderOnHand},
    {Id::InventoryReport, "ShowInventoryReport", "rptInventoryReport.rpt", 2,
     "Inventory Details", NR::MetFalse, And, kPartTables, inventoryReport},
    {Id::ServiceHistory, "ShowServiceHistory", "rptServiceHistory.rpt", 2,
     "Service History", NR::MetFalse, Where, kPostedLineTables, serviceHistoryPlain},
    {Id::ServiceHistoryCrewWise, "ShowServiceHistoryCrewWise", "rptServiceHistoryCrewWise.rpt", 2,
     "Service History", NR::MetFalse, Where,
     "tblWOServiceUsedHistory tblEquipment tblSite tblCrew", serviceHistoryCrewWise},
    {Id::ServiceHistorySiteWise, "ShowServiceHistorySiteWise", "rptServiceHistorySiteWise.rpt", 2,
     "Service History", NR::MetFalse, Where,
     "tblWOServiceUsedHistory tblEquipment tblSite", serviceHistorySiteWise},
    {Id::ServiceHistoryTimes, "ShowServiceHistoryTimes", "rptServiceHistoryTimes.rpt", 2,
     "Service History", NR::MetFalse, Where,
     "tblWOServiceUsedHistory tblEquipment", serviceTimesByService},
    {Id::ServiceHistoryTimesByDate, "ShowServiceHistoryTimes", "rptServiceHistoryTimesCDate.rpt", 2,
     "Service History", NR::MetFalse, Where,
     "tblWOServiceUsedHistory tblEquipment", serviceTimesByUnit},
    {Id::ServiceList, "ShowServiceList", "rptServiceList.rpt", 2, nullptr, NR::MetTrue,
     Where, "", serviceList},
    {Id::EquipmentCrewHistory, "ShowEquipmentCrewHistory", "rptEquipmentCrewHistory.rpt", 2,
     "Equipment Crew History", NR::MetFalse, And,
     "tblEquipmentCrewHistory tblEquipment", equipmentCrewHistory},
    {Id::ErrorList, "ShowErrorList", "rptErrorReport.rpt", 2, nullptr, NR::FoundFalse,
     Where, "", nullptr},
    {Id::Workorder, "ShowWorkorderReport", "rptWorkorder.rpt", 3, nullptr, NR::FoundTrue,
     Where, "", nullptr},
    {Id::WorkorderByCrew, "ShowWorkorderReport", "rptWorkOrderByCrew.rpt", 3, nullptr,
     NR::FoundTrue, Where, "", nullptr},
    {Id::WorkorderHistory, "ShowWorkorderHistoryReport", "rptWorkOrderHistory.rpt", 3, nullptr,
     NR::FoundTrue, Where, "", nullptr},
    {Id::WorkorderHistorySummary, "ShowWorkorderHistoryReport", "rptWorkorderHistorySummary.rpt", 3,
     nullptr, NR::FoundTrue, Where, "", nullptr},
    {Id::InventoryPartHistorySummary, "ShowInventoryPartHistorySummary",
     "rptInventoryPartHistorySummary.rpt", 2, "Inventory History", NR::MetFalse, Where,
     "tblWOServiceUsedHistory tblWoPartHistory tblPart", inventoryPartHistorySummary},
    {Id::InventoryPartHistory, "ShowInventoryPartHistory", "rptInventoryPartHistory.rpt", 2,
     "Inventory History", NR::MetFalse, Where, kPostedTables, partHistory},
    {Id::InventoryPartHistoryByDate, "ShowInventoryPartHistory",
     "rptInventoryPartHistoryCDate.rpt", 2, "Inventory History", NR::MetFalse, Where, kPostedTables,
     partHistory},
    {Id::InventoryOrderForUpcomingServices, "ShowInventoryOrderForUpcommingServicesReport",
     "rptInventoryOrder_UpCommingServices.rpt", 2, "Records", NR::MetFalse, Where,
     "tblServiceUsedPart tblServiceUsed tblPart tblSupplier tblIndicator",
     inventoryOrderForUpcomingServices},
    {Id::Supplier, "ShowSupplierReport", "rptSupplierReport.rpt", 2,
     "Supplier Details", NR::MetFalse, Where, "tblSupplier tblIndicator", supplier},
    {Id::Employee, "ShowEmployeeReport", "rptEmployeeReport.rpt", 2, "Employee Details",
     NR::MetFalse, Where,
     "tblEmployee tblIndicator tblIndicator_1=tblIndicator tblIndicator_2=tblIndicator "
     "tblSite tblCrew", employee},
    {Id::EquipmentUtilizationSingle, "ShowEquipmentUtilizationSingle",
     "rptEquipmentUtilization_Single.rpt", 1, "Records", NR::MetFalse, Where,
     "a=tblEquipmentCount tblEquipment", utilizationSingle},
    {Id::EquipmentUtilization, "ShowEquipmentUtilization", "rptEquipmentUtilization.rpt", 1,
     "Records", NR::MetFalse, And,
     "tblEquipmentCount tblEquipment tblCrew tblIndicator", utilization},
    {Id::EquipmentInspection, "ShowEquipmentInspectionReport", "rptEquipmentInspectionDate.rpt", 1,
     nullptr, NR::FoundTrue, Where, "tblEquipment", inspectionDates},
    {Id::EquipmentLicense, "ShowEquipmentLicenseReport", "rptEquipmentLicenseDate.rpt", 1,
     nullptr, NR::FoundTrue, Where, "tblEquipment", licenseDates},
};
// clang-format on

} // namespace

// A span over the static catalogue array, in the array's order; it refers to the array without
// copying it and stays valid for the whole run.
std::span<const ReportDefinition> reportDefinitions()
{
    return kReports;
}

} // namespace ReportStatements
