#include <gtest/gtest.h>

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

// Feeds the pieces as the dispatcher would (type read first); the message
// taken out, if any, in completed.
bool feed(FragmentBuffer& buffer, const std::vector<Step>& steps, PackedData& completed)
{
    bool done = false;
    for (const Step& s : steps) {
        PackedData p = piece(s.id, s.offset, s.length, s.lengthField);
        p.rewind();
        p.readUInt(8);
        buffer.addFragment(p);
        PackedData out;
        if (buffer.takeMessage(out)) {
            completed = std::move(out);
            done = true;
        }
    }
    return done;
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

TEST(FragmentBufferTest, PiecesInOtherOrders)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int completesWith; // size of the message that completes, -1 for none
        int broken;        // pieces that broke off a partial message
    };
    const Case cases[] = {
        {"a repeated middle piece is ignored",
         {{9, 0, 1300, -1}, {9, 1300, 1300, -1}, {9, 1300, 1300, -1}, {9, 2600, 5, -1}},
         2605,
         0},
        {"a repeated first piece is ignored too",
         {{9, 0, 1300, -1}, {9, 1300, 1300, -1}, {9, 0, 1300, -1}, {9, 2600, 5, -1}},
         2605,
         0},
        {"a first piece of another message starts over",
         {{9, 0, 1300, -1}, {10, 0, 1300, -1}, {10, 1300, 7, -1}},
         1307,
         0},
        {"a piece of another id breaks the partial message",
         {{9, 0, 1300, -1}, {11, 1300, 1300, -1}, {9, 1300, 7, -1}},
         -1,
         1},
        {"a gap breaks it", {{9, 0, 1300, -1}, {9, 2600, 7, -1}, {9, 1300, 1300, -1}}, -1, 1},
        {"a later piece alone starts nothing", {{9, 1300, 5, -1}}, -1, 0},
    };
    for (const Case& c : cases) {
        FragmentBuffer buffer;
        PackedData out;
        bool done = feed(buffer, c.steps, out);
        EXPECT_EQ(done, c.completesWith >= 0) << c.name;
        if (done) {
            EXPECT_TRUE(holds(out, c.completesWith)) << c.name;
        }
        EXPECT_EQ(buffer.getBrokenCount(), c.broken) << c.name;
        EXPECT_EQ(buffer.getDropLog().getTotal(), 0) << c.name;
    }
}

TEST(FragmentBufferTest, DamagedPiecesAreDroppedAndCountedWithTheBufferUnchanged)
{
    ReportCapture report;
    struct Case {
        const char* name;
        Step bad;
    };
    const Case cases[] = {
        {"length field above its bytes", {9, 1300, 20, 21}},
        {"length field below its bytes", {9, 1300, 20, 19}},
        {"length above 1300", {9, 1300, 1301, -1}},
        {"beyond 65535 bytes", {9, 65000, 600, -1}},
    };
    for (const Case& c : cases) {
        FragmentBuffer buffer;
        PackedData out;
        // The damaged piece between two good ones: the message still completes.
        std::vector<Step> steps{{9, 0, 1300, -1}, c.bad, {9, 1300, 20, -1}};
        EXPECT_TRUE(feed(buffer, steps, out)) << c.name;
        EXPECT_TRUE(holds(out, 1320)) << c.name;
        EXPECT_EQ(buffer.getDropLog().getCount(NetDrop::Piece), 1) << c.name;
    }
    // A piece too short for its own header.
    FragmentBuffer buffer;
    PackedData shortPiece;
    shortPiece.packed = true;
    shortPiece.writeUInt(16, 8);
    shortPiece.writeUInt(9, 16);
    shortPiece.rewind();
    shortPiece.readUInt(8);
    buffer.addFragment(shortPiece);
    EXPECT_EQ(buffer.getDropLog().getCount(NetDrop::Piece), 1);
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
