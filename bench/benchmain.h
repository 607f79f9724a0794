#pragma once

#include "fleet.h"

#include <QString>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

// The main() of every benchmark program: generates (or reuses) the benchmark fleet, hands its
// size to `setUp`, runs the benchmarks named on the command line and closes both connections.
// The fleet's root is $HARVENLODE_BENCH_DIR, else a folder in the temp directory; a fleet that
// cannot be generated ends the program.
int runBenchmarks(int argc, char **argv, const std::function<void(const FleetSize &)> &setUp);

// Opens whichever of the two connections is closed, on the fleet's data root.
void openBenchConnections();

// The bare read a look-up is measured against: a statement prepared once on a read-only
// connection of its own to the fleet's main file; each run binds the one value, steps through
// every row and reads every column, as the program's look-ups do.
class BareStatement
{
public:
    explicit BareStatement(const char *sql);
    ~BareStatement();
    BareStatement(const BareStatement &) = delete;
    BareStatement &operator=(const BareStatement &) = delete;

    // The number of rows read.
    int run(qint64 value);

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};
