#include "workorders/posting.h"

#include "core/database.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
#include "core/transaction.h"
#include "parts/receiving.h"
#include "records/clspart.h"
#include "records/openwork.h"
#include "reports/reportprocedures.h"
#include "schedules/nextscheduleddate.h"
#include "schedules/schedulerule.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace WorkOrderPosting {

namespace {

const QString kModule = QStringLiteral("Workorder");

// Access's "Invalid use of Null" and "duplicate value": the numbers the user knows.
constexpr int kInvalidUseOfNull = 94;
constexpr int kDuplicateValue = 3022;
// A posting the stored data refuses (a quantity used past the stock's bound): the whole posting is
// undone and the user told why in a plain message, not in an error report.
constexpr int kRefused = 3001;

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

// The posting owns the lines it posts: it claims the completed and skipped lines of its work
// orders and reads them in one statement, which on the server locks them (in work-order and line
// order, so two postings of overlapping lists meet in the same order), waiting for a line another
// workstation is changing or posting and then reading it as that left it. A line it has claimed
// no other workstation changes until the posting ends (SQLite's write transaction holds the whole
// file). Whatever the posting writes of a line comes from what it claimed.
const QString kClaim = QStringLiteral(
    "SELECT l.WorkOrderNo, l.NServiceUsedID, l.EquipmentID, l.NextScheduledDate, l.Period, "
    "l.CountValue, tblWorkorder.CompletedDate, "
    "l.ServiceUsedID, s.ServiceUsedID, s.RenewalOn, s.NextScheduledCount, s.EInterval, "
    "CASE WHEN EXISTS (SELECT 1 FROM tblWOServiceUsedHistory AS h WHERE h.ServiceUsedID = "
    "l.NServiceUsedID AND h.WorkorderNo = l.WorkOrderNo) THEN 1 ELSE 0 END "
    "FROM (tblWoServiceUsed AS l LEFT JOIN tblWorkorder ON l.WorkOrderNo = "
    "tblWorkorder.WorkorderNo) "
    "LEFT JOIN tblServiceUsed AS s ON s.ServiceUsedID = l.ServiceUsedID "
    "WHERE l.WorkOrderNo IN (%1) AND (l.Skip <> 0 OR l.Completed <> 0) "
    "ORDER BY l.WorkOrderNo, l.NServiceUsedID%2");
// What the server spells to lock the lines read (SQLite has no row locks to take).
QString claimLock()
{
    return Sql::isServer(gcnMain.db()) ? QStringLiteral(" FOR UPDATE OF l") : QString();
}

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

Claimed claimedOf(const QVariantList &row)
{
    const QString rule = row.at(9).toString();
    return {row.at(0).toLongLong(),
            row.at(1).toLongLong(),
            row.at(2).toLongLong(),
            row.at(3).toDate(),
            meterWordOfPeriod(row.at(4).toString()),
            row.at(5),
            row.at(6).toDate(),
            row.at(7).toLongLong(),
            !row.at(8).isNull(),
            rule.compare(QLatin1String("D"), Qt::CaseInsensitive) != 0,
            rule.compare(QLatin1String("W"), Qt::CaseInsensitive) == 0,
            row.at(10),
            row.at(11),
            row.at(12).toInt() != 0};
}

// The history rows of the claimed lines, in their order: the line's values, crew and supplier
// from their rows (so a deleted one leaves them empty), the cost centre's description, Skip 1 or
// 0, the work order's WoDate and CompletedDate.
const QString kHistoryRows = QStringLiteral(
    "INSERT INTO tblWOServiceUsedHistory (WorkorderNo, ServiceUsedID, EquipmentID, ServiceID, "
    "ServiceName, CrewID, CrewNumber, LastDateScheduled, LastDatePerformed, NextScheduleddate, "
    "CostCenterID, SeparateWo, LaborEstimate, CostEstimate, Note, Period, jobNo, CountValue, Skip, "
    "StartTime, EndTime, Workhrs, SupplierID, SupplierName, StartDate, CompleteDate) "
    "SELECT l.WorkOrderNo, l.NServiceUsedID, l.EquipmentID, l.ServiceID, l.Name, tblCrew.CrewID, "
    "tblCrew.CrewNumber, l.LastDateScheduled, l.LastDatePerformed, l.NextScheduledDate, "
    "tblCostCenter.Description, l.SeparateWo, l.LaborEstimate, l.CostEstimate, l.Note, l.Period, "
    "l.JobNo, l.CountValue, CASE WHEN l.Skip <> 0 THEN 1 ELSE 0 END, l.StartTime, l.EndTime, "
    "l.Workhrs, tblSupplier.SupplierID, tblSupplier.Name, tblWorkorder.WoDate, "
    "tblWorkorder.CompletedDate "
    "FROM (((tblWoServiceUsed AS l LEFT JOIN tblWorkorder ON l.WorkOrderNo = "
    "tblWorkorder.WorkorderNo) "
    "LEFT JOIN tblCrew ON l.CrewID = tblCrew.CrewID) "
    "LEFT JOIN tblSupplier ON l.SupplierID = tblSupplier.SupplierID) "
    "LEFT JOIN tblCostCenter ON l.CostCenterID = tblCostCenter.CostCenterID "
    "WHERE l.NServiceUsedID IN (%1) ORDER BY l.WorkOrderNo, l.NServiceUsedID");

// The attached services of the posted lines move on, one row of values each (typed, as the
// server takes a bare value in a VALUES list for text): the last dates, retired (rule "D"), the
// next count (none: as stored), the next date cleared (a meter line).
const QString kMoveServicesOn = QStringLiteral(
    "UPDATE tblServiceUsed SET LastDateScheduled = v.column2, LastDatePerformed = v.column3, "
    "Inactive = CASE WHEN v.column4 <> 0 THEN 1 ELSE tblServiceUsed.Inactive END, "
    "NextScheduledCount = COALESCE(v.column5, tblServiceUsed.NextScheduledCount), "
    "NextScheduledDate = CASE WHEN v.column6 <> 0 THEN NULL ELSE tblServiceUsed.NextScheduledDate "
    "END, RowVersion = tblServiceUsed.RowVersion + 1 "
    "FROM (VALUES %1) AS v WHERE tblServiceUsed.ServiceUsedID = v.column1");
const QString kMoveServiceOnRow = QStringLiteral(
    "(CAST(? AS BIGINT), CAST(? AS TEXT), CAST(? AS TEXT), CAST(? AS BIGINT), CAST(? AS BIGINT), "
    "CAST(? AS BIGINT))");
const QString kNextDates = QStringLiteral(
    "UPDATE tblServiceUsed SET NextScheduledDate = v.column2, RowVersion = "
    "tblServiceUsed.RowVersion + 1 FROM (VALUES %1) AS v WHERE tblServiceUsed.ServiceUsedID = "
    "v.column1");
const QString kNextDateRow = QStringLiteral("(CAST(? AS BIGINT), CAST(? AS TEXT))");
// The readings of the posted meter lines; one marked 1 in the fifth value only when the unit does
// not hold it yet.
const QString kReadings = QStringLiteral(
    "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, CountValue) "
    "SELECT v.column1, v.column2, v.column3, v.column4 FROM (VALUES %1) AS v "
    "WHERE v.column5 = 0 OR NOT EXISTS (SELECT 1 FROM tblEquipmentCount AS c WHERE "
    "c.EquipmentID = v.column1 AND c.ChangeDate = v.column2 AND c.CountType = v.column3 AND "
    "c.CountValue = v.column4)");
const QString kReadingRow = QStringLiteral(
    "(CAST(? AS BIGINT), CAST(? AS TEXT), CAST(? AS CITEXT), CAST(? AS BIGINT), CAST(? AS "
    "BIGINT))");

// The part lines of the posted lines, claimed with them (on the server locked, in line and part
// order, after their lines) and read once: what the part history holds and what leaves the stock
// both come from this read, so a quantity recorded meanwhile on another workstation is either in
// both or, waiting for the posting to end, finds its line posted. A part line becomes part
// history with the part's description and the category's name as text, the supplier's name, and
// quantity used 0 when it is not used and for every part line of a skipped line, whatever its
// mark (a handheld's return file may mark a skipped line's part used, but work not done used
// nothing). The last column is the part's own number when its stock is tracked.
const QString kClaimParts = QStringLiteral(
    "SELECT p.ServiceUsedID, p.PartID, tblPart.Description, tblIndicator.ItemName, p.Price, "
    "tblSupplier.Name, p.QuantityRequired, "
    "CASE WHEN l.Skip = 0 AND p.Used <> 0 THEN p.QuantityUsed ELSE 0 END, "
    "CASE WHEN tblPart.TrackInventory = 0 THEN tblPart.PartID END "
    "FROM (((tblWoPartUsed AS p JOIN tblWoServiceUsed AS l ON l.NServiceUsedID = p.ServiceUsedID) "
    "LEFT JOIN tblPart ON p.PartID = tblPart.PartID) "
    "LEFT JOIN tblSupplier ON p.SupplierID = tblSupplier.SupplierID) "
    "LEFT JOIN tblIndicator ON tblPart.PartCategoryID = tblIndicator.ItemID "
    "WHERE p.ServiceUsedID IN (%1) ORDER BY p.ServiceUsedID, p.PartID%2");
QString partClaimLock()
{
    return Sql::isServer(gcnMain.db()) ? QStringLiteral(" FOR UPDATE OF p") : QString();
}
const QString kPartHistoryRows = QStringLiteral(
    "INSERT INTO tblWoPartHistory (ServiceusedID, PartID, Description, PartCategoryID, Price, "
    "SupplierID, QuantityRequired, QuantityUsed) VALUES %1");
const QString kPartHistoryRow = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)");
// Lowers the stocks by what the lines used, one row of values (part, quantity) each, in part
// order, in one relative update (no stock counts as 0), once the parts are claimed (claimStocks:
// on the server locked in part order, as a booking of receipts locks them). The statement holds
// the stock's bound itself, on the stock as it is when it runs: what a posting on another
// workstation took meanwhile counts. The parts it lowered come back.
const QString kLowerStocks = QStringLiteral(
    "UPDATE tblPart SET Quantity = COALESCE(tblPart.Quantity, 0) - v.column2, RowVersion = "
    "tblPart.RowVersion + 1 FROM (VALUES %1) AS v WHERE tblPart.PartID = v.column1 AND "
    "COALESCE(tblPart.Quantity, 0) - v.column2 >= ? RETURNING PartID");
const QString kLowerStockRow = QStringLiteral("(CAST(? AS CITEXT), CAST(? AS DOUBLE PRECISION))");
const QString kStocks =
    QStringLiteral("SELECT PartID, COALESCE(Quantity, 0) FROM tblPart WHERE PartID IN (%1)");

NextDateConfirmation &nextDateConfirmation()
{
    static NextDateConfirmation confirm;
    return confirm;
}

// Every list of a posting may be longer than one statement binds: a statement over a list
// (`%1` of its text stands for the marks of the list's values) runs as Sql::executeOverList runs
// it, all inside the posting's transaction.

// A change over the numbers.
Status changeEach(const QString &sql, const QList<qint64> &numbers)
{
    const Result<qsizetype> r = Sql::executeOverList(gcnMain.db(), {sql}, Sql::listValues(numbers));
    if (!r)
        return r.error();
    return success();
}

// The rows a read gives over the numbers, in the order of the runs.
Result<QList<QVariantList>> selectEach(const QString &sql, const QList<qint64> &numbers)
{
    Result<RowSet> rows = Sql::selectOverList(gcnMain.db(), {sql}, Sql::listValues(numbers));
    if (!rows)
        return rows.error();
    return std::move(rows).value().rows();
}

// A change of a VALUES list over rows of `row` (its marks) taken from `binds`.
Status changeAllRows(const QString &sql, const QString &row, const QVariantList &binds)
{
    const Result<qsizetype> r = Sql::executeOverList(gcnMain.db(), {sql, row}, binds);
    if (!r)
        return r.error();
    return success();
}

SqlError invalidUseOfNull(const QString &what)
{
    return SqlError{kInvalidUseOfNull, QStringLiteral("Invalid use of Null (%1)").arg(what)};
}

// A next date that could not be had: a rule or a dialog that gives no date keeps the stored
// date (no value); a statement that failed underneath, already reported there, fails the posting
// (number 0, which HandleError does not report a second time).
Result<std::optional<QDate>> keepOrFail(const SqlError &error)
{
    if (error.sql.isEmpty())
        return std::optional<QDate>();
    SqlError reported = error;
    reported.number = 0;
    return reported;
}

// Asks, with no transaction open, about the next dates a posting met without an answer: the
// notice, then the confirmation window (without one the rule's date stands). A failed statement
// underneath, already reported there, fails the posting.
Status askNextDates(NextDateAnswers &answers)
{
    for (const NextDateAnswers::Question &q : std::exchange(answers.unanswered, {})) {
        prompter().inform(
            QStringLiteral(
                "You have chosen to reschedule this service based on the scheduled date \n"
                "rather than on the completed date and the new date is already older than\n"
                "the completed date."),
            Prompter::Icon::None);
        const NextDateConfirmation &confirm = nextDateConfirmation();
        if (!confirm) {
            answers.chosen.insert(q.service, q.ruleDate);
            continue;
        }
        const Result<QDate> chosen = confirm(q.completed, q.service);
        if (chosen) {
            answers.chosen.insert(q.service, chosen.value());
            continue;
        }
        const Result<std::optional<QDate>> kept = keepOrFail(chosen.error());
        if (!kept)
            return kept.error();
        answers.chosen.insert(q.service, std::nullopt);
    }
    return success();
}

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

// The next due dates of the calendar services, worked out before anything is written, from the
// last dates the posting gives them: the rule's date, the user's answer when it lies before the
// completed date. A service whose question is still to be asked is listed in
// `answers.unanswered`; one gone, or whose rule or answer gives no date, keeps its stored date.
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

Status writeServiceChanges(const Effects &effects)
{
    QVariantList binds;
    for (auto it = effects.services.cbegin(); it != effects.services.cend(); ++it)
        binds << it.key() << it->lastScheduled << it->lastPerformed << (it->retired ? 1 : 0)
              << it->nextCount << (it->clearNextDate ? 1 : 0);
    return changeAllRows(kMoveServicesOn, kMoveServiceOnRow, binds);
}

Status writeReadings(const Effects &effects)
{
    QVariantList binds;
    for (const Effects::Reading &r : effects.readings)
        binds << r.unit << r.date << r.meterWord << r.count << (r.onlyWhenNew ? 1 : 0);
    return changeAllRows(kReadings, kReadingRow, binds);
}

Status writeNextDates(const QList<std::pair<qint32, QDate>> &next)
{
    QVariantList binds;
    for (const auto &[service, date] : next)
        binds << service << date;
    return changeAllRows(kNextDates, kNextDateRow, binds);
}

// The claimed part lines' columns (kClaimParts).
enum PartColumn { kPartLine, kPartAsTyped, kQuantityUsed = 7, kTrackedPart };
constexpr qsizetype kPartHistoryColumns = 8;

// The posting is refused when a quantity used would take a stock past what a part may hold: such
// an amount is a typing or transfer fault. `refused` are the parts whose stock the posting's
// update left as it was: their stocks, read now, are as they stood before the posting (on the
// server locked since the claim; SQLite's write transaction holds the file). Names the first line
// of such a part that passes the bound, with the stock as the lines before it left it (the part's
// last line when only their sum does). A part gone since the lines were claimed is written to
// history and takes no stock.
Status refusedStock(const QList<QVariantList> &parts, const QStringList &refused)
{
    const Result<RowSet> stocks =
        Sql::selectOverList(gcnMain.db(), {kStocks}, Sql::listValues(refused));
    if (!stocks)
        return stocks.error();
    QHash<QString, double> stock;
    for (const QVariantList &row : stocks.value().rows())
        stock.insert(row.at(0).toString(), row.at(1).toDouble());
    QHash<QString, qsizetype> lastLine;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (stock.contains(parts.at(i).at(kTrackedPart).toString()) &&
            parts.at(i).at(kQuantityUsed).toDouble() > 0)
            lastLine.insert(parts.at(i).at(kTrackedPart).toString(), i);
    }
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QVariantList &p = parts.at(i);
        const QString part = p.at(kTrackedPart).toString();
        const double quantity = p.at(kQuantityUsed).toDouble();
        if (!lastLine.contains(part) || quantity <= 0)
            continue;
        const double before = stock.value(part);
        if (before - quantity >= -clsPart::kMaxStock && lastLine.value(part) != i) {
            stock[part] = before - quantity;
            continue;
        }
        return SqlError{kRefused,
                        QStringLiteral("Line %1 uses %2 of the part %3: its stock of %4 would "
                                       "fall below -%5.")
                            .arg(p.at(kPartLine).toLongLong())
                            .arg(QString::number(quantity, 'g', 12),
                                 p.at(kPartAsTyped).toString().left(40),
                                 QString::number(before, 'g', 12))
                            .arg(qint64(clsPart::kMaxStock))};
    }
    return success();
}

// Part history for every claimed part line; the quantities used leave the stock of tracked parts
// (a part that is gone is written to history, no stock), never past the stock's bound.
Status postParts(const QList<QVariantList> &parts)
{
    QVariantList history;
    QMap<QString, double> byPart;
    for (const QVariantList &p : parts) {
        history += p.mid(0, kPartHistoryColumns);
        if (!p.at(kTrackedPart).isNull() && p.at(kQuantityUsed).toDouble() > 0)
            byPart[p.at(kTrackedPart).toString()] += p.at(kQuantityUsed).toDouble();
    }
    if (Status s = changeAllRows(kPartHistoryRows, kPartHistoryRow, history); !s)
        return s;
    if (byPart.isEmpty())
        return success();
    if (const Result<QHash<QString, QString>> claimed = claimStocks(byPart.keys()); !claimed)
        return claimed.error();
    QVariantList binds;
    for (auto it = byPart.cbegin(); it != byPart.cend(); ++it)
        binds << it.key() << it.value();
    const Result<RowSet> lowered = Sql::changeReturningOverList(
        gcnMain.db(),
        {.sql = kLowerStocks, .row = kLowerStockRow, .after = {-clsPart::kMaxStock}},
        binds);
    if (!lowered)
        return lowered.error();
    if (lowered.value().count() == byPart.size())
        return success();
    for (const QVariantList &row : lowered.value().rows())
        byPart.remove(row.at(0).toString());
    return refusedStock(parts, byPart.keys());
}

void reportFailure(const QString &procedure, const SqlError &error)
{
    HandleError(kModule, procedure, error);
}

// The completed and skipped lines of the work orders, claimed. History holds a line of a work
// order once: a line it holds already fails the posting.
Result<QList<Claimed>> claim(const QList<qint64> &workOrders)
{
    QList<qint64> sorted = workOrders;
    std::sort(sorted.begin(), sorted.end());
    const Result<QList<QVariantList>> rows =
        selectEach(kClaim.arg(QStringLiteral("%1"), claimLock()), sorted);
    if (!rows)
        return rows.error();
    QList<Claimed> lines;
    for (const QVariantList &row : rows.value()) {
        lines << claimedOf(row);
        if (lines.last().inHistory)
            return SqlError{
                kDuplicateValue,
                QStringLiteral("Line %1 of work order %2 is already in the service history.")
                    .arg(lines.last().line)
                    .arg(lines.last().workOrder),
                kHistoryRows};
    }
    return lines;
}

// The work orders of the list whose lines the service history holds, in list order: of those gone
// or of which nothing was left to claim, another workstation posted them since the list was read.
Result<QList<qint64>> postedBefore(const QList<qint64> &workOrders)
{
    QList<qint64> posted;
    const Result<QList<QVariantList>> rows = selectEach(
        QStringLiteral(
            "SELECT DISTINCT WorkorderNo FROM tblWOServiceUsedHistory WHERE WorkorderNo IN (%1)"),
        workOrders);
    if (!rows)
        return rows.error();
    for (const QVariantList &row : rows.value())
        posted << row.at(0).toLongLong();
    QList<qint64> inOrder = workOrders;
    inOrder.removeIf([&](qint64 n) { return !posted.contains(n); });
    return inOrder;
}

} // namespace

void setNextDateConfirmation(NextDateConfirmation confirm)
{
    nextDateConfirmation() = std::move(confirm);
}

qint64 wholeCount(double count)
{
    return qint64(std::nearbyint(count));
}

namespace {

// The part lines of the claimed lines, claimed in their turn (kClaimParts).
Result<QList<QVariantList>> claimParts(QList<qint64> lines)
{
    std::sort(lines.begin(), lines.end());
    return selectEach(kClaimParts.arg(QStringLiteral("%1"), partClaimLock()), lines);
}

// Writes what the claimed lines make: their history rows, their services moved on, the readings,
// the next dates, the part history and the stock. Returns the posted lines. The next dates are
// worked out first: when a question about one is still to be asked (`answers.unanswered`),
// nothing has been written.
Result<QList<qint64>> postLines(const QList<Claimed> &claimed, NextDateAnswers &answers)
{
    QList<qint64> lines;
    for (const Claimed &line : claimed)
        lines << line.line;
    if (lines.isEmpty())
        return lines;
    const Result<Effects> effects = effectsOf(claimed);
    if (!effects)
        return effects.error();
    const Result<QList<std::pair<qint32, QDate>>> next = nextDates(effects.value(), answers);
    if (!next)
        return next.error();
    if (!answers.unanswered.isEmpty())
        return lines;
    const Result<QList<QVariantList>> parts = claimParts(lines);
    if (!parts)
        return parts.error();
    if (Status s = changeEach(kHistoryRows, lines); !s)
        return s.error();
    if (Status s = writeServiceChanges(effects.value()); !s)
        return s.error();
    if (Status s = writeReadings(effects.value()); !s)
        return s.error();
    if (Status s = writeNextDates(next.value()); !s)
        return s.error();
    if (Status s = postParts(parts.value()); !s)
        return s.error();
    return lines;
}

} // namespace

namespace {

QString numberList(const QList<qint64> &numbers)
{
    QStringList texts;
    for (const qint64 n : numbers)
        texts << QString::number(n);
    return texts.join(QStringLiteral(", "));
}

// The work orders of the list whose completed or skipped meter lines all have a count; the
// others are held back.
struct HoldBack
{
    QList<qint64> posted;
    QList<qint64> held;
};

Result<HoldBack> splitHeldBack(const QList<qint64> &workOrders)
{
    const Result<QList<QVariantList>> uncounted =
        selectEach(QStringLiteral("SELECT WorkOrderNo, Period FROM tblWoServiceUsed WHERE "
                                  "WorkOrderNo IN (%1) AND CountValue IS NULL AND (Completed <> 0 "
                                  "OR Skip <> 0)"),
                   workOrders);
    if (!uncounted)
        return uncounted.error();
    QSet<qint64> held;
    for (const QVariantList &row : uncounted.value()) {
        if (!meterWordOfPeriod(row.at(1).toString()).isEmpty())
            held.insert(row.at(0).toLongLong());
    }
    HoldBack split;
    for (const qint64 workOrder : workOrders)
        (held.contains(workOrder) ? split.held : split.posted) << workOrder;
    return split;
}

} // namespace

QString heldBackMessage(const QList<qint64> &held)
{
    return QStringLiteral(
               "Following Work Orders (%1) aren't posted. Enter counts for these Work Orders.")
        .arg(numberList(held));
}

QString postedElsewhereMessage(const QList<qint64> &workOrders)
{
    return (workOrders.size() == 1
                ? QStringLiteral("Work order %1 was already posted on another workstation.")
                : QStringLiteral("Work orders %1 were already posted on another workstation."))
        .arg(numberList(workOrders));
}

QString noLongerCompleteMessage(const QList<qint64> &workOrders)
{
    return (workOrders.size() == 1
                ? QStringLiteral("Work order %1 was not posted: it is no longer complete (it was "
                                 "changed on another workstation).")
                : QStringLiteral("Work orders %1 were not posted: they are no longer complete "
                                 "(they were changed on another workstation)."))
        .arg(numberList(workOrders));
}

QString postedOnAnotherWorkstation(qint64 workOrder)
{
    return OpenWork::postedOnAnotherWorkstation(workOrder);
}

Result<bool> wasPosted(qint64 workOrder)
{
    const Result<QList<qint64>> posted = postedBefore({workOrder});
    if (!posted)
        return posted.error();
    return !posted.value().isEmpty();
}

namespace {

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

Result<Listed> listed(const QList<qint64> &workOrders)
{
    QList<qint64> unique;
    for (const qint64 n : workOrders) {
        if (!unique.contains(n))
            unique << n;
    }
    QList<qint64> sorted = unique;
    std::sort(sorted.begin(), sorted.end());
    const Result<QList<QVariantList>> rows = selectEach(
        QStringLiteral("SELECT WorkorderNo, Complete FROM tblWorkorder WHERE WorkorderNo IN (%1) "
                       "ORDER BY WorkorderNo") +
            (Sql::isServer(gcnMain.db()) ? QStringLiteral(" FOR UPDATE") : QString()),
        sorted);
    if (!rows)
        return rows.error();
    QHash<qint64, bool> complete;
    for (const QVariantList &row : rows.value())
        complete.insert(row.at(0).toLongLong(), row.at(1).toLongLong() != 0);
    // A work order gone, or no longer complete, whose lines history holds was posted on another
    // workstation since the list was read (a posting clears Complete of a work order it leaves
    // open lines in); one gone otherwise was deleted.
    Listed found;
    QList<qint64> notComplete;
    for (const qint64 n : unique) {
        if (complete.value(n))
            found.existing << n;
        else
            notComplete << n;
    }
    const Result<QList<qint64>> posted = postedBefore(notComplete);
    if (!posted)
        return posted.error();
    found.postedElsewhere = posted.value();
    for (const qint64 n : notComplete) {
        if (complete.contains(n) && !found.postedElsewhere.contains(n))
            found.noLongerComplete << n;
    }
    return found;
}

// What was posted leaves the open work: the posted lines and their part lines, and the work
// orders left without lines; the work orders of the list that were posted no longer count as
// complete. Work orders the list did not hold keep Complete and their completed date: another
// workstation may have completed one since this list was read.
Status removePosted(const QList<qint64> &lines, const QList<qint64> &posted)
{
    if (Status s = changeEach(
            QStringLiteral("DELETE FROM tblWoPartUsed WHERE ServiceUsedID IN (%1)"), lines);
        !s)
        return s;
    if (Status s = changeEach(
            QStringLiteral("DELETE FROM tblWoServiceUsed WHERE NServiceUsedID IN (%1)"), lines);
        !s)
        return s;
    if (Status s = changeEach(
            QStringLiteral("DELETE FROM tblWorkorder WHERE WorkorderNo IN (%1) AND NOT EXISTS "
                           "(SELECT 1 FROM tblWoServiceUsed WHERE tblWoServiceUsed.WorkOrderNo = "
                           "tblWorkorder.WorkorderNo)"),
            posted);
        !s)
        return s;
    // A batch write from no copy a person saw: it goes over the work orders this posting claimed
    // (locked by its first read), so it counts the row version on without testing one.
    return changeEach(QStringLiteral("UPDATE tblWorkorder SET Complete = 0, CompletedDate = NULL, "
                                     "RowVersion = RowVersion + 1 WHERE WorkorderNo IN (%1) AND "
                                     "(Complete <> 0 OR CompletedDate IS NOT NULL)"),
                      posted);
}

// A posting that waited too long for a lock another workstation held on the same work orders:
// nothing was posted. (A deadlock the server broke, which may be over parts' stocks that a
// booking of receipts holds, is told in words that fit either: heldElsewhereMessage.)
QString postedMeanwhileMessage()
{
    return QStringLiteral("Another workstation is posting or changing these work orders at this "
                          "moment. Nothing was posted; please choose Post again.");
}

// Tells which listed work orders another workstation posted, and which it un-ticked (they were
// not posted); after the posting's scope ended.
void tellChangedElsewhere(const QList<qint64> &noLongerComplete,
                          const QList<qint64> &postedElsewhere)
{
    if (!noLongerComplete.isEmpty())
        prompter().inform(noLongerCompleteMessage(noLongerComplete), Prompter::Icon::Information);
    if (!postedElsewhere.isEmpty())
        prompter().inform(postedElsewhereMessage(postedElsewhere), Prompter::Icon::Information);
}

// The lines claimed, and the work orders of `posted` of which nothing was claimed because another
// workstation posted them first (they leave `posted` and join `postedElsewhere`).
Result<QList<Claimed>> claimOwn(HoldBack &split, QList<qint64> &postedElsewhere)
{
    const Result<QList<Claimed>> claimed = claim(split.posted);
    if (!claimed)
        return claimed.error();
    QList<qint64> empty = split.posted;
    for (const Claimed &line : claimed.value())
        empty.removeAll(line.workOrder);
    const Result<QList<qint64>> taken = postedBefore(empty);
    if (!taken)
        return taken.error();
    split.posted.removeIf([&](qint64 n) { return taken.value().contains(n); });
    postedElsewhere += taken.value();
    return claimed;
}

// One pass of the posting in its own TransactionScope. No value: the pass met next dates to ask
// about; it was undone and nothing was reported.
std::optional<bool> postOnce(QList<qint64> &workOrders, NextDateAnswers &answers)
{
    TransactionScope scope;
    // Undoes the posting first, then tells or reports: nothing of it is held while the message
    // or the report is open.
    auto fail = [&](const QString &procedure, const SqlError &error) {
        scope.rollback();
        workOrders.clear();
        if (error.number == kRefused)
            prompter().inform(error.description + QStringLiteral(" Nothing was posted."),
                              Prompter::Icon::Warning);
        else if (error.isDeadlock())
            prompter().inform(heldElsewhereMessage(
                                  QStringLiteral("Nothing was posted; please choose Post again.")),
                              Prompter::Icon::Information);
        else if (error.isBusy())
            prompter().inform(postedMeanwhileMessage(), Prompter::Icon::Information);
        else
            reportFailure(procedure, error);
        return false;
    };
    // Nothing of the list is left to post here.
    auto none = [&](const QList<qint64> &noLongerComplete, const QList<qint64> &postedElsewhere) {
        scope.rollback();
        workOrders.clear();
        tellChangedElsewhere(noLongerComplete, postedElsewhere);
        return false;
    };
    const QString self = QStringLiteral("PostWorkOrder");
    if (!scope.started())
        return fail(self, scope.started().error());
    const Result<Listed> found = listed(workOrders);
    if (!found)
        return fail(self, found.error());
    QList<qint64> postedElsewhere = found.value().postedElsewhere;
    const QList<qint64> &noLongerComplete = found.value().noLongerComplete;
    if (found.value().existing.isEmpty())
        return none(noLongerComplete, postedElsewhere);
    const Result<HoldBack> held = splitHeldBack(found.value().existing);
    if (!held)
        return fail(self, held.error());
    HoldBack split = held.value();
    if (!split.posted.isEmpty()) {
        const QString procedure = QStringLiteral("AddServiceHistoryRecord");
        const Result<QList<Claimed>> claimed = claimOwn(split, postedElsewhere);
        if (!claimed)
            return fail(procedure, claimed.error());
        if (split.posted.isEmpty() && split.held.isEmpty())
            return none(noLongerComplete, postedElsewhere);
        const Result<QList<qint64>> lines = postLines(claimed.value(), answers);
        if (!lines)
            return fail(procedure, lines.error());
        if (!answers.unanswered.isEmpty())
            return std::nullopt;
        if (Status s = removePosted(lines.value(), split.posted); !s)
            return fail(self, s.error());
    }
    if (Status s = scope.commit(); !s)
        return fail(self, s.error());
    if (!split.held.isEmpty())
        prompter().inform(heldBackMessage(split.held), Prompter::Icon::None);
    tellChangedElsewhere(noLongerComplete, postedElsewhere);
    workOrders = split.posted;
    return true;
}

} // namespace

bool PostWorkOrder(QList<qint64> &workOrders)
{
    // Nothing waits for the user while the posting holds the write lock: a pass that meets next
    // dates to ask about is undone, the questions are asked, and the posting runs again with the
    // answers.
    NextDateAnswers answers;
    for (;;) {
        if (const std::optional<bool> posted = postOnce(workOrders, answers))
            return *posted;
        if (Status s = askNextDates(answers); !s) {
            workOrders.clear();
            reportFailure(QStringLiteral("AddServiceHistoryRecord"), s.error());
            return false;
        }
    }
}

PostedPrintouts::Outcome PostedPrintouts::Start()
{
    m_step = Step::ListQuestion;
    return {QStringLiteral("Do you want to print a list of Work Orders posted?"), {}};
}

PostedPrintouts::Outcome PostedPrintouts::Answer(bool yes)
{
    const Step asked = std::exchange(m_step, Step::Done);
    if (asked == Step::ListQuestion && yes) {
        m_step = Step::EachQuestion;
        return {QStringLiteral("Do you want to print out each individual Work Order"), {}};
    }
    if (asked != Step::EachQuestion)
        return {};
    if (yes)
        return {{}, {Report::Detail, Report::Summary}};
    return {{}, {Report::Summary}};
}

void showPostedReports(const QList<PostedPrintouts::Report> &reports, const QList<qint64> &posted)
{
    for (const PostedPrintouts::Report report : reports) {
        const bool summary = report == PostedPrintouts::Report::Summary;
        ReportPreview::ShowWorkorderHistoryReport(
            ReportPreview::workorderHistoryStatement(posted, summary), summary);
    }
}

} // namespace WorkOrderPosting
