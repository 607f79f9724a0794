#pragma once

#include <QString>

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
void GetWindowsVersion(WindowsVersion &version,
                       const SystemVersionFacts &facts = currentSystemVersionFacts());

extern WindowsVersion gWindowsVersion;
