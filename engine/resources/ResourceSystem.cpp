#include "engine/resources/ResourceSystem.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/commands/CommandSystem.h"
#include "engine/core/Report.h"
#include "engine/diag/MemorySystem.h"
#include "engine/files/FileSystem.h"
#include "engine/platform/CriticalSection.h"
#include "engine/platform/PlatformSystem.h"

ResourceSystem* gResourceSystem = nullptr;

namespace {

// How long the idle loader waits for work before looking again.
constexpr auto kIdleWait = std::chrono::milliseconds(10);
// What waitForAllLoads waits for, in place of a slot.
constexpr int kAllRequests = -2;
// A waiting caller looks again at least this often, whatever it was told.
constexpr auto kWaitRecheck = std::chrono::milliseconds(50);
// How long a waiting caller looks before it sleeps.
constexpr auto kWaitSpin = std::chrono::microseconds(50);
// Bounds the walk along chain functions, so data naming a long or endless chain cannot hang the loader.
constexpr int kMaxChainDepth = 64;

} // namespace

// What the main thread and the loader tell each other. The loader holds its
// own reference, so it can report that it has left after the system is gone.
struct ResourceSystem::LoaderSignal {
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false;
    // Counts finished loads and taken requests; waiters look again when it moves.
    uint64_t loaded = 0;
    // The same count, for a waiter's short spin before it sleeps.
    std::atomic<uint64_t> loadedNow{0};
    // What the waiting caller waits for: a slot, every request (kAllRequests) or nothing (-1).
    // Only that wakes it, so a caller waiting on one slot is not woken by every other load.
    int waitingFor = -1;
    // Counts new requests, priority changes and the stop request; the idle loader wakes on it.
    uint64_t work = 0;
    // Set while the loader sleeps, so new work wakes it only then (a wake is a system call).
    bool loaderIdle = false;
};

struct ResourceSystem::LoaderStart {
    ResourceSystem* system;
    std::shared_ptr<LoaderSignal> signal;
};

ResourceSystem::ResourceSystem() : signal_(std::make_shared<LoaderSignal>()) {}

ResourceSystem::~ResourceSystem()
{
    stopLoader();
    // No handle inside a resource may call back into a system being taken apart.
    if (gResourceSystem == this)
        gResourceSystem = nullptr;
    unloadCount_.fetch_add(1, std::memory_order_acq_rel);
    for (ResourceData& slot : slots_) {
        delete slot.resource;
        slot.resource = nullptr;
    }
    delete lock_;
}

void ResourceSystem::create()
{
    if (!gResourceSystem)
        gResourceSystem = new ResourceSystem;
}

void ResourceSystem::destroy()
{
    ResourceSystem* system = gResourceSystem;
    if (!system)
        return;
    system->stopLoader();
    gResourceSystem = nullptr;
    delete system;
}

void ResourceSystem::init()
{
    if (!lock_)
        lock_ = CriticalSection::create();

    {
        std::lock_guard<std::mutex> guard(signal_->mutex);
        signal_->running = gPlatformSystem != nullptr;
    }
    bool started = false;
    if (gPlatformSystem) {
        auto* start = new LoaderStart{this, signal_};
        started = gPlatformSystem->createThread(&ResourceSystem::loaderThread, 0, start);
        if (!started)
            delete start;
    }
    if (!started) {
        // Without a loader every get loads on the calling thread.
        std::lock_guard<std::mutex> guard(signal_->mutex);
        signal_->running = false;
    }

    if (gCommandSystem) {
        gCommandSystem->registerCommand("reloadExtension", &reloadExtensionCommand, "s", "extension",
                                        "Reloads all resources with this extension", false, 0);
        gCommandSystem->registerCommand("printResourceInfo", &printResourceInfoCommand, "s", "resourceName",
                                        "Prints out the info for the named resource", false, 0);
    }
    registerFileProcessor("txt", &TextResource::create, &TextResource::createEmpty, kMemoryGeneral, true, String(),
                          true, nullptr);
    printFilesWaitingOn_.registerVar("d_printFilesWaitingOn", "0");
}

// ---------------------------------------------------------------- processors

void ResourceSystem::registerFileProcessor(const String& extension, ResourceCreateProc create,
                                           ResourceFallbackProc fallback, int memoryType, bool readFile,
                                           const String& alternativeExtension, bool reloadable, ResourceChainProc chain)
{
    FileProcessorInfo info;
    info.create = create;
    info.fallback = fallback;
    info.chain = chain;
    info.memoryType = memoryType;
    info.alternativeExtension = alternativeExtension;
    info.readFile = readFile;
    info.reloadable = reloadable;
    CriticalSectionScope scope(lock_);
    processors_.emplace(extension, info);
}

const FileProcessorInfo* ResourceSystem::findFileProcessor(const String& fileName)
{
    const String extension = FileSystem::getExtension(fileName);
    if (extension.empty())
        return nullptr;
    // Registrations are never changed or removed, so the entry outlives the lock.
    CriticalSectionScope scope(lock_);
    auto it = processors_.find(extension);
    return it == processors_.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------- slots

int ResourceSystem::findSlot(const String& name) const
{
    auto it = byName_.find(name);
    if (it == byName_.end())
        return -1;
    const ResourceData& slot = slots_[static_cast<size_t>(it->second)];
    return !slot.loaded && slot.references <= 0 ? -1 : it->second; // a free slot is no answer
}

int ResourceSystem::allocSlot(const String& name, uint32_t hash, int loadArgument)
{
    int index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.front();
        freeSlots_.pop_front();
        // A stale entry of the slot's earlier life must not unload the new one.
        releaseQueue_.remove(index);
    } else {
        index = slots_.count();
        slots_.push_back(ResourceData());
    }
    ResourceData& slot = slots_[static_cast<size_t>(index)];
    slot.resource = nullptr;
    slot.name = name;
    slot.nameHash = hash;
    slot.loaded = false;
    slot.references = 1;
    slot.index = index;
    slot.notFound = false;
    slot.loadArgument = loadArgument;
    byName_[name] = index;
    return index;
}

void ResourceSystem::freeSlot(int index)
{
    ResourceData& slot = slots_[static_cast<size_t>(index)];
    // The name may have a newer slot already, made while this one waited to be freed.
    auto it = byName_.find(slot.name);
    if (it != byName_.end() && it->second == index)
        byName_.erase(it);
    slot.notFound = false;
    freeSlots_.push_front(index);
}

void ResourceSystem::request(const String& name, ResourceHandle& handle, int loadArgument)
{
    if (name.empty()) {
        handle.releaseSlot();
        return;
    }
    const uint32_t hash = name.getHash();
    int index;
    bool queued = false;
    {
        CriticalSectionScope scope(lock_);
        index = findSlot(name);
        if (index >= 0) {
            ResourceData& slot = slots_[static_cast<size_t>(index)];
            if (++slot.references == 1)
                releaseQueue_.remove(index);
        } else {
            index = allocSlot(name, hash, loadArgument);
            loadRequests_.push_back(index);
            queued = true;
        }
    }
    if (queued)
        notifyWork();
    handle.releaseSlot();
    handle.index_ = index;
}

void ResourceSystem::release(const ResourceHandle& handle) { releaseSlot(handle.index_); }

void ResourceSystem::releaseSlot(int index)
{
    if (index == -1)
        return;
    CriticalSectionScope scope(lock_);
    if (!validSlot(index))
        return;
    ResourceData& slot = slots_[static_cast<size_t>(index)];
    // A second release of the last reference must not queue the slot twice.
    if (slot.references <= 0)
        return;
    if (--slot.references < 1)
        releaseQueue_.push_back(index);
}

void ResourceSystem::addReference(const ResourceHandle& handle)
{
    CriticalSectionScope scope(lock_);
    if (validSlot(handle.index_))
        ++slots_[static_cast<size_t>(handle.index_)].references;
}

bool ResourceSystem::isLoaded(const ResourceHandle& handle, bool lock)
{
    if (handle.index_ == -1)
        return false;
    CriticalSectionScope scope(lock ? lock_ : nullptr);
    return validSlot(handle.index_) && slots_[static_cast<size_t>(handle.index_)].loaded;
}

bool ResourceSystem::isLoadedAndFound(const String& name)
{
    CriticalSectionScope scope(lock_);
    const int index = findSlot(name);
    return index >= 0 && slots_[static_cast<size_t>(index)].loaded && !slots_[static_cast<size_t>(index)].notFound;
}

String ResourceSystem::getName(const ResourceHandle& handle) { return getSlotName(handle.index_); }

String ResourceSystem::getSlotName(int index)
{
    if (index == -1)
        return String();
    CriticalSectionScope scope(lock_);
    return validSlot(index) ? slots_[static_cast<size_t>(index)].name : String();
}

int ResourceSystem::getNumSlots()
{
    CriticalSectionScope scope(lock_);
    return slots_.count();
}

bool ResourceSystem::getSlotData(int index, ResourceData& out)
{
    CriticalSectionScope scope(lock_);
    if (!validSlot(index))
        return false;
    out = slots_[static_cast<size_t>(index)];
    return true;
}

Array<int> ResourceSystem::getReleaseQueue()
{
    CriticalSectionScope scope(lock_);
    Array<int> out;
    out.assign(releaseQueue_.begin(), releaseQueue_.end());
    return out;
}

Array<int> ResourceSystem::getLoadRequests()
{
    CriticalSectionScope scope(lock_);
    Array<int> out;
    out.assign(loadRequests_.begin(), loadRequests_.end());
    return out;
}

Array<int> ResourceSystem::getFreeSlots()
{
    CriticalSectionScope scope(lock_);
    Array<int> out;
    out.assign(freeSlots_.begin(), freeSlots_.end());
    return out;
}

// ---------------------------------------------------------------- signalling

void ResourceSystem::notifyWork()
{
    bool wake;
    {
        std::lock_guard<std::mutex> guard(signal_->mutex);
        ++signal_->work;
        wake = signal_->loaderIdle;
    }
    if (wake)
        signal_->changed.notify_all();
}

void ResourceSystem::notifyLoaded(int slot, bool requestsLeft)
{
    bool wake;
    {
        std::lock_guard<std::mutex> guard(signal_->mutex);
        ++signal_->loaded;
        signal_->loadedNow.store(signal_->loaded, std::memory_order_release);
        wake = signal_->waitingFor == slot || (signal_->waitingFor == kAllRequests && !requestsLeft);
    }
    if (wake)
        signal_->changed.notify_all();
}

bool ResourceSystem::waitForChange(uint64_t seen, int what)
{
    // A small file loads in less time than a sleep and a wake take: look a few
    // microseconds before going to sleep, yielding the core each time, since
    // the loader may be waiting for this very core to run on.
    const auto spinUntil = std::chrono::steady_clock::now() + kWaitSpin;
    for (int i = 1; signal_->loadedNow.load(std::memory_order_acquire) == seen; ++i) {
        std::this_thread::yield();
        if (i % 8 == 0 && std::chrono::steady_clock::now() >= spinUntil)
            break;
    }
    std::unique_lock<std::mutex> guard(signal_->mutex);
    signal_->waitingFor = what;
    signal_->changed.wait_for(guard, kWaitRecheck, [&] { return signal_->loaded != seen || !signal_->running; });
    signal_->waitingFor = -1;
    return signal_->running;
}

uint64_t ResourceSystem::loadedGeneration() const
{
    std::lock_guard<std::mutex> guard(signal_->mutex);
    return signal_->loaded;
}

bool ResourceSystem::isLoaderRunning() const
{
    std::lock_guard<std::mutex> guard(signal_->mutex);
    return signal_->running;
}

bool ResourceSystem::isStopRequested() const { return stopRequested_.load(); }

// ---------------------------------------------------------------- the loader

void ResourceSystem::loaderThread(void* argument)
{
    auto* start = static_cast<LoaderStart*>(argument);
    std::shared_ptr<LoaderSignal> signal = std::move(start->signal);
    ResourceSystem* system = start->system;
    delete start;

    system->loaderLoop();

    // From here on the system may be gone: only the shared signal is touched,
    // and the thread ends by returning rather than through the platform,
    // which shutdown deletes soon after.
    {
        std::lock_guard<std::mutex> guard(signal->mutex);
        signal->running = false;
    }
    signal->changed.notify_all();
}

void ResourceSystem::loaderLoop()
{
    if (gPlatformSystem)
        gPlatformSystem->recordWorkerThread();
    for (;;) {
        uint64_t work;
        {
            std::lock_guard<std::mutex> guard(signal_->mutex);
            work = signal_->work;
        }
        const bool stopBefore = stopRequested_.load();
        const bool loaded = loadNext();
        const bool unloaded = unloadNext();
        if (stopBefore && stopRequested_.load() && !unloaded)
            break;
        if (loaded || unloaded) {
            if (gPlatformSystem)
                gPlatformSystem->sleep(0);
            continue;
        }
        std::unique_lock<std::mutex> guard(signal_->mutex);
        signal_->loaderIdle = true;
        signal_->changed.wait_for(guard, kIdleWait, [&] { return signal_->work != work; });
        signal_->loaderIdle = false;
    }
}

// The next slot to load: the priority slot, or first what its chain needs;
// else the oldest request. A chain that hands back a slot that is loaded,
// unreferenced, out of range or already on the walk ends the walk, so it
// cannot keep the loader on one slot for ever.
int ResourceSystem::popLoadRequest()
{
    if (prioritySlot_ != -1 && validSlot(prioritySlot_)) {
        int current = prioritySlot_;
        Array<int> walked;
        walked.push_back(current);
        for (int depth = 0; depth < kMaxChainDepth; ++depth) {
            // Copies: a chain function may request, and a new slot may move the table.
            const String name = slots_[static_cast<size_t>(current)].name;
            const int loadArgument = slots_[static_cast<size_t>(current)].loadArgument;
            const FileProcessorInfo* processor = findFileProcessor(name);
            if (!processor || !processor->chain)
                break;
            const int next = processor->chain(name, loadArgument);
            if (!validSlot(next) || walked.find(next) >= 0)
                break;
            const ResourceData& needed = slots_[static_cast<size_t>(next)];
            if (needed.loaded || needed.references <= 0)
                break;
            walked.push_back(next);
            current = next;
        }
        if (current == prioritySlot_)
            prioritySlot_ = -1;
        return current;
    }
    prioritySlot_ = -1;
    // Requests that a waiting caller had loaded first are dropped here, not
    // each taken in a pass of the loader of its own.
    while (!loadRequests_.empty()) {
        const int index = loadRequests_.front();
        loadRequests_.pop_front();
        if (!settledRequest(index) || loadRequests_.empty())
            return index;
    }
    return -1;
}

bool ResourceSystem::settledRequest(int index)
{
    if (!validSlot(index))
        return true;
    ResourceData& slot = slots_[static_cast<size_t>(index)];
    if (slot.loaded)
        return true;
    if (slot.references > 0)
        return false;
    // Released before it was loaded: nobody can reach it any more, so it may be reused.
    if (std::find(freeSlots_.begin(), freeSlots_.end(), index) == freeSlots_.end())
        freeSlot(index);
    return true;
}

bool ResourceSystem::loadNext() { return loadNextRequest(true); }

bool ResourceSystem::loadNextRequest(bool skipWhileStopping)
{
    int index;
    String name;
    int loadArgument = 0;
    bool skip = false;
    bool requestsLeft = false;
    {
        CriticalSectionScope scope(lock_);
        index = popLoadRequest();
        if (index < 0)
            return false;
        ++loadsInFlight_;
        requestsLeft = !loadRequests_.empty();
        ResourceData& slot = slots_[static_cast<size_t>(index)];
        skip = slot.loaded || slot.references <= 0 || (skipWhileStopping && stopRequested_.load());
        // Released before it was loaded: nobody can reach it any more, so it may be reused.
        if (!slot.loaded && slot.references <= 0 &&
            std::find(freeSlots_.begin(), freeSlots_.end(), index) == freeSlots_.end())
            freeSlot(index);
        name = slot.name;
        loadArgument = slot.loadArgument;
    }
    if (!skip)
        loadSlot(index, name, loadArgument);
    {
        CriticalSectionScope scope(lock_);
        --loadsInFlight_;
        requestsLeft = !loadRequests_.empty() || loadsInFlight_ > 0;
    }
    notifyLoaded(index, requestsLeft);
    return true;
}

void ResourceSystem::loadSlot(int index, const String& name, int loadArgument)
{
    const FileProcessorInfo* processor = findFileProcessor(name);
    GenericFile* file = nullptr;
    if (processor && processor->readFile && gFileSystem) {
        file = gFileSystem->openRead(name, kDirAssets);
        if (!file && !processor->alternativeExtension.empty()) {
            String alternative = name;
            FileSystem::setExtension(processor->alternativeExtension, alternative);
            // From here on the alternative's processor serves; the requested name stays in messages.
            processor = findFileProcessor(alternative);
            if (processor && processor->readFile)
                file = gFileSystem->openRead(alternative, kDirAssets);
        }
    }

    Resource* resource = nullptr;
    bool notFound = false;
    void* buffer = nullptr;
    bool missing = !processor || (processor->readFile && !file);
    if (missing) {
        reportError("Couldn't find %s\n", name.c_str());
    } else if (processor->readFile) {
        const int size = gFileSystem->getSize(file);
        buffer = MemorySystem::allocate(static_cast<size_t>(size), processor->memoryType);
        bool whole = buffer && gFileSystem->read(file, buffer, size) == size;
        // A damaged archive entry shows only at its end.
        whole = gFileSystem->close(file) && whole;
        file = nullptr;
        if (!whole) {
            reportError("Couldn't read %s\n", name.c_str());
            MemorySystem::free(buffer);
            buffer = nullptr;
            missing = true;
        } else {
            resource = processor->create(name, buffer, static_cast<uint32_t>(size), loadArgument);
        }
    } else {
        resource = processor->create(name, nullptr, 0, loadArgument);
    }
    if (file)
        gFileSystem->close(file);
    if (missing) {
        if (processor && processor->fallback)
            resource = processor->fallback(name);
        else
            notFound = true;
    }

    {
        CriticalSectionScope scope(lock_);
        ResourceData& slot = slots_[static_cast<size_t>(index)];
        slot.resource = resource;
        slot.loaded = true;
        slot.notFound = notFound;
        if (resource)
            resource->setSlotIndex(index);
    }
    if (buffer && !(resource && resource->ownsData() && resource->getData() == buffer))
        MemorySystem::free(buffer);
}

bool ResourceSystem::unloadNext()
{
    if (!stopRequested_.load() && !MemorySystem::isOverThreshold())
        return false;
    Resource* doomed = nullptr;
    int index;
    {
        CriticalSectionScope scope(lock_);
        if (releaseQueue_.empty())
            return false;
        index = releaseQueue_.front();
        releaseQueue_.pop_front();
        if (!validSlot(index))
            return true;
        ResourceData& slot = slots_[static_cast<size_t>(index)];
        if (!slot.loaded || slot.references > 0)
            return true;
        slot.loaded = false;
        doomed = slot.resource;
        slot.resource = nullptr;
        unloadCount_.fetch_add(1, std::memory_order_acq_rel);
    }
    // Never under the lock: a resource's destructor may release the handles it holds.
    delete doomed;
    {
        CriticalSectionScope scope(lock_);
        const ResourceData& slot = slots_[static_cast<size_t>(index)];
        if (!slot.loaded && slot.references <= 0)
            freeSlot(index);
    }
    return true;
}

void ResourceSystem::stopLoader()
{
    stopRequested_.store(true);
    notifyWork();
    std::unique_lock<std::mutex> guard(signal_->mutex);
    signal_->changed.wait(guard, [&] { return !signal_->running; });
}

// ---------------------------------------------------------------- getting

void ResourceSystem::waitForResource(int index, Resource*& resource, bool& notFound, String& name, bool& waited)
{
    for (;;) {
        const uint64_t seen = loadedGeneration();
        {
            CriticalSectionScope scope(lock_);
            const ResourceData& slot = slots_[static_cast<size_t>(index)];
            if (slot.loaded || slot.references <= 0) {
                // A slot without references (a get after its release) is never loaded: nothing to wait for.
                resource = slot.loaded ? slot.resource : nullptr;
                notFound = slot.loaded && slot.notFound;
                name = slot.name;
                return;
            }
            waited = true;
            prioritySlot_ = index;
        }
        if (!isLoaderRunning()) {
            // No loader (it could not start, or it has stopped): load it here, chain first.
            loadNextRequest(false);
            continue;
        }
        notifyWork();
        waitForChange(seen, index);
    }
}

Resource* ResourceSystem::fetch(const ResourceHandle& handle, bool critical)
{
    const int index = handle.index_;
    if (index == -1)
        return nullptr;
    Resource* resource = nullptr;
    bool notFound = false;
    String name;
    bool loaded = false;
    {
        CriticalSectionScope scope(lock_);
        if (!validSlot(index))
            return nullptr;
        const ResourceData& slot = slots_[static_cast<size_t>(index)];
        loaded = slot.loaded;
        // A loaded file's name is only wanted for its critical error: the
        // figures fetch their models every step.
        if (loaded) {
            resource = slot.resource;
            notFound = slot.notFound;
            if (notFound)
                name = slot.name;
        }
    }
    bool waited = false;
    bool releasedContext = false;
    int contextDepth = 0;
    if (!loaded) {
        if (contextLock_ && contextLock_->ownsContext()) {
            contextDepth = contextLock_->releaseContext();
            releasedContext = true;
        }
        waitForResource(index, resource, notFound, name, waited);
    }
    if (notFound && critical) {
        const String message = String::format("Critical file %s not found!", name.c_str());
        if (gPlatformSystem)
            gPlatformSystem->criticalError(message);
        reportError("%s\n", message.c_str());
    }
    if (waited && printFilesWaitingOn_.isValid() && printFilesWaitingOn_.getInt() != 0 &&
        FileSystem::getExtension(name).compareNoCase("sdr") != 0)
        reportLine("Waited on %s\n", name.c_str());
    if (releasedContext)
        contextLock_->acquireContext(contextDepth);
    return resource;
}

Resource* ResourceSystem::get(const ResourceHandle& handle) { return fetch(handle, true); }

Resource* ResourceSystem::getIfFound(const ResourceHandle& handle) { return fetch(handle, false); }

void ResourceSystem::waitForAllLoads()
{
    for (;;) {
        const uint64_t seen = loadedGeneration();
        {
            CriticalSectionScope scope(lock_);
            // A request taken by the loader is done only once its resource stands in its slot.
            if (loadRequests_.empty() && loadsInFlight_ == 0)
                return;
        }
        if (!isLoaderRunning()) {
            // Without a loader what is left loads here; a load in flight is then the caller's own.
            if (!loadNextRequest(false))
                return;
            continue;
        }
        waitForChange(seen, kAllRequests);
    }
}

// ---------------------------------------------------------------- reloading and info

void ResourceSystem::reloadExtension(const String& extension, bool forced, int subType)
{
    if (!forced) {
        bool reloadable = false;
        {
            CriticalSectionScope scope(lock_);
            auto it = processors_.find(extension);
            reloadable = it != processors_.end() && it->second.reloadable;
        }
        if (!reloadable) {
            reportLine("Can't reload extension %s through this method!\n", extension.c_str());
            return;
        }
    }
    Array<Resource*> doomed;
    {
        CriticalSectionScope scope(lock_);
        for (ResourceData& slot : slots_) {
            if (!slot.loaded || !FileSystem::hasExtension(slot.name, extension))
                continue;
            if (subType != -1 && !(slot.resource && slot.resource->getSubType() == subType))
                continue;
            doomed.push_back(slot.resource);
            slot.resource = nullptr;
            unloadCount_.fetch_add(1, std::memory_order_acq_rel);
            slot.loaded = false;
            slot.notFound = false;
            loadRequests_.push_front(slot.index);
        }
    }
    // Outside the lock, as every deletion of a resource.
    for (Resource* resource : doomed)
        delete resource;
    if (!doomed.empty())
        notifyWork();
}

void ResourceSystem::printResourceInfo(const ResourceHandle& handle)
{
    if (handle.index_ == -1)
        return;
    if (Resource* resource = get(handle))
        resource->printInfo();
}

void ResourceSystem::printResourceInfo(const String& name)
{
    if (!gFileSystem || !gFileSystem->fileExists(name)) {
        reportLine("%s file doesn't exist\n", name.c_str());
        return;
    }
    ResourceHandle handle;
    request(name, handle, 0);
    printResourceInfo(handle);
}

void ResourceSystem::reloadExtensionCommand(const Array<String>& args)
{
    if (gResourceSystem && !args.empty())
        gResourceSystem->reloadExtension(args[0], false, -1);
}

void ResourceSystem::printResourceInfoCommand(const Array<String>& args)
{
    if (gResourceSystem && !args.empty())
        gResourceSystem->printResourceInfo(args[0]);
}
