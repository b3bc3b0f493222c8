// A server's state message: 1,500 entities of 20 parameters each, every entity
// a delta object against its previous one, with a tenth of the values changed
// per message. Encoding and decoding are timed against memcpy of the same state
// bytes in the same run; the ratios are the figures.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEntities = 1500;
constexpr int kParms = 20;
constexpr int kInts = 12; // the rest are floats

struct Lcg {
    uint32_t state = 12345;
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

struct Entity {
    int32_t ints[kInts];
    float floats[kParms - kInts];
};

void writeEntity(PackedData& s, const Entity& e)
{
    for (int i = 0; i < kInts; ++i)
        s.writeInt(e.ints[i], i < 4 ? 8 : 32, true);
    for (float f : e.floats)
        s.writeFloat(f, true);
}

void readEntity(PackedData& s, Entity& e)
{
    for (int i = 0; i < kInts; ++i)
        e.ints[i] = s.readInt(i < 4 ? 8 : 32);
    for (float& f : e.floats)
        f = s.readFloat();
}

// A tenth of all values take new ones: small integers, wide integers, whole and fractional floats.
void mutate(std::vector<Entity>& state, Lcg& rng)
{
    const int changes = kEntities * kParms / 10;
    for (int c = 0; c < changes; ++c) {
        Entity& e = state[rng.next() % kEntities];
        int p = static_cast<int>(rng.next() % kParms);
        if (p < 4)
            e.ints[p] = static_cast<int32_t>(rng.next() % 200) - 100;
        else if (p < kInts)
            e.ints[p] = static_cast<int32_t>(rng.next() * 37u);
        else if (rng.next() & 1)
            e.floats[p - kInts] = static_cast<float>(rng.next() % 1000);
        else
            e.floats[p - kInts] = static_cast<float>(rng.next() % 100000) / 64.0f;
    }
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_EntityStateDeltas(benchmark::State& state)
{
    using Owned = std::unique_ptr<PackedDataObject>;
    Lcg rng;
    std::vector<Entity> world(kEntities), received(kEntities), copy(kEntities);
    for (int i = 0; i < 10; ++i)
        mutate(world, rng);
    std::vector<Owned> sent(kEntities), decoded(kEntities);
    const double stateBytes = static_cast<double>(sizeof(Entity)) * kEntities;

    Clock::duration encodeTime{}, decodeTime{}, copyTime{};
    double messages = 0, wireBytes = 0;
    int sequence = 0;
    for (auto _ : state) {
        mutate(world, rng);
        ++sequence;

        auto t0 = Clock::now();
        PackedData message;
        message.packed = true;
        message.setSequence(sequence);
        message.setAcknowledged(sequence - 1);
        for (int e = 0; e < kEntities; ++e) {
            message.startObject(sent[e].get(), true);
            writeEntity(message, world[e]);
            message.finishObject(true);
            sent[e].reset(message.releaseObject());
        }
        auto t1 = Clock::now();
        message.rewind();
        for (int e = 0; e < kEntities; ++e) {
            message.startObjectRead(decoded[e].get(), true);
            readEntity(message, received[e]);
            message.clearObjectMode();
            decoded[e].reset(message.releaseObject());
        }
        auto t2 = Clock::now();
        std::memcpy(copy.data(), world.data(), sizeof(Entity) * kEntities);
        benchmark::ClobberMemory();
        auto t3 = Clock::now();

        encodeTime += t1 - t0;
        decodeTime += t2 - t1;
        copyTime += t3 - t2;
        messages += 1;
        wireBytes += message.getSize();
        if (std::memcmp(received.data(), world.data(), sizeof(Entity) * kEntities) != 0 || !message.isReadWhole())
            state.SkipWithError("decoded state differs from the sent one");
        benchmark::DoNotOptimize(copy.data());
    }
    double bytes = stateBytes * messages;
    state.counters["encode_MBps"] = bytes / seconds(encodeTime) / 1e6;
    state.counters["decode_MBps"] = bytes / seconds(decodeTime) / 1e6;
    state.counters["memcpy_MBps"] = bytes / seconds(copyTime) / 1e6;
    state.counters["encode_vs_memcpy"] = seconds(encodeTime) / seconds(copyTime);
    state.counters["decode_vs_memcpy"] = seconds(decodeTime) / seconds(copyTime);
    state.counters["wire_bytes_per_message"] = wireBytes / messages;
}
BENCHMARK(BM_EntityStateDeltas)->Unit(benchmark::kMillisecond);

} // namespace
