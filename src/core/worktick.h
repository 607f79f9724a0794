#pragma once

#include <functional>

struct sqlite3;

// Long file work (backup, restore, compaction) calls tick() often: between its steps and, through
// watch(), inside long SQLite statements. The screen that started the work decides what a tick
// does (keep the window painting, move a busy bar) for as long as its Scope lives; without one a
// tick does nothing. Ticks come on the thread that does the work.
namespace WorkTick {

void tick();

// Makes a handle tick every few thousand SQLite steps while its statements run.
void watch(sqlite3 *handle);

class Scope
{
public:
    explicit Scope(std::function<void()> onTick);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    std::function<void()> m_previous;
};

} // namespace WorkTick
