// A sequence of pieces from one sender into one reassembly buffer: whatever
// comes, the buffer keeps within its counts of messages and bytes, holds at
// most one whole message of 65535 bytes and hands out only non-empty messages
// that are not pieces themselves.
#include "fuzz/net/FuzzInput.h"
#include "net/transport/FragmentBuffer.h"
#include "net/transport/NetTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startNetFuzzing(false);
    FragmentBuffer buffer;
    forEachDatagram(data, size, [&](PackedData& piece) {
        piece.packed = true;
        piece.rewind();
        piece.readUInt(8);
        int expected = buffer.addFragment(piece);
        fuzzCheck(expected >= 0 && expected <= kMaxMessageBytes);
        fuzzCheck(buffer.getSize() <= kMaxMessageBytes);
        fuzzCheck(buffer.getMessagesInMaking() <= FragmentBuffer::kMaxMessages);
        fuzzCheck(buffer.getHeldBytes() >= 0 && buffer.getHeldBytes() <= FragmentBuffer::kMaxHeldBytes);
        PackedData whole;
        if (buffer.takeMessage(whole)) {
            fuzzCheck(whole.getSize() > 0 && whole.getSize() <= kMaxMessageBytes);
            fuzzCheck(static_cast<unsigned char>(whole.getData()[0]) != static_cast<int>(NetMessageType::Fragment));
            fuzzCheck(buffer.getSize() == 0 && !buffer.isComplete());
        }
    });
    return 0;
}
