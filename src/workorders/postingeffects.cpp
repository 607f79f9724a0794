#include "workorders/posting.h"

#include "schedules/nextscheduleddate.h"
#include "workorders/postinginternal.h"

#include <cmath>

namespace WorkOrderPosting {

qint64 wholeCount(double count)
{
    return qint64(std::nearbyint(count));
}

namespace Internal {

namespace {

SqlError invalidUseOfNull(const QString &what)
{
    return SqlError{kInvalidUseOfNull, QStringLiteral("Invalid use of Null (%1)").arg(what)};
}

// The next count of a meter service: the line's count (rule "W") or the next count as stored (or
// as an earlier line of this posting left it), plus the interval, rounded half to even. A service
// without an interval, or without a next count to count from, fails the posting.
Status countOn(const Claimed &line, Effects &effects)
{
    const QVariant stored = effects.nextCounts.value(line.service, line.nextCount);
    if (line.interval.isNull() || (!line.countFromLine && stored.isNull()))
        return invalidUseOfNull(QStringLiteral("%1 of the service %2")
                                    .arg(line.interval.isNull()
                                             ? QStringLiteral("EInterval")
                                             : QStringLiteral("NextScheduledCount"))
                                    .arg(line.service));
    const double base =
        line.countFromLine ? double(wholeCount(line.count.toDouble())) : stored.toDouble();
    const qint64 next = wholeCount(base + line.interval.toDouble());
    effects.nextCounts.insert(line.service, next);
    effects.services[line.service].nextCount = next;
    return success();
}

// A line of an attached service: last dates, retired by rule "D", its reading, next count and
// next date (none for a meter line; the rule's for a calendar line, asked later). A service that
// no longer exists moves nothing and fails nothing.
Status moveServiceOn(const Claimed &line, Effects &effects)
{
    const bool meter = !line.meterWord.isEmpty();
    if (meter && line.count.isNull())
        return invalidUseOfNull(QStringLiteral("CountValue of line %1").arg(line.line));
    if (meter)
        effects.readings.append({line.unit, line.completed, line.meterWord, line.count, false});
    if (!line.serviceExists)
        return success();
    Effects::ServiceChange &change = effects.services[line.service];
    change.lastScheduled = line.due;
    change.lastPerformed = line.completed;
    change.retired = change.retired || !line.scheduledAgain;
    if (meter) {
        if (Status s = countOn(line, effects); !s)
            return s;
    }
    if (!line.scheduledAgain)
        return success();
    change.clearNextDate = meter;
    if (!meter) {
        // A service on two lines is dated once, after the later one.
        effects.calendar.removeIf([&](const auto &c) { return c.first == line.service; });
        effects.calendar.append({qint32(line.service), line.completed});
    }
    return success();
}

// A meter line tied to no service leaves its count as a reading, once.
void logUntiedReading(const Claimed &line, Effects &effects)
{
    if (line.meterWord.isEmpty() || line.count.isNull())
        return;
    const Effects::Reading reading{line.unit, line.completed, line.meterWord, line.count, true};
    if (!effects.readings.contains(reading))
        effects.readings.append(reading);
}

} // namespace

Result<Effects> effectsOf(const QList<Claimed> &lines)
{
    Effects effects;
    for (const Claimed &line : lines) {
        if (line.service != 0) {
            if (Status s = moveServiceOn(line, effects); !s)
                return s.error();
        } else {
            logUntiedReading(line, effects);
        }
    }
    return effects;
}

Result<QList<std::pair<qint32, QDate>>> nextDates(const Effects &effects, NextDateAnswers &answers)
{
    QList<LastDates> services;
    for (const auto &[service, completed] : effects.calendar) {
        const Effects::ServiceChange change = effects.services.value(service);
        services.append({service, change.lastPerformed, change.lastScheduled});
    }
    const auto dates = nextDatesAfter(services);
    if (!dates)
        return keepOrFail(dates.error()).error();
    QList<std::pair<qint32, QDate>> next;
    for (const auto &[service, completed] : effects.calendar) {
        const auto found = dates.value().find(service);
        if (found == dates.value().end())
            continue;
        const Result<QDate> &date = found->second;
        if (!date) {
            if (const auto kept = keepOrFail(date.error()); !kept)
                return kept.error();
            continue;
        }
        if (!date.value().isValid() || !completed.isValid() || date.value() >= completed) {
            next.append({service, date.value()});
        } else if (const auto chosen = answers.chosen.constFind(service);
                   chosen != answers.chosen.cend()) {
            if (*chosen)
                next.append({service, **chosen});
        } else {
            answers.unanswered.append({service, completed, date.value()});
        }
    }
    return next;
}

} // namespace Internal

} // namespace WorkOrderPosting
