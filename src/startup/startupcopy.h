#pragma once

#include "core/dbsettings.h"

#include <QString>
#include <functional>
#include <optional>

// The start-up copy (administration.md, "The start-up copy"): both database files, or a server's
// rows, copied into Data/Backup under the installed version's name. Each copy is written beside
// the earlier one and put in its place only once complete and checked; a mark of the database as
// it was copied lets a start after no change keep the copies.
namespace StartupCopy {

// What one start does about the copy. The database's mark is taken as the copy is planned,
// before anything is copied: a change made meanwhile gives the next start another mark.
struct Plan
{
    bool needed = false; // the copies do not hold the database as it is now
    Engine engine = Engine::SQLite;
    // The server the copy reads (PostgreSQL): gcnMain's as planned, so that the copy made on a
    // thread of its own reads nothing of the screens' connection.
    DatabaseSettings server;
    std::optional<QString> mark; // nothing: no mark can be trusted, none is kept
    QString mainCopy;
    QString indicatorCopy;
};

// Plans the copy of the engine's database (on PostgreSQL once gcnMain is open). A copy still
// running in the background is waited for first.
Plan plan(Engine engine);

// Makes the copy the plan needs, at once: a failure is told (busy on another workstation is
// none), a live file that the copy's check found damaged as DbFiles::damagedMessage at a start
// (which then ends). False when it failed.
bool makeNow(const Plan &plan);

// Makes the copy the plan needs on a thread of its own, with connections of its own, while the
// screens go on. `showStatus` is told what runs ("Copying the database...") and, once it ended,
// an empty text; a failure is then told as makeNow tells it, followed by "Problem in taking
// backup of Database." (a damaged live file by its message alone). Both come on this (the
// screens') thread; the failure once no work (WorkTick::afterWork) and no write
// (showAfterWrite) is under way there.
void startInBackground(const Plan &plan, std::function<void(const QString &note)> showStatus);

// Waits for a copy running in the background to end; its outcome is told now, or once the
// work or write under way on this thread has ended.
void finish();
// Stops a copy running in the background and waits the moment it takes to break off: the
// earlier copies stay as they were, no mark is kept and the next start copies again. A failure
// it had met before is told.
void stop();

// What a start says after a failure of the copy was told.
QString failedMessage();
// What a start says after a failure of the copy it makes before an update was told: the update
// waits, and why.
QString updateWaitsMessage(const Plan &plan);

} // namespace StartupCopy
