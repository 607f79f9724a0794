#pragma once

#include <atomic>
#include <functional>

struct sqlite3;

// Long file work (backup, restore, compaction, the start-up copy) calls tick() often: between its
// steps and, through watch(), inside long SQLite statements. The screen that started the work
// decides what a tick does (keep the window painting, move a busy bar) for as long as its Scope
// lives; without one a tick does nothing. A Scope holds for the thread it was made on, the thread
// that does the work: work on another thread has its own Scope, or none.
namespace WorkTick {

void tick();

// Whether the work on this thread was asked to stop (its Scope's flag is set). A statement of a
// watched handle then breaks off (SQLITE_INTERRUPT) and the work ends with a failure; loops that
// tick ask it too.
bool stopRequested();

// Makes a handle tick every few thousand SQLite steps while its statements run.
void watch(sqlite3 *handle);

// Runs `run` once no work is under way on this thread (no Scope lives): at once, else when the
// outermost Scope ends, in the order given. What only informs (a message) waits here for the
// work a busy window stands for, so that it never opens in the middle of it.
void afterWork(std::function<void()> run);

class Scope
{
public:
    explicit Scope(std::function<void()> onTick);
    // Work that stops once `stop` is set, from any thread; `stop` outlives the Scope.
    explicit Scope(const std::atomic_bool &stop);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    std::function<void()> m_previousTick;
    const std::atomic_bool *m_previousStop;
};

} // namespace WorkTick
