/*
 * Lists, saves, deletes and use-tests parts in tblPart through gcnMain. The list queries share
 * list(), which reports a failure and hands back an empty row set. A save reads the mode, then
 * runs savePart inside inTransaction, with numberTakenAsSuch turning a key conflict into a message
 * the user can read, and reports the outcome once. RemoveLinesWithoutPartNumber clears the lines
 * without a part number one table at a time and hands its Status to the caller without reporting
 * it.
 */
#include "records/clspartmanager.h"

#include "records/managersupport.h"

using namespace ManagerSupport;

namespace {
const QString kModule = QStringLiteral("clsPartManager");

// On failure the caller gets an unopened row set, not an error, so it simply shows no rows.
RowSet list(const QString &sql, const QString &module, const QString &procedure)
{
    auto r = Sql::select(gcnMain.db(), sql);
    if (!r) {
        report(module, procedure, r.error());
        return {};
    }
    return r.value();
}

Status savePart(const clsPart &p, Mode mode)
{
    // Inactive and TrackInventory are text in the record but go to the database as whole numbers.
    // A text that wholeNumber refuses ends the save before any statement runs.
    auto inactive = wholeNumber(p.Inactive());
    if (!inactive)
        return inactive.error();
    auto notTracked = wholeNumber(p.TrackInventory());
    if (!notTracked)
        return notTracked.error();
    // The part number is trimmed before it is stored, so " AB12 " is kept as "AB12". The order
    // matches both the insert columns and the SET clause.
    const QVariantList values{p.PartID().trimmed(),
                              p.Description(),
                              p.PartCategory(),
                              p.Quantity(),
                              p.Price(),
                              p.Supplier(),
                              p.Max(),
                              p.Min(),
                              inactive.value(),
                              p.Notes(),
                              p.Bin(),
                              p.Bar_Code(),
                              notTracked.value()};
    // The key is the part number itself, so nothing is generated to read back, and the insert goes
    // through changeExactlyOneRow rather than Sql::insert.
    if (mode == Mode::Add)
        return changeExactlyOneRow(
            gcnMain.db(),
            QStringLiteral("INSERT INTO tblPart (PartID, Description, PartCategoryID, "
                           "Quantity, Price, SupplierID, QtyMax, QtyMin, Inactive, Notes, "
                           "Bin, Bar_Code, TrackInventory) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            values);
    // The row is found by PartOldID while the SET clause writes PartID. For example, PartOldID
    // "AB12" with PartID "AB13" renumbers the row.
    return updateLoaded(gcnMain.db(),
                        QStringLiteral("tblPart"),
                        QStringLiteral("PartID"),
                        p.PartOldID(),
                        QStringLiteral("PartID = ?, Description = ?, PartCategoryID = ?, "
                                       "Quantity = ?, Price = ?, SupplierID = ?, QtyMax = ?, "
                                       "QtyMin = ?, Inactive = ?, Notes = ?, Bin = ?, "
                                       "Bar_Code = ?, TrackInventory = ?"),
                        values,
                        p.RowVersion());
}
// Part numbers are the table's key: a number another workstation saved after the screen found it
// free refuses the save, told as such.
Status numberTakenAsSuch(const Status &saved)
{
    // A success, or any error other than a key conflict, passes through unchanged. Only the key
    // conflict is replaced, and the SQL of the failed statement is kept.
    if (saved || !saved.error().isPrimaryKeyConflict())
        return saved;
    return SqlError{kKeyTaken,
                    QStringLiteral("Part Number you specified already exists. Please enter a "
                                   "different Part Number."),
                    saved.error().sql};
}
} // namespace

RowSet clsPartManager::GetPartInfo()
{
    return list(QStringLiteral("SELECT * FROM tblPart ORDER BY PartID"),
                kModule,
                QStringLiteral("GetPartInfo"));
}

RowSet clsPartManager::GetPartCategoryInfo()
{
    return list(QStringLiteral("SELECT * FROM tblPartCategory ORDER BY PartCategoryID"),
                kModule,
                QStringLiteral("GetPartCategory"));
}

RowSet clsPartManager::GetSupplierInfo()
{
    return list(QStringLiteral("SELECT * FROM tblSupplier ORDER BY Name"),
                QStringLiteral("PartManager"),
                QStringLiteral("GetSupplierInfo"));
}

bool clsPartManager::SaveRecord(const clsPart &objPart, const QString &mode)
{
    Status s = [&]() -> Status {
        auto m = parseMode(mode);
        if (!m)
            return m.error();
        // The rewording happens inside the transaction lambda, so the error that inTransaction
        // hands out is already the message the user can read.
        return inTransaction([&] { return numberTakenAsSuch(savePart(objPart, m.value())); });
    }();
    if (!s)
        report(kModule, QStringLiteral("SaveRecord"), s.error());
    return s.ok();
}

bool clsPartManager::DeleteRecord(const QString &lngID)
{
    // The delete runs in its own transaction, or in the screen's transaction when it holds one, as
    // the saves do.
    Status s = inTransaction([&] {
        return changeExactlyOneRow(
            gcnMain.db(), QStringLiteral("DELETE FROM tblPart WHERE PartID = ?"), {lngID});
    });
    if (!s)
        report(kModule, QStringLiteral("DeleteRecord "), s.error());
    return s.ok();
}

std::optional<QString> clsPartManager::CanDeletePart(const QString &strValue)
{
    // The order decides which name comes back. For example, a part listed both under services and
    // on a work order gives "Services".
    static constexpr UseTest kUses[] = {{"tblEquipmentPart", "PartID", "Equipment"},
                                        {"tblServicesPart", "PartID", "Services"},
                                        {"tblServiceUsedPart", "PartID", "ServiceUsed Part"},
                                        {"tblWoPartUsed", "PartID", "WorkOrder"}};
    return firstUse(kUses, strValue, QStringLiteral("S"));
}

Status clsPartManager::RemoveLinesWithoutPartNumber()
{
    // In this order: the part table first, then the lines that name parts.
    static constexpr const char *kPartTables[] = {"tblPart",
                                                  "tblEquipmentPart",
                                                  "tblServicesPart",
                                                  "tblServiceUsedPart",
                                                  "tblWoPartUsed",
                                                  "tblWoPartHistory"};
    // A table may hold no such line or many, so each statement goes through executeAny rather than
    // changeExactlyOneRow.
    for (const char *table : kPartTables) {
        const QString sql = QStringLiteral("DELETE FROM %1 WHERE PartID IS NULL OR PartID = ?")
                                .arg(QLatin1String(table));
        // An empty text, not a null one: a null QString would be bound as NULL.
        if (Status removed = executeAny(gcnMain.db(), sql, {QStringLiteral("")}); !removed)
            return removed;
    }
    // Reached only when all six tables were cleaned.
    return success();
}
