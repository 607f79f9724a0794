/*
 * Runs every report procedure against a widened fleet with a fixed clock and checks what each
 * returns, shows, asks and prints. CatalogueTest builds on ReportTest's fixture; each test clears
 * the captured reports, calls a procedure, reads the one shown report through only() and inspects
 * its rows through cell(), column() and number() or its laid-out texts. Rows are dumped through
 * cellText() so that the golden files compare alike whichever database engine stored them. Prompts
 * and error reports come from shared test state, and some tests queue answers before the call that
 * asks.
 */
#include "golden.h"
#include "reportfixture.h"
#include "reports/reportpainter.h"
#include "reports/reportprocedures.h"

#include "core/clock.h"
#include "errorreport/errorreport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

using namespace ReportPreview;
using Kind = ReportFilter::Kind;

namespace {

// A value as the golden files hold it on either engine: numbers by value, NULL as NULL.
QString cellText(const QVariant &v)
{
    // NULL is written out so it stays distinct from an empty string.
    if (v.isNull())
        return QStringLiteral("NULL");
    bool number = false;
    const double d = v.toDouble(&number);
    // Numbers print with up to ten significant digits, so an integer and a real of the same value
    // read alike (80 and 80.0 both give "80"); text that merely parses as a number stays text.
    if (number && v.typeId() != QMetaType::QString)
        return QString::number(d, 'g', 10);
    return v.toString();
}

// The rows of a report, one line each (sorted, since not every statement orders its rows),
// under the lower-case column names.
QString dumpRows(const RowSet &rows)
{
    QStringList columns;
    // Lower-casing the names keeps the dump independent of the letter case the engine reports
    // columns in.
    for (const QString &c : rows.columns())
        columns << c.toLower();
    QStringList lines;
    for (const QVariantList &row : rows.rows()) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << cellText(v);
        lines << cells.join(QStringLiteral(" | "));
    }
    // Rows sort as joined text, so the order is stable but lexical: "10 | ..." comes before "9 |
    // ...".
    std::sort(lines.begin(), lines.end());
    return QStringLiteral("columns ") + columns.join(QStringLiteral(" | ")) + QLatin1Char('\n') +
           lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Reads one cell as a number; used to sum a report's columns row by row.
double number(const Report &report, int row, const char *column)
{
    return report.data().valueAt(row, QLatin1String(column)).toDouble();
}

QVariant
cell(const Report &report, const QString &keyColumn, const QString &key, const char *column)
{
    // Scans rows in order and returns the column of the first row whose key column's text equals
    // key; with no match it records a failure and returns an invalid QVariant, so the test carries
    // on.
    const RowSet &rows = report.data();
    for (int r = 0; r < rows.count(); ++r)
        if (rows.valueAt(r, keyColumn).toString() == key)
            return rows.valueAt(r, QLatin1String(column));
    ADD_FAILURE() << "no row " << key.toStdString();
    return {};
}

QStringList column(const Report &report, const char *name)
{
    // Keeps the statement's row order, unlike dumpRows, so callers can assert that order.
    QStringList out;
    for (int r = 0; r < report.data().count(); ++r)
        out << report.data().valueAt(r, QLatin1String(name)).toString();
    return out;
}

} // namespace

// The report fleet widened for the catalogue: a dozen units (one inactive, one with a non-ASCII
// name), hour and mile readings, meter services on and off work orders, posted lines with 0, 1
// and 2 parts (two of them identical), tracked, untracked and inactive parts, a library service
// whose crew row is missing, suppliers, employees, crew changes, errors. "Now" is fixed.
class CatalogueTest : public ReportTest
{
protected:
    void SetUp() override
    {
        // The base fleet comes first; the rows below link to its crews, units and work orders.
        ReportTest::SetUp();
        // The fixed now is what the count sheet's delay and the other due rules are measured
        // against.
        Clock::set([] { return QDateTime(QDate(2026, 12, 10), QTime(12, 0)); });
        unit(4, "104", "Grader \xc3\x9cnal", east, 0, 0, 0, 0, 0, QString());
        unit(5, "105", "Retired sweeper", 0, 0, 0, 0, 0, 0, QString());
        // Unit 105 is made inactive after insertion because unit() always writes Inactive '0'.
        exec("UPDATE tblEquipment SET Inactive = '1' WHERE EquipmentID = 5", {});
        // Units 106 to 112 carry no links at all; their names are "Unit 106" and so on.
        for (int id = 6; id <= 12; ++id) {
            const QByteArray no = QByteArray::number(100 + id);
            unit(id, no.constData(), ("Unit " + no).constData(), 0, 0, 0, 0, 0, 0, QString());
        }
        exec("UPDATE tblEquipment SET InspectionDate = '2027-03-01', LicenseRenewalDate = "
             "'2027-01-15', "
             "UserDefined1 = 'Policy 7', AcquisitionCost = 1000 WHERE EquipmentID = 1",
             {});
        exec("UPDATE tblEquipment SET AcquisitionCost = 250.5 WHERE EquipmentID = 2", {});

        // Unit 101 gets hours and miles readings interleaved by date, so utilisation must pair
        // each reading with the previous one of its own kind; units 104 and 105 get one hours
        // reading each.
        reading(1, "2026-11-01", "Hours", 100);
        reading(1, "2026-11-11", "Hours", 150);
        reading(1, "2026-11-21", "Hours", 250);
        reading(1, "2026-11-05", "Miles", 5000);
        reading(1, "2026-11-20", "Miles", 5600);
        reading(4, "2026-12-01", "Hours", 10);
        reading(5, "2026-11-01", "Hours", 7);
        // Order matters: meterService stores the ids of unit 1's and unit 5's services, which the
        // service-part rows below bind.
        meterService(1, "H");
        // Unit 104's meter service goes onto an open work order, which by the count sheet's rules
        // keeps that unit off the sheet.
        onOpenWorkOrder(meterService(4, "H"));
        meterService(5, "I");
        meterService(2, "C");
        meterService(3, "M");

        // Work order 500 on unit 101 has a line costing 100 with two different parts and one
        // costing 50 with the same part row twice; work order 501 on unit 102 has two identical
        // wash lines with no parts and empty work hours.
        historyLine(500, 9001, 1, "Oil change", 100, "01:30", east);
        partHistory(9001, "F-100", 10, 1);
        partHistory(9001, "B-220", 5, 2);
        historyLine(500, 9002, 1, "Brake check", 50, "00:45", east);
        partHistory(9002, "F-100", 10, 1);
        partHistory(9002, "F-100", 10, 1);
        historyLine(501, 9003, 2, "Wash", 30, "", west);
        historyLine(501, 9004, 2, "Wash", 30, "", west);

        // F-100 sits below its minimum (2 against 5), B-220 above it (10 against 4).
        exec("UPDATE tblPart SET Quantity = 2, QtyMin = 5, QtyMax = 20 WHERE PartID = 'F-100'", {});
        exec("UPDATE tblPart SET Quantity = 10, QtyMin = 4, QtyMax = 12, Bin = 'A1' WHERE PartID = "
             "'B-220'",
             {});
        exec("INSERT INTO tblPart (PartID, Description, Quantity, QtyMin, TrackInventory) VALUES "
             "('N-1', 'Rag', 0, 3, 1)",
             {});
        exec("INSERT INTO tblPart (PartID, Description, Quantity, QtyMin, Inactive) VALUES ('X-9', "
             "'Old belt', 0, 1, 1)",
             {});
        exec("INSERT INTO tblPart (PartID, Description, Quantity, QtyMin) VALUES ('C-5', 'Clamp', "
             "5, 4)",
             {});
        // A new open work order on unit 103 takes 3 of C-5's 5 in stock; counting it leaves 2,
        // below the minimum of 4, which is why C-5 joins the reorder list only with
        // LessWorkOrders.
        const qint64 woParts = workOrder(3);
        partLine(line(woParts, 3, "Clamp job", "2026-12-20", 0, QString(), 0, 0), "C-5", 3, 1);
        // Parts the attached services need: 2 F-100 for unit 1's service and 3 for unit 5's, 5 in
        // all on the upcoming-services report.
        exec("INSERT INTO tblServiceUsedPart (ServiceUsedID, PartID, QuantityRequired) VALUES (?, "
             "'F-100', 2)",
             {oilService});
        exec("INSERT INTO tblServiceUsedPart (ServiceUsedID, PartID, QuantityRequired) VALUES (?, "
             "'F-100', 3)",
             {mileService});

        const qint64 shop =
            insert(gcnIndicator, "INSERT INTO tblCostCenter (Description) VALUES ('Shop')", {});
        // Library services: one with a crew and a cost centre, one with neither (0 ids), one
        // pointing at crew 999, which has no row.
        exec("INSERT INTO tblServices (ServiceID, Name, CrewID, CostCenterID, Period, EInterval, "
             "CostEstimate) "
             "VALUES (1, 'Tune-up', ?, ?, 'M', 6, 80)",
             {east, shop});
        exec("INSERT INTO tblServices (ServiceID, Name, CrewID, CostCenterID, Period, EInterval, "
             "CostEstimate) "
             "VALUES (2, 'Grease', 0, 0, 'W', 2, 15)",
             {});
        exec("INSERT INTO tblServices (ServiceID, Name, CrewID, CostCenterID, Period, EInterval, "
             "CostEstimate) "
             "VALUES (3, 'Lost crew', 999, ?, 'Y', 1, 5)",
             {shop});

        const qint64 ohio = indicator(11, "Ohio");
        // The doubled quote is SQL escaping, so the stored name holds a single apostrophe.
        exec("INSERT INTO tblSupplier (SupplierID, Name, City, State, CreditLimit) VALUES (1, "
             "'O''Brien Parts', 'Dayton', ?, 500)",
             {ohio});
        exec("INSERT INTO tblSupplier (SupplierID, Name, City) VALUES (2, 'Zeta Supply', 'Lima')",
             {});
        // The first employee has a crew and a state; the second has crew 0, which the employee
        // report prints as an empty crew.
        exec("INSERT INTO tblEmployee (EmployeeID, FirstName, Lastname, Crew, State, LaborRate) "
             "VALUES ('E1', 'Ann', 'Lee', ?, ?, 30)",
             {east, ohio});
        exec("INSERT INTO tblEmployee (EmployeeID, FirstName, Lastname, Crew) VALUES ('E2', 'Bo', "
             "'Kim', 0)",
             {});
        // Two crew changes for unit 101, a month apart, for the crew history report.
        exec("INSERT INTO tblEquipmentCrewHistory (EquipmentID, CrewNumber, CrewDescription, "
             "CrewDate) "
             "VALUES (1, '20', 'West yard', '2026-10-01 08:00:00')",
             {});
        exec("INSERT INTO tblEquipmentCrewHistory (EquipmentID, CrewNumber, CrewDescription, "
             "CrewDate) "
             "VALUES (1, '10', 'East yard', '2026-11-01 08:00:00')",
             {});
        // The error row is written through the indicator connection, and the test stops if it
        // fails, since the error list report prints it.
        ASSERT_TRUE(
            Sql::execute(
                gcnIndicator.db(),
                QStringLiteral(
                    "INSERT INTO tblErrorList (ErrNumber, ErrDescription, LineNumber, ModuleName, "
                    "ProcedureName, ErrDateTime) VALUES (5, 'Database is locked', 12, "
                    "'frmEquipment', 'Save', '2026-12-01 09:30:00')"))
                .ok());
        // One scan for unit 101; unit 102 has none, so the scan history's LEFT JOIN gives it a
        // NULL time.
        exec("INSERT INTO tblEquipmentScan (EquipmentID, ScanTime) VALUES (1, '2026-12-09 "
             "07:15:00')",
             {});
    }
    void TearDown() override
    {
        // Clearing the clock hook keeps the fixed time from leaking into later tests.
        Clock::set({});
        ReportTest::TearDown();
    }

    void reading(qint64 unitId, const char *date, const char *type, int value)
    {
        exec("INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, CountValue) "
             "VALUES (?, ?, ?, ?)",
             {unitId, QLatin1String(date), QLatin1String(type), value});
    }
    qint64 meterService(qint64 unitId, const char *period)
    {
        // Each service is named "Service" plus unit id and period letter, such as "Service 1H",
        // the names later tests look rows up by; only unit 1's gets a crew.
        const qint64 id = insert(
            gcnMain,
            "INSERT INTO tblServiceUsed (EquipmentID, Name, Period, EInterval, CrewID, JobNo) "
            "VALUES (?, ?, ?, 250, ?, 7)",
            {unitId,
             QStringLiteral("Service %1%2").arg(unitId).arg(QLatin1String(period)),
             QLatin1String(period),
             unitId == 1 ? east : 0});
        if (unitId == 1)
            oilService = id;
        if (unitId == 5)
            mileService = id;
        return id;
    }
    void onOpenWorkOrder(qint64 serviceUsedId)
    {
        // Creates a fresh work order for unit 4 and attaches the service to it as a line.
        exec("INSERT INTO tblWoServiceUsed (WorkOrderNo, EquipmentID, ServiceUsedID, Name) VALUES "
             "(?, 4, ?, 'Meter job')",
             {workOrder(4), serviceUsedId});
    }
    void historyLine(qint64 wo,
                     qint64 key,
                     qint64 unitId,
                     const char *name,
                     double cost,
                     const char *hours,
                     qint64 crewId)
    {
        // The crew number follows the crew id: 10 for the east crew, 20 otherwise; times, dates,
        // skip 0 and count 120 are the same on every line.
        exec(
            "INSERT INTO tblWOServiceUsedHistory (WorkorderNo, ServiceUsedID, EquipmentID, "
            "ServiceName, CrewID, CrewNumber, "
            "CostEstimate, Workhrs, StartTime, EndTime, CompleteDate, NextScheduleddate, Skip, "
            "CountValue) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, '08:00', '09:30', '2026-11-02', '2026-11-01', 0, 120)",
            {wo,
             key,
             unitId,
             QLatin1String(name),
             crewId,
             crewId == east ? 10 : 20,
             cost,
             QLatin1String(hours)});
    }
    void partHistory(qint64 line, const char *part, double price, double quantity)
    {
        // The part id doubles as its description, and the quantity used equals the quantity
        // required.
        exec("INSERT INTO tblWoPartHistory (ServiceusedID, PartID, Description, Price, "
             "QuantityRequired, QuantityUsed) "
             "VALUES (?, ?, ?, ?, ?, ?)",
             {line, QLatin1String(part), QLatin1String(part), price, quantity, quantity});
    }

    // The one report the last call showed.
    const Report &only()
    {
        // A count other than one is a non-fatal failure; with nothing shown a static empty Report
        // is returned so callers can still read it, and with several the last one.
        EXPECT_EQ(shown.size(), 1);
        static const Report none;
        return shown.isEmpty() ? none : shown.last();
    }

    // Ids of unit 1's and unit 5's meter services, set by meterService.
    qint64 oilService = 0, mileService = 0;
};

// Every procedure once on a typical filter: the rows its statement returns and the page model of
// its shipped layout, as golden files.
TEST_F(CatalogueTest, EveryProcedureAsGoldenRowsAndPages)
{
    // An empty filter selects every row; unit101 narrows to one unit.
    const ReportFilter none;
    const ReportFilter unit101 =
        ReportFilter().equals(QStringLiteral("tblEquipment.UnitNo"), QStringLiteral("101"));
    const struct
    {
        const char *golden;
        std::function<bool()> run;
    } cases[] = {
        {"scanhistory",
         [] {
             // Scan history takes a whole statement rather than a filter: units 101 and 102, each
             // with its latest scan.
             return ShowScanHistory(
                 {QStringLiteral(
                      "SELECT tblEquipment.EquipmentName AS EquipmentName, tblEquipment.UnitNo AS "
                      "UnitNo, MAX(tblEquipmentScan.ScanTime) AS ScanTime1 "
                      "FROM tblEquipment LEFT JOIN tblEquipmentScan ON tblEquipment.EquipmentID = "
                      "tblEquipmentScan.EquipmentID "
                      "WHERE tblEquipment.UnitNo IN ('101', '102') GROUP BY "
                      "tblEquipment.EquipmentName, tblEquipment.UnitNo ORDER BY UnitNo"),
                  {}});
         }},
        {"equipmentdetail",
         [&] {
             return ShowEquipmentDetailReport(unit101);
         }},
        {"equipmentcount",
         [] {
             return ShowEquipmentCountReport();
         }},
        {"equipmentexpense",
         [&] {
             return ShowEquipmentExpense(none);
         }},
        {"equipmentlistsitewise",
         [&] {
             return ShowEquipmentListDetailSiteWise(none);
         }},
        {"equipmentlistlandscape",
         [&] {
             return ShowEquipmentListLandScapeDetail(none);
         }},
        {"equipmentlistcrewwise",
         [&] {
             return ShowEquipmentListCrewWise(none);
         }},
        {"equipmentlistver4",
         [&] {
             return ShowEquipmentListVersion4(none);
         }},
        {"equipmentlistver5",
         [&] {
             return ShowEquipmentListVersion5(none);
         }},
        {"equipmentlistver6",
         [&] {
             // Version 6 gets its condition in the HAVING form.
             return ShowEquipmentListVersion6(
                 ReportFilter(ReportFilter::Form::Having)
                     .equals(QStringLiteral("tblEquipment.Inactive"), QStringLiteral("0")));
         }},
        {"equipmentservices",
         [&] {
             return ShowEquipmentServices(none);
         }},
        {"inventorypartusage",
         [&] {
             return ShowInventoryPartUsage(none);
         }},
        {"inventoryreorder",
         [&] {
             return ShowInventoryReOrderReport(none);
         }},
        {"inventoryreport",
         [&] {
             return ShowInventoryReport(none);
         }},
        {"servicehistory",
         [&] {
             return ShowServiceHistory(none);
         }},
        {"servicehistorycrewwise",
         [&] {
             return ShowServiceHistoryCrewWise(none);
         }},
        {"servicehistorysitewise",
         [&] {
             return ShowServiceHistorySiteWise(none);
         }},
        {"servicehistorytimes",
         [&] {
             return ShowServiceHistoryTimes(none, QStringLiteral("rptServiceHistoryTimes"));
         }},
        {"servicehistorytimescdate",
         [&] {
             return ShowServiceHistoryTimes(none, QStringLiteral("rptServiceHistoryTimesCDate"));
         }},
        {"servicelist",
         [] {
             return ShowServiceList();
         }},
        {"equipmentcrewhistory",
         [&] {
             return ShowEquipmentCrewHistory(none);
         }},
        {"errorlist",
         [] {
             // The error list, supplier and employee procedures return nothing, so these lambdas
             // report success themselves.
             ShowErrorList();
             return true;
         }},
        {"workorderhistory",
         [] {
             return ShowWorkorderHistoryReport(workorderHistoryStatement({500, 501}, false));
         }},
        {"workorderhistorysummary",
         [] {
             // The summary case sets the flag both when building the statement and when showing
             // it.
             return ShowWorkorderHistoryReport(workorderHistoryStatement({500, 501}, true), true);
         }},
        {"inventoryparthistorysummary",
         [&] {
             return ShowInventoryPartHistorySummary(none);
         }},
        {"inventoryparthistory",
         [&] {
             return ShowInventoryPartHistory(none, QStringLiteral("rptInventoryPartHistory"));
         }},
        {"inventoryparthistorycdate",
         [&] {
             return ShowInventoryPartHistory(none, QStringLiteral("rptInventoryPartHistoryCDate"));
         }},
        {"inventoryorderupcoming",
         [&] {
             return ShowInventoryOrderForUpcommingServicesReport(none);
         }},
        {"supplier",
         [] {
             ShowSupplierReport(
                 ReportFilter().equals(QStringLiteral("tblSupplier.SupplierID"), 1, Kind::Integer));
             return true;
         }},
        {"employee",
         [] {
             ShowEmployeeReport(ReportFilter());
             return true;
         }},
        {"utilizationsingle",
         [&] {
             // The range and start-date strings are printed as given.
             return ShowEquipmentUtilizationSingle(
                 unit101, QStringLiteral("11/01/2026 - 11/30/2026"), QStringLiteral("10/31/2026"));
         }},
        {"utilization",
         [&] {
             return ShowEquipmentUtilization(none, QStringLiteral("11/01/2026 - 12/31/2026"));
         }},
        {"inspectiondate",
         [&] {
             return ShowEquipmentInspectionReport(unit101);
         }},
        {"licensedate",
         [&] {
             return ShowEquipmentLicenseReport(none);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.golden);
        // Cleared per case so that exactly one report per procedure is checked.
        shown.clear();
        EXPECT_TRUE(c.run());
        ASSERT_EQ(shown.size(), 1);
        // One golden file per case holds both the sorted rows and the page model.
        expectGolden(QStringLiteral("catalogue_%1").arg(QLatin1String(c.golden)),
                     dumpRows(shown[0].data()) + dumpPageModel(layOutReport(shown[0])));
        // To look at: the PDF of every report.
        if (const QString shots = qEnvironmentVariable("HARVENLODE_SCREENSHOT_DIR");
            !shots.isEmpty()) {
            EXPECT_TRUE(writeReportPdf(
                            layOutReport(shown[0]),
                            QDir(shots).filePath(QLatin1String(c.golden) + QStringLiteral(".pdf")))
                            .ok());
        }
        // Every field of the layout is a column of the rows (letter case aside).
        for (const ReportBand &band : shown[0].layout().bands)
            for (const ReportObject &o : band.objects)
                if ((o.type == ReportObject::Type::Field || o.type == ReportObject::Type::Sum) &&
                    QString::fromLatin1(c.golden) != QLatin1String("equipmentcount") &&
                    QString::fromLatin1(c.golden) != QLatin1String("workorderhistorysummary")) {
                    EXPECT_GE(shown[0].data().columnIndex(o.field), 0) << o.field.toStdString();
                }
    }
    // No case may have asked a question or shown a message, and none may have written an error
    // report.
    EXPECT_TRUE(prompts().messages().isEmpty())
        << prompts().texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors().isEmpty()) << errorDescriptions().join(QLatin1Char('\n')).toStdString();
}

// Flags and coded values print as the words a reader knows: Yes/No, Owned/Leased, Male/Female and
// the state's name, never the stored 0/1, 2 or the state's item number.
TEST_F(CatalogueTest, ReportsPrintWordsForFlagsAndCodedValues)
{
    // The state is stored as the text of its indicator item id, so that id is looked up first.
    const QVariant ohio = Sql::selectValue(gcnIndicator.db(),
                                           QStringLiteral("SELECT ItemID FROM tblIndicator WHERE "
                                                          "ParentID = 11 AND ItemName = 'Ohio'"))
                              .valueOr({});
    exec("UPDATE tblEquipment SET LeaseOwnedLeased = 2, PermanentLicense = 1, StateLicensed = ?, "
         "LeasePeriod = 5, WarrantyPeriod = 4 WHERE EquipmentID = 1",
         {ohio.toString()});
    exec("UPDATE tblEquipment SET LeaseOwnedLeased = 1 WHERE EquipmentID = 5", {});
    exec("UPDATE tblEmployee SET Gender = '2', Inactive = '0', IncludeWoList = '1' WHERE "
         "EmployeeID = 'E1'",
         {});
    exec("UPDATE tblEmployee SET Gender = '1', Inactive = '1' WHERE EmployeeID = 'E2'", {});
    // Each helper returns a call that reruns the report for one unit or one employee.
    const auto unit = [](const char *unitNo) {
        return [unitNo] {
            return ShowEquipmentDetailReport(ReportFilter().equals(
                QStringLiteral("tblEquipment.UnitNo"), QLatin1String(unitNo)));
        };
    };
    const auto employee = [](const char *id) {
        return [id] {
            ShowEmployeeReport(
                ReportFilter().equals(QStringLiteral("tblEmployee.EmployeeID"), QLatin1String(id)));
            return true;
        };
    };
    const struct
    {
        const char *what;
        std::function<bool()> run;
        const char *field;
        const char *printed;
    } cases[] = {
        {"active unit", unit("101"), "Inactive", "No"},
        {"leased unit", unit("101"), "LeaseOwnedLeased", "Leased"},
        {"licensed for good", unit("101"), "PermanentLicense", "Yes"},
        {"licensed in a state", unit("101"), "StateLicensed", "Ohio"},
        {"leased by the month", unit("101"), "LeasePeriod", "Months"},
        {"warranted by the week", unit("101"), "WarrantyPeriod", "Weeks"},
        {"inactive unit", unit("105"), "Inactive", "Yes"},
        {"owned unit", unit("105"), "LeaseOwnedLeased", "Owned"},
        {"woman", employee("E1"), "Gender", "Female"},
        {"active employee", employee("E1"), "Inactive", "No"},
        {"on work orders", employee("E1"), "IncludeWoList", "Yes"},
        {"man", employee("E2"), "Gender", "Male"},
        {"inactive employee", employee("E2"), "Inactive", "Yes"},
    };
    for (const auto &c : cases) {
        // Each case reruns its report and checks both the rows and the page.
        SCOPED_TRACE(c.what);
        shown.clear();
        ASSERT_TRUE(c.run());
        const Report &report = only();
        // Every case filters to one row, and the column already holds the word, not the stored
        // code.
        ASSERT_EQ(report.data().count(), 1);
        EXPECT_EQ(report.data().valueAt(0, QLatin1String(c.field)).toString().toStdString(),
                  c.printed);
        // Unlike texts(), this gathers every item's text, whatever its kind.
        QStringList printed;
        for (const QList<PageItem> &page : layOutReport(report).pages)
            for (const PageItem &item : page)
                printed << item.text;
        EXPECT_TRUE(printed.contains(QLatin1String(c.printed)))
            << printed.join(QLatin1Char('|')).toStdString();
    }
}

// A value stored for "none" prints nothing: a unit's year "0" (on the detail sheet and the
// version-5 list), and the 0 or "0" the equipment screen stores for the beginning mileage, the
// engine's size and serial number and the lease and warranty terms nobody filled in (on the
// detail sheet; the mileage also on the printed work order). Units without posted work print no
// costs or times in Expense On Equipment, and so no totals of them.
TEST_F(CatalogueTest, ReportsPrintNothingForNone)
{
    // Unit 101 gets the stored forms of "none": text "0" and number 0.
    exec("UPDATE tblEquipment SET EquipmentYear = '0', BeginingHub = 0, EngineSize = '0', "
         "EngineSerialNo = '0', LeaseInterval = 0, WarrantyInterval = 0 WHERE EquipmentID = 1",
         {});
    // Unit 102 gets real values, which the reports must print as given.
    exec("UPDATE tblEquipment SET EquipmentYear = '2019', BeginingHub = 1200, EngineSize = '5.9', "
         "EngineSerialNo = 'ES-77', LeaseInterval = 36, WarrantyInterval = 24 "
         "WHERE EquipmentID = 2",
         {});
    const auto unit = [](const char *unitNo) {
        return ReportFilter().equals(QStringLiteral("tblEquipment.UnitNo"), QLatin1String(unitNo));
    };
    const struct
    {
        const char *report;
        std::function<bool(bool none)> run;                  // none: unit 101, else unit 102
        QList<std::pair<const char *, const char *>> fields; // column, unit 102's as printed
    } cases[] = {
        {"Equipment Details",
         [&](bool none) { return ShowEquipmentDetailReport(unit(none ? "101" : "102")); },
         {{"EquipmentYear", "2019"},
          {"BeginingHub", "1200"},
          {"EngineSize", "5.9"},
          {"EngineSerialNo", "ES-77"},
          {"LeaseInterval", "36"},
          {"WarrantyInterval", "24"}}},
        {"Equipment Register",
         [&](bool none) { return ShowEquipmentListVersion5(unit(none ? "101" : "102")); },
         {{"EquipmentYear", "2019"}}},
        {"Work Order",
         [this](bool none) {
             // woOil belongs to unit 101 and woBrakes to unit 102.
             return ShowWorkorderReport(workorderPrintStatement({none ? woOil : woBrakes}, false),
                                        0);
         },
         {{"BeginingHub", "1200"}}},
    };
    for (const auto &c : cases) {
        for (const bool none : {true, false}) {
            // Each report runs twice: unit 101 with the stored "none" values, unit 102 with real
            // ones.
            SCOPED_TRACE(std::string(c.report) + (none ? ", 101" : ", 102"));
            shown.clear();
            ASSERT_TRUE(c.run(none));
            const QStringList printed = texts(only());
            for (const auto &[column, filled] : c.fields) {
                SCOPED_TRACE(column);
                const QVariant value = only().data().valueAt(0, QLatin1String(column));
                // For unit 101 each column must come back NULL and unit 102's text must be absent;
                // for unit 102 the value is present and printed.
                EXPECT_EQ(value.isNull(), none) << value.toString().toStdString();
                EXPECT_EQ(printed.contains(QLatin1String(filled)), !none);
            }
            // No text item on unit 101's pages may be a bare "0".
            if (none) {
                EXPECT_FALSE(printed.contains(QStringLiteral("0")))
                    << printed.join('|').toStdString();
            }
        }
    }

    shown.clear();
    // Unit 103 has no posted work at all.
    ASSERT_TRUE(ShowEquipmentExpense(unit("103")));
    const QStringList expense = texts(only());
    EXPECT_FALSE(expense.contains(QStringLiteral("0"))) << expense.join('|').toStdString();
    EXPECT_FALSE(expense.contains(QStringLiteral("$0.00"))) << expense.join('|').toStdString();
}

// Services By Equipment prints each service's period in words, and when it is next due: the
// next date of a calendar service, the next count of a meter service.
TEST_F(CatalogueTest, ServicesByEquipmentPrintPeriodWordsAndTheNextCount)
{
    // Unit 1's meter service is next due at count 1500; unit 3's calendar service gets a next date
    // and a count of 0, which must not show in the next-due place.
    exec("UPDATE tblServiceUsed SET NextScheduledCount = 1500 WHERE Name = 'Service 1H'", {});
    exec("UPDATE tblServiceUsed SET NextScheduledDate = '2027-01-05', NextScheduledCount = 0 "
         "WHERE Name = 'Service 3M'",
         {});
    ASSERT_TRUE(ShowEquipmentServices(ReportFilter()));
    const struct
    {
        const char *service;
        const char *period;
        const char *nextDue;
    } cases[] = {
        {"Service 1H", "Hours", "1500"},
        {"Service 2C", "Counts", ""},
        {"Service 3M", "Months", "01/05/2027"},
        {"Service 5I", "Miles", ""},
    };
    QStringList printed;
    for (const QList<PageItem> &page : layOutReport(only()).pages)
        for (const PageItem &item : page)
            printed << item.text;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.service);
        // The position of the name's text item anchors the line; the offsets below rely on the
        // layout's field order.
        const int at = int(printed.indexOf(QLatin1String(c.service)));
        ASSERT_GE(at, 0);
        // The service's line: its name, unit, unit name, interval, period, then the next due.
        EXPECT_EQ(printed.value(at + 4), QLatin1String(c.period));
        if (*c.nextDue)
            EXPECT_EQ(printed.value(at + 5), QLatin1String(c.nextDue));
        else
            EXPECT_NE(printed.value(at + 5), QStringLiteral("0"));
    }
}

// A posted line that was skipped is no work done in every report of posted work: its service
// was last done on the last day its work was, not on the skip's (which posting made its last
// performed date); the times report says "Skipped" where it gives the completed date; the part
// history lists the skipped line's part as skipped, at no price.
TEST_F(CatalogueTest, ASkippedLineIsNoWorkDone)
{
    // Writes a posted line on work order 600 costing 57, carrying a ServiceID that the updates
    // below also give the unit's service, which links the two.
    const auto posted = [this](qint64 key,
                               qint64 unitId,
                               qint64 serviceId,
                               const char *name,
                               const char *completed,
                               int skip) {
        exec("INSERT INTO tblWOServiceUsedHistory (WorkorderNo, ServiceUsedID, EquipmentID, "
             "ServiceID, ServiceName, CostEstimate, CompleteDate, Skip) "
             "VALUES (600, ?, ?, ?, ?, 57, ?, ?)",
             {key, unitId, serviceId, QLatin1String(name), QLatin1String(completed), skip});
    };
    // Unit 103's service done in October, skipped in November; unit 105's only skipped; unit
    // 101's done on the day it holds.
    exec("UPDATE tblServiceUsed SET ServiceID = 77, LastDatePerformed = '2026-11-15' "
         "WHERE Name = 'Service 3M'",
         {});
    exec("UPDATE tblServiceUsed SET ServiceID = 78, LastDatePerformed = '2026-11-20' "
         "WHERE Name = 'Service 5I'",
         {});
    exec("UPDATE tblServiceUsed SET ServiceID = 79, LastDatePerformed = '2026-11-02' "
         "WHERE Name = 'Service 1H'",
         {});
    posted(9005, 3, 77, "Check in October", "2026-10-01", 0);
    posted(9006, 3, 77, "Check in November", "2026-11-15", 1);
    // Part S-1 is on the skipped line only, at price 12.5 and quantity 0, and has no row in the
    // part list.
    partHistory(9006, "S-1", 12.5, 0);
    posted(9007, 5, 78, "Mile check", "2026-11-20", 1);
    posted(9008, 1, 79, "Hour check", "2026-11-02", 0);

    // The last-done date is read from the rows as stored text, so it compares in ISO form, while
    // the page prints it month first.
    ASSERT_TRUE(ShowEquipmentServices(ReportFilter()));
    const Report services = only();
    const struct
    {
        const char *service;
        QVariant lastDone;
    } lastDone[] = {
        {"Service 3M", "2026-10-01"},
        {"Service 5I", QVariant()},
        {"Service 1H", "2026-11-02"},
    };
    for (const auto &c : lastDone) {
        SCOPED_TRACE(c.service);
        const QVariant done = cell(services, "Name", c.service, "LastDatePerformed");
        // Service 5I has only a skipped line, so its last-done date must be NULL, not an empty
        // string.
        EXPECT_EQ(done.isNull(), c.lastDone.isNull()) << done.toString().toStdString();
        EXPECT_EQ(done.toString(), c.lastDone.toString());
    }
    // The skip dates stored as last performed must not reach the page.
    EXPECT_FALSE(texts(services).contains(QStringLiteral("11/15/2026")));
    EXPECT_FALSE(texts(services).contains(QStringLiteral("11/20/2026")));

    for (const char *layout : {"rptServiceHistoryTimes", "rptServiceHistoryTimesCDate"}) {
        SCOPED_TRACE(layout);
        shown.clear();
        ASSERT_TRUE(ShowServiceHistoryTimes(ReportFilter(), QLatin1String(layout)));
        // The completed-date column itself carries the word in place of a skipped line's date, in
        // both layouts.
        EXPECT_EQ(cell(only(), "Servicename", "Check in November", "Completedate").toString(),
                  QStringLiteral("Skipped"));
        EXPECT_EQ(cell(only(), "Servicename", "Check in October", "Completedate").toString(),
                  QStringLiteral("2026-10-01"));
        EXPECT_TRUE(texts(only()).contains(QStringLiteral("Skipped")));
        EXPECT_TRUE(texts(only()).contains(QStringLiteral("10/01/2026")));
    }

    for (const char *layout : {"rptInventoryPartHistory", "rptInventoryPartHistoryCDate"}) {
        SCOPED_TRACE(layout);
        shown.clear();
        ASSERT_TRUE(ShowInventoryPartHistory(ReportFilter(), QLatin1String(layout)));
        EXPECT_EQ(cell(only(), "PartID", "S-1", "Completedate").toString(),
                  QStringLiteral("Skipped"));
        // The skipped line's part is priced 0 in the rows; B-220 keeps the 5 it was posted at.
        EXPECT_DOUBLE_EQ(cell(only(), "PartID", "S-1", "Price").toDouble(), 0);
        EXPECT_DOUBLE_EQ(cell(only(), "PartID", "B-220", "Price").toDouble(), 5);
        const QStringList printed = texts(only());
        EXPECT_TRUE(printed.contains(QStringLiteral("Skipped")));
        EXPECT_FALSE(printed.contains(QStringLiteral("$12.50")));
    }
}

// Equipment Crew History lists changes: a unit added without a crew was once recorded as going
// from no crew to none, which is no change and is left out; a unit left without its crew is one.
TEST_F(CatalogueTest, CrewHistoryListsChangesOnly)
{
    // A crew row with an empty number gets an empty description too.
    const auto crewRow = [this](qint64 unitId, const char *number, const char *when) {
        exec("INSERT INTO tblEquipmentCrewHistory (EquipmentID, CrewNumber, CrewDescription, "
             "CrewDate) VALUES (?, ?, ?, ?)",
             {unitId,
              QLatin1String(number),
              QLatin1String(*number ? "Yard" : ""),
              QLatin1String(when)});
    };
    crewRow(2, "", "2026-09-01 08:00:00"); // added without a crew
    crewRow(2, "20", "2026-09-02 08:00:00");
    crewRow(3, "", "2026-09-03 08:00:00"); // added without a crew
    crewRow(1, "", "2026-12-01 08:00:00"); // left without its crew
    // Sorted "unit crew date" strings; an empty crew number leaves two spaces between unit and
    // date.
    const auto changes = [this] {
        QStringList out;
        const RowSet &rows = only().data();
        for (int r = 0; r < rows.count(); ++r)
            out << QStringLiteral("%1 %2 %3")
                       .arg(rows.valueAt(r, QStringLiteral("UnitNo")).toString(),
                            rows.valueAt(r, QStringLiteral("CrewNumber")).toString(),
                            rows.valueAt(r, QStringLiteral("CrewDate")).toString());
        out.sort();
        return out;
    };
    ASSERT_TRUE(ShowEquipmentCrewHistory(ReportFilter()));
    // Unit 102's blank start and unit 103's only row are dropped; unit 101's loss of its crew
    // stays.
    EXPECT_EQ(changes(),
              QStringList({"101  2026-12-01 08:00:00",
                           "101 10 2026-11-01 08:00:00",
                           "101 20 2026-10-01 08:00:00",
                           "102 20 2026-09-02 08:00:00"}));
    shown.clear();
    ASSERT_TRUE(ShowEquipmentCrewHistory(
        ReportFilter().equals(QStringLiteral("tblEquipment.UnitNo"), QStringLiteral("102"))));
    EXPECT_EQ(changes(), QStringList{"102 20 2026-09-02 08:00:00"});
    shown.clear();
    // Unit 103 has no change left, so the procedure returns false and shows nothing.
    EXPECT_FALSE(ShowEquipmentCrewHistory(
        ReportFilter().equals(QStringLiteral("tblEquipment.UnitNo"), QStringLiteral("103"))));
    EXPECT_TRUE(shown.isEmpty());
}

// The sums someone acts on, against the fixture's known totals.
TEST_F(CatalogueTest, SumsCountLabourOncePerLineAndEveryPartRow)
{
    // A line costing 100 with parts 10 x 1 and 5 x 2, and a line costing 50 with two identical
    // part rows 10 x 1: labour 150, parts 40, time 1:30 + 0:45.
    ASSERT_TRUE(ShowEquipmentExpense(ReportFilter()));
    const Report expense = only();
    // Labour 100 + 50 = 150; parts 10×1 + 5×2 + 10×1 + 10×1 = 40, the identical rows counted
    // twice.
    EXPECT_DOUBLE_EQ(cell(expense, "UnitNo", "101", "Labor Cost").toDouble(), 150);
    EXPECT_DOUBLE_EQ(cell(expense, "UnitNo", "101", "Part Cost").toDouble(), 40);
    // Hours and minutes are summed separately, 1 + 0 hours and 30 + 45 = 75 minutes, not carried
    // into 2:15.
    EXPECT_EQ(cell(expense, "UnitNo", "101", "ServiceHrs").toInt(), 1);
    EXPECT_EQ(cell(expense, "UnitNo", "101", "ServiceMin").toInt(), 75);
    EXPECT_DOUBLE_EQ(cell(expense, "UnitNo", "102", "Labor Cost").toDouble(), 60);
    // Unit 102 posted no parts and unit 103 no lines, so their sums are NULL, not 0.
    EXPECT_TRUE(cell(expense, "UnitNo", "102", "Part Cost").isNull());
    EXPECT_TRUE(cell(expense, "UnitNo", "103", "Labor Cost").isNull());

    // The service history keeps two identical posted lines as two rows.
    shown.clear();
    ASSERT_TRUE(ShowServiceHistory(ReportFilter()));
    const Report history = only();
    // Four lines: two on work order 500 and the two identical washes on 501.
    EXPECT_EQ(history.data().count(), 4);
    double labour = 0, parts = 0;
    for (int r = 0; r < history.data().count(); ++r) {
        labour += number(history, r, "CostEstimate");
        parts += number(history, r, "PartCost");
    }
    // Labour 100 + 50 + 30 + 30 = 210, and the total is printed as currency.
    EXPECT_DOUBLE_EQ(labour, 210);
    EXPECT_DOUBLE_EQ(parts, 40);
    EXPECT_TRUE(texts(history).contains(QStringLiteral("$210.00")));

    // The posted work-order summary: each line's labour once.
    shown.clear();
    ASSERT_TRUE(ShowWorkorderHistoryReport(workorderHistoryStatement({500, 501}, true), true));
    const Report summary = only();
    // Work order 500's labour stays 150 even though its two lines have four part rows between
    // them, so joining the parts must not repeat a line's cost.
    EXPECT_DOUBLE_EQ(cell(summary, "WorkOrderNo", "500", "SumOfCostEstimate").toDouble(), 150);
    EXPECT_DOUBLE_EQ(cell(summary, "WorkOrderNo", "500", "SumOfPrice").toDouble(), 40);
    EXPECT_DOUBLE_EQ(cell(summary, "WorkOrderNo", "501", "SumOfCostEstimate").toDouble(), 60);

    // Parts used per part: F-100 three times, B-220 twice.
    shown.clear();
    ASSERT_TRUE(ShowInventoryPartHistorySummary(ReportFilter()));
    // F-100 appears on three part rows of quantity 1; B-220 on one of quantity 2.
    EXPECT_DOUBLE_EQ(cell(only(), "PartID", "F-100", "Qty").toDouble(), 3);
    EXPECT_DOUBLE_EQ(cell(only(), "PartID", "B-220", "Qty").toDouble(), 2);

    // Parts the attached services need, with the stock once.
    shown.clear();
    ASSERT_TRUE(ShowInventoryOrderForUpcommingServicesReport(ReportFilter()));
    // Required 2 + 3 = 5 over the two services, while the stock of 2 appears once rather than
    // summed per service.
    EXPECT_DOUBLE_EQ(cell(only(), "PartID", "F-100", "Quantity Required").toDouble(), 5);
    EXPECT_DOUBLE_EQ(cell(only(), "PartID", "F-100", "Current Inventory").toDouble(), 2);
}

// Lines the layouts' sort cannot tell apart (one work order, date and service) are printed in the
// order of their line numbers, whatever order they were written in, on either engine and in each
// of the three service-history layouts, filtered to their unit or not; lines written without a
// number are each a row of their own.
TEST_F(CatalogueTest, ServiceHistoryPrintsTiedLinesInLineOrder)
{
    // Three tied lines written out of key order; CountValue = key − 1240 turns keys 9011 to 9013
    // into the printed counts 7771 to 7773.
    for (const qint64 key : {9013, 9011, 9012})
        historyLine(502, key, 3, "Tie", 40, "", west);
    exec("UPDATE tblWOServiceUsedHistory SET CountValue = ServiceUsedID - 1240 WHERE "
         "WorkorderNo = 502",
         {});
    // Two identical lines with no ServiceUsedID, on another work order, both with count 7700.
    for (int copy = 0; copy < 2; ++copy)
        exec("INSERT INTO tblWOServiceUsedHistory (WorkorderNo, EquipmentID, ServiceName, "
             "CostEstimate, CompleteDate, Skip, CountValue) "
             "VALUES (503, 3, 'Unnumbered', 20, '2026-11-03', 0, 7700)",
             {});
    // Three layouts over the same history, each run with and without a unit filter: six runs, each
    // expected to print the same count order.
    const std::function<bool(const ReportFilter &)> layouts[] = {
        [](const ReportFilter &f) { return ShowServiceHistory(f); },
        [](const ReportFilter &f) { return ShowServiceHistoryCrewWise(f); },
        [](const ReportFilter &f) { return ShowServiceHistorySiteWise(f); },
    };
    const ReportFilter filters[] = {
        ReportFilter(),
        ReportFilter().equals(QStringLiteral("tblEquipment.UnitNo"), QStringLiteral("103")),
    };
    for (const auto &show : layouts)
        for (const ReportFilter &filter : filters) {
            shown.clear();
            ASSERT_TRUE(show(filter));
            QStringList counts;
            // Counts may print with a thousands separator; removing commas lets "7,771" match.
            for (QString text : texts(only()))
                if (text.remove(QLatin1Char(',')).startsWith(QLatin1String("77")))
                    counts << text;
            // Line order for the tied keys, then both unnumbered lines kept as separate rows.
            EXPECT_EQ(counts, QStringList({"7771", "7772", "7773", "7700", "7700"}));
        }
}

// Single-unit utilisation pairs each reading with the previous one of the same kind; the fleet
// report spans each unit's hour readings.
TEST_F(CatalogueTest, UtilisationComparesReadingsOfTheSameMeterKind)
{
    ASSERT_TRUE(ShowEquipmentUtilizationSingle(
        ReportFilter().equals(QStringLiteral("tblEquipment.UnitNo"), QStringLiteral("101")),
        QStringLiteral("range"),
        QStringLiteral("10/31/2026")));
    const Report single = only();
    struct Row
    {
        const char *date;
        QVariant prev;
        QVariant days;
        QVariant change;
        QVariant avg;
    };
    // Hours 100 → 150 over 10 days gives change 50 and 5 a day; miles 5000 → 5600 over 15 days
    // gives 600 and 40; hours 150 → 250 over 10 days gives 100 and 10.
    const Row expected[] = {
        {"2026-11-01", QVariant(), QVariant(), QVariant(), QVariant()},
        {"2026-11-05", QVariant(), QVariant(), QVariant(), QVariant()},
        {"2026-11-11", "2026-11-01", 10, 50, 5.0},
        {"2026-11-20",
         "2026-11-05",
         15,
         600,
         40.0}, // miles after miles, not after the hours of 11-11
        {"2026-11-21", "2026-11-11", 10, 100, 10.0},
    };
    ASSERT_EQ(single.data().count(), 5);
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(expected[r].date);
        const RowSet &rows = single.data();
        EXPECT_EQ(rows.valueAt(r, QStringLiteral("ChangeDate")).toString(),
                  QLatin1String(expected[r].date));
        EXPECT_EQ(rows.valueAt(r, QStringLiteral("PrevDate")).toString(),
                  expected[r].prev.toString());
        // The first reading of each kind has no previous one, so its days and rate must be NULL,
        // not 0.
        EXPECT_EQ(rows.valueAt(r, QStringLiteral("NoOfDays")).isNull(), expected[r].days.isNull());
        EXPECT_EQ(rows.valueAt(r, QStringLiteral("NoOfDays")).toInt(), expected[r].days.toInt());
        EXPECT_EQ(rows.valueAt(r, QStringLiteral("CountChange")).toInt(),
                  expected[r].change.toInt());
        EXPECT_EQ(rows.valueAt(r, QStringLiteral("AvgUse")).isNull(), expected[r].avg.isNull());
        EXPECT_NEAR(
            rows.valueAt(r, QStringLiteral("AvgUse")).toDouble(), expected[r].avg.toDouble(), 1e-9);
        // The utilisation column is the daily rate divided by 24 hours.
        EXPECT_NEAR(rows.valueAt(r, QStringLiteral("Utilizarion")).toDouble(),
                    expected[r].avg.toDouble() / 24,
                    1e-9);
    }
    const QStringList words = texts(single);
    EXPECT_TRUE(words.contains(QStringLiteral("range")));
    EXPECT_TRUE(words.contains(QStringLiteral("10/31/2026")));

    // The fleet: hour readings only; one reading, or all on one day, gives 0 per day.
    shown.clear();
    ASSERT_TRUE(ShowEquipmentUtilization(ReportFilter(), QStringLiteral("range")));
    const Report fleet = only();
    // Unit 101's hour readings run from 100 to 250 across 20 days: 150 over 20 is 7.5 a day, and
    // 7.5 / 24 the utilisation.
    EXPECT_EQ(cell(fleet, "UnitNo", "101", "NoofDays").toInt(), 20);
    EXPECT_EQ(cell(fleet, "UnitNo", "101", "Count").toInt(), 150);
    EXPECT_DOUBLE_EQ(cell(fleet, "UnitNo", "101", "perDay").toDouble(), 7.5);
    EXPECT_DOUBLE_EQ(cell(fleet, "UnitNo", "101", "Utilization").toDouble(), 7.5 / 24);
    // Unit 104 has a single hour reading, so there is no span and its rate is 0.
    EXPECT_DOUBLE_EQ(cell(fleet, "UnitNo", "104", "perDay").toDouble(), 0);
    // A further condition continues the statement's own.
    shown.clear();
    ASSERT_TRUE(ShowEquipmentUtilization(
        ReportFilter().equals(QStringLiteral("tblEquipment.UnitNo"), QStringLiteral("104")),
        QStringLiteral("range")));
    // Only unit 104 comes back, so the filter narrows rather than replaces the statement's
    // conditions.
    EXPECT_EQ(column(only(), "UnitNo"), QStringList{QStringLiteral("104")});
}

// The count sheet's due rules with a fixed clock (now: 2026-12-10 12:00): an active unit with a
// meter service not on an open work order, each meter kind whose latest reading is older than
// the delay.
TEST_F(CatalogueTest, CountSheetDueRules)
{
    // Unit 101's latest hours reading is one day newer than its latest miles reading; a delay of
    // 19 leaves both, and delays of 20 and 19.6 fall between their ages and leave only miles. No
    // delay shows both, and a delay that is not a number writes one error report and shows
    // nothing.
    const struct
    {
        const char *delay;
        QStringList meters; // "unit kind date value"
        bool result;
        int errors;
    } cases[] = {
        {"", {"101 Hours 2026-11-21 250", "101 Miles 2026-11-20 5600"}, true, 0},
        {"19", {"101 Hours 2026-11-21 250", "101 Miles 2026-11-20 5600"}, true, 0},
        {"20", {"101 Miles 2026-11-20 5600"}, true, 0},
        {"19.6", {"101 Miles 2026-11-20 5600"}, true, 0},
        {"40", {}, false, 0},
        {"abc", {}, false, 1},
    };
    // Prompts are cleared per case so their texts hold only this call's messages.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.delay);
        shown.clear();
        prompts().clear();
        // Errors accumulate across cases, so each case counts only the ones it adds.
        const int before = int(errors().size());
        SetOption(QLatin1String(OptionKey::CountReadingDelay), QLatin1String(c.delay), false);
        EXPECT_EQ(ShowEquipmentCountReport(), c.result);
        EXPECT_EQ(int(errors().size()) - before, c.errors);
        // With nothing shown, a valid delay gives the no-records message and an invalid one no
        // message at all.
        if (c.meters.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty());
            EXPECT_EQ(prompts().texts(),
                      c.errors ? QStringList()
                               : QStringList{QLatin1String(kNoRecordsFoundMessage)});
            continue;
        }
        QStringList meters;
        const RowSet &rows = only().data();
        for (int r = 0; r < rows.count(); ++r)
            meters << QStringLiteral("%1 %2 %3 %4")
                          .arg(rows.valueAt(r, QStringLiteral("UnitNo")).toString(),
                               rows.valueAt(r, QStringLiteral("CountType")).toString(),
                               rows.valueAt(r, QStringLiteral("Change_Date")).toString(),
                               rows.valueAt(r, QStringLiteral("CountValue")).toString());
        meters.sort();
        EXPECT_EQ(meters, c.meters);
    }
    // The last error report names the count-sheet procedure, the one the "abc" case wrote.
    EXPECT_EQ(errors().last().procedure, QStringLiteral("EquipmentCountReport"));
}

// One table over the procedures: the layout each chooses (by its title), the section of the
// company name, the question a refused filter asks, the no-rows message and result.
TEST_F(CatalogueTest, EveryProcedureItsFileQuestionAndNoRowsResult)
{
    const QString fleet = QStringLiteral("Harvenlode Test Fleet");
    const QString met = QLatin1String(kNoRecordsMetMessage),
                  found = QLatin1String(kNoRecordsFoundMessage);
    // An integer filter on the text "x" is refused, which makes the procedure ask whether to show
    // everything.
    const auto bad = [](const char *column) {
        return ReportFilter().equals(QLatin1String(column), QStringLiteral("x"), Kind::Integer);
    };
    // A valid filter that matches no row.
    const auto nothing = [](const char *column) {
        return ReportFilter().equals(QLatin1String(column), QStringLiteral("no such"));
    };
    using Run = std::function<bool(const ReportFilter &)>;
    const struct
    {
        const char *title;
        Run run;
        const char *column; // of the filter
        QString question;   // empty: a refused filter is an error report
        QString noRows;
        bool resultWithoutRows;
    } cases[] = {
        {"Equipment Details",
         [](auto &f) { return ShowEquipmentDetailReport(f); },
         "tblEquipment.UnitNo",
         "Incorrect filter. Show all Equipment Details?",
         met,
         false},
        {"Expense On Equipment",
         [](auto &f) { return ShowEquipmentExpense(f); },
         "tblEquipment.UnitNo",
         "Incorrect filter. Show all Equipment Expense?",
         met,
         false},
        {"Equipment List by Site",
         [](auto &f) { return ShowEquipmentListDetailSiteWise(f); },
         "tblEquipment.UnitNo",
         "Incorrect filter. Show all Equipment Details?",
         met,
         false},
        {"Equipment List",
         [](auto &f) { return ShowEquipmentListLandScapeDetail(f); },
         "tblEquipment.UnitNo",
         "Incorrect filter. Show all Equipment Details List?",
         met,
         false},
        {"Equipment List by Crew",
         [](auto &f) { return ShowEquipmentListCrewWise(f); },
         "tblEquipment.UnitNo",
         "Incorrect filter. Show all Equipment Details List?",
         met,
         false},
        {"Equipment List by Crew with Cost",
         [](auto &f) { return ShowEquipmentListVersion4(f); },
         "tblEquipment.UnitNo",
         "Incorrect filter. Show all Equipment Details List?",
         met,
         false},
        {"Equipment Register",
         [](auto &f) { return ShowEquipmentListVersion5(f); },
         "tblEquipment.UnitNo",
         "Incorrect filter. Show all Equipment Details List?",
         met,
         false},
        {"Equipment List with Meters",
         [](auto &f) { return ShowEquipmentListVersion6(f); },
         "tblEquipment.UnitNo",
         "Incorrect filter. Show all Equipment Details List?",
         met,
         false},
        {"Services By Equipment",
         [](auto &f) { return ShowEquipmentServices(f); },
         "tblEquipment.UnitNo",
         "Incorrect filter. Show all Equipment Services?",
         met,
         false},
        {"Inventory Part Usage",
         [](auto &f) { return ShowInventoryPartUsage(f); },
         "tblServiceUsedPart.PartID",
         "Incorrect filter. Show all Part Details?",
         met,
         false},
        {"Inventory Reorder Report",
         [](auto &f) { return ShowInventoryReOrderReport(f); },
         "tblPart.PartID",
         "Incorrect filter. Show all Inventory Reorder with Posted Services?",
         met,
         false},
        {"Inventory Report",
         [](auto &f) { return ShowInventoryReport(f); },
         "tblPart.PartID",
         "Incorrect filter. Show all Inventory Details?",
         met,
         false},
        {"Service History",
         [](auto &f) { return ShowServiceHistory(f); },
         "tblEquipment.UnitNo",
         "Incorrect filter. Show all Service History?",
         met,
         false},
        {"Service History by Crew",
         [](auto &f) { return ShowServiceHistoryCrewWise(f); },
         "tblEquipment.UnitNo",
         "Incorrect filter. Show all Service History?",
         met,
         false},
        {"Service History by Site",
         [](auto &f) { return ShowServiceHistorySiteWise(f); },
         "tblEquipment.UnitNo",
         "Incorrect filter. Show all Service History?",
         met,
         false},
        {"Service History Times",
         [](auto &f) {
             // The layout names here and in the next case differ only in letter case, and each
             // case expects its own title.
             return ShowServiceHistoryTimes(f, QStringLiteral("rpTServiceHistoryTimesCDate"));
         },
         "tblEquipment.UnitNo",
         "Incorrect filter. Show all Service History?",
         met,
         false},
        {"Service History Times by Equipment",
         [](auto &f) {
             return ShowServiceHistoryTimes(f, QStringLiteral("rptServiceHistoryTimesCDate"));
         },
         "tblEquipment.UnitNo",
         "Incorrect filter. Show all Service History?",
         met,
         false},
        {"Equipment Crew History",
         [](auto &f) { return ShowEquipmentCrewHistory(f); },
         "tblEquipment.UnitNo",
         "Incorrect filter. Show all Equipment Crew History?",
         met,
         false},
        {"Inventory Part History Summary",
         [](auto &f) { return ShowInventoryPartHistorySummary(f); },
         "tblWoPartHistory.PartID",
         "Incorrect filter. Show all Inventory History?",
         met,
         false},
        {"Inventory Part History",
         [](auto &f) {
             // As with the times report, the two spellings expect different titles.
             return ShowInventoryPartHistory(f, QStringLiteral("RPTInventoryPartHistoryCDate"));
         },
         "tblWoPartHistory.PartID",
         "Incorrect filter. Show all Inventory History?",
         met,
         false},
        {"Inventory Part History by Date",
         [](auto &f) {
             return ShowInventoryPartHistory(f, QStringLiteral("rptInventoryPartHistoryCDate"));
         },
         "tblWoPartHistory.PartID",
         "Incorrect filter. Show all Inventory History?",
         met,
         false},
        {"Inventory Order For Upcoming Services",
         [](auto &f) { return ShowInventoryOrderForUpcommingServicesReport(f); },
         "tblServiceUsedPart.PartID",
         "Incorrect filter. Show all Records?",
         met,
         false},
        {"Supplier",
         [](auto &f) {
             ShowSupplierReport(f);
             // The supplier and employee procedures return nothing; these lambdas return false,
             // which matches both the expected no-rows result and the result after Yes.
             return false;
         },
         "tblSupplier.Name",
         "Incorrect filter. Show all Supplier Details?",
         met,
         false},
        {"Employee",
         [](auto &f) {
             ShowEmployeeReport(f);
             return false;
         },
         "tblEmployee.EmployeeID",
         "Incorrect filter. Show all Employee Details?",
         met,
         false},
        {"Equipment Utilization",
         [](auto &f) { return ShowEquipmentUtilizationSingle(f, {}, {}); },
         "tblEquipment.UnitNo",
         "Incorrect filter. Show all Records?",
         met,
         false},
        {"Equipment Utilization by Unit",
         [](auto &f) { return ShowEquipmentUtilization(f, {}); },
         "tblEquipment.UnitNo",
         "Incorrect filter. Show all Records?",
         met,
         false},
        {"Equipment Inspection Dates",
         [](auto &f) { return ShowEquipmentInspectionReport(f); },
         "tblEquipment.UnitNo",
         {},
         found,
         true},
        {"Equipment License Renewal Dates",
         [](auto &f) { return ShowEquipmentLicenseReport(f); },
         "tblEquipment.UnitNo",
         {},
         found,
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        // Supplier and employee return nothing, so even a Yes gives false for them.
        const bool returnsNothing = QLatin1String(c.title) == QLatin1String("Supplier") ||
                                    QLatin1String(c.title) == QLatin1String("Employee");
        // No rows: the message and the result.
        shown.clear();
        prompts().clear();
        // Every procedure must show nothing and give exactly its no-rows message.
        EXPECT_EQ(c.run(nothing(c.column)), c.resultWithoutRows);
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_EQ(prompts().texts(), QStringList{c.noRows});
        // A refused filter: the question, and on Yes every row; without a question an error report.
        prompts().clear();
        const int before = int(errors().size());
        // The answer is queued before the call, since the prompt is answered during it.
        if (!c.question.isEmpty())
            prompts().queueAnswer(Prompter::Answer::Yes);
        const bool result = c.run(bad(c.column));
        // Without a question, the refused filter must add exactly one error report and show
        // nothing.
        if (c.question.isEmpty()) {
            EXPECT_FALSE(result);
            EXPECT_EQ(int(errors().size()), before + 1);
            EXPECT_TRUE(shown.isEmpty());
            continue;
        }
        EXPECT_EQ(prompts().texts(), QStringList{c.question});
        EXPECT_EQ(result, !returnsNothing);
        ASSERT_EQ(shown.size(), 1);
        const QStringList words = texts(shown[0]);
        // The title on the page shows which layout was chosen; the company name must be printed as
        // well.
        EXPECT_TRUE(words.contains(QLatin1String(c.title)));
        EXPECT_TRUE(words.contains(fleet));
        // No: nothing shown, False.
        shown.clear();
        prompts().clear();
        prompts().queueAnswer(Prompter::Answer::No);
        // Answering No shows nothing and returns false for every procedure that asks.
        EXPECT_FALSE(c.run(bad(c.column)));
        EXPECT_TRUE(shown.isEmpty());
    }
}

// Procedures that take no filter or a whole statement: their rows, no-rows messages and refusals.
TEST_F(CatalogueTest, ProceduresWithoutFilterOrWithWholeStatements)
{
    // The service library lists a service without a crew and one whose crew row is missing;
    // each period in words.
    ASSERT_TRUE(ShowServiceList());
    // Rows come in name order, and each period letter maps to its word: W to Weeks, Y to Years, M
    // to Months.
    EXPECT_EQ(column(only(), "Name"), (QStringList{"Grease", "Lost crew", "Tune-up"}));
    EXPECT_EQ(column(only(), "Period"), (QStringList{"Weeks", "Years", "Months"}));
    EXPECT_TRUE(texts(only()).contains(QStringLiteral("Months")));
    // Deleting every library service turns the next call into the no-rows case.
    exec("DELETE FROM tblServices", {});
    shown.clear();
    // With no services the list still returns true but shows nothing, only the no-records message.
    EXPECT_TRUE(ShowServiceList());
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(prompts().texts().last(), QLatin1String(kNoRecordsMetMessage));

    // The posted work orders: True also without rows; a refused statement is an error report.
    EXPECT_TRUE(ShowWorkorderHistoryReport(workorderHistoryStatement({999}, false)));
    EXPECT_EQ(prompts().texts().last(), QLatin1String(kNoRecordsFoundMessage));
    const int before = int(errors().size());
    EXPECT_FALSE(
        ShowWorkorderHistoryReport({QStringLiteral("SELECT Nothing FROM tblWorkorder"), {}}, true));
    EXPECT_EQ(int(errors().size()), before + 1);

    // The scan history has no question: a refused statement goes to the error report.
    EXPECT_FALSE(ShowScanHistory({QStringLiteral("SELECT Nothing FROM tblEquipmentScan"), {}}));
    // Both refusals count from the same starting point, so two refusals make two reports.
    EXPECT_EQ(int(errors().size()), before + 2);

    // The equipment screen's sheet of one unit, with the user-defined captions.
    SetOption(OptionKey::userDefinedField(1), QStringLiteral("Insurer"), false);
    shown.clear();
    ASSERT_TRUE(ShowEquipmentDetailReport(
        ReportFilter().equals(QStringLiteral("tblEquipment.EquipmentID"), 1, Kind::Integer)));
    EXPECT_EQ(column(only(), "UnitNo"), QStringList{QStringLiteral("101")});
    EXPECT_TRUE(texts(only()).contains(QStringLiteral("Insurer")));
    EXPECT_TRUE(texts(only()).contains(QStringLiteral("Policy 7")));

    // The reorder list also counting what the open work orders will take.
    shown.clear();
    ASSERT_TRUE(ShowInventoryReOrderReport(ReportFilter()));
    EXPECT_EQ(column(only(), "PartID"), QStringList{QStringLiteral("F-100")});
    shown.clear();
    // Counting open work orders adds C-5: 5 in stock less 3 on its open line is 2, below its
    // minimum of 4.
    ASSERT_TRUE(ShowInventoryReOrderReport(ReportFilter(), ReorderStock::LessWorkOrders));
    QStringList parts = column(only(), "PartID");
    parts.sort();
    EXPECT_EQ(parts, (QStringList{"C-5", "F-100"}));

    // The employee without a crew prints an empty crew.
    shown.clear();
    ShowEmployeeReport(
        ReportFilter().equals(QStringLiteral("tblEmployee.EmployeeID"), QStringLiteral("E2")));
    EXPECT_EQ(cell(only(), "EmployeeID", "E2", "Crew").toString(), QString());
    shown.clear();
    ShowEmployeeReport(
        ReportFilter().equals(QStringLiteral("tblEmployee.EmployeeID"), QStringLiteral("E1")));
    // The crew prints as its number and description joined by spaces; crew 0 prints empty.
    EXPECT_EQ(cell(only(), "EmployeeID", "E1", "Crew").toString(),
              QStringLiteral("10   East yard"));
}

// The error list ignores a custom layout and needs its shipped one.
TEST_F(CatalogueTest, ErrorListHeaderAndItsShippedLayoutOnly)
{
    ReportLayout custom = shippedLayout(QStringLiteral("rptErrorReport.rpt"));
    custom.bands[0].objects[0].text = QStringLiteral("Custom errors");
    // A custom copy with a changed header is installed, but the shipped header must still be the
    // one printed.
    customLayout(QStringLiteral("rptErrorReport.rpt"), custom);
    ShowErrorList();
    const QStringList words = texts(only());
    EXPECT_FALSE(words.contains(QStringLiteral("Custom errors")));
    EXPECT_TRUE(words.contains(QStringLiteral("Harvenlode Test Fleet")));
    EXPECT_TRUE(words.contains(QStringLiteral("Database is locked")));
    const ErrorReportContext context = currentErrorReportContext();
    // The computer name is checked only when the context has one.
    if (!context.computerName.isEmpty()) {
        EXPECT_TRUE(words.contains(context.computerName));
    }

    // Without the shipped file: "Report not found.", also when the table is empty.
    ASSERT_TRUE(Sql::execute(gcnIndicator.db(), QStringLiteral("DELETE FROM tblErrorList")).ok());
    // With the shipped layout removed the procedure shows nothing and says "Report not found.",
    // even with no rows to report.
    ASSERT_TRUE(QFile::remove(QDir(DataRoot::path(DataRoot::kReportsFolder))
                                  .filePath(QStringLiteral("rptErrorReport.rpt"))));
    shown.clear();
    ShowErrorList();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(prompts().texts().last(), QStringLiteral("Report not found."));
}

// Every shipped layout paints to a real PDF of the pages the model has.
TEST_F(CatalogueTest, ReportsRenderToPdf)
{
    // Four reports are captured in this order, the employee one without a result to check.
    ASSERT_TRUE(ShowServiceHistoryCrewWise(ReportFilter()));
    ASSERT_TRUE(ShowEquipmentExpense(ReportFilter()));
    ASSERT_TRUE(ShowWorkorderHistoryReport(workorderHistoryStatement({500, 501}, false)));
    ShowEmployeeReport(ReportFilter());
    QTemporaryDir dir;
    for (int i = 0; i < shown.size(); ++i) {
        // Each report is laid out once and that model is both painted and compared, so the PDF's
        // page count must equal the model's.
        const QString path = dir.filePath(QStringLiteral("report%1.pdf").arg(i));
        const PageModel model = layOutReport(shown[i]);
        ASSERT_TRUE(writeReportPdf(model, path).ok());
        QProcess info;
        // The page count comes from pdfinfo's "Pages:" line; it stays -1 if that line is missing,
        // which fails the comparison.
        info.start(QStringLiteral("pdfinfo"), {path});
        // Each tool run gets up to a minute; a hang fails the test.
        ASSERT_TRUE(info.waitForFinished(60000));
        int pages = -1;
        for (const QString &l :
             QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (l.startsWith(QLatin1String("Pages:")))
                pages = l.mid(6).trimmed().toInt();
        EXPECT_EQ(pages, model.pageCount());
        QProcess text;
        // pdftotext writes the text to standard output ("-"), where the company name must appear.
        text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(60000));
        EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput())
                        .contains(QStringLiteral("Harvenlode Test Fleet")));
    }
}
