// Start-up to the main window on the fleet: Main() as the program runs it, to the main window
// shown with its dashboard. A start after no change keeps the start-up copies; a start after a
// change copies and checks the whole database once the main window shows, in the background
// (measured up to its end too).

#include "benchmain.h"
#include "startupwindow.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/paths.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

// The files of a fleet just copied look like a later day's, so the start-up copy keeps the mark
// of the database it copied (a file written in the last seconds gives none).
void liveFilesWrittenAnHourAgo()
{
    for (const QString &path : {DataRoot::mainDbPath(), DataRoot::indicatorDbPath()})
        StartupWindow::setWriteTime(path, std::time(nullptr) - 3600);
}

// A change as a write leaves it: the main file's time of last write moves (one second more each
// time, so it never matches an earlier copy's mark).
void touchMainFile()
{
    static std::time_t when = std::time(nullptr) - 7200;
    StartupWindow::setWriteTime(DataRoot::mainDbPath(), ++when);
}

void startToMainWindow(benchmark::State &state, bool changed, bool untilCopied = false)
{
    gcnMain.close();
    gcnIndicator.close();
    liveFilesWrittenAnHourAgo();
    StartupWindow::measureStarts(
        state, changed ? touchMainFile : std::function<void()>(), untilCopied);
}

void BM_StartToMainWindow_Unchanged(benchmark::State &state)
{
    startToMainWindow(state, false);
}
BENCHMARK(BM_StartToMainWindow_Unchanged)->Unit(benchmark::kMillisecond);

void BM_StartToMainWindow_Changed(benchmark::State &state)
{
    startToMainWindow(state, true);
}
BENCHMARK(BM_StartToMainWindow_Changed)->Unit(benchmark::kMillisecond);

// The same start, timed on until the copy it makes in the background has ended.
void BM_StartToMainWindow_ChangedUntilCopied(benchmark::State &state)
{
    startToMainWindow(state, true, true);
}
BENCHMARK(BM_StartToMainWindow_ChangedUntilCopied)->Unit(benchmark::kMillisecond);

// Closing the program right after such a start, while its copy runs (and is broken off).
void BM_CloseWhileCopying(benchmark::State &state)
{
    gcnMain.close();
    gcnIndicator.close();
    liveFilesWrittenAnHourAgo();
    StartupWindow::measureClosesWhileCopying(state, touchMainFile);
}
BENCHMARK(BM_CloseWhileCopying)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The dashboard as on the fleet's day.
    Clock::set([] { return QDateTime(QDate(2026, 12, 1), QTime(12, 0)); });
    return runBenchmarks(argc, argv, [](const FleetSize &) {});
}
