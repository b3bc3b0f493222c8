/*
 * Runs one end of a test connection, from its socket up to the states and commands it took. A call
 * of sendNext steps the world, writes commands and objects between beginSend and endSend, keeps a
 * digest of the state sent and transmits. On the way in, receiveAll hands each datagram to the
 * connection, which calls back admitMessage, readSequenced and endSequenced; the last keeps a
 * digest of what was committed. Arriving commands run through the global command system, whose
 * handlers are plain functions and find their peer through a static table with one slot for each
 * role.
 */
#include "tests/net/harness/TestPeer.h"

#include <arpa/inet.h>

#include "engine/commands/CommandSystem.h"

namespace {

constexpr int kReceivesPerCall = 1024;
// Indexed by role and not owning. A later peer of the same role takes the slot over, so commands
// reach the newest one.
TestPeer* sPeers[2] = {};

// The quotes and spaces make a mistake in quoting or splitting show up as words that differ.
// Number 7 gives: say "hello" #7 to all.
String commandWords(int number) { return String::format("say \"hello\" #%d to all", number); }

void record(TestPeer::Role role, const Array<String>& args)
{
    if (sPeers[role])
        sPeers[role]->recordCommand(args);
    else
        TestPeer::frontEndLog(role).record(args);
}

void fromServer(const Array<String>& args) { record(TestPeer::Client, args); }

void fromClient(const Array<String>& args, ClientData*, Player*) { record(TestPeer::Server, args); }

} // namespace

TestPeer::TestPeer(Role role, uint32_t seed) : role_(role), connection_(this), world_(seed), rng_(seed * 7u + 1u)
{
    sPeers[role] = this;
    // The peer owns the prototypes and deletes them in its destructor; getPrototype only lends
    // them out.
    for (int type = 0; type < kNetworkObjectTypeCount; ++type)
        prototypes_[type] = SyntheticWorld::makePrototype(type);
}

TestPeer::~TestPeer()
{
    // A newer peer of this role may hold the slot by now, and its entry has to stay.
    if (sPeers[role_] == this)
        sPeers[role_] = nullptr;
    if (gNetworkSystem)
        gNetworkSystem->closeSocket(socket_, true);
    for (PackedDataObject* p : prototypes_)
        delete p;
}

void TestPeer::registerCommands()
{
    // The two commands are registered together, so finding the first one stands for both and a
    // second call does nothing.
    if (!gCommandSystem || gCommandSystem->findCommand("netTestFromServer"))
        return;
    gCommandSystem->registerCommand("netTestFromServer", &fromServer, "is", "number text",
                                    "A numbered test command the server sends", false, kCommandFromServer);
    gCommandSystem->registerServerCommand("netTestFromClient", &fromClient, "is", "number text",
                                          "A numbered test command a client sends", false, false,
                                          kCommandClientCallable);
}

bool TestPeer::open(int port)
{
    socket_.address.family = kNetFamilyIPv4;
    // The address is kept in network byte order, hence htonl.
    socket_.address.address = htonl(INADDR_LOOPBACK);
    NetworkSystem::setPort(socket_.address, port);
    return gNetworkSystem->openSocket(socket_, false);
}

void TestPeer::setPeer(const NetAddress& peer)
{
    peer_ = peer;
    hasPeer_ = true;
    connection_.setPeer(peer);
}

NetMessageType TestPeer::sendType() const
{
    return role_ == Client ? NetMessageType::ClientUpdate : NetMessageType::ServerState;
}

NetMessageType TestPeer::receiveType() const
{
    return role_ == Client ? NetMessageType::ServerState : NetMessageType::ClientUpdate;
}

PackedDataObject* TestPeer::getPrototype(int type)
{
    return type >= 0 && type < kNetworkObjectTypeCount ? prototypes_[type] : nullptr;
}

void TestPeer::runPeerCommand(const String& line)
{
    // The line came from the other end, so a client runs it as sent by the server and a server as
    // sent by a remote client. One the command system doesn't know is only counted.
    bool known = role_ == Client
                     ? gCommandSystem->execute(line, false, CommandSource::Server)
                     : gCommandSystem->executeServer(line, nullptr, nullptr, false, CommandSource::RemoteClient);
    if (!known)
        ++unknownCommands_;
}

void TestCommandLog::record(const Array<String>& args)
{
    // Without arguments the number is -1 and the line counts as bad. Bad lines enter run as well,
    // so the order stays complete.
    int number = args.count() > 0 ? args[0].toInt() : -1;
    if (args.count() != 2 || args[1] != commandWords(number))
        ++bad;
    run.push_back(number);
}

bool TestCommandLog::isExactly(int count) const
{
    // For a count of 3 only 0, 1, 2 passes: 0, 1, 1, 2 fails on the count and 0, 2, 1 at index 1.
    if (bad != 0 || run.count() != count)
        return false;
    for (int i = 0; i < count; ++i)
        if (run[static_cast<size_t>(i)] != i)
            return false;
    return true;
}

void TestPeer::recordCommand(const Array<String>& args) { commandsRun_.record(args); }

String TestPeer::numberedCommand(Role from, int number)
{
    const char* name = from == Client ? "netTestFromClient" : "netTestFromServer";
    return CommandSystem::buildCommandLine(name, Array<String>{String::format("%d", number), commandWords(number)});
}

TestCommandLog& TestPeer::frontEndLog(Role role)
{
    // These live as long as the process and nothing here clears them, so their numbers add up over
    // all connections it makes.
    static TestCommandLog logs[2];
    return logs[role];
}

bool TestPeer::update(float seconds)
{
    // The end is final: sendNext does nothing from then on, even if a later update of the
    // connection succeeds.
    if (!connection_.update(seconds))
        ended_ = true;
    return !ended_;
}

// ---------------------------------------------------------------- sending

void TestPeer::sendNext()
{
    if (!hasPeer_ || ended_)
        return;
    PackedData message;
    buildNext(message);
    transmit(message);
}

void TestPeer::buildNext(PackedData& message)
{
    world_.step();
    // Due at messages 0, 3, 6 and so on, and queued before beginSend so that the command can ride
    // in this very message. The number moves on only when the queue took the command, which keeps
    // the sequence without gaps for isExactly.
    if (queueing_ && sent_ % kCommandEvery == 0 && connection_.getQueue().size() < kQueueSoftLimit) {
        if (connection_.queueCommand(numberedCommand(role_, commandsQueued_)))
            ++commandsQueued_;
    }

    connection_.beginSend(message, sendType());
    // The server's state messages use the tree mask, the client's update the flat one.
    bool tree = role_ == Server;
    // The server writes its commands ahead of the objects, the client behind them. readSequenced
    // reads in the same two orders, so both have to change together.
    if (role_ == Server)
        connection_.writeCommands(message);
    world_.write(message, connection_, tree);
    if (role_ == Client)
        connection_.writeCommands(message);
    // Padding to an exact length now and then, so the message goes in pieces.
    String padding;
    // Messages 9, 19, 29 take the sizes 2600, 1301, 3900; message 89 starts the table again.
    if (sent_ % kLongEvery == kLongEvery - 1) {
        int target = kLongSizes[(sent_ / kLongEvery) % (sizeof kLongSizes / sizeof kLongSizes[0])];
        // Bits are rounded up to bytes and one more byte is held back: 4001 bits are 501 bytes, so
        // a target of 2600 leaves 2098 letters. A message already past the target gives a negative
        // length and gets no letters.
        int length = target - (message.getBitCount() + 7) / 8 - 1;
        for (int i = 0; i < length; ++i)
            padding.push_back(static_cast<char>('a' + rng_() % 26));
    }
    // Written even when empty, because the reader expects the string in each message.
    message.writeString(padding);
    // Taken before endSend, after which the number is that of the next message.
    int sequence = connection_.getOutgoing();
    connection_.endSend();
    if (const NetState* state = connection_.findSentState(sequence))
        sentDigests_[sequence] = digestState(*state);
    ++sent_;
}

void TestPeer::transmit(PackedData& message) { gNetworkSystem->sendMessage(socket_, peer_, message, kClientId); }

// ---------------------------------------------------------------- receiving

void TestPeer::receiveAll()
{
    gNetworkSystem->receiveEach(socket_, kReceivesPerCall,
                                [this](const NetAddress& from, PackedData& message) { dispatch(from, message); });
}

void TestPeer::dispatch(const NetAddress& from, PackedData& message)
{
    connection_.receive(from, message, kClientId, *this);
}

bool TestPeer::admitMessage(int type, const NetAddress& from)
{
    // Until a peer is set every host is let in; endSequenced then settles on the first whose
    // message commits.
    if (hasPeer_ && !NetworkSystem::sameHost(from, peer_)) {
        ++strangers_;
        return false;
    }
    // A piece is let in by its own type; the message it completes comes through here again under
    // its real type.
    if (type == static_cast<int>(NetMessageType::Fragment) || type == static_cast<int>(receiveType()))
        return true;
    connection_.getDropLog().note(NetDrop::Type);
    return false;
}

bool TestPeer::readSequenced(NetMessageType type, const NetAddress&, PackedData& message)
{
    // Kept so that endSequenced can tell whether this message moved the received number.
    receivedBefore_ = connection_.getReceived();
    bool tree = role_ == Client; // the server's messages use the tree mask
    if (type == NetMessageType::ServerState && !connection_.readCommands(message))
        return false;
    if (!SyntheticWorld::read(message, connection_, tree))
        return false;
    if (type == NetMessageType::ClientUpdate && !connection_.readCommands(message))
        return false;
    String padding = message.readString();
    return padding.length() < kMaxMessageBytes;
}

void TestPeer::endSequenced(NetMessageType, const NetAddress& from, bool taken)
{
    if (!taken || connection_.getReceived() == receivedBefore_)
        return;
    if (!hasPeer_)
        setPeer(from);
    // Keyed by the sequence, so it can be looked up among the sent digests of the other end.
    commits_.push_back({connection_.getReceived(), digestState(connection_.getCommittedState())});
}
