// The inspection roll-forward over the fleet, where every unit's date lies in the window's range:
// the rows read against the bare statement, the window opened with its grid, and Save of a new
// date for every unit against the same updates run bare in one transaction.

#include "benchmain.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/options.h"
#include "core/paths.h"
#include "kit/datagrid.h"
#include "reportfilters/frmdaterollforward.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// Times the inspection roll-forward in four ways: a raw prepared SELECT over the range against
// loadRollForwardRows, the frmDateRollForward window shown and its grid counted, and
// saveRollForward against a hand-run UPDATE loop. Every case opens the bench connections first.
// The two save cases read the fleet's dates and RowVersions once and write the same dates back on
// each iteration. After each successful pass they bump their copy of every version, so the next
// pass still matches. main pins Clock to kNow, the same instant the explicit ranges are built
// from.
const QDateTime kNow(QDate(2026, 12, 1), QTime(12, 0));
const RollForwardKind &kind()
{
    return rollForwardKind(RollDate::Inspection);
}
QDate fromDate()
{
    // One year before kNow, so the range runs from 2025-12-01 to 2026-12-01, both ends inclusive.
    return kNow.date().addYears(-1);
}

void BM_RollForwardRows_Bare(benchmark::State &state)
{
    BareStatement s("SELECT EquipmentID, UnitNo, EquipmentName, InspectionDate, 'Add one year' "
                    "FROM tblEquipment "
                    "WHERE InspectionDate >= ? AND InspectionDate <= ?");
    // ISO text bounds, bound in order to the two placeholders; the WHERE clause compares them
    // against InspectionDate.
    const QList<QByteArray> range{fromDate().toString(Qt::ISODate).toUtf8(),
                                  kNow.date().toString(Qt::ISODate).toUtf8()};
    int rows = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rows = s.run(range));
    state.counters["rows"] = rows;
}
BENCHMARK(BM_RollForwardRows_Bare)->Unit(benchmark::kMillisecond);

void BM_RollForwardRows(benchmark::State &state)
{
    openBenchConnections();
    int rows = 0;
    for (auto _ : state) {
        auto loaded = loadRollForwardRows(kind(), fromDate(), kNow.date());
        if (!loaded) {
            state.SkipWithError("the rows could not be read");
            return;
        }
        rows = loaded.value().count();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_RollForwardRows)->Unit(benchmark::kMillisecond);

// The window opened on its default range: rows read, the grid bound and shown.
void BM_RollForwardWindow(benchmark::State &state)
{
    openBenchConnections();
    // Clearing both stored range options makes the window start from its default range instead of
    // one left by an earlier run.
    SetOption(QLatin1String(kind().fromKey), QString(), true);
    SetOption(QLatin1String(kind().toKey), QString(), true);
    int rows = 0;
    for (auto _ : state) {
        frmDateRollForward window(RollDate::Inspection);
        window.show();
        // Pending show events are processed here so the grid is bound before its rows are counted.
        QApplication::processEvents();
        rows = window.grid()->rowCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_RollForwardWindow)->Unit(benchmark::kMillisecond);

// The fleet's own dates written back, so that every run (and every later benchmark) finds the
// same fleet.
QList<NewDate> everyUnitsDate()
{
    QList<NewDate> dates;
    auto loaded = loadRollForwardRows(kind(), fromDate(), kNow.date());
    if (!loaded)
        return dates;
    const PackedRows &rows = loaded.value();
    const int key = rows.columnIndex(QStringLiteral("EquipmentID"));
    // The date column is found by the kind's caption, not by a fixed column name.
    const int date = rows.columnIndex(QLatin1String(kind().oldCaption));
    const int version = rows.columnIndex(QStringLiteral("RowVersion"));
    // If the read fails, an empty list is returned, and the save cases then time saving nothing.
    for (int r = 0; r < rows.count(); ++r)
        dates << NewDate{rows.value(r, key).toLongLong(),
                         QDate::fromString(rows.value(r, date).toString(), Qt::ISODate),
                         rows.value(r, version).toLongLong()};
    return dates;
}

// Each save counts every unit's version up: the next save is made over the versions it left.
void countSaved(QList<NewDate> &dates)
{
    for (NewDate &d : dates)
        ++d.rowVersion;
}

void BM_RollForwardSave(benchmark::State &state)
{
    openBenchConnections();
    QList<NewDate> dates = everyUnitsDate();
    for (auto _ : state) {
        const auto saved = saveRollForward(kind(), dates);
        // A non-empty result from saveRollForward counts as a failed save, just like an error
        // result.
        if (!saved || !saved.value().isEmpty()) {
            state.SkipWithError("the dates could not be saved");
            return;
        }
        // Versions are bumped only after a successful save, matching the RowVersion + 1 the update
        // applies.
        countSaved(dates);
    }
    state.counters["units"] = int(dates.size());
}
BENCHMARK(BM_RollForwardSave)->Teardown(restoreBenchFleet)->Unit(benchmark::kMillisecond);

void BM_RollForwardSave_Bare(benchmark::State &state)
{
    openBenchConnections();
    QList<NewDate> dates = everyUnitsDate();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(
        DataRoot::mainDbPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // With a 5000 ms busy timeout, this connection waits for the lock held by the bench
    // connections instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt *update =
        barePrepare(db,
                    QStringLiteral("UPDATE tblEquipment SET InspectionDate = ?, RowVersion = "
                                   "RowVersion + 1 WHERE EquipmentID = ? AND RowVersion = ?"));
    for (auto _ : state) {
        // BEGIN IMMEDIATE takes the write lock up front, and every unit's update then runs inside
        // this one transaction.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const NewDate &d : dates) {
            const QByteArray text = d.date.toString(Qt::ISODate).toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, because the buffer ends with this loop
            // body.
            sqlite3_bind_text(update, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(update, 2, d.equipmentId);
            sqlite3_bind_int64(update, 3, d.rowVersion);
            sqlite3_step(update);
            // Resetting lets the same statement run again for the next unit; its bindings are
            // overwritten there.
            sqlite3_reset(update);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        countSaved(dates);
    }
    sqlite3_finalize(update);
    sqlite3_close(db);
    state.counters["units"] = int(dates.size());
}
BENCHMARK(BM_RollForwardSave_Bare)->Teardown(restoreBenchFleet)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is used unless one is already set, so the windows need no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Clock::set([] { return kNow; });
    return runBenchmarks(argc, argv, [](const FleetSize &) {});
}
