/*
 * Drives the resource system through requests, loads, releases, unloading and reloads, with small
 * file processors that record what they were asked to make. Those processors can run on the loader
 * thread, so their shared records sit behind gLog or in atomics, and gGate can hold the loader in
 * the middle of a load. The fixtures clear these records before the base SetUp starts the system.
 * Tests that must not depend on the loader's timing use the fixture whose platform refuses to
 * start a thread, so loads happen inside the calls of the test itself.
 */
#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

#include "ResourceFixture.h"
#include "engine/platform/CriticalSection.h"

namespace {

// Gives null both for a null resource and for one of another type, so a single ASSERT_NE covers
// the two.
TextResource* text(Resource* resource) { return dynamic_cast<TextResource*>(resource); }

// ---- processors the tests register

std::mutex gLog;
std::vector<std::string> gCreated; // "extension:name" in creation order
// Which slot a chained resource needs first, by resource name; a name without an entry needs none.
std::map<std::string, int> gChainTo;
Gate gGate;

// Called from create functions, on whichever thread is loading.
void noteCreated(const char* kind, const String& name)
{
    std::lock_guard<std::mutex> guard(gLog);
    gCreated.push_back(std::string(kind) + ":" + name);
}

std::vector<std::string> created()
{
    std::lock_guard<std::mutex> guard(gLog);
    return gCreated;
}

Resource* createTgx(const String& name, void* data, uint32_t size, int arg)
{
    noteCreated("tgx", name);
    return TextResource::create(name, data, size, arg);
}

// A fallback receives only the name, since there is no file data to pass on.
Resource* fallbackWvx(const String& name)
{
    noteCreated("wvx-fallback", name);
    return TextResource::createEmpty(name);
}

// Ignores its data; the processors built on it are registered not to read a file, so no asset has
// to exist for their names.
Resource* createChained(const String& name, void*, uint32_t, int)
{
    noteCreated("chn", name);
    return new TextResource;
}

int chainOf(const String& name, int)
{
    std::lock_guard<std::mutex> guard(gLog);
    auto it = gChainTo.find(name);
    // -1 tells the resource system that there is no slot to load first.
    return it == gChainTo.end() ? -1 : it->second;
}

// Blocks the thread that loads until the test opens the gate. A test that uses it must open the
// gate before it expects that load, or the shutdown, to finish.
Resource* createAtGate(const String& name, void* data, uint32_t size, int arg)
{
    gGate.wait();
    return TextResource::create(name, data, size, arg);
}

Resource* createNothing(const String&, void*, uint32_t, int) { return nullptr; }

// Deleted resources, and whether any was deleted while a lock was held.
std::atomic<int> gDeleted{0};
std::atomic<int> gMade{0};
std::atomic<bool> gDeletedUnderLock{false};
// Per thread, so a lock held by some other thread at the moment of a deletion is not counted
// against the deleting one.
thread_local int tLocksHeld = 0;

// Re-entrant, and tells whether the calling thread holds any such lock.
class TrackingLock : public CriticalSection {
public:
    void enter() override
    {
        // Counts nested entries, so after an inner leave the thread still counts as holding the
        // lock.
        mutex_.lock();
        ++tLocksHeld;
    }
    void leave() override
    {
        --tLocksHeld;
        mutex_.unlock();
    }

private:
    std::recursive_mutex mutex_;
};

CriticalSection* makeTrackingLock() { return new TrackingLock; }

class CountedResource : public Resource {
public:
    // The sub-type comes from the argument of the request, which lets a test reload one sub-type
    // and spare another.
    explicit CountedResource(int subType) : serial(++gMade), subType_(subType) {}
    ~CountedResource() override
    {
        ++gDeleted;
        // Runs on the deleting thread, so the count it reads is that thread's own.
        if (tLocksHeld > 0)
            gDeletedUnderLock = true;
    }
    int getSubType() const override { return subType_; }
    // A reloaded object may be allocated at the address of the old one, so tests compare serials
    // instead of pointers.
    const int serial;

private:
    int subType_;
};

Resource* createCounted(const String&, void*, uint32_t, int arg) { return new CountedResource(arg); }

// A model names its skin: the create function requests it on the loader thread.
class ModelResource : public Resource {
public:
    // Holds a reference to the skin for as long as the model lives; deleting the model gives it
    // back.
    ResourceHandle skin;
};

Resource* createModel(const String&, void*, uint32_t, int)
{
    auto* model = new ModelResource;
    // Requests from inside a load, so the system must accept a request while a create function is
    // running.
    gResourceSystem->request("skin.txt", model->skin);
    return model;
}

// The records are globals and outlive a test. They must be cleared, and the gate closed again,
// before a loader can run create functions.
void resetRecords()
{
    std::lock_guard<std::mutex> guard(gLog);
    gCreated.clear();
    gChainTo.clear();
    gDeleted = 0;
    gMade = 0;
    gDeletedUnderLock = false;
    gGate.reset();
}

class Resources : public ResourceTest {
protected:
    void SetUp() override
    {
        // Has to come before the base SetUp, which starts the loader.
        resetRecords();
        ResourceTest::SetUp();
    }
};

class ResourcesWithoutLoader : public NoLoaderTest {
protected:
    void SetUp() override
    {
        resetRecords();
        NoLoaderTest::SetUp();
    }
};

} // namespace

TEST_F(Resources, RequestsOfOneNameShareASlotThatStaysCachedAfterRelease)
{
    asset("Texts/a.txt", "hello");
    ResourceHandle first;
    ResourceHandle second;
    rs().request("Texts/a.txt", first);
    // Names match without regard to case, and the slot keeps the spelling of the first request, as
    // the name check below shows.
    rs().request("texts/A.TXT", second);
    ASSERT_NE(first.getIndex(), -1);
    EXPECT_EQ(first.getIndex(), second.getIndex());
    EXPECT_EQ(slot(first).references, 2);
    Resource* resource = rs().get(first);
    ASSERT_NE(text(resource), nullptr);
    EXPECT_EQ(text(resource)->getText(), "hello");
    EXPECT_EQ(resource->getName(), "Texts/a.txt");

    const int index = first.getIndex();
    // Assigning an empty handle gives up the reference. Only the second release brings the count
    // to 0, so the slot enters the queue once.
    first = ResourceHandle();
    second = ResourceHandle();
    EXPECT_EQ(rs().getReleaseQueue(), Array<int>({index}));
    EXPECT_FALSE(rs().unloadNext()) << "nothing is unloaded under the threshold";
    rs().waitForAllLoads();
    ResourceData data;
    ASSERT_TRUE(rs().getSlotData(index, data));
    EXPECT_TRUE(data.loaded);

    // Back from the cache without reading the file again.
    const int opened = gFileSystem->getStats().filesOpened;
    ResourceHandle again;
    // Requesting a released name takes its slot back out of the release queue. Left there, the
    // slot could be unloaded while in use.
    rs().request("Texts/a.txt", again);
    EXPECT_EQ(again.getIndex(), index);
    EXPECT_TRUE(rs().getReleaseQueue().empty());
    EXPECT_EQ(slot(again).references, 1);
    // The same object as before, which together with the unchanged count of opened files proves
    // that nothing was loaded again.
    EXPECT_EQ(rs().get(again), resource);
    EXPECT_EQ(gFileSystem->getStats().filesOpened, opened);
}

TEST_F(Resources, HandlesHoldOneReferenceEach)
{
    asset("a.txt", "a");
    asset("b.txt", "b");
    ResourceHandle a;
    rs().request("a.txt", a);
    const int slotA = a.getIndex();
    {
        ResourceHandle copy(a);
        EXPECT_EQ(slot(a).references, 2);
        ResourceHandle assigned;
        // The original, the copy and this one make three references. Assigning a handle to itself
        // must neither add nor drop one.
        assigned = copy;
        ResourceHandle& same = assigned;
        assigned = same;
        EXPECT_EQ(slot(a).references, 3);
        // Requesting into a handle that already holds a slot first has to give that slot up, so
        // a.txt goes from 3 back to 2.
        rs().request("b.txt", assigned);
        EXPECT_EQ(slot(a).references, 2);
        // Setting the index by hand still moves the reference count; setting the index already
        // held leaves it alone.
        assigned.unsafeSetIndex(slotA);
        EXPECT_EQ(slot(a).references, 3);
        assigned.unsafeSetIndex(slotA);
        EXPECT_EQ(slot(a).references, 3);
    }
    // Leaving the block destroyed both inner handles, so only a's own reference is left.
    EXPECT_EQ(slot(a).references, 1);
    // An empty name empties the handle and gives its reference back.
    rs().request("", a);
    EXPECT_EQ(a.getIndex(), -1);
    ResourceData data;
    ASSERT_TRUE(rs().getSlotData(slotA, data));
    EXPECT_EQ(data.references, 0);
    EXPECT_GE(rs().getReleaseQueue().find(slotA), 0);
}

TEST_F(Resources, EmptyHandleAndSecondRegistration)
{
    EXPECT_EQ(rs().get(ResourceHandle()), nullptr);
    EXPECT_FALSE(rs().isLoaded(ResourceHandle()));
    EXPECT_EQ(rs().getName(ResourceHandle()), "");

    // Nearly every argument differs from the built-in txt registration, so the checks below show
    // that the first registration of an extension wins.
    rs().registerFileProcessor("txt", &createNothing, nullptr, 2, false, "zzz", false, nullptr);
    const FileProcessorInfo* txt = rs().findFileProcessor("Notes/a.txt");
    ASSERT_NE(txt, nullptr);
    EXPECT_EQ(txt->create, &TextResource::create);
    EXPECT_EQ(txt->fallback, &TextResource::createEmpty);
    EXPECT_EQ(txt->memoryType, kMemoryGeneral);
    EXPECT_TRUE(txt->readFile);
    EXPECT_TRUE(txt->reloadable);
    EXPECT_EQ(rs().findFileProcessor("no extension"), nullptr);
    EXPECT_EQ(rs().findFileProcessor("a.unknown"), nullptr);
}

TEST_F(Resources, MissingFilesAlternativesAndFallbacks)
{
    rs().registerFileProcessor("tgx", &createTgx, nullptr, kMemoryGraphics, true, "", true, nullptr);
    // rtx has no file on disk and names tgx as its alternative, so a request for pic.rtx is served
    // from pic.tgx.
    rs().registerFileProcessor("rtx", &createNothing, nullptr, kMemoryGraphics, true, "tgx", true, nullptr);
    rs().registerFileProcessor("wvx", &createNothing, &fallbackWvx, kMemorySound, true, "", true, nullptr);
    rs().registerFileProcessor("qqq", &createNothing, nullptr, kMemoryGeneral, true, "nop", true, nullptr);
    rs().registerFileProcessor("emp", &createNothing, nullptr, kMemoryGeneral, true, "", true, nullptr);
    asset("pic.tgx", "pixels");
    asset("data.emp", "bytes");

    struct Case {
        const char* name;
        bool notFound;
        bool hasResource;
        bool reported;
        const char* createdAs;
    } cases[] = {
        // Served by the alternative's processor, under the requested name.
        {"pic.rtx", false, true, false, "tgx:pic.rtx"},
        {"gone.wvx", false, true, true, "wvx-fallback:gone.wvx"},
        {"x.zzz", true, false, true, nullptr},
        // An alternative without a processor of its own counts as not found.
        {"q.qqq", true, false, true, nullptr},
        // A create function may make nothing; that is no missing file.
        {"data.emp", false, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        ResourceHandle handle;
        rs().request(c.name, handle);
        rs().waitForAllLoads();
        // A file that was not found still ends up as loaded, so waiting on it finishes too.
        ASSERT_TRUE(eventually([&] { return rs().isLoaded(handle); }));
        const ResourceData data = slot(handle);
        EXPECT_EQ(data.notFound, c.notFound);
        EXPECT_EQ(data.resource != nullptr, c.hasResource);
        const std::string expected = std::string("Couldn't find ") + c.name + "\n";
        // Compares the whole captured text, so a reported case must print this line once and
        // nothing besides.
        EXPECT_EQ(capture.joined() == expected, c.reported) << capture.joined();
        if (c.createdAs) {
            ASSERT_FALSE(created().empty());
            EXPECT_EQ(created().back(), c.createdAs);
        }
        // get must not be called for a file that was not found: without a fallback it ends the
        // program, as the critical-file test shows.
        if (!c.notFound) {
            EXPECT_EQ(rs().get(handle), data.resource);
        }
    }
}

TEST_F(Resources, UnloadsOnlyOverTheThresholdOrWhenStopping)
{
    asset("a.txt", "12345");
    asset("b.txt", "xyz");
    const int64_t generalBefore = MemorySystem::getStats(kMemoryGeneral).bytesAllocated;
    ResourceHandle a;
    rs().request("a.txt", a);
    ASSERT_NE(rs().get(a), nullptr);
    // After the load the general pool has grown by the block for the five bytes of text and by
    // nothing else.
    EXPECT_EQ(MemorySystem::getStats(kMemoryGeneral).bytesAllocated - generalBefore,
              static_cast<int64_t>(MemorySystem::blockSize(5)));
    const int slotA = a.getIndex();
    a = ResourceHandle();
    EXPECT_FALSE(rs().unloadNext());

    // Over the threshold the loader empties the release queue.
    MemorySystem::setThreshold(1);
    // 2 << 20 is 2097152 bytes, enough to pass the threshold just set.
    void* big = MemorySystem::allocate(2 << 20, kMemoryGraphics);
    ASSERT_TRUE(MemorySystem::isOverThreshold());
    // The loader unloads on its own thread, so the test polls until the slot turns up among the
    // free ones.
    EXPECT_TRUE(eventually([&] { return rs().getFreeSlots().find(slotA) >= 0; }));
    ResourceData data;
    ASSERT_TRUE(rs().getSlotData(slotA, data));
    EXPECT_FALSE(data.loaded);
    EXPECT_EQ(data.resource, nullptr);
    EXPECT_EQ(MemorySystem::getStats(kMemoryGeneral).bytesAllocated, generalBefore);
    // Back under the limit before the next part, so that what is unloaded there goes because of
    // the stop and not for lack of memory.
    MemorySystem::free(big);
    MemorySystem::setThreshold(0);

    // Stopping unloads every released resource, and keeps what is still held.
    ResourceHandle b;
    ResourceHandle held;
    rs().request("a.txt", held);
    EXPECT_EQ(held.getIndex(), slotA) << "a freed slot is used again";
    rs().request("b.txt", b);
    ASSERT_NE(rs().get(b), nullptr);
    ASSERT_NE(rs().get(held), nullptr);
    const int slotB = b.getIndex();
    b = ResourceHandle();
    rs().stopLoader();
    EXPECT_FALSE(rs().isLoaderRunning());
    EXPECT_TRUE(rs().isStopRequested());
    ASSERT_TRUE(rs().getSlotData(slotB, data));
    EXPECT_FALSE(data.loaded);
    // A resource that still has a reference survives the stop, so its holder can go on using it.
    EXPECT_TRUE(rs().isLoaded(held));
}

TEST_F(Resources, CreateFunctionsMayRequestWhatAFileNames)
{
    rs().registerFileProcessor("mdx", &createModel, nullptr, kMemoryGraphics, true, "", true, nullptr);
    asset("hero.mdx", "model");
    asset("skin.txt", "skin");
    ResourceHandle hero;
    rs().request("hero.mdx", hero);
    // get returns only once the model exists, so its skin has been requested by then.
    auto* model = dynamic_cast<ModelResource*>(rs().get(hero));
    ASSERT_NE(model, nullptr);
    ASSERT_NE(text(rs().get(model->skin)), nullptr);
    EXPECT_EQ(text(rs().get(model->skin))->getText(), "skin");
    const int skinSlot = model->skin.getIndex();
    // Unloading the model lets go of its skin, which is unloaded in turn.
    hero = ResourceHandle();
    // Deleting the model puts the skin into the release queue while that queue is being emptied,
    // so the stop has to go on until nothing is left in it.
    rs().stopLoader();
    ResourceData data;
    ASSERT_TRUE(rs().getSlotData(skinSlot, data));
    EXPECT_FALSE(data.loaded);
    EXPECT_EQ(data.references, 0);
}

TEST_F(ResourcesWithoutLoader, EverythingLoadsOnTheCallingThread)
{
    EXPECT_FALSE(rs().isLoaderRunning());
    asset("a.txt", "one");
    asset("b.txt", "two");
    asset("c.txt", "three");
    ResourceHandle a, b, c;
    rs().request("a.txt", a);
    rs().request("b.txt", b);
    rs().request("c.txt", c);
    // No thread serves the queue, so get must do the load itself, even though a.txt was requested
    // earlier.
    ASSERT_NE(text(rs().get(b)), nullptr);
    EXPECT_EQ(text(rs().get(b))->getText(), "two");
    rs().waitForAllLoads();
    EXPECT_TRUE(rs().getLoadRequests().empty());
    EXPECT_TRUE(rs().isLoaded(a, true));
    EXPECT_TRUE(rs().isLoaded(c, false));
}

TEST_F(Resources, AGetAfterTheLoaderStoppedLoadsOnTheCallingThread)
{
    rs().stopLoader();
    asset("late.txt", "late");
    ResourceHandle late;
    rs().request("late.txt", late);
    // With the loader gone, a get that merely waited would never return.
    ASSERT_NE(text(rs().get(late)), nullptr);
    EXPECT_EQ(text(rs().get(late))->getText(), "late");
    // A get after the handle's own release finds nothing to wait for.
    ResourceHandle released;
    rs().request("released.txt", released);
    // Gives back the only reference, so the load is no longer wanted by anyone.
    rs().release(released);
    EXPECT_EQ(rs().get(released), nullptr);
}

TEST_F(ResourcesWithoutLoader, WaitedOnLines)
{
    rs().registerFileProcessor("sdr", &createChained, nullptr, kMemoryGraphics, false, "", false, nullptr);
    asset("w.txt", "w");
    asset("v.txt", "v");
    asset("early.txt", "e");
    ResourceHandle early;
    rs().request("early.txt", early);
    // Loads early.txt now, so that the last case below has nothing to wait for.
    rs().waitForAllLoads();

    // A line is expected only when the setting is on and get finds a file-backed resource not yet
    // loaded. Without a loader that state is certain and not a race.
    struct Case {
        const char* setting;
        ResourceHandle* handle;
        const char* name;
        const char* expected;
    } cases[] = {
        {"1", nullptr, "w.txt", "Waited on w.txt\n"},
        {"0", nullptr, "v.txt", ""},
        {"1", nullptr, "s.sdr", ""},
        {"1", &early, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "loaded already");
        gUserVarSystem->setString("d_printFilesWaitingOn", c.setting);
        ResourceHandle handle;
        if (c.name)
            rs().request(c.name, handle);
        // Cleared after the request, so the comparison sees only what get prints.
        capture.clear();
        rs().get(c.handle ? *c.handle : handle);
        EXPECT_EQ(capture.joined(), c.expected);
    }
}

TEST_F(ResourcesWithoutLoader, ChainsThatHandBackLoadedOrCyclicSlotsStillFinish)
{
    rs().registerFileProcessor("chn", &createChained, nullptr, kMemoryGraphics, false, "", false, &chainOf);
    asset("base.txt", "base");
    ResourceHandle base, x, a, b, self;
    rs().request("base.txt", base);
    ASSERT_NE(rs().get(base), nullptr);
    rs().request("x.chn", x);
    rs().request("a.chn", a);
    rs().request("b.chn", b);
    rs().request("self.chn", self);
    {
        std::lock_guard<std::mutex> guard(gLog);
        // Slot indices are known only after the requests. Filling the map this late is fine here
        // because no loader could have asked for a chain in the meantime.
        gChainTo["x.chn"] = base.getIndex(); // loaded already
        gChainTo["a.chn"] = b.getIndex();
        gChainTo["b.chn"] = a.getIndex(); // a cycle
        gChainTo["self.chn"] = self.getIndex();
    }
    // Getting a leads to b, and b leads back to a. The cycle has to be cut there, so b is created
    // first and a after it.
    EXPECT_NE(rs().get(a), nullptr);
    EXPECT_NE(rs().get(x), nullptr);
    // The shortest cycle: the slot names itself as the one to load first.
    EXPECT_NE(rs().get(self), nullptr);
    const std::vector<std::string> order = created();
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], "chn:b.chn") << "what a slot needs loads first";
    EXPECT_EQ(order[1], "chn:a.chn");
}

TEST(ResourceLoaderTest, ChainsDoNotHoldTheLoaderAndWaitsDoNotSpin)
{
    resetRecords();
    TempDir tmp;
    // Set up by hand instead of through the fixture, because the test needs the platform pointer
    // to read its sleep count.
    auto* platform = new CountingPlatform;
    PlatformSystem::install(platform);
    FileSystem::install(new TestFileSystem(tmp.str()), "Assets");
    UserVarSystemBase::install(new UserVarSystemBase());
    ResourceSystem::create();
    ResourceSystem& rs = *gResourceSystem;
    rs.init();
    ASSERT_TRUE(rs.isLoaderRunning());
    rs.registerFileProcessor("gat", &createAtGate, nullptr, kMemoryGeneral, false, "", true, nullptr);
    rs.registerFileProcessor("chn", &createChained, nullptr, kMemoryGraphics, false, "", false, &chainOf);
    tmp.write("app/Assets/base.txt", "base");
    ResourceHandle base, gate, a, b, x;
    rs.request("base.txt", base);
    ASSERT_NE(rs.get(base), nullptr);

    // Hold the loader inside a create function while the chained slots are queued.
    rs.request("g.gat", gate);
    // Without this wait the loader might still be free and take the chained slots before their
    // chains are recorded.
    gGate.waitForArrival();
    rs.request("x.chn", x);
    rs.request("a.chn", a);
    rs.request("b.chn", b);
    {
        std::lock_guard<std::mutex> guard(gLog);
        gChainTo["x.chn"] = base.getIndex();
        gChainTo["a.chn"] = b.getIndex();
        gChainTo["b.chn"] = a.getIndex();
    }
    // Opened from another thread because this one is about to block in get; if that get waits for
    // the loader, nobody else could release it.
    std::thread opener([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gGate.open();
    });
    // Counts only sleeps of the thread that built the platform, which is this one, so the opener's
    // pause and the loader's sleeps do not matter.
    const int sleepsBefore = platform->mainSleeps;
    // Must come back in spite of the a-b cycle; x follows with a chain to a slot that is already
    // loaded.
    EXPECT_NE(rs.get(a), nullptr);
    EXPECT_NE(rs.get(x), nullptr);
    EXPECT_EQ(platform->mainSleeps - sleepsBefore, 0) << "a waiting get sleeps on a condition, not in 0 ms steps";
    // Joined before the systems go down, since the opener still uses the gate.
    opener.join();
    EXPECT_NE(rs.get(gate), nullptr);

    // Torn down in the reverse order of creation; the later systems are built on the earlier ones.
    ResourceSystem::destroy();
    UserVarSystemBase::destroy();
    FileSystem::destroy();
    PlatformSystem::destroy();
}

// An empty request queue does not mean the work is done: the loader removes a request before it
// has finished making the resource.
TEST(ResourceLoaderTest, WaitingForAllLoadsWaitsForTheOneTheLoaderHolds)
{
    resetRecords();
    TempDir tmp;
    PlatformSystem::install(new TestPlatformSystem);
    FileSystem::install(new TestFileSystem(tmp.str()), "Assets");
    UserVarSystemBase::install(new UserVarSystemBase());
    ResourceSystem::create();
    ResourceSystem& rs = *gResourceSystem;
    rs.init();
    ASSERT_TRUE(rs.isLoaderRunning());
    rs.registerFileProcessor("gat", &createAtGate, nullptr, kMemoryGeneral, false, "", true, nullptr);
    ResourceHandle gate;
    rs.request("g.gat", gate);
    // The loader has taken the request and stands in its create function: no request is left waiting.
    gGate.waitForArrival();
    // Written by the waiter and read here while it may still be running, hence atomic.
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        rs.waitForAllLoads();
        returned = true;
    });
    // Gives a wrong early return time to show. If the waiter starts late the check passes anyway,
    // so a slow machine cannot cause a false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(returned) << "returned while the load was in flight";
    gGate.open();
    waiter.join();
    ResourceData data;
    ASSERT_TRUE(rs.getSlotData(gate.getIndex(), data));
    // The wait may end only after the result has been stored in the slot, not merely after the
    // create function was left.
    EXPECT_TRUE(data.loaded && data.resource);

    // Emptied while the system still exists, so the reference is given back to it.
    gate = ResourceHandle();
    ResourceSystem::destroy();
    UserVarSystemBase::destroy();
    FileSystem::destroy();
    PlatformSystem::destroy();
}

class ResourcesWithTrackedLocks : public Resources {
protected:
    PlatformSystem* makePlatform() override
    {
        auto* platform = new TestPlatformSystem;
        // Set while the platform is being made, ahead of the resource system, so that the locks
        // created later in SetUp are tracking ones.
        CriticalSection::setFactory(&makeTrackingLock);
        return platform;
    }
};

TEST_F(ResourcesWithTrackedLocks, ResourcesAreDeletedOutsideTheLock)
{
    rs().registerFileProcessor("cnt", &createCounted, nullptr, kMemoryGeneral, false, "", true, nullptr);
    rs().registerFileProcessor("nrl", &createCounted, nullptr, kMemoryGeneral, false, "", false, nullptr);
    ResourceHandle one, two, fixed;
    // The last argument reaches createCounted and becomes the sub-type the reload below selects
    // by.
    rs().request("one.cnt", one, 1);
    rs().request("two.cnt", two, 2);
    rs().request("fixed.nrl", fixed, 1);
    auto* firstOne = dynamic_cast<CountedResource*>(rs().get(one));
    auto* firstTwo = dynamic_cast<CountedResource*>(rs().get(two));
    ASSERT_NE(firstOne, nullptr);
    ASSERT_NE(firstTwo, nullptr);
    ASSERT_NE(rs().get(fixed), nullptr);
    const int serialOne = firstOne->serial;
    const int serialTwo = firstTwo->serial;

    // Only sub-type 2 goes; its holder gets the new object from its next get.
    rs().reloadExtension("cnt", false, 2);
    // The old object goes during the reload call itself, before anyone asks for the new one.
    EXPECT_EQ(gDeleted, 1);
    auto* secondTwo = dynamic_cast<CountedResource*>(rs().get(two));
    ASSERT_NE(secondTwo, nullptr);
    EXPECT_NE(secondTwo->serial, serialTwo);
    // Sub-type 1 was left alone, so its holder still has the object it started with.
    EXPECT_EQ(dynamic_cast<CountedResource*>(rs().get(one))->serial, serialOne);

    capture.clear();
    // nrl was registered as not reloadable and nope not at all; both are refused with the same
    // message, and so is the console command. Nothing may be deleted.
    rs().reloadExtension("nrl", false, -1);
    rs().reloadExtension("nope", false, -1);
    gCommandSystem->execute("reloadExtension nrl", false, CommandSource::Console);
    EXPECT_EQ(capture.joined(), "Can't reload extension nrl through this method!\n"
                                "Can't reload extension nope through this method!\n"
                                "Can't reload extension nrl through this method!\n");
    EXPECT_EQ(gDeleted, 1);
    // The second argument forces the reload past that refusal, and -1 takes in any sub-type, here
    // the 1 of fixed.
    rs().reloadExtension("nrl", true, -1);
    EXPECT_EQ(gDeleted, 2);
    // Makes the replacement, the fifth object in all: one, two, fixed and the new versions of two
    // and fixed.
    EXPECT_NE(rs().get(fixed), nullptr);

    // Unloading and the final destruction delete outside the lock too.
    one = ResourceHandle();
    rs().stopLoader();
    // The third deletion is one, the only resource without a holder when the loader stops.
    EXPECT_EQ(gDeleted, 3);
    ResourceSystem::destroy();
    // The last two are the replacements of two and fixed, deleted although their handles still
    // hold them.
    EXPECT_EQ(gDeleted, 5);
    EXPECT_FALSE(gDeletedUnderLock);
}

TEST_F(Resources, PrintResourceInfo)
{
    asset("info.txt", "i");
    capture.clear();
    rs().printResourceInfo("missing.txt");
    gCommandSystem->execute("printResourceInfo info.txt", false, CommandSource::Console);
    rs().printResourceInfo(ResourceHandle());
    // Three calls must give exactly these two lines, in this order.
    EXPECT_EQ(capture.joined(), "missing.txt file doesn't exist\n"
                                "This type doesn't support printInfo yet (ask a programmer if really needed)\n");
}

TEST_F(Resources, AMissingFileWithoutFallbackIsCritical)
{
    // The loader thread is running, and a plain fork would copy only the calling thread. This
    // style starts the test program afresh for the child instead.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    rs().registerFileProcessor("bin", &createNothing, nullptr, kMemoryGeneral, true, "", true, nullptr);
    // The statement runs in the child process, so its exit leaves the test alive; both the exit
    // code and the message on stderr are checked.
    EXPECT_EXIT(
        {
            ResourceHandle handle;
            gResourceSystem->request("gone.bin", handle);
            gResourceSystem->get(handle);
        },
        ::testing::ExitedWithCode(1), "Critical file gone.bin not found!");
}

TEST_F(Resources, AMissingFileFetchedIfFoundIsNoneAndTheProgramGoesOn)
{
    rs().registerFileProcessor("bin", &createNothing, nullptr, kMemoryGeneral, true, "", true, nullptr);
    asset("here.txt", "text");
    ResourceHandle gone;
    ResourceHandle here;
    rs().request("gone.bin", gone);
    rs().request("here.txt", here);
    // Same missing file and processor as in the critical case, but this call answers with null
    // instead of ending the program.
    EXPECT_EQ(rs().getIfFound(gone), nullptr);
    EXPECT_TRUE(slot(gone).notFound);
    // The local hides the text() helper for the rest of this test.
    auto* text = dynamic_cast<TextResource*>(rs().getIfFound(here));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getText(), "text");
    EXPECT_EQ(rs().getIfFound(ResourceHandle()), nullptr);
    // The whole list is compared: the miss is reported once, and neither the file that exists nor
    // the empty handle adds an error.
    EXPECT_EQ(capture.errors(), (std::vector<String>{"Couldn't find gone.bin\n"}));
}

TEST_F(ResourcesWithoutLoader, GetIfFoundLoadsOnTheCallingThreadWithoutALoader)
{
    asset("here.txt", "text");
    ResourceHandle here;
    ResourceHandle gone;
    rs().request("here.txt", here);
    rs().request("gone.txt", gone);
    // With no loader to wait for, this call has to carry out the load itself, just as get does.
    ASSERT_NE(rs().getIfFound(here), nullptr);
    // The txt processor stands in for a missing file with an empty text.
    auto* stand = dynamic_cast<TextResource*>(rs().getIfFound(gone));
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(stand->getText(), "");
}
