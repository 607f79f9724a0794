#include "workorders/postinginternal.h"

#include "core/rowclaims.h"
#include "records/claims.h"
#include "records/clspart.h"

#include <QMap>

namespace WorkOrderPosting::Internal {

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

namespace {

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

} // namespace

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
    // The services the lines move on and date again, claimed in key order after the part lines
    // and before any is written: the updates over their values lock them in their plan's order,
    // which for hundreds of lines is the order the services lie in the table.
    if (Status s = Claims::claim(
            Claims::Kind::Services, effects.value().services.keys(), Claims::Hold::Change);
        !s)
        return s.error();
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

} // namespace WorkOrderPosting::Internal
