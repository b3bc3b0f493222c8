// The sequencing core of one client-server connection, held by the client
// and by the server's record of each client: the four sequence numbers, the
// text commands that ride in every sequenced message until acknowledged, the
// receive rule that runs each of them once and in order, and the states that
// deltas are taken against.
//
// Deltas stand on acknowledged states, not on the last object sent: an object
// message carries, after its sequence, the sequence of the sender's message
// whose state it was written against (-1: the prototypes). Each end keeps the
// states after its last 32 sent and 32 accepted object messages; a message is
// applied only when its base is held and it reads whole, so both ends always
// decode against the same objects, whatever was lost, repeated or reordered.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/data/PackedData.h"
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

enum class NetReceive {
    Accepted,    // read the body, then commitReceive
    Stale,       // not newer than the last message taken: only its acknowledgement was used
    MissingBase, // its base is not held: only its acknowledgement was used (counted)
    Dropped,     // malformed: nothing of it was used (counted)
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

    // Receiving, after the dispatcher has read the type: ack, sequence and base are read and checked.
    NetReceive beginReceive(PackedData& message, NetMessageType type);
    // The command list at its place in the body; false (counted) when it does not read or exceeds the caps.
    bool readCommands(PackedData& message);
    // The reader found a value it cannot use: the message is dropped whole.
    void failReceive(NetDrop cause);
    // When the message read whole: its acknowledgement, its commands (in
    // order, each once) and its state take effect; otherwise it is dropped whole.
    bool commitReceive(PackedData& message);
    // Whether commitReceive would take the message as it stands: what it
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
    void acknowledge(int ack);
    NetReceive drop(NetDrop cause);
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
    bool receiveFailed_ = false;
    Array<Pending> pending_;

    NetDropLog dropLog_;
    int acceptedCount_ = 0;
    int staleCount_ = 0;
};
