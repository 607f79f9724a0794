#include "core/scratch.h"

#include "core/filelock.h"
#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Scratch {
namespace {

constexpr const char *kLockFile = "held";

// The folder this process holds, by the process that made it, and the guard of both.
struct Own
{
    pid_t pid = 0;
    QString path;
    int fd = -1;
};

struct Held
{
    QMutex guard;
    Own own;
};

Held &held()
{
    static Held state;
    return state;
}

QString scratchRoot()
{
    return DataRoot::perUserFolder() + QStringLiteral("/Scratch");
}

// Opens the lock file of `folder` and takes its lock: the descriptor, or -1 where another living
// process holds it (or the file is not there, and `create` is false). The lock holds only while
// the file it was taken on is still the folder's: a process that found the file before it was
// locked may have removed the folder meanwhile, and then the lock is no one's.
int lockFolder(const QString &folder, bool create)
{
    const QByteArray file = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(kLockFile));
    const int fd = ::open(file.constData(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0)
        return -1;
    struct stat named
    {
    };
    struct stat opened
    {
    };
    if (!FileLock::set(fd, F_WRLCK) || ::stat(file.constData(), &named) != 0 ||
        ::fstat(fd, &opened) != 0 || named.st_dev != opened.st_dev ||
        named.st_ino != opened.st_ino) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A new folder of this process's own, held; its path.
QString makeOwn(Own &own, pid_t pid, const QString &root)
{
    QString path;
    for (int attempt = 0; attempt < 8; ++attempt) {
        path = QStringLiteral("%1/%2-%3")
                   .arg(root)
                   .arg(pid)
                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (QFileInfo::exists(path) || !QDir().mkpath(path))
            continue;
        const int fd = lockFolder(path, true);
        if (fd < 0)
            continue;
        own = Own{pid, path, fd};
        return path;
    }
    return path;
}

} // namespace

QString folder()
{
    const QMutexLocker locked(&held().guard);
    Own &own = held().own;
    const pid_t pid = ::getpid();
    const QString root = scratchRoot();
    if (own.pid == pid && own.path.startsWith(root + QLatin1Char('/')) &&
        QFileInfo(own.path).isDir())
        return own.path;
    // A child after a fork closes the descriptor it inherited (its parent's stays held), and a
    // process whose per-user folder changed lets the old folder go.
    if (own.fd >= 0)
        ::close(own.fd);
    own = Own{};
    return makeOwn(own, pid, root);
}

QString path(const char *name)
{
    return folder() + QLatin1Char('/') + QLatin1String(name);
}

void removeAbandoned()
{
    const QString ownFolder = [] {
        const QMutexLocker locked(&held().guard);
        return held().own.pid == ::getpid() ? held().own.path : QString();
    }();
    const QDir root(scratchRoot());
    for (const QFileInfo &entry : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folderPath = entry.absoluteFilePath();
        if (folderPath == ownFolder)
            continue;
        if (!QFileInfo::exists(folderPath + QLatin1Char('/') + QLatin1String(kLockFile))) {
            // Being made (its maker makes the lock file next, or makes another folder), or left
            // by a process killed in between: only an empty one goes.
            root.rmdir(entry.fileName());
            continue;
        }
        const int fd = lockFolder(folderPath, false);
        if (fd < 0)
            continue;
        QDir(folderPath).removeRecursively();
        ::close(fd);
    }
}

} // namespace Scratch
