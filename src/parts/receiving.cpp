#include "parts/receiving.h"

#include "core/database.h"
#include "core/transaction.h"
#include "records/claims.h"
#include "records/clspart.h"
#include "records/managersupport.h"

#include <QMap>
#include <QSet>

Result<RowSet> receivingPartList(bool reorderOnly)
{
    QString sql =
        QStringLiteral("SELECT PartID AS \"Part Number\", Description AS \"Description\", "
                       "Quantity AS \"Qty on Hand\" FROM tblPart");
    if (reorderOnly)
        sql += QStringLiteral(" WHERE Quantity <= QtyMin");
    sql += QStringLiteral(" ORDER BY PartID");
    return Sql::select(gcnMain.db(), sql);
}

Result<std::optional<RefusedStock>> stockAtRefusal(const QString &partId, double change)
{
    const Result<RowSet> stock = Sql::select(
        gcnMain.db(),
        QStringLiteral(
            "SELECT COALESCE(Quantity, 0) AS Stock, COALESCE(Quantity, 0) + ? AS NewStock "
            "FROM tblPart WHERE PartID = ?"),
        {change, partId});
    if (!stock)
        return stock.error();
    if (stock.value().isEmpty())
        return std::optional<RefusedStock>();
    const RowSet &row = stock.value();
    return std::optional<RefusedStock>(
        RefusedStock{row.valueAt(0, QStringLiteral("Stock")).toDouble(),
                     row.valueAt(0, QStringLiteral("NewStock")).toDouble()});
}

namespace {

QString number(double value)
{
    return QString::number(value, 'g', 12);
}

// Adds the received quantities to their parts' stocks in one relative update, one row of values
// (part, quantity) each: a receipt adds to whatever stock is stored when the statement runs, not
// a copy a person saw, and the statement holds the bound on the side each quantity moves the stock
// to (a return, below 0, only the lower one). The version is counted up (a part screen's copy read
// before refuses its save), not tested. The parts it changed come back (SQLite returns only the
// changed table's columns).
const QString kReceive =
    QStringLiteral("UPDATE tblPart SET Quantity = COALESCE(tblPart.Quantity, 0) + v.column2, "
                   "RowVersion = tblPart.RowVersion + 1 FROM (VALUES %1) AS v "
                   "WHERE tblPart.PartID = v.column1 "
                   "AND (v.column2 < 0 OR COALESCE(tblPart.Quantity, 0) + v.column2 <= ?) "
                   "AND (v.column2 > 0 OR COALESCE(tblPart.Quantity, 0) + v.column2 >= ?) "
                   "RETURNING PartID");
const QString kReceiptRow = QStringLiteral("(CAST(? AS CITEXT), CAST(? AS DOUBLE PRECISION))");

// What refused a part's receipt, read after the refusal: the part is gone, or its stock (read only
// to tell why) would pass its bound.
SqlError refusal(const QString &partId, double received, const QString &sql)
{
    const double bound = received > 0 ? clsPart::kMaxStock : -clsPart::kMaxStock;
    const auto found = stockAtRefusal(partId, received);
    if (!found)
        return found.error();
    if (!found.value())
        return SqlError{ManagerSupport::kRecordNotFound,
                        QStringLiteral("The record no longer exists; it may have been deleted."),
                        sql};
    return SqlError{kPastStockBound,
                    QStringLiteral("Receiving %1 of the part %2 would take its stock from %3 to "
                                   "%4, beyond %5.")
                        .arg(number(received),
                             partId.left(40),
                             number(found.value()->stock),
                             number(found.value()->wouldLeave),
                             number(bound)),
                    sql};
}

// The receipts added up by the part each names (its own number, from the claim), in part order;
// parts whose receipts add up to nothing are left out. A part no longer there fails the booking
// (the first such, in part order).
Result<QMap<QString, double>> receivedByPart(const QList<Receipt> &receipts,
                                             const QHash<QString, QString> &claimed)
{
    QMap<QString, double> byPart;
    QMap<QString, double> gone;
    for (const Receipt &r : receipts) {
        if (r.received == 0)
            continue;
        const auto part = claimed.constFind(r.partId);
        if (part == claimed.cend())
            gone[r.partId] += r.received;
        else
            byPart[*part] += r.received;
    }
    if (!gone.isEmpty())
        return refusal(gone.firstKey(), gone.first(), kReceive);
    byPart.removeIf([](QMap<QString, double>::iterator it) { return it.value() == 0; });
    return byPart;
}

// Books the parts' quantities; the first part (in part order) whose receipt was refused is told.
Status book(const QMap<QString, double> &byPart)
{
    QVariantList rows;
    for (auto it = byPart.cbegin(); it != byPart.cend(); ++it)
        rows << it.key() << it.value();
    const Result<RowSet> booked = Sql::changeReturningOverList(
        gcnMain.db(),
        {.sql = kReceive, .row = kReceiptRow, .after = {clsPart::kMaxStock, -clsPart::kMaxStock}},
        rows);
    if (!booked)
        return booked.error();
    if (booked.value().count() == byPart.size())
        return success();
    QSet<QString> changed;
    for (const QVariantList &row : booked.value().rows())
        changed.insert(row.at(0).toString());
    for (auto it = byPart.cbegin(); it != byPart.cend(); ++it) {
        if (!changed.contains(it.key()))
            return refusal(it.key(), it.value(), kReceive);
    }
    return success();
}

} // namespace

Status saveReceipts(const QList<Receipt> &receipts)
{
    QSet<QString> named;
    for (const Receipt &r : receipts) {
        if (r.received != 0)
            named.insert(r.partId);
    }
    if (named.isEmpty())
        return success();
    return ManagerSupport::inTransaction([&]() -> Status {
        const Result<QHash<QString, QString>> claimed = claimStocks(named.values());
        if (!claimed)
            return claimed.error();
        const Result<QMap<QString, double>> byPart = receivedByPart(receipts, claimed.value());
        if (!byPart)
            return byPart.error();
        return book(byPart.value());
    });
}
