#include "core/clock.h"

#include <QTimeZone>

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
    if (source())
        return source()().date();
    // The system's local time re-reads the time-zone file on every call, which cost more than a
    // whole due-date computation; the zone is read once.
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    return QDateTime::currentDateTimeUtc().toTimeZone(zone).date();
}

void set(std::function<QDateTime()> newSource)
{
    source() = std::move(newSource);
}

} // namespace Clock
