#include "records/claims.h"

#include "core/database.h"

#include <QJsonArray>
#include <algorithm>

namespace {

// The parts named by a list bound as one value, joined as the database compares part numbers: the
// number given and the part's own. Ordered by part number; on the server this order is the order
// the rows are locked in.
QString claimStatement(const QSqlDatabase &db)
{
    QString sql = QStringLiteral("SELECT r.value, p.PartID FROM tblPart AS p JOIN %1 ON p.PartID = "
                                 "CAST(r.value AS CITEXT) ORDER BY p.PartID")
                      .arg(Sql::Dialect::jsonTexts(db, QStringLiteral("r")));
    if (Sql::isServer(db))
        sql += QStringLiteral(" FOR NO KEY UPDATE OF p");
    return sql;
}

// The rows of a kind the keys name, locked on the server in ascending key order (the keys are
// sorted, so runs of a long list come in that order too); nothing on SQLite.
Status lockInKeyOrder(const QString &sql, QList<qint64> keys)
{
    const QSqlDatabase db = gcnMain.db();
    if (keys.isEmpty() || !Sql::isServer(db))
        return success();
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    const Result<RowSet> claimed = Sql::selectOverList(db, {sql}, Sql::listValues(keys));
    if (!claimed)
        return claimed.error();
    return success();
}

} // namespace

Result<QHash<QString, QString>> claimStocks(const QStringList &partIds)
{
    QHash<QString, QString> parts;
    if (partIds.isEmpty())
        return parts;
    const QSqlDatabase db = gcnMain.db();
    const Result<RowSet> found =
        Sql::select(db, claimStatement(db), {Sql::jsonValue(QJsonArray::fromStringList(partIds))});
    if (!found)
        return found.error();
    for (const QVariantList &row : found.value().rows())
        parts.insert(row.at(0).toString(), row.at(1).toString());
    return parts;
}

Status claimUnits(QList<qint64> units)
{
    return lockInKeyOrder(QStringLiteral("SELECT EquipmentID FROM tblEquipment WHERE EquipmentID "
                                         "IN (%1) ORDER BY EquipmentID FOR NO KEY UPDATE"),
                          std::move(units));
}

Status claimMeterServices(QList<qint64> units)
{
    return lockInKeyOrder(
        QStringLiteral("SELECT ServiceUsedID FROM tblServiceUsed WHERE EquipmentID IN (%1) AND "
                       "Period IN ('C', 'H', 'K', 'I') ORDER BY ServiceUsedID FOR NO KEY UPDATE"),
        std::move(units));
}
