#pragma once

#include <cstddef>

// How the program's heap keeps and gives back freed memory. Only glibc's allocator is set; on
// another C library the policy and the hand-back do nothing.
namespace Allocator {

// Keeps freed blocks of up to 32 MB in the heap and lets up to 64 MB of free heap top stand,
// instead of mapping such blocks anew each time and trimming the top after every large free.
// Called once at the start of main(), before the program allocates much.
void applyPolicy();
// Gives every page of freed memory back to the system, such as a closed report's rows and
// pages, so that the program shrinks back after a large report.
void handBackFreedMemory();
// The program's memory in RAM now, in bytes; 0 where the system does not tell.
std::size_t residentBytes();
// Gives freed memory back (handBackFreedMemory) only when the program holds more than 16 MB above
// `before`, its residentBytes() before a report: the little a small report frees is kept for the
// next one, which would otherwise fault all of it in again, page by page.
void handBackFreedMemoryAbove(std::size_t before);

} // namespace Allocator
