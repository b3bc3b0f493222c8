/*
 * Exercises the platform layer through the globals the engine itself uses, gPlatformSystem and
 * gSystemInfo. Tests built on the fixture find a MacPlatformSystem already installed and have it
 * destroyed after the body; the system information is not part of that set-up, so a test that
 * needs it installs and removes it. Thread tests drive their interleaving with atomics and joins,
 * and fatal errors run in a child process because they end it. The last test uses no fixture and
 * follows one record through install, fill, replacement and removal.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "engine/platform/SystemInfo.h"
#include "platform/host/Alert.h"
#include "platform/host/Clock.h"
#include "platform/mac/base/MacSystemInfo.h"
#include "tests/platform/PlatformFixture.h"

namespace {

class PlatformSystemTest : public PlatformTest {};

TEST_F(PlatformSystemTest, ConvertersKeepLittleEndianValuesBitForBit)
{
    PlatformSystem& p = *gPlatformSystem;
    // The checks below expect values to come back unchanged, which holds only on a little-endian
    // host; a swap would turn 0x12345678 into 0x78563412, so the test stops here otherwise.
    ASSERT_FALSE(p.isBigEndian());
    for (int v : {0, 1, -1, 0x12345678, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        EXPECT_EQ(p.convertIntIn(v), v);
        EXPECT_EQ(p.convertIntOut(v), v);
        EXPECT_EQ(p.convertInt32(v), v);
        EXPECT_EQ(p.convertUIntIn(static_cast<unsigned>(v)), static_cast<unsigned>(v));
        EXPECT_EQ(p.convertUIntOut(static_cast<unsigned>(v)), static_cast<unsigned>(v));
    }
    for (short v : {short{0}, short{-1}, short{-32768}, short{0x1234}}) {
        EXPECT_EQ(p.convertShortIn(v), v); // negative values stay sign-extended
        EXPECT_EQ(p.convertShortOut(v), v);
        // The casts reinterpret the same 16 bits: -32768 becomes 32768 and -1 becomes 65535.
        EXPECT_EQ(p.convertUShortIn(static_cast<unsigned short>(v)), static_cast<unsigned short>(v));
        EXPECT_EQ(p.convertUShortOut(static_cast<unsigned short>(v)), static_cast<unsigned short>(v));
    }
    EXPECT_EQ(p.convertInt64(-0x123456789abcdefLL), -0x123456789abcdefLL);

    // A quiet NaN with payload 0x1234. NaN compares unequal even to itself, so the result is
    // copied back to an integer and its bits are compared.
    const uint32_t nanBits = 0x7fc01234u;
    const float nan = p.convertFloat(&nanBits);
    uint32_t back;
    std::memcpy(&back, &nan, 4);
    EXPECT_EQ(back, nanBits);
    const double d = 2.5;
    EXPECT_EQ(p.convertDouble(&d), 2.5);

    Vector3 v3(1.5f, -2.0f, 3.25f);
    p.convertVector3(v3);
    EXPECT_EQ(v3, Vector3(1.5f, -2.0f, 3.25f));
    Vector4 v4(1, 2, 3, 4);
    p.convertVector4(v4);
    EXPECT_EQ(v4, Vector4(1, 2, 3, 4));
    EXPECT_TRUE(p.isMac());
    EXPECT_FALSE(p.isWindows());
    EXPECT_FALSE(p.hasRegistry());
    EXPECT_TRUE(p.keepRunning());
    EXPECT_FALSE(p.copyToClipboard(nullptr, "text", false));
}

TEST_F(PlatformSystemTest, CriticalSectionIsReentrantAndExclusive)
{
    CriticalSection* lock = CriticalSection::create();
    ASSERT_NE(lock, nullptr);
    lock->enter();
    lock->enter(); // the holder enters again without waiting

    std::atomic<bool> entered{false};
    std::thread other([&] {
        lock->enter();
        entered = true;
        lock->leave();
    });
    // Two enters need two leaves; this one takes the depth from 2 to 1, so the other thread must
    // go on waiting.
    lock->leave();
    // Gives the other thread time to reach enter. However late it starts, the check below holds,
    // because the lock is not free until the second leave.
    gPlatformSystem->sleep(30);
    EXPECT_FALSE(entered.load()); // still held once
    lock->leave();
    // The join comes before the delete, since the other thread uses the lock until its leave.
    other.join();
    EXPECT_TRUE(entered.load());
    delete lock;
}

TEST_F(PlatformSystemTest, ThreadsAndTheWorkerRecord)
{
    PlatformSystem& p = *gPlatformSystem;
    EXPECT_FALSE(p.isWorkerThread()); // nothing recorded yet
    // Handshake between the two threads: the worker sets state to 1 when its results are ready,
    // the test answers with 2, the worker confirms with 3. id needs no atomic of its own because
    // it is written before the store of 1 and read after that value is seen.
    struct Shared {
        std::atomic<int> state{0};
        std::atomic<bool> workerSaw{false};
        unsigned id = 0;
    } shared;
    auto entry = [](void* arg) {
        auto* s = static_cast<Shared*>(arg);
        gPlatformSystem->recordWorkerThread();
        s->id = gPlatformSystem->getCurrentThreadId();
        s->workerSaw = gPlatformSystem->isWorkerThread();
        s->state = 1;
        // Keeps the worker alive while the test compares thread ids; the id of an ended thread may
        // be given out again.
        while (s->state.load() != 2)
            gPlatformSystem->sleep(0);
        s->state = 3;
        gPlatformSystem->exitThread();
    };
    ASSERT_TRUE(p.createThread(entry, 0, &shared));
    while (shared.state.load() != 1)
        p.sleep(1);
    EXPECT_TRUE(shared.workerSaw.load());
    // The record names one thread, so the main thread still gets false after the worker has
    // recorded itself.
    EXPECT_FALSE(p.isWorkerThread());
    EXPECT_NE(shared.id, p.getCurrentThreadId());
    EXPECT_NE(shared.id, 0u);
    shared.state = 2;
    // Storing 3 is the worker's last access to shared, which lives on this stack, so the test may
    // not return earlier.
    while (shared.state.load() != 3)
        p.sleep(0);
    EXPECT_FALSE(p.createThread(nullptr, 0, nullptr));
}

TEST_F(PlatformSystemTest, SleepWaitsAtLeastTheTime)
{
    const uint32_t start = host::milliseconds();
    gPlatformSystem->sleep(25);
    // With 32-bit unsigned values the difference survives a wrap of the counter: from 0xFFFFFFF0
    // to 0x0000000F is 31.
    EXPECT_GE(host::milliseconds() - start, 25u);
    gPlatformSystem->sleep(0);
}

TEST_F(PlatformSystemTest, MinimizeHidesOnce)
{
    gPlatformSystem->minimize(); // without system information: nothing to change
    SystemInfo::install(new MacSystemInfo);
    gPlatformSystem->minimize();
    EXPECT_FALSE(gSystemInfo->windowActive);
    EXPECT_TRUE(gSystemInfo->applicationHidden);
    // Raising the flag by hand makes a second hide visible: minimize must see applicationHidden
    // and leave windowActive true.
    gSystemInfo->windowActive = true; // the window came back, the application still hidden
    gPlatformSystem->minimize();
    EXPECT_TRUE(gSystemInfo->windowActive);
    SystemInfo::remove();
}

TEST_F(PlatformSystemTest, QuitAsksTheEventLoopToReturn)
{
    EXPECT_FALSE(host::quitRequested());
    // Raises a request and returns; ending the program is left to whoever polls quitRequested.
    gPlatformSystem->quit();
    EXPECT_TRUE(host::quitRequested());
}

TEST_F(PlatformSystemTest, CriticalErrorWritesAndExitsWithStatusOne)
{
    EXPECT_EXIT(gPlatformSystem->criticalError("Sound system failed to initialize!"), ::testing::ExitedWithCode(1),
                "Critical Error: Sound system failed to initialize!");
    // With the console taking the reports, the log gets it as well as stderr.
    auto withLog = [] {
        // Runs only inside the death test's child, so the parent's report sink is untouched.
        setReportSink([](int level, const String& text) { fprintf(stderr, "log(%d): %s", level, text.c_str()); });
        gPlatformSystem->criticalError("Broken");
    };
    // The pattern also fixes the order: the report at level 3 comes first, then the stderr line.
    // The sink's format adds no line end, so the newline has to come from criticalError.
    EXPECT_EXIT(withLog(), ::testing::ExitedWithCode(1), "log\\(3\\): Broken\nCritical Error: Broken");
}

TEST_F(PlatformSystemTest, NoPlatformNoLock)
{
    PlatformSystem::destroy();
    // With no factory create returns null, which the scope below must accept. Installing a
    // platform supplies a factory again, and also leaves TearDown a platform to destroy.
    CriticalSection::setFactory(nullptr);
    EXPECT_EQ(CriticalSection::create(), nullptr);
    CriticalSectionScope scope(nullptr); // holds nothing, harmless
    PlatformSystem::install(new MacPlatformSystem);
    CriticalSection* lock = CriticalSection::create();
    EXPECT_NE(lock, nullptr);
    delete lock;
}

// ------------------------------------------------------------ system information

class CountingInfo : public MacSystemInfo {
public:
    // The counter belongs to the test and must outlive the object, whose destructor increments it.
    explicit CountingInfo(int* deleted) : deleted_(deleted) {}
    ~CountingInfo() override { ++*deleted_; }

private:
    int* deleted_;
};

TEST(SystemInfoTest, FreshStateInstallAndFill)
{
    int deleted = 0;
    SystemInfo::install(new CountingInfo(&deleted));
    EXPECT_TRUE(gSystemInfo->windowActive);
    EXPECT_FALSE(gSystemInfo->applicationHidden);
    EXPECT_TRUE(gSystemInfo->cpu.features.none());
    EXPECT_EQ(gSystemInfo->cpu.features.size(), 30u);
    EXPECT_EQ(kCpuFeatureNames[0], "FPU");
    EXPECT_EQ(kCpuFeatureNames[6], "3DNOW+");
    // Index 29 is the last of the 30 feature bits.
    EXPECT_EQ(kCpuFeatureNames[29], "SSE3");

    SystemInfo::init();
    EXPECT_FLOAT_EQ(gSystemInfo->keyRepeatDelay, 0.5f);
    EXPECT_FLOAT_EQ(gSystemInfo->keyRepeatInterval, 1.0f / 30.0f);
    EXPECT_TRUE(gSystemInfo->description.empty());

    // install owns what it is given: replacing the record deletes the first (count 1) and remove
    // deletes the second (count 2), leaving the global null.
    SystemInfo::install(new CountingInfo(&deleted)); // the first one goes
    EXPECT_EQ(deleted, 1);
    SystemInfo::remove();
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(gSystemInfo, nullptr);
    SystemInfo::init(); // nothing installed: nothing to fill
}

} // namespace
