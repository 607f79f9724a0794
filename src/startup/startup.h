#pragma once

#include <QString>
#include <functional>

// Operating-system facts shown in error reports.
struct WindowsVersion
{
    qint32 PlatformID = 0;
    QString WindowVersion;
    QString WinVersionNO;
    QString ServicePack;
    QString BuildNo;
};

// What the system reports of itself. Platform ids 0-2 are the Windows families; on other
// systems the product name stands for the Windows name.
struct SystemVersionFacts
{
    bool ok = false;
    qint32 platformId = 0;
    qint32 major = 0;
    qint32 minor = 0;
    qint32 build = 0;
    QString servicePack;
    QString productName;
};
SystemVersionFacts currentSystemVersionFacts();
void GetWindowsVersion(WindowsVersion &version, const SystemVersionFacts &facts = currentSystemVersionFacts());

extern QString gstrDBPath;
extern bool gblnDBUpdateFailed;
extern WindowsVersion gWindowsVersion;

// A new GUID as 32 upper-case hexadecimal digits, or "" when none can be made.
QString GetGUID();

// The start-up copy of both database files into Data/Backup, named by the installed version.
// True when the copy was made or the database was busy on another workstation.
bool BackupDB();

// The steps of start-up that belong to screens; the program fills them in, tests replace them.
struct StartupHooks
{
    std::function<bool()> checkForUpdate;   // true: a newer release is being installed, stop
    std::function<bool()> acquireSingleInstance; // false: another instance runs
    std::function<bool()> showLoginForm;    // false: cancelled or failed
    std::function<void()> showMainWindow;
};

enum class StartupOutcome { Running, Ended };

// Single-instance test, start-up copy, installation GUID, connections, schema update, log-in,
// rights, main window.
StartupOutcome ConnectToDB(const StartupHooks &hooks);
// The whole start-up: update check, ConnectToDB, system version, per-user folder.
StartupOutcome Main(const StartupHooks &hooks);

// Holds the machine's single-instance lock of this installation for the life of the process.
bool acquireSingleInstanceLock();
