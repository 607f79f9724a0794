#include "parts/receiving.h"

#include "core/database.h"
#include "core/transaction.h"
#include "records/clspart.h"
#include "records/managersupport.h"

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

// Books one receipt, bounded on the side it moves the stock to. No row changed: the part is gone,
// or the stock (read only to tell why) would pass its bound.
Status receive(const Receipt &r)
{
    // A receipt adds an amount to whatever stock is stored now, not a copy a person saw, and the
    // bound stands in the statement: the version is counted up (a part screen's copy read before
    // refuses its save), not tested.
    const bool adds = r.received > 0;
    const double bound = adds ? clsPart::kMaxStock : -clsPart::kMaxStock;
    const QString sql =
        QStringLiteral(
            "UPDATE tblPart SET Quantity = COALESCE(Quantity, 0) + ?, "
            "RowVersion = RowVersion + 1 WHERE PartID = ? AND COALESCE(Quantity, 0) + ? ") +
        (adds ? QStringLiteral("<= ?") : QStringLiteral(">= ?"));
    const Result<int> booked =
        Sql::execute(gcnMain.db(), sql, {r.received, r.partId, r.received, bound});
    if (!booked)
        return booked.error();
    if (booked.value() > 0)
        return success();
    const auto found = stockAtRefusal(r.partId, r.received);
    if (!found)
        return found.error();
    if (!found.value())
        return SqlError{ManagerSupport::kRecordNotFound,
                        QStringLiteral("The record no longer exists; it may have been deleted."),
                        sql};
    return SqlError{kPastStockBound,
                    QStringLiteral("Receiving %1 of the part %2 would take its stock from %3 to "
                                   "%4, beyond %5.")
                        .arg(number(r.received),
                             r.partId.left(40),
                             number(found.value()->stock),
                             number(found.value()->wouldLeave),
                             number(bound)),
                    sql};
}

} // namespace

Status saveReceipts(const QList<Receipt> &receipts)
{
    return ManagerSupport::inTransaction([&]() -> Status {
        for (const Receipt &r : receipts) {
            if (r.received == 0)
                continue;
            if (Status s = receive(r); !s)
                return s;
        }
        return success();
    });
}
