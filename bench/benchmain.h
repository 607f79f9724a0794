#pragma once

#include "fleet.h"

#include "core/result.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QVariant>
#include <ctime>
#include <functional>

namespace benchmark {
class State;
}

struct sqlite3;
struct sqlite3_stmt;

// The main() of every benchmark program (which may make its own QApplication first): generates (or
// reuses) the benchmark fleet, hands its size to `setUp`, runs the benchmarks named on the command
// line and closes both connections. The fleet's root is $HARVENLODE_BENCH_DIR, else a folder in the
// temp directory; a fleet that cannot be generated ends the program.
int runBenchmarks(int argc, char **argv, const std::function<void(const FleetSize &)> &setUp);

// The benchmarks run on a working copy of the stored fleet (the folder beside it whose name
// ends in "-run"), made anew when the program starts, so no run changes the fleet that the next
// program measures. A benchmark whose runs commit changes to the database is registered with
// ->Teardown(restoreBenchFleet): after each of its runs the working copy's database files are put
// back as generated (the connections that were open are opened again), so the next benchmark
// and the next run find the fleet as it was.
void restoreBenchFleet(const benchmark::State &);

// What the stored fleet is: its generator's stamp and its main file's size and time of writing.
// It changes only when the fleet is generated anew, never with the working copy made at each
// start, so a copy of the fleet kept elsewhere (the server's loaded rows) can tell whether it is
// still the fleet's.
QString storedFleetMark();

// Opens whichever of the two connections is closed, on the fleet's data root.
void openBenchConnections();

// A statement a benchmark prepares its data with: one that fails ends the run, which would
// otherwise measure other data than it says.
[[noreturn]] void exitOnBenchFailure(const SqlError &error);
template <typename T> T mustRun(Result<T> result)
{
    if (!result)
        exitOnBenchFailure(result.error());
    return std::move(result).value();
}

// The bare read a look-up is measured against: a statement prepared once on a read-only
// connection of its own to the fleet's main file (with the indicator file attached); each run binds
// the one value, steps through every row and reads every column, as the program's look-ups do.
// `sql` prepared on a SQLite handle through the database layer for a bare side, which binds,
// steps and finalizes it through SQLite itself; a statement SQLite refuses ends the program.
sqlite3_stmt *barePrepare(sqlite3 *db, const QString &sql);

// A statement's values as the texts a bare statement binds (dates in ISO form, as the program
// stores them).
QList<QByteArray> bareBinds(const QVariantList &values);

// What the program holds in memory now (Allocator::residentBytes), in MB.
double residentMegabytes();

// Wall and CPU time (of the whole program) since start(), in ms.
class Stopwatch
{
public:
    void start()
    {
        m_wall.start();
        m_cpu = cpuNs();
    }
    double wallMs() const { return double(m_wall.nsecsElapsed()) / 1e6; }
    double cpuMs() const { return double(cpuNs() - m_cpu) / 1e6; }

private:
    static qint64 cpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    QElapsedTimer m_wall;
    qint64 m_cpu = 0;
};

class BareStatement
{
public:
    explicit BareStatement(const char *sql);
    // The same on another data root's files (a larger fleet read in the same run).
    BareStatement(const char *sql, const QString &mainPath, const QString &indicatorPath);
    ~BareStatement();
    BareStatement(const BareStatement &) = delete;
    BareStatement &operator=(const BareStatement &) = delete;

    // Runs a statement without rows on the connection (BEGIN and COMMIT of a read transaction).
    void exec(const char *sql);
    // The number of rows read.
    int run(qint64 value);
    // The same with text values bound in order (none for a statement without parameters).
    int run(const QList<QByteArray> &texts);

private:
    int stepAll();

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};
