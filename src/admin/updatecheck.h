#pragma once

#include "core/result.h"

#include <QString>
#include <QStringList>
#include <functional>

// Compares two dotted version texts number by number ("1.6.0.10" is newer than "1.6.0.9");
// a missing part counts as 0. Returns <0, 0 or >0.
int compareVersions(const QString &a, const QString &b);

// Where this installation looks for a newer release, and the installed version it compares.
struct UpdateSource
{
    QString folder; // empty: no update folder is configured
    QString installedVersion;
};
UpdateSource chooseUpdateSource();

// The installer a release places in its update folder.
QString installerFileName();

// Starts a program without waiting for it; false when it could not be started.
using ProgramStarter = std::function<bool(const QString &program, const QString &workingFolder)>;
bool startDetached(const QString &program, const QString &workingFolder);

// Looks into the update folder; when it names a newer release, tells the user, starts its
// installer and returns true (the program then ends). A list or installer that cannot be read
// or started is told in a plain message and start-up goes on. An installation without an update
// folder skips the check.
bool CheckForUpdate(const ProgramStarter &start = startDetached);

// Runs a command line and blocks until the program ends; nothing is reported when it cannot
// be started.
void RunAndWait(const QString &commandLine);

// Starts `program` with `arguments`, each handed over as it is (no shell, no splitting: a path
// with blanks stays one argument), and blocks until it ends, ticking WorkTick meanwhile so that
// a busy window keeps painting. Fails, saying why, when the program is missing, cannot be
// started, crashes or ends with an exit code other than 0.
Status RunAndWait(const QString &program, const QStringList &arguments);
// The program runner the companion commands use; tests install a recorder.
using ProgramRunner = std::function<Status(const QString &program, const QStringList &arguments)>;
