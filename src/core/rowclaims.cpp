#include "core/rowclaims.h"

#include "core/database.h"

namespace Claims {

namespace {

struct KindTable
{
    const char *table;
    const char *key;
};

KindTable tableOf(Kind kind)
{
    switch (kind) {
    case Kind::WorkOrders:
        return {"tblWorkorder", "WorkorderNo"};
    case Kind::Lines:
        return {"tblWoServiceUsed", "NServiceUsedID"};
    case Kind::Services:
        return {"tblServiceUsed", "ServiceUsedID"};
    case Kind::Units:
        return {"tblEquipment", "EquipmentID"};
    }
    return {};
}

QString lockOf(Hold hold)
{
    switch (hold) {
    case Hold::Key:
        return QStringLiteral("FOR KEY SHARE");
    case Hold::Change:
        return QStringLiteral("FOR NO KEY UPDATE");
    case Hold::Removal:
        return QStringLiteral("FOR UPDATE");
    }
    return {};
}

// The keys of the rows `where` picks, in ascending order, locked with `hold` as they are read:
// the server locks the rows of a statement in the order its ORDER BY gives them.
QString claimed(Kind kind, const QString &where, Hold hold)
{
    const KindTable t = tableOf(kind);
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %1 %4")
        .arg(QLatin1String(t.key), QLatin1String(t.table), where, lockOf(hold));
}

} // namespace

Status claim(Kind kind, const Sql::ListPart &where, Hold hold)
{
    const QSqlDatabase db = gcnMain.db();
    if (!Sql::isServer(db))
        return success();
    const Result<RowSet> rows = Sql::select(db, claimed(kind, where.sql, hold), where.binds);
    if (!rows)
        return rows.error();
    return success();
}

Status claim(Kind kind, const QList<qint64> &keys, Hold hold)
{
    if (keys.isEmpty())
        return success();
    return claim(kind, Sql::inList(gcnMain.db(), QLatin1String(tableOf(kind).key), keys), hold);
}

Result<int> changeInKeyOrder(Kind kind,
                             const QString &assignments,
                             const QVariantList &values,
                             const Sql::ListPart &where)
{
    const QSqlDatabase db = gcnMain.db();
    const KindTable t = tableOf(kind);
    if (!Sql::isServer(db))
        return Sql::execute(db,
                            QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                .arg(QLatin1String(t.table), assignments, where.sql),
                            values + where.binds);
    // The subquery's rows are locked in its order before the update writes them: read first by a
    // hash of the update's plan, or one by one ahead of a loop over them.
    return Sql::execute(db,
                        QStringLiteral("UPDATE %1 SET %2 FROM (%3) AS claimed (ClaimedKey) "
                                       "WHERE %1.%4 = claimed.ClaimedKey")
                            .arg(QLatin1String(t.table),
                                 assignments,
                                 claimed(kind, where.sql, Hold::Change),
                                 QLatin1String(t.key)),
                        values + where.binds);
}

QString lockClause(Hold hold, const QString &table)
{
    if (!Sql::isServer(gcnMain.db()))
        return QString();
    return QLatin1Char(' ') + lockOf(hold) + QStringLiteral(" OF ") + table;
}

Status changeLinesAndServices(const QString &assignments,
                              const QVariantList &values,
                              const Sql::ListPart &where)
{
    const Sql::ListPart theirWorkOrders{
        QStringLiteral("WorkorderNo IN (SELECT WorkOrderNo FROM tblWoServiceUsed WHERE ") +
            where.sql + QLatin1Char(')'),
        where.binds};
    if (Status held = claim(Kind::WorkOrders, theirWorkOrders, Hold::Key); !held)
        return held;
    for (const Kind kind : {Kind::Lines, Kind::Services}) {
        if (const Result<int> changed = changeInKeyOrder(kind, assignments, values, where);
            !changed)
            return changed.error();
    }
    return success();
}

} // namespace Claims
