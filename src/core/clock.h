#pragma once

#include <QDateTime>
#include <functional>

// The one source of "now" for the program; tests set a fixed time.
namespace Clock {

QDateTime now();
// The date of now() in the system's time zone, read once when first asked for.
QDate today();
// Replaces the source of the current time; an empty function restores the system clock.
void set(std::function<QDateTime()> source);

} // namespace Clock
