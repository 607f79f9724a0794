#include "parts/receiving.h"

#include "core/database.h"
#include "core/transaction.h"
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

Status saveReceipts(const QList<Receipt> &receipts)
{
    return ManagerSupport::inTransaction([&]() -> Status {
        for (const Receipt &r : receipts) {
            if (r.received == 0)
                continue;
            Status s = ManagerSupport::executeOne(
                gcnMain.db(),
                QStringLiteral("UPDATE tblPart SET Quantity = COALESCE(Quantity, 0) + ?, "
                               "RowVersion = RowVersion + 1 WHERE PartID = ?"),
                {r.received, r.partId});
            if (!s)
                return s;
        }
        return success();
    });
}
