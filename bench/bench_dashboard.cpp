// The dashboard's work tree and the unit quick find over the fleet, each against its bare
// statement prepared once through SQLite itself on the same file.

#include "benchmain.h"

#include "core/clock.h"
#include "core/database.h"
#include "dashboard/worktree.h"
#include "finders/frmquickfind.h"
#include "finders/quickfind.h"
#include "kit/linktree.h"
#include "shell/frmoverduework.h"

#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>

namespace {

// The fleet's day, so that its recently due services are due.
const QDateTime kNow(QDate(2026, 12, 1), QTime(12, 0));

QList<QByteArray> workTreeBinds()
{
    return {Sql::toSqlValue(kNow.addDays(-30)).toString().toUtf8(),
            Sql::toSqlValue(kNow).toString().toUtf8()};
}

// What the main window runs at the start and at each activation: the groups, and whether each
// has lines.
void BM_DashboardLoadData(benchmark::State &state)
{
    openBenchConnections();
    frmOverDueWork dashboard;
    for (auto _ : state)
        dashboard.LoadData();
    state.counters["lines"] = double(loadWorkTree(kNow).valueOr({}).size());
}
BENCHMARK(BM_DashboardLoadData)->Unit(benchmark::kMillisecond);

// The same, and a group opened: every line read and put into the tree.
void BM_DashboardOpenGroup(benchmark::State &state)
{
    openBenchConnections();
    frmOverDueWork dashboard;
    auto *tree = dashboard.findChild<LinkTree *>(QStringLiteral("grdEquipWithSer"));
    for (auto _ : state) {
        dashboard.LoadData();
        tree->group(1)->setExpanded(true);
    }
    state.counters["lines"] = double(tree->group(0)->childCount() + tree->group(1)->childCount());
}
BENCHMARK(BM_DashboardOpenGroup)->Unit(benchmark::kMillisecond);

void BM_DashboardQuery_Bare(benchmark::State &state)
{
    BareStatement s(workTreeQuery().toUtf8().constData());
    const QList<QByteArray> binds = workTreeBinds();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.run(binds));
}
BENCHMARK(BM_DashboardQuery_Bare)->Unit(benchmark::kMillisecond);

const QuickFindRequest kUnits{QStringLiteral("tblEquipment"),
                              QStringLiteral("Unit No"),
                              QStringLiteral("UnitNo"),
                              {},
                              false,
                              {}};

void BM_UnitQuickFindBuild(benchmark::State &state)
{
    openBenchConnections();
    frmQuickFind window;
    for (auto _ : state)
        window.ShowQuickFindMain(kUnits);
}
BENCHMARK(BM_UnitQuickFindBuild)->Unit(benchmark::kMillisecond);

void BM_UnitList_Bare(benchmark::State &state)
{
    BareStatement s(quickFindQuery(QStringLiteral("tblEquipment"), false).sql.toUtf8().constData());
    for (auto _ : state)
        benchmark::DoNotOptimize(s.run(QList<QByteArray>{}));
}
BENCHMARK(BM_UnitList_Bare)->Unit(benchmark::kMillisecond);

// One keystroke: a text that starts no unit number is searched again on the names; one name is
// near the end of the list, the other text matches nothing.
void BM_QuickFindKeystroke(benchmark::State &state)
{
    openBenchConnections();
    frmQuickFind window;
    window.ShowQuickFindMain(kUnits);
    auto *box = window.findChild<QLineEdit *>(QStringLiteral("txtSearchText"));
    const QStringList texts{QStringLiteral("Unit 4999"), QStringLiteral("Unit x")};
    int i = 0;
    for (auto _ : state)
        box->setText(texts.at(i++ % 2));
}
BENCHMARK(BM_QuickFindKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Clock::set([] { return kNow; });
    return runBenchmarks(argc, argv, [](const FleetSize &) {});
}
