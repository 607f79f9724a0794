#pragma once

#include <QString>

// The data root: where the databases, backups, scripts, reports, documents and exchange folders
// of one installation live. Folder names are spelled here once; Linux is case-sensitive.
namespace DataRoot {

inline constexpr const char *kDataFolder = "Data";
inline constexpr const char *kBackupFolder = "Data/Backup";
inline constexpr const char *kScriptFolder = "Script";
inline constexpr const char *kReportsFolder = "Reports";
inline constexpr const char *kCustomReportsFolder = "Custom Reports";
inline constexpr const char *kUserDefinedReportsFolder = "User Defined Reports";
inline constexpr const char *kDocFolder = "Doc";
inline constexpr const char *kHelpFolder = "Help";
inline constexpr const char *kXmlInFolder = "XML_IN";
// Inside the handheld's import folder: the return files already imported, set aside.
inline constexpr const char *kXmlInBackupFolder = "XML_IN_BackUP";
// Inside the handheld's import folder: return files that can never be imported as they are (a
// record adds to a work order or line that is gone), set aside with all their records by the
// user's choice so that the files after them import.
inline constexpr const char *kXmlInNotImportedFolder = "XML_IN_NotImported";
inline constexpr const char *kXmlOutFolder = "XML_OUT";
inline constexpr const char *kLogFolder = "Log";

inline constexpr const char *kMainDbName = "Harvenlode";
inline constexpr const char *kIndicatorDbName = "Harvenlode-indicator";
inline constexpr const char *kDbSuffix = ".db";
inline constexpr const char *kSettingsFileName = "Harvenlode.ini";
inline constexpr const char *kChangeScriptFileName = "DBChanges.db";

// $HARVENLODE_HOME, else ~/.local/share/Harvenlode.
QString root();
QString path(const char *folder);
QString mainDbPath();
QString indicatorDbPath();
QString settingsPath();
// The change script a release ships: Script/DBChanges.db.
QString changeScriptPath();
// The per-user scratch folder (created at start-up when missing).
QString perUserFolder();

// Creates every folder of the data root that is missing. Returns an empty text on success,
// else a message naming the folder that could not be made.
QString layOut();

} // namespace DataRoot
