// The client connection against a scripted server: what it accepts in which
// state, resends, keep-alives, the time-out, the server list, the send rate
// and the message bodies it must refuse.
#include <cmath>

#include "engine/data/PackedForms.h"
#include "engine/database/Database.h"
#include "net/MasterServerClient.h"
#include "net/transport/JoinChallenge.h"
#include "tests/net/JoinFixture.h"

namespace {

// Holds the first argument of each command that the scripted server managed to run on the client;
// SetUp empties it.
std::vector<String> gServerCommands;

void recordServerCommand(const Array<String>& args) { gServerCommands.push_back(args.empty() ? String() : args[0]); }

// Plays the server by hand. toClient delivers a message as if it came from the given address, and
// takeLocal removes what the client has sent to a port, so each call returns only what is new
// since the last one. joined and characterSent bring the client to states 2 and 4, where most
// tests begin.
class ClientTest : public JoinTest {
protected:
    static constexpr int kServerPort = 26504;
    // The id the scripted server gives the client in its join reply. Later messages such as
    // Disconnect must carry it, or the client ignores them.
    static constexpr uint32_t kId = 0xC11E17u;

    void SetUp() override
    {
        JoinTest::SetUp();
        gServerCommands.clear();
        // Registered only if missing, since the command may still be in the table from an earlier
        // test.
        if (!gCommandSystem->findCommand("netTestFromServer"))
            gCommandSystem->registerCommand("netTestFromServer", &recordServerCommand, "s", "text",
                                            "A command the server sends", false, kCommandFromServer);
        // Starts without a network socket. Tests that need a remote server call setupSocket(true)
        // themselves.
        gClientSystem->setupSocket(false);
    }
    // The server's address as the client's messages find it in the queue.
    static NetAddress server() { return local(kServerPort); }
    // A remote server, for what the host check and the time-out decide.
    static NetAddress remoteServer() { return loopback(kServerPort); }

    // Result 0 accepts the join and is followed by the connection id and the baselines. For other
    // results the message ends after the number, as the client reads nothing more from a plain
    // refusal.
    static PackedData joinReply(int result)
    {
        return message(NetMessageType::JoinReply, [&](PackedData& m) {
            m.writeInt(result, 32);
            if (result != 0)
                return;
            m.writeUInt(kId, 32);
            gGame->writeBaselines(m);
        });
    }
    // The client joined (state 2) through the queue.
    void joined()
    {
        gClientSystem->join(server(), false);
        // The mirror is set aside only while the reply with its baselines is handled, and it is
        // put back at once because later steps need it.
        gClientSystem->setMirror(nullptr);
        toClient(server(), joinReply(0));
        gClientSystem->setMirror(&mirror);
        // Throws away the join request, so that a test's own counts begin at zero.
        takeLocal(kServerPort);
        ASSERT_EQ(gClientSystem->getState(), ClientSystem::kStateJoined);
    }
    // Three fields in the order the client reads them: the index of the size entry, the seed, and
    // the adventure's name.
    static PackedData levelData(int size, uint32_t seed, const String& name)
    {
        return message(NetMessageType::LevelData, [&](PackedData& m) {
            m.writeInt(size, 32);
            m.writeUInt(seed, 32);
            m.writeString(name);
        });
    }
    // The client reads these fields by position, so their order and widths must not change. The
    // sequence is the number of the last command sent, and each command carries its own stamp.
    static PackedData startGame(int sequence, int level, int size, uint32_t seed, const String& name,
                                const std::vector<std::pair<int, String>>& commands)
    {
        return message(NetMessageType::StartGame, [&](PackedData& m) {
            m.writeInt(sequence, 32);
            m.writeInt(level, 32);
            m.writeInt(size, 32);
            m.writeUInt(seed, 32);
            m.writeString(name);
            // The world's secret seed, which a later test reads back from gWorld as 7.
            m.writeUInt(7, 32);
            // This flag stands before the commands; their count follows only when it is true.
            m.writeBool(!commands.empty());
            if (commands.empty())
                return;
            m.writeInt(static_cast<int>(commands.size()), 32);
            for (const auto& [stamp, text] : commands) {
                m.writeInt(stamp, 32);
                m.writeString(text);
            }
        });
    }
    // The client in state 4, its character sent for the sample world.
    void characterSent()
    {
        joined();
        gClientSystem->sendEnter();
        // Builds the world before the message is made, because the size index is taken from it.
        // The message then describes the very world that already stands.
        ASSERT_TRUE(gWorld->rebuildIfChanged(-1, 99u, "World"));
        toClient(server(), levelData(gWorld->getSizeEntryIndex(), 99u, "World"));
        takeLocal(kServerPort);
        ASSERT_EQ(gClientSystem->getState(), ClientSystem::kStateCharacterSent);
    }
};

// Which messages the client takes in which state, and from whom.
TEST_F(ClientTest, AcceptanceTable)
{
    using T = NetMessageType;
    struct Case {
        int state;
        int from; // 0 local, 1 the server's host at another port, 2 another host
        T type;
        bool accepted;
    };
    // Rows come in pairs that differ in one thing. KeepAlive is refused in state 1 and taken in
    // state 2; NewWorld in state 5 is taken from the server's host but not from another.
    // LanServerInfo comes from hosts the client has not joined, so it is taken in state 0 and
    // refused in state 2.
    const Case cases[] = {
        {0, 2, T::LanServerInfo, true}, {0, 1, T::JoinReply, false},     {1, 1, T::JoinReply, true},
        {1, 2, T::JoinReply, false},    {1, 1, T::Introduction, true},   {1, 1, T::KeepAlive, false},
        {2, 1, T::KeepAlive, true},     {2, 1, T::ServerIdle, true},     {2, 1, T::Disconnect, true},
        {2, 1, T::LeaveGame, false},    {2, 1, T::LevelData, false},     {3, 1, T::LevelData, true},
        {3, 1, T::LeaveGame, true},     {4, 1, T::StartGame, true},      {4, 1, T::ServerState, false},
        {5, 1, T::ServerState, true},   {5, 1, T::LevelData, false},     {5, 1, T::NewWorld, true},
        {5, 2, T::NewWorld, false},     {1, 1, T::NewWorld, false},      {5, 0, T::NewWorld, true},
        {5, 2, T::ServerIdle, false},   {0, 1, T::Fragment, true},       {3, 2, T::Fragment, false},
        {3, 2, T::MasterRelogin, true}, {2, 2, T::LanServerInfo, false}, {5, 0, T::JoinReply, true},
    };
    gClientSystem->setupSocket(true);
    gClientSystem->join(loopback(kServerPort), true);
    NetAddress other;
    NetworkSystem::makeAddress(other, "127.0.0.2", kServerPort);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " from " << c.from << " type "
                                        << static_cast<int>(c.type));
        // The state alone, as a connection in it would have it.
        while (gClientSystem->getState() != c.state) {
            if (gClientSystem->getState() > c.state || c.state == 0)
                gClientSystem->disconnect(false, false);
            if (c.state >= 1 && gClientSystem->getState() == 0) {
                gClientSystem->setupSocket(true);
                gClientSystem->join(loopback(kServerPort), true);
            }
            if (gClientSystem->getState() < c.state && gClientSystem->getState() >= 1) {
                // Stepping through the handshake without a server: only the states matter here.
                int next = gClientSystem->getState() + 1;
                if (next == 2)
                    toClient(loopback(kServerPort), joinReply(0));
                else if (next == 3)
                    gClientSystem->sendEnter();
                else if (next == 4)
                    gClientSystem->sendCharacter(loopback(kServerPort));
                else if (next == 5) {
                    ASSERT_TRUE(gWorld->rebuildIfChanged(-1, 5u, "World"));
                    // Between machines it travels scrambled with the connection's id.
                    PackedData start = startGame(0, 0, gWorld->getSizeEntryIndex(), 5u, "World", {});
                    start.scramble(kId, 8);
                    toClient(loopback(kServerPort), start);
                }
                // Without this check a step that does not take effect would be repeated for ever.
                if (gClientSystem->getState() != next)
                    FAIL() << "could not reach state " << next;
            }
        }
        // Case 1 uses the server's host with the port raised by one. These messages are still
        // accepted, so it is the host that is compared and not the port.
        NetAddress from = c.from == 0 ? local(kServerPort) : c.from == 1 ? loopback(kServerPort + 1) : other;
        EXPECT_EQ(gClientSystem->acceptMessage(static_cast<int>(c.type), from), c.accepted);
    }
}

TEST_F(ClientTest, JoinsAreResentAtFiveSecondsThenEveryFour)
{
    gClientSystem->join(server(), false);
    // Lets the given seconds pass and counts the join requests sent since the last look.
    auto joinsAfter = [](float seconds) {
        gClientSystem->updateConnection(seconds);
        return countType(takeLocal(kServerPort), NetMessageType::JoinRequest);
    };
    // The first request goes out with join itself, before any time has passed.
    EXPECT_EQ(countType(takeLocal(kServerPort), NetMessageType::JoinRequest), 1);
    EXPECT_EQ(joinsAfter(4.9f), 0);
    // 4.9 + 0.2 = 5.1 seconds, past the first wait of five.
    EXPECT_EQ(joinsAfter(0.2f), 1);
    EXPECT_EQ(gClientSystem->getResendCount(), 1);
    EXPECT_EQ(joinsAfter(3.9f), 0);
    // From the second request on the wait is four seconds: nothing after 3.9, one request at 4.1.
    EXPECT_EQ(joinsAfter(0.2f), 1);
    // A reply asking for something else leaves the client waiting, resending.
    toClient(server(), joinReply(9));
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateJoining);
    EXPECT_EQ(joinsAfter(4.0f), 1);
}

TEST_F(ClientTest, EnterAndCharacterAreResentUntilAnswered)
{
    joined();
    gClientSystem->sendEnter();
    EXPECT_EQ(countType(takeLocal(kServerPort), NetMessageType::EnterRequest), 1);
    // The new state begins with a wait of its own, and 5.1 seconds is just past its first five.
    gClientSystem->updateConnection(5.1f);
    EXPECT_EQ(countType(takeLocal(kServerPort), NetMessageType::EnterRequest), 1);
    ASSERT_TRUE(gWorld->rebuildIfChanged(-1, 99u, "World"));
    toClient(server(), levelData(gWorld->getSizeEntryIndex(), 99u, "World"));
    EXPECT_EQ(countType(takeLocal(kServerPort), NetMessageType::CharacterData), 1);
    gClientSystem->updateConnection(5.1f);
    EXPECT_EQ(countType(takeLocal(kServerPort), NetMessageType::CharacterData), 1);
    // The character is written afresh for each sending, so a resend carries the character as it is
    // then and not a stored copy.
    EXPECT_EQ(mirror.getCharactersWritten(), 2);
}

TEST_F(ClientTest, AKeepAliveAfterTenSilentSecondsOnlyOnceJoined)
{
    gClientSystem->join(server(), false);
    takeLocal(kServerPort);
    // Together 11 seconds, more than the ten that trigger a keep-alive, but the client is still
    // joining and sends only its join again.
    gClientSystem->updateConnection(4.0f);
    gClientSystem->updateConnection(7.0f);
    EXPECT_EQ(countType(takeLocal(kServerPort), NetMessageType::KeepAlive), 0);
    // Back to idle, because joined starts the handshake from the beginning.
    gClientSystem->disconnect(false, false);
    joined();
    gClientSystem->updateConnection(9.9f);
    EXPECT_EQ(countType(takeLocal(kServerPort), NetMessageType::KeepAlive), 0);
    // 9.9 + 0.2 = 10.1 seconds of silence brings exactly one keep-alive, whose body starts with
    // the connection id.
    gClientSystem->updateConnection(0.2f);
    std::vector<Taken> sent = takeLocal(kServerPort);
    ASSERT_EQ(countType(sent, NetMessageType::KeepAlive), 1);
    EXPECT_EQ(sent[0].body.readUInt(32), kId);
}

TEST_F(ClientTest, ARemoteServerSilentForAMinuteIsGivenUpALocalOneNever)
{
    joined();
    // Twice the remote time limit passes, and a local server is still kept.
    gClientSystem->updateConnection(120.0f);
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateJoined);

    // From here on the same client talks to a remote server, for which the limit applies.
    gClientSystem->setupSocket(true);
    gClientSystem->join(remoteServer(), true);
    toClient(remoteServer(), joinReply(0));
    ASSERT_EQ(gClientSystem->getState(), ClientSystem::kStateJoined);
    gClientSystem->updateConnection(59.0f);
    // A stranger's garbage does not keep it; the server's keep-alive does.
    NetAddress stranger;
    NetworkSystem::makeAddress(stranger, "127.0.0.2", kServerPort);
    toClient(stranger, withId(NetMessageType::KeepAlive, kId));
    // MasterRelogin is the telling case: the client accepts it from other hosts, yet it says
    // nothing about whether its own server is alive.
    toClient(stranger, withId(NetMessageType::MasterRelogin, kId));
    // 59.0 + 0.5 = 59.5 seconds, still inside the minute.
    gClientSystem->updateConnection(0.5f);
    ASSERT_EQ(gClientSystem->getState(), ClientSystem::kStateJoined);
    toClient(remoteServer(), withId(NetMessageType::KeepAlive, kId));
    // The server's own message sets the remaining time back to the full limit.
    EXPECT_EQ(gClientSystem->getTimeout(), ClientSystem::kTimeOutSeconds);
    // Counted from the keep-alive, 60.5 seconds is past the limit. The client goes idle and leaves
    // the reason in a variable for the menu to show.
    gClientSystem->updateConnection(60.5f);
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateIdle);
    EXPECT_EQ(var("NetworkMessage"), "$$NetworkMessageServerDisconnect$$");
}

TEST_F(ClientTest, LeaveAndDisconnectWithAnotherIdAreIgnored)
{
    characterSent();
    // Both messages come from the right address and only the id is off by one, so the id alone
    // must be enough to reject them.
    toClient(server(), withId(NetMessageType::LeaveGame, kId + 1));
    toClient(server(), withId(NetMessageType::Disconnect, kId + 1));
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateCharacterSent);
    // With the right id, leaving the game drops back only to the joined state, and the connection
    // survives. Disconnect then ends it.
    toClient(server(), withId(NetMessageType::LeaveGame, kId));
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateJoined);
    toClient(server(), withId(NetMessageType::Disconnect, kId));
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateIdle);
}

TEST_F(ClientTest, RefusalsEndTheJoinWithTheirMessages)
{
    gClientSystem->setupSocket(true);
    struct Case {
        int result;
        const char* message;
    };
    const Case cases[] = {
        {1, "$$NetworkMessageIncorrectProtocol$$"},
        {2, "$$NetworkMessageIncorrectPassword$$"},
        {3, "$$NetworkMessageServerFull$$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        // A refusal returns the client to idle but leaves the socket open, so each row can join
        // again without a new setup.
        gClientSystem->join(remoteServer(), true);
        toClient(remoteServer(), joinReply(c.result));
        EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateIdle);
        EXPECT_EQ(var("NetworkMessage"), c.message);
    }
}

TEST_F(ClientTest, AChallengeIsAnsweredAtOnceWithAProof)
{
    setVar("ClientPassword", "secret");
    gClientSystem->join(server(), false);
    takeLocal(kServerPort);
    uint8_t challenge[JoinChallenge::kChallengeBytes];
    // Gives neighbouring bytes different values, so a proof made from shifted or repeated bytes
    // would not match. The product is cut to eight bits: byte 16 would be 272 - 256 = 16.
    for (int i = 0; i < JoinChallenge::kChallengeBytes; ++i)
        challenge[i] = static_cast<uint8_t>(i * 17);
    toClient(server(), message(NetMessageType::JoinReply, [&](PackedData& m) {
                 // Result 4 asks for a proof and is followed by the challenge bytes the proof must
                 // be made from.
                 m.writeInt(4, 32);
                 for (uint8_t b : challenge)
                     m.writeUInt(b, 8);
             }));
    std::vector<Taken> sent = takeLocal(kServerPort);
    // The answer is a second join request, sent on receipt without waiting for the resend time.
    ASSERT_EQ(countType(sent, NetMessageType::JoinRequest), 1);
    PackedData& b = sent[0].body;
    // Fields can only be read in the order they were written, so the string and the number before
    // the proof are read and dropped.
    EXPECT_EQ(b.readInt(32), 1);
    b.readString();
    b.readInt(32);
    String proof = b.readString();
    // The password field carries a value computed from the password and this challenge, not the
    // password's own text.
    EXPECT_EQ(proof, JoinChallenge::makeProof("secret", challenge));
    EXPECT_TRUE(JoinChallenge::isProofText(proof));
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateJoining);

    // A challenge without its bytes is no challenge.
    toClient(server(), message(NetMessageType::JoinReply, [](PackedData& m) { m.writeInt(4, 32); }));
    // The result says challenge but no bytes follow, so the client must not answer with a proof
    // over missing data.
    EXPECT_TRUE(takeLocal(kServerPort).empty());
}

TEST_F(ClientTest, TheServerListKeepsOneEntryPerTextAndAddress)
{
    // Three unlocked adventures of our own are what the (+2) below is measured against.
    mirror.setProfile("Ann");
    for (int i = 1; i <= 3; ++i)
        mirror.unlock(String::format("Adventure%d", i));
    NetAddress a = loopback(30001), b = loopback(30002);
    // Five calls leave four entries. The exact repeat is dropped; the same text at another address
    // stays, and so does another text at the same address.
    gClientSystem->addAvailableServer(a, a, "Vale", 1, 4, false, -1, 5);
    gClientSystem->addAvailableServer(a, a, "Vale", 1, 4, false, -1, 5);
    gClientSystem->addAvailableServer(b, b, "Vale", 1, 4, false, -1, 5);
    gClientSystem->addAvailableServer(a, a, "Moor", 2, 8, true, -1, -1);
    gClientSystem->addAvailableServer(a, a, "$$Bad^1$$", 0, 1, false, -1, -1);
    const Array<AvailableServer>& list = gClientSystem->getAvailableServerList();
    ASSERT_EQ(list.count(), 4);
    // The server reports 5 unlocked adventures and we have 3, hence (+2). A server that reports -1
    // gets a question mark instead.
    EXPECT_EQ(list[0].displayText, "Vale - 1 / 4 (+2) $$NoPasswordRequiredShort$$");
    EXPECT_TRUE(NetworkSystem::sameAddress(list[1].address, b));
    EXPECT_EQ(list[2].displayText, "Moor - 2 / 8 (?) $$PasswordRequiredShort$$");
    // A name cannot bring tokens or colour codes of its own.
    EXPECT_EQ(list[3].displayText.find("$$Bad"), String::npos);
    EXPECT_EQ(list[3].displayText.find("^1"), String::npos);
    // The lookup returns the position in the list, or -1 for an address that is not in it.
    EXPECT_EQ(gClientSystem->findServerByAddress(b), 1);
    EXPECT_EQ(gClientSystem->findServerByAddress(loopback(30003)), -1);

    Array<Info> infos;
    gCommandSystem->callInfoProc("getAvailableServers", infos);
    ASSERT_EQ(infos.count(), 4);
    // Each row's value is its position in the list as text, the same number a join from the list
    // expects.
    EXPECT_EQ(infos[1].value, "1");
    EXPECT_EQ(infos[1].text2, "$$ServerInfoHelp$$");

    // Bounded: 256 entries of names of at most 64 bytes.
    for (int i = 0; i < 300; ++i)
        gClientSystem->addAvailableServer(a, a, std::to_string(i) + String(100, 'x'), 0, 1, false, -1, -1);
    EXPECT_EQ(gClientSystem->getAvailableServerList().count(), ClientSystem::kMaxServers);
    // Entry 10 is the seventh of the loop, named 6 and then a hundred x. Cut to 64 bytes it keeps
    // 63 of them, so a run of 65 cannot occur.
    EXPECT_EQ(gClientSystem->getAvailableServerList()[10].displayText.find(String(65, 'x')), String::npos);
}

TEST_F(ClientTest, JoiningFromTheListAndByAddressNeedsAnEntryOrAnAddress)
{
    setVar("ServerSelectedIndex", "-1");
    gClientSystem->joinServer();
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateIdle);
    gClientSystem->addAvailableServer(loopback(30001), loopback(30001), "Vale", 0, 4, false, -1, -1);
    // The list has one entry, at index 0, so 1 is the first index past its end. Both this and the
    // -1 above must leave the client idle.
    setVar("ServerSelectedIndex", "1");
    gClientSystem->joinServer();
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateIdle);

    // Text that is no address starts no join and leaves an error for the menu. The verify function
    // gives the same verdict without trying to join.
    setVar("ServerIPAddress", "not an address");
    gClientSystem->joinServerByIP();
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateIdle);
    EXPECT_EQ(var("LastError"), "$$ErrorBadIpAddress$$");
    EXPECT_FALSE(gCommandSystem->callVerifyProc("verifyIpAddress"));
    setVar("ServerIPAddress", "127.0.0.1");
    EXPECT_TRUE(gCommandSystem->callVerifyProc("verifyIpAddress"));
}

TEST_F(ClientTest, TheSendRateStaysWithinTenAndAHundred)
{
    struct Case {
        const char* rate;
        const char* stored;
        bool local;
        float countdown;
    };
    // The countdown is one second divided by the rate after clamping: 20 gives 0.05, and 500
    // becomes 100 and gives 0.01. A local server has no countdown, whatever the rate.
    const Case cases[] = {
        {"5", "10", false, 0.1f},
        {"500", "100", false, 0.01f},
        {"20", "20", false, 0.05f},
        {"20", "20", true, 0.0f},
    };
    gClientSystem->setupSocket(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        setVar("n_clientSendFrameRate", c.rate);
        gClientSystem->join(c.local ? server() : remoteServer(), !c.local);
        // The clamped value is written back, so the variable shows the rate that is really in use.
        EXPECT_EQ(var("n_clientSendFrameRate"), c.stored);
        EXPECT_FLOAT_EQ(gClientSystem->getSendCountdown(), c.countdown);
    }
}

TEST_F(ClientTest, IdleMessagesGoAtTheSendRateAndCarryTheQueue)
{
    gClientSystem->setupSocket(true);
    gClientSystem->join(remoteServer(), true);
    toClient(remoteServer(), joinReply(0));
    gClientSystem->queueServerCommand("dance");
    gClientSystem->sendIdle(0.01f);
    gClientSystem->sendIdle(0.01f);
    // 0.02 seconds have passed, less than one interval of the send rate. The next call brings the
    // sum to 0.07 and sends one message.
    EXPECT_EQ(gClientSystem->getConnection().getOutgoing(), 0);
    gClientSystem->sendIdle(0.05f);
    EXPECT_EQ(gClientSystem->getConnection().getOutgoing(), 1);
    // Sending does not remove the command. It stays queued until the server acknowledges it, so a
    // lost message loses no command.
    EXPECT_EQ(gClientSystem->getConnection().getQueue().size(), 1u);
    // A changed data rate is told once.
    setVar("n_clientRecvDataRate", "8000");
    // Two frames after the change, but the queue grows by one entry only: the client remembers
    // which rate it has already told the server.
    gClientSystem->clientEnd(0.01f);
    gClientSystem->clientEnd(0.01f);
    ASSERT_EQ(gClientSystem->getConnection().getQueue().size(), 2u);
    EXPECT_EQ(gClientSystem->getConnection().getQueue().back().text, "dataRate 8000");
}

namespace {
// The frame services are functions without captures, so they note their calls here. Each test that
// uses the list clears it first, as it is shared.
std::vector<std::string> gFrameCalls;
}

TEST_F(ClientTest, TheClientsEndUpdatesTheSoundBeforeItDraws)
{
    gFrameCalls.clear();
    ClientSystem::FrameServices services;
    services.updateSound = [] { gFrameCalls.push_back("sound"); };
    services.drawFrame = [](float) { gFrameCalls.push_back("draw"); };
    services.inputFrameEnd = [] { gFrameCalls.push_back("input"); };
    gClientSystem->setFrameServices(services);
    gClientSystem->clientEnd(0.01f);
    // Empty services take the recorders out again, so that nothing that runs later in the process
    // calls them.
    gClientSystem->setFrameServices(ClientSystem::FrameServices());
    EXPECT_EQ(gFrameCalls, (std::vector<std::string>{"sound", "draw", "input"}));
}

TEST_F(ClientTest, TheClientsRunUpdatesTheEditorsAfterTheEffectsWithTheFramesSeconds)
{
    gFrameCalls.clear();
    ClientSystem::FrameServices services;
    services.updateEffects = [](float seconds) { gFrameCalls.push_back("effects " + std::to_string(seconds)); };
    services.updateEditors = [](float seconds) { gFrameCalls.push_back("editors " + std::to_string(seconds)); };
    gClientSystem->setFrameServices(services);
    gClientSystem->clientRun(0.25f);
    gClientSystem->setFrameServices(ClientSystem::FrameServices());
    // to_string prints six decimals, and 0.25 has an exact binary form, so comparing the text is
    // reliable here.
    EXPECT_EQ(gFrameCalls, (std::vector<std::string>{"effects 0.250000", "editors 0.250000"}));
}

// One call of the text service with its arguments, kept so that they can be checked after the
// frame.
struct ShownText {
    std::string text;
    float x, y, seconds;
    int type, orientation;
    bool keepPrevious;
};
std::vector<ShownText> gShownTexts;
// Starts at a value no frame can have, so a service that was not called would be noticed.
float gFrameSeconds = -1.0f;

// A local game on the headless mirror: the client's end shows the paused text
// and, with showPlayerPosition, the player's level and place; its run passes the frame's time.
TEST_F(JoinTest, TheClientsEndShowsThePausedTextAndThePlayersPosition)
{
    // A real local server runs here in place of the scripted one, since the test needs whole
    // frames with a game in progress.
    startLocalGame();
    ASSERT_TRUE(framesUntil(ClientSystem::kStateInGame, 40));
    gShownTexts.clear();
    ClientSystem::FrameServices services;
    services.addTextMessage = [](const String& text, float x, float y, float seconds, int type, int orientation,
                                 bool keepPrevious) {
        gShownTexts.push_back({text, x, y, seconds, type, orientation, keepPrevious});
    };
    services.setFrameSeconds = [](float seconds) { gFrameSeconds = seconds; };
    gClientSystem->setFrameServices(services);
    frame(40);
    // frame takes milliseconds while the service gets seconds: 40 becomes 0.04.
    EXPECT_FLOAT_EQ(gFrameSeconds, 0.04f);
    EXPECT_TRUE(gShownTexts.empty()) << "neither paused nor showing the position";

    setVar("paused", "1");
    frame();
    ASSERT_EQ(gShownTexts.size(), 1u);
    EXPECT_EQ(gShownTexts[0].text, "^f005$$Paused$$");
    EXPECT_EQ(gShownTexts[0].type, 6);
    EXPECT_EQ(gShownTexts[0].orientation, 1) << "centred";
    // Half of the 640 units of screen width, which together with the centred orientation puts the
    // text in the middle.
    EXPECT_FLOAT_EQ(gShownTexts[0].x, 320.0f);
    EXPECT_FLOAT_EQ(gShownTexts[0].y, 50.0f);
    EXPECT_FLOAT_EQ(gShownTexts[0].seconds, 0.0f);
    EXPECT_FALSE(gShownTexts[0].keepPrevious);

    // The pause ends first, so that the only text expected below is the position.
    setVar("paused", "0");
    setVar("showPlayerPosition", "1");
    // Starts from the mirror's present input and changes the position alone, leaving the other
    // fields as they were.
    PlayerInput input = mirror.getInput();
    input.position = Position(2, Vector2(10.5f, 3.0f));
    mirror.forceInput(input);
    gShownTexts.clear();
    frame();
    gClientSystem->setFrameServices(ClientSystem::FrameServices());
    ASSERT_EQ(gShownTexts.size(), 1u);
    // The level, then x and y with one decimal each.
    EXPECT_EQ(gShownTexts[0].text, "2 10.5 3.0");
    EXPECT_EQ(gShownTexts[0].type, 3);
    EXPECT_EQ(gShownTexts[0].orientation, 0);
    EXPECT_FLOAT_EQ(gShownTexts[0].x, 10.0f);
    EXPECT_FLOAT_EQ(gShownTexts[0].y, 30.0f);
    EXPECT_FLOAT_EQ(gShownTexts[0].seconds, 1.5f);
}

TEST_F(ClientTest, TheClientsStartClearsTheLightsAfterTheInputFrame)
{
    gFrameCalls.clear();
    ClientSystem::FrameServices services;
    services.inputFrameStart = [] { gFrameCalls.push_back("input"); };
    services.clearLights = [] { gFrameCalls.push_back("lights"); };
    gClientSystem->setFrameServices(services);
    gClientSystem->clientStart();
    gClientSystem->setFrameServices(ClientSystem::FrameServices());
    EXPECT_EQ(gFrameCalls, (std::vector<std::string>{"input", "lights"}));
}

TEST_F(ClientTest, LevelDataOfNoKnownWorldIsDropped)
{
    joined();
    gClientSystem->sendEnter();
    takeLocal(kServerPort);
    int large = gDatabase->findEntry("WorldSizeLarge")->getIndex();
    // A real entry of the database, but not a size. An index that exists is therefore not enough;
    // it must be a size this adventure offers.
    int notASize = gDatabase->findEntry("World")->getIndex();
    struct Case {
        const char* what;
        int size;
        const char* name;
    };
    const Case cases[] = {
        {"no such adventure", -1, "Nowhere"},
        {"not an adventure", -1, "WorldSizeLarge"},
        {"an empty name", -1, ""},
        {"a size the adventure does not offer", notASize, "World"},
        {"no such entry", 0x7fff0000, "World"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        toClient(server(), levelData(c.size, 5u, c.name));
        // A rejected message changes no state and sends no character, so the client goes on
        // waiting for usable level data.
        EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateEntering);
        EXPECT_TRUE(takeLocal(kServerPort).empty());
    }
    // The earlier bad messages must not have spoiled the state: the first good one builds the
    // world with its own size and seed.
    toClient(server(), levelData(large, 5u, "World"));
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateCharacterSent);
    EXPECT_EQ(gWorld->getSizeEntryIndex(), large);
    EXPECT_EQ(gWorld->getSeed(), 5u);
}

TEST_F(ClientTest, StartGameEntersTheGameAndRunsItsCommandsOnceTheWorldStands)
{
    characterSent();
    int size = gWorld->getSizeEntryIndex();
    // Levels on both sides of the list. The message must be refused as a whole, so its command
    // does not run either, as the empty list further down confirms.
    for (int level : {-1, 100000}) {
        toClient(server(), startGame(0, level, size, 99u, "World", {{0, "netTestFromServer a"}}));
        EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateCharacterSent);
    }
    toClient(server(), startGame(0, 0, size, 99u, "Nowhere", {{0, "netTestFromServer a"}}));
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateCharacterSent);
    EXPECT_TRUE(gServerCommands.empty());

    // Sequence 3 and level 2, with both commands stamped 3. The second is one the server may not
    // use.
    toClient(server(), startGame(3, 2, size, 99u, "World", {{3, "netTestFromServer a"}, {3, "quit"}}));
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateInGame);
    EXPECT_TRUE(gClientSystem->isInGame());
    EXPECT_EQ(gClientSystem->getCurrentLevel(), 2);
    EXPECT_EQ(mirror.getPlayerLevel(), 2);
    EXPECT_EQ(gWorld->getSecretSeed(), 7u);
    EXPECT_EQ(gClientSystem->getConnection().getReceived(), 3);
    // Counts as executed up to 3 although quit was refused. A refused command is finished all the
    // same and must not hold up later ones.
    EXPECT_EQ(gClientSystem->getConnection().getExecuted(), 3);
    // Only what the server may send runs.
    EXPECT_EQ(gServerCommands, std::vector<String>{"a"});
}

TEST_F(ClientTest, ANewWorldIsTakenFromTheLocalServerWhenItIsAWorldOfTheAdventure)
{
    characterSent();
    int size = gWorld->getSizeEntryIndex();
    toClient(server(), startGame(0, 0, size, 99u, "World", {}));
    ASSERT_EQ(gClientSystem->getState(), ClientSystem::kStateInGame);
    // The size, the seed and the secret seed, in the order the client reads them.
    auto newWorld = [](int s, uint32_t seed) {
        return message(NetMessageType::NewWorld, [&](PackedData& m) {
            m.writeInt(s, 32);
            m.writeUInt(seed, 32);
            m.writeUInt(11, 32);
        });
    };
    // An index that is no size entry: the message is dropped and the mirror hears nothing of a new
    // world.
    toClient(server(), newWorld(0x7fff0000, 42u));
    EXPECT_EQ(mirror.getNewWorlds(), 0);
    toClient(server(), newWorld(size, 42u));
    EXPECT_EQ(mirror.getNewWorlds(), 1);
    EXPECT_EQ(gWorld->getSeed(), 42u);
    EXPECT_EQ(gWorld->getSecretSeed(), 11u);
    // The level the player was on belongs to the old world, so the game goes on at level 0.
    EXPECT_EQ(gClientSystem->getCurrentLevel(), 0);
}

TEST_F(ClientTest, ServerInformationOfTooManySlotsIsRefused)
{
    // Two neighbouring counts, with the expected answer worked out from the client's own limit.
    for (int slots : {1500, 1501}) {
        SCOPED_TRACE(slots);
        PackedData m;
        m.packed = true;
        // Writes the body by hand in the packed object form: the name, then an array with an
        // entity, a name and a position for each slot. The entity -1 marks the slots as empty.
        m.startObject(nullptr, false);
        m.writeString("World", true);
        m.beginWriteArray(slots);
        for (int i = 0; i < slots; ++i) {
            m.writeInt(-1, 32, true);
            m.writeString(String(), true);
            writePackedPosition(m, Position(), false);
        }
        m.endWriteArray();
        m.finishObject(true);
        // releaseObject hands the object over, so it must be deleted here. The object used for
        // reading needs the same below.
        delete m.releaseObject();
        m.rewind();
        m.setQuiet(true);
        m.startObjectRead(nullptr, false);
        ServerInfo info;
        EXPECT_EQ(ClientSystem::readServerInfo(m, info), slots <= ClientSystem::kMaxServerSlots);
        // A refused read can stop in the middle of the object, so the object mode is cleared
        // instead of being finished in the normal way.
        m.clearObjectMode();
        delete m.releaseObject();
    }
}

TEST_F(ClientTest, APausedSinglePlayerGameAndANetworkGameThatNeverPauses)
{
    EXPECT_FALSE(gClientSystem->isPaused());
    characterSent();
    toClient(server(), startGame(0, 0, gWorld->getSizeEntryIndex(), 99u, "World", {}));
    ASSERT_TRUE(gClientSystem->isInGame());
    EXPECT_FALSE(gClientSystem->isPaused());
    // Three things can pause the game: the menu, the mirror's request and the paused variable.
    // Each is undone before the next is tried, so each is shown to be enough by itself.
    gClientSystem->pauseFromMenu();
    EXPECT_EQ(var("pausedAuto"), "1");
    EXPECT_TRUE(gClientSystem->isPaused());
    gClientSystem->unpauseFromMenu();
    mirror.setPauseRequested(true);
    EXPECT_TRUE(gClientSystem->isPaused());
    mirror.setPauseRequested(false);
    setVar("paused", "1");
    EXPECT_TRUE(gClientSystem->isPaused());
    // In a network game nothing pauses.
    gClientSystem->setupSocket(true);
    EXPECT_FALSE(gClientSystem->isPaused());
}

TEST_F(ClientTest, AQueueTheServerNeverAcknowledgesEndsTheConnectionAlsoToALocalServer)
{
    for (bool local : {false, true}) {
        SCOPED_TRACE(local);
        gClientSystem->setupSocket(!local);
        gClientSystem->join(local ? server() : remoteServer(), !local);
        gClientSystem->setMirror(nullptr);
        toClient(local ? server() : remoteServer(), joinReply(0));
        gClientSystem->setMirror(&mirror);
        ASSERT_EQ(gClientSystem->getState(), ClientSystem::kStateJoined);
        // The loop includes the limit itself and so queues one command more than the connection
        // allows.
        for (int i = 0; i <= Connection::kMaxCommands; ++i)
            gClientSystem->queueServerCommand("dance");
        ReportCapture quiet;
        // 0.05 seconds is far too short for the silence limit, which a local server does not have
        // anyway, so the full queue must be what ends the connection.
        gClientSystem->updateConnection(0.05f);
        EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateIdle);
    }
}

TEST_F(ClientTest, UnlockedAdventuresCountUpToTheFirstLockedOneAndAllThirtyCountAsTwentyNine)
{
    EXPECT_EQ(MasterServerClient::getUnlockedAdventureCount(), 0);
    for (int i = 1; i <= 30; ++i)
        mirror.unlock(String::format("Adventure%d", i));
    // Without a profile nothing is unlocked.
    EXPECT_EQ(MasterServerClient::getUnlockedAdventureCount(), 0);
    mirror.setProfile("Ann");
    EXPECT_EQ(MasterServerClient::getUnlockedAdventureCount(), 29);
    HeadlessMirror gaps;
    gaps.setProfile("Bo");
    // Adventure 3 is missing. Counting stops at the first gap, so the unlocked fourth does not
    // count and the answer is 2.
    for (int i : {1, 2, 4})
        gaps.unlock(String::format("Adventure%d", i));
    gClientSystem->setMirror(&gaps);
    EXPECT_EQ(MasterServerClient::getUnlockedAdventureCount(), 2);
    // gaps is a local object that the client only points to, so the fixture's mirror goes back
    // before the test ends.
    gClientSystem->setMirror(&mirror);
    // The sample adventure is no official one, and no game hosts none.
    EXPECT_EQ(MasterServerClient::getHostedAdventure(), -1);
    ASSERT_TRUE(gServerSystem->startGame(false, 0, 0, 0, 0, "World", String()));
    EXPECT_EQ(MasterServerClient::getHostedAdventure(), -1);
}

TEST_F(ClientTest, AJoinToAPortRangeTriesTheNineAboveThenThePort)
{
    gClientSystem->joinPortRange(local(30100), false);
    // Ten ports, 30100 to 30109, each with exactly one request.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(countType(takeLocal(30100 + i), NetMessageType::JoinRequest), 1) << i;
    // The given port is tried last, so it is the one the client keeps as its server address.
    EXPECT_EQ(NetworkSystem::getPort(gClientSystem->getServerAddress()), 30100);
    // An introduction while joining is a join to the one who sent it.
    toClient(local(30200), message(NetMessageType::Introduction, [](PackedData&) {}));
    EXPECT_EQ(countType(takeLocal(30200), NetMessageType::JoinRequest), 1);
    // The join began as a local one; following an introduction turns it into a network join.
    EXPECT_TRUE(gClientSystem->isNetworkJoin());
}

// The camera the view mapping reads, as the application's service reports it.
float gViewZoom = 1.0f, gViewHeight = 1.0f, gViewWide = 1.0f;

// Reads globals because the service is a plain function; this lets useCamera change the camera
// between calls.
void testViewScale(float& zoom, float& heightFactor, float& widescreen)
{
    zoom = gViewZoom;
    heightFactor = gViewHeight;
    widescreen = gViewWide;
}

// Puts the client into a running game with the player at (100, 200) in level 0. The expected
// numbers in these tests are measured from that point.
class ClientViewTest : public ClientTest {
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        characterSent();
        toClient(server(), startGame(0, 0, gWorld->getSizeEntryIndex(), 99u, "World", {}));
        ASSERT_TRUE(gClientSystem->isInGame());
        mirror.warp(Position(0, Vector2(100.0f, 200.0f)));
    }
    // Until a test calls this there is no camera service, and the mapping uses its default camera.
    void useCamera(float zoom, float heightFactor, float widescreen)
    {
        gViewZoom = zoom;
        gViewHeight = heightFactor;
        gViewWide = widescreen;
        ClientSystem::FrameServices services;
        services.getViewScale = &testViewScale;
        gClientSystem->setFrameServices(services);
    }
};

TEST_F(ClientViewTest, ThePlayerIsTheScreensCentreAndTheWorldsAxesLieOnTheDiagonals)
{
    const Position player = gClientSystem->getPlayerPosition();
    // Without the camera's service: no zoom, a 4:3 screen, 45 degrees of tilt.
    Vector2 screen = gClientSystem->worldToScreen(player, true);
    EXPECT_FLOAT_EQ(screen.x, 320.0f);
    EXPECT_FLOAT_EQ(screen.y, 240.0f);
    screen = gClientSystem->worldToScreen(Position(0, Vector2(110.0f, 200.0f)), true);
    // Ten units along x split over the diagonals: 10 x 0.7071 = 7.07 to the right, and 7.07
    // downwards, which the tilt shortens by 0.7071 to 5. So 320 + 7.07 and 240 + 5.
    EXPECT_NEAR(screen.x, 327.07f, 0.01f);
    EXPECT_NEAR(screen.y, 245.0f, 0.01f);

    useCamera(1.0f, 1.0f, 1.0f);
    screen = gClientSystem->worldToScreen(Position(0, Vector2(110.0f, 200.0f)), true);
    EXPECT_NEAR(screen.x, 327.07f, 0.01f);
    // A height factor of 1 does not shorten the vertical part, so the full 7.07 is added to 240.
    EXPECT_NEAR(screen.y, 247.07f, 0.01f);
    // Screen right is the world's (+1, +1), screen up its (-1, +1).
    const Vector2 right = gClientSystem->getScreenOffset(330, 240, true);
    // Ten pixels to the right are ten units along the diagonal, which is 7.07 on each axis.
    EXPECT_NEAR(right.x, 7.07f, 0.01f);
    EXPECT_NEAR(right.y, 7.07f, 0.01f);
    const Vector2 up = gClientSystem->getScreenOffset(320, 230, true);
    EXPECT_NEAR(up.x, -7.07f, 0.01f);
    EXPECT_NEAR(up.y, 7.07f, 0.01f);
    const Position centre = gClientSystem->screenToWorld(320, 240, false);
    EXPECT_EQ(centre.level, 0);
    EXPECT_FLOAT_EQ(centre.x, 100.0f);
    EXPECT_FLOAT_EQ(centre.y, 200.0f);
    // A height lifts the point on the screen by its foreshortened length.
    useCamera(1.0f, 2.0f, 1.0f);
    Position3 high(Position(0, Vector2(100.0f, 200.0f)));
    high.z = 30.0f;
    screen = gClientSystem->worldToScreen3(high, true);
    EXPECT_FLOAT_EQ(screen.x, 320.0f);
    // The factor 2 turns 30 units of height into 15 pixels, and up on the screen means a smaller
    // y: 240 - 15 = 225.
    EXPECT_FLOAT_EQ(screen.y, 225.0f);
}

TEST_F(ClientViewTest, ScreenToWorldAndWorldToScreenInvertEachOtherForEveryCamera)
{
    struct Camera {
        float zoom, heightFactor, widescreen;
    };
    // Covers zooming in and out, several tilts and a wide screen, singly and combined, since an
    // error in one factor can hide when the others are 1.
    const Camera cameras[] = {
        {1.0f, 1.0f, 1.0f}, {2.0f, 1.0f, 1.0f}, {1.0f, 1.41421f, 1.2f}, {2.0f, 1.41421f, 1.2f}, {0.5f, 1.7f, 1.2f}};
    // Two opposite corners of the 640 x 480 screen and three points off the centre.
    const int points[][2] = {{0, 0}, {639, 479}, {470, 240}, {320, 17}, {12, 400}};
    for (const Camera& c : cameras) {
        useCamera(c.zoom, c.heightFactor, c.widescreen);
        for (const auto& p : points) {
            SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " F " << c.heightFactor << " wide " << c.widescreen
                                            << " at " << p[0] << ", " << p[1]);
            // The player's position takes part in both directions, so a point must come back to
            // the pixel it started from.
            const Position world = gClientSystem->screenToWorld(p[0], p[1], false);
            const Vector2 back = gClientSystem->worldToScreen(world, true);
            EXPECT_NEAR(back.x, static_cast<float>(p[0]), 0.01f);
            EXPECT_NEAR(back.y, static_cast<float>(p[1]), 0.01f);
            // Without the zoom both ways the mapping holds as well.
            const Position base(0, Vector2(-40.0f, 15.0f));
            const Position flat = gClientSystem->screenToWorldFrom(p[0], p[1], base, false, false);
            const Vector2 offset = gClientSystem->getScreenOffset(p[0], p[1], false);
            EXPECT_NEAR(flat.x, base.x + offset.x, 0.01f);
            EXPECT_NEAR(flat.y, base.y + offset.y, 0.01f);
            // Adds the offset to the player's place, (100, 200), which must lead back to the same
            // pixel when neither direction uses the zoom.
            const Vector2 unzoomed =
                gClientSystem->worldToScreen(Position(0, Vector2(100.0f + offset.x, 200.0f + offset.y)), false);
            EXPECT_NEAR(unzoomed.x, static_cast<float>(p[0]), 0.01f);
            EXPECT_NEAR(unzoomed.y, static_cast<float>(p[1]), 0.01f);
        }
    }
}

TEST_F(ClientViewTest, ACameraReportingNoScaleFallsBackToTheDefaultCamera)
{
    // One unusable value of each kind: zero, negative and not a number. Comparisons with the last
    // are false, so a plain test for zero or less would let it through. The results must equal
    // those without a camera service.
    useCamera(0.0f, -1.0f, std::nanf(""));
    const Vector2 screen = gClientSystem->worldToScreen(Position(0, Vector2(110.0f, 200.0f)), true);
    EXPECT_NEAR(screen.x, 327.07f, 0.01f);
    EXPECT_NEAR(screen.y, 245.0f, 0.01f);
}

} // namespace
