// Every file-backed asset is a Resource in a slot of the resource system.
// Code requests a file by name into a ResourceHandle; the one loader thread
// reads the file and has the extension's processor build the resource, and
// get hands it out, waiting for the loader when it is not ready yet.
// Released resources stay cached until tracked memory runs over its threshold
// or the program stops.
//
// A Resource pointer from get is valid for the current frame only: a reload
// or an unload deletes the object, so nothing keeps it across frames; keep the
// handle instead.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include <unordered_map>

#include "engine/core/Containers.h"
#include "engine/core/NoCaseHash.h"
#include "engine/core/String.h"
#include "engine/resources/Resource.h"
#include "engine/uservars/UserVarSystem.h"

class CriticalSection;
class ResourceSystem;

// Run on the loader thread. create may return null; fallback makes a stand-in
// for a missing file; chain names a slot that must be loaded before this one (-1 none).
using ResourceCreateProc = Resource* (*)(const String& name, void* data, uint32_t size, int loadArgument);
using ResourceFallbackProc = Resource* (*)(const String& name);
using ResourceChainProc = int (*)(const String& name, int loadArgument);

struct FileProcessorInfo {
    ResourceCreateProc create = nullptr;
    ResourceFallbackProc fallback = nullptr;
    ResourceChainProc chain = nullptr;
    int memoryType = 1;
    String alternativeExtension;
    bool readFile = true;
    bool reloadable = true;
};

struct ResourceData {
    Resource* resource = nullptr;
    String name;
    uint32_t nameHash = 0;
    bool loaded = false;
    int32_t references = 0;
    int32_t index = -1;
    bool notFound = false;
    int32_t loadArgument = 0;
};

// The renderer's context lock, as the resource system sees it: a thread that
// waits for the loader must not hold it, because the loader's graphics create
// functions take it. The graphics service installs its implementation with
// ResourceSystem::setContextLock and removes it before it goes.
class ResourceContextLock {
public:
    virtual ~ResourceContextLock() = default;
    // The calling thread holds the context.
    virtual bool ownsContext() = 0;
    // Gives the context up completely, however deep the caller's holds go,
    // and returns what acquireContext needs to restore them.
    virtual int releaseContext() = 0;
    virtual void acquireContext(int depth) = 0;
};

class ResourceSystem {
public:
    static void create();
    // Stops the loader if it still runs, then deletes every resource left.
    static void destroy();

    // The lock, the loader thread, the commands, the "txt" processor and
    // "d_printFilesWaitingOn".
    void init();

    // An extension registered already keeps its first registration.
    void registerFileProcessor(const String& extension, ResourceCreateProc create, ResourceFallbackProc fallback,
                               int memoryType, bool readFile, const String& alternativeExtension, bool reloadable,
                               ResourceChainProc chain);
    // Null when the name has no extension or none is registered.
    const FileProcessorInfo* findFileProcessor(const String& fileName);

    // The handle holds the name's slot afterwards; an empty name empties the handle.
    void request(const String& name, ResourceHandle& handle, int loadArgument = 0);
    void release(const ResourceHandle& handle);
    void releaseSlot(int slot);
    void addReference(const ResourceHandle& handle);

    // The resource, waiting for it when necessary; null for an empty handle.
    // A file that was not found and has no stand-in is a critical error.
    Resource* get(const ResourceHandle& handle);
    // Counts every resource object taken out of its slot (unloaded, reloaded,
    // or gone with its system), in every system: a pointer kept from get stays
    // good while its handle holds the slot and this count stands.
    static uint64_t getUnloadCount() { return unloadCount_.load(std::memory_order_acquire); }
    // The same wait, for a caller that can do without the file: null, and no critical
    // error, for a file that was not found or that its processor refused.
    Resource* getIfFound(const ResourceHandle& handle);
    bool isLoaded(const ResourceHandle& handle, bool lock = true);
    // The file of that name was loaded and is still held: it exists.
    bool isLoadedAndFound(const String& name);
    String getName(const ResourceHandle& handle);
    String getSlotName(int slot);
    int getNumSlots();
    // Returns once no load request is waiting or being loaded.
    void waitForAllLoads();

    // Deletes the loaded resources of an extension (of one sub-type unless -1)
    // and queues them to load again; holders get the new object from their next get.
    void reloadExtension(const String& extension, bool forced, int subType);
    void printResourceInfo(const ResourceHandle& handle);
    void printResourceInfo(const String& name);

    // Shutdown: asks the loader to stop and waits until it has left its loop.
    void stopLoader();
    bool isLoaderRunning() const;
    bool isStopRequested() const;

    void setContextLock(ResourceContextLock* lock) { contextLock_ = lock; }

    // One pass of the loader's work each; true when there was something to do.
    bool loadNext();
    bool unloadNext();

    // What the slots and lists hold, for the console and for tests.
    bool getSlotData(int slot, ResourceData& out);
    Array<int> getReleaseQueue();
    Array<int> getLoadRequests();
    Array<int> getFreeSlots();

private:
    struct LoaderSignal;
    struct LoaderStart;

    ResourceSystem();
    ~ResourceSystem();

    static void loaderThread(void* argument);
    void loaderLoop();

    int findSlot(const String& name) const;
    // A slot taken from the load requests that no longer needs loading: loaded
    // already (a waiting caller had it loaded first) or released before it was.
    bool settledRequest(int slot);
    int allocSlot(const String& name, uint32_t hash, int loadArgument);
    void freeSlot(int slot);
    bool validSlot(int slot) const { return slot >= 0 && slot < slots_.count(); }
    int popLoadRequest();
    // Takes the next request (the priority slot and its chain first) and loads
    // it on the calling thread; skipping, unless told otherwise, while stopping.
    bool loadNextRequest(bool skipWhileStopping);
    void loadSlot(int slot, const String& name, int loadArgument);
    void waitForResource(int slot, Resource*& resource, bool& notFound, String& name, bool& waited);
    // The wait of get and getIfFound; critical: a file that was not found ends the program.
    Resource* fetch(const ResourceHandle& handle, bool critical);
    void notifyWork();
    void notifyLoaded(int slot, bool requestsLeft);
    // Until the loader reports progress on what the caller waits for (or stops); false once it has stopped.
    bool waitForChange(uint64_t seen, int what);
    uint64_t loadedGeneration() const;

    static void reloadExtensionCommand(const Array<String>& args);
    static void printResourceInfoCommand(const Array<String>& args);

    AssociativeUniqueMap<String, FileProcessorInfo> processors_;
    std::atomic<bool> stopRequested_{false};
    static inline std::atomic<uint64_t> unloadCount_{0};
    Array<ResourceData> slots_;
    LinkedList<int> loadRequests_;
    LinkedList<int> releaseQueue_;
    LinkedList<int> freeSlots_;
    // The slot last given each name, case-blind: a name has at most one slot
    // that is not free (a request finds it before it makes another).
    std::unordered_map<String, int, NoCaseHash, NoCaseEqual> byName_;
    int32_t prioritySlot_ = -1;
    // Requests taken from the list whose loads have not ended, under the lock.
    int loadsInFlight_ = 0;
    CriticalSection* lock_ = nullptr;
    UserVarRef printFilesWaitingOn_;
    ResourceContextLock* contextLock_ = nullptr;
    // Shared with the loader thread, which may still be leaving after the system is gone.
    std::shared_ptr<LoaderSignal> signal_;
};

extern ResourceSystem* gResourceSystem;
