// The resource system over a temporary asset folder, with the loader thread
// or, for tests that must not depend on its timing, without one.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "engine/commands/CommandSystem.h"
#include "engine/diag/MemorySystem.h"
#include "engine/files/FileSystem.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestPlatformSystem.h"

// A platform whose thread cannot be started.
class NoThreadPlatform : public TestPlatformSystem {
public:
    bool createThread(ThreadEntry, int, void*) override { return false; }
};

// Counts the sleeps asked for by the thread that made it (the test's own).
class CountingPlatform : public TestPlatformSystem {
public:
    CountingPlatform() : owner_(std::this_thread::get_id()) {}
    void sleep(unsigned ms) override
    {
        if (std::this_thread::get_id() == owner_)
            ++mainSleeps;
        TestPlatformSystem::sleep(ms);
    }
    std::atomic<int> mainSleeps{0};

private:
    std::thread::id owner_;
};

// A door the loader's create functions can be held at.
class Gate {
public:
    void open()
    {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> guard(mutex_);
        arrived_ = true;
        changed_.notify_all();
        changed_.wait(guard, [&] { return open_; });
    }
    // Until a create function stands at the door.
    void waitForArrival()
    {
        std::unique_lock<std::mutex> guard(mutex_);
        changed_.wait(guard, [&] { return arrived_; });
    }
    void reset()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        open_ = false;
        arrived_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool arrived_ = false;
};

class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformSystem::install(makePlatform());
        FileSystem::install(new TestFileSystem(tmp.str()), "Assets");
        CommandSystem::create();
        UserVarSystemBase::install(new UserVarSystemBase());
        ResourceSystem::create();
        gResourceSystem->init();
    }
    void TearDown() override
    {
        ResourceSystem::destroy();
        UserVarSystemBase::destroy();
        CommandSystem::destroy();
        FileSystem::destroy();
        PlatformSystem::destroy();
        MemorySystem::setThreshold(0);
    }
    virtual PlatformSystem* makePlatform() { return new TestPlatformSystem; }

    void asset(const std::string& name, const std::string& bytes) const { tmp.write("app/Assets/" + name, bytes); }
    ResourceSystem& rs() { return *gResourceSystem; }
    ResourceData slot(const ResourceHandle& handle)
    {
        ResourceData data;
        rs().getSlotData(handle.getIndex(), data);
        return data;
    }
    // Waits, within reason, until the condition holds; false when it never does.
    template <class Condition>
    static bool eventually(Condition condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    TempDir tmp;
    ReportCapture capture;
};

class NoLoaderTest : public ResourceTest {
protected:
    PlatformSystem* makePlatform() override { return new NoThreadPlatform; }
};
