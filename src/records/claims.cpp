#include "records/claims.h"

#include "core/database.h"
#include "core/listreads.h"

namespace {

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

// The rows of a kind the keys name (`sql` with the condition on `column` at %1), locked on the
// server in ascending key order in one statement whatever the list's length (the statement's
// ORDER BY is the order its rows are locked in); nothing on SQLite.
Status lockInKeyOrder(const QString &sql, const QString &column, const QList<qint64> &keys)
{
    const QSqlDatabase db = gcnMain.db();
    if (keys.isEmpty() || !Sql::isServer(db))
        return success();
    const Sql::ListPart named = Sql::inList(db, column, keys);
    const Result<RowSet> claimed = Sql::select(db, sql.arg(named.sql), named.binds);
    if (!claimed)
        return claimed.error();
    return success();
}

} // namespace

Result<RowSet> claimedParts(const QStringList &partIds)
{
    const QSqlDatabase db = gcnMain.db();
    const Sql::ListPart list = Sql::textTable(db, QStringLiteral("r"), partIds);
    return Sql::select(db, claimStatement(db, list.sql), list.binds);
}

Result<QHash<QString, QString>> claimStocks(const QStringList &partIds)
{
    QHash<QString, QString> parts;
    if (partIds.isEmpty())
        return parts;
    const Result<RowSet> found = claimedParts(partIds);
    if (!found)
        return found.error();
    for (const QVariantList &row : found.value().rows())
        parts.insert(row.at(0).toString(), row.at(1).toString());
    return parts;
}

Status claimUnits(const QList<qint64> &units)
{
    return lockInKeyOrder(QStringLiteral("SELECT EquipmentID FROM tblEquipment WHERE %1 "
                                         "ORDER BY EquipmentID FOR NO KEY UPDATE"),
                          QStringLiteral("EquipmentID"),
                          units);
}

Status claimMeterServices(const QList<qint64> &units)
{
    return lockInKeyOrder(
        QStringLiteral("SELECT ServiceUsedID FROM tblServiceUsed WHERE %1 AND "
                       "Period IN ('C', 'H', 'K', 'I') ORDER BY ServiceUsedID FOR NO KEY UPDATE"),
        QStringLiteral("EquipmentID"),
        units);
}
