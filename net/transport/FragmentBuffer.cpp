#include "net/transport/FragmentBuffer.h"

#include "net/transport/NetTypes.h"

FragmentBuffer::FragmentBuffer()
{
    setQuiet(true);
    reset();
}

void FragmentBuffer::reset()
{
    clear();
    packed = true;
    messageNumber = -1;
    expectedOffset = 0;
    complete = false;
}

int FragmentBuffer::addFragment(PackedData& piece)
{
    piece.setQuiet(true);
    // Unsigned: offsets above 32767 carry the same bits.
    int id = static_cast<int>(piece.readUInt(16));
    int offset = static_cast<int>(piece.readUInt(16));
    int length = static_cast<int>(piece.readUInt(16));
    int bytes = piece.getSize() - kPieceHeaderBytes;
    if (piece.isBad() || length != bytes || length > kMaxPieceBytes || offset + length > kMaxMessageBytes) {
        dropLog_.note(NetDrop::Piece);
        return expectedOffset;
    }
    // A duplicate of a piece already taken, the first one included.
    if (id == messageNumber && offset < expectedOffset)
        return expectedOffset;
    if (offset == 0) {
        reset();
    } else if (id != messageNumber || offset != expectedOffset || complete) {
        if (messageNumber != -1 || expectedOffset != 0)
            ++broken_;
        reset();
        return expectedOffset;
    }
    if (length > 0)
        append(piece, kPieceHeaderBytes, -1);
    messageNumber = id;
    expectedOffset = offset + length;
    if (length < kMaxPieceBytes)
        complete = true;
    return expectedOffset;
}

bool FragmentBuffer::takeMessage(PackedData& out)
{
    if (!complete)
        return false;
    out = std::move(static_cast<PackedData&>(*this));
    reset();
    out.packed = true;
    out.rewind();
    if (out.getSize() == 0 ||
        static_cast<unsigned char>(out.getData()[0]) == static_cast<int>(NetMessageType::Fragment)) {
        out.clear();
        dropLog_.note(NetDrop::Type);
        return false;
    }
    return true;
}
