/*
 * Lists, saves, deletes and numbers cost centres through gcnIndicator, and tests whether one is
 * still in use. Each public method reports its own failure under kModule with the procedure's name
 * and returns a neutral value: an empty row set, false, 0 or no value. SaveRecord picks insert or
 * update from the mode text. On insert it writes the new key back into the record, so the caller
 * can keep using that object. GenrateID and CanDeleteCostCenter only read.
 */
#include "records/clscostcentermanager.h"

#include "core/tableaccess.h"
#include "records/managersupport.h"

#include <limits>

using namespace ManagerSupport;

namespace {
const QString kModule = QStringLiteral("clsCostCenterManager");
// The error number GenrateID reports when the next key would pass the 16-bit bound.
constexpr int kOverflow = 6;
} // namespace

RowSet clsCostCenterManager::GetCostCenterInfo()
{
    auto r = Sql::select(gcnIndicator.db(),
                         QStringLiteral("SELECT * FROM tblCostCenter ORDER BY CostCenterID"));
    if (!r) {
        report(kModule, QStringLiteral("GetCostCenterInfo"), r.error());
        return {};
    }
    return r.value();
}

bool clsCostCenterManager::SaveRecord(clsCostCenter &objCostCenter, const QString &mode)
{
    const QSqlDatabase db = gcnIndicator.db();
    // One value list serves both statements, because each takes Description then Budget in that
    // order.
    const QVariantList values{objCostCenter.Description(), objCostCenter.Budget()};
    // The lambda lets every early return, including a bad mode, reach the single report below.
    Status s = [&]() -> Status {
        auto m = parseMode(mode);
        if (!m)
            return m.error();
        if (m.value() == Mode::Modify)
            return updateLoaded(db,
                                QStringLiteral("tblCostCenter"),
                                QStringLiteral("CostCenterID"),
                                objCostCenter.CostCenterID(),
                                QStringLiteral("Description = ?, Budget = ?"),
                                values,
                                objCostCenter.RowVersion());
        auto id = Sql::insert(
            db,
            QStringLiteral("INSERT INTO tblCostCenter (Description, Budget) VALUES (?, ?)"),
            values);
        if (!id)
            return id.error();
        // The key the insert returns is narrowed to the record's 32-bit field.
        objCostCenter.setCostCenterID(qint32(id.value()));
        return success();
    }();
    if (!s)
        report(kModule, QStringLiteral("SaveRecord"), s.error());
    return s.ok();
}

bool clsCostCenterManager::DeleteRecord(qint32 lngID)
{
    Status s =
        changeExactlyOneRow(gcnIndicator.db(),
                            QStringLiteral("DELETE FROM tblCostCenter WHERE CostCenterID = ?"),
                            {lngID});
    if (!s)
        report(kModule, QStringLiteral("DeleteRecord "), s.error());
    return s.ok();
}

qint32 clsCostCenterManager::GenrateID()
{
    auto r = Sql::selectValue(gcnIndicator.db(),
                              QStringLiteral("SELECT max(CostCenterID) FROM tblCostCenter"));
    if (!r) {
        report(kModule, QStringLiteral("GenrateID"), r.error());
        return 0;
    }
    const qint64 largest = ReplaceNull(r.value(), 0).toLongLong();
    // The bound is checked before adding 1. For example, a largest key of 32766 gives 32767, while
    // 32767 is reported and gives 0, so no key past the 16-bit range is handed out.
    if (largest >= std::numeric_limits<qint16>::max()) {
        report(kModule, QStringLiteral("GenrateID"), {kOverflow, QStringLiteral("Overflow")});
        return 0;
    }
    return qint32(largest + 1);
}

std::optional<QString> clsCostCenterManager::CanDeleteCostCenter(qint32 lngValue)
{
    // Attached services and open work-order lines carry the cost centre into posted history,
    // which keeps its name: a cost centre they use must stay.
    static constexpr UseTest kUses[] = {{"tblServices", "CostCenterID", "Services"},
                                        {"tblServiceUsed", "CostCenterID", "ServiceUsed"},
                                        {"tblWoServiceUsed", "CostCenterID", "WorkOrder"}};
    // The key is passed as decimal text, and each row of kUses names a table, its column and the
    // word returned for it.
    return firstUse(kUses, QString::number(lngValue), QStringLiteral("N"));
}
