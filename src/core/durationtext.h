#pragma once

#include <QString>

// A number of minutes as hours and minutes, "h:mm": 125 is "2:05". Counts of a day or more keep
// counting hours ("25:00"); a negative count is shown with a leading minus ("-0:30").
QString ChangeMinuteInHour(qint64 minutes);
