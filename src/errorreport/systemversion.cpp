/*
 * Collects the running system's version facts and turns them into the display fields of error
 * reports. currentSystemVersionFacts reads Qt's kernel and product information; GetWindowsVersion
 * maps those facts to names by platform id and writes them into a WindowsVersion, by default the
 * global one.
 */
#include "errorreport/systemversion.h"

#include <QOperatingSystemVersion>
#include <QRegularExpression>
#include <QSysInfo>

WindowsVersion gWindowsVersion;

SystemVersionFacts currentSystemVersionFacts()
{
    SystemVersionFacts facts;
    const QStringList kernel =
        QSysInfo::kernelVersion().split(QRegularExpression(QStringLiteral("[.-]")));
    // The kernel version is split on dots and hyphens. With fewer than two parts ok stays false,
    // and GetWindowsVersion then leaves its target unchanged; "5.15.0-91" gives 5, 15 and 0.
    facts.ok = kernel.size() >= 2;
    if (!facts.ok)
        return facts;
#ifdef Q_OS_WIN
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    facts.platformId = 2;
    facts.major = os.majorVersion();
    facts.minor = os.minorVersion();
    facts.build = os.microVersion();
#else
    facts.platformId = 3;
    facts.major = kernel.value(0).toInt();
    facts.minor = kernel.value(1).toInt();
    facts.build = kernel.value(2).toInt();
#endif
    facts.productName = QSysInfo::prettyProductName();
    return facts;
}

void GetWindowsVersion(WindowsVersion &v, const SystemVersionFacts &facts)
{
    if (!facts.ok)
        return;
    v.PlatformID = facts.platformId;
    // Ids 0 to 2 get family names from major and minor: id 2 with 5.1 is "Windows XP", with 10.0
    // "Windows NT". Any other id, such as the 3 set off Windows, takes the product name when there
    // is one.
    switch (facts.platformId) {
    case 0:
        v.WindowVersion = QStringLiteral("Win32s");
        break;
    case 1:
        v.WindowVersion = facts.minor == 0    ? QStringLiteral("Windows 95")
                          : facts.minor == 90 ? QStringLiteral("Windows ME")
                                              : QStringLiteral("Windows 98");
        break;
    case 2:
        v.WindowVersion = facts.major == 5 && facts.minor == 0   ? QStringLiteral("Windows 2000")
                          : facts.major == 5 && facts.minor == 1 ? QStringLiteral("Windows XP")
                                                                 : QStringLiteral("Windows NT");
        break;
    default:
        if (!facts.productName.isEmpty())
            v.WindowVersion = facts.productName;
        break;
    }
    v.WinVersionNO = QStringLiteral("%1.%2").arg(facts.major).arg(facts.minor);
    // Only the low 16 bits of the build are kept: 70000 shows as 4464.
    v.BuildNo = QString::number(facts.build & 0xFFFF);
    // The service pack is cut at its first NUL. Without a NUL it is kept only when it is shorter
    // than 128 characters; otherwise the old value stays.
    const int nul = facts.servicePack.indexOf(QChar(0));
    if (nul >= 0)
        v.ServicePack = facts.servicePack.left(nul);
    else if (facts.servicePack.size() < 128)
        v.ServicePack = facts.servicePack;
}
