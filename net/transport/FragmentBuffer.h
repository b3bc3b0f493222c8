// One receiver's reassembly of the messages that come in pieces of at most
// 1300 bytes: piece header type 16, then message id, offset and length as
// unsigned 16-bit fields, then the piece's bytes. Pieces go into a buffer of
// their own message in whatever order they arrive, so one piece overtaken by
// the next message's does not cost a whole state. A piece's offset names its
// place (every piece but the last holds 1300 bytes) and the last, shorter one
// gives the message's count of pieces. A message completes once it holds every
// piece up to that count; the messages older than it are given up then, and
// late pieces of a message completed or given up lately are ignored.
//
// One buffer per sender, bounded: at most kMaxMessages messages in the making
// and kMaxHeldBytes of their pieces, the oldest message given up for a new one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/core/Containers.h"
#include "engine/data/PackedData.h"
#include "net/transport/NetDropLog.h"
#include "net/transport/NetTypes.h"

class FragmentBuffer : public SavedPackedData {
public:
    // The pieces of these many messages may overtake each other.
    static constexpr int kMaxMessages = 4;
    static constexpr int kMaxHeldBytes = 2 * kMaxMessageBytes;
    static constexpr int kMaxPieces = kMaxMessageBytes / kMaxPieceBytes + 1;
    // Messages completed or given up lately, whose late pieces are ignored.
    static constexpr int kRecentMessages = 8;

    FragmentBuffer();

    // Adds a piece whose type the dispatcher has read; returns how many bytes
    // of its message the buffer holds now (the whole message once it
    // completes, 0 when none of it). A piece that does not match its own
    // bytes or its message is dropped and counted, the buffer unchanged; a
    // piece held already, or one of a message completed lately, is ignored.
    int addFragment(PackedData& piece);
    // Everything: the messages in the making and the completed one.
    void reset();
    bool isComplete() const { return complete; }

    // Moves a completed message out, rewound, and empties the buffer of it
    // first, so the handler it goes to may delete the buffer's owner. A
    // message that is itself a piece is dropped.
    bool takeMessage(PackedData& out);

    NetDropLog& getDropLog() { return dropLog_; }
    // Messages given up unfinished: a later one completed, or room was needed.
    int getBrokenCount() const { return broken_; }
    int getMessagesInMaking() const { return partials_.count(); }
    int getHeldBytes() const { return heldBytes_; }

private:
    struct Partial {
        int id = 0;
        // Known once the last piece came; -1 until then.
        int pieceCount = -1;
        uint64_t held = 0;
        int bytes = 0;
        // When its first piece came, in pieces taken: the oldest is given up first.
        uint64_t started = 0;
        std::array<Array<char>, kMaxPieces> pieces;
    };
    // Whether id a was sent after id b (16-bit ids that wrap).
    static bool isLater(int a, int b) { return static_cast<int16_t>(static_cast<uint16_t>(a - b)) > 0; }
    bool isRecent(int id) const;
    void remember(int id);
    int findPartial(int id) const;
    // The message in the making that began first, but the one of that id; -1 when none.
    int oldestOtherThan(int id) const;
    void giveUp(int index);
    // The message out of its pieces into the stream; the older ones are given up.
    void finish(int index);
    // The completed message, taken or not, leaves the stream.
    void clearCompleted();

    Array<std::unique_ptr<Partial>> partials_;
    int heldBytes_ = 0;
    uint64_t taken_ = 0;
    std::array<int, kRecentMessages> recent_{};
    int recentCount_ = 0;
    int recentNext_ = 0;
    NetDropLog dropLog_;
    int broken_ = 0;
};
