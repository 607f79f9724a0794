// The report engine over the fleet: the equipment list of every unit and the print of 500 work
// orders, each against its bare statement prepared once through SQLite itself on the same file.

#include "benchmain.h"

#include "core/database.h"
#include "reports/pagemodel.h"
#include "reports/reportengine.h"
#include "reports/reportpainter.h"
#include "reports/reportprocedures.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace ReportPreview;

int gWorkOrders = 0;

ReportStatement equipmentList()
{
    return EquipmentListRequest(ReportFilter()).statement.value();
}

// The first 500 work orders of the fleet (fewer on a small fleet).
ReportStatement workOrders()
{
    const auto numbers = Sql::select(gcnMain.db(), QStringLiteral("SELECT WorkorderNo FROM tblWorkorder "
                                                                   "ORDER BY WorkorderNo LIMIT 500"));
    QList<qint64> list;
    for (int r = 0; numbers && r < numbers.value().count(); ++r)
        list << numbers.value().valueAt(r, QStringLiteral("WorkorderNo")).toLongLong();
    gWorkOrders = int(list.size());
    return WorkorderPrintStatement(list);
}

QList<QByteArray> bindsOf(const ReportStatement &statement)
{
    QList<QByteArray> binds;
    for (const QVariant &v : statement.binds)
        binds << v.toString().toUtf8();
    return binds;
}

std::shared_ptr<Report> filled(const char *layout, const ReportStatement &statement)
{
    auto report = gcrxApp().openReport(QStringLiteral(":/reports/") + QLatin1String(layout));
    auto rows = Sql::select(gcnMain.db(), statement.sql, statement.binds);
    if (!report || !rows)
        return nullptr;
    report.value()->setData(std::move(rows.value()));
    return report.value();
}

enum class Stage { FirstPage, AllPages, Pdf };

void runReport(benchmark::State &state, const char *layout, const ReportStatement &statement, Stage stage)
{
    openBenchConnections();
    QTemporaryDir dir;
    int pages = 0, rows = 0;
    for (auto _ : state) {
        auto report = filled(layout, statement);
        if (!report) {
            state.SkipWithError("the report could not be filled");
            return;
        }
        const PageModel model = layOutReport(*report, stage == Stage::FirstPage ? 1 : 0);
        if (stage == Stage::Pdf && !writeReportPdf(model, dir.filePath(QStringLiteral("report.pdf"))).ok()) {
            state.SkipWithError("the PDF could not be written");
            return;
        }
        pages = model.pageCount();
        rows = report->data().count();
    }
    state.counters["rows"] = rows;
    state.counters["pages"] = pages;
}

void runBare(benchmark::State &state, const ReportStatement &statement)
{
    BareStatement s(statement.sql.toUtf8().constData());
    const QList<QByteArray> binds = bindsOf(statement);
    int rows = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rows = s.run(binds));
    state.counters["rows"] = rows;
}

void BM_EquipmentList_Bare(benchmark::State &state) { runBare(state, equipmentList()); }
BENCHMARK(BM_EquipmentList_Bare)->Unit(benchmark::kMillisecond);

// The rows materialised alone, to tell the database layer's share from the engine's.
void BM_EquipmentList_Rows(benchmark::State &state)
{
    openBenchConnections();
    const ReportStatement statement = equipmentList();
    for (auto _ : state)
        benchmark::DoNotOptimize(Sql::select(gcnMain.db(), statement.sql, statement.binds).ok());
}
BENCHMARK(BM_EquipmentList_Rows)->Unit(benchmark::kMillisecond);

void BM_EquipmentList_FirstPage(benchmark::State &state)
{
    runReport(state, "rptEquipmentList.rpt", equipmentList(), Stage::FirstPage);
}
BENCHMARK(BM_EquipmentList_FirstPage)->Unit(benchmark::kMillisecond);

void BM_EquipmentList_AllPages(benchmark::State &state)
{
    runReport(state, "rptEquipmentList.rpt", equipmentList(), Stage::AllPages);
}
BENCHMARK(BM_EquipmentList_AllPages)->Unit(benchmark::kMillisecond);

void BM_EquipmentList_Pdf(benchmark::State &state)
{
    runReport(state, "rptEquipmentList.rpt", equipmentList(), Stage::Pdf);
}
BENCHMARK(BM_EquipmentList_Pdf)->Unit(benchmark::kMillisecond);

void BM_WorkOrders_Bare(benchmark::State &state)
{
    runBare(state, workOrders());
    state.counters["workOrders"] = gWorkOrders;
}
BENCHMARK(BM_WorkOrders_Bare)->Unit(benchmark::kMillisecond);

void BM_WorkOrders_FirstPage(benchmark::State &state)
{
    runReport(state, "rptWorkorder.rpt", workOrders(), Stage::FirstPage);
}
BENCHMARK(BM_WorkOrders_FirstPage)->Unit(benchmark::kMillisecond);

void BM_WorkOrders_AllPages(benchmark::State &state)
{
    runReport(state, "rptWorkorder.rpt", workOrders(), Stage::AllPages);
}
BENCHMARK(BM_WorkOrders_AllPages)->Unit(benchmark::kMillisecond);

void BM_WorkOrders_Pdf(benchmark::State &state)
{
    runReport(state, "rptWorkorder.rpt", workOrders(), Stage::Pdf);
}
BENCHMARK(BM_WorkOrders_Pdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the layout pass
    return runBenchmarks(argc, argv, [](const FleetSize &) {});
}
