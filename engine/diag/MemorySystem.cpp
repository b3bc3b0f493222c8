/*
 * Counts live blocks and bytes by memory type for buffers that carry a small header in front of
 * the pointer handed out. allocate writes the block's size and type into that header and free
 * reads them back, so the pointer alone is enough to undo the count. Both end in change, which
 * updates the counters under the one mutex that also guards the threshold. printStats works from
 * the copies that getStats takes under that lock.
 */
#include "engine/diag/MemorySystem.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/commands/CommandSystem.h"
#include "engine/console/LogSystem.h"
#include "engine/core/Report.h"

namespace {

// blocks and bytes go down again when memory is freed; maxBytes, allocations and deallocations
// only grow.
struct Counters {
    int64_t blocks = 0;
    int64_t bytes = 0;
    int64_t maxBytes = 0;
    int64_t allocations = 0;
    int64_t deallocations = 0;
};

const char* const kTypeNames[kMemoryTypeCount] = {"Total", "General", "Sound", "Graphics", "Music"};

// Constant-initialised, so allocations made before main are counted; tracking
// stops when it is destroyed at exit, since blocks freed after that find nothing.
struct State {
    std::mutex mutex;
    Counters types[kMemoryTypeCount];
    bool tracking = true;
    bool overThreshold = false;
    int64_t threshold = 0;

    ~State() { tracking = false; }
};

constinit State gState;

// Type 0 goes to general as well: change counts the total by itself, so letting 0 through would
// add a block to the total twice.
int checkedType(int type) { return type >= kMemoryGeneral && type < kMemoryTypeCount ? type : kMemoryGeneral; }

void change(int type, int64_t size, bool allocating)
{
    std::lock_guard<std::mutex> guard(gState.mutex);
    if (!gState.tracking)
        return;
    // 100 bytes of sound add 100 to the total's counters and 100 to those of sound.
    for (int index : {static_cast<int>(kMemoryTotal), checkedType(type)}) {
        Counters& c = gState.types[index];
        if (allocating) {
            ++c.blocks;
            c.bytes += size;
            ++c.allocations;
            if (c.bytes > c.maxBytes)
                c.maxBytes = c.bytes;
        } else {
            --c.blocks;
            c.bytes -= size;
            ++c.deallocations;
        }
    }
    // Worked out again on frees too, so the flag drops once enough is released. Exactly at the
    // threshold is not over it.
    gState.overThreshold = gState.threshold > 0 && gState.types[kMemoryTotal].bytes > gState.threshold;
}

void developerLine(const String& text)
{
    if (gLogSystem)
        gLogSystem->printDeveloper(text);
    else
        reportText(kPrintDeveloper, text);
}

void printMemCommand(const Array<String>&) { MemorySystem::printStats(); }

} // namespace

// Adding 3 and clearing the two low bits rounds up: size 5 gives 5 + 8 + 3 = 16, which stays 16,
// and size 4 gives 15, cut to 12.
size_t MemorySystem::blockSize(size_t size) { return (size + kHeaderSize + 3) & ~static_cast<size_t>(3); }

void* MemorySystem::allocate(size_t size, int type)
{
    // The header holds the size in 32 bits.
    if (size > 0xFFFFFFF0u - kHeaderSize)
        return nullptr;
    // The largest size let through is 0xFFFFFFE8, which makes a total of 0xFFFFFFF0, so the cast
    // to 32 bits below loses nothing.
    const size_t total = blockSize(size);
    auto* block = static_cast<unsigned char*>(std::malloc(total));
    if (!block)
        return nullptr;
    const uint32_t header[2] = {static_cast<uint32_t>(total), static_cast<uint32_t>(checkedType(type))};
    std::memcpy(block, header, sizeof(header));
    // Counted only once malloc has succeeded, with the header included, which is the same number
    // free later subtracts.
    recordAlloc(static_cast<int64_t>(total), header[1]);
    return block + kHeaderSize;
}

void MemorySystem::free(void* memory)
{
    if (!memory)
        return;
    // The pointer must be one that allocate returned, since the 8 bytes before it are read as its
    // header.
    unsigned char* block = static_cast<unsigned char*>(memory) - kHeaderSize;
    uint32_t header[2];
    std::memcpy(header, block, sizeof(header));
    recordFree(header[0], static_cast<int>(header[1]));
    std::free(block);
}

void MemorySystem::recordAlloc(int64_t size, int type) { change(type, size, true); }

void MemorySystem::recordFree(int64_t size, int type) { change(type, size, false); }

void MemorySystem::setThreshold(int megabytes)
{
    if (megabytes > kMaxThresholdMegabytes)
        megabytes = kMaxThresholdMegabytes;
    std::lock_guard<std::mutex> guard(gState.mutex);
    gState.threshold = megabytes > 0 ? static_cast<int64_t>(megabytes) << 20 : 0;
    // Compared at once, so a new threshold counts without waiting for the next allocation.
    gState.overThreshold = gState.threshold > 0 && gState.types[kMemoryTotal].bytes > gState.threshold;
}

bool MemorySystem::isOverThreshold()
{
    std::lock_guard<std::mutex> guard(gState.mutex);
    return gState.overThreshold;
}

void MemorySystem::registerCommands()
{
    if (gCommandSystem)
        gCommandSystem->registerCommand("printmem", &printMemCommand, "", "", "Prints out all memory stats", false, 0);
}

MemoryTypeStats MemorySystem::getStats(int type)
{
    MemoryTypeStats out;
    if (type < 0 || type >= kMemoryTypeCount)
        return out;
    std::lock_guard<std::mutex> guard(gState.mutex);
    const Counters& c = gState.types[type];
    out.name = kTypeNames[type];
    out.blocks = c.blocks;
    out.bytesAllocated = c.bytes;
    out.maxBytesAllocated = c.maxBytes;
    out.totalAllocations = c.allocations;
    out.totalDeallocations = c.deallocations;
    return out;
}

// The lock is taken for each type's copy and not held while printing, so the types may show
// slightly different moments when another thread allocates.
void MemorySystem::printStats()
{
    developerLine("\nMemory System Stats\n");
    developerLine("-----------------\n");
    for (int type = 0; type < kMemoryTypeCount; ++type) {
        const MemoryTypeStats s = getStats(type);
        developerLine(String::format("Type - %s\n", s.name.c_str()));
        developerLine(String::format("Bytes allocated : %lld\n", static_cast<long long>(s.bytesAllocated)));
        developerLine(String::format("Max bytes allocated : %lld\n", static_cast<long long>(s.maxBytesAllocated)));
        developerLine(String::format("Total allocations : %lld\n", static_cast<long long>(s.totalAllocations)));
        developerLine(String::format("Total deallocations : %lld\n", static_cast<long long>(s.totalDeallocations)));
        developerLine(String::format("# blocks : %lld\n\n", static_cast<long long>(s.blocks)));
    }
    developerLine("-----------------\n");
}
