// What a peer's damaged or unusable datagrams cost: a count per cause and at
// most one log line per cause and second, so no peer can fill the log.
#pragma once

#include <chrono>
#include <cstdint>

#include "net/NetworkSystem.h"

enum class NetDrop : uint8_t {
    Header,          // too short for its header, or a header field out of range
    Acknowledgement, // acknowledges a message this side has not sent yet
    SequenceJump,    // more than the window ahead of the last message taken
    MissingBase,     // its deltas stand on a state this side no longer holds (expected under loss: not logged)
    Commands,        // its command list does not read or exceeds the caps
    Body,            // the rest does not read whole or holds a value out of range
    Piece,           // a piece whose header does not match its bytes
    Type,            // a type that may not arrive this way (a piece inside a piece)
};

constexpr int kNetDropCauseCount = 8;

class NetDropLog {
public:
    NetDropLog() = default;

    void setPeer(const NetAddress& peer) { peer_ = peer; }
    const NetAddress& getPeer() const { return peer_; }

    // Counts one drop; logs it unless this cause was logged for this peer within the last second.
    void note(NetDrop cause);

    int getCount(NetDrop cause) const { return counts_[index(cause)]; }
    int getTotal() const;
    static const char* describe(NetDrop cause);

private:
    using Clock = std::chrono::steady_clock;
    static int index(NetDrop cause) { return static_cast<int>(cause); }

    NetAddress peer_;
    int counts_[kNetDropCauseCount] = {};
    int heldBack_[kNetDropCauseCount] = {};
    bool logged_[kNetDropCauseCount] = {};
    Clock::time_point lastLogged_[kNetDropCauseCount] = {};
};
