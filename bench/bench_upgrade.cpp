// The schema steps that give the open work its keys (main file, step 18) and each part line a key
// of its own (step 19) over the fleet's open work: a main file at the step before, holding the
// fleet's work orders, lines and part lines (and for step 19 its posted part lines), with the
// planner's statistics of them, brought up by the step as the step runner carries it out (each
// table made anew keeping what stands on it) and by its statements run as written, as the runner
// ran them before, each run on a fresh copy of the file. Both run as the update runs a step: the
// keys off, one transaction, the keys checked before the commit (the update checks those of the
// tables the step writes, before and after it; as written checked the whole file after it).

#include "benchmain.h"

#include "core/database.h"
#include "core/paths.h"
#include "core/schema/schema.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// A step measured: the tables of the fleet the file before it holds.
struct MeasuredStep
{
    int version;
    QStringList tables;
};
const MeasuredStep kOpenWorkKeys{18, {"tblWorkorder", "tblWoServiceUsed", "tblWoPartUsed"}};
const MeasuredStep kPartLineKeys{
    19, {"tblWorkorder", "tblWoServiceUsed", "tblWoPartUsed", "tblWoPartHistory"}};

QString scratch(const QString &name)
{
    return DataRoot::root() + QStringLiteral("/bench-upgrade/") + name;
}

Schema::Step shippedStep(int version)
{
    for (const Schema::Step &step : Schema::steps(DbFile::Main)) {
        if (step.version == version)
            return step;
    }
    exitOnBenchFailure(SqlError{1, QStringLiteral("no step %1").arg(version)});
}

// The columns of the file's table, joined for a copy of its rows.
QString columnsOf(sqlite3 *handle, const QString &table)
{
    return mustRun(Sql::firstColumn(
                       handle, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}))
        .join(QStringLiteral(", "));
}

// A main file at the schema before the step with the fleet's rows of its tables, the line counter
// and statistics.
QString fileBefore(const MeasuredStep &measured)
{
    const QString path = scratch(QStringLiteral("schema%1.db").arg(measured.version - 1));
    if (QFile::exists(path))
        return path;
    QDir().mkpath(QFileInfo(path).path());
    if (const Status made = Schema::createDatabase(path, DbFile::Main, measured.version - 1); !made)
        exitOnBenchFailure(made.error());
    Sql::File file;
    if (const Status opened = file.open(path, SQLITE_OPEN_READWRITE); !opened)
        exitOnBenchFailure(opened.error());
    QString copy = QStringLiteral("ATTACH DATABASE %1 AS fleet;\nBEGIN;\n")
                       .arg(Sql::quotedIdentifier(DataRoot::mainDbPath()));
    for (const QString &table : measured.tables) {
        const QString columns = columnsOf(file.handle(), table);
        copy += QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM fleet.%1;\n")
                    .arg(table, columns);
    }
    copy += QStringLiteral(
        "DELETE FROM main.sqlite_sequence WHERE name = 'tblWoServiceUsed';\n"
        "INSERT INTO main.sqlite_sequence (name, seq) SELECT name, seq FROM fleet.sqlite_sequence "
        "WHERE name = 'tblWoServiceUsed';\nCOMMIT;\nDETACH DATABASE fleet;\nANALYZE;\n");
    if (const Status copied = Sql::runScript(file.handle(), copy); !copied)
        exitOnBenchFailure(copied.error());
    return path;
}

// Runs the step on the file: as the update runs it (Schema::migrate: the tables in its way, the
// keys of the tables it writes checked before and after it, the step runner), or its statements
// as they are written, the keys of the whole file checked before the commit, as the update ran
// them before the runner made tables anew itself. Both with the keys off, in one transaction.
Status runStep(sqlite3 *handle, const Schema::Step &step, bool asWritten)
{
    if (!asWritten)
        return Schema::migrate(handle, DbFile::Main, step.version);
    Status s =
        Sql::runScript(handle, QStringLiteral("PRAGMA foreign_keys = OFF;\nBEGIN IMMEDIATE;"));
    if (s)
        s = Sql::runScript(handle, step.sql);
    if (s) {
        const auto orphaned =
            Sql::firstColumn(handle, QStringLiteral("PRAGMA main.foreign_key_check"));
        if (!orphaned)
            s = orphaned.error();
        else if (!orphaned.value().isEmpty())
            s = SqlError{1, QStringLiteral("rows without their parent")};
    }
    if (s)
        s = Sql::runScript(handle,
                           QStringLiteral("PRAGMA user_version = %1;\nCOMMIT;").arg(step.version));
    return s;
}

void stepOver(benchmark::State &state, const MeasuredStep &measured, bool asWritten)
{
    gcnMain.close();
    gcnIndicator.close();
    const QString source = fileBefore(measured);
    const QString work = scratch(QStringLiteral("upgraded.db"));
    const Schema::Step step = shippedStep(measured.version);
    qint64 partLines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(work);
        if (!QFile::copy(source, work))
            state.SkipWithError("the file before the step cannot be copied");
        Sql::File file;
        if (const Status opened = file.open(work, SQLITE_OPEN_READWRITE); !opened)
            exitOnBenchFailure(opened.error());
        state.ResumeTiming();
        if (const Status ran = runStep(file.handle(), step, asWritten); !ran)
            state.SkipWithError(qPrintable(ran.error().description));
        state.PauseTiming();
        partLines = mustRun(Sql::firstValue(file.handle(),
                                            QStringLiteral("SELECT count(*) FROM tblWoPartUsed")))
                        .toLongLong();
        state.ResumeTiming();
    }
    state.counters["part lines"] = double(partLines);
}

void BM_OpenWorkKeysStep_Runner(benchmark::State &state)
{
    stepOver(state, kOpenWorkKeys, false);
}
BENCHMARK(BM_OpenWorkKeysStep_Runner)->Unit(benchmark::kMillisecond);

void BM_OpenWorkKeysStep_AsWritten(benchmark::State &state)
{
    stepOver(state, kOpenWorkKeys, true);
}
BENCHMARK(BM_OpenWorkKeysStep_AsWritten)->Unit(benchmark::kMillisecond);

void BM_PartLineKeysStep_Runner(benchmark::State &state)
{
    stepOver(state, kPartLineKeys, false);
}
BENCHMARK(BM_PartLineKeysStep_Runner)->Unit(benchmark::kMillisecond);

void BM_PartLineKeysStep_AsWritten(benchmark::State &state)
{
    stepOver(state, kPartLineKeys, true);
}
BENCHMARK(BM_PartLineKeysStep_AsWritten)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, [](const FleetSize &) {});
}
