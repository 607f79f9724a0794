// make_fleet FOLDER: writes the benchmark fleet (HARVENLODE_FLEET_SCALE shrinks it,
// HARVENLODE_FLEET_SHUFFLED_HISTORY=1 numbers its posted lines in a random order) into FOLDER as
// a data root of its own, for trying the program at scale; scripts/make-fleet-root.sh runs set-up
// on it next. FOLDER must be new, empty, or a fleet this program wrote: the generator clears the
// folder before writing a fleet of other sizes, so nothing else may be in it.

#include "fleet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

bool holdsOnlyAFleet(const QDir &folder)
{
    return !folder.exists() || folder.isEmpty() ||
           QFileInfo::exists(folder.filePath(QStringLiteral("fleet.stamp")));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fleet FOLDER\n");
        return 2;
    }
    const QDir folder(
        QDir::cleanPath(QDir::current().absoluteFilePath(QFile::decodeName(argv[1]))));
    if (!holdsOnlyAFleet(folder)) {
        std::fprintf(stderr,
                     "make_fleet: %s holds files of its own; give a new or empty folder\n",
                     qPrintable(folder.path()));
        return 2;
    }
    const double scale = fleetScaleFromEnvironment();
    const QString error = generateFleet(folder.path(), fleetSizeFromEnvironment());
    if (!error.isEmpty()) {
        std::fprintf(stderr, "make_fleet: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("fleet (scale %g) in %s\n", scale, qPrintable(folder.path()));
    return 0;
}
