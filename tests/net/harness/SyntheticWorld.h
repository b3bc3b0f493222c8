// A synthetic game state for exercising the connection core: a game-state
// object and up to 16 entities that come and go, each with every kind of
// packed parameter (plain and reliable values, strings, int, string and bool
// arrays, a nested object that appears and disappears, an object array whose
// length changes). The world changes a little every step; writer and reader
// make the same calls, the way the game's own objects will.
#pragma once

#include <cstdint>
#include <random>

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/data/BitArray.h"
#include "net/transport/Connection.h"

struct SyntheticElement {
    int32_t x = 0;
    String tag;
    bool hasInner = false;
    float inner = 0.0f;
};

struct SyntheticValues {
    int32_t counter = 0; // reliable
    uint32_t small = 0;  // 7 bits
    int32_t offset = 0;  // 12 bits, signed
    float position = 0.0f;
    bool flag = false; // reliable
    String name;       // reliable
    Array<int32_t> ints;
    Array<String> words; // reliable
    BitArray bits;
    bool hasNested = false;
    int32_t nestedNumber = 0;
    String nestedText;
    Array<SyntheticElement> elements;
};

class SyntheticWorld {
public:
    static constexpr int kEntitySlots = 16;
    static constexpr int kMaxElements = 6;
    static constexpr int kMaxArray = 24;

    explicit SyntheticWorld(uint32_t seed);

    // Changes a few values, and now and then an entity appears, goes or changes kind.
    void step();

    // The prototype of an object type (3 and 4 to 13), built the same way on both ends.
    static PackedDataObject* makePrototype(int type);

    // The game state object, then the deletions and the changed entities,
    // written against the connection's state being built.
    void write(PackedData& message, Connection& connection, bool treeMask) const;
    // The mirror of write, into the connection's state being built; false on a value out of range.
    static bool read(PackedData& message, Connection& connection, bool treeMask);

    static void writeValues(PackedData& s, const SyntheticValues& v);
    static bool readValues(PackedData& s, SyntheticValues& v);

private:
    struct Entity {
        bool live = false;
        int type = 4;
        SyntheticValues values;
    };

    void mutate(SyntheticValues& v);
    String word();

    std::mt19937 rng_;
    SyntheticValues game_;
    Entity entities_[kEntitySlots];
};

// FNV-1a over every key and value of a state, nested parts included.
uint64_t digestState(const NetState& state);
uint64_t digestObject(const PackedDataObject& object, uint64_t hash);
