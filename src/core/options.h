#pragma once

#include "core/result.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// The option store: key/value rows of tblSysOption on gcnIndicator, so an option write is
// committed at once and survives a rollback of the data transaction. A per-machine key is
// stored as the installation GUID followed by the key.
void SetOption(const QString &key, const QVariant &value, bool perMachine);
// Stores a setting the program keeps for itself, not one the office chose (a window's place and
// size): one that cannot be stored is not reported, and the window then opens where it would
// without it.
void keepOwnSetting(const QString &key, const QVariant &value, bool perMachine);
QString GetOption(const QString &key, bool perMachine);
// The option's stored text, a null text when it has no row or no value; fails (without a report)
// when the store cannot be read. GetOption reports the failure and reads it as an empty text.
Result<QString> readOption(const QString &key, bool perMachine);
// readOption of several keys in one statement, the texts in the order of the keys.
Result<QStringList> readOptions(const QStringList &keys, bool perMachine);

// Option keys the program reads and writes.
namespace OptionKey {
inline constexpr const char *CompanyName = "GEN_COMPANY_NAME";
inline constexpr const char *CompanyAddress1 = "GEN_COMPANY_ADDRESS1";
inline constexpr const char *CompanyAddress2 = "GEN_COMPANY_ADDRESS2";
inline constexpr const char *CompanyPhone = "GEN_COMPANY_PHONE";
inline constexpr const char *CompanyWebsite = "GEN_COMPANY_WEBSITE";
inline constexpr const char *CompanyEmail = "GEN_COMPANY_EMAIL";
inline constexpr const char *CountReadingDelay = "COUNT_READING_DELAY";
// Whom to contact about a fault the program cannot mend (an address or a phone number).
inline constexpr const char *SupportContact = "SUPPORT_CONTACT";
inline constexpr const char *ServiceLateYellow = "SERVICE_LATE_YELLOW";
inline constexpr const char *ServiceLateRed = "SERVICE_LATE_RED";
inline constexpr const char *SecurityOnOff = "SECURITYONOFF";
inline constexpr const char *DbVersion = "DBVERSION";
// "UserDefinedField1" .. "UserDefinedField10"
QString userDefinedField(int number);

// Per machine.
inline constexpr const char *EqDateFrom = "EqDateFrom";
inline constexpr const char *EqDateTo = "EqDateTo";
inline constexpr const char *WoDateFrom = "WoDateFrom";
inline constexpr const char *WoDateTo = "WoDateTo";
inline constexpr const char *WoCrewNo = "WoCrewNo";
inline constexpr const char *WoAssignCrew = "WoAssignCrew";
inline constexpr const char *WoGroup = "WoGroup";
inline constexpr const char *InspectionDateFrom = "InspectionDateFrom";
inline constexpr const char *InspectionDateTo = "InspectionDateTo";
inline constexpr const char *LicenseDateFrom = "LicenseDateFrom";
inline constexpr const char *LicenseDateTo = "LicenseDateTo";
// The report filter dialogs' remembered ranges (per machine, ISO dates).
inline constexpr const char *InspectionDateFromReport = "InspectionDateFromReport";
inline constexpr const char *InspectionDateToReport = "InspectionDateToReport";
inline constexpr const char *LicenseDateFromReport = "LicenseDateFromReport";
inline constexpr const char *LicenseDateToReport = "LicenseDateToReport";
inline constexpr const char *ServiceHistoryTimesDateFrom = "SERVICE HISTORY REPORT TIMES DATE FROM";
inline constexpr const char *ServiceHistoryTimesDateTo = "SERVICE HISTORY REPORT TIMES DATE TO";
inline constexpr const char *InventoryPartHistoryDateFrom = "INVENTORY PART HISTORY DATE FROM";
inline constexpr const char *InventoryPartHistoryDateTo = "INVENTORY PART HISTORY DATE TO";
inline constexpr const char *ServiceHistoryDateFrom = "SERVICE HISTORY REPORT DATE FROM";
inline constexpr const char *ServiceHistoryDateTo = "SERVICE HISTORY REPORT DATE TO";
inline constexpr const char *ScanHistoryDateFrom = "SCAN HISTORY REPORT DATE FROM";
inline constexpr const char *ScanHistoryDateTo = "SCAN HISTORY REPORT DATE TO";
inline constexpr const char *EquipmentInactive = "EQUIPMENTINACTIVE";
inline constexpr const char *PartInactive = "PARTINACTIVE";
} // namespace OptionKey

// A window's stored geometry keys: window name followed by LEFT, TOP, HEIGHT or WIDTH.
namespace WindowGeometryKey {
QString left(const QString &window);
QString top(const QString &window);
QString height(const QString &window);
QString width(const QString &window);
} // namespace WindowGeometryKey

// The window sizes (twips) that the Options dialog's default-size command stores; -1 where a
// window keeps no such value.
struct DefaultWindowGeometry
{
    const char *window;
    int left;
    int top;
    int width;
    int height;
};
const QList<DefaultWindowGeometry> &defaultWindowGeometries();
// Stores every default geometry as per-machine options, window by window in the table's order,
// each window's keys in the order HEIGHT, LEFT, TOP, WIDTH.
void storeDefaultWindowGeometries();
