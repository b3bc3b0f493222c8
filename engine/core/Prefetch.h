// Asking the memory for data before it is read: the server's step walks
// thousands of scattered objects, and a line asked for early arrives while the
// one before is still being worked on.
#pragma once

#include <cstddef>
#include <cstdint>

// The cache lines of [at, at + bytes); nothing for null. Reads nothing.
// Objects seldom start on a line, so the lines are counted from the one that
// holds the first byte: the range's last line is asked for too.
inline void prefetchMemory(const void* at, size_t bytes)
{
    if (!at || bytes == 0)
        return;
    constexpr uintptr_t kLine = 64;
    const uintptr_t first = reinterpret_cast<uintptr_t>(at) & ~(kLine - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(at) + bytes;
    for (uintptr_t line = first; line < end; line += kLine)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
}
