// Opening the two connections, and the table-access look-ups against the same statement
// prepared once through SQLite itself on the same file.

#include "benchmain.h"

#include "core/database.h"
#include "core/tableaccess.h"

#include <benchmark/benchmark.h>

namespace {

// Starts at 1 so the remainder in the look-ups is defined before main's callback sets the fleet's
// unit count.
int g_units = 1;

void BM_OpenBothConnections(benchmark::State &state)
{
    // Both are closed first, so the first iteration measures a real open rather than a call on
    // already open connections.
    gcnMain.close();
    gcnIndicator.close();
    for (auto _ : state) {
        openBenchConnections();
        // The closing is kept out of the measured time, so each iteration times only the opening
        // of both connections.
        state.PauseTiming();
        gcnMain.close();
        gcnIndicator.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenBothConnections)->Unit(benchmark::kMillisecond);

void BM_IsRecordUsed(benchmark::State &state)
{
    openBenchConnections();
    qint64 i = 0;
    // The key walks through every unit and wraps. For example, with 5,000 units, i = 0 to 4999
    // give keys 1 to 5000 and i = 5000 gives key 1 again, so consecutive calls look up different
    // units.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            IsRecordUsed("tblServiceUsed", "EquipmentID", QString::number(i++ % g_units + 1), "N"));
}
BENCHMARK(BM_IsRecordUsed)->Unit(benchmark::kMicrosecond);

void BM_IsRecordUsed_Bare(benchmark::State &state)
{
    // Prepared once outside the loop and bound with the same key sequence as the call it is
    // compared with.
    BareStatement s("SELECT 1 FROM tblServiceUsed WHERE EquipmentID = ? LIMIT 1");
    qint64 i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.run(i++ % g_units + 1));
}
BENCHMARK(BM_IsRecordUsed_Bare)->Unit(benchmark::kMicrosecond);

void BM_GetRecordCount(benchmark::State &state)
{
    openBenchConnections();
    qint64 i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            GetRecordCount("tblEquipmentCount", "EquipmentID = ?", {i++ % g_units + 1}));
}
BENCHMARK(BM_GetRecordCount)->Unit(benchmark::kMicrosecond);

void BM_GetRecordCount_Bare(benchmark::State &state)
{
    BareStatement s("SELECT count(*) AS RecCount FROM tblEquipmentCount WHERE EquipmentID = ?");
    qint64 i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.run(i++ % g_units + 1));
}
BENCHMARK(BM_GetRecordCount_Bare)->Unit(benchmark::kMicrosecond);

void BM_GetTableInfo(benchmark::State &state)
{
    openBenchConnections();
    qint64 i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            GetTableInfo("tblServiceUsed", "ServiceUsedID", "EquipmentID = ?", {i++ % g_units + 1})
                .count());
}
BENCHMARK(BM_GetTableInfo)->Unit(benchmark::kMicrosecond);

void BM_GetTableInfo_Bare(benchmark::State &state)
{
    BareStatement s("SELECT * FROM tblServiceUsed WHERE EquipmentID = ? ORDER BY ServiceUsedID");
    qint64 i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.run(i++ % g_units + 1));
}
BENCHMARK(BM_GetTableInfo_Bare)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The callback only keeps the fleet's unit count for the key sequences.
    return runBenchmarks(argc, argv, [](const FleetSize &fleet) { g_units = fleet.units; });
}
