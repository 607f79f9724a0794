// The checks and copies that guard the database files: SQLite's quick check of both files (run
// at every start and before each backup and compaction), the checked start-up copy, a restore's
// row copy into new files against a plain file copy of the same backup, and the Compact command
// against its bare statements.

#include "benchmain.h"

#include "admin/backupimport.h"
#include "admin/maintenance.h"
#include "core/database.h"
#include "core/dbfiles.h"
#include "core/paths.h"
#include "shell/partcleanup.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

namespace {

QString scratch(const char *name)
{
    return DataRoot::root() + QStringLiteral("/bench-maintenance/") + QLatin1String(name);
}

void closeConnections()
{
    gcnMain.close();
    gcnIndicator.close();
}

void BM_QuickCheckBothFiles(benchmark::State &state)
{
    closeConnections();
    const auto sound = [](const QString &path, DbFile file) {
        const auto found = DbFiles::inspect(path, file);
        return found.ok() && found.value() == DbFiles::FileState::Sound;
    };
    for (auto _ : state) {
        if (!sound(DataRoot::mainDbPath(), DbFile::Main) ||
            !sound(DataRoot::indicatorDbPath(), DbFile::Indicator))
            state.SkipWithError("the fleet's files are not sound");
    }
}
BENCHMARK(BM_QuickCheckBothFiles)->Unit(benchmark::kMillisecond);

// The start-up copy of both files, with and without the checks of source and copy.
void startupCopy(benchmark::State &state, bool checked)
{
    closeConnections();
    for (auto _ : state) {
        for (const auto &[path, kind] :
             {std::pair{DataRoot::mainDbPath(), DbFile::Main},
              std::pair{DataRoot::indicatorDbPath(), DbFile::Indicator}}) {
            const auto failure = DbFiles::copyDatabase(
                path, scratch("startup-copy.db"), checked ? std::optional(kind) : std::nullopt);
            if (failure)
                state.SkipWithError(qPrintable(failure->description));
        }
    }
}
void BM_StartupCopy_Checked(benchmark::State &state)
{
    startupCopy(state, true);
}
void BM_StartupCopy_Unchecked(benchmark::State &state)
{
    startupCopy(state, false);
}
BENCHMARK(BM_StartupCopy_Checked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupCopy_Unchecked)->Unit(benchmark::kMillisecond);

void BM_Restore_RowCopy(benchmark::State &state)
{
    for (auto _ : state) {
        const auto outcome = BackupImport::import(scratch("backup.db"),
                                                  scratch("indicator.db"),
                                                  scratch("new-main.db"),
                                                  scratch("new-indicator.db"));
        if (outcome.verdict != BackupImport::Verdict::Imported) {
            state.SkipWithError(qPrintable(outcome.failure.description));
            break;
        }
        state.PauseTiming();
        for (const char *name : {"indicator.db", "new-main.db", "new-indicator.db"})
            DbFiles::removeWithCompanions(scratch(name));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Restore_RowCopy)->Unit(benchmark::kMillisecond);

void BM_Restore_PlainFileCopy(benchmark::State &state)
{
    for (auto _ : state) {
        if (!QFile::copy(scratch("backup.db"), scratch("plain-copy.db"))) {
            state.SkipWithError("the copy failed");
            break;
        }
        state.PauseTiming();
        QFile::remove(scratch("plain-copy.db"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Restore_PlainFileCopy)->Unit(benchmark::kMillisecond);

// File > Compact And Repair Database as the main window runs it: the part lines without a part
// number removed, then the compaction (the dated backup copy, the checks, both files rewritten
// and renamed into place, the connections opened again).
void BM_Compact_Command(benchmark::State &state)
{
    openBenchConnections();
    for (auto _ : state) {
        if (!CleanUpParts())
            state.SkipWithError("the part clean-up failed");
        const Maintenance::Report report = Maintenance::compactDatabase();
        if (report.outcome != Maintenance::Outcome::Done)
            state.SkipWithError(qPrintable(report.failure.description));
    }
}
BENCHMARK(BM_Compact_Command)->Teardown(restoreBenchFleet)->Unit(benchmark::kMillisecond);

bool execute(sqlite3 *db, const QString &sql)
{
    return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// `VACUUM INTO` a file beside the database, renamed over it; with the six deletes first.
bool bareCompactFile(const QString &path, bool withDeletes)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
              SQLITE_OK;
    if (ok && withDeletes) {
        for (const char *table : {"tblPart",
                                  "tblEquipmentPart",
                                  "tblServicesPart",
                                  "tblServiceUsedPart",
                                  "tblWoPartUsed",
                                  "tblWoPartHistory"})
            ok = ok && execute(db,
                               QStringLiteral("DELETE FROM %1 WHERE PartID IS NULL OR PartID = ''")
                                   .arg(QLatin1String(table)));
    }
    const QString compacted = path + QStringLiteral(".bare");
    QFile::remove(compacted);
    ok = ok && execute(db, QStringLiteral("VACUUM INTO '%1'").arg(compacted));
    sqlite3_close(db);
    return ok && std::rename(compacted.toUtf8().constData(), path.toUtf8().constData()) == 0;
}

// The same work bare: the six deletes, VACUUM INTO of both files and the renames.
void BM_Compact_BareStatements(benchmark::State &state)
{
    closeConnections();
    for (auto _ : state) {
        if (!bareCompactFile(DataRoot::mainDbPath(), true) ||
            !bareCompactFile(DataRoot::indicatorDbPath(), false))
            state.SkipWithError("the bare compaction failed");
    }
}
BENCHMARK(BM_Compact_BareStatements)->Teardown(restoreBenchFleet)->Unit(benchmark::kMillisecond);

// One backup file of the fleet, made once per run.
void makeBackup()
{
    QDir(scratch("")).removeRecursively();
    QDir().mkpath(scratch(""));
    openBenchConnections();
    const auto report = Maintenance::backupDatabase(scratch("backup.db"));
    if (report.outcome != Maintenance::Outcome::Done) {
        std::fprintf(
            stderr, "backup of the fleet failed: %s\n", qPrintable(report.failure.description));
        std::exit(2);
    }
    closeConnections();
}

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, [](const FleetSize &) { makeBackup(); });
}
