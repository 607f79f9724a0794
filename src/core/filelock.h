#pragma once

// Locks that belong to an open file description (Linux's OFD locks), not to the process as
// classic POSIX locks do, which any close of the same file would drop: a second description of
// the same file, in this process or another, conflicts with them, and they end when the last
// descriptor of the description closes, also when the process is killed.
namespace FileLock {

// Sets the lock of the whole file (F_RDLCK shared, F_WRLCK exclusive, F_UNLCK none) without
// waiting; false while another description holds a lock that conflicts. A refused change of kind
// leaves the lock held before in place. A file system without such locks gets whole-file locks
// of the descriptor (flock), whose change of kind may let another process in between (then the
// change is refused).
bool set(int fd, short type);

} // namespace FileLock
