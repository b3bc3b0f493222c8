// Joining: the handshake of a single-player game through the queue and of a
// remote client over UDP, the join results, names, the player limit and the
// password challenge.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/commands/CommandSystem.h"
#include "game/actors/Player.h"
#include "game/defs/GameDefinitions.h"
#include "net/transport/JoinChallenge.h"
#include "tests/net/JoinFixture.h"
#include "tests/net/harness/FaultProxy.h"

namespace {

// The menu stack as the interface's commands would keep it, without the interface.
std::vector<std::string> gMenuStack;

// Pushes the first argument, or an empty string when the command came without one. The stack
// outlives a test, so a test that uses it clears it first.
void pushMenuLine(const Array<String>& args) { gMenuStack.push_back(args.empty() ? "" : args[0].c_str()); }
// Removes the topmost entry of the given name, wherever it lies. With A, B, A on the stack,
// popping A leaves A, B.
void popMenuLine(const Array<String>& args)
{
    const std::string name = args.empty() ? "" : args[0].c_str();
    // The search runs from the top down. A reverse iterator's base lies one element past the one
    // it names, so the step forward before base() gives the forward iterator to the very element
    // found.
    const auto found = std::find(gMenuStack.rbegin(), gMenuStack.rend(), name);
    // A name that is not on the stack leaves it as it is, so an unexpected pop shows up only as a
    // wrong stack in the test's comparison.
    if (found != gMenuStack.rend())
        gMenuStack.erase(std::next(found).base());
}

// Follows the waiting page through both waits of a network join, first for the join reply and then
// for the game, and checks that a join through the queue puts up none. The two menu commands are
// registered here with handlers that record the page names.
TEST_F(JoinTest, ANetworkJoinWaitsOnTheWaitingPageUntilTheServerAnswersEachStep)
{
    gMenuStack.clear();
    gCommandSystem->registerCommand("pushMenu", &pushMenuLine, "s", "menuName", "", true, 0);
    gCommandSystem->registerCommand("popMenu", &popMenuLine, "S", "menuName", "", true, 0);
    startNetworkServer();
    ASSERT_TRUE(gServerSystem->startGame(false, 0, 0, 0, 0, "World", String()));
    joinByAddress();
    // No frame has run since the join, so the page comes from the join call itself and not from an
    // answer.
    EXPECT_EQ(gMenuStack, std::vector<std::string>{"WaitingForServer"}) << "the join waits for the reply";
    ASSERT_TRUE(framesUntil(ClientSystem::kStateJoined, 100, 20));
    EXPECT_TRUE(gMenuStack.empty()) << "the reply ends the wait";
    gClientSystem->startClient(true);
    EXPECT_EQ(gMenuStack, std::vector<std::string>{"WaitingForServer"}) << "entering waits for the game";
    // Ends the second wait before the local join, so that the last check sees that join alone.
    gClientSystem->cancelWaitingForServer();

    // A game of this machine through the queue shows no waiting page.
    gMenuStack.clear();
    // The stack was emptied just above, so whatever this call pushed would be the one thing on it.
    gClientSystem->joinLocal();
    EXPECT_TRUE(gMenuStack.empty());
}

// Runs the local handshake as far as it goes without a player class: the client has sent its
// character, while the server's record stays at the level data.
TEST_F(JoinTest, ASinglePlayerJoinThroughTheQueueWaitsWhereThePlayerWouldBeMade)
{
    startLocalGame();
    // Twenty frames of the default 50 ms give the handshake one second of frame time.
    ASSERT_TRUE(framesUntil(ClientSystem::kStateCharacterSent, 20));
    ASSERT_EQ(gServerSystem->countClients(), 1);
    const ClientData* record = gServerSystem->getClients()[0];
    EXPECT_TRUE(NetworkSystem::isLocal(record->address));
    // The game has no player class yet: no player, no StartGame, the record waits.
    EXPECT_EQ(record->state, ClientData::kStateLevelDataSent);
    EXPECT_EQ(record->player, nullptr);
    // Counts of exactly one show that neither the join state nor the character went through twice
    // during the frames.
    EXPECT_EQ(mirror.getJoinStatesRead(), 1);
    EXPECT_EQ(mirror.getCharactersWritten(), 1);
    // The seed and the size the mirror recorded must be those of the server's world, which shows
    // that the level data came over intact.
    EXPECT_EQ(mirror.getRecordedWorldSeed(), gWorld->getSeed());
    EXPECT_EQ(mirror.getRecordedWorldSize(), gWorld->getSizeEntryIndex());
    // The local join asks no password, whatever the server has.
    EXPECT_TRUE(var("NetworkMessage").empty());
}

// The port has to be set before startLocalGame, which leaves the port variables alone. The
// client's server address then has to carry the same 27111.
TEST_F(JoinTest, ALocalJoinFindsAServerOnAnotherPort)
{
    setVar("PortServer", "27111");
    startLocalGame();
    EXPECT_TRUE(framesUntil(ClientSystem::kStateCharacterSent, 20));
    EXPECT_EQ(NetworkSystem::getPort(gClientSystem->getServerAddress()), 27111);
}

// Joins through a proxy placed between the two ends, so the whole exchange can be searched for the
// plain password. The client is given the proxy's address and not the server's, or the datagrams
// would pass it by.
TEST_F(JoinTest, ARemoteClientAnswersTheChallengeAndIdlesWithoutEverSendingThePassword)
{
    startNetworkServer();
    setVar("ServerPassword", "open sesame");
    setVar("ClientPassword", "open sesame");
    setVar("ServerName", "Vale");
    mirror.setProfile("Ann");
    // Through a proxy that looks for the password in every datagram.
    FaultProxy proxy(loopback(serverPort), 1);
    // Has to be set before the first datagram passes, as the counts are read for the entire
    // exchange.
    proxy.watchFor("open sesame");
    ASSERT_TRUE(proxy.open(0));
    gClientSystem->setupSocket(true);
    gClientSystem->join(proxy.getAddress(), true);
    // The proxy's clock in milliseconds. It moves on by 20 with each frame of 20 ms, so that both
    // sides see the same time, and the idle loop below carries on from its value.
    int64_t now = 0;
    // framesUntil would not do here: it runs frames without pumping the proxy, and nothing would
    // get through. The bound of 100 rounds ends the loop when the join fails.
    for (int i = 0; i < 100 && gClientSystem->getState() != ClientSystem::kStateJoined; ++i, now += 20) {
        frame(20);
        proxy.pump(now);
    }
    ASSERT_EQ(gClientSystem->getState(), ClientSystem::kStateJoined);
    EXPECT_EQ(var("NetworkMessage"), "$$NetworkMessageJoinedServer$$");
    ASSERT_EQ(gServerSystem->countClients(), 1);
    const ClientData* record = gServerSystem->getClients()[0];
    EXPECT_EQ(record->name, "Ann");
    EXPECT_EQ(record->clientId, gClientSystem->getClientId());
    // A remote client on this same machine must not pass for a local one, since a local join is
    // asked for no password.
    EXPECT_FALSE(NetworkSystem::isLocal(record->address));

    // The idle messages carry the server information.
    for (int i = 0; i < 10; ++i, now += 20) {
        frame(20);
        proxy.pump(now);
    }
    // Shows that traffic really went through the proxy; without it the two zero counts below would
    // also hold for a proxy nobody used.
    EXPECT_GT(proxy.getCounts(FaultProxy::Up).forwarded, 2);
    EXPECT_EQ(proxy.getCounts(FaultProxy::Up).watched, 0);
    EXPECT_EQ(proxy.getCounts(FaultProxy::Down).watched, 0);
    ASSERT_EQ(gClientSystem->getSlotNames().count(), 1);
    EXPECT_EQ(gClientSystem->getSlotNames()[0], "Ann");
    // No game was started in this test, so the slot has a name but neither an entity nor a level,
    // and both read -1.
    EXPECT_EQ(gClientSystem->getSlotEntities()[0], -1);
    EXPECT_EQ(gClientSystem->getSlotPositions()[0].level, -1);
    EXPECT_GT(record->connection.getAcceptedCount(), 0);
    EXPECT_GT(gClientSystem->getConnection().getAcceptedCount(), 0);
    String text;
    gClientSystem->getServerInfoText(text);
    EXPECT_EQ(text, "$$ServerWorld$$: $$AdventureNone$$\n\n$$ServerPlayers$$:\n  Ann\n");
}

// The server's answers to join requests, from a remote address unless the case says local.
TEST_F(JoinTest, JoinResults)
{
    // One join request and what must become of it. The rows name the server's settings, the
    // sender's kind and the proof sent.
    struct Case {
        const char* what;
        int protocol;
        int maxPlayers;
        // Clients that join before the one under test. They come from local addresses, so the
        // server's password does not keep them out.
        int others;
        const char* password; // the server's
        bool proof;           // a proof of the right password, else of "wrong"
        bool local;
        // The expected result. -1 marks the row that sends an empty password field although the
        // server has a password, so that a challenge is the answer.
        int result;
    };
    // The rows with maximum 0 have to stay last, because the check after the loop reads what the
    // server made of that value.
    const Case cases[] = {
        {"another protocol", 2, 4, 0, "", false, false, ServerSystem::kJoinOtherProtocol},
        {"no password", 1, 4, 0, "", false, false, ServerSystem::kJoinAccepted},
        {"a password asked for", 1, 4, 0, "pw", false, false, -1},
        {"the right proof", 1, 4, 0, "pw", true, false, ServerSystem::kJoinAccepted},
        {"a wrong proof", 1, 4, 0, "pw", false, false, ServerSystem::kJoinWrongPassword},
        {"full", 1, 1, 1, "", false, false, ServerSystem::kJoinFull},
        {"full, right proof", 1, 1, 1, "pw", true, false, ServerSystem::kJoinFull},
        {"full, wrong proof", 1, 1, 1, "pw", false, false, ServerSystem::kJoinWrongPassword},
        {"local, no proof", 1, 4, 0, "pw", false, true, ServerSystem::kJoinAccepted},
        {"local, full", 1, 1, 1, "pw", false, true, ServerSystem::kJoinFull},
        {"maximum 0 admits one", 1, 0, 0, "", false, false, ServerSystem::kJoinAccepted},
        {"maximum 0 admits no second", 1, 0, 1, "", false, false, ServerSystem::kJoinFull},
    };
    gServerSystem->setupSocket(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stopping drops the records of the row before. Otherwise port 41000, accepted under "no
        // password", would still be found in the next row, which expects no record.
        gServerSystem->stop();
        gServerSystem->setupSocket(false);
        setVar("ServerMaxPlayers", std::to_string(c.maxPlayers));
        setVar("ServerPassword", c.password);
        // Different ports give the others separate records; a second join from one address would
        // be taken for a repeat of the first.
        for (int i = 0; i < c.others; ++i)
            toServer(local(40000 + i), joinRequest(1, "other", 6000, ""));
        NetAddress from = c.local ? local(41000) : loopback(41000);
        String field;
        // A proof is made only where the server would look at one: the protocol fits, a password
        // is set, the sender is remote and the row does not wait to be challenged.
        if (c.protocol == 1 && c.password[0] && !c.local && c.result != -1) {
            uint8_t challenge[JoinChallenge::kChallengeBytes];
            ASSERT_TRUE(gServerSystem->getChallenge(from, challenge));
            // Even the wrong proof is made over the real challenge, so the password is the one
            // thing that differs.
            field = JoinChallenge::makeProof(c.proof ? c.password : "wrong", challenge);
        }
        // Taken after the others have joined. In the row "full" it is 1 and must still be 1
        // afterwards; in "no password" it goes from 0 to 1.
        int before = gServerSystem->countClients();
        toServer(from, joinRequest(c.protocol, "Hero", 6000, field));
        // Refusals and challenges go straight back, without a record.
        PackedData reply;
        NetAddress sender;
        gNetworkSystem->receiveLocal(gClientSystem->getSocket(), reply, sender);
        (void)sender;
        bool accepted = gServerSystem->findClientByAddress(from) != nullptr;
        // Acceptance is judged by the record: an accepted sender has one under its address, a
        // refused or challenged one has none.
        EXPECT_EQ(accepted, c.result == ServerSystem::kJoinAccepted);
        EXPECT_EQ(gServerSystem->countClients(), before + (accepted ? 1 : 0));
    }
    // The last row set the variable to 0. Reading 1 here shows that the server raised it, which is
    // why such a server admits one client and no second.
    EXPECT_EQ(var("ServerMaxPlayers"), "1");
}

// Reads the replies field by field. isReadWhole after the last expected field shows that a refusal
// carries nothing but its result, and a challenge nothing but its bytes.
TEST_F(JoinTest, TheReplyCarriesTheResultAndForAChallengeItsBytes)
{
    // Replies go to the address of the request, so the client's socket must sit on the port from
    // which the requests claim to come.
    setVar("PortClient", "28001");
    gServerSystem->setupSocket(false);
    gClientSystem->setupSocket(false);
    // Hands a request to the server and returns the reply with its type already read, so the
    // caller goes on at the result.
    auto replyTo = [](const NetAddress& from, PackedData request) {
        toServer(from, std::move(request));
        PackedData reply;
        NetAddress sender;
        // Empties the queue and keeps the last message, so nothing is left over for the next
        // request.
        while (gNetworkSystem->hasLocalPacket(gClientSystem->getSocket()))
            gNetworkSystem->receiveLocal(gClientSystem->getSocket(), reply, sender);
        reply.packed = true;
        reply.rewind();
        EXPECT_EQ(reply.readUInt(8), static_cast<uint32_t>(NetMessageType::JoinReply));
        return reply;
    };
    PackedData refused = replyTo(loopback(28001), joinRequest(7, "x", 0, ""));
    EXPECT_EQ(refused.readInt(32), ServerSystem::kJoinOtherProtocol);
    EXPECT_TRUE(refused.isReadWhole());

    setVar("ServerPassword", "pw");
    PackedData asked = replyTo(loopback(28001), joinRequest(1, "x", 0, ""));
    EXPECT_EQ(asked.readInt(32), ServerSystem::kJoinChallenge);
    uint8_t expected[JoinChallenge::kChallengeBytes];
    // Asked again for the same address within the same window, the server gives the same bytes, so
    // they can be compared with those in the reply.
    ASSERT_TRUE(gServerSystem->getChallenge(loopback(28001), expected));
    for (uint8_t b : expected)
        EXPECT_EQ(asked.readUInt(8), b);
    EXPECT_TRUE(asked.isReadWhole());

    // Accepted: the id, the prototypes, and again the same id for a repeated join.
    PackedData first = replyTo(local(28001), joinRequest(1, "x", 0, ""));
    EXPECT_EQ(first.readInt(32), ServerSystem::kJoinAccepted);
    uint32_t id = first.readUInt(32);
    EXPECT_EQ(id, gServerSystem->getClients()[0]->clientId);
    // The same address under another name. The record is found by its address, so the id stays, no
    // second record appears and the name remains "x".
    PackedData again = replyTo(local(28001), joinRequest(1, "y", 0, ""));
    EXPECT_EQ(again.readInt(32), ServerSystem::kJoinAccepted);
    EXPECT_EQ(again.readUInt(32), id);
    EXPECT_EQ(gServerSystem->countClients(), 1);
    EXPECT_EQ(gServerSystem->getClients()[0]->name, "x");
}

// A challenge is made for one address and one stretch of time, so a proof taken from one client
// does not serve another, nor the same one much later.
TEST_F(JoinTest, ChallengesAreTiedToTheAddressAndLastTwoWindows)
{
    setVar("ServerPassword", "pw");
    gServerSystem->setupSocket(false);
    NetAddress from = loopback(41000);
    uint8_t now[JoinChallenge::kChallengeBytes];
    ASSERT_TRUE(gServerSystem->getChallenge(from, now));
    String proof = JoinChallenge::makeProof("pw", now);
    EXPECT_TRUE(gServerSystem->checkPassword(proof, from));
    // Another port of the same machine already counts as another address.
    EXPECT_FALSE(gServerSystem->checkPassword(proof, loopback(41001)));
    // The password itself is no proof, even when it is right.
    EXPECT_FALSE(gServerSystem->checkPassword("pw", from));
    // A proof over the right challenge with the password in other letter case fails, so passwords
    // are compared with their case.
    EXPECT_FALSE(gServerSystem->checkPassword(JoinChallenge::makeProof("PW", now), from));

    // One window on, the challenge still holds; two windows on it does not.
    gServerSystem->runFrame(static_cast<float>(JoinChallenge::kWindowSeconds));
    EXPECT_TRUE(gServerSystem->checkPassword(proof, from));
    gServerSystem->runFrame(static_cast<float>(JoinChallenge::kWindowSeconds));
    EXPECT_FALSE(gServerSystem->checkPassword(proof, from));
}

// Joins five clients in turn and compares the names they end up with. Their order matters, as a
// name is made unique against those already taken.
TEST_F(JoinTest, NamesAreCleanedAndMadeUnique)
{
    gServerSystem->setupSocket(false);
    // Five clients stay joined at once, so the maximum must leave room for them.
    setVar("ServerMaxPlayers", "10");
    // "hero" becomes "hero3" because names are compared without case, and both "Hero" and "Hero2"
    // are taken by then. The tab and the two control characters drop out of "Table", and the last
    // name is cut from 40 characters to 32.
    const char* asked[] = {"Hero", "Hero", "hero", "Ta\tb\x01le\x7f", "0123456789012345678901234567890123456789"};
    const char* given[] = {"Hero", "Hero2", "hero3", "Table", "01234567890123456789012345678901"};
    for (int i = 0; i < 5; ++i) {
        toServer(local(42000 + i), joinRequest(1, asked[i], 6000, ""));
        ASSERT_NE(gServerSystem->findClientByAddress(local(42000 + i)), nullptr);
        EXPECT_EQ(gServerSystem->findClientByAddress(local(42000 + i))->name, given[i]);
    }
    // The lookup by name ignores case as well, so it finds the second client.
    EXPECT_EQ(gServerSystem->findClientByName("HERO2"), gServerSystem->findClientByAddress(local(42001)));
}

// A refusal must leave the client fit to try again: the second join runs in the same client and
// against the same server, with just the password changed.
TEST_F(JoinTest, AWrongPasswordIsRefusedWithItsMessageAndTheRightOneJoins)
{
    startNetworkServer();
    setVar("ServerPassword", "right");
    setVar("ClientPassword", "wrong");
    joinByAddress();
    // 400 ms of frames, enough for the challenge and the refusal to go back and forth.
    frames(20, 20);
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateIdle);
    EXPECT_EQ(var("NetworkMessage"), "$$NetworkMessageIncorrectPassword$$");
    EXPECT_EQ(gServerSystem->countClients(), 0);

    setVar("ClientPassword", "right");
    joinByAddress();
    EXPECT_TRUE(framesUntil(ClientSystem::kStateJoined, 100, 20));
    EXPECT_EQ(gServerSystem->countClients(), 1);
}

TEST_F(JoinTest, AFullServerRefusesAndTheClientSaysSo)
{
    startNetworkServer();
    setVar("ServerMaxPlayers", "1");
    // Takes the one slot through a local address before the remote client asks for it. The count
    // of 1 at the end is this client.
    toServer(local(43000), joinRequest(1, "host", 6000, ""));
    joinByAddress();
    frames(20, 20);
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateIdle);
    EXPECT_EQ(var("NetworkMessage"), "$$NetworkMessageServerFull$$");
    EXPECT_EQ(gServerSystem->countClients(), 1);
}

TEST_F(JoinTest, ANetworkJoinEntersOnStartAndWaitsWhereThePlayerWouldBeMade)
{
    startNetworkServer();
    ASSERT_TRUE(gServerSystem->startGame(false, 0, 0, 0, 0, "World", String()));
    // The server's game keeps its network mode; the client's socket follows it.
    EXPECT_TRUE(gServerSystem->isNetworked());
    joinByAddress();
    ASSERT_TRUE(framesUntil(ClientSystem::kStateJoined, 100, 20));
    // Further frames without startClient show that a joined client stays joined and does not enter
    // by itself.
    frames(5, 20);
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateJoined);
    gClientSystem->startClient(true);
    EXPECT_TRUE(framesUntil(ClientSystem::kStateCharacterSent, 100, 20));
    EXPECT_EQ(gServerSystem->getClients()[0]->state, ClientData::kStateLevelDataSent);

    // Leaving takes the record back to joined; entering again sends the level data again.
    gClientSystem->cancelWaitingForServer();
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateJoined);
    // The client changes its own state at once, but the server's record follows only when the
    // message has reached it, which takes some frames.
    frames(5, 20);
    EXPECT_EQ(gServerSystem->getClients()[0]->state, ClientData::kStateJoined);
    gClientSystem->sendEnter();
    EXPECT_TRUE(framesUntil(ClientSystem::kStateCharacterSent, 100, 20));
    EXPECT_EQ(gServerSystem->getClients()[0]->state, ClientData::kStateLevelDataSent);
    // One character for each of the two entries: the second entry runs the whole exchange again.
    EXPECT_EQ(mirror.getCharactersWritten(), 2);
}

// Each refusal is counted; a client that repeats them gets one line a second.
TEST_F(JoinTest, HostileCharactersAreRefusedInOneLineNamingTheClientAndAGoodOneJoins)
{
    ASSERT_TRUE(gServerSystem->startGame(false, 0, 0, 0, 0, "World", String()));
    const NetAddress from = loopback(41500);
    toServer(from, joinRequest(1, "Eve", 6000, ""));
    // The game must be running and the enter request handled before a character is due; the record
    // then stands at the level data, where the refusals below have to leave it.
    toServer(from, message(NetMessageType::EnterRequest, [](PackedData&) {}));
    ClientData* record = gServerSystem->findClientByAddress(from);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->state, ClientData::kStateLevelDataSent);
    // As a client that read its reply: its lines are its own.
    gServerSystem->completeJoin(record);
    // Looked up by its entry name, so the test does not depend on the order of the classes.
    const int warden = gGameDefinitions->getCharacterClassIndexByEntryName("ClassWarden");
    // A new character as the client writes it, after the join data of no covenant.
    auto character = [&](int bonuses, int stat, int points, bool whole, int classIndex = -2) {
        return message(NetMessageType::CharacterData, [&](PackedData& m) {
            // The covenant fields come first, and only in a game that uses covenants; written in
            // the other case they would shift the fields that follow.
            if (gGameDefinitions->getUsingCovenants()) {
                m.writeString(String());
                m.writeBool(false);
                m.writeBool(false);
            }
            m.writeBool(false);
            m.writeString("Eve");
            // -2 is the default and stands for the warden, so the rows for unknown classes use
            // other numbers, 7777 and -5.
            m.writeInt(classIndex == -2 ? warden : classIndex, 32);
            m.writeInt(bonuses, 32);
            // The count announced and the pairs written can differ. A count of 1000000 is followed
            // by four pairs, and the row "cut short" announces three, writes one and ends there.
            for (int i = 0; i < bonuses && i < (whole ? 4 : 1); ++i) {
                m.writeInt(stat, 32);
                m.writeInt(points, 32);
            }
            if (whole) {
                m.writeBool(false);
                m.writeBool(false);
            }
        });
    };
    struct Case {
        const char* what;
        PackedData section;
    };
    // Each row departs from the good character sent at the end, which has one bonus of one point
    // to the same skill for the warden.
    const Case hostile[] = {
        {"a million skill bonuses", character(1000000, kCharacterStatSkill2, 1, true)},
        {"a bonus to an attribute", character(1, kCharacterStatStrength, 1, true)},
        {"a bonus beyond the skill's maximum level", character(1, kCharacterStatSkill2, 1000, true)},
        {"cut short", character(3, kCharacterStatSkill2, 1, false)},
        {"a class the game lacks", character(1, kCharacterStatSkill2, 1, true, 7777)},
        {"a class below the first", character(1, kCharacterStatSkill2, 1, true, -5)},
    };
    // Both baselines are taken after the join, so that the join itself does not count as a change.
    const int entities = gGame->countEntities();
    const NetDropLog& log = record->connection.getDropLog();
    const int linesBefore = log.getRefusalCount(NetRefusal::Line);
    ReportCapture report;
    // Many times over, as the flooding client did.
    for (int round = 0; round < 100; ++round)
        for (const Case& c : hostile) {
            SCOPED_TRACE(c.what);
            toServer(from, c.section);
            // Stops at the first character that gets through; the sections after it would meet a
            // record in another state.
            ASSERT_EQ(record->player, nullptr);
            EXPECT_EQ(record->state, ClientData::kStateLevelDataSent);
            EXPECT_EQ(gGame->countEntities(), entities);
        }
    // 100 rounds of six sections must give 600 refusals, so those for which no line was printed
    // are counted too.
    EXPECT_EQ(log.getRefusalCount(NetRefusal::Line) - linesBefore, 100 * static_cast<int>(std::size(hostile)));
    // One line within the second, naming the client; nothing of what its character named.
    ASSERT_GE(report.count(), 1u);
    // Two lines are let pass because the rounds may run over from one second into the next.
    EXPECT_LE(report.count(), 2u) << report.joined();
    EXPECT_EQ(report.joined().find("The character of Eve was refused\n"), 0u) << report.joined();
    EXPECT_EQ(report.joined().find("Unknown class index"), String::npos) << report.joined();
    // After 600 refusals the same record still takes a proper character, so refusing costs the
    // client neither its connection nor its place.
    toServer(from, character(1, kCharacterStatSkill2, 1, true));
    ASSERT_NE(record->player, nullptr);
    EXPECT_EQ(record->state, ClientData::kStateInGame);
    EXPECT_EQ(record->player->getEntityName(), "Eve");
    // The player and its covenant's base: three stashes, the lifestone, the home gate and four pedestals.
    EXPECT_EQ(gGame->countEntities(), entities + 1 + 9);
}

// Entering needs a mirror. Without one startClient leaves both ends at joined, while the
// connection goes on working.
TEST_F(JoinTest, WithoutAMirrorTheClientJoinsAndIdlesButNeverEnters)
{
    // The fixture's SetUp has set a mirror, so it is taken away before the client does anything.
    gClientSystem->setMirror(nullptr);
    startNetworkServer();
    ASSERT_TRUE(gServerSystem->startGame(false, 0, 0, 0, 0, "World", String()));
    joinByAddress();
    ASSERT_TRUE(framesUntil(ClientSystem::kStateJoined, 100, 20));
    // Gives the connection something that has to be acknowledged; the empty queue at the end then
    // proves traffic in both directions.
    gClientSystem->queueServerCommand("netNothing 1");
    gClientSystem->startClient(true);
    frames(20, 20);
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateJoined);
    EXPECT_EQ(gServerSystem->getClients()[0]->state, ClientData::kStateJoined);
    // Idle traffic goes both ways: the command arrived and was acknowledged.
    EXPECT_TRUE(gClientSystem->getConnection().getQueue().empty());
    EXPECT_GT(gClientSystem->getConnection().getAcceptedCount(), 0);
    EXPECT_TRUE(gClientSystem->getSlotNames().empty());
}

} // namespace
