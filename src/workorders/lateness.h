#pragma once

#include <QDate>
#include <QString>
#include <optional>

// How late a due service is shown: red from SERVICE_LATE_RED days late on, else pale yellow from
// SERVICE_LATE_YELLOW days on; a threshold of 0 is not in use.
namespace Lateness {

struct Thresholds
{
    qint64 red = 0;
    qint64 yellow = 0;
    // Why a stored threshold counts as 0 (a text that is no whole number); empty when both read.
    QString refusal;
};

// The two thresholds from the option store, read once for a fill.
Thresholds readThresholds();
// A threshold's stored text: empty is 0; no value for a text that is no whole number.
std::optional<qint64> thresholdOf(const QString &text);

enum class Mark { None, Yellow, Red };
// The mark of a line due on `next` (none without a date).
Mark markOf(const QDate &next, const QDate &today, const Thresholds &thresholds);

// The marks of one fill of a list. The last due dates that are red and yellow today are worked
// out once, as yyyy-MM-dd text, so that a line's stored date text (a date, or a time stamp
// starting with one) is compared with them and never read as a date: marking a long list costs
// little beside filling it.
class Marker
{
public:
    Marker(const QDate &today, const Thresholds &thresholds);
    // The same mark as markOf() gives the date the text starts with (none for a text that does
    // not start with a valid yyyy-MM-dd date).
    Mark markOf(QStringView stored) const;

private:
    QString m_red;    // empty when not in use
    QString m_yellow; // empty when not in use
};

} // namespace Lateness
