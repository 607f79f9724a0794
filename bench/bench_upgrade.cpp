// The schema step that gives the open work its keys (main file, step 18) over the fleet's open
// work: a main file at schema 17 holding the fleet's work orders, lines and part lines, with the
// planner's statistics of them, brought to 18 by the step as the step runner carries it out (each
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

constexpr int kKeysStep = 18;

QString scratch(const char *name)
{
    return DataRoot::root() + QStringLiteral("/bench-upgrade/") + QLatin1String(name);
}

Schema::Step shippedStep()
{
    for (const Schema::Step &step : Schema::steps(DbFile::Main)) {
        if (step.version == kKeysStep)
            return step;
    }
    exitOnBenchFailure(SqlError{1, QStringLiteral("no step %1").arg(kKeysStep)});
}

// The columns of the file's table, joined for a copy of its rows.
QString columnsOf(sqlite3 *handle, const QString &table)
{
    return mustRun(Sql::firstColumn(
                       handle, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}))
        .join(QStringLiteral(", "));
}

// A main file at schema 17 with the fleet's open work, its line counter and statistics.
QString fileAtSeventeen()
{
    const QString path = scratch("schema17.db");
    if (QFile::exists(path))
        return path;
    QDir().mkpath(QFileInfo(path).path());
    if (const Status made = Schema::createDatabase(path, DbFile::Main, kKeysStep - 1); !made)
        exitOnBenchFailure(made.error());
    Sql::File file;
    if (const Status opened = file.open(path, SQLITE_OPEN_READWRITE); !opened)
        exitOnBenchFailure(opened.error());
    QString copy = QStringLiteral("ATTACH DATABASE %1 AS fleet;\nBEGIN;\n")
                       .arg(Sql::quotedIdentifier(DataRoot::mainDbPath()));
    for (const char *table : {"tblWorkorder", "tblWoServiceUsed", "tblWoPartUsed"}) {
        const QString columns = columnsOf(file.handle(), QLatin1String(table));
        copy += QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM fleet.%1;\n")
                    .arg(QLatin1String(table), columns);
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

void keysStep(benchmark::State &state, bool asWritten)
{
    gcnMain.close();
    gcnIndicator.close();
    const QString source = fileAtSeventeen();
    const QString work = scratch("upgraded.db");
    qint64 lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(work);
        if (!QFile::copy(source, work))
            state.SkipWithError("the file at schema 17 cannot be copied");
        Sql::File file;
        if (const Status opened = file.open(work, SQLITE_OPEN_READWRITE); !opened)
            exitOnBenchFailure(opened.error());
        state.ResumeTiming();
        if (const Status ran = runStep(file.handle(), shippedStep(), asWritten); !ran)
            state.SkipWithError(qPrintable(ran.error().description));
        state.PauseTiming();
        lines = mustRun(Sql::firstValue(file.handle(),
                                        QStringLiteral("SELECT count(*) FROM tblWoServiceUsed")))
                    .toLongLong();
        state.ResumeTiming();
    }
    state.counters["lines"] = double(lines);
}

void BM_OpenWorkKeysStep_Runner(benchmark::State &state)
{
    keysStep(state, false);
}
BENCHMARK(BM_OpenWorkKeysStep_Runner)->Unit(benchmark::kMillisecond);

void BM_OpenWorkKeysStep_AsWritten(benchmark::State &state)
{
    keysStep(state, true);
}
BENCHMARK(BM_OpenWorkKeysStep_AsWritten)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, [](const FleetSize &) {});
}
