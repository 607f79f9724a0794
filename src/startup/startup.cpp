#include "core/startup.h"

#include "core/database.h"
#include "core/dbfiles.h"
#include "core/errorhandler.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/prompter.h"
#include "core/registry.h"
#include "core/schemaupdate.h"
#include "core/userrights.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QOperatingSystemVersion>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

QString gstrDBPath;
bool gblnDBUpdateFailed = false;
WindowsVersion gWindowsVersion;

QString GetGUID()
{
    const QUuid id = QUuid::createUuid();
    if (id.isNull())
        return {};
    return id.toString(QUuid::Id128).toUpper();
}

SystemVersionFacts currentSystemVersionFacts()
{
    SystemVersionFacts facts;
    const QStringList kernel = QSysInfo::kernelVersion().split(QRegularExpression(QStringLiteral("[.-]")));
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
    v.BuildNo = QString::number(facts.build & 0xFFFF);
    const int nul = facts.servicePack.indexOf(QChar(0));
    if (nul >= 0)
        v.ServicePack = facts.servicePack.left(nul);
    else if (facts.servicePack.size() < 128)
        v.ServicePack = facts.servicePack;
}

namespace {

QString startupCopyName(const char *baseName)
{
    const QString version = GetVersionNo().remove(QLatin1Char('.'));
    return DataRoot::path(DataRoot::kBackupFolder) + QLatin1Char('/') + QLatin1String(baseName)
           + version + QLatin1String(DataRoot::kDbSuffix);
}

void showConnectFailure(const QString &procedure, int number, const QString &description,
                        Prompter::Buttons buttons, Prompter::Answer *answer = nullptr)
{
    const Prompter::Answer a = prompter().ask(
        QStringLiteral("modData_Conntect (%1)\n%2\n%3").arg(procedure).arg(number).arg(description),
        Prompter::Icon::Critical, buttons, {});
    if (answer)
        *answer = a;
}

void ensureInstallationGuid()
{
    if (GetRegistryValue(QStringLiteral("GUID")).isEmpty())
        SetRegistryValue(QStringLiteral("GUID"), GetGUID());
}

} // namespace

bool BackupDB()
{
    const struct
    {
        QString source;
        const char *baseName;
    } files[] = {{DataRoot::mainDbPath(), DataRoot::kMainDbName},
                 {DataRoot::indicatorDbPath(), DataRoot::kIndicatorDbName}};
    for (const auto &f : files) {
        if (auto failure = DbFiles::copyDatabase(f.source, startupCopyName(f.baseName))) {
            // Busy on another workstation: the earlier copy stays and start-up goes on.
            if (failure->busy)
                continue;
            prompter().ask(QStringLiteral("Main Funtions(BackupDB) %1 %2")
                               .arg(failure->number)
                               .arg(failure->description),
                           Prompter::Icon::None, Prompter::Buttons::Ok, {});
            return false;
        }
    }
    return true;
}

bool acquireSingleInstanceLock()
{
    // One lock per installation (data root) on this machine, held until the process ends.
    const QByteArray rootHash =
        QCryptographicHash::hash(DataRoot::root().toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    static QLockFile lock(QDir::tempPath() + QStringLiteral("/harvenlode-%1.lock").arg(QString::fromLatin1(rootHash)));
    lock.setStaleLockTime(0);
    return lock.isLocked() || lock.tryLock(0);
}

StartupOutcome ConnectToDB(const StartupHooks &hooks)
{
    if (!hooks.acquireSingleInstance()) {
        prompter().inform(QStringLiteral("Harvenlode application is already open."));
        return StartupOutcome::Ended;
    }
    if (!BackupDB())
        prompter().inform(QStringLiteral("Problem in taking backup of Database."));

    gstrDBPath = DataRoot::mainDbPath();
    ensureInstallationGuid();

    Status opened = gcnMain.open(gstrDBPath, DataRoot::indicatorDbPath());
    if (opened.ok())
        opened = gcnIndicator.open(DataRoot::indicatorDbPath(), gstrDBPath);
    if (!opened.ok()) {
        gcnMain.close();
        gcnIndicator.close();
        showConnectFailure(QStringLiteral("ConnectToDB"), opened.error().number,
                           opened.error().description, Prompter::Buttons::Ok);
        return StartupOutcome::Ended;
    }

    if (UpdateDatabase(true))
        gblnDBUpdateFailed = true;

    if (GetOption(QLatin1String(OptionKey::SecurityOnOff), false) == QLatin1String("1")) {
        if (!hooks.showLoginForm())
            return StartupOutcome::Ended;
    }
    SetUserRole();
    hooks.showMainWindow();
    return StartupOutcome::Running;
}

StartupOutcome Main(const StartupHooks &hooks)
{
    if (hooks.checkForUpdate())
        return StartupOutcome::Ended;
    if (ConnectToDB(hooks) == StartupOutcome::Ended)
        return StartupOutcome::Ended;
    GetWindowsVersion(gWindowsVersion);
    const QString userFolder = DataRoot::perUserFolder();
    if (!QFileInfo(userFolder).isDir() && !QDir().mkpath(userFolder)) {
        Prompter::Answer answer = Prompter::Answer::Ok;
        showConnectFailure(QStringLiteral("Main"), 75,
                           QStringLiteral("Path/File access error: \"%1\"").arg(userFolder),
                           Prompter::Buttons::OkCancel, &answer);
        if (answer == Prompter::Answer::Cancel)
            return StartupOutcome::Ended;
    }
    return StartupOutcome::Running;
}
