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

// A condition on the kind's table: its key is one of the keys claimed() takes, locked in
// ascending order before the statement reads a row by it. The claimed keys are one array, read
// once at the statement's start (an initial plan), so the rows are then reached by the key's index
// whatever the size of the table: a join to the claim instead may be planned as a hash over the
// whole table, read for a few rows.
QString keyClaimed(Kind kind, const QString &where, Hold hold)
{
    return QStringLiteral("%1 = ANY (ARRAY(%2))")
        .arg(QLatin1String(tableOf(kind).key), claimed(kind, where, hold));
}

// The open lines that `where` picks, as a condition that holds their work orders' keys first: the
// work orders of the lines `where` picks are claimed (Hold::Key, ascending) at the statement's
// start, and the lines are then read by their work orders' index from the work orders held. So
// every work order is locked before the first line, and the open lines, which have no index for
// `where`, are read by it once. A line under no work order (the keys allow one, though no writer
// makes it) has none to hold and is picked all the same, as the plain update on SQLite picks it.
Sql::ListPart linesOfHeldWorkOrders(const Sql::ListPart &where)
{
    const QString theirWorkOrders =
        QStringLiteral("WorkorderNo = ANY (ARRAY(SELECT WorkOrderNo FROM tblWoServiceUsed WHERE ") +
        where.sql + QStringLiteral("))");
    return {QStringLiteral("(WorkOrderNo IS NULL OR WorkOrderNo = ANY (ARRAY(%1))) AND (%2)")
                .arg(claimed(Kind::WorkOrders, theirWorkOrders, Hold::Key), where.sql),
            where.binds + where.binds};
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
    // Every row is locked, in ascending key order, before the update writes the first.
    return Sql::execute(
        db,
        QStringLiteral("UPDATE %1 SET %2 WHERE %3")
            .arg(QLatin1String(t.table), assignments, keyClaimed(kind, where.sql, Hold::Change)),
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
    const Sql::ListPart lines = Sql::isServer(gcnMain.db()) ? linesOfHeldWorkOrders(where) : where;
    if (const Result<int> changed = changeInKeyOrder(Kind::Lines, assignments, values, lines);
        !changed)
        return changed.error();
    if (const Result<int> changed = changeInKeyOrder(Kind::Services, assignments, values, where);
        !changed)
        return changed.error();
    return success();
}

} // namespace Claims
