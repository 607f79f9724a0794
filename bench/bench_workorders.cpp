// The work-order screen's print list and the generation of work orders over the fleet, each
// against the bare statements it runs, prepared once through SQLite itself on the same file.

#include "benchmain.h"
#include "onerowsave.h"
#include "workorderfixture.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/options.h"
#include "core/transaction.h"
#include "kit/datagrid.h"
#include "workorders/frmworkorder.h"
#include "workorders/generation.h"
#include "workorders/recording.h"
#include "workorders/workorderlists.h"

#include <QApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "core/paths.h"

namespace {

// The fleet's day; the range is the month before it.
const QDateTime kNow(QDate(2026, 12, 1), QTime(12, 0));
const QDate kFrom(2026, 11, 1);
const QDate kTo(2026, 12, 1);

FilterExpression monthFilter(bool assignCrew)
{
    QString field;
    return BuildFilterExpression({{}, {}, kFrom, kTo}, field, assignCrew);
}

QList<QByteArray> texts(const QVariantList &values)
{
    QList<QByteArray> out;
    for (const QVariant &v : values)
        out << Sql::toSqlValue(v).toString().toUtf8();
    return out;
}

void BM_RefreshPrintWo(benchmark::State &state)
{
    openBenchConnections();
    storeWorkOrderOptions({kFrom, kTo, {}, {}, false});
    frmWorkorder window;
    for (auto _ : state)
        window.RefreshPrintWo();
    state.counters["rows"] =
        double(WorkOrderLists::printList(monthFilter(true)).valueOr({}).count());
}
BENCHMARK(BM_RefreshPrintWo)->Unit(benchmark::kMillisecond);

void BM_PrintList_Bare(benchmark::State &state)
{
    const WorkOrderLists::Statement s = WorkOrderLists::printListStatement(monthFilter(true));
    BareStatement bare(s.sql.toUtf8().constData());
    const QList<QByteArray> binds = texts(s.binds);
    for (auto _ : state)
        benchmark::DoNotOptimize(bare.run(binds));
}
BENCHMARK(BM_PrintList_Bare)->Unit(benchmark::kMillisecond);

// A list of 5,000 due services filled (read and bound), and the same fill with the lateness
// colours (red from 10 days late, yellow from 3).
void BM_ServiceList5000(benchmark::State &state)
{
    openBenchConnections();
    const QString sql =
        QStringLiteral("SELECT ServiceUsedID, JobNo AS \"Service No\", Name AS \"Service Name\", "
                       "NextScheduledDate AS \"Next Service Date\" FROM tblServiceUsed "
                       "WHERE NextScheduledDate IS NOT NULL ORDER BY ServiceUsedID LIMIT 5000");
    DataGrid grid;
    const bool coloured = state.range(0) != 0;
    for (auto _ : state) {
        grid.bind(Sql::select(gcnMain.db(), sql).valueOr({}));
        if (coloured)
            frmWorkorder::ColourLateLines(&grid, {10, 3, {}}, kNow.date());
    }
    state.counters["rows"] = double(grid.rowCount());
}
BENCHMARK(BM_ServiceList5000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Up to 500 units with services due in the month that are on no work order.
QList<qint64> dueUnits()
{
    return dueUnitsOnNoWorkOrder(kFrom, kTo, 500);
}

void BM_Generate500Units(benchmark::State &state)
{
    openBenchConnections();
    const QList<qint64> units = dueUnits();
    const FilterExpression filter = monthFilter(false);
    const qint64 before = lastWorkOrder();
    qsizetype made = 0;
    for (auto _ : state) {
        const auto r = WorkOrderGeneration::generateWorkorders(units, filter);
        if (!r) {
            state.SkipWithError(r.error().description.toUtf8().constData());
            break;
        }
        made = r.value().created.size();
        state.PauseTiming();
        removeWorkOrdersAfter(before);
        state.ResumeTiming();
    }
    state.counters["units"] = double(units.size());
    state.counters["workorders"] = double(made);
}
BENCHMARK(BM_Generate500Units)->Unit(benchmark::kMillisecond);

// The same generation through SQLite itself, in one transaction on a connection of its own: the
// due services of all the units read as the program reads them, in one statement, then each work
// order, line and line's part lines written by a statement of its own (the rows the program
// writes, numbered in the units' key order).
const QString kBareNewWorkOrder =
    QStringLiteral("INSERT INTO tblWorkorder (EquipmentID, Printed, WoDate) VALUES (?, 0, ?)");
const QString kBareNewLine = QStringLiteral(
    "INSERT INTO tblWoServiceUsed (WorkOrderNo, ServiceUsedID, ServiceID, EquipmentID, "
    "LastDateScheduled, "
    "LastDatePerformed, NextScheduledDate, Name, CrewID, CostCenterID, SeparateWo, LaborEstimate, "
    "CostEstimate, Note, Period, JobNo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString kBarePartLines = QStringLiteral(
    "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityRequired, QuantityUsed, Price, "
    "SupplierID) "
    "SELECT ?, PartID, QuantityRequired, QuantityRequired, Price, COALESCE(SupplierID, 0) "
    "FROM tblServiceUsedPart WHERE PartID IS NOT NULL AND ServiceUsedID = ?");

class BareGeneration
{
public:
    BareGeneration(const FilterExpression &filter, qsizetype units)
        : m_filter(texts(filter.binds))
    {
        sqlite3_open(DataRoot::mainDbPath().toUtf8().constData(), &m_db);
        sqlite3_busy_timeout(m_db, 5000);
        const QString attach =
            QStringLiteral("ATTACH DATABASE '%1' AS indicator").arg(DataRoot::indicatorDbPath());
        sqlite3_exec(m_db, attach.toUtf8().constData(), nullptr, nullptr, nullptr);
        const QStringList sql{WorkOrderGeneration::dueServicesStatement(filter, units),
                              kBareNewWorkOrder,
                              kBareNewLine,
                              kBarePartLines};
        for (int i = 0; i < 4; ++i)
            m_stmt[i] = barePrepare(m_db, sql.at(i));
    }
    ~BareGeneration()
    {
        for (sqlite3_stmt *s : m_stmt)
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }

    void run(const QList<qint64> &units)
    {
        sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        const QByteArray today = kNow.date().toString(Qt::ISODate).toUtf8();
        sqlite3_stmt *due = m_stmt[0];
        int i = 1;
        for (const QByteArray &t : m_filter)
            sqlite3_bind_text(due, i++, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        for (const qint64 unit : units)
            sqlite3_bind_int64(due, i++, unit);
        bool first = true;
        qint64 unit = 0;
        bool separate = false;
        qint64 crew = -1;
        qint64 workOrder = 0;
        while (sqlite3_step(due) == SQLITE_ROW) {
            const qint64 u = sqlite3_column_int64(due, 2);
            const bool sep =
                QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(due, 9))) == "1";
            const qint64 c =
                sqlite3_column_type(due, 7) == SQLITE_NULL ? -2 : sqlite3_column_int64(due, 7);
            if (first || u != unit || sep || separate || c != crew) {
                sqlite3_bind_int64(m_stmt[1], 1, u);
                sqlite3_bind_text(
                    m_stmt[1], 2, today.constData(), int(today.size()), SQLITE_TRANSIENT);
                sqlite3_step(m_stmt[1]);
                sqlite3_reset(m_stmt[1]);
                workOrder = sqlite3_last_insert_rowid(m_db);
            }
            first = false;
            unit = u;
            separate = sep;
            crew = c;
            sqlite3_bind_int64(m_stmt[2], 1, workOrder);
            for (int col = 0; col < 15; ++col)
                sqlite3_bind_value(m_stmt[2], col + 2, sqlite3_column_value(due, col));
            sqlite3_step(m_stmt[2]);
            sqlite3_reset(m_stmt[2]);
            sqlite3_bind_int64(m_stmt[3], 1, sqlite3_last_insert_rowid(m_db));
            sqlite3_bind_value(m_stmt[3], 2, sqlite3_column_value(due, 0));
            sqlite3_step(m_stmt[3]);
            sqlite3_reset(m_stmt[3]);
        }
        sqlite3_reset(due);
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    QList<QByteArray> m_filter;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt[4] = {};
};

void BM_Generate500Units_Bare(benchmark::State &state)
{
    openBenchConnections();
    const QList<qint64> units = dueUnits();
    const qint64 before = lastWorkOrder();
    BareGeneration bare(monthFilter(false), units.size());
    for (auto _ : state) {
        bare.run(units);
        state.PauseTiming();
        removeWorkOrdersAfter(before);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Generate500Units_Bare)->Unit(benchmark::kMillisecond);

// Open work orders up to 2,000 (fewer on a shrunk fleet, in the same proportion), each added one
// with five lines, two of them 30 days late (outside the measured time, in one transaction: one
// commit per row would take most of a smoke run); returns the last number before them.
qint64 openWorkOrders2000()
{
    const qint64 before = lastWorkOrder();
    const qint64 open =
        Sql::selectValue(gcnMain.db(), QStringLiteral("SELECT count(*) FROM tblWorkorder"))
            .valueOr({})
            .toLongLong();
    const qint64 wanted = qMax(1, int(2000 * fleetScaleFromEnvironment()));
    TransactionScope scope;
    mustRun(scope.started());
    for (qint64 n = open; n < wanted; ++n) {
        const auto wo = Sql::insert(
            gcnMain.db(),
            QStringLiteral("INSERT INTO tblWorkorder (EquipmentID, Printed) VALUES (?, 0)"),
            {n % 5000 + 1});
        for (int l = 0; l < 5; ++l)
            mustRun(
                Sql::execute(gcnMain.db(),
                             QStringLiteral("INSERT INTO tblWoServiceUsed (WorkOrderNo, "
                                            "EquipmentID, Name, Period, NextScheduledDate) "
                                            "VALUES (?, ?, 'Bench', 'M', ?)"),
                             {wo.valueOr(0), n % 5000 + 1, kNow.date().addDays(l < 2 ? -30 : 10)}));
    }
    mustRun(scope.commit());
    return before;
}

// The record tab's work-order list of 2,000 open work orders with their lateness (red 10,
// yellow 5): the screen's fill (Arg 1) against the bare list statement and one grouped
// lateness statement (Arg 0).
void BM_RecordWorkOrders2000(benchmark::State &state)
{
    openBenchConnections();
    const qint64 before = openWorkOrders2000();
    SetOption(QLatin1String(OptionKey::ServiceLateRed), QStringLiteral("10"), false);
    SetOption(QLatin1String(OptionKey::ServiceLateYellow), QStringLiteral("5"), false);
    if (state.range(0) == 0) {
        for (auto _ : state) {
            benchmark::DoNotOptimize(WorkOrderRecording::workOrders().valueOr({}).count());
            benchmark::DoNotOptimize(
                WorkOrderRecording::lateWorkOrders(5, kNow.date()).valueOr({}).size());
        }
    } else {
        frmWorkorder screen;
        for (auto _ : state)
            screen.RefreshRecordWorkorder();
    }
    removeWorkOrdersAfter(before);
}
BENCHMARK(BM_RecordWorkOrders2000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A price typed into one part line saved as the screens save it: the program's one-row save
// (Arg 1) against the same update without its bound to one row (Arg 0).
void BM_PartLinePriceSave(benchmark::State &state)
{
    openBenchConnections();
    savePartLinePrices(state, state.range(0) == 1);
}
BENCHMARK(BM_PartLinePriceSave)
    ->Arg(0)
    ->Arg(1)
    ->Teardown(restoreBenchFleet)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Clock::set([] { return kNow; });
    return runBenchmarks(argc, argv, [](const FleetSize &) {});
}
