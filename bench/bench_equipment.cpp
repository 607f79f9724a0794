// The equipment screen over the fleet: reading the units anew, saving a changed unit and
// opening the screen on a unit, each against its bare statements through SQLite itself on the
// same file (the screen reads the keys of every unit and the unit shown by its key). The lists
// held for a unit are left out.

#include "benchmain.h"

#include "admin/userrights.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/paths.h"
#include "equipment/equipmentrecords.h"
#include "equipment/frmequipment.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

const QDateTime kNow(QDate(2026, 12, 1), QTime(12, 0));
constexpr qint32 kUnit = 2500;
const char *const kUnitsByNumber = "SELECT * FROM tblEquipment ORDER BY UnitNo";
const char *const kKeysByNumber = "SELECT EquipmentID FROM tblEquipment ORDER BY UnitNo";
const char *const kUnitByKey = "SELECT * FROM tblEquipment WHERE EquipmentID = ?";

// What the screen reads to show a unit: every unit's key in unit-number order, the unit by key.
class UnitReads
{
public:
    void run()
    {
        benchmark::DoNotOptimize(m_keys.run(QList<QByteArray>{}));
        benchmark::DoNotOptimize(m_unit.run(kUnit));
    }

private:
    BareStatement m_keys{kKeysByNumber};
    BareStatement m_unit{kUnitByKey};
};

std::unique_ptr<RecordMachine> equipmentMachine()
{
    auto m = std::make_unique<RecordMachine>(RecordMachine::Variant::Form,
                                             std::make_unique<EquipmentSource>(),
                                             std::make_unique<EquipmentWriter>());
    m->setHoldsEditTransaction(true);
    return m;
}

void BM_EquipmentRefreshRecordSet(benchmark::State &state)
{
    openBenchConnections();
    auto m = equipmentMachine();
    for (auto _ : state)
        m->RefreshRecordSet(kUnit);
    state.counters["units"] = double(m->rowCount());
}
BENCHMARK(BM_EquipmentRefreshRecordSet)->Unit(benchmark::kMillisecond);

void BM_UnitKeysAndUnit_Bare(benchmark::State &state)
{
    UnitReads reads;
    for (auto _ : state)
        reads.run();
}
BENCHMARK(BM_UnitKeysAndUnit_Bare)->Unit(benchmark::kMillisecond);

// Every unit whole, as the screen read them before it read by key.
void BM_UnitsByNumber_Bare(benchmark::State &state)
{
    BareStatement s(kUnitsByNumber);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.run(QList<QByteArray>{}));
}
BENCHMARK(BM_UnitsByNumber_Bare)->Unit(benchmark::kMillisecond);

// A changed unit saved: its 74 columns updated in the edit transaction, committed, the units
// read again and the unit shown.
void BM_EquipmentSaveChanged(benchmark::State &state)
{
    openBenchConnections();
    auto m = equipmentMachine();
    m->RefreshRecordSet(kUnit);
    int n = 0;
    for (auto _ : state) {
        m->FieldEdited(QStringLiteral("txtCapacity"), QString::number(++n));
        m->Save();
    }
}
BENCHMARK(BM_EquipmentSaveChanged)->Teardown(restoreBenchFleet)->Unit(benchmark::kMillisecond);

// The same through SQLite: a transaction updating the unit's row, its commit, the keys and the
// unit read.
void BM_EquipmentSave_Bare(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(
        DataRoot::mainDbPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt *update = barePrepare(
        db, QStringLiteral("UPDATE tblEquipment SET Capacity = ? WHERE EquipmentID = ?"));
    UnitReads units;
    int n = 0;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_int(update, 1, ++n);
        sqlite3_bind_int(update, 2, kUnit);
        sqlite3_step(update);
        sqlite3_reset(update);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        units.run();
    }
    sqlite3_finalize(update);
    sqlite3_close(db);
}
BENCHMARK(BM_EquipmentSave_Bare)->Teardown(restoreBenchFleet)->Unit(benchmark::kMillisecond);

// A list page that reads nothing: the lists are measured apart.
class NoListPage : public EquipmentListPage
{
public:
    explicit NoListPage(QWidget *parent)
        : m_widget(new QWidget(parent))
    {
    }
    QWidget *widget() override { return m_widget; }
    void refresh(qint32) override {}
    int rowCount() const override { return 0; }
    void storeLayout() override {}
    QPushButton *deleteButton() override { return nullptr; }

private:
    QWidget *m_widget;
};

// The screen built, its lists loaded, the units read and the unit shown.
void BM_EquipmentOpenOnUnit(benchmark::State &state)
{
    openBenchConnections();
    installEquipmentListPages([](EquipmentLists::Kind, EquipmentScreenHost &, QWidget *parent) {
        return std::make_unique<NoListPage>(parent);
    });
    for (auto _ : state) {
        frmEquipment screen;
        screen.Load(QStringLiteral("B"), kUnit);
    }
    installEquipmentListPages({});
}
BENCHMARK(BM_EquipmentOpenOnUnit)->Unit(benchmark::kMillisecond);

// The reads of an opening: every lookup list the screen loads, the keys and the unit.
void BM_EquipmentOpen_Bare(benchmark::State &state)
{
    BareStatement items(
        "SELECT * FROM tblIndicator WHERE ParentID = ? AND Show <> 0 ORDER BY ItemName");
    BareStatement sites("SELECT * FROM tblSite ORDER BY SiteName");
    BareStatement crews(
        "SELECT CrewID, CrewNumber || '   ' || Description FROM tblCrew ORDER BY CrewNumber");
    BareStatement states("SELECT * FROM tblIndicator WHERE ParentID IN (SELECT ItemID FROM "
                         "tblIndicator WHERE ParentID = 1) ORDER BY ItemName");
    BareStatement suppliers("SELECT * FROM tblSupplier ORDER BY SupplierID");
    UnitReads units;
    const qint64 lists[] = {4, 6, 17, 5, 5, 13, 14, 16, 15, 8};
    for (auto _ : state) {
        for (qint64 list : lists)
            benchmark::DoNotOptimize(items.run(list));
        benchmark::DoNotOptimize(sites.run(QList<QByteArray>{}));
        benchmark::DoNotOptimize(crews.run(QList<QByteArray>{}));
        benchmark::DoNotOptimize(states.run(QList<QByteArray>{}));
        benchmark::DoNotOptimize(suppliers.run(QList<QByteArray>{}));
        units.run();
    }
}
BENCHMARK(BM_EquipmentOpen_Bare)->Unit(benchmark::kMillisecond);

// Leaving the unit or serial number box of the unit shown: a number no other unit has, and one
// another unit has (the refusal; for a serial number the holder is then read). Against the bare
// indexed look-up.
void BM_EquipmentLeaveNumberBox(benchmark::State &state)
{
    openBenchConnections();
    auto m = equipmentMachine();
    m->RefreshRecordSet(kUnit);
    const bool serial = state.range(0) != 0;
    const bool taken = state.range(1) != 0;
    const Equipment::Field *f =
        Equipment::fieldOf(serial ? QStringLiteral("txtSerialNo") : QStringLiteral("txtUnitNo"));
    const QString column = QLatin1String(f->column);
    const QString shown = m->storedValue(column).toString();
    QString typed = serial ? QStringLiteral("SN-NONE") : QStringLiteral("UNEW");
    if (taken)
        typed = Sql::selectValue(gcnMain.db(),
                                 QStringLiteral("SELECT %1 FROM tblEquipment WHERE EquipmentID <> "
                                                "? ORDER BY UnitNo DESC LIMIT 1")
                                     .arg(column),
                                 {kUnit})
                    .valueOr({})
                    .toString()
                    .toLower();
    for (auto _ : state) {
        const Equipment::LeaveResult r = Equipment::leaveField(*f, typed, shown);
        if (r.refusal.isEmpty() == taken)
            state.SkipWithError("unexpected leave result");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_EquipmentLeaveNumberBox)
    ->ArgNames({"serial", "taken"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_EquipmentLeaveNumberBox_Bare(benchmark::State &state)
{
    BareStatement units("SELECT 1 FROM tblEquipment WHERE UnitNo = ? LIMIT 1");
    BareStatement serials("SELECT 1 FROM tblEquipment WHERE EquipmentSerialNo = ? LIMIT 1");
    BareStatement &s = state.range(0) != 0 ? serials : units;
    const QByteArray typed = state.range(0) != 0 ? "SN-NONE" : "UNEW";
    for (auto _ : state)
        benchmark::DoNotOptimize(s.run(QList<QByteArray>{typed}));
}
BENCHMARK(BM_EquipmentLeaveNumberBox_Bare)
    ->ArgName("serial")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Clock::set([] { return kNow; });
    gUserRights.setAll(true);
    return runBenchmarks(argc, argv, [](const FleetSize &) {});
}
