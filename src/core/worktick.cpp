#include "core/worktick.h"

#include <sqlite3.h>
#include <utility>

namespace WorkTick {
namespace {

// What the Scopes of this thread set.
thread_local std::function<void()> t_onTick;
thread_local const std::atomic_bool *t_stop = nullptr;

int sqliteProgress(void *)
{
    tick();
    // Non-zero breaks the running statement off.
    return stopRequested() ? 1 : 0;
}

} // namespace

void tick()
{
    if (t_onTick)
        t_onTick();
}

bool stopRequested()
{
    return t_stop && t_stop->load();
}

void watch(sqlite3 *handle)
{
    if (handle)
        sqlite3_progress_handler(handle, 20000, sqliteProgress, nullptr);
}

Scope::Scope(std::function<void()> onTick)
    : m_previousTick(std::exchange(t_onTick, std::move(onTick)))
    , m_previousStop(t_stop)
{
}

Scope::Scope(const std::atomic_bool &stop)
    : m_previousTick(t_onTick)
    , m_previousStop(std::exchange(t_stop, &stop))
{
}

Scope::~Scope()
{
    t_onTick = std::move(m_previousTick);
    t_stop = m_previousStop;
}

} // namespace WorkTick
