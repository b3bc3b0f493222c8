// Accounting of the program's large buffers (file contents, sound, graphics
// and music data) by memory type. The resource loader unloads cached
// resources only while the tracked total is over the threshold. One static
// instance exists from program start; both the main and the loader thread use it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/String.h"

enum MemoryType {
    kMemoryTotal = 0,
    kMemoryGeneral = 1,
    kMemorySound = 2,
    kMemoryGraphics = 3,
    kMemoryMusic = 4,
    kMemoryTypeCount = 5,
};

struct MemoryTypeStats {
    String name;
    int64_t blocks = 0;
    int64_t bytesAllocated = 0;
    int64_t maxBytesAllocated = 0;
    int64_t totalAllocations = 0;
    int64_t totalDeallocations = 0;
};

class MemorySystem {
public:
    // Kept for the start-up and shutdown orders: the instance is static.
    static void create() {}
    static void destroy() {}

    // size plus an 8-byte header, brought up to a multiple of 4; null when the
    // memory cannot be had. A type outside 1..4 is counted as general.
    static void* allocate(size_t size, int type);
    static void free(void* memory);

    static void recordAlloc(int64_t size, int type);
    static void recordFree(int64_t size, int type);

    // Megabytes, at most 2000; 0 turns the threshold off.
    static void setThreshold(int megabytes);
    static bool isOverThreshold();

    // "printmem".
    static void registerCommands();
    static void printStats();

    static MemoryTypeStats getStats(int type);
    // Bytes a block of that size takes, header included.
    static size_t blockSize(size_t size);
    static constexpr size_t kHeaderSize = 8;
    static constexpr int kMaxThresholdMegabytes = 2000;
};
