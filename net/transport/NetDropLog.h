// What a peer's damaged or unusable datagrams and command lines cost: a count
// per cause and at most one log line per cause and second, with the number
// held back since, so no peer can fill the log. A server keeps one more for
// what it turns away beside its connections (strangers, queries, joins,
// password guesses), told of in one summary line a minute; its Limit is the
// one rate limit of every answer and line a peer can cause.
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

// What a server turns away beside the drops of a connection.
enum class NetRefusal : uint8_t {
    Stranger,      // a kind of message an address without a record may not send
    OverLimit,     // a query or join answered within its period already, or one whose answer outgrows it
    JoinRefused,   // a join refused for the address's expired joins or a full pending table
    JoinExpired,   // a join not completed in time: its record was freed
    WrongPassword, // a join with a wrong password proof, or one past the address's guesses
    Line,          // a line a peer's message caused, beside the drop and command lines
};

constexpr int kNetRefusalCount = 6;

class NetDropLog {
public:
    using Clock = std::chrono::steady_clock;

    // The one rate limit of what a peer can cause: at most one event an
    // interval, counting those held back since.
    class Limit {
    public:
        // True when one may go now; held then holds how many were held back since the last.
        bool allow(int& held, Clock::time_point now = Clock::now(), Clock::duration interval = std::chrono::seconds(1));

    private:
        bool logged_ = false;
        Clock::time_point last_;
        int heldBack_ = 0;
    };

    NetDropLog() = default;

    void setPeer(const NetAddress& peer) { peer_ = peer; }
    const NetAddress& getPeer() const { return peer_; }

    // Counts one drop; logs it unless this cause was logged for this peer within the last second.
    void note(NetDrop cause);
    // Counts one line; writes the report (a whole log line, at the print level) under the same limit.
    void noteCommand(PeerCommand cause, const String& text, int level = 0);

    // Counts one drop without a line of its own: the summary tells of it.
    void count(NetDrop cause);
    // Counts a refusal; writes the text (a whole log line, at the level) unless
    // a line of this refusal went within the interval, and says how many were held back.
    void noteRefusal(NetRefusal cause, const String& text, int level = 0,
                     Clock::duration interval = std::chrono::seconds(1), Clock::time_point now = Clock::now());
    // Counts a refusal for the summary only.
    void countRefusal(NetRefusal cause);
    // Once an interval, when anything was counted since the last: one line,
    // headed by what, of each cause and its count since then. True when it wrote.
    bool reportSummary(const char* what, Clock::duration interval, Clock::time_point now = Clock::now());
    // While a drop log writes its own line: a filter of the peer's lines lets it pass.
    static bool isWriting();
    // A silent log counts and writes nothing (a peer not yet known to be one);
    // another log's summary can take over what it counted.
    void setSilent(bool silent) { silent_ = silent; }
    bool isSilent() const { return silent_; }
    // What the other counted for its summary joins this one's next summary.
    void absorb(const NetDropLog& other);

    int getCount(NetDrop cause) const { return counts_[index(cause)]; }
    int getRefusalCount(NetRefusal cause) const { return refusalCounts_[static_cast<int>(cause)]; }
    static const char* describe(NetRefusal cause);
    int getTotal() const;
    int getCommandCount(PeerCommand cause) const { return commandCounts_[static_cast<int>(cause)]; }
    int getCommandTotal() const;
    static const char* describe(NetDrop cause);

private:
    static int index(NetDrop cause) { return static_cast<int>(cause); }

    String peerText() const;

    NetAddress peer_;
    int counts_[kNetDropCauseCount] = {};
    Limit limits_[kNetDropCauseCount];
    int commandCounts_[kPeerCommandCauseCount] = {};
    Limit commandLimits_[kPeerCommandCauseCount];
    int refusalCounts_[kNetRefusalCount] = {};
    Limit refusalLimits_[kNetRefusalCount];
    // What the next summary tells of.
    int summaryDrops_[kNetDropCauseCount] = {};
    int summaryRefusals_[kNetRefusalCount] = {};
    bool summarized_ = false;
    bool silent_ = false;
    Clock::time_point lastSummary_;
};
