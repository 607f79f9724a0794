#pragma once

#include <QString>

// The files of one process's long work in the per-user folder (a restore's private copy of a
// backup and the new files it builds for a server, the reading back of a backup, the check of a
// chosen file, a move's backup file). Every data root of the account shares that folder, so each
// process keeps them in a folder of its own there (Scratch/<pid>-<random>), on whose lock file it
// holds a lock for as long as it lives. A start or set-up on any data root removes only the
// folders whose lock no living process holds: those of processes that ended, however they ended.
namespace Scratch {

// This process's folder, made with its lock at the first call (and again in a child process after
// a fork, and when the per-user folder is another one). Where it cannot be made, the path it would
// have: whatever is written there then fails, naming it.
QString folder();

// `name` in this process's folder.
QString path(const char *name);

// Removes the folders of processes that have ended, with all they hold. A folder whose lock file
// is not there yet is being made, and stays unless it is empty.
void removeAbandoned();

} // namespace Scratch
