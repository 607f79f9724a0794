// The program on a PostgreSQL server, over the fleet loaded into a server database: the
// foundation look-ups, the next due date and the work-order screen's print list against the same
// statements prepared once through libpq itself, four programs saving at once, the start-up
// copy of the server's rows, and a restore's load of them.
//
// The server is the one the PG* variables reach (PGHOST, PGPORT, PGUSER; a password from
// ~/.pgpass); the database is $HARVENLODE_BENCH_PGDATABASE, else harvenlode_bench, made when
// missing and loaded with the fleet's rows unless it holds them already. Without PGHOST the
// program measures nothing and ends with 77 (a skipped test).

#include "benchmain.h"
#include "employeesave.h"
#include "onerowsave.h"
#include "serverfleet.h"
#include "startupwindow.h"

#include "admin/maintenance.h"
#include "admin/serverbackup.h"
#include "core/allocator.h"
#include "core/database.h"
#include "core/dbsettings.h"
#include "core/errorhandler.h"
#include "core/paths.h"
#include "core/privateconnection.h"
#include "core/prompter.h"
#include "core/readonlyquery.h"
#include "core/schema/schema.h"
#include "core/serverroles.h"
#include "core/tableaccess.h"
#include "masterdata/employeerecords.h"
#include "schedules/nextscheduleddate.h"
#include "workorders/frmworkorder.h"
#include "workorders/workorderlists.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <iostream>
#include <libpq-fe.h>
#include <string>

namespace {

constexpr int kSkipped = 77;
constexpr int kPrograms = 4;
const char *const kSaverSwitch = "--save-as";

int g_units = 1;
int g_services = 1;
int g_savesPerProgram = 1;

// Every question is answered Yes (an employee's save recomputes its crew's estimates); messages
// and error reports are counted, never shown.
int g_failures = 0;
class YesPrompter final : public Prompter
{
public:
    Answer ask(const QString &, Icon, Buttons, const QString &, Answer) override
    {
        return Answer::Yes;
    }
};

void quietSeams()
{
    installPrompter(std::make_unique<YesPrompter>());
    setErrorReportWindow([](const ErrorReport &) { ++g_failures; });
}

void BM_IsRecordUsed(benchmark::State &state)
{
    qint64 i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            IsRecordUsed("tblServiceUsed", "EquipmentID", QString::number(i++ % g_units + 1), "N"));
}
BENCHMARK(BM_IsRecordUsed)->Unit(benchmark::kMicrosecond);

void BM_IsRecordUsed_Bare(benchmark::State &state)
{
    BareServerStatement s("SELECT 1 FROM tblServiceUsed WHERE EquipmentID = $1 LIMIT 1");
    qint64 i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.run(i++ % g_units + 1));
}
BENCHMARK(BM_IsRecordUsed_Bare)->Unit(benchmark::kMicrosecond);

// A price typed into one part line saved as the screens save it: the program's one-row save
// (Arg 1) against the same update without its bound to one row (Arg 0), each a round trip.
void BM_PartLinePriceSave(benchmark::State &state)
{
    savePartLinePrices(state, state.range(0) == 1);
}
BENCHMARK(BM_PartLinePriceSave)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_GetRecordCount(benchmark::State &state)
{
    qint64 i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            GetRecordCount("tblEquipmentCount", "EquipmentID = ?", {i++ % g_units + 1}));
}
BENCHMARK(BM_GetRecordCount)->Unit(benchmark::kMicrosecond);

void BM_GetRecordCount_Bare(benchmark::State &state)
{
    BareServerStatement s(
        "SELECT count(*) AS RecCount FROM tblEquipmentCount WHERE EquipmentID = $1");
    qint64 i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.run(i++ % g_units + 1));
}
BENCHMARK(BM_GetRecordCount_Bare)->Unit(benchmark::kMicrosecond);

void BM_GetTableInfo(benchmark::State &state)
{
    qint64 i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            GetTableInfo("tblServiceUsed", "ServiceUsedID", "EquipmentID = ?", {i++ % g_units + 1})
                .count());
}
BENCHMARK(BM_GetTableInfo)->Unit(benchmark::kMicrosecond);

void BM_GetTableInfo_Bare(benchmark::State &state)
{
    BareServerStatement s(
        "SELECT * FROM tblServiceUsed WHERE EquipmentID = $1 ORDER BY ServiceUsedID");
    qint64 i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.run(i++ % g_units + 1));
}
BENCHMARK(BM_GetTableInfo_Bare)->Unit(benchmark::kMicrosecond);

void BM_GetNextScheduledDate(benchmark::State &state)
{
    g_failures = 0;
    qint64 i = 0, due = 0;
    for (auto _ : state) {
        const auto next = GetNextScheduledDate(qint32(i++ % g_services + 1));
        due += next.ok() && next.value().isValid();
    }
    state.counters["due"] = benchmark::Counter(double(due) / double(i));
    state.counters["failures"] = g_failures;
}
BENCHMARK(BM_GetNextScheduledDate)->Unit(benchmark::kMicrosecond);

void BM_ServiceRow_Bare(benchmark::State &state)
{
    BareServerStatement s("SELECT * FROM tblServiceUsed WHERE ServiceUsedID = $1");
    qint64 i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.run(i++ % g_services + 1));
}
BENCHMARK(BM_ServiceRow_Bare)->Unit(benchmark::kMicrosecond);

// The work-order screen's print list over the month before the fleet's day, no crew filter: the
// screen's refresh against its statement prepared once through libpq (its "?" numbered as the
// server's parameters; the statement has no "?" inside a quoted text).
const QDate kPrintFrom(2026, 11, 1);
const QDate kPrintTo(2026, 12, 1);

FilterExpression printMonthFilter()
{
    QString field;
    return BuildFilterExpression({{}, {}, kPrintFrom, kPrintTo}, field, true);
}

void BM_ServerRefreshPrintWo(benchmark::State &state)
{
    storeWorkOrderOptions({kPrintFrom, kPrintTo, {}, {}, false});
    frmWorkorder window;
    for (auto _ : state)
        window.RefreshPrintWo();
    state.counters["rows"] =
        double(WorkOrderLists::printList(printMonthFilter()).valueOr({}).count());
}
BENCHMARK(BM_ServerRefreshPrintWo)->Unit(benchmark::kMillisecond);

void BM_ServerPrintList_Bare(benchmark::State &state)
{
    const WorkOrderLists::Statement s = WorkOrderLists::printListStatement(printMonthFilter());
    BareServerStatement bare(numberedParameters(s.sql).constData());
    const QList<QByteArray> binds = bareBinds(s.binds);
    for (auto _ : state)
        benchmark::DoNotOptimize(bare.run(binds));
}
BENCHMARK(BM_ServerPrintList_Bare)->Unit(benchmark::kMillisecond);

// A user's stored query of many rows, as a report receives them, against the same query read
// whole through libpq on a session of its own.
const char *const kStoredIntegers = "SELECT g FROM generate_series(1, 999999) g";
const char *const kStoredTexts =
    "SELECT t AS t1, t AS t2, t AS t3, t AS t4, t AS t5, t AS t6, t AS t7, t AS t8, t AS t9, "
    "t AS t10 FROM (SELECT 'unit ' || g AS t FROM generate_series(1, 999999) g) s";

// The most memory the process has held since it was last reset (Linux), in MB.
double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

void resetPeakMemory()
{
    QFile counts(QStringLiteral("/proc/self/clear_refs"));
    if (counts.open(QIODevice::WriteOnly))
        counts.write("5");
}

// Runs `read`, which gives the number of rows it read, as each iteration; its rows and the
// most memory an iteration took above what the process held before it are the counters.
void measureRead(benchmark::State &state, const std::function<int()> &read)
{
    double peak = 0;
    int rows = 0;
    for (auto _ : state) {
        Allocator::handBackFreedMemory();
        resetPeakMemory();
        const double before = peakMegabytes();
        rows = read();
        peak = std::max(peak, peakMegabytes() - before);
    }
    state.counters["rows"] = rows;
    state.counters["peak_MB"] = peak;
}

void BM_StoredQuery(benchmark::State &state, const char *sql)
{
    measureRead(state, [&] {
        const auto read = ReadOnlyQuery(gcnMain, QString::fromUtf8(sql)).run();
        if (!read)
            state.SkipWithError(qPrintable(read.error().description));
        return read ? read.value().count() : 0;
    });
}
BENCHMARK_CAPTURE(BM_StoredQuery, integers, kStoredIntegers)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoredQuery, ten_texts, kStoredTexts)->Unit(benchmark::kMillisecond);

void BM_StoredQuery_Bare(benchmark::State &state, const char *sql)
{
    measureRead(state, [sql] {
        PGconn *conn = bareConnection();
        PGresult *r = PQexec(conn, sql);
        const int rows = readEveryValue(r);
        PQclear(r);
        PQfinish(conn);
        return rows;
    });
}
BENCHMARK_CAPTURE(BM_StoredQuery_Bare, integers, kStoredIntegers)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoredQuery_Bare, ten_texts, kStoredTexts)->Unit(benchmark::kMillisecond);

// What the saving benchmarks change (the employees' rows, the estimates of their crews' services
// and open lines) is kept before each run and written back after it, so that the server's fleet,
// loaded once and kept between programs, stays as loaded.
void runOnServer(const char *sql)
{
    if (auto r = Sql::execute(gcnMain.db(), QLatin1String(sql)); !r) {
        std::fprintf(stderr, "bench_server: %s\n", qPrintable(r.error().description));
        std::exit(2);
    }
}

void keepSavedRows(const benchmark::State &)
{
    for (const char *sql : {"DROP TABLE IF EXISTS kept_employee",
                            "DROP TABLE IF EXISTS kept_service",
                            "DROP TABLE IF EXISTS kept_line",
                            "CREATE TEMP TABLE kept_employee AS SELECT * FROM tblEmployee",
                            "CREATE TEMP TABLE kept_service AS "
                            "SELECT ServiceUsedID, CostEstimate FROM tblServiceUsed",
                            "CREATE TEMP TABLE kept_line AS "
                            "SELECT NServiceUsedID, CostEstimate FROM tblWoServiceUsed"})
        runOnServer(sql);
}

void putBackSavedRows(const benchmark::State &)
{
    for (const char *sql :
         {"BEGIN",
          "DELETE FROM tblEmployee",
          "INSERT INTO tblEmployee SELECT * FROM kept_employee",
          "UPDATE tblServiceUsed s SET CostEstimate = k.CostEstimate FROM kept_service k "
          "WHERE s.ServiceUsedID = k.ServiceUsedID "
          "AND s.CostEstimate IS DISTINCT FROM k.CostEstimate",
          "UPDATE tblWoServiceUsed l SET CostEstimate = k.CostEstimate FROM kept_line k "
          "WHERE l.NServiceUsedID = k.NServiceUsedID "
          "AND l.CostEstimate IS DISTINCT FROM k.CostEstimate",
          "COMMIT"})
        runOnServer(sql);
}

// An employee's labour cost changed and saved as the employee screen saves it: the row, the
// crew's average, the estimates of the crew's services and open work-order lines, one
// transaction. Returns the microseconds of each save; a failed save counts in `failures`.
QList<qint64> saveEmployee(const QString &number, int saves, int &failures)
{
    RecordMachine machine(RecordMachine::Variant::Form, std::make_unique<EmployeeSource>());
    machine.RefreshRecordSet(number);
    const RecordValues shown = machine.values();
    EmployeeWriter writer;
    RecordValues typed = shown;
    qint64 version = employeeVersion(number);
    QList<qint64> times;
    QElapsedTimer timer;
    // Each save's cost differs from the one shown, so that every save recomputes.
    const double shownCost = shown.value(QStringLiteral("txtLaborCost")).toDouble();
    for (int n = 1; n <= saves; ++n) {
        typed[QStringLiteral("txtLaborCost")] = QString::number(shownCost + 1 + n % 2, 'f', 2);
        timer.start();
        if (!saveAsTheScreen(writer, shown, typed, number, version++))
            ++failures;
        times << timer.nsecsElapsed() / 1000;
    }
    return times;
}

QString employeeNumber(int program)
{
    return QStringLiteral("E%1").arg(program, 4, 10, QLatin1Char('0'));
}

// One program saving alone, for comparison with four at once.
void BM_OneProgramSaving(benchmark::State &state)
{
    int failures = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(saveEmployee(employeeNumber(1), 1, failures));
    state.counters["failures"] = failures;
}
BENCHMARK(BM_OneProgramSaving)
    ->Setup(keepSavedRows)
    ->Teardown(putBackSavedRows)
    ->Unit(benchmark::kMillisecond);

// Four programs (processes of this benchmark, each with its own two connections) save their
// own employee at once, each employee of another crew as far as the fleet has crews. Time: from
// the common start to the last save; counters: saves per second of all four, the slowest and
// the mean save.
void BM_FourProgramsSaving(benchmark::State &state)
{
    qint64 slowest = 0, total = 0, saves = 0, failures = 0;
    double seconds = 0;
    for (auto _ : state) {
        QList<QProcess *> programs;
        for (int p = 1; p <= kPrograms; ++p) {
            auto *program = new QProcess;
            program->start(QCoreApplication::applicationFilePath(),
                           {QLatin1String(kSaverSwitch),
                            employeeNumber(p),
                            QString::number(g_savesPerProgram)});
            programs << program;
        }
        for (QProcess *program : programs) {
            while (!program->canReadLine() && program->waitForReadyRead(60000)) {
            }
            if (program->readLine().trimmed() != "ready")
                stopBench(QStringLiteral("a saving program did not start: %1")
                              .arg(QString::fromUtf8(program->readAllStandardError())));
        }
        QElapsedTimer timer;
        timer.start();
        for (QProcess *program : programs) {
            program->write("go\n");
            program->closeWriteChannel();
        }
        for (QProcess *program : programs) {
            program->waitForFinished(600000);
            // "<saves> <failures> <slowest us> <sum us>"
            const QList<QByteArray> report = program->readAllStandardOutput().trimmed().split(' ');
            if (report.size() != 4)
                stopBench(QStringLiteral("a saving program ended without its report"));
            saves += report[0].toLongLong();
            failures += report[1].toLongLong();
            slowest = std::max(slowest, report[2].toLongLong());
            total += report[3].toLongLong();
        }
        const double elapsed = double(timer.nsecsElapsed()) / 1e9;
        seconds += elapsed;
        state.SetIterationTime(elapsed);
        qDeleteAll(programs);
    }
    state.counters["saves_per_s"] = double(saves) / seconds;
    state.counters["slowest_ms"] = double(slowest) / 1000;
    state.counters["mean_ms"] = saves ? double(total) / double(saves) / 1000 : 0;
    state.counters["failures"] = double(failures);
}
BENCHMARK(BM_FourProgramsSaving)
    ->Setup(keepSavedRows)
    ->Teardown(putBackSavedRows)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The start-up copy a server installation makes at every start: all of the server's rows in
// one snapshot into the two backup files.
void BM_ServerStartupCopy(benchmark::State &state)
{
    for (auto _ : state) {
        if (const auto failure =
                Maintenance::writeServerStartupCopy(gcnMain.server(),
                                                    DbFiles::startupCopyPath(DbFile::Main),
                                                    DbFiles::startupCopyPath(DbFile::Indicator)))
            state.SkipWithError(qPrintable(failure->description));
    }
}
BENCHMARK(BM_ServerStartupCopy)->Unit(benchmark::kMillisecond);

// Restore a BackUp and harvenlode-setup --move-sqlite-data load the files' rows into the server
// with ServerBackup::loadFiles: here the fleet's own files into the server database that holds
// their rows already, so that it stays as loaded (its statistics gathered again after). Without a
// key of the office's on the program's tables every table is emptied with one TRUNCATE and loaded;
// with one (a table of the office's whose key names every open line, owned by the benchmark's
// login), the key is dropped before and made again after the load, then validated.
void loadFleetFiles(benchmark::State &state)
{
    for (auto _ : state) {
        if (const auto failure =
                ServerBackup::loadFiles(DataRoot::mainDbPath(), DataRoot::indicatorDbPath()))
            state.SkipWithError(qPrintable(failure->description));
    }
}

void analyzeAfterLoad(const benchmark::State &)
{
    runMaintenance(QStringLiteral("ANALYZE"));
}

void BM_ServerRestoreLoad(benchmark::State &state)
{
    loadFleetFiles(state);
}
BENCHMARK(BM_ServerRestoreLoad)
    ->Teardown(analyzeAfterLoad)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void makeOfficeKey(const benchmark::State &)
{
    for (const char *sql :
         {"DROP TABLE IF EXISTS bench_office_note",
          "CREATE TABLE bench_office_note (NoteID bigint PRIMARY KEY, LineID bigint REFERENCES "
          "tblWoServiceUsed (NServiceUsedID) ON DELETE CASCADE, Note text)",
          "INSERT INTO bench_office_note SELECT NServiceUsedID, NServiceUsedID, 'noted' FROM "
          "tblWoServiceUsed"})
        runOnServer(sql);
}

void dropOfficeKey(const benchmark::State &state)
{
    runOnServer("DROP TABLE bench_office_note");
    analyzeAfterLoad(state);
}

void BM_ServerRestoreLoad_OfficeKey(benchmark::State &state)
{
    loadFleetFiles(state);
}
BENCHMARK(BM_ServerRestoreLoad_OfficeKey)
    ->Setup(makeOfficeKey)
    ->Teardown(dropOfficeKey)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Start-up of a server installation to the main window (as bench_startup's on SQLite): a start
// after no transaction since the last start-up copy keeps it; after one (here in another
// database of the server, which the server's change mark counts too) the copy reads every row.
// A change as the server's change mark sees it: a transaction (in another database).
void transactionElsewhere()
{
    if (const QString e = onMaintenanceDatabase(QStringLiteral("SELECT pg_current_xact_id()"), {});
        !e.isEmpty())
        stopBench(e);
}

void serverStartToMainWindow(benchmark::State &state,
                             const std::function<void()> &change,
                             bool untilCopied = false)
{
    gcnMain.close();
    gcnIndicator.close();
    if (!writeDatabaseSettings(benchServer()))
        stopBench(QStringLiteral("the server's settings could not be written"));
    StartupWindow::measureStarts(state, change, untilCopied);
    if (const Status opened = openConnections(benchServer()); !opened.ok())
        stopBench(opened.error().description);
}

void BM_ServerStartToMainWindow_Unchanged(benchmark::State &state)
{
    serverStartToMainWindow(state, {});
}
BENCHMARK(BM_ServerStartToMainWindow_Unchanged)->Unit(benchmark::kMillisecond);

void BM_ServerStartToMainWindow_Changed(benchmark::State &state)
{
    serverStartToMainWindow(state, transactionElsewhere);
}
BENCHMARK(BM_ServerStartToMainWindow_Changed)->Unit(benchmark::kMillisecond);

// The same start, timed on until the copy it makes in the background has ended.
void BM_ServerStartToMainWindow_ChangedUntilCopied(benchmark::State &state)
{
    serverStartToMainWindow(state, transactionElsewhere, true);
}
BENCHMARK(BM_ServerStartToMainWindow_ChangedUntilCopied)->Unit(benchmark::kMillisecond);

// The first start of a release after its set-up: no start-up copy of this version there, no
// schema step waiting, the change script set-up places (whose rows change nothing here).
void BM_ServerStartToMainWindow_FirstOfRelease(benchmark::State &state)
{
    serverStartToMainWindow(state, StartupWindow::installRelease);
}
BENCHMARK(BM_ServerStartToMainWindow_FirstOfRelease)->Unit(benchmark::kMillisecond);

// The same start, timed on until the copy has ended.
void BM_ServerStartToMainWindow_FirstOfReleaseUntilCopied(benchmark::State &state)
{
    serverStartToMainWindow(state, StartupWindow::installRelease, true);
}
BENCHMARK(BM_ServerStartToMainWindow_FirstOfReleaseUntilCopied)->Unit(benchmark::kMillisecond);

// Closing the program right after such a start, while its copy runs (and is broken off).
void BM_ServerCloseWhileCopying(benchmark::State &state)
{
    gcnMain.close();
    gcnIndicator.close();
    if (!writeDatabaseSettings(benchServer()))
        stopBench(QStringLiteral("the server's settings could not be written"));
    StartupWindow::measureClosesWhileCopying(state, transactionElsewhere);
    if (const Status opened = openConnections(benchServer()); !opened.ok())
        stopBench(opened.error().description);
}
BENCHMARK(BM_ServerCloseWhileCopying)->Unit(benchmark::kMillisecond);

// One of the four saving programs: connects, says "ready", waits for "go", saves, reports.
int saveAsProgram(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    quietSeams();
    if (const Status opened = openConnections(benchServer()); !opened.ok())
        stopBench(opened.error().description);
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    int failures = 0;
    const QList<qint64> times =
        saveEmployee(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), failures);
    qint64 sum = 0, slowest = 0;
    for (qint64 t : times) {
        sum += t;
        slowest = std::max(slowest, t);
    }
    std::cout << times.size() << ' ' << failures << ' ' << slowest << ' ' << sum << std::endl;
    gcnMain.close();
    gcnIndicator.close();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], kSaverSwitch) == 0)
        return saveAsProgram(argc, argv);
    if (qEnvironmentVariableIsEmpty("PGHOST")) {
        std::fprintf(stderr, "bench_server: PGHOST is not set, no PostgreSQL server to measure\n");
        return kSkipped;
    }
    // The start-up benchmarks show the main window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv, [](const FleetSize &fleet) {
        g_units = fleet.units;
        g_services = fleet.attachedServices;
        g_savesPerProgram = std::max(3, fleet.employees / 8);
        quietSeams();
        gcnMain.close();
        gcnIndicator.close();
        prepareServerDatabase();
    });
}
