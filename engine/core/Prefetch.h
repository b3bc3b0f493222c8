// Asking the memory for data before it is read: the server's step walks
// thousands of scattered objects, and a line asked for early arrives while the
// one before is still being worked on.
#pragma once

#include <cstddef>

// The cache lines of [at, at + bytes); nothing for null. Reads nothing.
inline void prefetchMemory(const void* at, size_t bytes)
{
    if (!at)
        return;
    constexpr size_t kLine = 64;
    const char* p = static_cast<const char*>(at);
    for (size_t offset = 0; offset < bytes; offset += kLine)
        __builtin_prefetch(p + offset);
}
