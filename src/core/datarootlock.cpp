#include "core/datarootlock.h"

#include "core/filelock.h"
#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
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
    if (!FileLock::set(s.fd, wanted == Mode::Exclusive ? F_WRLCK : F_RDLCK))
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
    if (FileLock::set(s.fd, mode == Mode::Shared ? F_RDLCK : F_WRLCK))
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
