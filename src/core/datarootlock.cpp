#include "core/datarootlock.h"

#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace DataRootLock {
namespace {

struct State
{
    int fd = -1;
    QString path;
    Mode mode = Mode::None;
};

State &state()
{
    static State s;
    return s;
}

// Open-file-description locks: they belong to this descriptor (not to the process as classic
// POSIX locks do, which any close of the same file would drop) and a refused change of kind
// leaves the lock held before in place.
bool setLock(int fd, short type)
{
    struct flock lock
    {
    };
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    int rc;
    do {
        rc = fcntl(fd, F_OFD_SETLK, &lock);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0 && (errno == EINVAL || errno == EOPNOTSUPP)) {
        // A file system without these locks: whole-file locks of the descriptor, whose change of
        // kind may let another process in between (then the change is refused).
        const int operation = (type == F_RDLCK   ? LOCK_SH
                               : type == F_WRLCK ? LOCK_EX
                                                 : LOCK_UN) |
                              LOCK_NB;
        do {
            rc = flock(fd, operation);
        } while (rc != 0 && errno == EINTR);
    }
    return rc == 0;
}

// The lock file of the data root in use; a data root that changed (tests) gets a new one.
bool ensureOpen()
{
    State &s = state();
    const QString path = lockPath();
    if (s.fd >= 0 && s.path == path)
        return true;
    release();
    QDir().mkpath(DataRoot::path(DataRoot::kDataFolder));
    s.fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (s.fd < 0)
        return false;
    s.path = path;
    return true;
}

} // namespace

QString lockPath()
{
    return DataRoot::path(DataRoot::kDataFolder) + QStringLiteral("/Harvenlode.lock");
}

// Takes the lock in `wanted` mode (Shared or Exclusive) without waiting.
static bool take(Mode wanted)
{
    if (!ensureOpen())
        return false;
    State &s = state();
    if (s.mode == wanted || s.mode == Mode::Exclusive)
        return true;
    if (!setLock(s.fd, wanted == Mode::Exclusive ? F_WRLCK : F_RDLCK))
        return false;
    s.mode = wanted;
    return true;
}

bool acquireShared()
{
    return take(Mode::Shared);
}

bool tryExclusive()
{
    return take(Mode::Exclusive);
}

void downgrade(Mode mode)
{
    State &s = state();
    if (s.fd < 0 || s.mode == mode)
        return;
    if (mode == Mode::None) {
        release();
        return;
    }
    // Exclusive to shared never conflicts with another process.
    if (setLock(s.fd, mode == Mode::Shared ? F_RDLCK : F_WRLCK))
        s.mode = mode;
}

void release()
{
    State &s = state();
    if (s.fd >= 0)
        ::close(s.fd);
    s = State{};
}

Mode mode()
{
    return state().fd >= 0 && state().path == lockPath() ? state().mode : Mode::None;
}

ExclusiveUse::ExclusiveUse()
    : m_before(DataRootLock::mode())
    , m_acquired(tryExclusive())
{
}

ExclusiveUse::~ExclusiveUse()
{
    if (m_acquired)
        downgrade(m_before);
}

} // namespace DataRootLock
