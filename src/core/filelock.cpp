/*
 * Sets, changes or clears a lock over the whole file without waiting. It tries an
 * open-file-description lock first and uses flock only when the file system refuses that kind of
 * lock.
 */
#include "core/filelock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace FileLock {

bool set(int fd, short type)
{
    struct flock lock
    {
    };
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    // A length of 0 from offset 0 covers the whole file, including bytes added later.
    lock.l_len = 0;
    int rc;
    do {
        rc = fcntl(fd, F_OFD_SETLK, &lock);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0 && (errno == EINVAL || errno == EOPNOTSUPP)) {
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

} // namespace FileLock
