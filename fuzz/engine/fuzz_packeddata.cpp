// Arbitrary bytes as a packed-data stream: one fixed sequence of field reads in
// both encodings, then delta-object reads against a fixed previous object, against
// none, and against the object the first delta read produced; and a layout's
// whole object read both ways, which must take the same values and bits.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "engine/data/PackedLayout.h"

namespace {

void quiet(int, const String&) {}

// Stays active in builds that define NDEBUG, unlike assert; a false condition ends the process,
// which the fuzzer reports as a crash on the current input.
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Once a stream is bad every read gives a zero value.
void checkBadReadsZero(PackedData& s)
{
    if (!s.isBad())
        return;
    // The reads are joined by &&, so the first one that gives anything but zero, false or empty
    // ends the chain and fails the check.
    check(s.readInt(32) == 0 && s.readUInt(7) == 0 && s.readFloat() == 0.0f && !s.readBool() &&
          s.readString().empty() && s.readDouble() == 0.0);
}

// Doesn't stop when the stream goes bad: the remaining reads still run, so every kind of read here
// can also meet a stream that is already bad.
void readFields(PackedData& s)
{
    s.readBool();
    s.readChar();
    s.readInt(5);
    s.readInt(32);
    s.readUInt(32);
    s.readUInt(17);
    s.readFloat();
    s.readDouble();
    s.readString();
    Array<int32_t> ints;
    s.readIntArray(ints);
    Array<String> strings;
    s.readStringArray(strings);
    BitArray bits;
    s.readBoolArray(bits, true);
    // With false the array keeps its own size, so it must still hold 4 bits afterwards, whatever
    // the input says.
    BitArray fixed(4);
    s.readBoolArray(fixed, false);
    check(fixed.count() == 4);
    // The count comes from the input. Counting down to zero means a zero or negative count skips
    // the body, and endReadArray is called either way.
    for (int n = s.beginReadArray(); n > 0; --n) {
        s.readInt(32);
        s.readString();
    }
    s.endReadArray();
    if (s.beginReadObject()) {
        s.readFloat();
        s.readUInt(3);
    }
    s.endReadObject();
    // A bare count has no begin and end pair around it, so checkReadCount must accept it, given
    // the least size of one int, before it may drive the loop.
    int count = s.readCount();
    if (s.checkReadCount(count, PackedData::kMinIntBits, PackedData::kMinIntBytes))
        for (int i = 0; i < count; ++i)
            s.readInt(32);
    checkBadReadsZero(s);
}

// The state the delta reads expect: the same shape the writer below makes.
void writeState(PackedData& s)
{
    s.writeInt(42, 32, true);
    s.writeFloat(1.5f, true);
    s.writeString("state");
    s.writeBool(true);
    s.beginWriteObject(true);
    s.writeInt(-7, 12);
    s.writeDouble(0.25);
    s.endWriteObject();
    s.beginWriteArray(3);
    for (int i = 0; i < 3; ++i) {
        s.writeInt(i, 32);
        s.writeString("e");
    }
    s.endWriteArray();
    s.writeIntArray(Array<int32_t>{1, 2, 3});
    s.writeStringArray(Array<String>{"a", "b"});
    s.writeBoolArray(BitArray{true, false, true});
    s.writeUInt(5, 3);
}

// Must read in the order and widths writeState uses, such as 12 bits for the -7 and 3 bits for the
// 5, or the fields no longer line up with those of the previous object.
void readState(PackedData& s)
{
    s.readInt(32);
    s.readFloat();
    s.readString();
    s.readBool();
    if (s.beginReadObject()) {
        s.readInt(12);
        s.readDouble();
    }
    s.endReadObject();
    for (int n = s.beginReadArray(); n > 0; --n) {
        s.readInt(32);
        s.readString();
    }
    s.endReadArray();
    Array<int32_t> ints;
    s.readIntArray(ints);
    Array<String> strings;
    s.readStringArray(strings);
    BitArray bits;
    s.readBoolArray(bits, true);
    s.readUInt(3);
}

// The caller owns the object. The encoding is set before anything is written, because the object
// has to match the streams later read against it.
PackedDataObject* previousState(bool packed)
{
    PackedData s;
    s.packed = packed;
    s.startObject(nullptr, false);
    writeState(s);
    s.finishObject(false);
    return s.releaseObject();
}

// Rewinds first, so one stream can be read again and again against different previous objects.
// Object mode is cleared before the bad-stream check, whose extra reads are not fields of the
// object. The previous object stays the caller's; the returned one is new.
std::unique_ptr<PackedDataObject> readDelta(PackedData& s, PackedDataObject* previous, bool tree)
{
    s.rewind();
    s.startObjectRead(previous, tree);
    readState(s);
    s.clearObjectMode();
    checkBadReadsZero(s);
    return std::unique_ptr<PackedDataObject>(s.releaseObject());
}

// The order and widths here are repeated by hand in readFieldsBothWays and in the words of
// previousFields; change all three together.
const PackedLayout& fieldsLayout()
{
    static const PackedLayout layout{packedInt(32, true), packedUInt(5), packedFloat(true),
                                     packedBool(),        packedInt(12), packedFloat()};
    return layout;
}

PackedDataObject* previousFields(bool packed)
{
    // One 32-bit word per layout field: 0x3FC00000 is the float 1.5, 0xFFFFFFFE is -2 for the
    // 12-bit int and 0x41200000 is the float 10.
    const uint32_t words[] = {7, 3, 0x3FC00000u, 1, 0xFFFFFFFEu, 0x41200000u};
    PackedData s;
    s.packed = packed;
    return s.writeFieldsObject(fieldsLayout(), words, nullptr, false);
}

// The layout's object read at once and read field by field: the same.
void readFieldsBothWays(const PackedData& bytes, PackedDataObject* previous, bool tree)
{
    const PackedLayout& layout = fieldsLayout();
    PackedData a = bytes, b = bytes;
    a.rewind();
    b.rewind();
    a.startObjectRead(previous, tree);
    // Braces evaluate their items left to right, so the 32-bit int is read before the 5-bit one;
    // function arguments would give no such order.
    uint32_t single[6] = {static_cast<uint32_t>(a.readInt(32)), a.readUInt(5), 0, 0, 0, 0};
    // Floats are compared as bits, since a NaN from the input would not equal itself as a float.
    single[2] = std::bit_cast<uint32_t>(a.readFloat());
    single[3] = a.readBool() ? 1u : 0u;
    single[4] = static_cast<uint32_t>(a.readInt(12));
    single[5] = std::bit_cast<uint32_t>(a.readFloat());
    a.clearObjectMode();
    std::unique_ptr<PackedDataObject> general(a.releaseObject());
    uint32_t fields[6];
    std::unique_ptr<PackedDataObject> whole(b.readFieldsObject(layout, fields, previous, tree));
    for (int k = 0; k < 6; ++k)
        check(fields[k] == single[k]);
    // Equal values are not enough: both ways must also stop at the same byte and bit, or whatever
    // follows the object would be read differently.
    check(a.isBad() == b.isBad() && a.getBytePosition() == b.getBytePosition() &&
          a.getBitPosition() == b.getBitPosition() && whole->equals(*general));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Keeps the size within int even when counted in bits: 134,217,727 bytes are 1,073,741,816
    // bits.
    if (size > static_cast<size_t>(std::numeric_limits<int>::max() / 16))
        return 0;
    setReportSink(quiet);
    // Indexed by the packed flag, false 0 and true 1, so each stream meets a previous object of
    // its own encoding. Built once and kept for all inputs.
    static PackedDataObject* const previous[2] = {previousState(false), previousState(true)};
    static PackedDataObject* const fieldsPrevious[2] = {previousFields(false), previousFields(true)};

    for (bool packed : {true, false}) {
        PackedData s;
        s.packed = packed;
        s.writeBytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
        s.rewind();
        readFields(s);
        s.isReadWhole();

        for (bool tree : {true, false}) {
            // Held until the end of the pass because a later read uses it as its previous object;
            // the other results are freed at once.
            std::unique_ptr<PackedDataObject> first = readDelta(s, previous[packed], tree);
            readDelta(s, nullptr, tree);
            readDelta(s, first.get(), tree);
            readFieldsBothWays(s, fieldsPrevious[packed], tree);
            readFieldsBothWays(s, nullptr, tree);
        }
    }
    return 0;
}
