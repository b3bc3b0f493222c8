// A server's state message: 1,500 entities of 20 parameters each, every entity
// a delta object against its previous one, with a tenth of the values changed
// per message. Encoding and decoding are timed in the same run against memcpy
// of the same state bytes, and against a hand-written per-field diff of the
// same state with bit packing (goal: within 3x of the latter). Twice: with a
// call per field, and with the entity's fields as a layout known when the
// program is built, one call for them all (the same bits).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "engine/data/PackedLayout.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEntities = 1500;
// The diff baseline keeps one mask bit per field in a uint32_t, so this must not exceed 32. With 4
// bytes a field, an Entity is 80 bytes and the whole state 120,000.
constexpr int kParms = 20;
constexpr int kInts = 12; // the rest are floats

// The fixed seed makes every run draw the same changes. next() drops the low 8 bits, because in a
// generator modulo 2^32 those repeat soonest (the lowest merely alternates), and callers take
// remainders and test the last bit. The result is below 2^24.
struct Lcg {
    uint32_t state = 12345;
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

// Every member is 4 bytes and there is no padding, so the code below can treat an entity as 20
// words, copy it whole and compare it with memcmp. The ints must stay first: field numbers 0 to 11
// are ints, 12 to 19 floats.
struct Entity {
    int32_t ints[kInts];
    float floats[kParms - kInts];
};

// Order and widths must match readEntity and entityLayout, since the benchmark also requires both
// ways of writing to give the same bytes.
void writeEntity(PackedData& s, const Entity& e)
{
    for (int i = 0; i < kInts; ++i)
        s.writeInt(e.ints[i], i < 4 ? 8 : 32, true);
    for (float f : e.floats)
        s.writeFloat(f, true);
}

// The 8-bit fields must come back with their sign, as the decoded entities are compared byte for
// byte with the originals.
void readEntity(PackedData& s, Entity& e)
{
    for (int i = 0; i < kInts; ++i)
        e.ints[i] = s.readInt(i < 4 ? 8 : 32);
    for (float& f : e.floats)
        f = s.readFloat();
}

const PackedLayout& entityLayout()
{
    // Built once, on the first call. Fields are listed in the order they lie in an Entity, because
    // the words passed along with the layout are a plain copy of one.
    static const PackedLayout layout = [] {
        std::vector<PackedField> fields;
        for (int i = 0; i < kInts; ++i)
            fields.push_back(packedInt(i < 4 ? 8 : 32, true));
        for (int i = kInts; i < kParms; ++i)
            fields.push_back(packedFloat(true));
        return PackedLayout(fields);
    }();
    return layout;
}

PackedDataObject* writeEntityFields(PackedData& s, const Entity& e, PackedDataObject* previous)
{
    // Copying into words gives the float fields as raw bits without breaking the aliasing rules.
    // The caller owns the returned object and hands it back as previous for the next message.
    uint32_t words[kParms];
    std::memcpy(words, &e, sizeof words);
    return s.writeFieldsObject(entityLayout(), words, previous, true);
}

PackedDataObject* readEntityFields(PackedData& s, Entity& e, PackedDataObject* previous)
{
    // The words are filled first and then copied over the entity whole, so all 20 must be set by
    // the read, changed or not.
    uint32_t words[kParms];
    PackedDataObject* o = s.readFieldsObject(entityLayout(), words, previous, true);
    std::memcpy(&e, words, sizeof words);
    return o;
}

// A tenth of all values take new ones: small integers, wide integers, whole and fractional floats.
void mutate(std::vector<Entity>& state, Lcg& rng)
{
    // 3,000 draws for 30,000 values. The same field can be drawn twice, or get the value it
    // already had, so slightly fewer than a tenth really differ.
    const int changes = kEntities * kParms / 10;
    for (int c = 0; c < changes; ++c) {
        Entity& e = state[rng.next() % kEntities];
        // Fields 0 to 3 get -100 to 99, which fits their 8 signed bits. Fields 4 to 11 get up to
        // 16,777,215 * 37 = 620,756,955, which needs 30 bits but stays positive as an int32_t.
        // Floats are whole or in steps of 1/64, such as 100 / 64 = 1.5625, and both kinds are
        // exact in a float.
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

// The baseline's bits: little-endian, gathered in a 64-bit word.
class BitWriter {
public:
    // On entry used_ is below 32, so 32 more bits reach at most 63 and fit the 64-bit word;
    // pushing one word then brings used_ below 32 again. With 29 bits held, an 8-bit value makes
    // 37: one word goes out and 5 bits stay.
    void put(uint32_t value, int bits)
    {
        // A full 32-bit width needs its own mask, as shifting a 32-bit 1 by 32 is undefined.
        word_ |= static_cast<uint64_t>(value & (bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1u)) << used_;
        used_ += bits;
        if (used_ >= 32) {
            words_.push_back(static_cast<uint32_t>(word_));
            word_ >>= 32;
            used_ -= 32;
        }
    }
    // Must run before words() is read, or up to 31 bits still held in word_ are missing. The last
    // word is filled up with zeros.
    void finish()
    {
        if (used_ > 0)
            words_.push_back(static_cast<uint32_t>(word_));
        word_ = 0;
        used_ = 0;
    }
    void clear()
    {
        // Clearing keeps the vector's capacity, so later messages seldom need to allocate.
        words_.clear();
        word_ = 0;
        used_ = 0;
    }
    const std::vector<uint32_t>& words() const { return words_; }

private:
    std::vector<uint32_t> words_;
    uint64_t word_ = 0;
    int used_ = 0;
};

class BitReader {
public:
    // Holds a reference, so the vector must outlive the reader and stay unchanged meanwhile.
    explicit BitReader(const std::vector<uint32_t>& words) : words_(words) {}
    uint32_t get(int bits)
    {
        // One word is enough to refill: fewer than 32 bits are held and at most 32 are asked for.
        // Past the end zeros are read, which diffDecode takes as unchanged entities.
        if (used_ < bits) {
            word_ |= static_cast<uint64_t>(next_ < words_.size() ? words_[next_++] : 0u) << used_;
            used_ += 32;
        }
        const uint32_t value = static_cast<uint32_t>(word_) & (bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1u);
        word_ >>= bits;
        used_ -= bits;
        return value;
    }

private:
    const std::vector<uint32_t>& words_;
    size_t next_ = 0;
    uint64_t word_ = 0;
    int used_ = 0;
};

// Field p's 32 bits as they lie in the entity (the ints, then the floats).
uint32_t fieldBits(const Entity& e, int p)
{
    // Works on raw bits, so a float counts as changed exactly when its bytes differ. Field 12, the
    // first float, lies at byte 48.
    uint32_t bits;
    std::memcpy(&bits, reinterpret_cast<const char*>(&e) + 4 * p, 4);
    return bits;
}

// Used by both diffEncode and diffDecode; a width that differed between them would shift every
// later bit. The sign extension in diffDecode relies on the same first four fields being narrow.
int fieldWidth(int p) { return p < 4 ? 8 : 32; }

// Per entity a bit for "changed", then a mask of the changed fields, then each changed field.
void diffEncode(const std::vector<Entity>& now, std::vector<Entity>& sent, BitWriter& out)
{
    for (int e = 0; e < kEntities; ++e) {
        uint32_t mask = 0;
        for (int p = 0; p < kParms; ++p)
            if (fieldBits(now[e], p) != fieldBits(sent[e], p))
                mask |= 1u << p;
        // An unchanged entity costs a single bit. One with a small int and a float changed costs 1
        // + 20 + 8 + 32 = 61 bits.
        out.put(mask != 0, 1);
        if (!mask)
            continue;
        out.put(mask, kParms);
        for (int p = 0; p < kParms; ++p)
            if (mask & (1u << p))
                out.put(fieldBits(now[e], p), fieldWidth(p));
        // Keeps sent equal to what the decoder holds after this message, which is what the next
        // mask must be computed against.
        sent[e] = now[e];
    }
    out.finish();
}

void diffDecode(const std::vector<uint32_t>& words, std::vector<Entity>& state)
{
    BitReader in(words);
    for (int e = 0; e < kEntities; ++e) {
        if (!in.get(1))
            continue;
        const uint32_t mask = in.get(kParms);
        Entity& x = state[e];
        for (int p = 0; p < kParms; ++p) {
            if (!(mask & (1u << p)))
                continue;
            uint32_t v = in.get(fieldWidth(p));
            // Only 8 bits were sent, so the sign is restored here: -5 arrives as 0xFB and becomes
            // 0xFFFFFFFB.
            if (p < 4)
                v = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)));
            std::memcpy(reinterpret_cast<char*>(&x) + 4 * p, &v, 4);
        }
    }
}

void BM_EntityStateDeltas(benchmark::State& state)
{
    using Owned = std::unique_ptr<PackedDataObject>;
    Lcg rng;
    std::vector<Entity> world(kEntities), received(kEntities), copy(kEntities);
    // Ten rounds give well over half of the values a starting value; the others are still zero.
    for (int i = 0; i < 10; ++i)
        mutate(world, rng);
    // These pointers start null, so the first message has no previous objects. Writer and reader
    // keep separate sets, as two ends of a connection would.
    std::vector<Owned> sent(kEntities), decoded(kEntities), fieldsSent(kEntities), fieldsDecoded(kEntities);
    std::vector<Entity> fieldsReceived(kEntities);
    // Both sides start zeroed and therefore equal, which the diff needs for its first message.
    std::vector<Entity> diffSent(kEntities), diffReceived(kEntities);
    BitWriter diffWire;
    const double stateBytes = static_cast<double>(sizeof(Entity)) * kEntities;

    Clock::duration encodeTime{}, decodeTime{}, copyTime{}, diffEncodeTime{}, diffDecodeTime{};
    Clock::duration fieldsEncodeTime{}, fieldsDecodeTime{};
    // Each path's quickest message: what the ratios are on a machine busy with other work.
    Clock::duration best[6] = {Clock::duration::max(), Clock::duration::max(), Clock::duration::max(),
                               Clock::duration::max(), Clock::duration::max(), Clock::duration::max()};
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
            // The previous object must live until the new one is finished, so it is recycled only
            // afterwards. It is released before the reset, which would otherwise delete it.
            message.startObject(sent[e].get(), true);
            writeEntity(message, world[e]);
            message.finishObject(true);
            // The previous object's storage serves the next entity's object.
            PackedDataObject* old = sent[e].release();
            sent[e].reset(message.releaseObject());
            message.recycleObject(old);
        }
        auto t1 = Clock::now();
        // The same message is read back in place, so no transfer is counted in either time.
        message.rewind();
        for (int e = 0; e < kEntities; ++e) {
            message.startObjectRead(decoded[e].get(), true);
            readEntity(message, received[e]);
            message.clearObjectMode();
            PackedDataObject* old = decoded[e].release();
            decoded[e].reset(message.releaseObject());
            message.recycleObject(old);
        }
        auto t2 = Clock::now();
        std::memcpy(copy.data(), world.data(), sizeof(Entity) * kEntities);
        // Makes the compiler treat the copied bytes as used, so the memcpy is not dropped.
        benchmark::ClobberMemory();
        auto t3 = Clock::now();
        diffWire.clear();
        diffEncode(world, diffSent, diffWire);
        auto t4 = Clock::now();
        diffDecode(diffWire.words(), diffReceived);
        auto t5 = Clock::now();
        // Gets the same sequence numbers as the first message, because the two are compared bit
        // for bit below.
        PackedData fields;
        fields.packed = true;
        fields.setSequence(sequence);
        fields.setAcknowledged(sequence - 1);
        for (int e = 0; e < kEntities; ++e) {
            PackedDataObject* written = writeEntityFields(fields, world[e], fieldsSent[e].get());
            PackedDataObject* old = fieldsSent[e].release();
            fieldsSent[e].reset(written);
            fields.recycleObject(old);
        }
        auto t6 = Clock::now();
        fields.rewind();
        for (int e = 0; e < kEntities; ++e) {
            PackedDataObject* read = readEntityFields(fields, fieldsReceived[e], fieldsDecoded[e].get());
            PackedDataObject* old = fieldsDecoded[e].release();
            fieldsDecoded[e].reset(read);
            fields.recycleObject(old);
        }
        auto t7 = Clock::now();

        encodeTime += t1 - t0;
        decodeTime += t2 - t1;
        copyTime += t3 - t2;
        diffEncodeTime += t4 - t3;
        diffDecodeTime += t5 - t4;
        fieldsEncodeTime += t6 - t5;
        fieldsDecodeTime += t7 - t6;
        // The order fixes the indices into best: 0 and 1 per-field calls, 2 and 3 the diff, 4 and
        // 5 the layout, encoding before decoding. The counters below rely on it.
        const Clock::duration times[6] = {t1 - t0, t2 - t1, t4 - t3, t5 - t4, t6 - t5, t7 - t6};
        for (int k = 0; k < 6; ++k)
            best[k] = std::min(best[k], times[k]);
        messages += 1;
        wireBytes += message.getSize();
        // Runs after t7, so checking costs none of the timed paths anything. All three decoders
        // must reproduce the world, and both packed messages must agree in bit count and bytes.
        if (std::memcmp(received.data(), world.data(), sizeof(Entity) * kEntities) != 0 || !message.isReadWhole() ||
            std::memcmp(diffReceived.data(), world.data(), sizeof(Entity) * kEntities) != 0 ||
            std::memcmp(fieldsReceived.data(), world.data(), sizeof(Entity) * kEntities) != 0 ||
            fields.getBitCount() != message.getBitCount() ||
            std::memcmp(fields.getData(), message.getData(), static_cast<size_t>(message.getSize())) != 0)
            state.SkipWithError("decoded state differs from the sent one");
        benchmark::DoNotOptimize(copy.data());
    }
    // Throughput counts the full state of 120,000 bytes per message, not the smaller number sent.
    double bytes = stateBytes * messages;
    state.counters["encode_MBps"] = bytes / seconds(encodeTime) / 1e6;
    state.counters["decode_MBps"] = bytes / seconds(decodeTime) / 1e6;
    state.counters["memcpy_MBps"] = bytes / seconds(copyTime) / 1e6;
    state.counters["encode_vs_memcpy"] = seconds(encodeTime) / seconds(copyTime);
    state.counters["decode_vs_memcpy"] = seconds(decodeTime) / seconds(copyTime);
    state.counters["encode_vs_diff"] = seconds(encodeTime) / seconds(diffEncodeTime);
    state.counters["decode_vs_diff"] = seconds(decodeTime) / seconds(diffDecodeTime);
    // Turns total seconds into nanoseconds per entity: 0.015 s over 100 messages is 0.015 * 1e9 /
    // 150,000 = 100 ns.
    const double perEntity = 1e9 / (messages * kEntities);
    state.counters["ns_diff_encode"] = seconds(diffEncodeTime) * perEntity;
    state.counters["ns_diff_decode"] = seconds(diffDecodeTime) * perEntity;
    state.counters["ns_fields_encode"] = seconds(fieldsEncodeTime) * perEntity;
    state.counters["ns_fields_decode"] = seconds(fieldsDecodeTime) * perEntity;
    // Each minimum is taken by itself, so the two times in a ratio may come from different
    // messages.
    state.counters["best_encode_vs_diff"] = seconds(best[0]) / seconds(best[2]);
    state.counters["best_decode_vs_diff"] = seconds(best[1]) / seconds(best[3]);
    state.counters["best_fields_encode_vs_diff"] = seconds(best[4]) / seconds(best[2]);
    state.counters["best_fields_decode_vs_diff"] = seconds(best[5]) / seconds(best[3]);
    state.counters["fields_encode_vs_diff"] = seconds(fieldsEncodeTime) / seconds(diffEncodeTime);
    state.counters["fields_decode_vs_diff"] = seconds(fieldsDecodeTime) / seconds(diffDecodeTime);
    state.counters["wire_bytes_per_message"] = wireBytes / messages;
}
BENCHMARK(BM_EntityStateDeltas)->Unit(benchmark::kMillisecond);

} // namespace
