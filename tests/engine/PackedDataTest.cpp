/*
 * Checks both encodings of PackedData, by writing values and reading them back and by looking at
 * the raw bytes. With the packed flag set, a value takes just the bits it needs and the stream is
 * rewound before it is read; with the flag clear, values take whole bytes and bit widths have no
 * effect. A read that runs out of data turns the stream bad until the next rewind, and
 * ReportCapture lets the tests count the reports this produces. Several tests run one body over
 * both encodings, so a change to either has to keep the shared behaviour.
 */
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <variant>

#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "tests/support/ReportCapture.h"

namespace {

// The flag has to be set before the first write, because a new stream starts in the byte encoding
// and the flag decides how each value is laid out.
PackedData packedStream()
{
    PackedData s;
    s.packed = true;
    return s;
}

// Builds the value from single bytes, least significant first, so the result does not depend on
// the host's byte order. The unsigned pointer keeps bytes of 0x80 and above from being
// sign-extended into the higher ones. There is no bounds check: the caller must know that four
// bytes exist from the given offset.
int bytesAsInt(const PackedData& s, int at)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.getData()) + at;
    return p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24;
}

} // namespace

TEST(PackedData, BitLayoutFollowsTheCursorLeastSignificantBitFirst)
{
    PackedData s = packedStream();
    s.writeBits(0, 29); // cursor at bit 5 of byte 3
    s.writeBits(0xABC, 12);
    // 29 + 12 = 41 bits, which round up to 6 bytes. The assertion is fatal because the lines below
    // index up to byte 5.
    ASSERT_EQ(s.getSize(), 6);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(s.getData());
    EXPECT_EQ(b[3], 0x80); // value bits 0-2 (100) in bits 5-7
    EXPECT_EQ(b[4], 0x57); // value bits 3-10
    EXPECT_EQ(b[5], 0x01); // value bit 11
    s.rewind();
    EXPECT_EQ(s.readBits(29, false), 0u);
    EXPECT_EQ(s.readBits(12, false), 0xABCu);

    PackedData p = packedStream();
    PackedData bytes;
    for (PackedData* t : {&p, &bytes}) {
        // The same three fields cost 3 + 12 + 1 = 16 bits when packed and three 4-byte words
        // otherwise.
        t->writeUInt(5, 3);
        t->writeInt(-7, 12);
        t->writeBool(true);
    }
    EXPECT_EQ(p.getSize(), 2);
    EXPECT_EQ(p.getBitCount(), 16);
    EXPECT_EQ(bytes.getSize(), 12);
    EXPECT_EQ(bytes.getBitCount(), 96);
    p.rewind();
    EXPECT_EQ(p.readUInt(3), 5u);
    // Twelve bits hold -7 as 0xFF9, so the packed read has to extend the sign from bit 11 to give
    // -7 and not 4089.
    EXPECT_EQ(p.readInt(12), -7);
    EXPECT_TRUE(p.readBool());
    // A byte stream reads from the start without a rewind; widths do not matter there.
    EXPECT_EQ(bytes.readInt(32), 5);
    EXPECT_EQ(bytes.readInt(3), -7);
    EXPECT_TRUE(bytes.readBool());
    EXPECT_TRUE(bytes.isReadWhole());
}

// A packed 32-bit value is one flag bit followed by 16 or 32 bits, hence 17 or 33 in the table.
// The short form covers -32768 to 32767 for signed integers, 0 to 65535 for unsigned ones, and
// floats that are whole numbers within the signed range. So 65535 takes 17 bits as unsigned, while
// 32768 takes 33 as signed. Each case must also read back unchanged.
TEST(PackedData, ShortFormWidths)
{
    using Value = std::variant<int32_t, uint32_t, float>;
    struct Case {
        Value value;
        int bits;
    };
    // NaN, the infinities and values beyond the int range such as 3e9 cannot be converted to an
    // integer with a defined result, so the writer must rule them out before it tests for a whole
    // number. They belong to the long form.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {int32_t(0), 17},
        {int32_t(-32768), 17},
        {int32_t(32767), 17},
        {int32_t(-32769), 33},
        {int32_t(32768), 33},
        {int32_t(INT_MIN), 33},
        {int32_t(INT_MAX), 33},
        {uint32_t(65535), 17},
        {uint32_t(65536), 33},
        {uint32_t(0xFFFFFFFFu), 33},
        {-2.0f, 17},
        {32767.0f, 17},
        {-32768.0f, 17},
        {0.5f, 33},
        {40000.0f, 33},
        {32767.5f, 33},
        {-32769.0f, 33},
        {-2147483648.0f, 33},
        {3e9f, 33},
        {1e30f, 33},
        {nan, 33},
        {inf, 33},
        {-inf, 33},
        {std::numeric_limits<float>::denorm_min(), 33},
    };
    // Must stay a reference: the trace message gets the case index by subtracting the array's
    // address from the element's.
    for (const Case& c : cases) {
        PackedData s = packedStream();
        std::visit(
            [&](auto v) {
                using T = decltype(v);
                if constexpr (std::is_same_v<T, int32_t>)
                    s.writeInt(v, 32);
                else if constexpr (std::is_same_v<T, uint32_t>)
                    s.writeUInt(v, 32);
                else
                    s.writeFloat(v);
            },
            c.value);
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(s.getBitCount(), c.bits);
        s.rewind();
        std::visit(
            [&](auto v) {
                using T = decltype(v);
                if constexpr (std::is_same_v<T, int32_t>)
                    EXPECT_EQ(s.readInt(32), v);
                else if constexpr (std::is_same_v<T, uint32_t>)
                    EXPECT_EQ(s.readUInt(32), v);
                else
                    EXPECT_EQ(std::bit_cast<uint32_t>(s.readFloat()), std::bit_cast<uint32_t>(v));
            },
            c.value);
        EXPECT_TRUE(s.isReadWhole());
    }

    // -0.0 is a whole number in range: the short form, read back as +0.0.
    PackedData z = packedStream();
    z.writeFloat(-0.0f);
    EXPECT_EQ(z.getBitCount(), 17);
    z.rewind();
    float back = z.readFloat();
    EXPECT_EQ(back, 0.0f);
    // Comparing with 0.0f cannot tell the two zeros apart, so the sign is tested separately.
    EXPECT_FALSE(std::signbit(back));

    // Counts: flag and 8 bits up to 255, then flag 0 and a flagged 32-bit integer.
    for (auto [count, bits] : {std::pair{0, 9}, {255, 9}, {256, 18}, {32767, 18}, {32768, 34}}) {
        PackedData s = packedStream();
        s.writeCount(count);
        EXPECT_EQ(s.getBitCount(), bits) << count;
        s.rewind();
        EXPECT_EQ(s.readCount(), count);
    }
}

TEST(PackedData, ByteEncodingForms)
{
    PackedData s;
    s.writeBool(true);
    s.writeChar(-3);
    s.writeInt(0x12345678, 12);
    s.writeUInt(0xFFFFFFFEu, 32);
    s.writeFloat(1.5f);
    s.writeDouble(-0.25);
    // The sum lists the fields in write order and gives the offsets used below: bool at 0, char at
    // 4, int at 5, unsigned at 9, float at 13 and double at 17. Nothing is padded, so the int
    // starts at an odd offset. The width of 12 passed for it does not shorten it.
    ASSERT_EQ(s.getSize(), 4 + 1 + 4 + 4 + 4 + 8);
    int32_t one = 1;
    EXPECT_EQ(std::memcmp(s.getData(), &one, 4), 0); // bools keep the host's order
    EXPECT_EQ(s.getData()[4], -3);
    EXPECT_EQ(bytesAsInt(s, 5), 0x12345678);
    EXPECT_EQ(static_cast<unsigned char>(s.getData()[5]), 0x78); // least significant first
    EXPECT_EQ(static_cast<uint32_t>(bytesAsInt(s, 9)), 0xFFFFFFFEu);
    EXPECT_EQ(static_cast<uint32_t>(bytesAsInt(s, 13)), std::bit_cast<uint32_t>(1.5f));
    uint64_t d = std::bit_cast<uint64_t>(-0.25);
    // A double is stored as two words with the low half first, so its eight bytes also run from
    // least to most significant.
    EXPECT_EQ(static_cast<uint32_t>(bytesAsInt(s, 17)), static_cast<uint32_t>(d));
    EXPECT_EQ(static_cast<uint32_t>(bytesAsInt(s, 21)), static_cast<uint32_t>(d >> 32));

    EXPECT_TRUE(s.readBool());
    EXPECT_EQ(s.readChar(), -3);
    EXPECT_EQ(s.readInt(32), 0x12345678);
    EXPECT_EQ(s.readUInt(5), 0xFFFFFFFEu);
    // Writes append at the end and leave the read cursor alone.
    s.writeInt(99, 32);
    EXPECT_EQ(s.readFloat(), 1.5f);
    EXPECT_EQ(s.readDouble(), -0.25);
    EXPECT_EQ(s.readInt(32), 99);
    EXPECT_TRUE(s.isReadWhole());

    // Any non-zero word reads as true.
    PackedData t;
    // 0x100 has a zero lowest byte, so a read that looked at one byte and not the whole word would
    // give false.
    t.writeInt(0x100, 32);
    EXPECT_TRUE(t.readBool());
}

TEST(PackedData, StringsInBothEncodings)
{
    for (bool packed : {true, false}) {
        SCOPED_TRACE(packed ? "packed" : "bytes");
        PackedData s;
        s.packed = packed;
        s.writeString("ab");
        // Two characters and a terminating zero, 8 bits each. Strings cost the same in both
        // encodings.
        EXPECT_EQ(s.getBitCount(), 24);
        EXPECT_EQ(s.getSize(), 3);
        s.writeString("");
        // The space after \xA9 ends the hex escape, which would otherwise swallow any hex digit
        // that followed. The two bytes above 0x7F show that characters pass through unchanged.
        s.writeString("caf\xC3\xA9 x");
        s.rewind();
        EXPECT_EQ(s.readString(), "ab");
        EXPECT_EQ(s.readString(), "");
        EXPECT_EQ(s.readString(), "caf\xC3\xA9 x");
        EXPECT_TRUE(s.isReadWhole());

        // A stream that ends after the first character yields that character, and goes bad.
        ReportCapture capture;
        PackedData cut;
        cut.packed = packed;
        cut.writeChar('a');
        cut.rewind();
        EXPECT_EQ(cut.readString(), "a");
        EXPECT_TRUE(cut.isBad());
        EXPECT_FALSE(cut.isReadWhole());
        EXPECT_EQ(ReportCapture::lines().count(), 1);
    }
}

// Without resize the target keeps its length: missing values become false and surplus ones are
// consumed but not stored. With resize it takes the stored length.
TEST(PackedData, BoolArrayWithAndWithoutResize)
{
    for (bool packed : {true, false}) {
        SCOPED_TRACE(packed ? "packed" : "bytes");
        PackedData s;
        s.packed = packed;
        s.writeBoolArray(BitArray{true, true, true});
        s.writeBoolArray(BitArray{true, false, true, true, false, true, true});
        s.writeInt(42, 32);
        s.rewind();

        // Starts out all true, so the two false values expected after reading three stored ones
        // show that the tail is cleared and not left as it was.
        BitArray a(5, true);
        s.readBoolArray(a, false);
        EXPECT_EQ(a, (BitArray{true, true, true, false, false}));
        s.readBoolArray(a, false);
        EXPECT_EQ(a, (BitArray{true, false, true, true, false}));
        EXPECT_EQ(s.readInt(32), 42); // the two extra stored values were read and dropped

        s.rewind();
        BitArray r(9, true);
        s.readBoolArray(r, true);
        EXPECT_EQ(r, (BitArray{true, true, true}));
    }
}

// An append has to copy the source's bit count and not its byte size. The source holds 13 bits in
// 2 bytes, so 3 + 13 gives 16; copying whole bytes would give 19 and put the next write in the
// wrong place.
TEST(PackedData, AppendOddBitCountAtOddOffset)
{
    PackedData source = packedStream();
    source.writeUInt(0x1ABC, 13);
    ASSERT_EQ(source.getSize(), 2);

    PackedData target = packedStream();
    target.writeUInt(5, 3);
    target.append(source);
    EXPECT_EQ(target.getBitCount(), 16);
    // Lands on bit 16, directly after the appended bits, and is read back last to show that the
    // cursor was left there.
    target.writeUInt(1, 1);
    target.rewind();
    EXPECT_EQ(target.readUInt(3), 5u);
    EXPECT_EQ(target.readUInt(13), 0x1ABCu);
    EXPECT_EQ(target.readUInt(1), 1u);

    // A byte range of a byte stream; the source itself as the source; an empty range.
    PackedData bytes;
    bytes.writeString("hello");
    PackedData part;
    // The numbers are the first and last byte, both included: 1 to 3 copies the three bytes "ell".
    part.append(bytes, 1, 3);
    EXPECT_EQ(String(part.getData(), 3), "ell");
    // Source and destination are the same object here, so the length to copy must be fixed before
    // the stream grows, and the source bytes must survive any move of the buffer.
    part.append(part);
    EXPECT_EQ(String(part.getData(), 6), "ellell");
    // The first byte lies after the last, so nothing is copied. Taken as a start and a count, this
    // would add two bytes, since "hello" and its terminator fill six.
    part.append(bytes, 4, 2);
    part.append(bytes, 50, -1);
    EXPECT_EQ(part.getSize(), 6);
}

// The bad state is sticky: after the first failed read, later reads return zero or empty without
// touching the data, and no further report is made. Callers can therefore read a whole message and
// check once at the end.
TEST(PackedData, ReadsPastTheEndFailOnceAndReturnZeros)
{
    for (bool packed : {true, false}) {
        SCOPED_TRACE(packed ? "packed" : "bytes");
        ReportCapture capture;
        PackedData s;
        s.packed = packed;
        s.writeChar('x');
        s.writeChar('y');
        s.rewind();
        EXPECT_EQ(s.readChar(), 'x');
        EXPECT_EQ(s.readDouble(), 0.0); // 8 bytes are not there
        EXPECT_TRUE(s.isBad());
        EXPECT_EQ(s.readChar(), 0); // 'y' is there, but the stream is bad
        EXPECT_EQ(s.readInt(32), 0);
        EXPECT_EQ(s.readFloat(), 0.0f);
        EXPECT_FALSE(s.readBool());
        EXPECT_EQ(s.readString(), "");
        EXPECT_EQ(s.readCount(), 0);
        EXPECT_EQ(ReportCapture::lines().count(), 1);
        EXPECT_NE(ReportCapture::lines()[0].find("past the end"), std::string::npos);
        EXPECT_FALSE(s.isReadWhole());

        // A new read pass starts clean.
        s.rewind();
        EXPECT_FALSE(s.isBad());
        EXPECT_EQ(s.readChar(), 'x');
        EXPECT_EQ(s.readChar(), 'y');
        EXPECT_TRUE(s.isReadWhole());
        // One read beyond the end is enough to undo a complete pass, so isReadWhole also tells
        // exact consumption from overrunning.
        s.readChar();
        EXPECT_FALSE(s.isReadWhole());
    }
}

// The returned "" looks the same as a stored empty string, so only the stream state shows the
// failure. A stored empty string still needs its terminator.
TEST(PackedData, AStringFromAnEmptyOrExhaustedStreamFails)
{
    for (bool packed : {true, false}) {
        SCOPED_TRACE(packed ? "packed" : "bytes");
        ReportCapture capture;
        PackedData empty;
        empty.packed = packed;
        EXPECT_EQ(empty.readString(), "");
        EXPECT_FALSE(empty.isReadWhole());
        PackedData used;
        used.packed = packed;
        used.writeString("ab");
        used.rewind();
        EXPECT_EQ(used.readString(), "ab");
        EXPECT_TRUE(used.isReadWhole());
        EXPECT_EQ(used.readString(), "");
        EXPECT_FALSE(used.isReadWhole());
    }
}

// A count read from the stream is compared with the data left before any storage is sized from it.
// A negative or oversized count gives an empty result, a bad stream and a single report.
TEST(PackedData, CountsBeyondTheRemainingDataFailBeforeAllocating)
{
    enum Kind { kInts, kStrings, kBools, kObjects };
    struct Case {
        Kind kind;
        int written; // elements actually in the stream
        int claimed; // count stored ahead of them
    };
    // The huge counts also guard the size arithmetic: 1 << 30 elements of 4 bytes come to 2^32,
    // which wraps to 0 in 32 bits and would then seem to fit.
    const Case cases[] = {
        {kInts, 3, 3},     {kInts, 3, 40},         {kInts, 3, 1 << 30}, {kInts, 3, -1},         {kStrings, 4, 4},
        {kStrings, 4, 40}, {kStrings, 0, INT_MAX}, {kBools, 5, 5},      {kBools, 5, 50},        {kBools, 0, -5},
        {kObjects, 6, 6},  {kObjects, 6, 60},      {kObjects, 0, -2},   {kObjects, 0, 1 << 29},
    };
    for (bool packed : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (packed ? "packed " : "bytes ") << c.kind << " " << c.claimed);
            ReportCapture capture;
            PackedData s;
            s.packed = packed;
            // beginReadArray expects a plain 32-bit integer as its count, while the typed array
            // readers expect the form made by writeCount.
            if (c.kind == kObjects)
                s.writeInt(c.claimed, 32);
            else
                s.writeCount(c.claimed);
            for (int i = 0; i < c.written; ++i) {
                if (c.kind == kInts)
                    s.writeInt(i, 32);
                else if (c.kind == kStrings)
                    s.writeString("");
                else
                    s.writeBool(true);
            }
            s.rewind();
            // Starts at a value that no case expects, and the arrays below start with one element,
            // so a result of 0 shows that old contents were really dropped.
            int got = -1;
            if (c.kind == kInts) {
                Array<int32_t> a{7};
                s.readIntArray(a);
                got = a.count();
            } else if (c.kind == kStrings) {
                Array<String> a{"x"};
                s.readStringArray(a);
                got = a.count();
            } else if (c.kind == kBools) {
                BitArray a{true};
                s.readBoolArray(a, true);
                got = a.count();
            } else {
                got = s.beginReadArray();
            }
            bool ok = c.claimed == c.written;
            EXPECT_EQ(s.isBad(), !ok);
            EXPECT_EQ(got, ok ? c.written : 0);
            EXPECT_EQ(ReportCapture::lines().count(), ok ? 0 : 1);
        }
    }

    // A caller's own count (a stat block's) is checked the same way.
    PackedData s = packedStream();
    s.writeInt(1000, 32);
    s.writeInt(1, 32);
    s.rewind();
    ReportCapture capture;
    int n = s.readInt(32);
    // After the count is read, one packed integer of 17 bits remains, far too little for 1000 of
    // them. The two constants are the smallest size of an element in each encoding, in bits and in
    // bytes.
    EXPECT_FALSE(s.checkReadCount(n, PackedData::kMinIntBits, PackedData::kMinIntBytes));
    EXPECT_TRUE(s.isBad());
}

// Scrambling works in place from a given bit, rounded up to a whole byte, and leaves size and
// cursors alone. Unscrambling needs the same seed and the same start bit.
TEST(PackedData, ScrambleThenUnscrambleRestoresTheBytes)
{
    PackedData s = packedStream();
    s.writeUInt(0x5A, 8);
    for (int i = 0; i < 37; ++i)
        s.writeBits(static_cast<uint32_t>(i * 2654435761u), 32);
    // 8 + 37 * 32 + 3 = 1195 bits, which is 149 full bytes and 3 bits of byte 149.
    s.writeUInt(5, 3); // the last byte is partly written
    ASSERT_NE(s.getBitCount() % 8, 0);
    PackedData original = s;
    int bytePos = s.getBytePosition(), bitPos = s.getBitPosition(), bitCount = s.getBitCount();

    for (int fromBit : {0, 8, 9, 13}) {
        SCOPED_TRACE(fromBit);
        s.scramble(0xC0FFEEu, fromBit);
        // The first byte that may change: 0, 1, 2 and 2 for start bits 0, 8, 9 and 13. Bytes
        // before it must stay readable as written.
        int first = (fromBit + 7) / 8;
        EXPECT_EQ(std::memcmp(s.getData(), original.getData(), static_cast<size_t>(first)), 0);
        EXPECT_NE(
            std::memcmp(s.getData() + first, original.getData() + first, static_cast<size_t>(s.getSize() - first)), 0);
        // Bits above the last written one stay clear.
        EXPECT_EQ(static_cast<unsigned char>(s.getData()[s.getSize() - 1]) >> (bitCount % 8), 0);
        EXPECT_EQ(s.getBytePosition(), bytePos);
        EXPECT_EQ(s.getBitPosition(), bitPos);
        EXPECT_EQ(s.getBitCount(), bitCount);
        s.unscramble(0xC0FFEEu, fromBit);
        // Fatal because the comparison below reads this many bytes from both buffers. Each pass
        // has to end with the original bytes, as the next one scrambles the same stream again.
        ASSERT_EQ(s.getSize(), original.getSize());
        EXPECT_EQ(std::memcmp(s.getData(), original.getData(), static_cast<size_t>(s.getSize())), 0);
    }

    // The same seed gives the same keystream; another seed another one.
    PackedData a = original, b = original, c = original;
    a.scramble(7, 8);
    b.scramble(7, 8);
    c.scramble(8, 8);
    EXPECT_EQ(std::memcmp(a.getData(), b.getData(), static_cast<size_t>(a.getSize())), 0);
    EXPECT_NE(std::memcmp(a.getData(), c.getData(), static_cast<size_t>(a.getSize())), 0);
}

// Builds a random list of fields, writes it in both encodings and reads it back in the same order.
// The stream carries no type information, so the write and read switches must match case by case,
// and a new Op needs an entry in both as well as in the generator.
TEST(PackedData, RandomMixedFieldsRoundTripInBothEncodings)
{
    // The fixed seed makes a failure repeatable, and the trace message then names the round and
    // the operation.
    std::mt19937 rng(1234);
    enum Op { kBool, kChar, kInt, kUInt, kFloat, kDouble, kString, kInts, kStrings, kBools, kArray, kObject, kOpCount };
    // One record serves every operation. Integers, chars, flags and counts share the 64-bit
    // member, which is wide enough for both the signed and the unsigned 32-bit range.
    struct Field {
        Op op;
        int bits = 32;
        int64_t i = 0;
        double d = 0;
        String s;
        Array<int32_t> ints;
        Array<String> strings;
        BitArray bools;
    };
    auto randomString = [&] {
        String t;
        int n = static_cast<int>(rng() % 6);
        // Characters run from 1 to 255. Zero is left out because it would end the string early
        // when read back.
        for (int k = 0; k < n; ++k)
            t.push_back(static_cast<char>(1 + rng() % 255));
        return t;
    };
    auto randomInt = [&] {
        // The ranges favour the edges of the short form: case 0 covers exactly -32768 to 32767,
        // and the default spills over both ends with -35000 to 34999.
        switch (rng() % 4) {
        case 0: return static_cast<int32_t>(rng() % 65536) - 32768;
        case 1: return static_cast<int32_t>(rng());
        case 2: return static_cast<int32_t>(rng() % 3) - 1;
        default: return static_cast<int32_t>(rng() % 70000) - 35000;
        }
    };
    auto randomFloat = [&]() -> float {
        // Mixes whole numbers around the short-form limits, arbitrary bit patterns that include
        // NaN and infinity, fractions in eighths, and negative zero.
        switch (rng() % 4) {
        case 0: return static_cast<float>(static_cast<int>(rng() % 70000) - 35000);
        case 1: return std::bit_cast<float>(static_cast<uint32_t>(rng()));
        case 2: return static_cast<float>(rng() % 1000) / 8.0f;
        default: return -0.0f;
        }
    };

    for (int round = 0; round < 200; ++round) {
        Array<Field> fields;
        int n = 1 + static_cast<int>(rng() % 40);
        for (int k = 0; k < n; ++k) {
            Field f;
            f.op = static_cast<Op>(rng() % kOpCount);
            switch (f.op) {
            case kBool:
            case kObject: f.i = rng() % 2; break;
            case kChar: f.i = static_cast<char>(rng()); break;
            case kInt:
                // Widths run from 1 to 32 independently of the value, so many packed values lose
                // their high bits; the reading side works out what should remain.
                f.bits = 1 + static_cast<int>(rng() % 32);
                f.i = randomInt();
                break;
            case kUInt:
                f.bits = 1 + static_cast<int>(rng() % 32);
                f.i = static_cast<uint32_t>(randomInt());
                break;
            case kFloat: f.d = randomFloat(); break;
            case kDouble: f.d = std::bit_cast<double>((static_cast<uint64_t>(rng()) << 32) | rng()); break;
            case kString: f.s = randomString(); break;
            case kInts:
                // Up to 299 elements, so that array counts fall on both sides of 255, where the
                // count's encoding changes.
                for (int m = static_cast<int>(rng() % 300); m > 0; --m)
                    f.ints.push_back(randomInt());
                break;
            case kStrings:
                for (int m = static_cast<int>(rng() % 5); m > 0; --m)
                    f.strings.push_back(randomString());
                break;
            case kBools:
                for (int m = static_cast<int>(rng() % 20); m > 0; --m)
                    f.bools.push_back(rng() % 2);
                break;
            // Only the count is written, up to 999 with no elements behind it, so the reader's
            // check against the remaining data relies on the 1000 trailing characters.
            case kArray: f.i = static_cast<int32_t>(rng() % 1000); break;
            default: break;
            }
            fields.push_back(f);
        }
        for (bool packed : {true, false}) {
            PackedData s;
            s.packed = packed;
            for (const Field& f : fields) {
                switch (f.op) {
                case kBool: s.writeBool(f.i != 0); break;
                case kChar: s.writeChar(static_cast<char>(f.i)); break;
                case kInt: s.writeInt(static_cast<int32_t>(f.i), f.bits); break;
                case kUInt: s.writeUInt(static_cast<uint32_t>(f.i), f.bits); break;
                case kFloat: s.writeFloat(static_cast<float>(f.d)); break;
                case kDouble: s.writeDouble(f.d); break;
                case kString: s.writeString(f.s); break;
                case kInts: s.writeIntArray(f.ints); break;
                case kStrings: s.writeStringArray(f.strings); break;
                case kBools: s.writeBoolArray(f.bools); break;
                case kArray:
                    s.beginWriteArray(static_cast<int>(f.i));
                    s.endWriteArray();
                    break;
                case kObject:
                    s.beginWriteObject(f.i != 0);
                    s.endWriteObject();
                    break;
                default: break;
                }
            }
            // Enough trailing data that any array count fits.
            for (int k = 0; k < 1000; ++k)
                s.writeChar(0);
            s.rewind();
            for (const Field& f : fields) {
                SCOPED_TRACE(testing::Message()
                             << "round " << round << " op " << f.op << (packed ? " packed" : " bytes"));
                // Gives the value a read should return for the field's width. Bytes and full width
                // keep all 32 bits, and handling 32 first also avoids the undefined shift 1u <<
                // 32. Otherwise the low bits are kept and, for signed fields, the top one is
                // extended: 5 in 3 bits is 101, so it reads as 5 unsigned, while signed it becomes
                // 0xFFFFFFFD, or -3.
                auto truncated = [&](int64_t v, bool sign) -> int64_t {
                    if (!packed || f.bits == 32)
                        return sign ? int64_t{static_cast<int32_t>(v)} : int64_t{static_cast<uint32_t>(v)};
                    uint32_t m = static_cast<uint32_t>(v) & ((1u << f.bits) - 1);
                    if (sign && (m >> (f.bits - 1)) & 1)
                        m |= ~((1u << f.bits) - 1);
                    return sign ? int64_t{static_cast<int32_t>(m)} : int64_t{m};
                };
                switch (f.op) {
                case kBool: EXPECT_EQ(s.readBool(), f.i != 0); break;
                case kChar: EXPECT_EQ(s.readChar(), static_cast<char>(f.i)); break;
                case kInt: EXPECT_EQ(s.readInt(f.bits), truncated(f.i, true)); break;
                case kUInt: EXPECT_EQ(s.readUInt(f.bits), truncated(f.i, false)); break;
                case kFloat: {
                    // Narrowed from the same stored double as the written value, so both sides
                    // went through the same conversions.
                    float want = static_cast<float>(f.d);
                    float got = s.readFloat();
                    // The packed short form drops the sign of -0.0, so zeros are compared by value
                    // there. The byte encoding keeps the sign and gets the strict bit comparison.
                    if (packed && want == 0.0f)
                        EXPECT_EQ(got, 0.0f);
                    else
                        EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(want));
                    break;
                }
                case kDouble: EXPECT_EQ(std::bit_cast<uint64_t>(s.readDouble()), std::bit_cast<uint64_t>(f.d)); break;
                case kString: EXPECT_EQ(s.readString(), f.s); break;
                case kInts: {
                    Array<int32_t> a;
                    s.readIntArray(a);
                    EXPECT_EQ(a, f.ints);
                    break;
                }
                case kStrings: {
                    Array<String> a;
                    s.readStringArray(a);
                    EXPECT_EQ(a, f.strings);
                    break;
                }
                case kBools: {
                    BitArray a;
                    s.readBoolArray(a, true);
                    EXPECT_EQ(a, f.bools);
                    break;
                }
                case kArray:
                    EXPECT_EQ(s.beginReadArray(), f.i);
                    s.endReadArray();
                    break;
                case kObject:
                    EXPECT_EQ(s.beginReadObject(), f.i != 0);
                    s.endReadObject();
                    break;
                default: break;
                }
            }
            EXPECT_FALSE(s.isBad());
        }
    }
}

// Arguments are value, width, shift and word. 5 fills bits 0-2, and -1 cut to four bits gives 0x78
// at bits 3-6, together 0x7D; 0x1FF cut to eight bits gives 0xFF at the top.
TEST(PackedData, BitFields)
{
    int word = 0;
    packBitField(5, 3, 0, word);
    packBitField(-1, 4, 3, word);
    packBitField(0x1FF, 8, 24, word); // only 8 bits kept
    EXPECT_EQ(static_cast<uint32_t>(word), 0xFF00007Du);
    int v = 0;
    unpackBitField(word, 3, 0, v);
    EXPECT_EQ(v, 5);
    unpackBitField(word, 4, 3, v);
    // Fields come back unsigned: the -1 packed into four bits reads as 15, so a caller that needs
    // the sign must extend it.
    EXPECT_EQ(v, 15);
    unpackBitField(word, 8, 24, v);
    EXPECT_EQ(v, 255);
    // Full width is an edge case of its own, because a mask made with 1 << 32 would be undefined.
    unpackBitField(word, 32, 0, v);
    EXPECT_EQ(v, word);
}

TEST(PackedData, ClearKeepsSequenceNumbersAndCopiesCarryTheBytes)
{
    PackedData s = packedStream();
    s.setSequence(12);
    s.setAcknowledged(10);
    s.writeInt(77, 32);
    PackedData copy(s);
    // The source was just written, so its copy has to be rewound before the packed value can be
    // read.
    copy.rewind();
    EXPECT_EQ(copy.readInt(32), 77);
    EXPECT_TRUE(copy.packed);
    s.clear();
    EXPECT_EQ(s.getSize(), 0);
    EXPECT_EQ(s.getBitCount(), 0);
    // Clearing also returns the stream to the byte encoding, so code that reuses a packed stream
    // must set the flag again before writing.
    EXPECT_FALSE(s.packed);
    EXPECT_EQ(s.getSequence(), 12);
    EXPECT_EQ(s.getAcknowledged(), 10);

    // A new record starts with -1 as its message number, which keeps it distinct from a message
    // numbered 0.
    SavedPackedData saved;
    EXPECT_EQ(saved.messageNumber, -1);
    EXPECT_FALSE(saved.complete);
}
