#pragma once

#include "core/result.h"
#include "core/typingrules.h"

#include <QDate>
#include <QString>
#include <optional>

// Storing one meter reading of a unit, and what a new reading does to the unit's meter services.

// One reading as typed: the unit, its date, the meter word and the value.
struct CountReading
{
    qint32 equipmentId = 0;
    QDate date;
    QString countType;
    qint64 value = 0;
};

// What a box for a reading takes: a whole number of at most nine digits ("3,600" with its comma).
inline constexpr NumberForm kReadingForm{.digits = 9};
// A typed count value: a whole number of at most nine digits, nothing else; no value otherwise.
std::optional<qint32> countValueOf(const QString &text);

// Where a reading date that was set settles, and the one message that tells why it moved (empty
// when it stays). It may not lie after today, nor before the latest reading's date (`latest`,
// invalid when that check does not apply). A latest reading dated after today cannot be
// followed, so the date then settles on today: each change settles in one step.
struct ReadingDate
{
    QDate date;
    QString message;
};
ReadingDate settleReadingDate(const QDate &date, const QDate &latest, const QDate &today);
inline constexpr const char *kDateBeforeLatestMessage =
    "New date can't be less than the last count date.";
inline constexpr const char *kDateAfterTodayMessage =
    "New date can't be greater than the current date.";

// Whether a service of the unit with that period letter stands on an open work order: its count
// must not move until the work is posted.
Result<bool> meterServiceInWork(qint32 equipmentId, const QString &period);

// Stores the reading and gives the unit's meter services that have no next date the date their
// rule gives now, where one is due (not with `dateMeterServices` false: while a meter line of the
// unit is on a work order). When `serviceUsedId` is not 0 the service is switched to the
// reading's meter. Everything is written through gcnMain, inside the caller's transaction when
// one is open, and stands or falls together. The services a reading dates or switches are the
// unit's meter services: a writer takes them before it changes one, in the order every writer
// keeps (claimMeterServices). A reading stored outside another writer's transaction takes its
// unit's itself; a writer of several readings takes those of all its units first.
Status
storeCountReading(const CountReading &reading, qint32 serviceUsedId, bool dateMeterServices = true);
// The same writes in the caller's transaction, without a savepoint of their own: for a caller
// that rolls its whole transaction back when they fail, since a failure leaves them half done.
Status
writeCountReading(const CountReading &reading, qint32 serviceUsedId, bool dateMeterServices = true);
