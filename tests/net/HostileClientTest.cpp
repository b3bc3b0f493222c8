// A server against clients that do not play fair: strangers that take join
// slots and never read their replies, password guessing, repeated joins and
// LAN queries that would make the server send far more than it receives,
// floods of datagrams that would fill the log or leave no trace at all.
#include <random>

#include "net/transport/JoinChallenge.h"
#include "tests/net/JoinFixture.h"

namespace {

class HostileClientTest : public JoinTest {
protected:
    // A join and its reply for a stranger that goes no further.
    static ClientData* strangerJoins(int port)
    {
        toServer(loopback(port), joinRequest(1, "Stranger", 6000, ""));
        return gServerSystem->findClientByAddress(loopback(port));
    }
    // What the strangers do to keep their records: a one-byte keep-alive each.
    static void keepAlive(const std::vector<int>& ports)
    {
        for (int port : ports) {
            PackedData m;
            m.packed = true;
            m.writeUInt(static_cast<uint32_t>(NetMessageType::KeepAlive), 8);
            toServer(loopback(port), m);
        }
    }
    static PackedData lanQuery()
    {
        return message(NetMessageType::LanQuery, [](PackedData& m) { m.writeInt(0, 32); });
    }
    static int bytesTo(int port, NetMessageType type)
    {
        int bytes = 0;
        for (const Taken& t : takeLocal(port))
            if (t.type == type)
                bytes += t.body.getSize();
        return bytes;
    }
    static int countLines(const ReportCapture& capture, const char* text)
    {
        int n = 0;
        for (int level = kPrintPlain; level <= kPrintError; ++level)
            for (const String& line : capture.at(level))
                n += line.find(text) != String::npos ? 1 : 0;
        return n;
    }
};

// Three strangers' joins took every free slot of an open four-slot server and
// keep-alives held them: now they hold no slot, an honest client joins, and
// the strangers go once the join timeout has passed, in one line.
TEST_F(HostileClientTest, StrangersThatNeverReadTheirReplyHoldNoSlotAndAreFreed)
{
    startNetworkServer();
    setVar("ServerMaxPlayers", "4");
    toServer(local(40000), joinRequest(1, "Host", 6000, ""));
    const std::vector<int> strangers = {46001, 46002, 46003};
    for (int port : strangers)
        ASSERT_NE(strangerJoins(port), nullptr);
    keepAlive(strangers);
    EXPECT_EQ(gServerSystem->countClients(), 4);
    EXPECT_EQ(gServerSystem->countSlotsTaken(), 1);
    EXPECT_EQ(gServerSystem->countPending(), 3);

    mirror.setProfile("Ann");
    joinByAddress();
    ASSERT_TRUE(framesUntil(ClientSystem::kStateJoined, 100, 20));
    frames(5, 20);
    const ClientData* honest = gServerSystem->findClientByAddress(loopback(clientPort));
    ASSERT_NE(honest, nullptr);
    EXPECT_TRUE(honest->completed);
    EXPECT_EQ(gServerSystem->countSlotsTaken(), 2);

    // Their keep-alives do not keep them past the join timeout; the honest one stays.
    ReportCapture capture;
    const float timeout = gServerSystem->getJoinTimeout();
    for (float t = 0.0f; t < timeout + 1.0f; t += 0.25f) {
        keepAlive(strangers);
        frame(250);
    }
    for (int port : strangers)
        EXPECT_EQ(gServerSystem->findClientByAddress(loopback(port)), nullptr) << port;
    EXPECT_NE(gServerSystem->findClientByAddress(loopback(clientPort)), nullptr);
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateJoined);
    EXPECT_EQ(gServerSystem->getTurnedAway().getRefusalCount(NetRefusal::JoinExpired), 3);
    EXPECT_EQ(countLines(capture, "Freed the join of"), 1) << capture.joined();

    // An address that keeps leaving its joins uncompleted is refused for the rest of the minute.
    const int limit = gServerSystem->getPendingJoinsPerAddress();
    for (int i = 0; i < limit - 1; ++i) {
        ASSERT_NE(strangerJoins(46001), nullptr) << i;
        for (float t = 0.0f; t < timeout + 0.5f; t += 0.5f)
            frame(500);
    }
    ReportCapture refused;
    EXPECT_EQ(strangerJoins(46001), nullptr);
    EXPECT_EQ(countLines(refused, "Refused a join from 127.0.0.1:46001"), 1) << refused.joined();
    EXPECT_NE(strangerJoins(46004), nullptr) << "another address still joins";
}

// A join completed when every slot was taken by then is turned away, told so.
TEST_F(HostileClientTest, AJoinCompletedOverTheSlotsIsDisconnected)
{
    gServerSystem->setupSocket(false);
    setVar("ServerMaxPlayers", "2");
    toServer(local(40000), joinRequest(1, "Host", 6000, ""));
    ClientData* first = strangerJoins(46010);
    ClientData* second = strangerJoins(46011);
    ASSERT_TRUE(first && second);
    gServerSystem->completeJoin(first);
    gServerSystem->completeJoin(second);
    takeLocal(46011);
    gServerSystem->runFrame(0.05f);
    EXPECT_NE(gServerSystem->findClientByAddress(loopback(46010)), nullptr);
    EXPECT_EQ(gServerSystem->findClientByAddress(loopback(46011)), nullptr);
    EXPECT_EQ(countType(takeLocal(46011), NetMessageType::Disconnect), 1);
    EXPECT_EQ(gServerSystem->countSlotsTaken(), 2);
}

// Thousands of wrong proofs from one address: only the first few are read,
// one line tells of them in each window, and the right password still works
// at once from another address (and from that one after the window).
TEST_F(HostileClientTest, WrongPasswordsAreLimitedPerAddressAndLoggedOnceAWindow)
{
    startNetworkServer();
    setVar("ServerPassword", "open sesame");
    auto proofFor = [](const NetAddress& from, const char* password) {
        uint8_t challenge[JoinChallenge::kChallengeBytes];
        EXPECT_TRUE(gServerSystem->getChallenge(from, challenge));
        return JoinChallenge::makeProof(password, challenge);
    };
    const NetAddress guesser = loopback(47000);
    ReportCapture capture;
    for (int i = 0; i < 2000; ++i)
        toServer(guesser, joinRequest(1, "Guess", 6000, proofFor(guesser, "guess")));
    EXPECT_EQ(gServerSystem->getTurnedAway().getRefusalCount(NetRefusal::WrongPassword), 2000);
    EXPECT_EQ(countLines(capture, "Wrong password from 127.0.0.1:47000"), 1) << capture.joined();
    // Past its guesses even the right one is not read.
    toServer(guesser, joinRequest(1, "Guess", 6000, proofFor(guesser, "open sesame")));
    EXPECT_EQ(gServerSystem->findClientByAddress(guesser), nullptr);
    const NetAddress other = loopback(47001);
    toServer(other, joinRequest(1, "Ann", 6000, proofFor(other, "open sesame")));
    EXPECT_NE(gServerSystem->findClientByAddress(other), nullptr);

    // The next window: one line with the count held back, and the right password joins.
    gServerSystem->runFrame(static_cast<float>(gServerSystem->getPasswordWindow()) + 1.0f);
    ReportCapture later;
    toServer(guesser, joinRequest(1, "Guess", 6000, proofFor(guesser, "still wrong")));
    EXPECT_EQ(countLines(later, "Wrong password from 127.0.0.1:47000"), 1) << later.joined();
    EXPECT_NE(later.joined().find("more: wrong passwords"), String::npos) << later.joined();
    toServer(guesser, joinRequest(1, "Guess", 6000, proofFor(guesser, "open sesame")));
    EXPECT_NE(gServerSystem->findClientByAddress(guesser), nullptr);
}

// A joined address repeating its join got the whole reply each time: now at
// most once a resend period and never far more than it sent. LAN answers go
// at a bounded rate, never far larger than the query.
TEST_F(HostileClientTest, RepeatedJoinsAndLanQueriesAreAnsweredWithinTheirLimits)
{
    gServerSystem->setupSocket(false);
    const NetAddress from = loopback(48000);
    toServer(from, joinRequest(1, "Eve", 6000, ""));
    const int reply = bytesTo(48000, NetMessageType::JoinReply);
    ASSERT_GT(reply, 100);
    for (int i = 0; i < 1000; ++i)
        toServer(from, joinRequest(1, "Eve", 6000, ""));
    EXPECT_EQ(bytesTo(48000, NetMessageType::JoinReply), 0);
    gServerSystem->runFrame(static_cast<float>(ServerSystem::kJoinResendSeconds) + 0.1f);
    PackedData repeat = joinRequest(1, "Eve", 6000, "");
    const int requestBytes = repeat.getSize();
    toServer(from, repeat);
    toServer(from, joinRequest(1, "Eve", 6000, ""));
    EXPECT_EQ(bytesTo(48000, NetMessageType::JoinReply), reply);
    EXPECT_LE(reply, ServerSystem::kMaxJoinAnswerFactor * requestBytes);
    // A bare repeat is too small for the reply it asks for.
    gServerSystem->runFrame(static_cast<float>(ServerSystem::kJoinResendSeconds) + 0.1f);
    toServer(from, message(NetMessageType::JoinRequest, [](PackedData& m) { m.writeInt(1, 32); }));
    EXPECT_EQ(bytesTo(48000, NetMessageType::JoinReply), 0);

    // A server name longer than a query allows is cut; a query cut short gets nothing.
    setVar("ServerName", std::string(300, 'V'));
    const int queryBytes = lanQuery().getSize();
    for (int i = 0; i < 1000; ++i)
        toServer(loopback(49000 + i), lanQuery());
    int answers = 0;
    for (int i = 0; i < 1000; ++i) {
        const int bytes = bytesTo(49000 + i, NetMessageType::LanServerInfo);
        answers += bytes > 0 ? 1 : 0;
        EXPECT_LE(bytes, ServerSystem::kMaxLanAnswerFactor * queryBytes);
    }
    EXPECT_EQ(answers, 1);
    gServerSystem->runFrame(0.05f);
    toServer(loopback(49000), message(NetMessageType::LanQuery, [](PackedData& m) { m.writeUInt(0, 24); }));
    EXPECT_EQ(bytesTo(49000, NetMessageType::LanServerInfo), 0);
    toServer(loopback(49000), lanQuery());
    EXPECT_GT(bytesTo(49000, NetMessageType::LanServerInfo), 0);
    EXPECT_GE(gServerSystem->getTurnedAway().getRefusalCount(NetRefusal::OverLimit), 999 + 1000);
}

// Random datagrams and LAN queries from strangers: no line while they come,
// then one line a minute of what was turned away and why.
TEST_F(HostileClientTest, StrangersDatagramsLeaveOneSummaryLineAMinute)
{
    gServerSystem->setupSocket(false);
    std::mt19937 random(5);
    ReportCapture capture;
    for (int i = 0; i < 20000; ++i) {
        PackedData m;
        m.packed = true;
        const int bytes = 1 + static_cast<int>(random() % 40);
        for (int b = 0; b < bytes; ++b)
            m.writeUInt(random() & 0xff, 8);
        toServer(loopback(50000 + static_cast<int>(random() % 500)), m);
        toServer(loopback(51000 + static_cast<int>(random() % 500)), lanQuery());
    }
    for (int i = 0; i < 50; ++i)
        gServerSystem->runFrame(1.0f);
    EXPECT_EQ(capture.count(), 0u) << capture.joined();
    gServerSystem->runFrame(11.0f);
    const std::vector<String> lines = capture.at(kPrintWarning);
    ASSERT_EQ(lines.size(), 1u) << capture.joined();
    EXPECT_EQ(lines[0].find("Turned away from the network in the last 60 s: "), 0u) << lines[0];
    EXPECT_NE(lines[0].find("queries and joins over their answer limits"), String::npos) << lines[0];
    EXPECT_NE(lines[0].find("messages of a kind an address without a record may not send"), String::npos) << lines[0];
    // A quiet minute says nothing.
    gServerSystem->runFrame(61.0f);
    EXPECT_EQ(capture.count(), 1u) << capture.joined();
}

// A joined client sending random messages: each cause and line it causes is
// written at most once a second, whatever it sends.
TEST_F(HostileClientTest, AJoinedClientsRandomMessagesWriteAFewLinesAtMost)
{
    gServerSystem->setupSocket(false);
    ASSERT_TRUE(gServerSystem->startGame(false, 0, 0, 0, 0, "World", String()));
    const NetAddress from = loopback(52000);
    toServer(from, joinRequest(1, "Eve", 6000, ""));
    ClientData* record = gServerSystem->findClientByAddress(from);
    ASSERT_NE(record, nullptr);
    gServerSystem->completeJoin(record);
    toServer(from, message(NetMessageType::EnterRequest, [](PackedData&) {}));
    std::mt19937 random(9);
    ReportCapture capture;
    for (int i = 0; i < 20000 && gServerSystem->findClientByAddress(from); ++i) {
        PackedData m;
        m.packed = true;
        const int bytes = 1 + static_cast<int>(random() % 64);
        // Mostly the kinds it may send in its state.
        const uint32_t kinds[] = {1, 6, 8, 11, 12, 13, 14, 16};
        m.writeUInt(random() % 4 ? kinds[random() % 8] : random() & 0xff, 8);
        for (int b = 1; b < bytes; ++b)
            m.writeUInt(random() & 0xff, 8);
        toServer(from, m);
    }
    // Every kind of drop and refusal of the record may write a line and a
    // count of those held back: far fewer than it sent, as they went in well under a second.
    EXPECT_LE(capture.count(), 2u * (kNetDropCauseCount + kPeerCommandCauseCount + kNetRefusalCount))
        << capture.joined();
}

} // namespace
