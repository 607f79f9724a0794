#include "parts/receiving.h"

#include "core/database.h"
#include "core/listreads.h"
#include "core/transaction.h"
#include "records/clspart.h"
#include "records/managersupport.h"

#include <QSet>
#include <algorithm>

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

// The parts named in the list (`list`, a table `r` of its texts), joined as the database compares
// part numbers: the number given and the part's own. Ordered by part number; on the server this
// order is the order the rows are locked in.
QString claimStatement(const QSqlDatabase &db, const QString &list)
{
    QString sql = QStringLiteral("SELECT r.value, p.PartID FROM tblPart AS p JOIN %1 ON p.PartID = "
                                 "CAST(r.value AS CITEXT) ORDER BY p.PartID")
                      .arg(list);
    if (Sql::isServer(db))
        sql += QStringLiteral(" FOR NO KEY UPDATE OF p");
    return sql;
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

// The claim's rows: each number given that names a part, and the part's own number, in part order.
Result<RowSet> claimedRows(const QStringList &partIds)
{
    const QSqlDatabase db = gcnMain.db();
    const Sql::ListPart list = Sql::textTable(db, QStringLiteral("r"), partIds);
    return Sql::select(db, claimStatement(db, list.sql), list.binds);
}

// A part's quantity to book, under its own number.
using PartQuantity = std::pair<QString, double>;

// The receipts added up by the number each gives, the numbers that give nothing in all kept (the
// claim tells whether they name a part).
QHash<QString, double> receivedByNumber(const QList<Receipt> &receipts)
{
    QHash<QString, double> given;
    given.reserve(receipts.size());
    for (const Receipt &r : receipts) {
        if (r.received != 0)
            given[r.partId] += r.received;
    }
    return given;
}

// The first number given (in part order) that names no part, with what it received.
PartQuantity firstGone(const QHash<QString, double> &given, const RowSet &claimed)
{
    QSet<QString> met;
    for (const QVariantList &row : claimed.rows())
        met.insert(row.at(0).toString());
    QStringList gone;
    for (auto it = given.cbegin(); it != given.cend(); ++it) {
        if (!met.contains(it.key()))
            gone << it.key();
    }
    std::sort(gone.begin(), gone.end());
    return {gone.first(), given.value(gone.first())};
}

// The receipts added up by the part each names (its own number, from the claim's rows, which come
// in part order), in part order; parts whose receipts add up to nothing are left out. A number
// that names no part fails the booking (the first such, in part order).
Result<QList<PartQuantity>> receivedByPart(const QHash<QString, double> &given,
                                           const RowSet &claimed)
{
    if (claimed.count() < given.size()) {
        const PartQuantity gone = firstGone(given, claimed);
        return refusal(gone.first, gone.second, kReceive);
    }
    QList<PartQuantity> byPart;
    byPart.reserve(claimed.count());
    for (const QVariantList &row : claimed.rows()) {
        const QString own = row.at(1).toString();
        const double received = given.value(row.at(0).toString());
        if (!byPart.isEmpty() && byPart.last().first == own)
            byPart.last().second += received;
        else
            byPart.append({own, received});
    }
    byPart.removeIf([](const PartQuantity &p) { return p.second == 0; });
    return byPart;
}

// Books the parts' quantities; the first part (in part order) whose receipt was refused is told.
Status book(const QList<PartQuantity> &byPart)
{
    QVariantList rows;
    rows.reserve(byPart.size() * 2);
    for (const PartQuantity &p : byPart)
        rows << p.first << p.second;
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
    for (const PartQuantity &p : byPart) {
        if (!changed.contains(p.first))
            return refusal(p.first, p.second, kReceive);
    }
    return success();
}

} // namespace

Result<QHash<QString, QString>> claimStocks(const QStringList &partIds)
{
    QHash<QString, QString> parts;
    if (partIds.isEmpty())
        return parts;
    const Result<RowSet> found = claimedRows(partIds);
    if (!found)
        return found.error();
    for (const QVariantList &row : found.value().rows())
        parts.insert(row.at(0).toString(), row.at(1).toString());
    return parts;
}

QString heldElsewhereMessage(const QString &nothingDone)
{
    return QStringLiteral("Another workstation was changing some of the same records at the same "
                          "moment. ") +
           nothingDone;
}

Status saveReceipts(const QList<Receipt> &receipts)
{
    const QHash<QString, double> given = receivedByNumber(receipts);
    if (given.isEmpty())
        return success();
    return ManagerSupport::inTransaction([&]() -> Status {
        const Result<RowSet> claimed = claimedRows(given.keys());
        if (!claimed)
            return claimed.error();
        const Result<QList<PartQuantity>> byPart = receivedByPart(given, claimed.value());
        if (!byPart)
            return byPart.error();
        return book(byPart.value());
    });
}
