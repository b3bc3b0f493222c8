// The fields of a record known when the program is built: a run of ints,
// floats and bools, each plain or tracked, that its writer writes the same way
// every time. A stream takes the whole run in one call (PackedData::writeFields
// and readFields) with the values in one word each, and writes, reads and
// records exactly what the same fields written or read one call at a time
// give: the same bits, the same parameters, the same change flags.
#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/core/Position.h"
#include "engine/core/Vector.h"
#include "engine/data/PackedDataObject.h"

struct PackedField {
    uint8_t type = kParmInt; // kParmInt, kParmFloat or kParmBool
    uint8_t bits = 32;       // ints: 1-32, 32 being the flagged form
    bool isSigned = true;
    bool tracked = false;
};

constexpr PackedField packedInt(int bits, bool tracked = false)
{
    return PackedField{kParmInt, static_cast<uint8_t>(bits), true, tracked};
}
constexpr PackedField packedUInt(int bits, bool tracked = false)
{
    return PackedField{kParmInt, static_cast<uint8_t>(bits), false, tracked};
}
constexpr PackedField packedFloat(bool tracked = false) { return PackedField{kParmFloat, 32, true, tracked}; }
constexpr PackedField packedBool(bool tracked = false) { return PackedField{kParmBool, 1, false, tracked}; }

class PackedLayout {
public:
    explicit PackedLayout(const std::vector<PackedField>& fields);
    PackedLayout(std::initializer_list<PackedField> fields) : PackedLayout(std::vector<PackedField>(fields)) {}

    int count() const { return static_cast<int>(fields_.size()); }
    // A number no other layout of the run has, even one made where a gone one stood.
    uint64_t getSerial() const { return serial_; }
    const PackedField& field(int k) const { return fields_[static_cast<size_t>(k)]; }
    // The parameter each field records when it is the first of its kind in an
    // object: the writer's (tracked as given) and the reader's (never tracked).
    const PackedDataParm& writerParm(int k) const { return writerParms_[static_cast<size_t>(k)]; }
    const PackedDataParm& readerParm(int k) const { return readerParms_[static_cast<size_t>(k)]; }
    const std::vector<PackedDataParm>& writerParms() const { return writerParms_; }
    // Each field's kind and index among its kind, and the tracked fields as bits (at most 64 fields).
    const uint8_t* types() const { return types_.data(); }
    const int32_t* indices() const { return indices_.data(); }
    uint64_t trackedMask() const { return trackedMask_; }
    const std::vector<PackedDataParm>& readerParms() const { return readerParms_; }
    // How many fields of a kind.
    int countOf(int type) const { return type >= 0 && type <= kParmBool ? counts_[type] : 0; }

    // The ranges of a tree mask over the fields (at most 64) in the order its
    // bits stand: a range, its lower half, its upper half. A bit of 0 skips
    // the range's halves: the next range is `size` places on.
    struct TreeNode {
        uint64_t mask;
        uint16_t size;
        uint8_t leaf; // the range holds one field, this one
        uint8_t isLeaf;
    };
    const std::vector<TreeNode>& treeNodes() const { return tree_; }

private:
    std::vector<PackedField> fields_;
    std::vector<PackedDataParm> writerParms_;
    std::vector<PackedDataParm> readerParms_;
    int counts_[kParmBool + 1] = {};
    std::vector<TreeNode> tree_;
    std::vector<uint8_t> types_;
    std::vector<int32_t> indices_;
    uint64_t trackedMask_ = 0;
    uint64_t serial_ = 0;
};

// The fields of the stream forms, as writePackedVector2, writePackedPosition
// and writePackedDirection write them.
void addPackedVector2Fields(std::vector<PackedField>& fields, bool tracked = false);
void addPackedPositionFields(std::vector<PackedField>& fields, bool tracked = false);
constexpr PackedField packedDirection(bool tracked = false) { return packedUInt(3, tracked); }

// The values of a layout in its order, one word each: ints as their bits,
// floats by their bit pattern, bools as 0 or 1.
template <int N>
class PackedValues {
public:
    void putInt(int32_t v) { words_[n_++] = static_cast<uint32_t>(v); }
    void putUInt(uint32_t v) { words_[n_++] = v; }
    void putFloat(float v) { words_[n_++] = std::bit_cast<uint32_t>(v); }
    void putBool(bool v) { words_[n_++] = v ? 1u : 0u; }
    void putVector2(const Vector2& v)
    {
        putFloat(v.x);
        putFloat(v.y);
    }
    void putPosition(const Position& p)
    {
        putInt(p.level);
        putVector2(p.toVector2());
    }

    int32_t getInt(int k) const { return static_cast<int32_t>(words_[k]); }
    uint32_t getUInt(int k) const { return words_[k]; }
    float getFloat(int k) const { return std::bit_cast<float>(words_[k]); }
    bool getBool(int k) const { return words_[k] != 0; }
    Vector2 getVector2(int k) const { return Vector2(getFloat(k), getFloat(k + 1)); }
    Position getPosition(int k) const { return Position(getInt(k), getVector2(k + 1)); }

    uint32_t* data() { return words_; }
    const uint32_t* data() const { return words_; }
    int count() const { return n_; }
    static constexpr int capacity() { return N; }

private:
    uint32_t words_[N] = {};
    int n_ = 0;
};
