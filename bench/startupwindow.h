#pragma once

#include "shell/maincommands.h"

#include <QString>
#include <ctime>
#include <functional>

namespace benchmark {
class State;
}
class frmMainScreen;

// The program's start-up to its main window, for the benchmarks that time it on the fleet's
// data root.
namespace StartupWindow {

// Runs Main() as the program does (no update waiting, log-in off on the fleet) until the main
// window is shown with its dashboard and the events of showing it are handled, its menus given
// `commands`. False when start-up ended instead.
bool start(MainCommandTable commands = {});
// The main window while started.
frmMainScreen *window();
// Closes the main window and ends as the program does: both connections closed, the data root
// given up.
void end();

// Times starts to the main window (the end of each untimed): first one untimed start, so that
// the start-up copies and their mark are there as an earlier start left them; before each timed
// start `change` (when given, untimed) changes the database. With `untilCopied` the time runs on
// until the start-up copy made in the background has ended.
void measureStarts(benchmark::State &state,
                   const std::function<void()> &change,
                   bool untilCopied = false);

// Times closing the program (end()) right after a start after a change (untimed), while its
// start-up copy still runs in the background and is broken off.
void measureClosesWhileCopying(benchmark::State &state, const std::function<void()> &change);

// A release installed as harvenlode-setup installs it (scripts/start.sh runs set-up before every
// start): the installed version recorded, the database made when there is none (on a server its
// pending steps and its roles) and this release's change script placed; the start-up copies of
// this version and their mark are not there yet. (The report layouts and documents set-up places
// too are files a start does not read.) A set-up that fails ends the run.
void installRelease();

// Sets a file's time of last write, as a write at that time would leave it.
void setWriteTime(const QString &path, std::time_t when);

} // namespace StartupWindow
