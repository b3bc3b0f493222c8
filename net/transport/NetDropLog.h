// What a peer's damaged or unusable datagrams and command lines cost: a count
// per cause and at most one log line per cause and second, with the number
// held back since, so no peer can fill the log.
#pragma once

#include <chrono>
#include <cstdint>

#include "engine/core/String.h"
#include "net/transport/NetworkSystem.h"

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

// A command line of the peer that ran nothing here.
enum class PeerCommand : uint8_t {
    Unknown, // no command of that name
    Refused, // a command this peer may not run here
    Value,   // a command that refused the peer's value (a handle's index or name)
};

constexpr int kPeerCommandCauseCount = 3;

class NetDropLog {
public:
    NetDropLog() = default;

    void setPeer(const NetAddress& peer) { peer_ = peer; }
    const NetAddress& getPeer() const { return peer_; }

    // Counts one drop; logs it unless this cause was logged for this peer within the last second.
    void note(NetDrop cause);
    // Counts one line; writes the report (a whole log line, at the print level) under the same limit.
    void noteCommand(PeerCommand cause, const String& text, int level = 0);

    int getCount(NetDrop cause) const { return counts_[index(cause)]; }
    int getTotal() const;
    int getCommandCount(PeerCommand cause) const { return commandCounts_[static_cast<int>(cause)]; }
    int getCommandTotal() const;
    static const char* describe(NetDrop cause);

private:
    using Clock = std::chrono::steady_clock;
    static int index(NetDrop cause) { return static_cast<int>(cause); }

    // One cause's line: at most one a second.
    struct Limit {
        bool logged = false;
        Clock::time_point last;
        int heldBack = 0;
        // True when a line may go now; heldBack then holds how many were held since the last.
        bool allow(int& held);
    };

    String peerText() const;

    NetAddress peer_;
    int counts_[kNetDropCauseCount] = {};
    Limit limits_[kNetDropCauseCount];
    int commandCounts_[kPeerCommandCauseCount] = {};
    Limit commandLimits_[kPeerCommandCauseCount];
};
