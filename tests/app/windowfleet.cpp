/*
 * Fills the two open databases with one small, fixed fleet so that the program's windows have rows
 * to list. Each Statement pairs a connection with one parameterised INSERT and the bind values for
 * each row to insert. indicatorRows builds the lookup, crew, site, location and cost-centre rows
 * on the indicator connection, and mainRows builds everything else on the main connection.
 * seedWindowFleet runs all of them in list order, one row at a time, and stops at the first
 * failure.
 */
#include "app/windowfleet.h"

#include "core/database.h"

#include <QDate>
#include <QVariantList>

namespace {

// One INSERT run once per row. Each QVariantList must hold one value per '?' in the SQL, in order.
// Columns that are the same for every row are written into the SQL text as literals, not bound.
struct Statement
{
    // Points at one of the program's global connection objects, which the Statement does not own.
    const Connection *connection;
    // Kept as a string literal and turned into a QString only once per statement, in
    // seedWindowFleet.
    const char *sql;
    QList<QVariantList> rows;
};

// Every seeded date falls in 2026, so the order of any two dates depends only on month and day.
// For example, day(12, 13) is 13 December 2026, which is later than day(9, 14).
QDate day(int month, int dayOfMonth)
{
    return QDate(2026, month, dayOfMonth);
}

// The ids here are the ones the main rows point at. Lookup item 25 is used as the state of the
// site, supplier and employees. Item 40 is the employees' position and item 41 the parts'
// category. Crews 11 and 12 are used by employees, units and services, site 1 and location 1 by
// every unit, and cost centre 4 by the services. The parent ids 3 and 11 are the lists that
// windowtable.cpp opens in the lookup editor.
QList<Statement> indicatorRows()
{
    // Statements run top to bottom, so the crews and the site are inserted before the location and
    // the rows of other tables that refer to them.
    return {
        {&gcnIndicator,
         "INSERT INTO tblIndicator (ItemID, ParentID, ItemName, Show, FSize) VALUES (?, ?, ?, 1, "
         "0)",
         {{25, 11, "Ohio"}, {40, 3, "Mechanic"}, {41, 10, "Filters"}}},
        {&gcnIndicator,
         "INSERT INTO tblCrew (CrewID, CrewNumber, Description) VALUES (?, ?, ?)",
         {{11, 1, "Shop crew"}, {12, 2, "Field crew"}}},
        {&gcnIndicator,
         "INSERT INTO tblSite (SiteID, SiteName, Address, City, StateID, Zip) "
         "VALUES (?, ?, ?, ?, ?, ?)",
         {{1, "North Yard", "12 Mill Road", "Dayton", 25, "45402"}}},
        {&gcnIndicator,
         "INSERT INTO tblLocation (LocationID, LocationName, Description, Site) "
         "VALUES (?, ?, ?, ?)",
         {{1, "Bay 1", "Service bay", 1}}},
        {&gcnIndicator,
         "INSERT INTO tblCostCenter (CostCenterID, Description, Budget) VALUES (?, ?, ?)",
         {{4, "Roads", 14500.0}}},
    };
}

// Rows are ordered so that each one follows the rows it refers to. Supplier 1 comes before the
// parts, units and part lines that name it, the parts come before the part lists, the services
// come before their copies on units, and the work orders come before their service lines.
QList<Statement> mainRows()
{
    return {
        {&gcnMain,
         "INSERT INTO tblSupplier (SupplierID, Name, City, State, Phone, CreditLimit) "
         "VALUES (?, ?, ?, ?, ?, ?)",
         {{1, "Valley Parts", "Dayton", 25, "9375550100", 2600.0}}},
        {&gcnMain,
         "INSERT INTO tblEmployee (EmployeeID, FirstName, Lastname, BirthDate, Gender, State, "
         "Site, Crew, EmpPosition, LaborCost, LaborRate, Inactive, IncludeWoList) "
         "VALUES (?, ?, ?, ?, ?, 25, 1, ?, 40, ?, ?, '0', '1')",
         {{"E100", "Ann", "Baker", day(4, 2), "2", 11, 22.5, 37.95},
          {"E101", "Carl", "Dunn", day(7, 9), "1", 12, 20.0, 35.0}}},
        {&gcnMain,
         "INSERT INTO tblPart (PartID, Description, PartCategoryID, Quantity, Price, SupplierID, "
         "QtyMax, QtyMin, Inactive, Bin) VALUES (?, ?, 41, ?, ?, 1, ?, ?, 0, ?)",
         {{"P-100", "Oil filter", 12.0, 14.5, 20.0, 4.0, "A1"},
          {"P-200", "Hydraulic pump", 1.0, 2600.0, 2.0, 1.0, "B4"}}},
        {&gcnMain,
         "INSERT INTO tblEquipment (EquipmentID, UnitNo, EquipmentName, InstalledDate, SiteID, "
         "LocationID, CrewID, Inactive, LeaseOwnedLeased, StateLicensed, LicenseRenewalDate, "
         "InspectionDate, SupplierID, Acquisitiondate, AcquisitionCost, Totalcost, SalvageValue, "
         "LifeYears) VALUES (?, ?, ?, ?, 1, 1, ?, ?, ?, '25', ?, ?, 1, ?, ?, ?, 1000, 5)",
         {{1,
           "101",
           "Dump truck",
           day(1, 5),
           11,
           "0",
           1,
           day(11, 30),
           day(12, 20),
           day(1, 5),
           14500.0,
           14500.0},
          {2,
           "102",
           "Loader",
           day(2, 10),
           12,
           "0",
           2,
           day(10, 31),
           day(12, 28),
           day(2, 10),
           80000.0,
           80000.0},
          {3,
           "103",
           "Old mower",
           day(3, 1),
           11,
           "1",
           1,
           day(9, 30),
           day(11, 15),
           day(3, 1),
           2600.0,
           2600.0}}},
        {&gcnMain,
         "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, CountValue) "
         "VALUES (?, ?, 'Hours', ?)",
         {{1, day(11, 2), 1200}, {1, day(12, 1), 1260}, {2, day(12, 1), 430}}},
        {&gcnMain,
         "INSERT INTO tblEquipmentPart (EquipmentID, PartID, QuantityRequired, Price, SupplierID) "
         "VALUES (?, ?, ?, ?, 1)",
         {{1, "P-100", 2.0, 14.5}, {2, "P-200", 1.0, 2600.0}}},
        {&gcnMain,
         "INSERT INTO tblServices (ServiceID, Name, CrewID, CostCenterID, Period, EInterval, "
         "RenewalOn, SeparateWo, LaborEstimate, CostEstimate, Note, JobNo) "
         "VALUES (?, ?, 11, 4, ?, ?, 'D', ?, ?, ?, ?, ?)",
         {{101, "Oil and filter change", "M", 3, "0", 1.5, 80.0, "Drain hot", 501},
          {102, "Pump overhaul", "H", 500, "1", 6.0, 1450.0, "Check seals", 502}}},
        {&gcnMain,
         "INSERT INTO tblServicesPart (ServiceID, PartID, QuantityRequired, Price, SupplierID) "
         "VALUES (?, ?, ?, ?, 1)",
         {{101, "P-100", 1.0, 14.5}, {102, "P-200", 1.0, 2600.0}}},
        {&gcnMain,
         "INSERT INTO tblServiceUsed (ServiceUsedID, EquipmentID, ServiceID, Name, CrewID, "
         "CostCenterID, Period, EInterval, RenewalOn, SeparateWo, LaborEstimate, CostEstimate, "
         "Note, JobNo, Inactive, NextScheduledDate, NextScheduledCount, LastDateScheduled, "
         "LastDatePerformed) VALUES (?, ?, ?, ?, 11, 4, ?, ?, 'D', ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)",
         {{1,
           1,
           101,
           "Oil and filter change",
           "M",
           3,
           "0",
           1.5,
           80.0,
           "Drain hot",
           501,
           day(12, 13),
           0,
           day(9, 13),
           day(9, 14)},
          {2,
           2,
           102,
           "Pump overhaul",
           "H",
           500,
           "1",
           6.0,
           1450.0,
           "Check seals",
           502,
           QVariant(),
           900,
           day(6, 1),
           day(6, 2)}}},
        {&gcnMain,
         "INSERT INTO tblServiceUsedPart (ServiceUsedID, PartID, QuantityRequired, Price, "
         "SupplierID) VALUES (?, ?, ?, ?, 1)",
         {{1, "P-100", 1.0, 14.5}, {2, "P-200", 1.0, 2600.0}}},
        {&gcnMain,
         "INSERT INTO tblWorkorder (WorkorderNo, EquipmentID, WoDate, Printed, Complete, "
         "CompletedDate) VALUES (?, ?, ?, ?, 0, NULL)",
         {{1, 1, day(12, 13), 1}, {2, 2, day(12, 13), 0}}},
        {&gcnMain,
         "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, ServiceUsedID, ServiceID, "
         "EquipmentID, LastDateScheduled, LastDatePerformed, NextScheduledDate, Name, CrewID, "
         "CostCenterID, SeparateWo, LaborEstimate, CostEstimate, Note, Period, JobNo, Completed, "
         "Skip, StartTime, EndTime, Workhrs, CountValue, SupplierID) VALUES (?, ?, ?, ?, ?, ?, ?, "
         "?, ?, 11, 4, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, NULL, 1)",
         {{1,
           1,
           1,
           101,
           1,
           day(9, 13),
           day(9, 14),
           day(12, 13),
           "Oil and filter change",
           "0",
           1.5,
           80.0,
           "Drain hot",
           "M",
           501,
           "08:00",
           "09:30",
           "01:30"},
          {2,
           2,
           2,
           102,
           2,
           day(6, 1),
           day(6, 2),
           day(12, 13),
           "Pump overhaul",
           "1",
           6.0,
           1450.0,
           "Check seals",
           "H",
           502,
           "",
           "",
           ""}}},
        {&gcnMain,
         "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityRequired, QuantityUsed, "
         "Price, Used, SupplierID) VALUES (?, ?, ?, ?, ?, 0, 1)",
         {{1, "P-100", 1.0, 1.0, 14.5}, {2, "P-200", 1.0, 1.0, 2600.0}}},
        {&gcnMain,
         "INSERT INTO tblWOServiceUsedHistory (WorkorderNo, ServiceUsedID, EquipmentID, "
         "ServiceID, ServiceName, CrewID, CrewNumber, LastDateScheduled, LastDatePerformed, "
         "NextScheduleddate, CostCenterID, SeparateWo, LaborEstimate, CostEstimate, Note, Period, "
         "jobNo, CountValue, Skip, StartTime, EndTime, Workhrs, SupplierID, SupplierName, "
         "StartDate, CompleteDate) VALUES (?, ?, 1, 101, 'Oil and filter change', 11, 1, ?, ?, ?, "
         "'Roads', '0', 1.5, 80.0, 'Drain hot', 'M', 501, ?, 0, '08:00', '09:45', '01:45', 1, "
         "'Valley Parts', ?, ?)",
         {{90, 91, day(6, 13), day(6, 14), day(9, 13), 1100, day(6, 13), day(6, 14)},
          {95, 96, day(9, 13), day(9, 14), day(12, 13), 1200, day(9, 13), day(9, 14)}}},
        {&gcnMain,
         "INSERT INTO tblWoPartHistory (ServiceusedID, PartID, Description, PartCategoryID, "
         "Price, SupplierID, QuantityRequired, QuantityUsed) VALUES (?, 'P-100', 'Oil filter', "
         "'Filters', 14.5, 'Valley Parts', 1, ?)",
         {{91, 1.0}, {96, 2.0}}},
        {&gcnMain,
         "INSERT INTO tblEquipmentCrewHistory (EquipmentID, CrewNumber, CrewDescription, "
         "CrewDate) VALUES (?, ?, ?, ?)",
         {{1, "1", "Shop crew", day(1, 5)}}},
        {&gcnMain,
         "INSERT INTO tblEquipmentScan (EquipmentID, ScanTime, ScanStatus) VALUES (?, ?, ?)",
         {{1, "2026-12-01 09:15:00", "Scanned"}}},
    };
}

} // namespace

// indicatorRows() + mainRows() builds a single list, so every indicator statement runs before the
// first main one. No row already written is undone here when a later row fails.
QString seedWindowFleet()
{
    for (const Statement &statement : indicatorRows() + mainRows()) {
        // Converted once per statement and reused for each of its rows.
        const QString sql = QLatin1String(statement.sql);
        for (const QVariantList &binds : statement.rows) {
            // The binds fill the SQL's placeholders by position. The call returns a result whose
            // ok() is checked before the next row.
            const auto done = Sql::execute(statement.connection->db(), sql, binds);
            if (!done.ok())
                return done.error().description + QStringLiteral(" in ") + sql;
        }
    }
    // An empty text means every row of every statement was written.
    return {};
}
