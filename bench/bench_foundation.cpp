// Opening the two connections, and the table-access look-ups against the same statement
// prepared once through SQLite itself on the same file.

#include "benchmain.h"
#include "fleet.h"

#include "core/database.h"
#include "core/paths.h"
#include "core/tableaccess.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

int g_units = 1;

void openConnections()
{
    if (!gcnMain.isOpen())
        gcnMain.open(DataRoot::mainDbPath(), DataRoot::indicatorDbPath());
    if (!gcnIndicator.isOpen())
        gcnIndicator.open(DataRoot::indicatorDbPath(), DataRoot::mainDbPath());
}

// A statement prepared once on its own connection; each run binds, steps through every row and
// reads every column, as the program's look-up does.
class BareStatement
{
public:
    explicit BareStatement(const char *sql)
    {
        sqlite3_open_v2(DataRoot::mainDbPath().toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, nullptr);
    }
    ~BareStatement()
    {
        sqlite3_finalize(m_stmt);
        sqlite3_close(m_db);
    }
    int run(qint64 value)
    {
        sqlite3_bind_int64(m_stmt, 1, value);
        int rows = 0;
        while (sqlite3_step(m_stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(m_stmt); ++c)
                benchmark::DoNotOptimize(sqlite3_column_value(m_stmt, c));
            ++rows;
        }
        sqlite3_reset(m_stmt);
        return rows;
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

void BM_OpenBothConnections(benchmark::State &state)
{
    gcnMain.close();
    gcnIndicator.close();
    for (auto _ : state) {
        openConnections();
        state.PauseTiming();
        gcnMain.close();
        gcnIndicator.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenBothConnections)->Unit(benchmark::kMillisecond);

void BM_IsRecordUsed(benchmark::State &state)
{
    openConnections();
    qint64 i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(IsRecordUsed("tblServiceUsed", "EquipmentID",
                                              QString::number(i++ % g_units + 1), "N"));
}
BENCHMARK(BM_IsRecordUsed)->Unit(benchmark::kMicrosecond);

void BM_IsRecordUsed_Bare(benchmark::State &state)
{
    BareStatement s("SELECT 1 FROM tblServiceUsed WHERE EquipmentID = ? LIMIT 1");
    qint64 i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.run(i++ % g_units + 1));
}
BENCHMARK(BM_IsRecordUsed_Bare)->Unit(benchmark::kMicrosecond);

void BM_GetRecordCount(benchmark::State &state)
{
    openConnections();
    qint64 i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(GetRecordCount("tblEquipmentCount", "EquipmentID = ?", {i++ % g_units + 1}));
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
    openConnections();
    qint64 i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(GetTableInfo("tblServiceUsed", "ServiceUsedID", "EquipmentID = ?",
                                              {i++ % g_units + 1}).count());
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
    QCoreApplication app(argc, argv);
    prepareBenchFleet();
    g_units = FleetSize().scaled(fleetScaleFromEnvironment()).units;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gcnMain.close();
    gcnIndicator.close();
    return 0;
}
