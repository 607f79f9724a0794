/*
 * Keeps the logged-in user's rights in one global flag set and fills it from that user's row.
 * userRightCatalogue lists the 28 rights in a fixed order, each with its column, check box,
 * caption and tab. UserRights::flag maps the same index to the matching member, so a loop over
 * indices can join a column to its flag. SetUserRole uses both once gstrUserName is set: it first
 * grants or clears every flag, then sets those whose column holds "1".
 */
#include "admin/userrights.h"

#include "core/database.h"
#include "core/errorhandler.h"

// These are shared globals: SetUserRole reads the name and rewrites the rights, and screens that
// test a right read gUserRights.
QString gstrUserName;
UserRights gUserRights;

const std::array<UserRight, kUserRightCount> &userRightCatalogue()
{
    // A function-local static, built once on the first call. Its order must match the pointer list
    // in UserRights::flag, because index i joins column i to flag i; for example, index 9 is
    // column EqList and member EqList.
    static const std::array<UserRight, kUserRightCount> catalogue = {{
        {"EqAdd", "chkAddEq", "Add New Equipment", "Equipment"},
        {"EqMod", "chkModEq", "Modify Equipment", "Equipment"},
        {"EqDel", "chkDelEq", "Delete Equipment", "Equipment"},
        {"SerAdd", "chkAddService", "Add New Services", "Services"},
        {"SerMod", "chkModService", "Modify Services", "Services"},
        {"SerDel", "chkDelService", "Delete Services", "Services"},
        {"PaAdd", "chkAddPart", "Add New Parts", "Parts"},
        {"PaMod", "chkModPart", "Modify Parts", "Parts"},
        {"PaDel", "chkDelPart", "Delete Parts", "Parts"},
        {"EqList", "chkEqList", "Equipment List", "Reports"},
        {"EqDetail", "chkEqDetail", "Equipment Detail", "Reports"},
        {"EqCountSheet", "chkEqCountSheet", "Equipment CountSheet", "Reports"},
        {"ExpOnEq", "chkExpenseOnEquipment", "Expense On Equipment", "Reports"},
        {"EqUtilization", "chkEqUtilization", "Equipment Utilization", "Reports"},
        {"EqCrewHistory", "chkEqCrewHistory", "Equipment Crew History", "Reports"},
        {"EqScanHistory", "chkEqScanHistory", "Equipment Scan History", "Reports"},
        {"InspDatReading", "chkInspectonDateReading", "Inspection Date Reading", "Reports"},
        {"LicRenDateReading",
         "chkLicenseRenewalDateReading",
         "License Renewal Date Reading",
         "Reports"},
        {"WOHistory", "chkWorkOrderHistory", "Work Order History", "Reports"},
        {"SerList", "chkServiceList", "Service Lists", "Reports"},
        {"SerEqName", "chkServiceByEq", "Service By Equipment Name", "Reports"},
        {"SerHistory", "chkServiceHistory", "Service History $", "Reports"},
        {"SerHistoryTime", "chkServiceHistoryTime", "Service History Times", "Reports"},
        {"InvReport", "chkInventoryReport", "Inventory Report", "Reports"},
        {"InvReorderReport", "chkInventoryReorderReport", "Inventory Reorder Report", "Reports"},
        {"InvOrUpSer",
         "chkInventoryOrderService",
         "Inventory Order For Upcoming Services",
         "Reports"},
        {"InvPartUsage", "chkInventoryPartUsage", "Inventory Part Usage", "Reports"},
        {"InvPartHistory", "chkInventoryPartHistory", "Inventory Part History", "Reports"},
    }};
    return catalogue;
}

bool &UserRights::flag(int index)
{
    // The array is rebuilt on every call from this object's member addresses. Index 0 is EqAdd and
    // 27 is InvPartHistory, and the index must lie in 0..27.
    bool *flags[kUserRightCount] = {&EqAdd,
                                    &EqMod,
                                    &EqDel,
                                    &SerAdd,
                                    &SerMod,
                                    &SerDel,
                                    &PaAdd,
                                    &PaMod,
                                    &PaDel,
                                    &EqList,
                                    &EqDetail,
                                    &EqCountSheet,
                                    &ExpOnEq,
                                    &EqUtilization,
                                    &EqCrewHistory,
                                    &EqScanHistory,
                                    &InspDatReading,
                                    &LicRenDateReading,
                                    &WOHistory,
                                    &SerList,
                                    &SerEqName,
                                    &SerHistory,
                                    &SerHistoryTime,
                                    &InvReport,
                                    &InvReorderReport,
                                    &InvOrUpSer,
                                    &InvPartUsage,
                                    &InvPartHistory};
    return *flags[index];
}

bool UserRights::flag(int index) const
{
    // Reuses the non-const lookup, which only takes addresses and writes nothing, and returns the
    // flag by value.
    return const_cast<UserRights *>(this)->flag(index);
}

void UserRights::setAll(bool value)
{
    for (int i = 0; i < kUserRightCount; ++i)
        flag(i) = value;
}

void SetUserRole()
{
    // Granting or clearing every flag first means nothing carries over from an earlier user. With
    // no name, every right stays granted; when the query below fails, the user is left with none.
    gUserRights.setAll(gstrUserName.isEmpty());
    if (gstrUserName.isEmpty())
        return;
    auto r = Sql::select(
        gcnMain.db(), QStringLiteral("SELECT * FROM tblUser WHERE UserName = ?"), {gstrUserName});
    if (!r) {
        HandleError(QStringLiteral("General Function"), QStringLiteral("SetUserRole"), r.error());
        return;
    }
    const RowSet &user = r.value();
    for (int i = 0; i < kUserRightCount; ++i) {
        // Only the exact text "1" grants a right; "0", an empty or NULL column, or any other text
        // leaves the flag cleared.
        if (user.value(QLatin1String(userRightCatalogue()[i].column)).toString() ==
            QLatin1String("1"))
            gUserRights.flag(i) = true;
    }
}
