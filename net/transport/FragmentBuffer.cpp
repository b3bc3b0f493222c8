#include "net/transport/FragmentBuffer.h"

#include <algorithm>

FragmentBuffer::FragmentBuffer()
{
    setQuiet(true);
    reset();
}

void FragmentBuffer::reset()
{
    clearCompleted();
    partials_.clear();
    heldBytes_ = 0;
    recentCount_ = 0;
    recentNext_ = 0;
}

void FragmentBuffer::clearCompleted()
{
    clear();
    packed = true;
    messageNumber = -1;
    expectedOffset = 0;
    complete = false;
}

bool FragmentBuffer::isRecent(int id) const
{
    for (int i = 0; i < recentCount_; ++i)
        if (recent_[static_cast<size_t>(i)] == id)
            return true;
    return false;
}

int FragmentBuffer::findPartial(int id) const
{
    for (int i = 0; i < partials_.count(); ++i)
        if (partials_[static_cast<size_t>(i)]->id == id)
            return i;
    return -1;
}

void FragmentBuffer::remember(int id)
{
    recent_[static_cast<size_t>(recentNext_)] = id;
    recentNext_ = (recentNext_ + 1) % kRecentMessages;
    recentCount_ = std::min(recentCount_ + 1, kRecentMessages);
}

void FragmentBuffer::giveUp(int index)
{
    const Partial& p = *partials_[static_cast<size_t>(index)];
    heldBytes_ -= p.bytes;
    // Its late pieces would only start it again.
    remember(p.id);
    partials_.erase(partials_.begin() + index);
    ++broken_;
}

int FragmentBuffer::oldestOtherThan(int id) const
{
    int oldest = -1;
    for (int i = 0; i < partials_.count(); ++i) {
        const Partial& p = *partials_[static_cast<size_t>(i)];
        if (p.id != id && (oldest < 0 || p.started < partials_[static_cast<size_t>(oldest)]->started))
            oldest = i;
    }
    return oldest;
}

int FragmentBuffer::addFragment(PackedData& piece)
{
    piece.setQuiet(true);
    // Unsigned: offsets above 32767 carry the same bits.
    const int id = static_cast<int>(piece.readUInt(16));
    const int offset = static_cast<int>(piece.readUInt(16));
    const int length = static_cast<int>(piece.readUInt(16));
    const int bytes = piece.getSize() - kPieceHeaderBytes;
    // Every piece but the last is full, so the offset names the piece.
    if (piece.isBad() || length != bytes || length > kMaxPieceBytes || offset + length > kMaxMessageBytes ||
        offset % kMaxPieceBytes != 0) {
        dropLog_.note(NetDrop::Piece);
        return 0;
    }
    // A message completed and not taken is given up for what comes now.
    if (complete)
        clearCompleted();
    if (isRecent(id))
        return 0;
    const int place = offset / kMaxPieceBytes;
    const bool last = length < kMaxPieceBytes;
    int index = findPartial(id);
    if (index >= 0) {
        const Partial& p = *partials_[static_cast<size_t>(index)];
        if (p.held & (uint64_t{1} << place))
            return p.bytes;
        // The count the last piece gave holds: nothing beyond it, no second last piece elsewhere.
        const bool beyond = p.pieceCount >= 0 && place >= p.pieceCount;
        const bool otherLast = last && p.pieceCount >= 0 && place != p.pieceCount - 1;
        const bool belowHeld = last && (p.held >> place) > 1;
        if (beyond || otherLast || belowHeld) {
            dropLog_.note(NetDrop::Piece);
            return p.bytes;
        }
    }
    // Room for the piece, and for its message when it is a new one.
    while (heldBytes_ + length > kMaxHeldBytes || (index < 0 && partials_.count() >= kMaxMessages)) {
        const int oldest = oldestOtherThan(id);
        if (oldest < 0)
            break;
        giveUp(oldest);
        index = findPartial(id);
    }
    if (index < 0) {
        auto fresh = std::make_unique<Partial>();
        fresh->id = id;
        fresh->started = taken_;
        partials_.push_back(std::move(fresh));
        index = partials_.count() - 1;
    }
    ++taken_;
    Partial& p = *partials_[static_cast<size_t>(index)];
    p.pieces[static_cast<size_t>(place)].assign(piece.getData() + kPieceHeaderBytes,
                                                piece.getData() + kPieceHeaderBytes + length);
    p.held |= uint64_t{1} << place;
    p.bytes += length;
    heldBytes_ += length;
    if (last)
        p.pieceCount = place + 1;
    // Complete once the count is known and every piece up to it is held (at most 51 pieces).
    if (p.pieceCount < 0 || p.held != (uint64_t{1} << p.pieceCount) - 1)
        return p.bytes;
    finish(index);
    return getSize();
}

void FragmentBuffer::finish(int index)
{
    Partial& p = *partials_[static_cast<size_t>(index)];
    const int id = p.id;
    clearCompleted();
    for (int i = 0; i < p.pieceCount; ++i) {
        const Array<char>& bytes = p.pieces[static_cast<size_t>(i)];
        writeBytes(bytes.data(), bytes.count());
    }
    heldBytes_ -= p.bytes;
    partials_.erase(partials_.begin() + index);
    messageNumber = id;
    expectedOffset = getSize();
    complete = true;
    remember(id);
    // What was sent before it is no use any more.
    for (int i = partials_.count() - 1; i >= 0; --i)
        if (isLater(id, partials_[static_cast<size_t>(i)]->id))
            giveUp(i);
}

bool FragmentBuffer::takeMessage(PackedData& out)
{
    if (!complete)
        return false;
    out = std::move(static_cast<PackedData&>(*this));
    clearCompleted();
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
