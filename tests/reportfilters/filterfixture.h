/*
 * FilterTest extends ReportTest with the rows that the filter dialogs and the filter screen select
 * on, and it fixes the clock. Its SetUp builds dated equipment, two suppliers, parts with
 * categories and stock levels, crew changes, posted work lines with their parts, and upcoming
 * services with parts. TearDown clears the clock before the base tears down. shownColumn reads one
 * column from the last report the tests captured in shown.
 */
#pragma once

#include "../reports/reportfixture.h"
#include "core/clock.h"

#include <algorithm>

// The reports' small fleet with what the filter dialogs select on: dates, a part catalogue with
// categories and suppliers, crew changes; a fixed clock.
class FilterTest : public ReportTest
{
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        // A fixed clock makes "today" the same on every run. The third posted work line is
        // completed on this same day.
        Clock::set([] { return QDateTime(QDate(2026, 12, 13), QTime(10, 30)); });
        // The inspection and licence dates put units 1 and 2 on either side of the date-range
        // bounds that the filter screen tests choose.
        exec("UPDATE tblEquipment SET InspectionDate = '2026-01-10', LicenseRenewalDate = "
             "'2026-03-01' WHERE EquipmentID = 1",
             {});
        exec("UPDATE tblEquipment SET InspectionDate = '2026-06-30', LicenseRenewalDate = "
             "'2027-03-01' WHERE EquipmentID = 2",
             {});
        // The category keys come from indicator rows and are written into tblPart, so the part
        // filters select by these keys.
        const qint64 filters = indicator(10, "Filters");
        const qint64 brakesCategory = indicator(10, "Brakes");
        const qint64 davrin = 71, oneil = 72;
        exec("INSERT INTO tblSupplier (SupplierID, Name) VALUES (71, 'Davrin'), (72, 'O''Neil')",
             {});
        // F-100 is below its minimum (1 against 5) and B-220 sits exactly at it (6 against 6),
        // which lets the reorder tests tell them apart.
        exec("UPDATE tblPart SET PartCategoryID = ?, SupplierID = ?, Quantity = 1, QtyMin = 5 "
             "WHERE PartID = 'F-100'",
             {filters, davrin});
        exec("UPDATE tblPart SET PartCategoryID = ?, SupplierID = ?, Quantity = 6, QtyMin = 6 "
             "WHERE PartID = 'B-220'",
             {brakesCategory, oneil});
        // X-1 is the only inactive part, and it has no category or supplier.
        exec("INSERT INTO tblPart (PartID, Description, Price, Inactive) VALUES ('X-1', 'Old "
             "belt', 3, 1)",
             {});
        // Unit 2 moves from crew 20 to crew 10, so a filter on crew 10 reaches both units.
        exec("INSERT INTO tblEquipmentCrewHistory (EquipmentID, CrewNumber, CrewDescription, "
             "CrewDate) VALUES "
             "(1, '10', 'East yard', '2026-05-01'), (2, '20', 'West yard', '2026-05-02'), (2, "
             "'10', 'East yard', '2026-07-01')",
             {});
        // Posted work: two lines with parts in November, one without parts today.
        exec(
            "INSERT INTO tblWOServiceUsedHistory (WorkorderNo, ServiceUsedID, EquipmentID, "
            "ServiceName, CrewID, "
            "CostEstimate, CompleteDate) VALUES (501, 9001, 1, 'Oil change', ?, 40, '2026-11-01'), "
            "(502, 9002, 2, 'Brake job', ?, 90, '2026-11-15'), (503, 9003, 1, 'Wash', ?, 10, "
            "'2026-12-13')",
            {east, west, east});
        exec("INSERT INTO tblWoPartHistory (ServiceusedID, PartID, Description, Price, "
             "QuantityUsed) VALUES "
             "(9001, 'F-100', 'Oil filter', 12.5, 2), (9002, 'B-220', 'Brake pads', 80, 1)",
             {});
        // Services due: the filter soon (from Davrin), the pads in February.
        const qint64 soon =
            insert(gcnMain,
                   "INSERT INTO tblServiceUsed (EquipmentID, Name, Period, NextScheduledDate) "
                   "VALUES (1, 'Filter due', 'M', '2026-12-20')",
                   {});
        const qint64 later =
            insert(gcnMain,
                   "INSERT INTO tblServiceUsed (EquipmentID, Name, Period, NextScheduledDate) "
                   "VALUES (2, 'Pads due', 'M', '2027-02-01')",
                   {});
        // Each upcoming service needs its part from that part's own supplier, so the supplier
        // filter on upcoming orders picks exactly one.
        exec("INSERT INTO tblServiceUsedPart (ServiceUsedID, PartID, QuantityRequired, SupplierID) "
             "VALUES "
             "(?, 'F-100', 1, ?), (?, 'B-220', 2, ?)",
             {soon, davrin, later, oneil});
    }
    void TearDown() override
    {
        Clock::set({});
        ReportTest::TearDown();
    }

    // The sorted texts of a column of the last report shown; empty when none was shown.
    QStringList shownColumn(const char *column)
    {
        QStringList out;
        if (shown.isEmpty())
            return out;
        const RowSet &rows = shown.last().data();
        // A column that is missing gives an index of -1, and QList::value then returns an empty
        // QVariant, so every text is empty rather than the call failing.
        const int c = rows.columnIndex(QLatin1String(column));
        for (const QVariantList &row : rows.rows())
            out << row.value(c).toString();
        // Sorting lets the tests compare without depending on the order the report chose.
        std::sort(out.begin(), out.end());
        return out;
    }
};
