#include "core/clock.h"

namespace Clock {
namespace {
std::function<QDateTime()> &source()
{
    static std::function<QDateTime()> s;
    return s;
}
} // namespace

QDateTime now()
{
    return source() ? source()() : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void set(std::function<QDateTime()> newSource)
{
    source() = std::move(newSource);
}

} // namespace Clock
