/*
 * Tests the connection core with two ends, a and b, whose messages are mostly handed over in
 * memory and sometimes sent through real sockets. send writes a state message from a list of
 * objects, Reader takes it apart in the same order, and receive gives one end a copy. A send whose
 * result is dropped stands for a lost message. Numbering starts at 0, so the count of earlier
 * sends fixes the sequence each test expects. The owners record the commands run and the
 * acknowledgements seen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "net/transport/Connection.h"
#include "tests/net/harness/NetServices.h"
#include "tests/support/ReportCapture.h"

namespace {

constexpr int kGame = kNetworkObjectTypeGame;
constexpr int kMonster = kNetworkObjectTypeActor;
constexpr int kDoor = kNetworkObjectTypeDoor;
// As the type of a key to remove, it matches an entity of that number whatever its type, but not
// the game state at -1.
constexpr int kAny = kNetworkObjectTypeEntity;

// A small object: a reliable int, a plain int and a string.
struct Value {
    int reliable = 0;
    int plain = 0;
    String text;
};

// Order and widths have to agree with readValue, and the positions with the indices 0, 1 and 2
// that valueOf uses.
void writeValue(PackedData& s, const Value& v)
{
    s.writeInt(v.reliable, 32, true);
    s.writeInt(v.plain, 32);
    s.writeString(v.text);
}

Value readValue(PackedData& s)
{
    Value v;
    v.reliable = s.readInt(32);
    v.plain = s.readInt(32);
    v.text = s.readString();
    return v;
}

// Encodes the value against no base. The caller owns the object that comes back.
PackedDataObject* makeObject(const Value& v)
{
    PackedData s;
    s.packed = true;
    s.startObject(nullptr, false);
    writeValue(s, v);
    s.finishObject(false);
    return s.releaseObject();
}

Value valueOf(const PackedDataObject* o)
{
    Value v;
    // An object that isn't there reads as 0, 0 and an empty text, so a test fails on its
    // expectation instead of on a null pointer.
    if (!o)
        return v;
    v.reliable = static_cast<int32_t>(o->getUIntValue(0));
    v.plain = static_cast<int32_t>(o->getUIntValue(1));
    v.text = o->getStringValue(2);
    return v;
}

class Owner : public ConnectionOwner {
public:
    // Each type from kMonster to kDoor gets a prototype whose reliable value is the type number.
    // Other types, apart from the game state, have none and yield null.
    Owner()
    {
        prototypes[kGame].reset(makeObject({0, 0, "game"}));
        for (int t = kMonster; t <= kDoor; ++t)
            prototypes[t].reset(makeObject({t, 0, "entity"}));
    }
    PackedDataObject* getPrototype(int type) override
    {
        return type >= 0 && type < kNetworkObjectTypeCount ? prototypes[type].get() : nullptr;
    }
    void runPeerCommand(const String& line) override { ran.push_back(line); }
    void onAcknowledged(int ack) override { acks.push_back(ack); }

    std::unique_ptr<PackedDataObject> prototypes[kNetworkObjectTypeCount];
    std::vector<String> ran;
    std::vector<int> acks;
};

// The tests put the game state under id -1 and entities under their number.
struct Object {
    int type, id;
    Value value;
};

// A ServerState-like message: header, commands, the numbers whose keys go,
// then records (bool 1, id s12, type u4, object) ending in a bool 0.
struct Outgoing {
    Outgoing(std::vector<Object> o = {}, std::vector<int> g = {}, bool unchanged = true)
        : objects(std::move(o)), gone(std::move(g)), writeUnchanged(unchanged)
    {
    }
    std::vector<Object> objects;
    std::vector<int> gone;
    // When false, an object that equals its base gets no record, unless its key is new to the
    // base.
    bool writeUnchanged;
};

// The result may be delivered, kept for later or thrown away. written receives the number of
// object records, not counting removed keys.
PackedData send(Connection& c, const Outgoing& out = {}, int* written = nullptr)
{
    PackedData m;
    c.beginSend(m, NetMessageType::ServerState);
    c.writeCommands(m);
    m.writeBool(!out.gone.empty());
    if (!out.gone.empty()) {
        m.writeInt(static_cast<int>(out.gone.size()), 12);
        for (int id : out.gone) {
            m.writeInt(id, 12);
            // Removed while the list is written, just as Reader removes it while reading, so both
            // ends build the same state.
            c.removeBaseline(kAny, id);
        }
    }
    int count = 0;
    for (const Object& o : out.objects) {
        // Without a stored baseline the comparison runs against the prototype. An equal object
        // would then look unchanged and the peer would never learn that the key exists, so new
        // keys are written regardless.
        bool isNew = !c.hasStoredBaseline(o.type, o.id);
        m.startObject(c.findBaseline(o.type, o.id), true);
        writeValue(m, o.value);
        if (isNew || m.objectHasChanges() || out.writeUnchanged) {
            // The object is encoded first to find out whether it changed, but the reader needs the
            // bool, the number and the type ahead of it. Direct mode puts these into the message
            // before finishObject adds the object.
            m.setDirect(true);
            m.writeBool(true);
            m.writeInt(o.id, 12);
            m.writeUInt(static_cast<uint32_t>(o.type), 4);
            m.setDirect(false);
            m.finishObject(true);
            c.storeBaseline(m.releaseObject(), o.type, o.id);
            ++count;
        } else {
            m.finishObject(false);
            // Nothing is stored, so the released object has to be deleted here; the state keeps
            // the one it has from the base.
            delete m.releaseObject();
        }
    }
    m.writeBool(false);
    c.endSend();
    if (written)
        *written = count;
    return m;
}

// The mirror of send, as a front end reads it; a StartGame body is its start
// level and the commands. It takes every message and logs what it was asked.
class Reader : public NetMessageHandler {
public:
    explicit Reader(Connection& c) : c_(c) {}

    bool admitMessage(int type, const NetAddress&) override
    {
        // Noted before the decision, so refused types appear in the list too.
        admitted.push_back(type);
        return refuse != type;
    }
    void handleMessage(NetMessageType type, const NetAddress&, PackedData& message) override
    {
        handled.push_back(type);
        // Destroys the connection while its own receive is still running. It has to come from new,
        // and this reader must not be given another sequenced message afterwards.
        if (deleteOnHandle)
            delete &c_;
        (void)message;
    }
    bool readSequenced(NetMessageType type, const NetAddress&, PackedData& m) override
    {
        if (type == NetMessageType::StartGame) {
            startLevel = m.readInt(32);
            return c_.readCommands(m);
        }
        if (!c_.readCommands(m))
            return false;
        if (m.readBool()) {
            int n = m.readInt(12);
            for (int i = 0; i < n; ++i)
                c_.removeBaseline(kAny, m.readInt(12));
        }
        // The check for a bad message ends the loop when the data runs out in the middle of a
        // record.
        while (m.readBool() && !m.isBad()) {
            int id = m.readInt(12);
            int type = static_cast<int>(m.readUInt(4));
            // The values are read only to move through the message; what is kept is the object
            // built along the way, which goes to the state being made.
            m.startObjectRead(c_.findBaseline(type, id), true);
            readValue(m);
            m.clearObjectMode();
            c_.storeBaseline(m.releaseObject(), type, id);
        }
        // Refuses only after the whole body was read, when baselines and commands are already
        // staged, so a test can see that none of them take effect.
        return !refuseBody;
    }
    void endSequenced(NetMessageType, const NetAddress&, bool taken) override { ended.push_back(taken); }

    int refuse = -1;
    bool refuseBody = false;
    bool deleteOnHandle = false;
    int startLevel = -1;
    std::vector<int> admitted;
    std::vector<NetMessageType> handled;
    std::vector<bool> ended;

private:
    Connection& c_;
};

// The peer of the in-memory messages: reached through the queue, so nothing is scrambled.
NetAddress localPeer()
{
    NetAddress a;
    NetworkSystem::makeAddress(a, "127.0.0.1", 26503);
    NetworkSystem::markLocal(a);
    return a;
}

// The message is taken by value, so each delivery reads a fresh copy.
NetReceive receive(Connection& c, PackedData m)
{
    // A new reader for each message, so its lists are gone afterwards. Tests that look at them
    // make their own.
    Reader reader(c);
    return c.receive(localPeer(), m, 0, reader);
}

// A message with a hand-made header: ack, sequence, base, an empty command list and no objects.
PackedData header(int ack, int sequence, int base)
{
    // The three bools at the end say no commands, no removed keys and no records. The whole
    // message takes 8 + 96 + 3 = 107 bits.
    PackedData m;
    m.packed = true;
    m.writeUInt(static_cast<uint32_t>(NetMessageType::ServerState), 8);
    m.writeInt(ack, 32);
    m.writeInt(sequence, 32);
    m.writeInt(base, 32);
    m.writeBool(false);
    m.writeBool(false);
    m.writeBool(false);
    return m;
}

class ConnectionTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (NetSocket& s : sockets)
            gNetworkSystem->closeSocket(s, true);
    }

    // The datagrams the network layer makes of a finished message (scrambled
    // with key, in pieces past 1300 bytes), as they arrive over UDP on 127.0.0.1.
    std::vector<std::pair<NetAddress, PackedData>> overUdp(PackedData message, uint32_t key)
    {
        // The sockets are opened at the first call and reused by later ones; port 0 lets the
        // system choose.
        if (sockets[0].address.family == 0)
            for (NetSocket& s : sockets) {
                NetworkSystem::makeAddress(s.address, "127.0.0.1", 0);
                EXPECT_TRUE(gNetworkSystem->openSocket(s, false));
            }
        // A message of 3000 bytes counts as three pieces, and so does one of exactly 2600, because
        // the division is followed by adding one.
        int pieces =
            gNetworkSystem->needsFragments(sockets[1].address, message) ? message.getSize() / kMaxPieceBytes + 1 : 1;
        EXPECT_TRUE(gNetworkSystem->sendMessage(sockets[0], sockets[1].address, message, key));
        std::vector<std::pair<NetAddress, PackedData>> out;
        // Datagrams may not be there at the first poll. The bound lets a lost one fail the count
        // below instead of hanging the test.
        for (int polls = 0; polls < 100000 && static_cast<int>(out.size()) < pieces; ++polls)
            gNetworkSystem->receiveEach(sockets[1], pieces, [&](const NetAddress& from, PackedData& m) {
                out.emplace_back(from, std::move(m));
            });
        EXPECT_EQ(static_cast<int>(out.size()), pieces);
        return out;
    }

    // Declared first, so it is built before the connections and sockets and destroyed after them.
    NetServices services;
    Owner ownerA, ownerB;
    Connection a{&ownerA}, b{&ownerB};
    NetSocket sockets[2];
    ReportCapture report;
};

} // namespace

// The stamp is the number of the next message to go out. Messages 7, 8 and 9 all carry the
// command; b runs it from 8, after which its executed number is past stamp 7 and the copy in 9 is
// skipped.
TEST_F(ConnectionTest, ACommandQueuedAtSevenRidesUntilAcknowledgedAndRunsOnce)
{
    for (int i = 0; i < 7; ++i)
        send(a); // lost
    ASSERT_EQ(a.getOutgoing(), 7);
    ASSERT_TRUE(a.queueCommand("hello 7"));
    EXPECT_EQ(a.getQueue().front().stamp, 7);
    PackedData m7 = send(a), m8 = send(a), m9 = send(a);
    // 8 arrives first, then 9, then the overtaken 7.
    EXPECT_EQ(receive(b, m8), NetReceive::Accepted);
    EXPECT_EQ(receive(b, m9), NetReceive::Accepted);
    EXPECT_EQ(receive(b, m7), NetReceive::Stale);
    EXPECT_EQ(ownerB.ran, std::vector<String>{"hello 7"});
    EXPECT_EQ(b.getReceived(), 9);
    EXPECT_EQ(b.getExecuted(), 9);
    // Still queued until the other side acknowledges 7 or more.
    EXPECT_EQ(a.getQueue().size(), 1u);
    // b's message acknowledges 9, which covers stamp 7 although message 7 itself came too late to
    // be read.
    receive(a, send(b));
    EXPECT_EQ(a.getAcknowledged(), 9);
    EXPECT_TRUE(a.getQueue().empty());
    EXPECT_EQ(ownerA.acks, std::vector<int>{9});
}

TEST_F(ConnectionTest, MessageTwelveAfterThirteenIsIgnored)
{
    // Turns on the line about overtaken packets that is checked at the end.
    gUserVarSystem->setString("n_printPacketLoss", "1");
    for (int i = 0; i < 12; ++i)
        send(a); // lost
    PackedData m12 = send(a);
    // Queued after 12 was built, so it is stamped 13 and isn't in the older message.
    a.queueCommand("rides in 13");
    PackedData m13 = send(a);
    EXPECT_EQ(receive(b, m13), NetReceive::Accepted);
    report.clear();
    EXPECT_EQ(receive(b, m12), NetReceive::Stale);
    EXPECT_EQ(ownerB.ran, std::vector<String>{"rides in 13"});
    EXPECT_EQ(b.getReceived(), 13);
    EXPECT_EQ(b.getExecuted(), 13);
    EXPECT_EQ(b.getStaleCount(), 1);
    EXPECT_EQ(report.at(kPrintPlain), std::vector<String>{"Out of order packet - 12 (0.0.0.0)\n"});
}

TEST_F(ConnectionTest, EveryCommandRunsOnceAndInOrderWhateverTheDelivery)
{
    // The fixed seed gives the same losses and order in every run.
    std::mt19937 rng(7);
    std::vector<PackedData> inFlight[2];
    Connection* ends[2] = {&a, &b};
    Owner* owners[2] = {&ownerA, &ownerB};
    int queued[2] = {0, 0};
    for (int round = 0; round < 3000; ++round) {
        int from = static_cast<int>(rng() % 2);
        Connection& sender = *ends[from];
        // Queueing stops at round 2500, and the remaining rounds give commands still under way
        // time to arrive. A number is used up only if the queue took the command, so the expected
        // list has no gaps.
        if (round < 2500 && rng() % 3 == 0 && sender.queueCommand(String::format("c %d", queued[from])))
            ++queued[from];
        PackedData m = send(sender);
        // 30% lost, 15% twice, the rest held back at random.
        int roll = static_cast<int>(rng() % 100);
        // A roll below 30 loses the message, 30 to 84 keeps one copy and 85 to 99 keeps two.
        if (roll >= 30)
            inFlight[from].push_back(m);
        if (roll >= 85)
            inFlight[from].push_back(m);
        std::shuffle(inFlight[from].begin(), inFlight[from].end(), rng);
        // Up to four messages wait on each way, and the shuffle picks which goes next, so some are
        // overtaken many times.
        while (inFlight[from].size() > 4) {
            receive(*ends[1 - from], inFlight[from].back());
            inFlight[from].pop_back();
        }
    }
    // Settle without loss.
    for (int i = 0; i < 4; ++i) {
        // What still waits in flight is never delivered. The first exchange brings each end the
        // other's commands, and the second also brings b the acknowledgement for its own.
        receive(b, send(a));
        receive(a, send(b));
    }
    for (int side = 0; side < 2; ++side) {
        std::vector<String> expected;
        for (int n = 0; n < queued[side]; ++n)
            expected.push_back(String::format("c %d", n));
        EXPECT_EQ(owners[1 - side]->ran, expected) << side;
        EXPECT_TRUE(ends[side]->getQueue().empty());
        EXPECT_LE(ends[side]->getSentStateCount(), Connection::kKeptStates);
        EXPECT_LE(ends[side]->getAcceptedStateCount(), Connection::kKeptStates);
    }
}

TEST_F(ConnectionTest, AnEmptyCommandListIsOneBit)
{
    PackedData m;
    m.packed = true;
    a.writeCommands(m);
    EXPECT_EQ(m.getBitCount(), 1);
}

TEST_F(ConnectionTest, DeltasStandOnTheAcknowledgedStateWhateverWasLost)
{
    // 0 reaches b and is acknowledged; 1 and 2 change the object and are lost;
    // 3 changes it back to what 0 held. Against the last object sent, b would
    // keep 2's values; against the acknowledged state it holds 3's.
    Outgoing out{{{kGame, -1, {1, 10, "start"}}}};
    receive(b, send(a, out));
    receive(a, send(b));
    ASSERT_EQ(a.getAcknowledged(), 0);
    // The result is dropped, so only a's list of sent states knows about this change.
    send(a, {{{kGame, -1, {2, 20, "changed"}}}});
    send(a, {{{kGame, -1, {3, 30, "changed again"}}}});
    PackedData m3 = send(a, {{{kGame, -1, {1, 10, "start"}}}});
    EXPECT_EQ(a.getSendBase(), 0);
    ASSERT_EQ(receive(b, m3), NetReceive::Accepted);
    // Message 3 equals its base, state 0, so b gets these values from the state it kept and not
    // from new ones in the message.
    Value held = valueOf(b.getCommittedState().find(kGame, -1));
    EXPECT_EQ(held.reliable, 1);
    EXPECT_EQ(held.plain, 10);
    EXPECT_EQ(held.text, "start");
    // a keeps the same state for 3, which it needs if 3 is acknowledged and becomes the next base.
    EXPECT_EQ(valueOf(a.findSentState(3)->find(kGame, -1)).text, "start");
}

// With acknowledgements flowing, each end keeps the states of one round trip,
// not its window of 32: the sender forgets what is older than the newest its
// peer acknowledged, the receiver what is older than the newest base used.
TEST_F(ConnectionTest, EachEndKeepsTheStatesOfOneRoundTrip)
{
    for (int i = 0; i < 100; ++i) {
        // The monster is written while it is new to the base, then left as it stands.
        receive(b, send(a, Outgoing({{kGame, -1, {i, i, "x"}}, {kMonster, 3, {1, 1, "orc"}}}, {}, false)));
        // b answers every third message.
        if (i % 3 == 2)
            receive(a, send(b));
        // After i = 2 the acknowledgement of 2 leaves only state 2. Messages 3 and 4 make it
        // three, and 5 is acknowledged before the count is taken.
        EXPECT_LE(a.getSentStateCount(), 3) << i;
        // b needs one more: 3, 4 and 5 all stand on 2, so it holds 2 to 5 until 6 arrives with
        // base 5 and lets the older ones go.
        EXPECT_LE(b.getAcceptedStateCount(), 4) << i;
    }
    EXPECT_EQ(valueOf(b.getCommittedState().find(kGame, -1)).reliable, 99);
    // A key no message changed is one object in every state that holds it.
    const int last = a.getOutgoing() - 1;
    ASSERT_NE(a.findSentState(last), nullptr);
    ASSERT_NE(a.findSentState(last - 1), nullptr);
    // Compares the pointers, not the values: an unchanged object is shared between states and not
    // copied.
    EXPECT_EQ(a.findSentState(last)->find(kMonster, 3), a.findSentState(last - 1)->find(kMonster, 3));
}

TEST_F(ConnectionTest, AMessageWhoseBaseIsGoneIsNotApplied)
{
    receive(b, send(a, {{{kGame, -1, {1, 1, "x"}}}}));
    receive(a, send(b));
    // Drops b's states but not its numbers, so b goes on acknowledging 0 while it can no longer
    // build on it.
    b.resetStates();
    int received = b.getReceived();
    b.queueCommand("b's");
    // a writes against 0, which b no longer holds: only the acknowledgement counts.
    a.queueCommand("never twice");
    PackedData m = send(a, {{{kGame, -1, {2, 2, "y"}}}});
    EXPECT_EQ(a.getSendBase(), 0);
    PackedData fromB = send(b);
    receive(a, fromB);
    EXPECT_EQ(receive(b, m), NetReceive::MissingBase);
    // The received number stays, so b won't acknowledge the message and a keeps its command
    // queued.
    EXPECT_EQ(b.getReceived(), received);
    EXPECT_TRUE(ownerB.ran.empty());
    EXPECT_EQ(b.getDropLog().getCount(NetDrop::MissingBase), 1);
    // Once a's sent state 0 is out of its window a falls back to the prototypes and gets through.
    NetReceive r = NetReceive::MissingBase;
    // b sends nothing in the loop, so a's acknowledged number stays at 0 and only the limit on
    // kept states can push state 0 out. The queued command rides in each attempt and runs from the
    // one accepted.
    for (int i = 0; i < Connection::kKeptStates + 2 && r != NetReceive::Accepted; ++i)
        r = receive(b, send(a, {{{kGame, -1, {3, 3, "z"}}}}));
    EXPECT_EQ(r, NetReceive::Accepted);
    EXPECT_EQ(a.getSendBase(), -1);
    EXPECT_EQ(ownerB.ran, std::vector<String>{"never twice"});
    EXPECT_EQ(valueOf(b.getCommittedState().find(kGame, -1)).text, "z");
}

TEST_F(ConnectionTest, ReliableValuesCostNothingAgainstAnAcknowledgedBase)
{
    int written = 0;
    receive(b, send(a, {{{kMonster, 4, {5, 0, "orc"}}}}, &written));
    EXPECT_EQ(written, 1);
    // Nothing acknowledged yet: against the prototypes the key is new and goes whole.
    Outgoing same{{{kMonster, 4, {5, 0, "orc"}}}, {}, false};
    send(a, same, &written);
    EXPECT_EQ(written, 1);
    // Against the acknowledged state the reliable value changed in 0 needs no repeat.
    receive(a, send(b));
    ASSERT_EQ(a.getAcknowledged(), 0);
    // Message 1 was lost, but what counts is that the value last changed in 0, which b has.
    send(a, same, &written);
    EXPECT_EQ(written, 0);
}

TEST_F(ConnectionTest, KeysNewToTheBaseAreWrittenAndGoneKeysDropped)
{
    int written = 0;
    // Equal to the prototype, but new to the base: written anyway.
    Outgoing proto{{{kDoor, 7, {kDoor, 0, "entity"}}}, {}, false};
    ASSERT_EQ(receive(b, send(a, proto, &written)), NetReceive::Accepted);
    EXPECT_EQ(written, 1);
    EXPECT_TRUE(b.getCommittedState().contains(kDoor, 7));
    receive(a, send(b));
    send(a, proto, &written);
    // The door now stands in the acknowledged state with the same values, so no record is needed.
    EXPECT_EQ(written, 0);
    // The entity's number goes whatever its kind.
    ASSERT_EQ(receive(b, send(a, {{}, {7}})), NetReceive::Accepted);
    // The list carries only the number 7, and the removal under kAny finds the door.
    EXPECT_FALSE(b.getCommittedState().contains(kDoor, 7));
}

TEST_F(ConnectionTest, CommitsNameEveryKeyThatDiffersFromThePreviousCommit)
{
    receive(b, send(a, {{{kGame, -1, {1, 1, "a"}}, {kMonster, 1, {1, 1, "m"}}}}));
    receive(a, send(b));
    // 1 changes the game state and adds a door; it arrives, but a never hears of it.
    ASSERT_EQ(receive(b, send(a, {{{kGame, -1, {2, 2, "b"}}, {kDoor, 2, {2, 2, "d"}}}})), NetReceive::Accepted);
    // 2 stands on 0 again: the game state is back at 0's, the door is gone,
    // the monster changed; each of them differs from what b committed last.
    Outgoing third{{{kGame, -1, {1, 1, "a"}}, {kMonster, 1, {9, 9, "moved"}}}, {}, false};
    PackedData m = send(a, third);
    EXPECT_EQ(a.getSendBase(), 0);
    ASSERT_EQ(receive(b, m), NetReceive::Accepted);
    // The message has a record for the monster alone. The other two keys are named because b moves
    // from state 1 to one built on 0, which a comparison with the base would not show.
    std::vector<NetKey> changed(b.getChangedKeys().begin(), b.getChangedKeys().end());
    auto has = [&](int type, int id) {
        return std::find(changed.begin(), changed.end(), NetKey{type, id}) != changed.end();
    };
    EXPECT_TRUE(has(kGame, -1));
    EXPECT_TRUE(has(kMonster, 1));
    EXPECT_TRUE(has(kDoor, 2));
    EXPECT_EQ(changed.size(), 3u);
    EXPECT_EQ(valueOf(b.getCommittedState().find(kGame, -1)).text, "a");
}

TEST_F(ConnectionTest, BaselinesFallBackToThePrototypeAndTypeSixMatchesAnyType)
{
    PackedData m;
    a.beginSend(m, NetMessageType::ServerState);
    // The very same pointer is expected: the prototype is lent out, not copied.
    EXPECT_EQ(a.findBaseline(kDoor, 3), ownerA.getPrototype(kDoor));
    a.storeBaseline(makeObject({1, 1, "one"}), kDoor, 3);
    a.storeBaseline(makeObject({2, 2, "two"}), kDoor, 3);
    a.storeBaseline(makeObject({3, 3, "m"}), kMonster, 3);
    a.storeBaseline(makeObject({4, 4, "g"}), kGame, -1);
    EXPECT_EQ(valueOf(a.findBaseline(kDoor, 3)).text, "two");
    // The second door replaced the first, so the keys are the door, the monster and the game
    // state.
    EXPECT_EQ(a.getBuildingState()->count(), 3);
    // The wildcard must not reach the game state, which goes only under its own type.
    EXPECT_FALSE(a.removeBaseline(kAny, -1));
    // One call takes both the door and the monster with number 3.
    EXPECT_TRUE(a.removeBaseline(kAny, 3));
    EXPECT_FALSE(a.hasStoredBaseline(kDoor, 3));
    EXPECT_FALSE(a.hasStoredBaseline(kMonster, 3));
    EXPECT_TRUE(a.removeBaseline(kGame, -1));
    EXPECT_FALSE(a.removeBaseline(kGame, -1));
    a.endSend();
    // Outside a message there is no state to change.
    EXPECT_EQ(a.findBaseline(kDoor, 3), ownerA.getPrototype(kDoor));
    a.storeBaseline(makeObject({1, 1, "lost"}), kDoor, 3);
    EXPECT_FALSE(a.removeBaseline(kDoor, 3));
}

TEST_F(ConnectionTest, ResetsStartAgainFromThePrototypes)
{
    receive(b, send(a, {{{kGame, -1, {1, 1, "a"}}}}));
    receive(a, send(b));
    a.queueCommand("pending");
    a.resetStates();
    EXPECT_EQ(a.getSentStateCount(), 0);
    EXPECT_EQ(a.getAcknowledged(), 0); // the numbers stay
    send(a);
    // Acknowledgement 0 is still on record, but its state is gone, so the message stands on the
    // prototypes.
    EXPECT_EQ(a.getSendBase(), -1);
    // Unlike resetStates this also clears the numbers and the queue, as for a new connection.
    a.reset();
    EXPECT_EQ(a.getOutgoing(), 0);
    EXPECT_EQ(a.getReceived(), -1);
    EXPECT_EQ(a.getExecuted(), -1);
    EXPECT_EQ(a.getAcknowledged(), -1);
    EXPECT_TRUE(a.getQueue().empty());
    EXPECT_EQ(a.getAcceptedStateCount(), 0);
}

TEST_F(ConnectionTest, MalformedHeadersAreDroppedWholeAckIncluded)
{
    // Leaves a with 2 as its received number, so 3 would be the next sequence and the window is
    // counted from 2.
    for (int i = 0; i < 3; ++i)
        receive(a, send(b));
    // With ten messages sent, an acknowledgement of 0 is valid and can't be what gets a case
    // dropped.
    for (int i = 0; i < 10; ++i)
        send(a);
    a.queueCommand("kept");
    struct Case {
        const char* name;
        PackedData message;
        NetDrop cause;
    };
    // Each header departs in a single field from one that would be taken; the arguments are
    // acknowledgement, sequence and base.
    Case cases[] = {
        {"an ack of a message not sent", header(a.getOutgoing() + 9000, 3, -1), NetDrop::Acknowledgement},
        {"an ack below -1", header(-2, 3, -1), NetDrop::Header},
        {"a negative sequence", header(0, -1, -1), NetDrop::Header},
        {"a sequence far ahead", header(0, 2 + Connection::kSequenceWindow + 1, -1), NetDrop::SequenceJump},
        {"a base not below its sequence", header(0, 4, 4), NetDrop::Header},
        {"a base below -1", header(0, 4, -2), NetDrop::Header},
    };
    for (Case& c : cases) {
        // Several cases share a cause, so the count is compared with the one just before.
        int before = a.getDropLog().getCount(c.cause);
        EXPECT_EQ(receive(a, c.message), NetReceive::Dropped) << c.name;
        EXPECT_EQ(a.getDropLog().getCount(c.cause), before + 1) << c.name;
        EXPECT_EQ(a.getQueue().size(), 1u) << c.name;
        EXPECT_EQ(a.getReceived(), 2) << c.name;
    }
    // This header ends after the acknowledgement, with no sequence or base to read.
    PackedData cut;
    cut.packed = true;
    cut.writeUInt(3, 8);
    cut.writeInt(0, 32);
    EXPECT_EQ(receive(a, cut), NetReceive::Dropped);
    // Four of the cases above plus the cut header.
    EXPECT_EQ(a.getDropLog().getCount(NetDrop::Header), 5);
    // A sequence at the edge of the window is taken.
    EXPECT_EQ(receive(a, header(0, 2 + Connection::kSequenceWindow, -1)), NetReceive::Accepted);
}

TEST_F(ConnectionTest, AnEndCatchesUpWithAPeerThatTookADamagedSequence)
{
    for (int i = 0; i < 3; ++i)
        receive(b, send(a));
    // b took one of a's messages with its sequence damaged to 700.
    ASSERT_EQ(receive(b, header(-1, 700, -1)), NetReceive::Accepted);
    // b's acknowledgements of 700 are dropped, but a's numbering moves past them
    // instead of waiting 700 messages for b to take one again.
    EXPECT_EQ(receive(a, send(b)), NetReceive::Dropped);
    // The dropped message acknowledged 700, and the next number is one past it. At 3, where a
    // stood, b would have called a's messages stale.
    EXPECT_EQ(a.getOutgoing(), 701);
    a.queueCommand("after");
    EXPECT_EQ(receive(b, send(a)), NetReceive::Accepted);
    EXPECT_EQ(ownerB.ran, std::vector<String>{"after"});
    EXPECT_EQ(receive(a, send(b)), NetReceive::Accepted);
    EXPECT_TRUE(a.getQueue().empty());
    // Never beyond the window of what b is known to have taken.
    int outgoing = a.getOutgoing();
    // An acknowledgement of n moves the numbering to n + 1. So beyond itself would lead one too
    // far and changes nothing, while beyond - 1 leads exactly to the limit.
    int beyond = a.getAcknowledged() + Connection::kSequenceWindow;
    EXPECT_EQ(receive(a, header(beyond, b.getOutgoing(), -1)), NetReceive::Dropped);
    EXPECT_EQ(a.getOutgoing(), outgoing);
    EXPECT_EQ(receive(a, header(beyond - 1, b.getOutgoing(), -1)), NetReceive::Dropped);
    EXPECT_EQ(a.getOutgoing(), beyond);
    // b last took 701, the number a also has as acknowledged, so a message at the limit still
    // falls within b's window.
    EXPECT_EQ(receive(b, send(a)), NetReceive::Accepted);
}

TEST_F(ConnectionTest, CommandListsBeyondTheirCapsFail)
{
    // Builds message 50 on no base, with a command list whose stamps start at firstStamp and grow
    // by step. A step of 0 gives them all the same stamp, which is allowed.
    auto withCommands = [](int count, int textBytes, int firstStamp, int step) {
        PackedData m;
        m.packed = true;
        m.writeUInt(3, 8);
        m.writeInt(-1, 32);
        m.writeInt(50, 32);
        m.writeInt(-1, 32);
        m.writeBool(true);
        m.writeInt(count, 32);
        for (int i = 0; i < count; ++i) {
            m.writeInt(firstStamp + i * step, 32);
            m.writeString(String(static_cast<size_t>(textBytes), 'x'));
        }
        m.writeBool(false);
        m.writeBool(false);
        return m;
    };
    struct Case {
        const char* name;
        int count, textBytes, firstStamp, step;
        bool taken;
    };
    // A stamp may not be above the number of its message, so 51 fails in message 50. A list that
    // is announced but has no entries fails too, since an empty list is written as a single false
    // bit.
    const Case cases[] = {
        {"1024 commands", 1024, 1, 0, 0, true},       {"1025 commands", 1025, 1, 0, 0, false},
        {"a 1024-byte text", 1, 1024, 0, 0, true},    {"a 1025-byte text", 1, 1025, 0, 0, false},
        {"stamps out of order", 2, 1, 10, -1, false}, {"a stamp after the message", 1, 1, 51, 0, false},
        {"a count of zero", 0, 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        // A new connection for each case: one that took message 50 would call the next one stale.
        Owner owner;
        Connection fresh(&owner);
        NetReceive r = receive(fresh, withCommands(c.count, c.textBytes, c.firstStamp, c.step));
        EXPECT_EQ(r == NetReceive::Accepted, c.taken) << c.name;
        EXPECT_EQ(fresh.getDropLog().getCount(NetDrop::Commands), c.taken ? 0 : 1) << c.name;
        // A list that fails runs nothing, not even the entries ahead of the faulty one, such as
        // stamp 10 before stamp 9.
        EXPECT_EQ(static_cast<int>(owner.ran.size()), c.taken ? c.count : 0) << c.name;
        EXPECT_EQ(fresh.getReceived(), c.taken ? 50 : -1) << c.name;
    }
}

TEST_F(ConnectionTest, AMessageThatDoesNotReadWholeIsDroppedWhole)
{
    a.queueCommand("must not run");
    PackedData m = send(a, {{{kGame, -1, {1, 2, "three"}}}});
    PackedData longer = m;
    // Eight more bits stay unread after the last record, and a message has to be used up
    // completely.
    longer.writeUInt(0xFF, 8);
    EXPECT_EQ(receive(b, longer), NetReceive::Dropped);
    EXPECT_EQ(b.getDropLog().getCount(NetDrop::Body), 1);
    // The list had been read without fault by then, so commands have to wait until the whole
    // message is accepted.
    EXPECT_TRUE(ownerB.ran.empty());
    EXPECT_EQ(b.getReceived(), -1);
    EXPECT_TRUE(b.getCommittedState().empty());
    // The same sequence is still welcome, because the failed attempt left the received number at
    // -1.
    EXPECT_EQ(receive(b, m), NetReceive::Accepted);
    EXPECT_EQ(ownerB.ran, std::vector<String>{"must not run"});
}

TEST_F(ConnectionTest, StartGameSetsReceivedBeforeItsCommands)
{
    b.queueCommand("hnd 1 a.wav");
    // The command is stamped 0 and rides in four lost messages, so the start message is number 4
    // and still carries it.
    for (int i = 0; i < 4; ++i)
        send(b);
    PackedData start;
    b.beginSend(start, NetMessageType::StartGame);
    // Goes between the header and the commands, where Reader looks for it.
    start.writeInt(2, 32); // start level
    b.writeCommands(start);
    b.endSend();
    // A reader of its own, since the level it read is checked below.
    Reader reader(a);
    ASSERT_EQ(a.receive(localPeer(), start, 0, reader), NetReceive::Accepted);
    EXPECT_EQ(reader.startLevel, 2);
    EXPECT_EQ(a.getReceived(), 4);
    EXPECT_EQ(a.getExecuted(), 4);
    EXPECT_EQ(ownerA.ran, std::vector<String>{"hnd 1 a.wav"});
    EXPECT_EQ(a.getAcknowledged(), -1); // StartGame carries no acknowledgement
}

TEST_F(ConnectionTest, DatagramsBecomeWholeCheckedMessagesOneAtATime)
{
    constexpr uint32_t kKey = 0x5EC0DE21u;
    // Three texts of about 1000 bytes make the message longer than two full pieces, so it travels
    // in three.
    for (int i = 0; i < 3; ++i)
        a.queueCommand(String::format("c%d ", i) + String(1000, 'x'));
    PackedData big = send(a, {{{kGame, -1, {1, 2, "three"}}}});
    ASSERT_GT(big.getSize(), 2 * kMaxPieceBytes);
    Reader reader(b);
    std::vector<NetReceive> results;
    for (auto& [from, datagram] : overUdp(big, kKey))
        results.push_back(b.receive(from, datagram, kKey, reader));
    // Each piece is offered as a piece, and the message they complete by its own type.
    using R = NetReceive;
    EXPECT_EQ(results, (std::vector<R>{R::Piece, R::Piece, R::Accepted}));
    const int piece = static_cast<int>(NetMessageType::Fragment), state = static_cast<int>(NetMessageType::ServerState);
    // The last datagram is offered twice, once as a piece and once as the message it completes.
    EXPECT_EQ(reader.admitted, (std::vector<int>{piece, piece, piece, state}));
    // Pieces don't count as sequenced messages, so there is one call for three datagrams.
    EXPECT_EQ(reader.ended, std::vector<bool>{true});
    ASSERT_EQ(ownerB.ran.size(), 3u);
    EXPECT_EQ(valueOf(b.getCommittedState().find(kGame, -1)).text, "three");

    // Under another key the message does not read: dropped whole, nothing run.
    a.queueCommand("never");
    // The earlier commands were never acknowledged and ride again, so this message comes in pieces
    // too.
    for (auto& [from, datagram] : overUdp(send(a), kKey))
        results.push_back(b.receive(from, datagram, kKey + 1, reader));
    EXPECT_EQ(results.back(), R::Dropped);
    EXPECT_EQ(ownerB.ran.size(), 3u);
    EXPECT_EQ(b.getReceived(), 0);
    // The pieces were joined without complaint; the wrong key shows only when the whole message is
    // read.
    EXPECT_EQ(b.getFragments().getDropLog().getTotal(), 0);
}

TEST_F(ConnectionTest, PiecesThatOvertakeEachOtherStillCommitTheirStates)
{
    constexpr uint32_t kKey = 0x0DDBA11u;
    for (int i = 0; i < 3; ++i)
        a.queueCommand(String::format("c%d ", i) + String(1000, 'x'));
    // Nothing is acknowledged to a, so all three commands ride in each message and each one needs
    // three pieces.
    auto pieces = [&](const char* text) { return overUdp(send(a, {{{kGame, -1, {1, 2, text}}}}), kKey); };
    auto first = pieces("one");
    auto second = pieces("two");
    auto third = pieces("three");
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(third.size(), 3u);
    Reader reader(b);
    auto give = [&](std::pair<NetAddress, PackedData>& d) { return b.receive(d.first, d.second, kKey, reader); };
    using R = NetReceive;

    // The last piece first: the state still comes whole.
    std::vector<R> results;
    for (int i = 2; i >= 0; --i)
        results.push_back(give(first[static_cast<size_t>(i)]));
    // The message is complete at whichever piece arrives last, here the first one.
    EXPECT_EQ(results, (std::vector<R>{R::Piece, R::Piece, R::Accepted}));
    EXPECT_EQ(valueOf(b.getCommittedState().find(kGame, -1)).text, "one");

    // The third message overtakes the second and completes first: it is
    // taken, and the second, older, is given up with its late piece.
    results.clear();
    // The fifth datagram completes the third message. The sixth belongs to the second one, already
    // given up, and must not start a new message in the making.
    for (auto* d : {&second[0], &third[2], &third[0], &second[1], &third[1], &second[2]})
        results.push_back(give(*d));
    EXPECT_EQ(results, (std::vector<R>{R::Piece, R::Piece, R::Piece, R::Piece, R::Accepted, R::Piece}));
    EXPECT_EQ(valueOf(b.getCommittedState().find(kGame, -1)).text, "three");
    // The second message is the one that was broken off.
    EXPECT_EQ(b.getFragments().getBrokenCount(), 1);
    EXPECT_EQ(b.getFragments().getMessagesInMaking(), 0);
    // Each command ran once, in order.
    ASSERT_EQ(ownerB.ran.size(), 3u);
    // The text has to begin with its number, hence position 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ownerB.ran[static_cast<size_t>(i)].find(String::format("c%d ", i)), 0u) << i;
    EXPECT_EQ(b.getFragments().getDropLog().getTotal(), 0);
}

TEST_F(ConnectionTest, TheHandlerDecidesWhatIsReadAndHowFar)
{
    a.queueCommand("must not run");
    PackedData state = send(a);
    PackedData keepAlive;
    keepAlive.packed = true;
    keepAlive.writeUInt(static_cast<uint32_t>(NetMessageType::KeepAlive), 8);
    keepAlive.writeUInt(7, 32);
    using R = NetReceive;
    struct Case {
        const char* what;
        PackedData* message;
        int refuse;
        bool refuseBody;
        R result;
        int bodyDrops;
    };
    // The order matters: the body drops are counted on one connection over all cases, so only the
    // last expects 1.
    Case cases[] = {
        {"a kind not taken now", &state, static_cast<int>(NetMessageType::ServerState), false, R::Refused, 0},
        {"a message without a sequence", &keepAlive, -1, false, R::Handled, 0},
        {"a body with a value the reader cannot use", &state, -1, true, R::Dropped, 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reader reader(b);
        reader.refuse = c.refuse;
        reader.refuseBody = c.refuseBody;
        // Reading uses a message up, and the state message is needed again for the third case and
        // after the loop.
        PackedData copy = *c.message;
        EXPECT_EQ(b.receive(localPeer(), copy, 0, reader), c.result);
        EXPECT_EQ(b.getDropLog().getCount(NetDrop::Body), c.bodyDrops);
        // Only a message that got as far as its body is reported as ended; a refused kind and one
        // without a sequence are not.
        EXPECT_EQ(reader.ended, c.refuseBody ? std::vector<bool>{false} : std::vector<bool>{});
    }
    EXPECT_TRUE(ownerB.ran.empty());
    EXPECT_EQ(b.getReceived(), -1);
    // The refusals left nothing behind: the same message is taken and its command runs for the
    // first time.
    EXPECT_EQ(receive(b, state), NetReceive::Accepted);
    EXPECT_EQ(ownerB.ran, std::vector<String>{"must not run"});
}

TEST_F(ConnectionTest, TheMessagePiecesCompleteMayEndTheirConnection)
{
    // As a server deletes the record of a client whose Disconnect came in pieces.
    PackedData disconnect;
    disconnect.packed = true;
    disconnect.writeUInt(static_cast<uint32_t>(NetMessageType::Disconnect), 8);
    disconnect.writeString(String(3000, 'd'));
    // From new, because the reader deletes it while the last of the three pieces is being
    // received. No datagram follows, so the loop doesn't use the pointer again.
    auto* owned = new Connection(&ownerB);
    Reader reader(*owned);
    reader.deleteOnHandle = true;
    std::vector<NetReceive> results;
    for (auto& [from, datagram] : overUdp(disconnect, 3))
        results.push_back(owned->receive(from, datagram, 3, reader));
    // The result still has to come back after the deletion, so receive may not touch its members
    // once handleMessage returns.
    EXPECT_EQ(results.back(), NetReceive::Handled);
    EXPECT_EQ(reader.handled, std::vector<NetMessageType>{NetMessageType::Disconnect});
}

TEST_F(ConnectionTest, QueueCapsAreReportedToTheOwner)
{
    String tooLong(Connection::kMaxCommandBytes + 1, 'x');
    // A text that is too long is refused and reported, but doesn't end the connection as a full
    // queue does.
    EXPECT_FALSE(a.queueCommand(tooLong));
    EXPECT_EQ(report.errors().size(), 1u);
    EXPECT_TRUE(a.update(0.0f));
    EXPECT_TRUE(a.queueCommand(String(Connection::kMaxCommandBytes, 'y')));

    // Starts at 1 because the long text above already fills one place.
    for (int i = 1; i < Connection::kMaxCommands; ++i)
        ASSERT_TRUE(a.queueCommand("c")) << i;
    EXPECT_TRUE(a.update(0.0f));
    EXPECT_FALSE(a.queueCommand("one too many"));
    EXPECT_EQ(static_cast<int>(a.getQueue().size()), Connection::kMaxCommands);
    report.clear();
    EXPECT_FALSE(a.update(0.0f));
    // The failure lasts, but the warning is given only once.
    EXPECT_FALSE(a.update(0.0f));
    EXPECT_EQ(report.at(kPrintWarning).size(), 1u);

    Owner owner;
    Connection bytes(&owner);
    String kilobyte(1000, 'k');
    int taken = 0;
    while (bytes.queueCommand(kilobyte))
        ++taken;
    // Only the bytes of the texts count towards this cap, and the last whole text that fits is
    // taken.
    EXPECT_EQ(taken, Connection::kMaxQueueBytes / 1000);
    EXPECT_FALSE(bytes.update(0.0f));

    Connection aging(&owner);
    aging.queueCommand("old");
    EXPECT_TRUE(aging.update(59.9f));
    // The command is now 60.1 seconds old, which is past the limit; 59.9 was still within it.
    EXPECT_FALSE(aging.update(0.2f));
    aging.reset();
    // An empty queue has nothing that ages, however long the frame.
    EXPECT_TRUE(aging.update(100.0f));
}

TEST_F(ConnectionTest, DropsAreLoggedAtMostOncePerCauseAndSecond)
{
    report.clear();
    for (int i = 0; i < 50; ++i) {
        receive(a, header(-2, 3, -1));
        receive(a, header(-1, 99999, -1));
    }
    EXPECT_EQ(a.getDropLog().getCount(NetDrop::Header), 50);
    EXPECT_EQ(a.getDropLog().getCount(NetDrop::SequenceJump), 50);
    // The 100 drops come in quick succession, so each of the two causes prints a single line while
    // the counts above still include every drop.
    EXPECT_EQ(report.at(kPrintWarning).size(), 2u);
}
