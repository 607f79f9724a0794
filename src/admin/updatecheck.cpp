/*
 * Decides at start-up whether to run a newer release's installer. chooseUpdateSource picks the
 * update folder and installed version from the settings values. CheckForUpdate reads the first
 * line of that folder's update list, compares it with compareVersions, and starts the installer
 * through the given starter. An unreadable list or a failed start is reported as a warning, and
 * start-up continues. The two RunAndWait forms run a program in the foreground; the argument form
 * reports failures and keeps the UI ticking.
 */
#include "admin/updatecheck.h"

#include "core/prompter.h"
#include "core/registry.h"
#include "core/worktick.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

// Parts are compared as numbers up to the longer list. "1.6" equals "1.6.0" because a missing part
// is 0. A part that is not a number also reads as 0, so "1.a" equals "1.0".
int compareVersions(const QString &a, const QString &b)
{
    const QStringList left = a.trimmed().split(QLatin1Char('.'));
    const QStringList right = b.trimmed().split(QLatin1Char('.'));
    for (int i = 0; i < qMax(left.size(), right.size()); ++i) {
        const qint64 l = left.value(i).trimmed().toLongLong();
        const qint64 r = right.value(i).trimmed().toLongLong();
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

UpdateSource chooseUpdateSource()
{
    const QString version = GetRegistryValue(QStringLiteral("Version"));
    const QString sourcePath = GetRegistryValue(QStringLiteral("SRCPATH"));
    // Installations up to 1.1.1 kept their own update folder and client version.
    const bool clientInstallation =
        compareVersions(version, QStringLiteral("1.1.1")) <= 0 &&
        (compareVersions(version, QStringLiteral("1.1.0")) >= 0 || !sourcePath.isEmpty());
    if (clientInstallation)
        return {sourcePath, GetRegistryValue(QStringLiteral("CLIENTVERSION"))};
    const QString path = GetRegistryValue(QStringLiteral("PATH"));
    // "Client" is joined to PATH without a separator. An empty PATH gives an empty folder, which
    // skips the check.
    return {path.isEmpty() ? QString() : path + QStringLiteral("Client"),
            GetRegistryValue(QStringLiteral("VERSION"))};
}

QString installerFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Setup.exe");
#else
    return QStringLiteral("Setup");
#endif
}

bool startDetached(const QString &program, const QString &workingFolder)
{
    return QProcess::startDetached(program, {}, workingFolder);
}

namespace {

// The update folder usually lies on a shared drive: one that cannot be reached (no network) or
// holds no complete release is an everyday condition, told plainly; start-up goes on.
void tellFailure(const QString &why)
{
    prompter().inform(QStringLiteral("Harvenlode could not take a newer release from its update "
                                     "folder: %1\n\nHarvenlode starts as it is. Check that the "
                                     "update folder can be reached from this computer; the next "
                                     "start looks again.")
                          .arg(why),
                      Prompter::Icon::Warning);
}

} // namespace

bool CheckForUpdate(const ProgramStarter &start)
{
    const UpdateSource source = chooseUpdateSource();
    if (source.folder.isEmpty())
        return false;
    QFile list(QDir(source.folder).filePath(QStringLiteral("update.txt")));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        tellFailure(QStringLiteral("the update list \"%1\" cannot be read (%2).")
                        .arg(QDir::toNativeSeparators(list.fileName()), list.errorString()));
        return false;
    }
    // Only the first line, trimmed, names the newest release.
    const QString newest = QTextStream(&list).readLine().trimmed();
    if (newest.isEmpty()) {
        tellFailure(QStringLiteral("the update list \"%1\" is empty.")
                        .arg(QDir::toNativeSeparators(list.fileName())));
        return false;
    }
    // An equal or older release ends the check with no message.
    if (compareVersions(newest, source.installedVersion) <= 0)
        return false;

    prompter().inform(QStringLiteral("System found an update for Harvenlode. It will start "
                                     "automatically in a moment."));
    const QString installer = QDir(source.folder).filePath(installerFileName());
    // The installer must exist as a file before the starter is called. A starter that returns
    // false is told like a missing installer.
    if (!QFileInfo(installer).isFile() || !start(installer, source.folder)) {
        tellFailure(QStringLiteral("the installer \"%1\" could not be started.")
                        .arg(QDir::toNativeSeparators(installer)));
        return false;
    }
    return true;
}

void RunAndWait(const QString &commandLine)
{
    // `splitCommand` keeps quoted parts together. An empty command line returns without starting
    // anything.
    QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty())
        return;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(parts.takeFirst(), parts);
    // Both waits are unbounded. A program that does not start is passed over silently.
    if (process.waitForStarted(-1))
        process.waitForFinished(-1);
}

Status RunAndWait(const QString &program, const QStringList &arguments)
{
    const auto failure = [&](const QString &why) {
        // Every failure is reported as an SqlError with code 1 and the program's path in its text.
        return Status(SqlError{1, QStringLiteral("The program \"%1\" %2").arg(program, why), {}});
    };
    if (!QFileInfo(program).isFile())
        return failure(QStringLiteral("does not exist."));
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return failure(QStringLiteral("could not be started: %1").arg(process.errorString()));
    // Waits in 100 ms slices, ticking WorkTick between them, until the process has ended.
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(100))
        WorkTick::tick();
    if (process.exitStatus() == QProcess::CrashExit)
        return failure(QStringLiteral("stopped abnormally."));
    if (process.exitCode() != 0)
        return failure(QStringLiteral("ended with exit code %1.").arg(process.exitCode()));
    return success();
}
