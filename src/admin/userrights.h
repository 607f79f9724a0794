#pragma once

#include <QString>
#include <array>

// The 28 rights of a user, each named like its tblUser column.
struct UserRight
{
    const char *column;
    const char *checkBox;
    const char *caption;
    const char *tab;
};
inline constexpr int kUserRightCount = 28;
const std::array<UserRight, kUserRightCount> &userRightCatalogue();

class UserRights
{
public:
    bool EqAdd = false, EqMod = false, EqDel = false;
    bool SerAdd = false, SerMod = false, SerDel = false;
    bool PaAdd = false, PaMod = false, PaDel = false;
    bool EqList = false, EqDetail = false, EqCountSheet = false, ExpOnEq = false;
    bool EqUtilization = false, EqCrewHistory = false, EqScanHistory = false;
    bool InspDatReading = false, LicRenDateReading = false, WOHistory = false;
    bool SerList = false, SerEqName = false, SerHistory = false, SerHistoryTime = false;
    bool InvReport = false, InvReorderReport = false, InvOrUpSer = false, InvPartUsage = false;
    bool InvPartHistory = false;

    // The flag of a right by its catalogue index (0..27).
    bool &flag(int index);
    bool flag(int index) const;
    void setAll(bool value);
};

// The logged-in user's stored name (the key of the user's row); empty when log-in is off.
extern QString gstrUserName;
extern UserRights gUserRights;

// Fills gUserRights for gstrUserName: every right when nobody logged in, else the rights whose
// column holds "1". Rights that cannot be read are none.
void SetUserRole();

// The refusal texts of the screens that test a right.
inline constexpr const char *kNoActionRightsMessage =
    "You do not have sufficient rights to this action. Please see your system administrator";
inline constexpr const char *kNoReportRightsMessage =
    "You do not have sufficient rights to see this report. Please see your system administrator";
