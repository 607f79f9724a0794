#include "parts/receiving.h"

#include "core/database.h"
#include "core/transaction.h"
#include "records/claims.h"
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
            "SELECT COALESCE(Quantity, 0) AS Stock, COALESCE(Quantity, 0) + ? AS NewStock, "
            "PartID FROM tblPart WHERE PartID = ?"),
        {change, partId});
    if (!stock)
        return stock.error();
    if (stock.value().isEmpty())
        return std::optional<RefusedStock>();
    const RowSet &row = stock.value();
    return std::optional<RefusedStock>(
        RefusedStock{row.valueAt(0, QStringLiteral("Stock")).toDouble(),
                     row.valueAt(0, QStringLiteral("NewStock")).toDouble(),
                     row.valueAt(0, QStringLiteral("PartID")).toString()});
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
                             found.value()->part.left(40),
                             number(found.value()->stock),
                             number(found.value()->wouldLeave),
                             number(bound)),
                    sql};
}

// A part's quantity to book, under its own number.
using PartQuantity = std::pair<QString, double>;

// The receipts added up by the number each gives, the numbers that give nothing in all kept
// (whether they name a part is told by the claim, or by the booking).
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

// The receipts added up by the part each names as SQLite's files compare part numbers (NOCASE:
// "abc" and "ABC" are one part), under the first number given for it, in part order; parts whose
// receipts add up to nothing are left out. Whether each names a part is left to the booking.
QList<PartQuantity> receivedByFold(const QHash<QString, double> &given)
{
    struct Given
    {
        QByteArray key;
        QString number;
        double received;
    };
    QList<Given> numbers;
    numbers.reserve(given.size());
    for (auto it = given.cbegin(); it != given.cend(); ++it)
        numbers.append({Sql::nocaseKey(it.key()), it.key(), it.value()});
    std::sort(numbers.begin(), numbers.end(), [](const Given &a, const Given &b) {
        return a.key < b.key;
    });
    QList<PartQuantity> byPart;
    byPart.reserve(numbers.size());
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (i > 0 && numbers.at(i).key == numbers.at(i - 1).key)
            byPart.last().second += numbers.at(i).received;
        else
            byPart.append({numbers.at(i).number, numbers.at(i).received});
    }
    byPart.removeIf([](const PartQuantity &p) { return p.second == 0; });
    return byPart;
}

// The receipts added up by the part each names, in part order. On the server the parts are
// claimed first (claimedParts), which locks them in that order and gives each number its part's
// own. SQLite's write transaction holds every part already and its files compare part numbers by
// a fold the program knows, so there they are added up by that fold without a read of the parts
// (a third of a large booking's time): a number that names no part is then refused by the
// booking, as one whose part is deleted meanwhile is on the server.
Result<QList<PartQuantity>> partsReceived(const QHash<QString, double> &given)
{
    if (!Sql::isServer(gcnMain.db()))
        return receivedByFold(given);
    const Result<RowSet> claimed = claimedParts(given.keys());
    if (!claimed)
        return claimed.error();
    return receivedByPart(given, claimed.value());
}

// Books the parts' quantities; the first part (in part order) whose receipt was refused is told.
// The parts the booking changed come back under their own numbers, which the numbers booked equal
// as the database compares them.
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
    QSet<QByteArray> changed;
    for (const QVariantList &row : booked.value().rows())
        changed.insert(Sql::nocaseKey(row.at(0).toString()));
    for (const PartQuantity &p : byPart) {
        if (!changed.contains(Sql::nocaseKey(p.first)))
            return refusal(p.first, p.second, kReceive);
    }
    return success();
}

} // namespace

Status saveReceipts(const QList<Receipt> &receipts)
{
    const QHash<QString, double> given = receivedByNumber(receipts);
    if (given.isEmpty())
        return success();
    return ManagerSupport::inTransaction([&]() -> Status {
        const Result<QList<PartQuantity>> byPart = partsReceived(given);
        if (!byPart)
            return byPart.error();
        return book(byPart.value());
    });
}
