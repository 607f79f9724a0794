#include "core/allocator.h"

#include <cstdlib> // defines __GLIBC__ on glibc

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Allocator {

namespace {

// glibc maps a block of its own for anything over 128 KB at first, unmaps it when it is freed and
// trims its heap's top as soon as 128 KB of it is free; with a threshold that follows the
// largest freed block. A PDF's page compressor takes and frees such blocks for every page, and
// each report's rows and window grow the heap anew, so every page and every report faulted its
// memory in again. The largest threshold glibc takes for a separate mapping, and twice that for
// the heap top, keep that memory between pages and reports; the reports hand it all back when
// they close (handBackFreedMemory).
constexpr int kMapThreshold = 32 * 1024 * 1024;
constexpr int kTrimThreshold = 64 * 1024 * 1024;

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

} // namespace Allocator
