#include "records/openwork.h"

#include "core/database.h"
#include "core/listreads.h"
#include "core/rowclaims.h"
#include "records/managersupport.h"

namespace OpenWork {

namespace {

using Claims::Hold;

// Whether a read found a row; its failure as it is.
Result<bool> found(const QString &sql, const QVariantList &binds)
{
    const Result<RowSet> rows = Sql::select(gcnMain.db(), sql, binds);
    if (!rows)
        return rows.error();
    return !rows.value().isEmpty();
}

SqlError gone(const QString &description)
{
    return SqlError{ManagerSupport::kRecordNotFound, description, {}};
}

// A work order that is gone: posted on another workstation when history holds its lines.
Status refuseGoneWorkOrder(qint64 workOrder)
{
    const Result<bool> posted =
        found(QStringLiteral("SELECT 1 FROM tblWOServiceUsedHistory WHERE WorkorderNo = ? LIMIT 1"),
              {workOrder});
    if (!posted)
        return posted.error();
    if (posted.value())
        return gone(postedOnAnotherWorkstation(workOrder));
    return gone(QStringLiteral("Work order %1 no longer exists; it may have been deleted on "
                               "another workstation.")
                    .arg(workOrder));
}

} // namespace

// A line that is gone: posted on another workstation when history holds it (a line's number is
// never given again, so it names one work order there).
Status refuseGoneLine(qint64 line)
{
    const Result<QVariant> posted = Sql::selectValue(
        gcnMain.db(),
        QStringLiteral("SELECT WorkorderNo FROM tblWOServiceUsedHistory WHERE ServiceUsedID = ?"),
        {line});
    if (!posted)
        return posted.error();
    if (!posted.value().isNull())
        return gone(postedOnAnotherWorkstation(posted.value().toLongLong()));
    return gone(QStringLiteral("The line no longer exists; it may have been removed on another "
                               "workstation."));
}

namespace {

// Takes the work order with `hold` (nothing held on SQLite) and finds it there; one that is gone
// is refused with refuseGoneWorkOrder's words.
Status workOrderThere(qint64 workOrder, Hold hold)
{
    const Result<bool> there =
        found(QStringLiteral("SELECT WorkorderNo FROM tblWorkorder WHERE WorkorderNo = ?") +
                  Claims::lockClause(hold, QStringLiteral("tblWorkorder")),
              {workOrder});
    if (!there)
        return there.error();
    if (there.value())
        return success();
    return refuseGoneWorkOrder(workOrder);
}

// The line with its work order, in one read: the work order's key held, then the line with
// `hold`. The server locks the rows of a result row in the order the locking clauses name them, so
// a writer of the line takes its work order first, where a posting and Delete take it (for update)
// and meet every writer of its lines.
QString lineWithItsWorkOrder(Hold hold)
{
    return QStringLiteral("SELECT l.NServiceUsedID FROM tblWorkorder AS w JOIN tblWoServiceUsed "
                          "AS l ON l.WorkOrderNo = w.WorkorderNo WHERE l.NServiceUsedID = ?") +
           Claims::lockClause(Hold::Key, QStringLiteral("w")) +
           Claims::lockClause(hold, QStringLiteral("l"));
}

// Takes the line with its work order (lineWithItsWorkOrder) and finds it there; one that is gone
// is refused with refuseGoneLine's words.
Status lineThere(qint64 line, Hold hold)
{
    const Result<bool> there = found(lineWithItsWorkOrder(hold), {line});
    if (!there)
        return there.error();
    if (there.value())
        return success();
    return refuseGoneLine(line);
}

} // namespace

QString postedOnAnotherWorkstation(qint64 workOrder)
{
    return QStringLiteral("Work order %1 was posted on another workstation.").arg(workOrder);
}

Status holdWorkOrder(qint64 workOrder)
{
    return workOrderThere(workOrder, Hold::Key);
}

Status holdLine(qint64 line)
{
    return lineThere(line, Hold::Key);
}

Status takeWorkOrder(qint64 workOrder)
{
    return workOrderThere(workOrder, Hold::Removal);
}

Status takeLine(qint64 line)
{
    return lineThere(line, Hold::Removal);
}

Status refuseGonePartLine(qint64 line)
{
    const Result<bool> lineThere =
        found(QStringLiteral("SELECT 1 FROM tblWoServiceUsed WHERE NServiceUsedID = ?"), {line});
    if (!lineThere)
        return lineThere.error();
    if (!lineThere.value())
        return refuseGoneLine(line);
    return gone(QStringLiteral("The part line no longer exists; it may have been removed on "
                               "another workstation."));
}

ManagerSupport::RowKey partLine(qint64 partLineId)
{
    return {QStringLiteral("WoPartUsedID = ?"), {partLineId}};
}

ManagerSupport::RowKey partLineNamed(qint64 line, const QString &part, int earlier)
{
    return {
        QStringLiteral("WoPartUsedID = COALESCE((SELECT WoPartUsedID FROM tblWoPartUsed WHERE "
                       "ServiceUsedID = ? AND PartID = ? ORDER BY WoPartUsedID LIMIT 1 OFFSET ?), "
                       "(SELECT max(WoPartUsedID) FROM tblWoPartUsed WHERE ServiceUsedID = ? AND "
                       "PartID = ?))"),
        {line, part, earlier, line, part}};
}

Status partLineChanged(qint64 line, const Status &changed)
{
    if (!changed && changed.error().number == ManagerSupport::kRecordNotFound)
        return refuseGonePartLine(line);
    return changed;
}

Status lineChanged(qint64 line, const Status &changed)
{
    if (!changed && changed.error().number == ManagerSupport::kRecordNotFound)
        return refuseGoneLine(line);
    return changed;
}

SqlError goneUnder(qint64 workOrder, const SqlError &refused)
{
    if (refused.number != ManagerSupport::kRecordNotFound || workOrder == 0)
        return refused;
    const Result<bool> there =
        found(QStringLiteral("SELECT 1 FROM tblWorkorder WHERE WorkorderNo = ?"), {workOrder});
    if (!there || there.value())
        return refused;
    const Status gone = refuseGoneWorkOrder(workOrder);
    return gone ? refused : gone.error();
}

ManagerSupport::RowKey lineUnderItsWorkOrder(qint64 line)
{
    const QString key = QStringLiteral("NServiceUsedID = ?");
    if (!Sql::isServer(gcnMain.db()))
        return {key, {line}};
    // A locking subquery stays a subplan of the line's filter: it runs as the line is read, before
    // the update locks the line.
    return {key +
                QStringLiteral(" AND (WorkOrderNo IS NULL OR EXISTS (SELECT 1 FROM tblWorkorder "
                               "AS w WHERE w.WorkorderNo = tblWoServiceUsed.WorkOrderNo") +
                Claims::lockClause(Hold::Key, QStringLiteral("w")) + QStringLiteral("))"),
            {line}};
}

Sql::ListPart workOrdersNamed(const QList<qint64> &workOrders, const QList<qint64> &lines)
{
    const QSqlDatabase db = gcnMain.db();
    const Sql::ListPart named = Sql::inList(db, QStringLiteral("WorkorderNo"), workOrders);
    const Sql::ListPart ofLines = Sql::inList(db, QStringLiteral("NServiceUsedID"), lines);
    return {QStringLiteral("%1 OR WorkorderNo IN (SELECT WorkOrderNo FROM tblWoServiceUsed WHERE "
                           "%2)")
                .arg(named.sql, ofLines.sql),
            named.binds + ofLines.binds};
}

Status claimWorkOrdersAndLines(const QList<qint64> &workOrders, const QList<qint64> &lines)
{
    if (workOrders.isEmpty() && lines.isEmpty())
        return success();
    // The work orders in a statement of their own: one that joined them to the lines would lock
    // them in the lines' order.
    if (Status claimed = Claims::claim(
            Claims::Kind::WorkOrders, workOrdersNamed(workOrders, lines), Claims::Hold::Change);
        !claimed)
        return claimed;
    return Claims::claim(Claims::Kind::Lines, lines, Claims::Hold::Change);
}

} // namespace OpenWork
