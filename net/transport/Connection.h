// The sequencing core of one client-server connection, held by the client
// and by the server's record of each client: the four sequence numbers, the
// text commands that ride in every sequenced message until acknowledged, the
// one receive path (unscrambling, reassembly of pieces, the checks of the
// numbers, then the body through the front end's handler and the commit that
// runs each command once and in order), and the states that deltas are taken
// against.
//
// Deltas stand on acknowledged states, not on the last object sent: an object
// message carries, after its sequence, the sequence of the sender's message
// whose state it was written against (-1: the prototypes). Each end keeps the
// states after its last 32 sent and 32 accepted object messages; a message is
// applied only when its base is held and it reads whole, so both ends always
// decode against the same objects, whatever was lost, repeated or reordered.
// No message stands on an older state than the last one's base, so each end
// forgets the sent states older than the newest its peer acknowledged and the
// accepted ones older than the newest base its peer used: a connection holds
// the few states of one round trip, whose objects the states share.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/data/PackedData.h"
#include "net/transport/FragmentBuffer.h"
#include "net/transport/NetDropLog.h"
#include "net/transport/NetState.h"
#include "net/transport/NetTypes.h"

// A text command waiting for the peer's acknowledgement.
struct SavedCommand {
    String text;
    int stamp = 0;       // the outgoing sequence number of the first message that carries it
    double queuedAt = 0; // the connection's clock when it was queued
};

// What a connection needs of the object that holds it.
class ConnectionOwner {
public:
    virtual ~ConnectionOwner() = default;
    // The object every key of this type starts from; null when the type has none.
    virtual PackedDataObject* getPrototype(int type) = 0;
    // Runs one command line the peer sent; each runs once, in the order queued.
    // The line goes to the command system with its source: on the client
    // CommandSource::Server, on the server CommandSource::RemoteClient unless
    // the sender is the host's own client. It must not end the connection
    // that runs it (owners end connections from their upkeep).
    virtual void runPeerCommand(const String& line) = 0;
    // The peer has everything up to this sequence (the server drops its queued deletions).
    virtual void onAcknowledged(int ack) { (void)ack; }
};

// What the front end that holds a connection does with what arrives on it.
class NetMessageHandler {
public:
    virtual ~NetMessageHandler() = default;
    // Whether a message of the type from the sender goes on to be read now:
    // asked of every datagram (a piece's type is Fragment) and again of the
    // message that pieces complete. What the front end takes may keep the
    // connection alive.
    virtual bool admitMessage(int type, const NetAddress& from) = 0;
    // A message without a sequence, after its type. It may delete the
    // connection's owner: the connection touches nothing of itself afterwards.
    virtual void handleMessage(NetMessageType type, const NetAddress& from, PackedData& message) = 0;
    // The body of a sequenced message whose numbers passed, with the state its
    // deltas stand on in place: read to its end, its command list through
    // readCommands at its place; false for a value it cannot use. What the
    // message sets beside the connection goes in only when it reads whole
    // (readsWhole), before its commands run. It must not end the connection.
    virtual bool readSequenced(NetMessageType type, const NetAddress& from, PackedData& message) = 0;
    // After readSequenced; taken when the message was committed and its commands ran.
    virtual void endSequenced(NetMessageType type, const NetAddress& from, bool taken)
    {
        (void)type;
        (void)from;
        (void)taken;
    }
};

enum class NetReceive {
    Accepted,    // a sequenced message committed: its commands ran
    Stale,       // not newer than the last message taken: only its acknowledgement was used
    MissingBase, // its base is not held: only its acknowledgement was used (counted)
    Dropped,     // malformed: nothing of it was used (counted)
    Handled,     // a message without a sequence, handed to the handler
    Piece,       // a piece that completed no message
    Refused,     // the handler does not take it now
};

class Connection {
public:
    static constexpr int kKeptStates = 32;
    static constexpr int kMaxCommands = 1024;
    static constexpr int kMaxCommandBytes = 1024;
    static constexpr int kMaxQueueBytes = 32 * 1024;
    static constexpr double kMaxCommandAge = 60.0;
    // How far ahead of the last message taken a sequence may be.
    static constexpr int kSequenceWindow = 8192;

    explicit Connection(ConnectionOwner* owner);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The peer's address, for the loss log and the drop lines.
    void setPeer(const NetAddress& peer);
    const NetAddress& getPeer() const { return peer_; }

    // A new join: the numbers to their start values, the queue and every state emptied.
    void reset();
    // EnterRequest and LevelData: every held state goes, so both ends start again from the prototypes.
    void resetStates();

    int getOutgoing() const { return outgoing_; }
    int getReceived() const { return received_; }
    int getExecuted() const { return executed_; }
    int getAcknowledged() const { return acknowledged_; }

    // Commands for the peer. A text above 1024 bytes is refused with an error
    // line; one that would take the queue above its caps is refused and
    // leaves the connection overflowed.
    bool queueCommand(const String& text);
    void ackCommands(int ack);
    // The whole queue, oldest first: bool any, i32 count, per command i32 stamp and String text.
    void writeCommands(PackedData& message) const;
    const LinkedList<SavedCommand>& getQueue() const { return queue_; }
    int getQueueBytes() const { return queueBytes_; }

    // Per frame. False once the queue outgrew its caps or its oldest command
    // waited 60 s: the owner then ends the connection.
    bool update(float seconds);
    bool isOverflowed() const { return overflowed_; }

    // Sending: the type, then ack, sequence and, for object messages, the base;
    // the message's object ids are set and the state being built starts as the base's.
    void beginSend(PackedData& message, NetMessageType type);
    // Keeps the built state of an object message and advances the outgoing number.
    void endSend();
    int getSendBase() const { return sendBase_; }

    // Receiving: one datagram from the peer. Its type goes to the handler's
    // admitMessage; it is unscrambled with key when its type and the sender
    // ask for it; a piece joins the reassembly buffer, and the message it
    // completes takes the same way; a sequenced message's acknowledgement,
    // sequence and base are checked, its body read by the handler and, when
    // it reads whole, its acknowledgement, commands (in order, each once) and
    // state take effect, else it is dropped whole.
    NetReceive receive(const NetAddress& from, PackedData& datagram, uint32_t key, NetMessageHandler& handler);
    // Rewinds a datagram and reads its type, quietly: receive's first step.
    static int readType(PackedData& datagram);
    // The command list at its place in the body; false (counted) when it does not read or exceeds the caps.
    bool readCommands(PackedData& message);
    // Whether the message being read would be committed as it stands: what it
    // applies beside the connection can go in first, before its commands run.
    bool readsWhole(const PackedData& message) const
    {
        return receiving_ && !receiveFailed_ && !message.isObjectMode() && message.isReadWhole();
    }
    bool isReceiving() const { return receiving_; }
    // After a commit: the keys whose object differs from the previous commit's, written or not.
    const Array<NetKey>& getChangedKeys() const { return changedKeys_; }
    // After a commit: how many commands its list held, run or not.
    int getLastCommandCount() const { return lastCommandCount_; }

    // The state being built by the message in progress. Lookups fall back to
    // the prototype; outside a message there is no state to change.
    PackedDataObject* findBaseline(int type, int id) const;
    bool hasStoredBaseline(int type, int id) const;
    void storeBaseline(PackedDataObject* object, int type, int id);
    bool removeBaseline(int type, int id);
    // An entity's object under its number, replacing any object of another kind there.
    void storeEntityObject(PackedDataObject* object, int type, int id);
    // The same for an object shared with other states (never changed once stored).
    void storeEntityObject(const std::shared_ptr<PackedDataObject>& object, int type, int id);
    // The state being built, null outside a message: a writer lists the base's
    // keys that are gone, so the reader drops them too.
    const NetState* getBuildingState() const { return active_; }

    const NetState* findSentState(int sequence) const;
    const NetState* findAcceptedState(int sequence) const;
    // The state of the last accepted object message.
    const NetState& getCommittedState() const { return committed_; }
    int getSentStateCount() const { return sent_.count(); }
    int getAcceptedStateCount() const { return accepted_.count(); }

    NetDropLog& getDropLog() { return dropLog_; }
    const NetDropLog& getDropLog() const { return dropLog_; }
    // The reassembly of the peer's pieces, with its own drop log.
    FragmentBuffer& getFragments() { return fragments_; }
    const FragmentBuffer& getFragments() const { return fragments_; }
    int getAcceptedCount() const { return acceptedCount_; }
    int getStaleCount() const { return staleCount_; }

private:
    struct Held {
        int sequence = -1;
        NetState state;
    };
    struct Pending {
        int stamp = 0;
        String text;
    };

    static const NetState* findHeld(const Array<Held>& held, int sequence);
    static void keep(Array<Held>& held, int sequence, NetState&& state);
    // The held states older than the sequence go.
    static void forgetBefore(Array<Held>& held, int sequence);
    void acknowledge(int ack);
    NetReceive drop(NetDrop cause);
    // A sequenced message, after its type: ack, sequence and base are read and checked.
    NetReceive beginReceive(PackedData& message, NetMessageType type);
    // The body's reader found a value it cannot use: the message is dropped whole.
    void failReceive(NetDrop cause);
    // When the message read whole: its acknowledgement, its commands and its
    // state take effect; otherwise it is dropped whole.
    bool commitReceive(PackedData& message);
    void endReceive();

    ConnectionOwner* owner_;
    NetAddress peer_;
    int outgoing_ = 0;
    int received_ = -1;
    int executed_ = -1;
    int acknowledged_ = -1;

    LinkedList<SavedCommand> queue_;
    int queueBytes_ = 0;
    bool overflowed_ = false;
    bool overflowReported_ = false;
    double clock_ = 0;

    Array<Held> sent_;
    Array<Held> accepted_;
    NetState committed_;
    Array<NetKey> changedKeys_;
    int lastCommandCount_ = 0;

    // The message in progress in each direction; find, store and remove act on the innermost.
    NetState sendBuild_;
    NetState receiveBuild_;
    NetState* active_ = nullptr;
    bool sending_ = false;
    NetMessageType sendType_ = NetMessageType::ClientIdle;
    int sendBase_ = -1;
    bool receiving_ = false;
    NetMessageType receiveType_ = NetMessageType::ClientIdle;
    int receiveAck_ = -1;
    int receiveSequence_ = -1;
    int receiveBase_ = -1;
    bool receiveFailed_ = false;
    Array<Pending> pending_;

    FragmentBuffer fragments_;
    NetDropLog dropLog_;
    int acceptedCount_ = 0;
    int staleCount_ = 0;
};
