#pragma once

// What the files of the posting (workorders/posting*.cpp) share among themselves; no other file
// includes it.

#include "core/database.h"
#include "core/result.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

namespace WorkOrderPosting::Internal {

// Access's "Invalid use of Null" and "duplicate value": the numbers the user knows.
constexpr int kInvalidUseOfNull = 94;
constexpr int kDuplicateValue = 3022;
// A posting the stored data refuses (a quantity used past the stock's bound): the whole posting is
// undone and the user told why in a plain message, not in an error report.
constexpr int kRefused = 3001;

// ---- statements over a list (posting.cpp) ------------------------------------------------------

// Every list of a posting may be longer than one statement binds: a statement over a list
// (`%1` of its text stands for the marks of the list's values) runs as Sql::executeOverList runs
// it, all inside the posting's transaction.

// A change over the numbers.
Status changeEach(const QString &sql, const QList<qint64> &numbers);
// The rows a read gives over the numbers, in the order of the runs.
Result<QList<QVariantList>> selectEach(const QString &sql, const QList<qint64> &numbers);
// A change of a VALUES list over rows of `row` (its marks) taken from `binds`.
Status changeAllRows(const QString &sql, const QString &row, const QVariantList &binds);

// ---- the question about next dates (postingquestion.cpp) ---------------------------------------

// The next dates of a posting that the user decides, asked with no transaction open: an attached
// service whose rule gives a date before the work order's completed date. `chosen` holds the
// answers by ServiceUsedID (no value: the stored date stays); a service met without an answer
// keeps its stored date and is listed in `unanswered` with its completed date and the rule's date.
struct NextDateAnswers
{
    struct Question
    {
        qint32 service;
        QDate completed;
        QDate ruleDate;
    };
    QHash<qint32, std::optional<QDate>> chosen;
    QList<Question> unanswered;
};

// A next date that could not be had: a rule or a dialog that gives no date keeps the stored
// date (no value); a statement that failed underneath, already reported there, fails the posting
// (number 0, which HandleError does not report a second time).
Result<std::optional<QDate>> keepOrFail(const SqlError &error);

// Asks, with no transaction open, about the next dates a posting met without an answer: the
// notice, then the confirmation window (without one the rule's date stands). A failed statement
// underneath, already reported there, fails the posting.
Status askNextDates(NextDateAnswers &answers);

// ---- the claim (postingclaim.cpp) --------------------------------------------------------------

// A claimed line as the posting uses it.
struct Claimed
{
    qint64 workOrder;
    qint64 line;
    qint64 unit;
    QDate due;
    QString meterWord;
    QVariant count;
    QDate completed;
    qint64 service; // the attached service (0: none)
    bool serviceExists;
    bool scheduledAgain; // rule not "D"
    bool countFromLine;  // rule "W"
    QVariant nextCount;
    QVariant interval;
    bool inHistory;
};

// The work orders of the list whose completed or skipped meter lines all have a count; the
// others are held back.
struct HoldBack
{
    QList<qint64> posted;
    QList<qint64> held;
};

Result<HoldBack> splitHeldBack(const QList<qint64> &workOrders);

// The work orders of the list, in list order: those that exist and are still complete, those
// that exist but are no longer complete (another workstation cleared Complete since the list was
// read, or while the posting asked about next dates; they are left out and told), and those gone
// since the list was read whose lines history holds, which another workstation posted (one
// deleted is left out). On the server the work orders that exist are locked, in their order,
// before any of their lines: Record Work and the completed date lock a work order before its
// lines too, so neither waits for what the other holds, and Complete cannot be cleared until the
// posting has ended.
struct Listed
{
    QList<qint64> existing;
    QList<qint64> noLongerComplete;
    QList<qint64> postedElsewhere;
};

Result<Listed> listed(const QList<qint64> &workOrders);

// The lines claimed, and the work orders of `posted` of which nothing was claimed because another
// workstation posted them first (they leave `posted` and join `postedElsewhere`).
Result<QList<Claimed>> claimOwn(HoldBack &split, QList<qint64> &postedElsewhere);

// The part lines of the claimed lines, claimed in their turn (kClaimParts).
Result<QList<QVariantList>> claimParts(QList<qint64> lines);

// ---- next dates and readings, line by line (postingeffects.cpp) --------------------------------

// What the posted lines make of their attached services and the unit's readings, worked out line
// by line in the order claimed, as if each line were posted after the one before it.
struct Effects
{
    struct ServiceChange
    {
        QDate lastScheduled;
        QDate lastPerformed;
        bool retired = false;
        QVariant nextCount; // none: as stored
        bool clearNextDate = false;
    };
    struct Reading
    {
        qint64 unit;
        QDate date;
        QString meterWord;
        QVariant count;
        bool onlyWhenNew; // a line tied to no service leaves a reading the unit holds out
        bool operator==(const Reading &o) const
        {
            return unit == o.unit && date == o.date && meterWord == o.meterWord &&
                   count.toLongLong() == o.count.toLongLong();
        }
    };
    QMap<qint64, ServiceChange> services;
    QList<Reading> readings;
    QList<std::pair<qint32, QDate>> calendar; // services to date again, with the completed date
    QHash<qint64, QVariant> nextCounts;       // a service's next count as the lines left it
};

Result<Effects> effectsOf(const QList<Claimed> &lines);

// The next due dates of the calendar services, worked out before anything is written, from the
// last dates the posting gives them: the rule's date, the user's answer when it lies before the
// completed date. A service whose question is still to be asked is listed in
// `answers.unanswered`; one gone, or whose rule or answer gives no date, keeps its stored date.
Result<QList<std::pair<qint32, QDate>>> nextDates(const Effects &effects, NextDateAnswers &answers);

// ---- the history, the part history and the stock (postinghistory.cpp) --------------------------

// The history rows of the claimed lines, in their order: the line's values, crew and supplier
// from their rows (so a deleted one leaves them empty), the cost centre's description, Skip 1 or
// 0, the work order's WoDate and CompletedDate.
extern const QString kHistoryRows;

// Writes what the claimed lines make: their history rows, their services moved on, the readings,
// the next dates, the part history and the stock. Returns the posted lines. The next dates are
// worked out first: when a question about one is still to be asked (`answers.unanswered`),
// nothing has been written.
Result<QList<qint64>> postLines(const QList<Claimed> &claimed, NextDateAnswers &answers);

} // namespace WorkOrderPosting::Internal
