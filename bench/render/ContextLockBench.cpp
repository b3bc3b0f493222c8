// The renderer's context lock against a plain recursive mutex in the same run:
// acquire/release pairs from one thread, and the hand-over between the main
// thread and the loader. The platform half makes nothing current here, so the
// figures are the lock's own cost.
#include <benchmark/benchmark.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "engine/platform/PlatformSystem.h"
#include "tests/support/TestGraphicsSystem.h"
#include "tests/support/TestPlatformSystem.h"

namespace {

struct LockSetup {
    LockSetup()
    {
        PlatformSystem::install(new TestPlatformSystem);
        GraphicsSystem::install(new TestGraphicsSystem);
        gGraphicsSystem->init();
    }
    ~LockSetup()
    {
        GraphicsSystem::destroy();
        PlatformSystem::destroy();
    }
};

void BM_RecursiveMutexPair(benchmark::State& state)
{
    std::recursive_mutex mutex;
    for (auto _ : state) {
        mutex.lock();
        mutex.unlock();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecursiveMutexPair);

void BM_ContextLockPair(benchmark::State& state)
{
    LockSetup setup;
    for (auto _ : state) {
        gGraphicsSystem->acquireContext(false);
        gGraphicsSystem->releaseContext();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ContextLockPair);

// One hand-over: the main thread releases, the loader takes the lock and gives it back.
template <class Acquire, class Release>
void handOver(benchmark::State& state, Acquire acquire, Release release)
{
    std::atomic<int> turn{0};
    std::atomic<bool> stop{false};
    std::thread loader([&] {
        while (!stop.load()) {
            if (turn.load() != 1)
                continue;
            acquire();
            release();
            turn.store(0);
        }
    });
    for (auto _ : state) {
        acquire();
        release();
        turn.store(1);
        while (turn.load() != 0) {}
    }
    stop.store(true);
    loader.join();
    state.SetItemsProcessed(state.iterations());
}

void BM_RecursiveMutexHandOver(benchmark::State& state)
{
    std::recursive_mutex mutex;
    handOver(
        state, [&] { mutex.lock(); }, [&] { mutex.unlock(); });
}
BENCHMARK(BM_RecursiveMutexHandOver)->UseRealTime();

void BM_ContextLockHandOver(benchmark::State& state)
{
    LockSetup setup;
    handOver(
        state, [] { gGraphicsSystem->acquireContext(false); }, [] { gGraphicsSystem->releaseContext(); });
}
BENCHMARK(BM_ContextLockHandOver)->UseRealTime();

} // namespace
