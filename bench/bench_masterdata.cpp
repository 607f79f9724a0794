// The master data over the fleet: an employee saved with the recomputation of its crew's
// service estimates, and the use tests of a lookup item's delete, each against its bare
// statements through SQLite itself on the same file.

#include "benchmain.h"
#include "employeesave.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "core/tableaccess.h"
#include "masterdata/employeerecords.h"
#include "masterdata/indicatorrecords.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

const QDateTime kNow(QDate(2026, 12, 1), QTime(12, 0));
const QString kEmployee = QStringLiteral("E0001");

// Every question of the save is answered Yes.
class YesPrompter final : public Prompter
{
public:
    Answer ask(const QString &, Icon, Buttons, const QString &, Answer) override
    {
        return Answer::Yes;
    }
};

// The values of the benchmark's employee as the screen shows them.
RecordValues shownEmployee()
{
    RecordMachine machine(RecordMachine::Variant::Form, std::make_unique<EmployeeSource>());
    machine.RefreshRecordSet(kEmployee);
    return machine.values();
}

// The employee's labour cost changed and saved: its row updated, the crew's average labour cost
// read, the estimates of the crew's attached services and open work-order lines recomputed, all
// in one transaction.
void BM_EmployeeSaveWithRecompute(benchmark::State &state)
{
    openBenchConnections();
    installPrompter(std::make_unique<YesPrompter>());
    const RecordValues shown = shownEmployee();
    EmployeeWriter writer;
    RecordValues typed = shown;
    qint64 version = employeeVersion(kEmployee);
    int n = 0;
    for (auto _ : state) {
        typed[QStringLiteral("txtLaborCost")] = QString::number(20 + (++n % 2), 'f', 2);
        if (!saveAsTheScreen(writer, shown, typed, kEmployee, version++))
            state.SkipWithError("the save with its recomputation failed");
    }
    state.counters["services"] = double(
        Sql::selectValue(gcnMain.db(),
                         QStringLiteral("SELECT count(*) FROM tblServiceUsed WHERE CrewID = ?"),
                         {shown.value(QStringLiteral("cboCrew")).toInt()})
            .valueOr(0)
            .toInt());
}
BENCHMARK(BM_EmployeeSaveWithRecompute)->Teardown(restoreBenchFleet)->Unit(benchmark::kMillisecond);

// The same statements through SQLite: the row's update testing the version read, the average,
// the two updates (which count their rows' versions up), commit.
void BM_EmployeeSaveWithRecompute_Bare(benchmark::State &state)
{
    const qint64 crew = shownEmployee().value(QStringLiteral("cboCrew")).toLongLong();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(
        DataRoot::mainDbPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(
        db,
        ("ATTACH DATABASE '" + DataRoot::indicatorDbPath().toUtf8() + "' AS ind").constData(),
        nullptr,
        nullptr,
        nullptr);
    const auto prepare = [db](const char *sql) {
        return barePrepare(db, QString::fromUtf8(sql));
    };
    sqlite3_stmt *update = prepare(
        "UPDATE tblEmployee SET FirstName = FirstName, Lastname = Lastname, InitialName = "
        "InitialName, Gender = Gender, BirthDate = BirthDate, Address = Address, City = City, "
        "State = State, Country = Country, Zip = Zip, Phone = Phone, CellPhone = CellPhone, "
        "Email = Email, Pager = Pager, SS = SS, LicenseNo = LicenseNo, Site = Site, Skills = "
        "Skills, Crew = Crew, EmpPosition = EmpPosition, LaborCost = ?, LaborRate = LaborRate, "
        "Inactive = Inactive, IncludeWoList = IncludeWoList, EmployeeID = EmployeeID, "
        "RowVersion = RowVersion + 1 WHERE EmployeeID = ? AND RowVersion = ?");
    // The program's save tests the version it read, and a save that changed no row fails.
    qint64 loaded = employeeVersion(kEmployee);
    sqlite3_stmt *average =
        prepare("SELECT CAST(Sum(tblEmployee.LaborCost) AS REAL) / Count(tblEmployee.EmployeeID) "
                "FROM tblEmployee LEFT JOIN tblCrew ON tblEmployee.Crew = tblCrew.CrewID "
                "WHERE tblCrew.CrewID = ? AND (Inactive = '0' AND IncludeWoList = '1')");
    sqlite3_stmt *services =
        prepare("UPDATE tblServiceUsed SET CostEstimate = (LaborEstimate * ?), "
                "RowVersion = RowVersion + 1 WHERE CrewID = ?");
    sqlite3_stmt *lines = prepare("UPDATE tblWoServiceUsed SET CostEstimate = (LaborEstimate * ?), "
                                  "RowVersion = RowVersion + 1 WHERE CrewID = ?");
    int n = 0;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_double(update, 1, 20 + (++n % 2));
        sqlite3_bind_text(update, 2, "E0001", -1, SQLITE_STATIC);
        sqlite3_bind_int64(update, 3, loaded++);
        sqlite3_step(update);
        sqlite3_reset(update);
        if (sqlite3_changes(db) != 1)
            state.SkipWithError("the employee's version was not the one read");
        sqlite3_bind_int64(average, 1, crew);
        sqlite3_step(average);
        const double rate = sqlite3_column_double(average, 0);
        sqlite3_reset(average);
        for (sqlite3_stmt *s : {services, lines}) {
            sqlite3_bind_double(s, 1, rate);
            sqlite3_bind_int64(s, 2, crew);
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    for (sqlite3_stmt *s : {update, average, services, lines})
        sqlite3_finalize(s);
    sqlite3_close(db);
}
BENCHMARK(BM_EmployeeSaveWithRecompute_Bare)
    ->Teardown(restoreBenchFleet)
    ->Unit(benchmark::kMillisecond);

// A position that nothing uses (added once to the fleet): every use test of its delete runs.
qint32 unusedItem()
{
    openBenchConnections();
    const QString name = QStringLiteral("Bench position");
    const RowSet rows = GetTableInfoWithIndicator(QStringLiteral("tblIndicator"),
                                                  {},
                                                  QStringLiteral("ParentID = 3 AND ItemName = ?"),
                                                  {name});
    if (!rows.isEmpty())
        return rows.valueAt(0, QStringLiteral("ItemID")).toInt();
    clsIndicator item;
    item.setParentID(3);
    item.setItemName(name);
    item.setShow(1);
    clsIndicatorManager().SaveRecord(item, QStringLiteral("A"));
    return item.ItemID();
}

void BM_LookupItemDeleteUseTests(benchmark::State &state)
{
    openBenchConnections();
    IndicatorArguments arguments;
    arguments.listId = 3;
    IndicatorWriter writer(openIndicatorList(arguments));
    const qint32 item = unusedItem();
    for (auto _ : state)
        benchmark::DoNotOptimize(writer.CanDelete(item));
}
BENCHMARK(BM_LookupItemDeleteUseTests)->Unit(benchmark::kMicrosecond);

// The same tests through SQLite: items under the item, then every lookup column.
void BM_LookupItemDeleteUseTests_Bare(benchmark::State &state)
{
    static const char *const kTests[][2] = {
        {"tblEmployee", "Country"},
        {"tblEmployee", "EmpPosition"},
        {"tblEquipment", "EquipmentType"},
        {"tblEquipment", "VehicleFuelType"},
        {"tblEquipment", "EngineFuelType"},
        {"tblEquipment", "LeaseCompany"},
        {"tblEquipment", "EquipmentMake"},
        {"tblEquipment", "EngineMake"},
        {"tblEquipment", "ManufactureID"},
        {"tblEquipment", "EquipmentModel"},
        {"tblEquipment", "EngineModel"},
        {"tblPart", "PartCategoryID"},
        {"tblSite", "StateID"},
        {"tblEmployee", "State"},
        {"tblSupplier", "State"},
        {"tblEquipment", "StateLicensed"},
        {"tblEquipment", "Body"},
        {"tblEquipment", "Chassis"},
        {"tblEquipment", "VehicleEngineType"},
        {"tblEquipment", "Trans"},
    };
    std::vector<std::unique_ptr<BareStatement>> tests;
    tests.push_back(
        std::make_unique<BareStatement>("SELECT 1 FROM tblIndicator WHERE ParentID = ? LIMIT 1"));
    std::vector<QByteArray> texts;
    for (const auto &t : kTests) {
        texts.push_back(QByteArray("SELECT 1 FROM ") + t[0] + " WHERE " + t[1] + " = ? LIMIT 1");
        tests.push_back(std::make_unique<BareStatement>(texts.back().constData()));
    }
    const qint32 item = unusedItem();
    for (auto _ : state) {
        for (const auto &test : tests)
            benchmark::DoNotOptimize(test->run(item));
    }
}
BENCHMARK(BM_LookupItemDeleteUseTests_Bare)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Clock::set([] { return kNow; });
    return runBenchmarks(argc, argv, [](const FleetSize &) {});
}
