#pragma once

#include <QString>

// A large synthetic fleet for benchmarks: units with attached services, years of meter
// readings and posted history, open work orders, bar codes of units and parts and the
// handheld's scans, spread the way a busy office's data is.
struct FleetSize
{
    int units = 5000;
    int libraryServices = 200;
    int attachedServices = 50000;
    int readings = 500000;
    int historyLines = 200000;
    int parts = 20000;
    int suppliers = 100;
    int crews = 40;
    int openWorkOrders = 300;
    int employees = 400;
    // Extra part lines of the completed work orders' lines (what the committed quantity sums).
    int woPartLines = 100000;
    // The last unit is a busy one: these attached services and readings (of every meter) come
    // on top of its share.
    int busyUnitServices = 300;
    int busyUnitReadings = 20000;
    // The posted lines numbered in a random order instead of one work order after another, so
    // that the lines read in their number's order come in no order of unit: the history of an
    // office whose work orders' lines were made long before they were posted, and interleaved.
    bool shuffledHistory = false;

    // The same fleet shrunk by a factor (for smoke runs); never below one of each.
    FleetSize scaled(double factor) const;
};

// Sets HARVENLODE_HOME to `root`, sets up a new installation there and fills it. Reuses a fleet
// already generated in `root` with the same sizes. Returns an empty text or what went wrong.
QString generateFleet(const QString &root, const FleetSize &size = {}, unsigned seed = 20261213);

// The scale factor from $HARVENLODE_FLEET_SCALE (default 1).
double fleetScaleFromEnvironment();

// The fleet the environment asks for: scaled by $HARVENLODE_FLEET_SCALE, its posted lines
// shuffled when $HARVENLODE_FLEET_SHUFFLED_HISTORY is 1.
FleetSize fleetSizeFromEnvironment();
