#include "benchmain.h"

#include "core/database.h"
#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace {

void prepareBenchFleet(const FleetSize &size, double scale)
{
    QString root = qEnvironmentVariable("HARVENLODE_BENCH_DIR");
    if (root.isEmpty())
        root = QDir::tempPath() + QStringLiteral("/harvenlode-bench-fleet-%1").arg(scale);
    QElapsedTimer timer;
    timer.start();
    const QString error = generateFleet(root, size);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "fleet generation failed: %s\n", qPrintable(error));
        std::exit(2);
    }
    std::fprintf(stderr, "fleet ready in %s (%lld ms)\n", qPrintable(root), timer.elapsed());
}

} // namespace

int runBenchmarks(int argc, char **argv, const std::function<void(const FleetSize &)> &setUp)
{
    QCoreApplication app(argc, argv);
    const double scale = fleetScaleFromEnvironment();
    const FleetSize size = FleetSize().scaled(scale);
    prepareBenchFleet(size, scale);
    setUp(size);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gcnMain.close();
    gcnIndicator.close();
    return 0;
}

void openBenchConnections()
{
    if (!gcnMain.isOpen())
        gcnMain.open(DataRoot::mainDbPath(), DataRoot::indicatorDbPath());
    if (!gcnIndicator.isOpen())
        gcnIndicator.open(DataRoot::indicatorDbPath(), DataRoot::mainDbPath());
}

BareStatement::BareStatement(const char *sql)
{
    sqlite3_open_v2(DataRoot::mainDbPath().toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY,
                    nullptr);
    sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, nullptr);
}

BareStatement::~BareStatement()
{
    sqlite3_finalize(m_stmt);
    sqlite3_close(m_db);
}

int BareStatement::run(qint64 value)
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
