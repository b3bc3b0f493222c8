// One end of a test connection: a UDP socket, the connection core with its
// reassembly buffer and a synthetic world. The client end sends the layout
// of ClientUpdate, the server end that of ServerState; both carry the
// world's objects and numbered test commands, scrambled between the two
// and every tenth message long enough to travel in pieces. Each end keeps
// a digest of every state it sent and committed, and the numbers of the
// commands it ran, so a test can hold the two ends against each other.
#pragma once

#include <cstdint>
#include <random>

#include "engine/core/Containers.h"
#include "net/transport/Connection.h"
#include "net/transport/NetworkSystem.h"
#include "tests/net/harness/SyntheticWorld.h"

// The numbered test commands one end ran, in the order it ran them.
struct TestCommandLog {
    Array<int> run;
    // Lines whose words were not those of their number.
    int bad = 0;
    void record(const Array<String>& args);
    // Each of 0 to count - 1 ran once, in order.
    bool isExactly(int count) const;
};

class TestPeer : public ConnectionOwner, public NetMessageHandler {
public:
    enum Role { Client = 0, Server = 1 };
    static constexpr uint32_t kClientId = 0x5EC0DE21u;
    // Sizes of the long messages, in turn: pieces of 1300 bytes, whole numbers of pieces among them.
    static constexpr int kLongSizes[] = {2600, 1301, 3900, 2000, 5200, 2601, 3899, 1300};
    static constexpr int kLongEvery = 10;
    static constexpr int kCommandEvery = 3;
    // Commands are queued only while fewer wait, as a game would hold back.
    static constexpr int kQueueSoftLimit = 64;

    TestPeer(Role role, uint32_t seed);
    ~TestPeer() override;
    TestPeer(const TestPeer&) = delete;
    TestPeer& operator=(const TestPeer&) = delete;

    // Binds 127.0.0.1 at the port (0: one the system chooses).
    bool open(int port);
    const NetAddress& getAddress() const { return socket_.address; }
    // Messages go there and are taken from its host; without one, the first
    // message that commits names it, as a server's record would.
    void setPeer(const NetAddress& peer);

    // Every waiting datagram, up to a bound.
    void receiveAll();
    // The next sequenced message, with the world one step on: built, then scrambled and sent.
    void sendNext();
    void buildNext(PackedData& message);
    void transmit(PackedData& message);
    // A datagram as if it had arrived from that address.
    void deliver(const NetAddress& from, PackedData& message) { dispatch(from, message); }
    // Per frame; false once the connection's queue overflowed.
    bool update(float seconds);

    // While off, no further test commands are queued (to let the queues settle).
    void setQueueing(bool on) { queueing_ = on; }

    // Registers the two test commands (once per command system).
    static void registerCommands();
    // The numbered test command an end of the role sends.
    static String numberedCommand(Role from, int number);
    // What the test commands ran for the role in a process that runs the
    // game's front ends instead of a TestPeer of that role.
    static TestCommandLog& frontEndLog(Role role);

    Connection& getConnection() { return connection_; }
    FragmentBuffer& getFragments() { return connection_.getFragments(); }
    Role getRole() const { return role_; }
    int getSent() const { return sent_; }
    int getCommandsQueued() const { return commandsQueued_; }
    const Array<int>& getCommandsRun() const { return commandsRun_.run; }
    int getBadCommands() const { return commandsRun_.bad; }
    int getUnknownCommands() const { return unknownCommands_; }
    const AssociativeUniqueMap<int, uint64_t>& getSentDigests() const { return sentDigests_; }
    // (sequence, digest) of each committed state, in commit order.
    const Array<std::pair<int, uint64_t>>& getCommits() const { return commits_; }
    int getStrangers() const { return strangers_; }
    bool isEnded() const { return ended_; }

    // ConnectionOwner
    PackedDataObject* getPrototype(int type) override;
    void runPeerCommand(const String& line) override;

    // NetMessageHandler: like a client, anything from the peer's host is
    // read, so strangers there reach the parsers; of the sequenced kinds only
    // the other end's, each committed state kept.
    bool admitMessage(int type, const NetAddress& from) override;
    void handleMessage(NetMessageType, const NetAddress&, PackedData&) override {}
    bool readSequenced(NetMessageType type, const NetAddress& from, PackedData& message) override;
    void endSequenced(NetMessageType type, const NetAddress& from, bool taken) override;

    // The handlers' way back to the end that runs them.
    void recordCommand(const Array<String>& args);

private:
    NetMessageType sendType() const;
    NetMessageType receiveType() const;
    void dispatch(const NetAddress& from, PackedData& message);

    Role role_;
    NetSocket socket_;
    NetAddress peer_;
    bool hasPeer_ = false;
    Connection connection_;
    // The last sequence taken before the message being read.
    int receivedBefore_ = -1;
    SyntheticWorld world_;
    std::mt19937 rng_;
    PackedDataObject* prototypes_[kNetworkObjectTypeCount] = {};

    int sent_ = 0;
    int commandsQueued_ = 0;
    TestCommandLog commandsRun_;
    int unknownCommands_ = 0;
    AssociativeUniqueMap<int, uint64_t> sentDigests_;
    Array<std::pair<int, uint64_t>> commits_;
    int strangers_ = 0;
    bool ended_ = false;
    bool queueing_ = true;
};
