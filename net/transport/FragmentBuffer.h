// One receiver's reassembly of a message that came in pieces of at most 1300
// bytes: piece header type 16, then message id, offset and length as unsigned
// 16-bit fields, then the piece's bytes. One buffer per sender, so nothing
// grows per peer beyond one message of at most 65535 bytes.
#pragma once

#include "engine/data/PackedData.h"
#include "net/transport/NetDropLog.h"

class FragmentBuffer : public SavedPackedData {
public:
    FragmentBuffer();

    // Adds a piece whose type the dispatcher has read; returns the new expected offset.
    // A piece that does not match its own bytes is dropped and counted, the buffer unchanged;
    // a repeated piece of the message being built is ignored.
    int addFragment(PackedData& piece);
    void reset();
    bool isComplete() const { return complete; }

    // Moves a completed message out, rewound, and empties the buffer first, so
    // the handler it goes to may delete the buffer's owner. A message that is
    // itself a piece is dropped.
    bool takeMessage(PackedData& out);

    NetDropLog& getDropLog() { return dropLog_; }
    // Pieces that did not continue the message being built (lost or reordered neighbours).
    int getBrokenCount() const { return broken_; }

private:
    NetDropLog dropLog_;
    int broken_ = 0;
};
