#include "records/clsindicatormanager.h"

#include "records/managersupport.h"

using namespace ManagerSupport;

namespace {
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
    const QSqlDatabase db = gcnIndicator.db();
    Status s = [&]() -> Status {
        auto m = parseMode(mode);
        if (!m)
            return m.error();
        if (m.value() == Mode::Modify)
            return executeOne(
                db,
                QStringLiteral("UPDATE tblIndicator SET ItemName = ?, ParentID = ?, Show = ?, "
                               "FSize = ? WHERE ItemID = ?"),
                {objIndicator.ItemName(),
                 objIndicator.ParentID(),
                 objIndicator.Show(),
                 objIndicator.FSize(),
                 objIndicator.ItemID()});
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
        objIndicator.setItemID(qint32(id.value()));
        return success();
    }();
    if (!s)
        report(kModule, QStringLiteral("SaveRecord"), s.error());
    return s.ok();
}

bool clsIndicatorManager::DeleteRecord(qint32 lngID)
{
    Status s = executeOne(
        gcnIndicator.db(), QStringLiteral("DELETE FROM tblIndicator WHERE ItemID = ?"), {lngID});
    if (!s)
        report(kModule, QStringLiteral("DeleteRecord "), s.error());
    return s.ok();
}

QString clsIndicatorManager::CanDeleteIndicator(qint32 lngValue)
{
    if (CanDeleteParent(lngValue))
        return QStringLiteral("Model/State");
    return firstUse(kLookupColumns, QString::number(lngValue), QStringLiteral("N"));
}

bool clsIndicatorManager::CanDeleteParent(qint32 Value)
{
    auto r =
        Sql::selectValue(gcnIndicator.db(),
                         QStringLiteral("SELECT 1 FROM tblIndicator WHERE ParentID = ? LIMIT 1"),
                         {Value});
    if (!r) {
        report(QStringLiteral("clsFuelTypeManager"), QStringLiteral("CanDeleteParent"), r.error());
        return true;
    }
    return !r.value().isNull();
}
