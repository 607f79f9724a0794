#pragma once

#include "fleet.h"

#include <QString>
#include <QList>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

// The main() of every benchmark program (which may make its own QApplication first): generates (or reuses) the benchmark fleet, hands its
// size to `setUp`, runs the benchmarks named on the command line and closes both connections.
// The fleet's root is $HARVENLODE_BENCH_DIR, else a folder in the temp directory; a fleet that
// cannot be generated ends the program.
int runBenchmarks(int argc, char **argv, const std::function<void(const FleetSize &)> &setUp);

// Opens whichever of the two connections is closed, on the fleet's data root.
void openBenchConnections();

// The bare read a look-up is measured against: a statement prepared once on a read-only
// connection of its own to the fleet's main file (with the indicator file attached); each run binds the one value, steps through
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
    // The same with text values bound in order (none for a statement without parameters).
    int run(const QList<QByteArray> &texts);

private:
    int stepAll();

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};
