#include "core/allocator.h"

#include <cstdio>
#include <cstdlib> // defines __GLIBC__ on glibc
#include <fcntl.h>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Allocator {

namespace {

// By default glibc maps a block of its own for anything over 128 KB, unmaps it when it is freed
// and trims the heap's top as soon as a little of it is free (both thresholds follow the largest
// block freed so far). The PDF writer takes and frees its compression buffers for every page, so
// each page faulted that memory in anew. The largest mapping threshold glibc accepts, and twice
// that for the top, keep such memory in the heap between pages; the program gives it back itself
// after a report (handBackFreedMemory).
constexpr int kMapThreshold = 32 * 1024 * 1024;
constexpr int kTrimThreshold = 64 * 1024 * 1024;
// What a report may leave in the heap for the next one to reuse.
constexpr std::size_t kKeptBytes = 16 * 1024 * 1024;

} // namespace

void applyPolicy()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, kMapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
#endif
}

void handBackFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

std::size_t residentBytes()
{
    // Read before and after every report: the file is opened once and read again from its
    // start, which the system answers anew each time; opening it cost several times the read.
    static const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (statm < 0)
        return 0;
    char text[128];
    const ssize_t length = ::pread(statm, text, sizeof text - 1, 0);
    if (length <= 0)
        return 0;
    text[length] = '\0';
    unsigned long size = 0, resident = 0;
    if (std::sscanf(text, "%lu %lu", &size, &resident) != 2)
        return 0;
    return std::size_t(resident) * std::size_t(sysconf(_SC_PAGESIZE));
}

void handBackFreedMemoryAbove(std::size_t before)
{
    const std::size_t now = residentBytes();
    if (before == 0 || now == 0 || now > before + kKeptBytes)
        handBackFreedMemory();
}

} // namespace Allocator
