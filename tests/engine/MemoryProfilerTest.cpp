/*
 * Checks the allocation counters of MemorySystem and the frame reports of Profiler. The counters
 * are static and may already hold earlier allocations, so the memory tests take a snapshot, act,
 * and compare the difference. The profiler tests move a TestClock by hand, which makes the
 * milliseconds exact, and compare the printed text held by ReportCapture. The threshold and the
 * installed systems outlast a single test, so they are reset or destroyed at its end.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/commands/CommandSystem.h"
#include "engine/core/TimerSystem.h"
#include "engine/diag/MemorySystem.h"
#include "engine/diag/Profiler.h"
#include "engine/uservars/UserVarSystem.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/TestClock.h"

TEST(MemorySystemTest, BlocksCarryAHeaderAndBalance)
{
    const MemoryTypeStats totalBefore = MemorySystem::getStats(kMemoryTotal);
    const MemoryTypeStats soundBefore = MemorySystem::getStats(kMemorySound);
    void* block = MemorySystem::allocate(1, kMemorySound);
    ASSERT_NE(block, nullptr);
    // One requested byte makes a block of 12: an 8-byte header plus the request rounded up to a
    // multiple of 4. The table further down follows the same rule, for example 5 gives 8 + 8 = 16.
    EXPECT_EQ(MemorySystem::getStats(kMemoryTotal).bytesAllocated - totalBefore.bytesAllocated, 12);
    EXPECT_EQ(MemorySystem::getStats(kMemorySound).bytesAllocated - soundBefore.bytesAllocated, 12);
    EXPECT_EQ(MemorySystem::getStats(kMemorySound).blocks - soundBefore.blocks, 1);
    EXPECT_GE(MemorySystem::getStats(kMemorySound).maxBytesAllocated, soundBefore.bytesAllocated + 12);
    MemorySystem::free(block);
    // Freeing null must count as nothing: the one extra deallocation checked below belongs to
    // block alone.
    MemorySystem::free(nullptr);
    const MemoryTypeStats soundAfter = MemorySystem::getStats(kMemorySound);
    EXPECT_EQ(soundAfter.bytesAllocated, soundBefore.bytesAllocated);
    EXPECT_EQ(soundAfter.blocks, soundBefore.blocks);
    EXPECT_EQ(soundAfter.totalAllocations, soundBefore.totalAllocations + 1);
    EXPECT_EQ(soundAfter.totalDeallocations, soundBefore.totalDeallocations + 1);
    EXPECT_EQ(MemorySystem::getStats(kMemoryTotal).bytesAllocated, totalBefore.bytesAllocated);

    struct Case {
        size_t size;
        size_t block;
    } sizes[] = {{0, 8}, {1, 12}, {4, 12}, {5, 16}, {8, 16}};
    for (const Case& c : sizes)
        EXPECT_EQ(MemorySystem::blockSize(c.size), c.block) << c.size;
    // A type outside the table is counted as general, never past it.
    const int64_t general = MemorySystem::getStats(kMemoryGeneral).bytesAllocated;
    void* odd = MemorySystem::allocate(4, 99);
    EXPECT_EQ(MemorySystem::getStats(kMemoryGeneral).bytesAllocated - general, 12);
    MemorySystem::free(odd);
    // Adding the header to the largest size_t would wrap round to a small number, so the request
    // has to be refused.
    EXPECT_EQ(MemorySystem::allocate(static_cast<size_t>(-1), kMemoryGeneral), nullptr);
}

TEST(MemorySystemTest, ThresholdInMegabytes)
{
    // The block is 3 MB plus its header. Threshold 0 means no limit, and 3000 MB is 3,145,728,000
    // bytes, more than a signed 32-bit number holds, so a narrow product would turn negative and
    // report true. The case of 2 MB comes last because it must still be in force when the block is
    // freed below.
    void* block = MemorySystem::allocate(3 << 20, kMemoryGraphics);
    struct Case {
        int megabytes;
        bool over;
    } cases[] = {{1, true}, {4, false}, {0, false}, {3000, false}, {2, true}};
    for (const Case& c : cases) {
        MemorySystem::setThreshold(c.megabytes);
        EXPECT_EQ(MemorySystem::isOverThreshold(), c.over) << c.megabytes;
    }
    MemorySystem::free(block);
    EXPECT_FALSE(MemorySystem::isOverThreshold()) << "freeing brings the total back under";
    MemorySystem::setThreshold(0);
}

TEST(MemorySystemTest, BothThreadsCountTogether)
{
    const MemoryTypeStats before = MemorySystem::getStats(kMemoryMusic);
    // Each run makes 2000 allocations of 0 to 63 bytes and frees them at once. With two runs in
    // parallel, an update lost between the threads would leave an uneven balance or a count other
    // than 4000.
    auto churn = [] {
        for (int i = 0; i < 2000; ++i)
            MemorySystem::free(MemorySystem::allocate(static_cast<size_t>(i % 64), kMemoryMusic));
    };
    std::thread other(churn);
    churn();
    other.join();
    const MemoryTypeStats after = MemorySystem::getStats(kMemoryMusic);
    EXPECT_EQ(after.bytesAllocated, before.bytesAllocated);
    EXPECT_EQ(after.blocks, before.blocks);
    EXPECT_EQ(after.totalAllocations - before.totalAllocations, 4000);
}

TEST(MemorySystemTest, PrintmemReportsEveryType)
{
    CommandSystem::create();
    MemorySystem::registerCommands();
    ReportCapture capture;
    ASSERT_TRUE(gCommandSystem->execute("printmem", false, CommandSource::Console));
    const std::vector<String> lines = capture.at(kPrintDeveloper);
    ASSERT_EQ(lines.size(), 3u + 6u * kMemoryTypeCount);
    EXPECT_EQ(lines[0], "\nMemory System Stats\n");
    EXPECT_EQ(lines[1], "-----------------\n");
    EXPECT_EQ(lines[2], "Type - Total\n");
    EXPECT_EQ(lines[3].substr(0, 18), "Bytes allocated : ");
    EXPECT_EQ(lines[7].substr(0, 11), "# blocks : ");
    EXPECT_EQ(lines[7].substr(lines[7].size() - 2), "\n\n");
    EXPECT_EQ(lines[2 + 6 * 4], "Type - Music\n");
    EXPECT_EQ(lines.back(), "-----------------\n");
    CommandSystem::destroy();
}

namespace {

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TimerSystem::install(clock = new TestClock);
        UserVarSystemBase::install(new UserVarSystemBase());
        Profiler::create();
        gProfiler->registerVars();
    }
    void TearDown() override
    {
        Profiler::destroy();
        UserVarSystemBase::destroy();
        TimerSystem::destroy();
    }
    void setProfile(int level) { gUserVarSystem->setInt("profile", level); }
    // One frame of the given length, with sections given as (index, milliseconds).
    void frame(uint32_t length, std::initializer_list<std::pair<int, uint32_t>> sections)
    {
        gProfiler->beginFrame();
        uint32_t used = 0;
        for (auto [index, ms] : sections) {
            gProfiler->beginSection(index);
            clock->now += ms;
            used += ms;
            gProfiler->endSection(index);
        }
        // Pads the frame to its length: sections of 2, 4 and 3 ms in a frame of 10 leave 1 ms. The
        // comparison keeps the unsigned difference from wrapping when the sections outlast the
        // frame.
        clock->now += length > used ? length - used : 0;
        gProfiler->endFrame();
    }

    TestClock* clock = nullptr;
    ReportCapture capture;
};

} // namespace

TEST_F(ProfilerTest, PerFrameLinesFollowTheLevel)
{
    struct Case {
        int level;
        const char* frameLine;
    } cases[] = {
        {0, nullptr},
        {1, nullptr},
        {2, "  Total - 10, Renderer - 4, User2 - 3\n"},
        {3, "  Total - 10, ClientRun - 2, Renderer - 4, User2 - 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        setProfile(c.level);
        capture.clear();
        frame(10, {{kProfileClientRun, 2}, {kProfileRenderer, 4}, {kProfileUser2, 3}});
        if (!c.frameLine) {
            EXPECT_EQ(capture.count(), 0u);
            continue;
        }
        EXPECT_EQ(capture.joined(), std::string("Profiling Frame Data\n") + c.frameLine);
    }
}

TEST_F(ProfilerTest, SectionsSumWithinAFrameAndSpikesAreMarked)
{
    setProfile(3);
    frame(10, {{kProfileGame, 2}, {kProfileGame, 3}});
    EXPECT_EQ(gProfiler->getSection(kProfileGame).frameTotal, 5u);
    EXPECT_EQ(gProfiler->getSection(kProfileGame).overallTotal, 5u);
    frame(10, {{kProfileGame, 1}});
    EXPECT_EQ(gProfiler->getSection(kProfileGame).frameTotal, 1u) << "a new frame starts from 0";
    // The highest value is the largest sum of one frame, 2 + 3 = 5, not the longest single
    // section.
    EXPECT_EQ(gProfiler->getSection(kProfileGame).highest, 5u);
    // The average includes the frame itself: after ten frames of 10 ms, 30 ms is no spike and 100 ms is.
    for (int i = 0; i < 8; ++i)
        frame(10, {});
    // Ten frames of 10 ms lie behind. The 30 ms frame makes the average 130 / 11, about 11.8, and
    // the 100 ms frame then makes it 230 / 12, about 19.2: the first is some 2.5 times its
    // average, the second more than 5 times.
    capture.clear();
    frame(30, {});
    EXPECT_EQ(capture.joined(), "Profiling Frame Data\n  Total - 30\n");
    capture.clear();
    frame(100, {});
    EXPECT_EQ(capture.joined(), "Profiling Frame Data\nSPIKE  Total - 100\n");
}

TEST_F(ProfilerTest, OverallReportOnlyAfterProfiling)
{
    setProfile(0);
    frame(10, {});
    gProfiler->printOverall();
    EXPECT_EQ(capture.count(), 0u);

    setProfile(1);
    frame(10, {{kProfileServerRun, 4}});
    frame(20, {{kProfileServerRun, 2}});
    EXPECT_EQ(capture.count(), 0u) << "level 1 prints nothing per frame";
    // The frame run at level 0 leaves no trace: the average is (10 + 20) / 2 = 15.0, where
    // counting it would give 13.3.
    gProfiler->printOverall();
    EXPECT_EQ(capture.joined(), "Overall Profiling Data\n"
                                "  Average Frame time - 15.0\n"
                                "  ServerRun average - 3.0\n"
                                "  ServerRun highest - 4\n");
}
