#include "benchmain.h"

#include "fleet.h"

#include <QDir>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

QString prepareBenchFleet()
{
    QString root = qEnvironmentVariable("HARVENLODE_BENCH_DIR");
    const double scale = fleetScaleFromEnvironment();
    if (root.isEmpty())
        root = QDir::tempPath() + QStringLiteral("/harvenlode-bench-fleet-%1").arg(scale);
    QElapsedTimer timer;
    timer.start();
    const QString error = generateFleet(root, FleetSize().scaled(scale));
    if (!error.isEmpty()) {
        std::fprintf(stderr, "fleet generation failed: %s\n", qPrintable(error));
        std::exit(2);
    }
    std::fprintf(stderr, "fleet ready in %s (%lld ms)\n", qPrintable(root), timer.elapsed());
    return root;
}
