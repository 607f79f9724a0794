#include "core/worktick.h"

#include <sqlite3.h>
#include <utility>
#include <vector>

namespace WorkTick {
namespace {

// What the Scopes of this thread set.
thread_local std::function<void()> t_onTick;
thread_local const std::atomic_bool *t_stop = nullptr;
thread_local int t_scopes = 0;
thread_local std::vector<std::function<void()>> t_afterWork;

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

void afterWork(std::function<void()> run)
{
    if (t_scopes > 0)
        t_afterWork.push_back(std::move(run));
    else
        run();
}

Scope::Scope(std::function<void()> onTick)
    : m_previousTick(std::exchange(t_onTick, std::move(onTick)))
    , m_previousStop(t_stop)
{
    ++t_scopes;
}

Scope::Scope(const std::atomic_bool &stop)
    : m_previousTick(t_onTick)
    , m_previousStop(std::exchange(t_stop, &stop))
{
    ++t_scopes;
}

Scope::~Scope()
{
    t_onTick = std::move(m_previousTick);
    t_stop = m_previousStop;
    if (--t_scopes > 0)
        return;
    // What runs here may start work of its own, which keeps what it defers in turn.
    const std::vector<std::function<void()>> kept = std::exchange(t_afterWork, {});
    for (const auto &run : kept)
        run();
}

} // namespace WorkTick
