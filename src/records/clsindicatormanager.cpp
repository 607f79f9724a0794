/*
 * Saves, deletes and use-tests the items of the lookup lists in tblIndicator, all through
 * gcnIndicator. SaveRecord reads the mode and then either updates the row of ItemID against the
 * version the record was read with, or inserts a row and writes the new ItemID back into the
 * record. CanDeleteIndicator asks CanDeleteParent first and only then looks through kLookupColumns
 * with firstUse. IsNameTaken reads the names of the sibling items and compares them here. Every
 * failure is reported under a module name and comes back as false or as no value.
 */
#include "records/clsindicatormanager.h"

#include "records/managersupport.h"

using namespace ManagerSupport;

namespace {
// The module name that report gives for failures in this file.
const QString kModule = QStringLiteral("clsIndicatorManager");

// Every column that holds the ItemID of a lookup item, in the order the refusal names them.
// The licence state of a unit is held as digits in a text column; comparing it with the number
// converts the number to text, so the same test finds it.
constexpr UseTest kLookupColumns[] = {
    {"tblEmployee", "Country", "Employee"},
    {"tblEmployee", "EmpPosition", "Employee"},
    {"tblEquipment", "EquipmentType", "Equipment"},
    {"tblEquipment", "VehicleFuelType", "Equipment(Vehicle Info)"},
    {"tblEquipment", "EngineFuelType", "Equipment(Engine Info)"},
    {"tblEquipment", "LeaseCompany", "Equipment(Lease)"},
    {"tblEquipment", "EquipmentMake", "Equipment"},
    {"tblEquipment", "EngineMake", "Equipment(Engine Info)"},
    {"tblEquipment", "ManufactureID", "Equipment(Purchase)"},
    {"tblEquipment", "EquipmentModel", "Equipment"},
    {"tblEquipment", "EngineModel", "Equipment(Engine Info)"},
    {"tblPart", "PartCategoryID", "Part"},
    {"tblSite", "StateID", "Site"},
    {"tblEmployee", "State", "Employee"},
    {"tblSupplier", "State", "Supplier"},
    {"tblEquipment", "StateLicensed", "Equipment(Vehicle Info)"},
    {"tblEquipment", "Body", "Equipment(Vehicle Info)"},
    {"tblEquipment", "Chassis", "Equipment(Vehicle Info)"},
    {"tblEquipment", "VehicleEngineType", "Equipment(Vehicle Info)"},
    {"tblEquipment", "Trans", "Equipment(Vehicle Info)"},
};
} // namespace

bool clsIndicatorManager::SaveRecord(clsIndicator &objIndicator, const QString &mode)
{
    // Taken once, so the update and the insert both run on the same connection.
    const QSqlDatabase db = gcnIndicator.db();
    // Every early return from the lambda ends up in the one Status s, so a failure at any step is
    // reported once, below.
    Status s = [&]() -> Status {
        auto m = parseMode(mode);
        // A mode other than the two known ones fails here, before any statement runs, and is
        // reported like a failed write.
        if (!m)
            return m.error();
        // The values are bound in the order of the SET clause: ItemName, ParentID, Show, FSize.
        // FSize always reads 0.
        if (m.value() == Mode::Modify)
            return updateLoaded(db,
                                QStringLiteral("tblIndicator"),
                                QStringLiteral("ItemID"),
                                objIndicator.ItemID(),
                                QStringLiteral("ItemName = ?, ParentID = ?, Show = ?, FSize = ?"),
                                {objIndicator.ItemName(),
                                 objIndicator.ParentID(),
                                 objIndicator.Show(),
                                 objIndicator.FSize()},
                                objIndicator.RowVersion());
        // The insert names ParentID before ItemName, so this list follows the insert's column
        // order and not the update's.
        auto id =
            Sql::insert(db,
                        QStringLiteral("INSERT INTO tblIndicator (ParentID, ItemName, Show, FSize) "
                                       "VALUES (?, ?, ?, ?)"),
                        {objIndicator.ParentID(),
                         objIndicator.ItemName(),
                         objIndicator.Show(),
                         objIndicator.FSize()});
        if (!id)
            return id.error();
        // The generated key is narrowed to qint32 to fit ItemID.
        objIndicator.setItemID(qint32(id.value()));
        return success();
    }();
    if (!s)
        report(kModule, QStringLiteral("SaveRecord"), s.error());
    return s.ok();
}

bool clsIndicatorManager::DeleteRecord(qint32 lngID)
{
    // Items that hang under this one are not checked here. CanDeleteIndicator is the test that
    // refuses while they exist.
    Status s = changeExactlyOneRow(
        gcnIndicator.db(), QStringLiteral("DELETE FROM tblIndicator WHERE ItemID = ?"), {lngID});
    if (!s)
        report(kModule, QStringLiteral("DeleteRecord "), s.error());
    return s.ok();
}

std::optional<QString> clsIndicatorManager::CanDeleteIndicator(qint32 lngValue)
{
    // The child test comes first, so "Model/State" wins over any column use. When the child test
    // fails, firstUse is not run at all.
    const std::optional<bool> parent = CanDeleteParent(lngValue);
    if (!parent)
        return std::nullopt;
    if (*parent)
        return QStringLiteral("Model/State");
    // The ItemID goes as text, the same form CanDeletePart uses for part numbers. The kind letter
    // differs: "N" here, "S" there.
    return firstUse(kLookupColumns, QString::number(lngValue), QStringLiteral("N"));
}

std::optional<bool> clsIndicatorManager::CanDeleteParent(qint32 Value)
{
    // LIMIT 1 stops at the first child. With no child there is no row, and the value reads back as
    // null.
    auto r =
        Sql::selectValue(gcnIndicator.db(),
                         QStringLiteral("SELECT 1 FROM tblIndicator WHERE ParentID = ? LIMIT 1"),
                         {Value});
    if (!r) {
        report(QStringLiteral("clsFuelTypeManager"), QStringLiteral("CanDeleteParent"), r.error());
        return std::nullopt;
    }
    // For example, for item 5 with a model whose ParentID is 5, the value is 1, not null, so the
    // result is true.
    return !r.value().isNull();
}

std::optional<bool>
clsIndicatorManager::IsNameTaken(qint32 lngParentID, const QString &strName, qint32 lngExceptItemID)
{
    // Every sibling name comes back except that of lngExceptItemID, so an item being renamed does
    // not clash with its own stored name.
    auto r = Sql::select(gcnIndicator.db(),
                         QStringLiteral("SELECT ItemName FROM tblIndicator "
                                        "WHERE ParentID = ? AND ItemID <> ?"),
                         {lngParentID, lngExceptItemID});
    if (!r) {
        report(kModule, QStringLiteral("IsNameTaken"), r.error());
        return std::nullopt;
    }
    // Compared here rather than in SQL, so that letters beyond ASCII compare alike on both
    // engines.
    const QString name = strName.trimmed().toUpper();
    const RowSet names = r.value();
    for (int row = 0; row < names.count(); ++row) {
        // Returns at the first match. A parent with no other items gives false.
        if (names.valueAt(row, QStringLiteral("ItemName")).toString().trimmed().toUpper() == name)
            return true;
    }
    return false;
}
