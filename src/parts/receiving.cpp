#include "parts/receiving.h"

#include "core/database.h"
#include "core/transaction.h"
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

// Books the quantities of the parts from `first` on, `count` of them; the first part of the run
// (in part order) whose receipt was refused is told.
Status receive(const QList<std::pair<QString, double>> &byPart, qsizetype first, qsizetype count)
{
    QVariantList binds;
    for (qsizetype i = first; i < first + count; ++i)
        binds << byPart.at(i).first << byPart.at(i).second;
    binds << clsPart::kMaxStock << -clsPart::kMaxStock;
    const QString sql = kReceive.arg(Sql::placeholders(count, kReceiptRow));
    const Result<RowSet> booked = Sql::changeReturning(gcnMain.db(), sql, binds);
    if (!booked)
        return booked.error();
    if (booked.value().count() == count)
        return success();
    QSet<QString> changed;
    for (const QVariantList &row : booked.value().rows())
        changed.insert(row.at(0).toString().toLower());
    for (qsizetype i = first; i < first + count; ++i) {
        if (!changed.contains(byPart.at(i).first.toLower()))
            return refusal(byPart.at(i).first, byPart.at(i).second, sql);
    }
    return success();
}

} // namespace

Status saveReceipts(const QList<Receipt> &receipts)
{
    QMap<QString, double> received;
    for (const Receipt &r : receipts) {
        if (r.received != 0)
            received[r.partId] += r.received;
    }
    QList<std::pair<QString, double>> byPart;
    for (auto it = received.cbegin(); it != received.cend(); ++it) {
        if (it.value() != 0)
            byPart.append({it.key(), it.value()});
    }
    return ManagerSupport::inTransaction([&]() -> Status {
        return Sql::forEachRun(
            byPart.size(),
            2,
            [&](qsizetype first, qsizetype count) { return receive(byPart, first, count); },
            2);
    });
}
