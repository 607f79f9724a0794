/*
 * Reads and writes the part rows of one service target. The SQL is built from the target's table
 * and key-column names, while the key and values are bound as parameters. partTable derives the
 * parts table that every other function uses. partList and partCost read; addParts, removePart and
 * savePartRow write, and only addParts wraps its writes in ManagerSupport::inTransaction.
 */
#include "services/serviceparts.h"

#include "core/database.h"
#include "records/managersupport.h"

#include <cmath>

namespace ServiceParts {

QString partTable(const Services::Target &target)
{
    // For example, a table of "tblServiceUsed" gives "tblServiceUsedPart".
    return target.table() + QStringLiteral("Part");
}

// The table and column names below are the target's own texts; values are bound.
Result<RowSet> partList(const Services::Target &target)
{
    const QString parts = partTable(target);
    // The LEFT JOIN keeps parts that have no tblPart row; their description comes back null.
    return Sql::select(
        gcnMain.db(),
        QStringLiteral(
            "SELECT p.PartID AS \"Part Number\", tblPart.Description AS \"Description\", "
            "p.QuantityRequired AS \"Qty Req\", p.Price AS \"Price\" "
            "FROM %1 p LEFT JOIN tblPart ON p.PartID = tblPart.PartID "
            "WHERE p.%2 = ? ORDER BY p.PartID")
            .arg(parts, target.keyColumn()),
        {target.key});
}

Result<double> partCost(const Services::Target &target)
{
    auto sum =
        Sql::selectValue(gcnMain.db(),
                         QStringLiteral("SELECT SUM(QuantityRequired * Price) FROM %1 WHERE %2 = ?")
                             .arg(partTable(target), target.keyColumn()),
                         {target.key});
    if (!sum)
        return sum.error();
    return std::round(sum.value().toDouble() * 100.0) / 100.0;
}

QString exclusionList(const QStringList &partIds)
{
    QStringList quoted;
    // The id is taken by value, so replacing quotes leaves the caller's list untouched: O'Ring
    // becomes 'O''Ring'.
    for (QString id : partIds)
        quoted << QLatin1Char('\'') + id.replace(QLatin1Char('\''), QStringLiteral("''")) +
                      QLatin1Char('\'');
    return quoted.join(QStringLiteral(", "));
}

Status addParts(const Services::Target &target, const QList<PartPick> &picks)
{
    const QString sql =
        QStringLiteral("INSERT INTO %1 (PartID, %2, QuantityRequired, Price, SupplierID) "
                       "VALUES (?, ?, ?, ?, ?)")
            .arg(partTable(target), target.keyColumn());
    // Each pick must change exactly one row. The first pick that does not returns its failing
    // status, and the whole transaction fails with it.
    return ManagerSupport::inTransaction([&]() -> Status {
        for (const PartPick &p : picks) {
            if (Status s = ManagerSupport::changeExactlyOneRow(
                    gcnMain.db(), sql, {p.partId, target.key, p.quantity, p.price, p.supplierId});
                !s)
                return s;
        }
        return success();
    });
}

Status removePart(const Services::Target &target, const QString &partId)
{
    return ManagerSupport::executeAny(gcnMain.db(),
                                      QStringLiteral("DELETE FROM %1 WHERE PartID = ? AND %2 = ?")
                                          .arg(partTable(target), target.keyColumn()),
                                      {partId, target.key});
}

Status
savePartRow(const Services::Target &target, const QString &partId, double quantity, double price)
{
    // Quantity and price are always written together, so a caller changing one passes the other as
    // it currently stands.
    return ManagerSupport::executeAny(
        gcnMain.db(),
        QStringLiteral("UPDATE %1 SET QuantityRequired = ?, Price = ? "
                       "WHERE PartID = ? AND %2 = ?")
            .arg(partTable(target), target.keyColumn()),
        {quantity, price, partId, target.key});
}

} // namespace ServiceParts
