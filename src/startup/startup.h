#pragma once

#include "core/schema/schemaupdate.h"

#include <QString>
#include <functional>

extern QString gstrDBPath;

// The start-up copy of both database files (or the server's rows) into Data/Backup, named by the
// installed version, made now when the database changed since the last good copy (or a copy is
// missing), once a copy still running in the background has ended (startupcopy.h). True when the
// copies are current (made now or before) or the database was busy on another workstation.
bool BackupDB();

// What start-up says when a database file is not there: its name and what to do.
QString missingDatabaseMessage(const QString &path);

// The steps of start-up that belong to screens; the program fills them in, tests replace them.
struct StartupHooks
{
    std::function<bool()> checkForUpdate;        // true: a newer release is being installed, stop
    std::function<bool()> acquireSingleInstance; // false: another instance runs
    std::function<bool()> showLoginForm;         // false: cancelled or failed
    std::function<void()> showMainWindow;
    // Optional: the main window's status line, where start-up says what it still does in the
    // background (the start-up copy); an empty text once that has ended.
    std::function<void(const QString &note)> showStatus;
};

enum class StartupOutcome { Running, Ended };

// Single-instance test, installation GUID, connections, schema update, log-in, rights, main
// window. The start-up copy is made before the schema update when one is pending, else after the
// main window shows, in the background.
StartupOutcome ConnectToDB(const StartupHooks &hooks);
// At the normal end of the program: stops a start-up copy still running, writes each file's WAL
// into it, closes both connections and gives up the data root's lock.
void closeDatabase();
// The whole start-up: update check, ConnectToDB, system version, per-user folder. A start that
// ends after ConnectToDB has opened the connections ends as the program's end does
// (closeDatabase): a start-up copy begun behind the main window is stopped.
StartupOutcome Main(const StartupHooks &hooks);

// Holds the machine's single-instance lock of this installation for the life of the process.
bool acquireSingleInstanceLock();
