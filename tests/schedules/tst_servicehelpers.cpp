/*
 * Tests the service helpers against the fixture's databases: crews live in gcnIndicator's tblCrew,
 * and everything else lives in gcnMain. Employees point at a crew by the id that crew() returns.
 * From that data SetLaborCost derives a crew rate and ChangeServiceLabourEstimate turns it into
 * cost estimates. Other tests cover latest meter readings, open work-order lines and crew history
 * rows. Failures are checked by their reported module and procedure, and by the fallback value
 * each helper returns.
 */
#include "core/database.h"
#include "core/transaction.h"
#include "schedules/servicehelpers.h"
#include "support/testdataroot.h"

namespace {

class ServiceHelpersTest : public DatabaseTest
{
protected:
    // Takes the connection so a statement can target either database; every call here uses
    // gcnMain.
    void exec(const Connection &c, const QString &sql, const QVariantList &binds = {})
    {
        auto r = Sql::execute(c.db(), sql, binds);
        ASSERT_TRUE(r.ok()) << r.error().description.toStdString();
    }

    void reading(qint32 unit, const char *word, const QVariant &value, const char *date)
    {
        exec(gcnMain,
             "INSERT INTO tblEquipmentCount (EquipmentID, CountType, CountValue, ChangeDate) "
             "VALUES (?, ?, ?, ?)",
             {unit, word, value, date});
    }

    // The returned id is what employee() stores in tblEmployee.Crew; it is 0 if the insert failed.
    qint32 crew(int number)
    {
        auto id = Sql::insert(gcnIndicator.db(),
                              "INSERT INTO tblCrew (CrewNumber, Description) VALUES (?, 'North')",
                              {number});
        EXPECT_TRUE(id.ok());
        return qint32(id.valueOr(0));
    }

    // By default an employee is active ("0") and included in the work-order list ("1"), so it
    // counts toward the crew rate.
    void employee(const char *id,
                  qint32 crewId,
                  const QVariant &cost,
                  const char *inactive = "0",
                  const char *inWoList = "1")
    {
        exec(gcnMain,
             "INSERT INTO tblEmployee (EmployeeID, Crew, LaborCost, Inactive, IncludeWoList) "
             "VALUES (?, ?, ?, ?, ?)",
             {id, crewId, cost, inactive, inWoList});
    }

    double value(const QString &sql, const QVariantList &binds = {})
    {
        // A failed select yields -1, which no expectation here matches.
        return Sql::selectValue(gcnMain.db(), sql, binds).valueOr(QVariant(-1)).toDouble();
    }
};

} // namespace

TEST_F(ServiceHelpersTest, OnlyOpenWorkOrderLinesPutAServiceInWork)
{
    exec(gcnMain, "INSERT INTO tblWorkorder (WorkorderNo) VALUES (1)");
    exec(gcnMain, "INSERT INTO tblWoServiceUsed (WorkOrderNo, ServiceUsedID) VALUES (1, 7)");
    exec(gcnMain, "INSERT INTO tblWOServiceUsedHistory (WorkorderNo, ServiceUsedID) VALUES (2, 8)");
    EXPECT_TRUE(ServiceInWorkOrder(7));
    // Only tblWoServiceUsed lines count; id 9 appears nowhere.
    EXPECT_FALSE(ServiceInWorkOrder(8)); // posted lines live in the history
    EXPECT_FALSE(ServiceInWorkOrder(9));
}

TEST_F(ServiceHelpersTest, LatestReadingIsTheLatestDateThenTheHigherValue)
{
    reading(1, "Hours", 900, "2026-01-01");
    reading(1, "Hours", 480, "2026-03-01");
    reading(1, "Hours", 520, "2026-03-01");
    reading(1, "Miles", 70000, "2026-03-05");
    reading(2, "Hours", 9999, "2026-04-01");
    reading(3, "Counts", QVariant(), "2026-04-01");

    // Unit 1's latest "Hours" date is 1 March, holding 480 and 520, so 520 wins. The older 900 and
    // unit 2's reading are ignored.
    EXPECT_EQ(GetEquipmentCount(1, "Hours"), 520);
    EXPECT_EQ(GetEquipmentCount(1, "Kilometers"), 0);
    // A NULL value reads as 0, as does a word with no reading at all.
    EXPECT_EQ(GetEquipmentCount(3, "Counts"), 0);
    const auto latest = latestMeterReading(1, "Hours");
    ASSERT_TRUE(latest.ok() && latest.value());
    EXPECT_EQ(latest.value()->date, QDate(2026, 3, 1));

    const std::pair<const char *, qint32> byPeriod[] = {
        {"H", 520}, {"I", 70000}, {"D", 0}, {"h", 0}, {"Hours", 520}, {"", 0}};
    for (auto [period, expected] : byPeriod)
        EXPECT_EQ(GetEquipmentCountByPeriod(1, period), expected) << period;
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(ServiceHelpersTest, CrewLaborCostAveragesItsCountedEmployees)
{
    const qint32 north = crew(4), south = crew(5), empty = crew(6), halves = crew(7);
    employee("E1", north, 20.0);
    employee("E2", north, 30.0);
    // Counts in the divisor although it adds no cost.
    employee("E3", north, QVariant()); // counts in the number, adds nothing
    // Inactive, and E5 below is left out of the work-order list; neither counts.
    employee("E4", north, 500.0, "1");
    employee("E5", north, 500.0, "0", "0");
    employee("E6", south, 12);
    employee("E7", empty, 40.0, "1");
    // 10.005 is a trace below the half cent in binary; money rounds it up.
    employee("E8", halves, 10.0);
    employee("E9", halves, 10.01);

    // (20 + 30 + 0) / 3 = 16.666..., rounded to cents as 16.67.
    EXPECT_DOUBLE_EQ(SetLaborCost(north), 16.67);
    EXPECT_DOUBLE_EQ(SetLaborCost(south), 12.0);
    // A crew with no counted employee gives 0 rather than failing.
    EXPECT_DOUBLE_EQ(SetLaborCost(empty), 0.0);
    // (10.0 + 10.01) / 2 = 10.005, rounded up to 10.01.
    EXPECT_DOUBLE_EQ(SetLaborCost(halves), 10.01);
    // An employee whose crew number is not a crew of tblCrew counts nowhere.
    employee("E10", 99, 80.0);
    EXPECT_DOUBLE_EQ(SetLaborCost(99), 0.0);
}

TEST_F(ServiceHelpersTest, CrewChangesAppendToTheUnitsHistory)
{
    // Values go in as bound parameters, so the apostrophes are stored as given.
    EXPECT_TRUE(ChangeCrew(5, "12", "O'Brien's crew"));
    EXPECT_TRUE(ChangeCrew(5, QString(), QString())); // the unit left without a crew
    auto rows = Sql::select(gcnMain.db(),
                            "SELECT CrewNumber, CrewDescription, CrewDate "
                            "FROM tblEquipmentCrewHistory "
                            "WHERE EquipmentID = 5 ORDER BY " +
                                TestSql::insertionOrder());
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows.value().count(), 2);
    EXPECT_EQ(rows.value().valueAt(0, "CrewDescription").toString(), "O'Brien's crew");
    EXPECT_EQ(rows.value().valueAt(0, "CrewNumber").toString(), "12");
    EXPECT_FALSE(rows.value().valueAt(0, "CrewDate").isNull());
    for (const char *column : {"CrewNumber", "CrewDescription"}) {
        EXPECT_FALSE(rows.value().valueAt(1, column).isNull()) << column;
        // A null QString is stored as empty text, not NULL.
        EXPECT_EQ(rows.value().valueAt(1, column).toString(), "") << column;
    }
}

TEST_F(ServiceHelpersTest, LabourEstimatesFollowTheCrewRate)
{
    const qint32 north = crew(4), south = crew(5);
    employee("E1", north, 20.0);
    employee("E2", north, 30.0);
    employee("E3", north, QVariant());
    exec(gcnMain,
         "INSERT INTO tblServiceUsed (ServiceUsedID, CrewID, LaborEstimate, CostEstimate) "
         "VALUES (1, ?, 2.5, 1), (2, ?, 2.5, 1)",
         {north, south});
    exec(gcnMain,
         "INSERT INTO tblWoServiceUsed "
         "(ServiceUsedID, CrewID, LaborEstimate, CostEstimate) "
         "VALUES (1, ?, 4, 1)",
         {north});
    exec(gcnMain,
         "INSERT INTO tblWOServiceUsedHistory (ServiceUsedID, CrewID, LaborEstimate, "
         "CostEstimate) VALUES (3, ?, 4, 1)",
         {north});

    // North's rate is 16.67. Its service and its open work-order line become LaborEstimate times
    // that rate, while south's service and the history line keep 1.
    EXPECT_TRUE(ChangeServiceLabourEstimate({north}));
    EXPECT_DOUBLE_EQ(value("SELECT CostEstimate FROM tblServiceUsed WHERE ServiceUsedID = 1"),
                     2.5 * 16.67);
    EXPECT_DOUBLE_EQ(value("SELECT CostEstimate FROM tblWoServiceUsed"), 4 * 16.67);
    EXPECT_DOUBLE_EQ(value("SELECT CostEstimate FROM tblServiceUsed WHERE ServiceUsedID = 2"), 1);
    EXPECT_DOUBLE_EQ(value("SELECT CostEstimate FROM tblWOServiceUsedHistory"), 1);

    // Inside the caller's transaction the rate already sees the caller's own change.
    {
        TransactionScope scope;
        // E3's cost becomes 50, so north's rate is (20 + 30 + 50) / 3 = 33.33.
        exec(gcnMain, "UPDATE tblEmployee SET LaborCost = 50 WHERE EmployeeID = 'E3'");
        EXPECT_TRUE(ChangeServiceLabourEstimate({north}));
        EXPECT_DOUBLE_EQ(value("SELECT CostEstimate FROM tblServiceUsed WHERE ServiceUsedID = 1"),
                         2.5 * 33.33);
    }
    // After the scope closes, the earlier estimate is back, so nothing done inside the scope is
    // kept.
    EXPECT_DOUBLE_EQ(value("SELECT CostEstimate FROM tblServiceUsed WHERE ServiceUsedID = 1"),
                     2.5 * 16.67);
}

TEST_F(ServiceHelpersTest, AFailedRateOrUpdateLeavesEveryEstimate)
{
    const qint32 north = crew(4);
    employee("E1", north, 20.0);
    exec(gcnMain,
         "INSERT INTO tblServiceUsed (ServiceUsedID, CrewID, LaborEstimate, CostEstimate) "
         "VALUES (1, ?, 2, 7)",
         {north});
    exec(gcnMain,
         "INSERT INTO tblWoServiceUsed "
         "(ServiceUsedID, CrewID, LaborEstimate, CostEstimate) "
         "VALUES (1, ?, 2, 7)",
         {north});

    // The services' update fails after the lines' update has run: both stay as they were.
    TestSql::refuse(gcnMain, "refuse", "UPDATE", "tblServiceUsed");
    // The work-order line keeps 7, so the update that ran before the refused one is undone as
    // well.
    EXPECT_FALSE(ChangeServiceLabourEstimate({north}));
    EXPECT_DOUBLE_EQ(value("SELECT CostEstimate FROM tblWoServiceUsed"), 7);
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors()[0].procedure, "ChangeServiceLabourEstimate");

    // A rate that cannot be read is no rate of 0.
    TestSql::allow(gcnMain, "refuse", "tblServiceUsed");
    exec(gcnMain, "ALTER TABLE tblEmployee RENAME TO tblEmployeeGone");
    // Without the employee table the rate cannot be read. Neither estimate becomes 0; both keep 7,
    // and one more report is added.
    EXPECT_FALSE(ChangeServiceLabourEstimate({north}));
    EXPECT_DOUBLE_EQ(value("SELECT CostEstimate FROM tblServiceUsed"), 7);
    EXPECT_DOUBLE_EQ(value("SELECT CostEstimate FROM tblWoServiceUsed"), 7);
    EXPECT_EQ(errors().size(), 2);
}

TEST_F(ServiceHelpersTest, FailuresAreReportedUnderEachHelpersLabels)
{
    // Each rename breaks one helper's query.
    exec(gcnMain, "ALTER TABLE tblWoServiceUsed RENAME TO tblWoServiceUsedGone");
    exec(gcnMain, "ALTER TABLE tblEquipmentCount RENAME TO tblEquipmentCountGone");
    exec(gcnMain, "ALTER TABLE tblEmployee RENAME TO tblEmployeeGone");
    exec(gcnMain, "ALTER TABLE tblEquipmentCrewHistory RENAME TO tblEquipmentCrewHistoryGone");

    // Each helper falls back to false, 0 or 0.0 and adds exactly one report, in call order. Both
    // reading helpers report as "GetEquipmentCount", and every report carries a non-zero number.
    EXPECT_FALSE(ServiceInWorkOrder(1));
    EXPECT_EQ(GetEquipmentCount(1, "Hours"), 0);
    EXPECT_EQ(GetEquipmentCountByPeriod(1, "H"), 0);
    EXPECT_EQ(SetLaborCost(1), 0.0);
    EXPECT_FALSE(ChangeCrew(1, "1", "x"));

    const std::pair<const char *, const char *> labels[] = {
        {"Services", "ServiceInWorkOrder"},
        {"General Function", "GetEquipmentCount"},
        {"General Function", "GetEquipmentCount"},
        {"General Function", "SetLaborCost"},
        {"General Function", "ChangeCrew"}};
    ASSERT_EQ(errors().size(), int(std::size(labels)));
    for (int i = 0; i < errors().size(); ++i) {
        EXPECT_EQ(errors()[i].module, labels[i].first);
        EXPECT_EQ(errors()[i].procedure, labels[i].second);
        EXPECT_NE(errors()[i].number, 0);
    }
}
