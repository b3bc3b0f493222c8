/*
 * Exercises the network system: its address and port helpers, its log lines, the in-process queue
 * used in place of sockets, the splitting of long messages, and real UDP on 127.0.0.1. NetTest
 * builds the services, LoopbackTest adds local mode, and PieceTest reads sent pieces back through
 * the queue. A send lands in that queue in local mode or when the destination is marked local, and
 * receive takes entries by the receiving socket's port. Log output gathers in the fixture's
 * report, so a test that counts lines clears it first.
 */
#include <algorithm>

#include "engine/data/PackedData.h"
#include "platform/mac/base/MacNetworkSystem.h"
#include "tests/net/transport/NetFixture.h"

namespace {

// Lines of the plain level, as the capture holds them.
std::vector<String> plainLines(const ReportCapture& report) { return report.at(kPrintPlain); }

} // namespace

TEST_F(NetTest, InitStartsOnlyOutsideLocalModeAndOnce)
{
    // The services ran init outside local mode.
    EXPECT_TRUE(net().isInitialised());

    // The services' own system has already run init, so a new one is needed to see init refuse.
    // Clearing the report afterwards leaves out whatever the setup logged.
    NetworkSystem::destroy();
    NetworkSystem::create(new MacNetworkSystem);
    report.clear();
    gNetworkSystem->registerVars();
    gNetworkSystem->setLocalMode(true);
    gNetworkSystem->init();
    EXPECT_FALSE(gNetworkSystem->isInitialised());
    gNetworkSystem->setLocalMode(false);
    gNetworkSystem->init();
    gNetworkSystem->init();
    EXPECT_TRUE(gNetworkSystem->isInitialised());
    EXPECT_EQ(report.at(kPrintDeveloper), std::vector<String>{"Initializing networking\n"});
}

TEST_F(NetTest, MapPortTakesSettingsWithinThePortRange)
{
    struct Case {
        const char* value;
        int expected;
    };
    // Above 65535 a setting names no port: binding would take its low 16 bits.
    const Case cases[] = {{"999", 26504},   {"1000", 1000},    {"27000", 27000}, {"65535", 65535},
                          {"65536", 26504}, {"100000", 26504}, {"-5", 26504},    {"abc", 26504}};
    for (const Case& c : cases) {
        // A setting from 1000 to 65535 replaces the default 26504; 999, 65536, -5 and text fall
        // back to it. Cut to 16 bits, 100000 would become 34464, a port nobody asked for.
        setVar("PortServer", c.value);
        EXPECT_EQ(net().mapPort(26504), c.expected) << c.value;
    }
    setVar("PortClient", "30000");
    setVar("PortMSClient", "30001");
    // Three default ports have a variable of their own; a port outside them, such as 27000 or
    // 26506, comes back unchanged.
    EXPECT_EQ(net().mapPort(26503), 30000);
    EXPECT_EQ(net().mapPort(26505), 30001);
    EXPECT_EQ(net().mapPort(27000), 27000);
    EXPECT_EQ(net().mapPort(26506), 26506);
}

TEST_F(NetTest, ValidIpAddresses)
{
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {{"10.0.0.1", true},        {"127.0.0.1", true},        {"192.168.1.255", true},
                          {"0.0.0.0", false},        {"255.255.255.255", false}, {"", false},
                          {"not an address", false}, {"10.0.0.256", false}};
    for (const Case& c : cases)
        EXPECT_EQ(NetworkSystem::isValidIpAddress(c.text), c.valid) << c.text;
}

TEST_F(NetTest, AddressesCompareByHostPortAndFamily)
{
    NetAddress a = loopback(26504);
    EXPECT_EQ(a.family, kNetFamilyIPv4);
    EXPECT_EQ(NetworkSystem::getAddressText(a), "127.0.0.1");
    EXPECT_EQ(NetworkSystem::getPort(a), 26504);
    // Network order in the 16 bytes: 26504 is 0x6788.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&a);
    EXPECT_EQ(bytes[2], 0x67);
    EXPECT_EQ(bytes[3], 0x88);
    EXPECT_EQ(bytes[4], 127);
    EXPECT_EQ(bytes[7], 1);

    // Each of these differs from a in one respect: the port, the local mark or the host. sameHost
    // must overlook the first and notice the other two.
    NetAddress otherPort = loopback(26503);
    NetAddress marked = a;
    NetworkSystem::markLocal(marked);
    NetAddress otherHost;
    NetworkSystem::makeAddress(otherHost, "10.0.0.1", 26504);
    EXPECT_TRUE(NetworkSystem::isLocal(marked));
    EXPECT_FALSE(NetworkSystem::isLocal(a));
    EXPECT_TRUE(NetworkSystem::sameAddress(a, loopback(26504)));
    EXPECT_FALSE(NetworkSystem::sameAddress(a, otherPort));
    EXPECT_TRUE(NetworkSystem::sameHost(a, otherPort));
    EXPECT_FALSE(NetworkSystem::sameHost(a, marked));
    EXPECT_FALSE(NetworkSystem::sameHost(a, otherHost));

    // The host resolver's text ends in a line break, which the parser accepts.
    NetAddress parsed;
    NetworkSystem::makeAddress(parsed, "127.0.0.1\n", 5);
    EXPECT_TRUE(NetworkSystem::sameAddress(parsed, loopback(5)));
    EXPECT_EQ(NetworkSystem::resolveHostName("localhost"), "127.0.0.1\n");
    EXPECT_EQ(NetworkSystem::resolveHostName(""), "");
}

TEST_F(NetTest, AddressWireFormIsFourPartsThenThePort)
{
    NetAddress a;
    NetworkSystem::makeAddress(a, "10.1.2.250", 26505);
    PackedData m;
    m.packed = true;
    NetworkSystem::writeAddress(m, a);
    // Four parts of 8 bits and a port of 16 make 48. 26505 is 0x6789, so b[4] is 0x89 and b[5] is
    // 0x67, the reverse of the order inside NetAddress.
    EXPECT_EQ(m.getBitCount(), 48);
    const auto* b = reinterpret_cast<const unsigned char*>(m.getData());
    EXPECT_EQ(b[0], 10);
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ(b[2], 2);
    EXPECT_EQ(b[3], 250);
    EXPECT_EQ(b[4] | (b[5] << 8), 26505); // host order, least significant bits first
    m.rewind();
    NetAddress back;
    NetworkSystem::readAddress(m, back);
    EXPECT_TRUE(NetworkSystem::sameAddress(back, a));
}

TEST_F(NetTest, SocketAddressesFollowTheMode)
{
    NetAddress a;
    // The third argument asks for the broadcast address, the fourth for the wildcard address; with
    // neither, the machine's own is used. Local mode overrides both, as the last call shows.
    net().makeSocketAddress(a, 26504, true, false);
    EXPECT_EQ(NetworkSystem::getAddressText(a), "255.255.255.255");
    net().makeSocketAddress(a, 26504, false, true);
    EXPECT_EQ(NetworkSystem::getAddressText(a), "0.0.0.0");
    // This machine's own address: whatever the host name resolves to, never the broadcast address.
    net().makeSocketAddress(a, 26504, false, false);
    EXPECT_TRUE(NetworkSystem::isValidIpAddress(NetworkSystem::getAddressText(a)));
    EXPECT_EQ(NetworkSystem::getPort(a), 26504);
    net().setLocalMode(true);
    net().makeSocketAddress(a, 26503, true, true);
    EXPECT_EQ(NetworkSystem::getAddressText(a), "127.0.0.1");
    EXPECT_EQ(a.family, kNetFamilyIPv4);
}

TEST_F(NetTest, ScramblingByTypeAndPath)
{
    NetAddress remote = loopback(26504);
    NetAddress local = remote;
    NetworkSystem::markLocal(local);
    for (int type = 0; type < kNetMessageTypeCount; ++type) {
        // Types 0, 2, 4, 5 and 16 upwards travel unscrambled; 16 is the type of a piece. Type 3 is
        // among the scrambled ones, so the last check shows local mode alone turning it off.
        bool clear = type == 0 || type == 2 || type == 4 || type == 5 || type >= 16;
        EXPECT_EQ(net().shouldScramble(type, remote), !clear) << type;
        EXPECT_FALSE(net().shouldScramble(type, local)) << type;
    }
    net().setLocalMode(true);
    EXPECT_FALSE(net().shouldScramble(3, remote));
}

TEST_F(NetTest, SequenceLogWithLastFive)
{
    setVar("n_printPacketLoss", "1");
    NetAddress from = loopback(26503);
    struct Case {
        int received;
        std::vector<String> lines;
    };
    // The last number seen is passed in as 5 every time, so the cases do not build on one another.
    // A repeated 5 and the next number, 6, are silent; 9 leaves 6, 7 and 8 missing; 3 is behind,
    // so it counts as out of order.
    const Case cases[] = {
        {5, {}},
        {6, {}},
        {9, {"Lost packet - 6 (127.0.0.1)\n", "Lost packet - 7 (127.0.0.1)\n", "Lost packet - 8 (127.0.0.1)\n"}},
        {3, {"Out of order packet - 3 (127.0.0.1)\n"}},
    };
    for (const Case& c : cases) {
        report.clear();
        net().trackSequence(from, c.received, 5);
        EXPECT_EQ(plainLines(report), c.lines) << c.received;
    }
    setVar("n_printPacketLoss", "0");
    report.clear();
    net().trackSequence(from, 9, 5);
    EXPECT_TRUE(plainLines(report).empty());
}

// ---------------------------------------------------------------- sending and the loopback queue

class LoopbackTest : public NetTest {
protected:
    // The base must run first, since it creates the network system that setLocalMode works on. The
    // two sockets stay unopened: in local mode their addresses serve to pick queue entries by
    // port.
    void SetUp() override
    {
        NetTest::SetUp();
        net().setLocalMode(true);
        server.address = loopback(26504);
        client.address = loopback(26503);
    }
    NetSocket server, client;
};

TEST_F(LoopbackTest, EmptyMessageIsNeverSent)
{
    PackedData empty;
    report.clear();
    EXPECT_FALSE(net().send(client, server.address, empty));
    EXPECT_EQ(net().getLoopbackCount(), 0);
    EXPECT_EQ(report.count(), 0u);
}

TEST_F(LoopbackTest, SimulatedLossDropsEverySendAtOneAndNoneAtZero)
{
    PackedData m = makeMessage(20);
    setVar("n_simulatePacketLoss", "1.0");
    report.clear();
    // A dropped message still returns true: to the caller, simulated loss looks like a send that
    // worked. The count of 5 further down covers the second round alone, as the dropped ones left
    // no entry.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(net().send(client, server.address, m));
    EXPECT_EQ(net().getLoopbackCount(), 0);
    EXPECT_EQ(plainLines(report), std::vector<String>(5, "Packet dropped (testing)\n"));

    setVar("n_simulatePacketLoss", "0.0");
    report.clear();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(net().send(client, server.address, m));
    EXPECT_EQ(net().getLoopbackCount(), 5);
    EXPECT_TRUE(plainLines(report).empty());
}

TEST_F(LoopbackTest, DuplicatesMakeTwoEntries)
{
    setVar("n_simulateDuplicateMessages", "1");
    PackedData m = makeMessage(7);
    EXPECT_TRUE(net().send(client, server.address, m));
    EXPECT_EQ(net().getLoopbackCount(), 2);
}

TEST_F(LoopbackTest, PortsKeepTheirOwnEntriesInOrder)
{
    PackedData first = makeMessage(10, 1, 1), second = makeMessage(11, 1, 2);
    first.writeBits(5, 3); // a last byte only partly used keeps its bit count
    net().send(client, server.address, first);
    net().send(client, server.address, second);
    EXPECT_FALSE(net().hasPacket(client));
    ASSERT_TRUE(net().hasPacket(server));

    PackedData out;
    NetAddress from;
    net().receive(server, out, from);
    EXPECT_TRUE(sameBytes(out, first));
    EXPECT_TRUE(out.packed);
    EXPECT_EQ(out.getBitCount(), first.getBitCount());
    // The sender's address arrives with the local mark and the client's own port, which lets a
    // reply find its way back through the queue.
    EXPECT_TRUE(NetworkSystem::isLocal(from));
    EXPECT_EQ(NetworkSystem::getPort(from), 26503);
    PackedData out2;
    net().receive(server, out2, from);
    EXPECT_TRUE(sameBytes(out2, second));
    EXPECT_FALSE(net().hasPacket(server));
}

TEST_F(LoopbackTest, EachPortKeepsItsNewestEntriesOnly)
{
    // Six more than the limit: the oldest six, numbered 0 to 5, give way, so the first one read is
    // 6. The later message to the client counts against its own port's limit and pushes nothing
    // out, hence the limit plus one.
    for (int i = 0; i < NetworkSystem::kMaxLoopbackPerPort + 6; ++i) {
        PackedData m;
        m.packed = true;
        m.writeInt(i, 32);
        net().send(client, server.address, m);
    }
    PackedData toClient = makeMessage(3);
    net().send(server, client.address, toClient);
    EXPECT_EQ(net().getLoopbackCount(), NetworkSystem::kMaxLoopbackPerPort + 1);
    PackedData out;
    NetAddress from;
    net().receive(server, out, from);
    out.rewind();
    EXPECT_EQ(out.readInt(32), 6);
    EXPECT_TRUE(net().hasPacket(client));
}

TEST_F(LoopbackTest, LengthLogLinesByDestinationPort)
{
    setVar("n_printMessageLengths", "1");
    struct Case {
        int port;
        const char* line;
    };
    const Case cases[] = {{26504, "c2s 5 to 127.0.0.1\n"},
                          {26503, "s2c 5 to 127.0.0.1\n"},
                          {26505, "2msc 5 to 127.0.0.1\n"},
                          {26506, "2ms 5 to 127.0.0.1\n"},
                          {27000, nullptr}};
    for (const Case& c : cases) {
        report.clear();
        PackedData m = makeMessage(5);
        net().send(client, loopback(c.port), m);
        std::vector<String> expected;
        if (c.line)
            expected.push_back(c.line);
        EXPECT_EQ(plainLines(report), expected) << c.port;
    }
}

TEST_F(LoopbackTest, MarkedDestinationsUseTheQueueOutsideLocalMode)
{
    // With local mode off, the mark alone sends the message to the queue. The queue takes it
    // whole, though 2000 bytes to an unmarked address would need pieces.
    net().setLocalMode(false);
    NetAddress marked = server.address;
    NetworkSystem::markLocal(marked);
    PackedData m = makeMessage(2000);
    EXPECT_FALSE(net().needsFragments(marked, m));
    EXPECT_TRUE(net().send(client, marked, m));
    EXPECT_EQ(net().getLoopbackCount(), 1);
    EXPECT_TRUE(net().hasPacket(server)); // though the socket is not open
}

// ---------------------------------------------------------------- pieces

class PieceTest : public LoopbackTest {
protected:
    // Pieces sent through the queue to the server's port, read back as (id, offset, length, payload bytes).
    struct Piece {
        int id, offset, length, bytes;
    };
    std::vector<Piece> sendInPieces(int size)
    {
        NetAddress to = server.address;
        NetworkSystem::markLocal(to);
        PackedData m = makeMessage(size);
        EXPECT_TRUE(net().sendFragmented(client, to, m));
        std::vector<Piece> pieces;
        while (net().hasPacket(server)) {
            PackedData p;
            NetAddress from;
            net().receive(server, p, from);
            p.rewind();
            EXPECT_EQ(p.readUInt(8), 16u);
            // Braces are needed here: they fix the order of the reads from left to right, as
            // parentheses would not. The header is 8 + 3 * 16 = 56 bits, or 7 bytes, and the rest
            // of the packet is payload.
            Piece piece{static_cast<int>(p.readUInt(16)), static_cast<int>(p.readUInt(16)),
                        static_cast<int>(p.readUInt(16)), p.getSize() - kPieceHeaderBytes};
            pieces.push_back(piece);
        }
        return pieces;
    }
};

TEST_F(PieceTest, OnlyMessagesAbove1300BytesNeedPieces)
{
    net().setLocalMode(false);
    NetAddress remote = loopback(26504);
    EXPECT_FALSE(net().needsFragments(remote, makeMessage(1300)));
    EXPECT_TRUE(net().needsFragments(remote, makeMessage(1301)));
    net().setLocalMode(true);
    EXPECT_FALSE(net().needsFragments(remote, makeMessage(1301)));
}

TEST_F(PieceTest, PiecesOfAMessage)
{
    struct Case {
        int size;
        std::vector<std::pair<int, int>> offsetsAndLengths;
    };
    // A whole number of pieces ends with an empty one, or no receiver would complete it.
    const Case cases[] = {
        {1301, {{0, 1300}, {1300, 1}}},
        {2600, {{0, 1300}, {1300, 1300}, {2600, 0}}},
        {3900, {{0, 1300}, {1300, 1300}, {2600, 1300}, {3900, 0}}},
        {40000, {}},
    };
    // 40000 bytes have no list and get the general checks alone: 30 pieces of 1300 and one of
    // 1000. All 31 must fit in the port's queue, which discards its oldest entries when full, so a
    // much larger size could lose the first pieces.
    for (const Case& c : cases) {
        uint32_t before = NetworkSystem::getFragmentCounter();
        std::vector<Piece> pieces = sendInPieces(c.size);
        EXPECT_EQ(NetworkSystem::getFragmentCounter(), before + 1) << c.size;
        int total = 0;
        for (size_t i = 0; i < pieces.size(); ++i) {
            // The counter is 32 bits wide but the header has 16, so the id is its low half. All
            // pieces of a message share it, and the counter moves once per message.
            EXPECT_EQ(pieces[i].id, static_cast<int>(before & 0xFFFF));
            EXPECT_EQ(pieces[i].length, pieces[i].bytes);
            EXPECT_EQ(pieces[i].offset, total);
            if (i < c.offsetsAndLengths.size()) {
                EXPECT_EQ(pieces[i].offset, c.offsetsAndLengths[i].first) << c.size << " piece " << i;
                EXPECT_EQ(pieces[i].length, c.offsetsAndLengths[i].second) << c.size << " piece " << i;
            }
            total += pieces[i].length;
        }
        EXPECT_EQ(total, c.size);
        if (!c.offsetsAndLengths.empty()) {
            EXPECT_EQ(pieces.size(), c.offsetsAndLengths.size()) << c.size;
        }
    }
}

TEST_F(PieceTest, MessagesAbove65535BytesAreRefused)
{
    NetAddress to = server.address;
    NetworkSystem::markLocal(to);
    // One byte past the limit, 65536 in all. The refusal has to come before any piece is queued,
    // because a receiver could not complete a partial set.
    PackedData big = makeMessage(kMaxMessageBytes + 1);
    report.clear();
    EXPECT_FALSE(net().sendFragmented(client, to, big));
    EXPECT_EQ(net().getLoopbackCount(), 0);
    ASSERT_EQ(report.errors().size(), 1u);
    EXPECT_NE(report.errors()[0].find("65536 bytes"), String::npos);
    PackedData empty;
    EXPECT_FALSE(net().sendFragmented(client, to, empty));
}

// ---------------------------------------------------------------- real UDP on 127.0.0.1

TEST_F(NetTest, BoundSocketsLearnTheirPortAndPollWithoutBlocking)
{
    // Port 0 lets the system choose, and openSocket has to write the chosen port back into the
    // address, or the two sockets could not reach each other.
    NetSocket& a = openLoopback();
    NetSocket& b = openLoopback();
    EXPECT_TRUE(a.open);
    EXPECT_NE(NetworkSystem::getPort(a.address), NetworkSystem::getPort(b.address));
    EXPECT_FALSE(net().hasPacket(a));

    PackedData m = makeMessage(50);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(net().send(b, a.address, m));
    // A datagram may take a moment to show up, so the loop polls until the first arrives or 1000
    // tries are spent.
    for (int polls = 0; polls < 1000 && !net().hasPacket(a); ++polls) {}
    net().drain(a);
    EXPECT_FALSE(net().hasPacket(a));

    // The fixture still lists this socket and closes it again in TearDown, so closeSocket has to
    // accept one that is already closed.
    net().closeSocket(a, true);
    EXPECT_FALSE(a.open);
    EXPECT_EQ(a.descriptor, -1);
    EXPECT_FALSE(net().hasPacket(a));
    report.clear();
    EXPECT_FALSE(net().send(a, b.address, m));
    EXPECT_EQ(plainLines(report), std::vector<String>{"Failed to send network message"});
}

TEST_F(NetTest, MessagesOfEverySizeArriveByteIdentical)
{
    NetSocket& sender = openLoopback();
    NetSocket& receiver = openLoopback();
    FragmentBuffer buffer;
    // Sizes around multiples of 1300 cover the edges: 1300 goes out whole, 1301 in two pieces,
    // 2600 in two full pieces and an empty one, 65535 in 51. Sending finishes before the first
    // receive, so the socket's receive buffer has to hold a whole message's pieces.
    const int sizes[] = {1, 2, 17, 1299, 1300, 1301, 2599, 2600, 2601, 3900, 13000, 32768, 40000, 65535};
    for (int size : sizes) {
        // The first byte is type 3, since receiveWhole would take a leading 16 for a piece.
        PackedData m = makeMessage(size, 3, static_cast<uint32_t>(size));
        bool sent = net().needsFragments(receiver.address, m) ? net().sendFragmented(sender, receiver.address, m)
                                                              : net().send(sender, receiver.address, m);
        ASSERT_TRUE(sent) << size;
        PackedData out;
        NetAddress from;
        ASSERT_TRUE(receiveWhole(receiver, buffer, out, from)) << size;
        EXPECT_TRUE(sameBytes(out, m)) << size;
        EXPECT_TRUE(NetworkSystem::sameAddress(from, sender.address)) << size;
    }
    EXPECT_EQ(buffer.getDropLog().getTotal(), 0);
}
