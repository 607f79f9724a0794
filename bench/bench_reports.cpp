// The report engine over the fleet: the equipment list of every unit and the print of 500 work
// orders, each against its bare statement prepared once through SQLite itself on the same file;
// then every report procedure of the catalogue through its own entry (layout, rows, first page)
// against the statement it ran; and the preview window itself: from the rows to its first page
// on the screen, with the memory the program holds while it is open and after it closed.

#include "benchmain.h"

#include "core/allocator.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/paths.h"
#include "reports/frmreportpreview.h"
#include "reports/pagemodel.h"
#include "reports/reportengine.h"
#include "reports/reportpainter.h"
#include "reports/reportprocedures.h"
#include "reports/reportviewer.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QGlyphRun>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <sqlite3.h>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace ReportPreview;

int gWorkOrders = 0;

// When the layouts were put into the data root. The report engine reads a layout file changed
// within the last second again at every report (ReportEngine::openReport); the program's layouts
// are installed long before a report is opened, so the report procedures are measured once
// theirs are older than that.
qint64 gLayoutsInstalled = 0;
void waitForSettledLayouts()
{
    const qint64 left = gLayoutsInstalled + 1100 - QDateTime::currentMSecsSinceEpoch();
    if (left > 0)
        QThread::msleep(left);
}

ReportStatement equipmentList()
{
    return equipmentListRequest(ReportFilter()).statement.value();
}

// The first 500 work orders of the fleet (fewer on a small fleet). They are read before the
// benchmark's own opening of the connections, so a benchmark run alone opens them here.
ReportStatement workOrders()
{
    openBenchConnections();
    const RowSet numbers =
        mustRun(Sql::select(gcnMain.db(),
                            QStringLiteral("SELECT WorkorderNo FROM tblWorkorder "
                                           "ORDER BY WorkorderNo LIMIT 500")));
    QList<qint64> list;
    for (int r = 0; r < numbers.count(); ++r)
        list << numbers.valueAt(r, QStringLiteral("WorkorderNo")).toLongLong();
    gWorkOrders = int(list.size());
    return workorderPrintStatement(list);
}

std::shared_ptr<Report> filled(const char *layout, const ReportStatement &statement)
{
    auto report = gcrxApp().openReport(QStringLiteral(":/reports/") + QLatin1String(layout));
    auto rows = Sql::selectPacked(gcnMain.db(), statement.sql, statement.binds);
    if (!report || !rows)
        return nullptr;
    report.value()->setRows(std::move(rows.value()));
    return report.value();
}

enum class Stage { FirstPage, AllPages, Pdf };

void runReport(benchmark::State &state,
               const char *layout,
               const ReportStatement &statement,
               Stage stage)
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
        if (stage == Stage::Pdf &&
            !writeReportPdf(model, dir.filePath(QStringLiteral("report.pdf"))).ok()) {
            state.SkipWithError("the PDF could not be written");
            return;
        }
        pages = model.pageCount();
        rows = report->rows().count();
    }
    state.counters["rows"] = rows;
    state.counters["pages"] = pages;
}

// The pages of memory the program has touched for the first time so far (minor faults): each
// costs the kernel a page cleared and mapped, which a run that keeps its memory does not pay.
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The faults since `start`, per iteration.
benchmark::Counter faultsPerRun(long start)
{
    return benchmark::Counter(double(minorFaults() - start), benchmark::Counter::kAvgIterations);
}

void runBare(benchmark::State &state, const ReportStatement &statement)
{
    BareStatement s(statement.sql.toUtf8().constData());
    const QList<QByteArray> binds = bareBinds(statement.binds);
    int rows = 0;
    const long faults = minorFaults();
    for (auto _ : state)
        benchmark::DoNotOptimize(rows = s.run(binds));
    state.counters["rows"] = rows;
    state.counters["pageFaults"] = faultsPerRun(faults);
}

void BM_EquipmentList_Bare(benchmark::State &state)
{
    runBare(state, equipmentList());
}
BENCHMARK(BM_EquipmentList_Bare)->Unit(benchmark::kMillisecond);

// The rows alone, to tell the database layer's share from the engine's: packed as a report
// holds them, and as a RowSet (one QVariant per value) for comparison.
void runRows(benchmark::State &state, const ReportStatement &statement)
{
    openBenchConnections();
    int rows = 0;
    const long faults = minorFaults();
    for (auto _ : state) {
        auto read = Sql::selectPacked(gcnMain.db(), statement.sql, statement.binds);
        rows = read ? read.value().count() : 0;
    }
    state.counters["rows"] = rows;
    state.counters["pageFaults"] = faultsPerRun(faults);
}

void runRowSet(benchmark::State &state, const ReportStatement &statement)
{
    openBenchConnections();
    for (auto _ : state)
        benchmark::DoNotOptimize(Sql::select(gcnMain.db(), statement.sql, statement.binds).ok());
}

void BM_EquipmentList_Rows(benchmark::State &state)
{
    runRows(state, equipmentList());
}
BENCHMARK(BM_EquipmentList_Rows)->Unit(benchmark::kMillisecond);

void BM_EquipmentList_RowSet(benchmark::State &state)
{
    runRowSet(state, equipmentList());
}
BENCHMARK(BM_EquipmentList_RowSet)->Unit(benchmark::kMillisecond);

// Every posted line (200,000 on the full fleet), as the service history reads them.
ReportStatement serviceHistory()
{
    const ReportRequest request = captureReportRequest([] { ShowServiceHistory(ReportFilter()); });
    return request.statement ? request.statement.value() : ReportStatement{};
}

void BM_ServiceHistory_Bare(benchmark::State &state)
{
    runBare(state, serviceHistory());
}
BENCHMARK(BM_ServiceHistory_Bare)->Unit(benchmark::kMillisecond);

void BM_ServiceHistory_Rows(benchmark::State &state)
{
    runRows(state, serviceHistory());
}
BENCHMARK(BM_ServiceHistory_Rows)->Unit(benchmark::kMillisecond);

void BM_ServiceHistory_RowSet(benchmark::State &state)
{
    runRowSet(state, serviceHistory());
}
BENCHMARK(BM_ServiceHistory_RowSet)->Unit(benchmark::kMillisecond);

// The CPU time one read takes, in ms.
template <typename Read> double cpuMsOf(Read read)
{
    Stopwatch clock;
    clock.start();
    read();
    return clock.cpuMs();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The service history's growth from this fleet to a larger one, measured in one loop, as a
// shared machine's speed moves by a third from one run to the next and even between the
// repetitions of one: each round reads both fleets' histories, packed and bare, one right after
// the other, and keeps the round's two ratios (CPU time); the counters give their medians and
// the median times. HARVENLODE_BENCH_LARGER_FLEET names the larger fleet's working copy (the
// "-run" folder a run of its own scale made), whose main file is read and never written.
void BM_ServiceHistoryGrowth(benchmark::State &state)
{
    const QString larger = qEnvironmentVariable("HARVENLODE_BENCH_LARGER_FLEET");
    if (larger.isEmpty()) {
        state.SkipWithError("HARVENLODE_BENCH_LARGER_FLEET is not set");
        return;
    }
    const QString largerMain = larger + QStringLiteral("/Data/Harvenlode.db");
    const QString largerIndicator = larger + QStringLiteral("/Data/Harvenlode-indicator.db");
    // Never destroyed, as the program's own connections (Qt's registry goes first).
    static Connection &largerConnection =
        *new Connection(QStringLiteral("larger fleet"), DbFile::Main);
    if (!largerConnection.isOpen() && !largerConnection.open(largerMain, largerIndicator)) {
        state.SkipWithError("the larger fleet could not be opened");
        return;
    }
    openBenchConnections();
    const ReportStatement statement = serviceHistory();
    const QByteArray sql = statement.sql.toUtf8();
    BareStatement bare(sql.constData());
    BareStatement largerBare(sql.constData(), largerMain, largerIndicator);
    const auto rows = [&statement](const Connection &connection) {
        benchmark::DoNotOptimize(
            Sql::selectPacked(connection.db(), statement.sql, statement.binds).ok());
    };
    std::vector<double> rowTimes, largerRowTimes, bareTimes, largerBareTimes, rowRatios, bareRatios;
    for (auto _ : state) {
        rowTimes.push_back(cpuMsOf([&] { rows(gcnMain); }));
        largerRowTimes.push_back(cpuMsOf([&] { rows(largerConnection); }));
        bareTimes.push_back(cpuMsOf([&] { bare.run(QList<QByteArray>()); }));
        largerBareTimes.push_back(cpuMsOf([&] { largerBare.run(QList<QByteArray>()); }));
        rowRatios.push_back(largerRowTimes.back() / rowTimes.back());
        bareRatios.push_back(largerBareTimes.back() / bareTimes.back());
    }
    state.counters["rows_ms"] = median(rowTimes);
    state.counters["larger_rows_ms"] = median(largerRowTimes);
    state.counters["rows_growth"] = median(rowRatios);
    state.counters["bare_ms"] = median(bareTimes);
    state.counters["larger_bare_ms"] = median(largerBareTimes);
    state.counters["bare_growth"] = median(bareRatios);
}
BENCHMARK(BM_ServiceHistoryGrowth)->Unit(benchmark::kMillisecond)->Iterations(11);

// The lines of one unit in the year before the fleet's day, as an office filtering the service
// history to the unit at hand reads them (the connections open first: the report's columns are
// checked against the schema as the statement is made).
ReportStatement filteredServiceHistory()
{
    openBenchConnections();
    const ReportRequest request = captureReportRequest([] {
        ShowServiceHistory(
            ReportFilter()
                .between(QStringLiteral("tblWOServiceUsedHistory.CompleteDate"),
                         QDate(2025, 12, 1),
                         QDate(2026, 12, 1),
                         ReportFilter::Kind::Date)
                .in(QStringLiteral("tblEquipment.UnitNo"), {QStringLiteral("U00042")}));
    });
    if (!request.statement)
        exitOnBenchFailure(request.statement.error());
    return request.statement.value();
}

void BM_ServiceHistoryFiltered_Bare(benchmark::State &state)
{
    runBare(state, filteredServiceHistory());
}
BENCHMARK(BM_ServiceHistoryFiltered_Bare)->Unit(benchmark::kMillisecond);

void BM_ServiceHistoryFiltered_Rows(benchmark::State &state)
{
    runRows(state, filteredServiceHistory());
}
BENCHMARK(BM_ServiceHistoryFiltered_Rows)->Unit(benchmark::kMillisecond);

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

// Each text of a laid-out page shaped once, as glyphs placed from the top of its line.
QHash<QPair<int, QString>, QList<QGlyphRun>> shapedTexts(const PageModel &model,
                                                         const QList<QFont> &fonts)
{
    QHash<QPair<int, QString>, QList<QGlyphRun>> shaped;
    for (const QList<PageItem> &page : model.pages)
        for (const PageItem &item : page) {
            const QPair<int, QString> key(item.font, item.text);
            if (item.kind != PageItem::Kind::Text || shaped.contains(key))
                continue;
            QTextLayout layout(
                item.text, fonts[item.font], const_cast<QPaintDevice *>(reportMeasureDevice()));
            layout.beginLayout();
            const QTextLine line = layout.createLine();
            layout.endLayout();
            shaped.insert(key, line.glyphRuns());
        }
    return shaped;
}

// Qt's PDF writer alone, on the work orders' pages laid out before the timing: each text drawn
// with one QPainter::drawText at its place (/0), or from its glyphs shaped before the timing
// with QPainter::drawGlyphRun (/1: no shaping at all), each line and box drawn as the report's
// painter draws them. What any painting of these pages pays to Qt itself: its work per glyph
// and the compression of every page.
void BM_WorkOrders_PdfBare(benchmark::State &state)
{
    openBenchConnections();
    const auto report = filled("rptWorkorder.rpt", workOrders());
    if (!report) {
        state.SkipWithError("the report could not be filled");
        return;
    }
    const PageModel model = layOutReport(*report);
    QList<QFont> fonts;
    for (const ReportFont &font : model.fonts)
        fonts << reportQFont(font);
    const bool preShaped = state.range(0) == 1;
    const auto shaped =
        preShaped ? shapedTexts(model, fonts) : decltype(shapedTexts(model, fonts))();
    QTemporaryDir dir;
    for (auto _ : state) {
        QPdfWriter writer(dir.filePath(QStringLiteral("bare.pdf")));
        writer.setResolution(72);
        writer.setPageLayout(
            QPageLayout(model.pageLayout.pageSize(), model.pageLayout.orientation(), QMarginsF()));
        QPainter painter(&writer);
        for (int page = 0; page < model.pageCount(); ++page) {
            if (page > 0)
                writer.newPage();
            for (const PageItem &item : model.pages[page]) {
                if (item.kind != PageItem::Kind::Text) {
                    painter.setPen(QPen(Qt::black, item.lineWidth));
                    if (item.kind == PageItem::Kind::Line)
                        painter.drawLine(item.rect.topLeft(), item.rect.bottomRight());
                    else
                        painter.drawRect(item.rect);
                    continue;
                }
                painter.setPen(Qt::black);
                if (preShaped) {
                    for (const QGlyphRun &run : shaped.value({item.font, item.text}))
                        painter.drawGlyphRun(item.rect.topLeft(), run);
                } else {
                    painter.setFont(fonts[item.font]);
                    painter.drawText(item.rect.bottomLeft(), item.text);
                }
            }
        }
    }
    state.counters["pages"] = model.pageCount();
}
BENCHMARK(BM_WorkOrders_PdfBare)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// --- The designer ----------------------------------------------------------------------------

// A layout of 500 objects (ten bands of 50 texts and fields), written once.
QString bigLayout(const QTemporaryDir &dir)
{
    ReportLayout layout;
    for (int b = 0; b < 10; ++b) {
        ReportBand band{
            b == 0 ? ReportBand::Kind::ReportHeader : ReportBand::Kind::Detail, 0, 40, {}};
        if (b > 0 && b < 9)
            continue;
        for (int i = 0; i < 250; ++i) {
            ReportObject o;
            o.type = i % 2 ? ReportObject::Type::Field : ReportObject::Type::Text;
            o.name = QStringLiteral("obj%1").arg(i);
            o.text = QStringLiteral("Caption %1").arg(i);
            o.field = QStringLiteral("Column%1").arg(i % 20);
            o.x = (i % 10) * 50;
            o.y = (i / 10) % 3 * 12;
            o.width = 48;
            o.height = 11;
            band.objects << o;
        }
        layout.bands << band;
    }
    const QString path = dir.filePath(QStringLiteral("big.rpt"));
    mustRun(saveReportLayout(layout, path));
    return path;
}

void BM_Designer_Load500Objects(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = bigLayout(dir);
    int objects = 0;
    for (auto _ : state) {
        auto layout = loadReportLayout(path);
        objects = layout ? int(layout.value().bands[0].objects.size() +
                               layout.value().bands[1].objects.size())
                         : 0;
    }
    state.counters["objects"] = objects;
}
BENCHMARK(BM_Designer_Load500Objects)->Unit(benchmark::kMillisecond);

void BM_Designer_Save500Objects(benchmark::State &state)
{
    QTemporaryDir dir;
    const ReportLayout layout = loadReportLayout(bigLayout(dir)).value();
    const QString path = dir.filePath(QStringLiteral("saved.rpt"));
    for (auto _ : state)
        benchmark::DoNotOptimize(saveReportLayout(layout, path).ok());
}
BENCHMARK(BM_Designer_Save500Objects)->Unit(benchmark::kMillisecond);

// --- The catalogue ---------------------------------------------------------------------------

struct Procedure
{
    const char *name;
    std::function<bool()> run;
};

const ReportFilter kAll;

ReportFilter firstUnit()
{
    return ReportFilter().equals(QStringLiteral("tblEquipment.UnitNo"), QStringLiteral("U00001"));
}

const QList<Procedure> &procedures()
{
    static const QList<Procedure> list{
        {"EquipmentDetail",
         [] {
             return ShowEquipmentDetailReport(kAll);
         }},
        {"EquipmentCount",
         [] {
             return ShowEquipmentCountReport();
         }},
        {"EquipmentExpense",
         [] {
             return ShowEquipmentExpense(kAll);
         }},
        {"EquipmentListSiteWise",
         [] {
             return ShowEquipmentListDetailSiteWise(kAll);
         }},
        {"EquipmentListLandScape",
         [] {
             return ShowEquipmentListLandScapeDetail(kAll);
         }},
        {"EquipmentListCrewWise",
         [] {
             return ShowEquipmentListCrewWise(kAll);
         }},
        {"EquipmentListVer4",
         [] {
             return ShowEquipmentListVersion4(kAll);
         }},
        {"EquipmentListVer5",
         [] {
             return ShowEquipmentListVersion5(kAll);
         }},
        {"EquipmentListVer6",
         [] {
             return ShowEquipmentListVersion6(ReportFilter(ReportFilter::Form::Having));
         }},
        {"EquipmentServices",
         [] {
             return ShowEquipmentServices(kAll);
         }},
        {"InventoryPartUsage",
         [] {
             return ShowInventoryPartUsage(kAll);
         }},
        {"InventoryReorder",
         [] {
             return ShowInventoryReOrderReport(kAll, ReorderStock::LessWorkOrders);
         }},
        {"InventoryReport",
         [] {
             return ShowInventoryReport(kAll);
         }},
        {"ServiceHistory",
         [] {
             return ShowServiceHistory(kAll);
         }},
        {"ServiceHistoryCrewWise",
         [] {
             return ShowServiceHistoryCrewWise(kAll);
         }},
        {"ServiceHistorySiteWise",
         [] {
             return ShowServiceHistorySiteWise(kAll);
         }},
        {"ServiceHistoryTimes",
         [] {
             return ShowServiceHistoryTimes(kAll, QStringLiteral("rptServiceHistoryTimesCDate"));
         }},
        {"ServiceList",
         [] {
             return ShowServiceList();
         }},
        {"EquipmentCrewHistory",
         [] {
             return ShowEquipmentCrewHistory(kAll);
         }},
        {"InventoryPartHistorySummary",
         [] {
             return ShowInventoryPartHistorySummary(kAll);
         }},
        {"InventoryPartHistory",
         [] {
             return ShowInventoryPartHistory(kAll, QStringLiteral("rptInventoryPartHistory"));
         }},
        {"InventoryOrderUpcoming",
         [] {
             return ShowInventoryOrderForUpcommingServicesReport(kAll);
         }},
        {"EmployeeSheets",
         [] {
             ShowEmployeeReport(kAll);
             return true;
         }},
        {"SupplierSheets",
         [] {
             ShowSupplierReport(kAll);
             return true;
         }},
        {"UtilizationSingle",
         [] {
             return ShowEquipmentUtilizationSingle(firstUnit(), QStringLiteral("all"), QString());
         }},
        {"Utilization",
         [] {
             return ShowEquipmentUtilization(kAll, QStringLiteral("all"));
         }},
        {"InspectionDates",
         [] {
             return ShowEquipmentInspectionReport(kAll);
         }},
        {"LicenseDates",
         [] {
             return ShowEquipmentLicenseReport(kAll);
         }},
    };
    return list;
}

// The report window of the benchmark: lays out the first page, as the preview shows it first.
int gRows = 0;
int gPages = 0;
void layOutFirstPage(Report &report)
{
    gRows = report.rows().count();
    gPages = layOutReport(report, 1).pageCount();
}

// The statement a procedure ran on gcnMain, with its values written in (SQLite's trace): the
// longest one, since a filter's column check reads the schema first.
QByteArray gTraced;
int traceStatement(unsigned, void *, void *stmt, void *)
{
    if (char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(stmt))) {
        if (qstrlen(sql) > size_t(gTraced.size()))
            gTraced = sql;
        sqlite3_free(sql);
    }
    return 0;
}

QByteArray statementOf(const Procedure &p)
{
    openBenchConnections();
    sqlite3 *handle = Sql::nativeHandle(gcnMain.db());
    gTraced.clear();
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, traceStatement, nullptr);
    p.run();
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    return gTraced;
}

// Plan lines that read the readings table whole (SCAN) rather than by an index (SEARCH).
int readingScans(const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(
        DataRoot::mainDbPath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray attach = "ATTACH DATABASE '" +
                              DataRoot::indicatorDbPath().toUtf8().replace('\'', "''") +
                              "' AS indicator";
    sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
    int scans = 0;
    sqlite3_stmt *stmt = barePrepare(db, QString::fromUtf8("EXPLAIN QUERY PLAN " + sql));
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const QByteArray detail(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3)));
        if (detail.startsWith("SCAN") && detail.contains("tblEquipmentCount"))
            ++scans;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return scans;
}

void runProcedure(benchmark::State &state, const Procedure &p)
{
    openBenchConnections();
    waitForSettledLayouts();
    setReportWindow(layOutFirstPage);
    gRows = gPages = 0;
    for (auto _ : state)
        p.run();
    setReportWindow({});
    state.counters["rows"] = gRows;
    state.counters["pages"] = gPages;
}

void runTracedBare(benchmark::State &state, const Procedure &p)
{
    setReportWindow([](Report &) {});
    const QByteArray sql = statementOf(p);
    setReportWindow({});
    if (sql.isEmpty()) {
        state.SkipWithError("no statement was run");
        return;
    }
    BareStatement s(sql.constData());
    int rows = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rows = s.run(QList<QByteArray>{}));
    state.counters["rows"] = rows;
    state.counters["readingScans"] = readingScans(sql);
}

// --- The preview window ------------------------------------------------------------------------

// Counts the paints of the shown page.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

struct PreviewSample
{
    int rows = 0;
    int knownPages = 0;
    int laidOut = 0;
    double residentOpen = 0;
};
PreviewSample gPreview;

// The report window as the program installs it, shown on the offscreen screen until its first
// page has been painted, then closed.
void showUntilFirstPaint(Report &report)
{
    frmReportPreview window;
    PaintCounter counter;
    window.viewer()->preview()->widget()->installEventFilter(&counter);
    window.ViewReport(report);
    window.show();
    // One pass of the events at a time, so that the run ends at the first paint: a pass with
    // a time limit would go on to the page breaks the viewer finds after it.
    while (counter.paints == 0)
        QCoreApplication::processEvents();
    ReportDocument *document = window.viewer()->document();
    gPreview = {report.rows().count(),
                document->knownPages(),
                document->laidOutPages(),
                residentMegabytes()};
    window.close();
}

// From the report procedure's entry (layout, rows) to its first page painted in the preview
// window; the resident memory before, while the window is open and after it closed.
void runPreview(benchmark::State &state, const std::function<bool()> &procedure)
{
    openBenchConnections();
    waitForSettledLayouts();
    setReportWindow(showUntilFirstPaint);
    const double before = residentMegabytes();
    double after = 0;
    const long faults = minorFaults();
    for (auto _ : state) {
        procedure();
        after = residentMegabytes();
    }
    state.counters["pageFaults"] = faultsPerRun(faults);
    setReportWindow({});
    state.counters["rows"] = gPreview.rows;
    state.counters["pagesKnown"] = gPreview.knownPages;
    state.counters["pagesLaidOut"] = gPreview.laidOut;
    state.counters["residentBeforeMB"] = before;
    state.counters["residentOpenMB"] = gPreview.residentOpen;
    state.counters["residentAfterMB"] = after;
}

// The window alone, without a report: made, shown and painted once, then closed. What every
// preview pays before its first page however few rows it has: with the memory the last window
// freed kept by the allocator (Arg 0), and handed back after each close as a report's window
// does (Arg 1), so that the next window's pages are faulted in anew.
void BM_Preview_EmptyWindow(benchmark::State &state)
{
    const long faults = minorFaults();
    for (auto _ : state) {
        {
            frmReportPreview window;
            PaintCounter counter;
            window.viewer()->preview()->viewport()->installEventFilter(&counter);
            window.show();
            while (counter.paints == 0)
                QCoreApplication::processEvents();
            window.close();
        }
        if (state.range(0) == 1)
            Allocator::handBackFreedMemory();
    }
    state.counters["pageFaults"] = faultsPerRun(faults);
}
BENCHMARK(BM_Preview_EmptyWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Preview_EquipmentList(benchmark::State &state)
{
    runPreview(state, [] { return ShowEquipmentListDetail(ReportFilter()); });
}
BENCHMARK(BM_Preview_EquipmentList)->Unit(benchmark::kMillisecond);

// The equipment list's first page as the preview shows it, read and laid out once: what the
// window, with the page laid out and painted in it, adds to the rows.
PageModel gFirstPage;
void keepFirstPage(Report &report)
{
    gFirstPage = layOutReport(report, 1);
}

std::shared_ptr<Report> equipmentListReport()
{
    openBenchConnections();
    std::shared_ptr<Report> kept;
    setReportWindow([&kept](Report &report) {
        kept = std::make_shared<Report>(report);
        keepFirstPage(report);
    });
    ShowEquipmentListDetail(ReportFilter());
    setReportWindow({});
    return kept;
}

void BM_Preview_EquipmentListWindow(benchmark::State &state)
{
    const std::shared_ptr<Report> report = equipmentListReport();
    for (auto _ : state)
        showUntilFirstPaint(*report);
}
BENCHMARK(BM_Preview_EquipmentListWindow)->Unit(benchmark::kMillisecond);

// The same page painted with Qt alone: a window of the preview's size with a scroll area and a
// page of the paper's size, whose texts, lines and boxes are drawn with QPainter and nothing
// else (no fit check, the fonts made once). The floor under the preview's window that no
// statement has.
class BarePage : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(logicalDpiX() / 72.0, logicalDpiY() / 72.0);
        for (const PageItem &item : gFirstPage.pages.value(0)) {
            if (item.kind == PageItem::Kind::Text) {
                painter.setFont(m_fonts.value(item.font));
                painter.drawText(
                    QPointF(item.rect.left(), item.rect.top() + m_ascent.value(item.font)),
                    item.text);
            } else {
                painter.setPen(QPen(Qt::black, item.lineWidth));
                if (item.kind == PageItem::Kind::Line)
                    painter.drawLine(item.rect.topLeft(), item.rect.bottomRight());
                else
                    painter.drawRect(item.rect);
            }
        }
        ++paints;
    }

public:
    void setFonts()
    {
        for (const ReportFont &f : gFirstPage.fonts) {
            m_fonts << reportQFont(f, logicalDpiY());
            m_ascent << reportFontMetrics(f).ascent();
        }
    }

private:
    QList<QFont> m_fonts;
    QList<double> m_ascent;
};

void BM_Preview_BarePage(benchmark::State &state)
{
    equipmentListReport();
    const QSizeF paper = gFirstPage.pageLayout.fullRect(QPageLayout::Point).size();
    for (auto _ : state) {
        QDialog window;
        auto *scroll = new QScrollArea(&window);
        scroll->setBackgroundRole(QPalette::Dark);
        scroll->setAlignment(Qt::AlignCenter);
        auto *page = new BarePage;
        page->setFonts();
        page->resize((paper * page->logicalDpiX() / 72.0).toSize());
        scroll->setWidget(page);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scroll);
        window.resize(900, 760);
        window.show();
        while (page->paints == 0)
            QCoreApplication::processEvents();
        window.close();
    }
    state.counters["items"] = double(gFirstPage.pages.value(0).size());
}
BENCHMARK(BM_Preview_BarePage)->Unit(benchmark::kMillisecond);

void BM_Preview_ServiceHistory(benchmark::State &state)
{
    runPreview(state, [] { return ShowServiceHistory(ReportFilter()); });
}
BENCHMARK(BM_Preview_ServiceHistory)->Unit(benchmark::kMillisecond);

// The whole service history printed from the preview (every page laid out as it is painted),
// as a PDF.
void BM_Preview_ServiceHistoryPrinted(benchmark::State &state)
{
    openBenchConnections();
    QTemporaryDir dir;
    int pages = 0;
    double open = 0;
    setReportWindow([&](Report &report) {
        frmReportPreview window;
        window.ViewReport(report);
        frmReportPreview::setPrinterSetup([&](QPrinter &printer, QWidget *) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(dir.filePath(QStringLiteral("history.pdf")));
            return true;
        });
        window.cmdPrint_Click();
        pages = window.viewer()->document()->laidOutPages();
        open = residentMegabytes();
    });
    double after = 0;
    for (auto _ : state) {
        ShowServiceHistory(ReportFilter());
        after = residentMegabytes();
    }
    setReportWindow({});
    frmReportPreview::setPrinterSetup({});
    state.counters["pages"] = pages;
    state.counters["residentOpenMB"] = open;
    state.counters["residentAfterMB"] = after;
}
BENCHMARK(BM_Preview_ServiceHistoryPrinted)->Unit(benchmark::kMillisecond)->Iterations(1);

void registerCatalogue()
{
    for (const Procedure &p : procedures()) {
        benchmark::RegisterBenchmark((QByteArray("BM_Catalogue_") + p.name + "_Bare").constData(),
                                     [&p](benchmark::State &state) { runTracedBare(state, p); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            (QByteArray("BM_Catalogue_") + p.name + "_FirstPage").constData(),
            [&p](benchmark::State &state) { runProcedure(state, p); })
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // fonts for the layout pass, the preview window
    return runBenchmarks(argc, argv, [](const FleetSize &) {
        // The procedures open their layouts from the data root, as the program does.
        if (const QString failed = installReportLayouts(); !failed.isEmpty())
            qFatal("%s", qPrintable(failed));
        gLayoutsInstalled = QDateTime::currentMSecsSinceEpoch();
        // The fleet's today, so that the count sheet finds the readings it is made for.
        Clock::set([] { return QDateTime(QDate(2026, 12, 1), QTime(12, 0)); });
        registerCatalogue();
    });
}
