#include "workorders/posting.h"

#include "records/openwork.h"
#include "schedules/schedulerule.h"
#include "workorders/postinginternal.h"

#include <QSet>
#include <algorithm>

namespace WorkOrderPosting {

namespace Internal {

namespace {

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

// The part lines of the posted lines, claimed with them (on the server locked, in line, part and
// part line order, after their lines) and read once: what the part history holds and what leaves
// the stock both come from this read, so a quantity recorded meanwhile on another workstation is
// either in both or, waiting for the posting to end, finds its line posted. Each part line is a
// row of its own, a part a line holds twice two rows of history and both quantities. A part line
// becomes part history with the part's description and the category's name as text, the supplier's
// name, and quantity used 0 when it is not used and for every part line of a skipped line, whatever
// its mark (a handheld's return file may mark a skipped line's part used, but work not done used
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
    "WHERE p.ServiceUsedID IN (%1) ORDER BY p.ServiceUsedID, p.PartID, p.WoPartUsedID%2");
QString partClaimLock()
{
    return Sql::isServer(gcnMain.db()) ? QStringLiteral(" FOR UPDATE OF p") : QString();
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

QString numberList(const QList<qint64> &numbers)
{
    QStringList texts;
    for (const qint64 n : numbers)
        texts << QString::number(n);
    return texts.join(QStringLiteral(", "));
}

} // namespace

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

Result<QList<QVariantList>> claimParts(QList<qint64> lines)
{
    std::sort(lines.begin(), lines.end());
    return selectEach(kClaimParts.arg(QStringLiteral("%1"), partClaimLock()), lines);
}

} // namespace Internal

using namespace Internal;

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

} // namespace WorkOrderPosting
