// The reads that filter on a list the user gives, over the fleet: the Service History and Work
// Order History dialogs for one unit, the posted history of typed work orders, the work-order
// screen's print list of typed crews and the equipment list of one type. Each against its bare
// statement, the same read with one mark a value, prepared once through SQLite itself on the same
// file; both sides in one loop, one right after the other, so that a shared machine's drift meets
// both alike. Counters: the medians of each side's CPU time and of the rounds' ratios.
//
// With --server the same reads run on a PostgreSQL server, over the fleet loaded into a server
// database (serverfleet.h: the PG* variables, $HARVENLODE_BENCH_PGDATABASE), the bare statement
// prepared once through libpq on a session of its own; the times are then wall times, the
// server's work being no part of this program's CPU time. Without PGHOST that mode measures
// nothing and ends with 77 (a skipped test).

#include "benchmain.h"
#include "serverfleet.h"

#include "core/clock.h"
#include "core/database.h"
#include "reportfilters/filterdialogs.h"
#include "reports/reportprocedure.h"
#include "workorders/crewfilter.h"
#include "workorders/workorderlists.h"

#include <QGuiApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kSkipped = 77;
const char *const kServerSwitch = "--server";

// The fleet's day; the dialogs' range is the year before it.
const QDateTime kNow(QDate(2026, 12, 1), QTime(12, 0));
const QDate kFrom(2025, 12, 1);
const QDate kTo(2026, 12, 1);
// A unit of every fleet's size, and its type.
const QString kUnit = QStringLiteral("U00042");
const QString kType = QStringLiteral("Type 7");

int gCrews = 0;
bool gOnServer = false;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The time a read took: CPU time on the fleet's files (what a shared machine's load disturbs
// least), wall time on a server, whose work is not this program's.
template <typename Read> double msOf(Read read)
{
    Stopwatch clock;
    clock.start();
    read();
    return gOnServer ? clock.wallMs() : clock.cpuMs();
}

// The bare side of a read: its statement prepared once on a connection of its own (through
// SQLite on the fleet's files, through libpq on the server), each run with its values bound as
// texts; gives the number of rows.
std::function<int()> bareRead(const ReportStatement &bare)
{
    const QList<QByteArray> binds = bareBinds(bare.binds);
    if (gOnServer) {
        auto statement =
            std::make_shared<BareServerStatement>(numberedParameters(bare.sql).constData());
        return [statement, binds] {
            return statement->run(binds);
        };
    }
    auto statement = std::make_shared<BareStatement>(bare.sql.toUtf8().constData());
    return [statement, binds] {
        return statement->run(binds);
    };
}

// Runs the program's read and the bare statement one after the other in each round.
void runBoth(benchmark::State &state,
             const std::function<int()> &program,
             const ReportStatement &bare)
{
    const std::function<int()> bareSide = bareRead(bare);
    std::vector<double> programMs, bareMs, ratios;
    int rows = 0, bareRows = 0;
    for (auto _ : state) {
        programMs.push_back(msOf([&] { rows = program(); }));
        bareMs.push_back(msOf([&] { bareRows = bareSide(); }));
        ratios.push_back(programMs.back() / std::max(bareMs.back(), 1e-6));
    }
    if (rows != bareRows)
        state.SkipWithError("the program and the bare statement read other rows");
    state.counters["program_ms"] = median(programMs);
    state.counters["bare_ms"] = median(bareMs);
    state.counters["ratio"] = median(ratios);
    state.counters["rows"] = rows;
}

// A report dialog's read: its rows packed, as the report reads them, against the same statement
// bare (a short list is written one mark a value).
void runDialog(benchmark::State &state, const std::function<void()> &dialog)
{
    const ReportRequest request = captureReportRequest(dialog);
    if (!request.statement) {
        state.SkipWithError("the dialog handed no statement");
        return;
    }
    const ReportStatement read = request.statement.value();
    runBoth(
        state,
        [&read] {
            const auto rows = Sql::selectPacked(gcnMain.db(), read.sql, read.binds);
            return rows ? int(rows.value().count()) : -1;
        },
        read);
}

void BM_ServiceHistory_OneUnit(benchmark::State &state)
{
    runDialog(state, [] { viewServiceHistory({false, false, kUnit, {}, kFrom, kTo}); });
}
BENCHMARK(BM_ServiceHistory_OneUnit)->Unit(benchmark::kMillisecond);

void BM_WorkOrderHistory_OneUnit(benchmark::State &state)
{
    runDialog(state, [] { viewWorkOrderHistory({false, kUnit, {}}); });
}
BENCHMARK(BM_WorkOrderHistory_OneUnit)->Unit(benchmark::kMillisecond);

// Typed work orders: one, ten spread over the history, a range of 101.
const char *const kTypedWorkOrders[] = {
    "1234", "1000,3000,5000,7000,9000,11000,13000,15000,17000,19000", "5000-5100"};

void BM_WorkOrderHistory_Typed(benchmark::State &state)
{
    const QString typed = QLatin1String(kTypedWorkOrders[state.range(0)]);
    state.SetLabel(typed.left(20).toStdString());
    runDialog(state, [&typed] { viewWorkOrderHistory({false, {}, typed}); });
}
BENCHMARK(BM_WorkOrderHistory_Typed)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_EquipmentList_OneType(benchmark::State &state)
{
    runDialog(state, [] { viewEquipmentList({ListVersion::V3, kType, {}, {}, false, false}); });
}
BENCHMARK(BM_EquipmentList_OneType)->Unit(benchmark::kMillisecond);

// The print list of the month before the fleet's day for `count` crew numbers typed, every
// `step`th from 1 (past the fleet's crews when more are typed than it has; all of the fleet's for
// a count of 0), against the same statement with the crews one mark each.
void BM_PrintList_Crews(benchmark::State &state)
{
    const int count = state.range(0) == 0 ? gCrews : int(state.range(0));
    const int step = int(state.range(1));
    state.SetLabel((state.range(0) == 0 ? std::string("all ") : std::to_string(count) + " ") +
                   (step == 1 ? "crews in a row" : "crews apart"));
    QStringList typed;
    QVariantList numbers;
    for (int n = 0; n < count; ++n) {
        typed << QString::number(1 + n * step);
        numbers << qlonglong(1 + n * step);
    }
    const QDate from(2026, 11, 1);
    QString field;
    const FilterExpression filter =
        BuildFilterExpression({typed.join(QLatin1Char(',')), {}, from, kNow.date()}, field, true);
    FilterExpression bare;
    bare.sql = QStringLiteral("(tblCrew.CrewNumber IN (%1)) And (NextScheduledDate >= ? and "
                              "NextScheduledDate <= ?)")
                   .arg(Sql::placeholders(count));
    bare.binds = numbers;
    bare.binds << from.toString(Qt::ISODate) << kNow.date().toString(Qt::ISODate);
    const WorkOrderLists::Statement statement = WorkOrderLists::printListStatement(bare);
    runBoth(state,
            [&filter] {
                const auto rows = WorkOrderLists::printList(filter);
                return rows ? int(rows.value().count()) : -1;
            },
            {statement.sql, statement.binds});
}
BENCHMARK(BM_PrintList_Crews)
    ->Args({1, 1})
    ->Args({10, 2})
    ->Args({101, 2})
    ->Args({0, 1})
    ->Args({0, 2})
    ->ArgNames({"crews", "step"})
    ->Unit(benchmark::kMillisecond);

// Takes --server out of the arguments; whether it was there.
bool takeServerSwitch(int &argc, char **argv)
{
    const auto end = std::remove_if(
        argv + 1, argv + argc, [](const char *a) { return std::strcmp(a, kServerSwitch) == 0; });
    const bool found = end != argv + argc;
    argc = int(end - argv);
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    gOnServer = takeServerSwitch(argc, argv);
    if (gOnServer && qEnvironmentVariableIsEmpty("PGHOST")) {
        std::fprintf(stderr,
                     "bench_listreads: PGHOST is not set, no PostgreSQL server to measure\n");
        return kSkipped;
    }
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv, [](const FleetSize &size) {
        gCrews = size.crews;
        if (const QString failed = installReportLayouts(); !failed.isEmpty())
            qFatal("%s", qPrintable(failed));
        Clock::set([] { return kNow; });
        if (gOnServer)
            prepareServerDatabase();
        else
            openBenchConnections();
    });
}
