// The server's commands kick, dataRate and newWorld, run with the sender's
// source: the host's own client against a remote one joined over 127.0.0.1.
#include <chrono>
#include <thread>

#include "engine/commands/CommandSystem.h"
#include "game/actors/Player.h"
#include "game/defs/GameDefinitions.h"
#include "tests/net/JoinFixture.h"

namespace {

class ServerCommandsTest : public JoinTest {
protected:
    static constexpr int kHostPort = 41610;

    // A network game, this process's client joined to it from 127.0.0.1 as
    // the remote client Hero2, and a host's client through the queue.
    void SetUp() override
    {
        JoinTest::SetUp();
        gClientSystem->setMirror(nullptr);
        startNetworkServer();
        ASSERT_TRUE(gServerSystem->startGame(false, 0, 0, 0, 0, "World", String()));
        toServer(host(), joinRequest(1, "Host", 6000, ""));
        hostRecord = gServerSystem->findClientByAddress(host());
        ASSERT_NE(hostRecord, nullptr);
        mirror.setProfile("Hero2");
        gClientSystem->setMirror(&mirror);
        joinByAddress();
        ASSERT_TRUE(framesUntil(ClientSystem::kStateJoined, 100, 20));
        remoteRecord = gServerSystem->findClientByName("Hero2");
        ASSERT_NE(remoteRecord, nullptr);
    }
    static NetAddress host() { return local(kHostPort); }

    // A client at the address enters with a new character and gets its player.
    Player* enter(const NetAddress& from, const String& name)
    {
        ClientData* record = gServerSystem->findClientByAddress(from);
        if (!record)
            return nullptr;
        // Between machines the messages travel scrambled with the connection's id.
        auto send = [&](PackedData m) {
            m.rewind();
            m.packed = true;
            int type = static_cast<int>(m.readUInt(8));
            if (gNetworkSystem->shouldScramble(type, from))
                m.scramble(record->clientId, 8);
            toServer(from, std::move(m));
        };
        send(message(NetMessageType::EnterRequest, [](PackedData&) {}));
        const int warden = gGameDefinitions->getCharacterClassIndexByEntryName("ClassWarden");
        send(message(NetMessageType::CharacterData, [&](PackedData& m) {
            if (gGameDefinitions->getUsingCovenants()) {
                m.writeString(String());
                m.writeBool(false);
                m.writeBool(false);
            }
            m.writeBool(false);
            m.writeString(name);
            m.writeInt(warden, 32);
            m.writeInt(0, 32);
            m.writeBool(false);
            m.writeBool(false);
        }));
        return record->player;
    }
    // The host's client runs a line on its server, as its messages carry it.
    static void fromHost(ClientData* record, const String& line) { record->runPeerCommand(line); }

    ClientData* hostRecord = nullptr;
    ClientData* remoteRecord = nullptr;
};

} // namespace

TEST_F(ServerCommandsTest, OnlyTheHostKicksAndNeverItself)
{
    ReportCapture report;
    // The remote client's line rides in its messages and is refused there.
    gClientSystem->queueServerCommand("kick Host");
    frames(10, 20);
    EXPECT_NE(gServerSystem->findClientByName("Host"), nullptr);
    EXPECT_EQ(remoteRecord->connection.getDropLog().getCommandCount(PeerCommand::Refused), 1);
    EXPECT_NE(report.joined().find("Refused a command of client Hero2 - kick Host\n"), std::string::npos);
    // The host cannot kick its own client, nor a name nobody has.
    fromHost(hostRecord, "kick Host");
    fromHost(hostRecord, "kick Nobody");
    EXPECT_EQ(gServerSystem->countClients(), 2);

    fromHost(hostRecord, "kick hero2");
    EXPECT_EQ(gServerSystem->findClientByName("Hero2"), nullptr);
    EXPECT_EQ(gServerSystem->countClients(), 1);
    EXPECT_TRUE(framesUntil(ClientSystem::kStateIdle, 50, 20));
    EXPECT_EQ(var("NetworkMessage"), "$$NetworkMessageServerDisconnect$$");
}

TEST_F(ServerCommandsTest, AClientsDataRateSlowsItsMessages)
{
    gServerSystem->scheduleNextSnapshot(remoteRecord, 972);
    const float before = remoteRecord->snapshotTimer;
    gClientSystem->queueServerCommand("dataRate 2000");
    frames(10, 20);
    EXPECT_EQ(remoteRecord->dataRate, 2000);
    EXPECT_EQ(remoteRecord->connection.getDropLog().getCommandTotal(), 0);
    gServerSystem->scheduleNextSnapshot(remoteRecord, 972);
    EXPECT_FLOAT_EQ(remoteRecord->snapshotTimer, before * 3.0f);
    // The rate changes only the sender's.
    EXPECT_EQ(hostRecord->dataRate, 6000);
}

TEST_F(ServerCommandsTest, TheHostsNewWorldReachesEveryClientAndTheOthersLeaveTheOldOne)
{
    Player* hostPlayer = enter(host(), "Host");
    ASSERT_NE(hostPlayer, nullptr);
    const NetAddress eveAddress = loopback(41611);
    toServer(eveAddress, joinRequest(1, "Eve", 6000, ""));
    ClientData* eve = gServerSystem->findClientByAddress(eveAddress);
    ASSERT_NE(enter(eveAddress, "Eve"), nullptr);
    const uint32_t oldSeed = gWorld->getSeed();

    // A remote client may not rebuild the world for everybody.
    gClientSystem->queueServerCommand("newWorld 0 Hard Elite 0");
    frames(10, 20);
    EXPECT_EQ(gClientSystem->getReceivedCount(NetMessageType::NewWorld), 0);
    EXPECT_EQ(remoteRecord->connection.getDropLog().getCommandCount(PeerCommand::Refused), 1);
    // Internal and needing a player: the host's idle line (no player) runs nothing either.
    fromHost(hostRecord, "newWorld 0 Hard Elite 0");
    frames(5, 20);
    EXPECT_EQ(gClientSystem->getReceivedCount(NetMessageType::NewWorld), 0);

    EXPECT_TRUE(
        gCommandSystem->executeServer("newWorld 0 Hard Elite 0", hostRecord, hostPlayer, true, CommandSource::Program));
    EXPECT_EQ(gWorld->getDifficulty(), kWorldDifficultyLevelElite);
    frames(10, 20);
    // The remote client takes the new world from its own server.
    EXPECT_EQ(gClientSystem->getReceivedCount(NetMessageType::NewWorld), 1);
    EXPECT_EQ(mirror.getNewWorlds(), 1);
    EXPECT_NE(gWorld->getSeed(), oldSeed);
    // The host's player goes on into the new world; the others' players are gone with the old one.
    EXPECT_EQ(hostRecord->player, hostPlayer);
    EXPECT_EQ(gGame->getPlayer(0), hostPlayer);
    EXPECT_EQ(eve->player, nullptr);
    EXPECT_EQ(eve->state, ClientData::kStateJoined);
    frames(5, 20);
}

TEST_F(ServerCommandsTest, UnknownLinesOfAClientAreCountedAndLoggedOnceASecond)
{
    ReportCapture report;
    for (int i = 0; i < 5; ++i)
        gClientSystem->queueServerCommand(String::format("noSuchCommand %d", i));
    frames(10, 20);
    EXPECT_EQ(remoteRecord->connection.getDropLog().getCommandCount(PeerCommand::Unknown), 5);
    ASSERT_EQ(report.count(), 1u) << report.joined();
    EXPECT_EQ(report.joined(), "Unknown server command - noSuchCommand 0\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    gClientSystem->queueServerCommand("noSuchCommand 5");
    frames(10, 20);
    EXPECT_NE(report.joined().find("Unknown server command - noSuchCommand 5\n(4 more such lines from 127.0.0.1:"),
              std::string::npos)
        << report.joined();
    // Another client's lines have limits of their own.
    fromHost(hostRecord, "noSuchCommand host");
    EXPECT_NE(report.joined().find("Unknown server command - noSuchCommand host\n"), std::string::npos);
}
