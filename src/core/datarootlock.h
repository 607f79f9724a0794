#pragma once

#include <QString>

// One lock file in Data/ guards the whole data root. Every program that has the database files
// open holds it shared; compaction, restore and set-up hold it exclusively, taken without
// waiting, so they never replace files under another program. The lock belongs to the process
// (an open-file-description lock): it ends with the process, also when the process is killed.
namespace DataRootLock {

enum class Mode { None, Shared, Exclusive };

// Data/Harvenlode.lock
QString lockPath();

// Takes the shared lock for the life of the process (or until release()); false while another
// process holds it exclusively or the lock file cannot be made.
bool acquireShared();
// Takes the lock exclusively without waiting (turning this process's shared lock into an
// exclusive one); false while any other process holds it. A refused change keeps the shared
// lock this process held.
bool tryExclusive();
// Back to `mode` (Shared or None) after exclusive work.
void downgrade(Mode mode);
void release();
Mode mode();

// Holds the lock exclusively for a scope when it can be had, and gives back the mode held
// before when the scope ends.
class ExclusiveUse
{
public:
    ExclusiveUse();
    ~ExclusiveUse();
    ExclusiveUse(const ExclusiveUse &) = delete;
    ExclusiveUse &operator=(const ExclusiveUse &) = delete;
    bool acquired() const { return m_acquired; }

private:
    Mode m_before;
    bool m_acquired;
};

} // namespace DataRootLock
