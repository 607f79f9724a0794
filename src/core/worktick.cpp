#include "core/worktick.h"

#include <sqlite3.h>
#include <utility>

namespace WorkTick {
namespace {

std::function<void()> &current()
{
    static std::function<void()> onTick;
    return onTick;
}

int sqliteProgress(void *)
{
    tick();
    return 0; // never interrupts the statement
}

} // namespace

void tick()
{
    if (current())
        current()();
}

void watch(sqlite3 *handle)
{
    if (handle)
        sqlite3_progress_handler(handle, 20000, sqliteProgress, nullptr);
}

Scope::Scope(std::function<void()> onTick)
    : m_previous(std::exchange(current(), std::move(onTick)))
{
}

Scope::~Scope()
{
    current() = std::move(m_previous);
}

} // namespace WorkTick
