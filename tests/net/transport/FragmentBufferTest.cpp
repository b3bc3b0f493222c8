#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "net/transport/FragmentBuffer.h"
#include "net/transport/NetTypes.h"
#include "tests/support/ReportCapture.h"

namespace {

// The bytes of a message: byte i is (i * 7 + 3) with the type 3 in front.
Array<char> messageBytes(int size)
{
    Array<char> bytes(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>(i * 7 + 3);
    if (size > 0)
        bytes[0] = 3;
    return bytes;
}

// One piece as the sender writes it; lengthField -1 means the true length.
PackedData piece(int id, int offset, int length, int lengthField = -1, int firstByte = -1)
{
    Array<char> all = messageBytes(offset + length);
    PackedData p;
    p.packed = true;
    p.writeUInt(static_cast<uint32_t>(NetMessageType::Fragment), 8);
    p.writeUInt(static_cast<uint32_t>(id), 16);
    p.writeUInt(static_cast<uint32_t>(offset), 16);
    p.writeUInt(static_cast<uint32_t>(lengthField < 0 ? length : lengthField), 16);
    if (length > 0) {
        if (firstByte >= 0 && offset == 0)
            all[0] = static_cast<char>(firstByte);
        p.writeBytes(all.data() + offset, length);
    }
    return p;
}

struct Step {
    int id, offset, length, lengthField;
};

// The pieces a sender makes of a message of this size (an empty one after a whole number of pieces).
std::vector<Step> piecesOf(int size, int id = 9)
{
    std::vector<Step> steps;
    for (int offset = 0; offset <= size; offset += kMaxPieceBytes) {
        int length = std::min(size - offset, kMaxPieceBytes);
        if (length == 0 && size % kMaxPieceBytes != 0)
            break;
        steps.push_back({id, offset, length, -1});
    }
    return steps;
}

// Feeds the pieces as the dispatcher would (type read first); the messages
// taken out, in order, in completed.
bool feed(FragmentBuffer& buffer, const std::vector<Step>& steps, std::vector<PackedData>& completed)
{
    for (const Step& s : steps) {
        PackedData p = piece(s.id, s.offset, s.length, s.lengthField);
        p.rewind();
        p.readUInt(8);
        buffer.addFragment(p);
        PackedData out;
        if (buffer.takeMessage(out))
            completed.push_back(std::move(out));
    }
    return !completed.empty();
}

bool feed(FragmentBuffer& buffer, const std::vector<Step>& steps, PackedData& completed)
{
    std::vector<PackedData> all;
    if (!feed(buffer, steps, all))
        return false;
    completed = std::move(all.back());
    return true;
}

bool holds(const PackedData& m, int size)
{
    Array<char> expected = messageBytes(size);
    return m.getSize() == size && std::equal(expected.begin(), expected.end(), m.getData());
}

} // namespace

TEST(FragmentBufferTest, ReassemblesWhatTheSenderCuts)
{
    // Above 32767 the offsets would read back negative if they were signed.
    for (int size : {1, 1299, 1300, 1301, 2600, 2601, 3900, 33800, 40000, 65000, 65535}) {
        FragmentBuffer buffer;
        PackedData out;
        ASSERT_TRUE(feed(buffer, piecesOf(size), out)) << size;
        EXPECT_TRUE(holds(out, size)) << size;
        EXPECT_TRUE(out.packed);
        EXPECT_EQ(out.getBytePosition(), 0);
        // Moved out: the buffer is empty again before anyone handles the message.
        EXPECT_EQ(buffer.getSize(), 0);
        EXPECT_EQ(buffer.messageNumber, -1);
        EXPECT_FALSE(buffer.isComplete());
    }
}

TEST(FragmentBufferTest, PiecesInAnyOrder)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<int> completes; // sizes of the messages that complete, in order
        int broken;                 // messages given up unfinished
        int inMaking;               // messages still being put together at the end
    };
    const Case cases[] = {
        {"a repeated middle piece is ignored",
         {{9, 0, 1300, -1}, {9, 1300, 1300, -1}, {9, 1300, 1300, -1}, {9, 2600, 5, -1}},
         {2605},
         0,
         0},
        {"a repeated first piece is ignored too",
         {{9, 0, 1300, -1}, {9, 1300, 1300, -1}, {9, 0, 1300, -1}, {9, 2600, 5, -1}},
         {2605},
         0,
         0},
        {"the pieces the other way round", {{9, 2600, 5, -1}, {9, 1300, 1300, -1}, {9, 0, 1300, -1}}, {2605}, 0, 0},
        {"a gap filled later", {{9, 0, 1300, -1}, {9, 2600, 7, -1}, {9, 1300, 1300, -1}}, {2607}, 0, 0},
        {"the empty last piece of a whole number of pieces first",
         {{9, 2600, 0, -1}, {9, 0, 1300, -1}, {9, 1300, 1300, -1}},
         {2600},
         0,
         0},
        {"two messages that overtake each other both complete",
         {{9, 0, 1300, -1}, {10, 0, 1300, -1}, {10, 1300, 7, -1}, {9, 1300, 5, -1}},
         {1307},
         1,
         0},
        {"two messages interleaved, each in its turn",
         {{9, 0, 1300, -1}, {10, 0, 1300, -1}, {9, 1300, 5, -1}, {10, 1300, 7, -1}},
         {1305, 1307},
         0,
         0},
        {"a later message completing gives up the earlier one, whose late pieces start nothing",
         {{9, 0, 1300, -1}, {10, 1300, 7, -1}, {10, 0, 1300, -1}, {9, 1300, 1300, -1}, {9, 2600, 5, -1}},
         {1307},
         1,
         0},
        {"an earlier message completing keeps the later one",
         {{10, 0, 1300, -1}, {9, 0, 1300, -1}, {9, 1300, 5, -1}, {10, 1300, 7, -1}},
         {1305, 1307},
         0,
         0},
        {"ids that wrap: 65535 comes before 0",
         {{65535, 0, 1300, -1}, {0, 0, 1300, -1}, {0, 1300, 7, -1}, {65535, 1300, 5, -1}},
         {1307},
         1,
         0},
        {"a late copy of a completed message's piece starts nothing",
         {{9, 0, 1300, -1}, {9, 1300, 5, -1}, {9, 0, 1300, -1}},
         {1305},
         0,
         0},
        {"a fifth message gives up the one begun first",
         {{1, 0, 1300, -1},
          {2, 0, 1300, -1},
          {3, 0, 1300, -1},
          {4, 0, 1300, -1},
          {5, 0, 1300, -1},
          {1, 1300, 5, -1},
          {2, 1300, 6, -1}},
         {1306},
         1,
         3},
        {"a later piece alone completes nothing", {{9, 1300, 5, -1}}, {}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FragmentBuffer buffer;
        std::vector<PackedData> out;
        feed(buffer, c.steps, out);
        ASSERT_EQ(out.size(), c.completes.size());
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_TRUE(holds(out[i], c.completes[i])) << i;
        EXPECT_EQ(buffer.getBrokenCount(), c.broken);
        EXPECT_EQ(buffer.getMessagesInMaking(), c.inMaking);
        EXPECT_EQ(buffer.getDropLog().getTotal(), 0);
    }
}

// A sender's messages cut into pieces that arrive shuffled within a few
// places, a third of them twice and a tenth not at all: every message that
// comes out is one the sender cut, byte for byte, and most of those whose
// pieces all arrive come out.
TEST(FragmentBufferTest, ShuffledLostAndRepeatedPiecesGiveOnlyWholeMessages)
{
    std::mt19937 rng(11);
    std::vector<Step> stream;
    int arriving = 0;
    for (int m = 0; m < 400; ++m) {
        const int size = 1301 + static_cast<int>(rng() % 9000);
        const int id = (65500 + m) & 0xFFFF;
        bool all = true;
        for (const Step& s : piecesOf(size, id)) {
            if (rng() % 10 == 0) {
                all = false;
                continue;
            }
            stream.push_back(s);
            if (rng() % 3 == 0)
                stream.push_back(s);
        }
        arriving += all ? 1 : 0;
    }
    for (size_t i = 0; i + 1 < stream.size(); ++i)
        std::swap(stream[i], stream[i + rng() % std::min<size_t>(6, stream.size() - i)]);
    FragmentBuffer buffer;
    int whole = 0;
    for (const Step& s : stream) {
        PackedData p = piece(s.id, s.offset, s.length, s.lengthField);
        p.rewind();
        p.readUInt(8);
        buffer.addFragment(p);
        ASSERT_LE(buffer.getMessagesInMaking(), FragmentBuffer::kMaxMessages);
        ASSERT_LE(buffer.getHeldBytes(), FragmentBuffer::kMaxHeldBytes);
        PackedData out;
        if (!buffer.takeMessage(out))
            continue;
        ++whole;
        EXPECT_TRUE(holds(out, out.getSize())) << out.getSize();
    }
    // Only those overtaken by a later message that completed first are given up.
    EXPECT_GT(whole, arriving * 3 / 4) << arriving;
    EXPECT_EQ(buffer.getDropLog().getTotal(), 0);
}

TEST(FragmentBufferTest, WhatIsHeldStaysWithinItsBounds)
{
    FragmentBuffer buffer;
    // Three messages of 49 full pieces each outgrow the bytes held: the first goes.
    for (int id : {1, 2, 3}) {
        for (int i = 0; i < 49; ++i) {
            PackedData p = piece(id, i * kMaxPieceBytes, kMaxPieceBytes);
            p.rewind();
            p.readUInt(8);
            buffer.addFragment(p);
            ASSERT_LE(buffer.getHeldBytes(), FragmentBuffer::kMaxHeldBytes);
        }
    }
    EXPECT_EQ(buffer.getMessagesInMaking(), 2);
    EXPECT_EQ(buffer.getBrokenCount(), 1);
    // The largest message still completes, the others given up for its room.
    std::vector<Step> largest = piecesOf(kMaxMessageBytes, 4);
    std::vector<PackedData> out;
    ASSERT_TRUE(feed(buffer, largest, out));
    EXPECT_TRUE(holds(out.back(), kMaxMessageBytes));
    EXPECT_EQ(buffer.getMessagesInMaking(), 0);
    EXPECT_EQ(buffer.getHeldBytes(), 0);
    EXPECT_EQ(buffer.getBrokenCount(), 3);
    // A reset lets a sender that starts over use the ids again.
    buffer.reset();
    ASSERT_TRUE(feed(buffer, piecesOf(2000, 4), out));
    EXPECT_TRUE(holds(out.back(), 2000));
}

TEST(FragmentBufferTest, DamagedPiecesAreDroppedAndCountedWithTheBufferUnchanged)
{
    ReportCapture report;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int completes; // size of the message that completes, -1 for none
    };
    // Each damaged piece among good ones: the message still completes unless the damage hides its end.
    const Case cases[] = {
        {"length field above its bytes", {{9, 0, 1300, -1}, {9, 1300, 20, 21}, {9, 1300, 20, -1}}, 1320},
        {"length field below its bytes", {{9, 0, 1300, -1}, {9, 1300, 20, 19}, {9, 1300, 20, -1}}, 1320},
        {"length above 1300", {{9, 0, 1300, -1}, {9, 1300, 1301, -1}, {9, 1300, 20, -1}}, 1320},
        {"beyond 65535 bytes", {{9, 0, 1300, -1}, {9, 65000, 600, -1}, {9, 1300, 20, -1}}, 1320},
        {"an offset inside a piece", {{9, 0, 1300, -1}, {9, 650, 20, -1}, {9, 1300, 20, -1}}, 1320},
        {"beyond the count the last piece gave", {{9, 1300, 20, -1}, {9, 2600, 1300, -1}, {9, 0, 1300, -1}}, 1320},
        {"a second last piece elsewhere", {{9, 1300, 20, -1}, {9, 2600, 5, -1}, {9, 0, 1300, -1}}, 1320},
        {"a second last piece before it", {{9, 1300, 20, -1}, {9, 0, 5, -1}, {9, 0, 1300, -1}}, 1320},
        {"a last piece before one held", {{9, 0, 1300, -1}, {9, 2600, 1300, -1}, {9, 1300, 20, -1}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FragmentBuffer buffer;
        PackedData out;
        const bool done = feed(buffer, c.steps, out);
        EXPECT_EQ(done, c.completes >= 0);
        if (done) {
            EXPECT_TRUE(holds(out, c.completes));
        }
        EXPECT_EQ(buffer.getDropLog().getCount(NetDrop::Piece), 1);
    }
    // A piece too short for its own header.
    FragmentBuffer buffer;
    PackedData shortPiece;
    shortPiece.packed = true;
    shortPiece.writeUInt(16, 8);
    shortPiece.writeUInt(9, 16);
    shortPiece.rewind();
    shortPiece.readUInt(8);
    EXPECT_EQ(buffer.addFragment(shortPiece), 0);
    EXPECT_EQ(buffer.getDropLog().getCount(NetDrop::Piece), 1);
    EXPECT_EQ(buffer.getMessagesInMaking(), 0);
    // Each buffer logged its first drop once, without the stream's own warning.
    for (const String& line : report.at(kPrintWarning))
        EXPECT_EQ(line.find("Damaged packed data"), String::npos) << line;
}

TEST(FragmentBufferTest, AMessageThatIsItselfAPieceIsDropped)
{
    ReportCapture report;
    FragmentBuffer buffer;
    PackedData p = piece(4, 0, 30, -1, static_cast<int>(NetMessageType::Fragment));
    p.rewind();
    p.readUInt(8);
    buffer.addFragment(p);
    ASSERT_TRUE(buffer.isComplete());
    PackedData out;
    EXPECT_FALSE(buffer.takeMessage(out));
    EXPECT_EQ(out.getSize(), 0);
    EXPECT_EQ(buffer.getDropLog().getCount(NetDrop::Type), 1);
    EXPECT_EQ(buffer.getSize(), 0);
    EXPECT_EQ(report.at(kPrintWarning).size(), 1u);
}
