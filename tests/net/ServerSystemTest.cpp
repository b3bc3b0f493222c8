// The server front end: the fixed steps, what it accepts from whom, discovery,
// keep-alives, time-outs, the data rates and the ends of games and sockets.
#include "tests/net/JoinFixture.h"

namespace {

// Fixture for the tests below. Messages go in with toServer() under a sender's address, and what
// the server sent to an in-process port is taken out with takeLocal(). Addresses from local()
// count as local clients, those from loopback() as remote ones, and several rules differ between
// the two.
class ServerTest : public JoinTest {
protected:
    static constexpr int kClientPort = 45000;

    void SetUp() override
    {
        JoinTest::SetUp();
        // Each test starts on a local server. Those that need remote clients or network rules call
        // setupSocket(true) themselves.
        gServerSystem->setupSocket(false);
    }
    // A client record in the state, joined from a local address at the port.
    ClientData* recordIn(int state, int port = kClientPort)
    {
        // The join and the enter request go through the server's own message handling. An enter
        // request is taken only while a game runs, so call startGame() before asking for
        // kStateLevelDataSent, or the record stays joined. No state beyond that one is reached
        // here. The result is null when the join made no record.
        toServer(local(port), joinRequest(1, "Hero", 6000, ""));
        ClientData* record = gServerSystem->findClientByAddress(local(port));
        if (record && state >= ClientData::kStateLevelDataSent)
            toServer(local(port), withId(NetMessageType::EnterRequest, record->clientId));
        // Throws away the replies to the join and the enter request, so that later counts see only
        // what the test itself causes.
        takeLocal(port);
        return record;
    }
    // A failed ASSERT in here returns from this helper only, and the calling test goes on.
    void startGame() { ASSERT_TRUE(gServerSystem->startGame(false, 0, 0, 0, 0, "World", String())); }
};

TEST_F(ServerTest, FramesTurnTimeIntoWholeStepsOfFiftyMilliseconds)
{
    startGame();
    struct Case {
        const char* what;
        std::vector<uint32_t> frames;
        uint32_t steps;
        uint32_t left;
    };
    // A step needs more than 50 ms in the accumulator, not exactly 50. Four frames of 50 therefore
    // give three steps: the first only waits, and each later one brings it to 100 and takes 50
    // off. A frame of 1000 runs the most steps allowed, five, which leaves 750, and is then cut
    // down to 50. 49 and 2 make 51, so one step with 1 left.
    const Case cases[] = {
        {"one frame of exactly 50 ms waits", {50}, 0, 50},
        {"then one step each", {50, 50, 50, 50}, 3, 50},
        {"a 1000 ms frame runs five and drops 700", {1000}, 5, 50},
        {"49 and 2 make one step", {49, 2}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The expected counts are absolute, so each case needs a new game whose step count and
        // accumulator begin at zero.
        gServerSystem->endGame();
        startGame();
        for (uint32_t ms : c.frames) {
            // The same frame time is given twice: whole milliseconds to beginFrame(), which feed
            // the steps, and seconds to runFrame(), which drive the clients' timers.
            gServerSystem->beginFrame(ms, false);
            gServerSystem->runFrame(static_cast<float>(ms) / 1000.0f);
        }
        EXPECT_EQ(gServerSystem->getStepCount(), c.steps);
        EXPECT_EQ(gServerSystem->getSimulatedMs(), c.steps * 50);
        EXPECT_EQ(gServerSystem->getAccumulatorMs(), c.left);
        // Nothing stays pending after a frame: its time has become steps, accumulator or dropped
        // time.
        EXPECT_EQ(gServerSystem->getPendingMs(), 0u);
    }
}

TEST_F(ServerTest, APausedLocalGameAnswersButNeverStepsAndANetworkedOneIgnoresPause)
{
    startGame();
    ClientData* record = recordIn(ClientData::kStateJoined);
    ASSERT_NE(record, nullptr);
    for (const char* pause : {"paused", "pausedAuto"}) {
        SCOPED_TRACE(pause);
        setVar(pause, "1");
        EXPECT_TRUE(gServerSystem->isPaused());
        frames(10);
        EXPECT_EQ(gServerSystem->getStepCount(), 0u);
        // Still answering and sending idle messages.
        toServer(local(kClientPort + 1), message(NetMessageType::LanQuery, [](PackedData& m) { m.writeInt(0, 32); }));
        // The query comes from a port without a client record, so a paused server still answers
        // strangers as well as its clients.
        EXPECT_EQ(countType(takeLocal(kClientPort + 1), NetMessageType::LanServerInfo), 1);
        EXPECT_GT(countType(takeLocal(kClientPort), NetMessageType::ServerIdle), 0);
        // Must be cleared before the next round, or the second variable would seem to pause the
        // game because of the first.
        setVar(pause, "0");
    }
    // The client's pause stops the steps too.
    gServerSystem->beginFrame(200, true);
    // By the step rule 200 ms would be worth at least three steps (200, 150, 100, then 50 waits),
    // so a count of zero can only come from the pause flag given to beginFrame().
    gServerSystem->runFrame(0.2f);
    EXPECT_EQ(gServerSystem->getStepCount(), 0u);

    gServerSystem->setupSocket(true);
    startGame();
    setVar("paused", "1");
    EXPECT_FALSE(gServerSystem->isPaused());
    frames(3);
    // Two and not three, because the first frame's time only waits in the accumulator.
    EXPECT_EQ(gServerSystem->getStepCount(), 2u);
}

TEST_F(ServerTest, WithoutAGameNothingStepsButMessagesAreAnswered)
{
    ClientData* record = recordIn(ClientData::kStateJoined);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(gServerSystem->isGameRunning());
    frames(5);
    EXPECT_EQ(gServerSystem->getStepCount(), 0u);
    EXPECT_GT(countType(takeLocal(kClientPort), NetMessageType::ServerIdle), 0);
    // No game: a remote client's enter request is not taken.
    gServerSystem->setupSocket(true);
    toServer(loopback(kClientPort), joinRequest(1, "Far", 6000, ""));
    ClientData* far = gServerSystem->findClientByAddress(loopback(kClientPort));
    ASSERT_NE(far, nullptr);
    toServer(loopback(kClientPort), withId(NetMessageType::EnterRequest, far->clientId));
    // The join itself needs no game, so the record exists; only the step to the next state is
    // refused.
    EXPECT_EQ(far->state, ClientData::kStateJoined);
}

// Which messages the server takes from whom, by the sender's record and its state.
TEST_F(ServerTest, AcceptanceTable)
{
    using T = NetMessageType;
    struct Case {
        int state; // -1: no record
        bool running;
        bool local;
        T type;
        bool accepted;
    };
    // Without a record, only discovery, pieces, the two master messages and a join are taken,
    // except that a local sender may send an idle message too. With a record, the messages of play
    // also need a running game and a state that fits: an enter request in 1 or 2, character data
    // from 2 on, updates in 3 only. A repeated join is taken in 1 but no longer in 2.
    const Case cases[] = {
        {-1, false, false, T::LanQuery, true},
        {-1, false, false, T::Fragment, true},
        {-1, false, false, T::MasterIntroduction, true},
        {-1, false, false, T::MasterRelogin, true},
        {-1, false, false, T::JoinRequest, true},
        {-1, false, false, T::ClientIdle, false},
        {-1, false, false, T::Disconnect, false},
        {-1, false, true, T::ClientIdle, true},
        {1, false, false, T::JoinRequest, true},
        {1, false, false, T::EnterRequest, false},
        {1, true, false, T::EnterRequest, true},
        {1, true, false, T::CharacterData, false},
        {1, true, false, T::LeaveGame, false},
        {1, false, false, T::ClientIdle, true},
        {1, false, false, T::KeepAlive, true},
        {1, false, false, T::Disconnect, true},
        {2, true, false, T::EnterRequest, true},
        {2, true, false, T::CharacterData, true},
        {2, false, false, T::CharacterData, false},
        {2, true, false, T::JoinRequest, false},
        {2, true, false, T::LeaveGame, true},
        {2, true, false, T::ClientUpdate, false},
        {3, true, false, T::ClientUpdate, true},
        {3, true, false, T::CharacterData, true},
        {3, false, false, T::ClientUpdate, false},
        {3, true, false, T::EnterRequest, false},
        {3, true, false, T::LeaveGame, true},
        {3, true, false, T::StartGame, false},
    };
    gServerSystem->setupSocket(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " running " << c.running << " type "
                                        << static_cast<int>(c.type));
        // Drops the record that the previous row left at this port and closes the socket, which is
        // why it is opened again at once. A row with state -1 needs an address the server does not
        // know.
        gServerSystem->stop();
        gServerSystem->setupSocket(true);
        if (c.running)
            startGame();
        NetAddress from = c.local ? local(46000) : loopback(46000);
        if (c.state > 0) {
            toServer(from, joinRequest(1, "Hero", 6000, ""));
            ClientData* record = gServerSystem->findClientByAddress(from);
            ASSERT_NE(record, nullptr);
            // Written directly, so that a row need not go through the enter and character messages
            // to reach its state.
            record->state = c.state;
        }
        EXPECT_EQ(gServerSystem->acceptsMessage(static_cast<int>(c.type), from), c.accepted);
        gServerSystem->endGame();
    }
}

TEST_F(ServerTest, DisconnectAndLeaveWithAnotherIdChangeNothingButKeepTheSenderAlive)
{
    startGame();
    ClientData* record = recordIn(ClientData::kStateLevelDataSent);
    ASSERT_NE(record, nullptr);
    // Lowered so that the return to the full time-out can be seen. Both messages are of types
    // accepted in this state, so they renew the timer although their id is refused.
    record->timeOut = 1.0f;
    toServer(local(kClientPort), withId(NetMessageType::Disconnect, record->clientId + 1));
    toServer(local(kClientPort), withId(NetMessageType::LeaveGame, record->clientId + 1));
    ASSERT_EQ(gServerSystem->countClients(), 1);
    EXPECT_EQ(record->state, ClientData::kStateLevelDataSent);
    EXPECT_EQ(record->timeOut, ClientData::kTimeOutSeconds);

    // The order matters: leaving the game keeps the record, now joined, while disconnecting
    // removes it, after which the pointer must not be used.
    toServer(local(kClientPort), withId(NetMessageType::LeaveGame, record->clientId));
    EXPECT_EQ(record->state, ClientData::kStateJoined);
    toServer(local(kClientPort), withId(NetMessageType::Disconnect, record->clientId));
    EXPECT_EQ(gServerSystem->countClients(), 0);
}

TEST_F(ServerTest, ARemoteClientSilentForAMinuteIsDroppedALocalOneNever)
{
    gServerSystem->setupSocket(true);
    toServer(loopback(46100), joinRequest(1, "Far", 6000, ""));
    toServer(local(46101), joinRequest(1, "Near", 6000, ""));
    ASSERT_EQ(gServerSystem->countClients(), 2);
    ClientData* far = gServerSystem->findClientByAddress(loopback(46100));
    // It read its reply (a join that never does is freed much sooner).
    gServerSystem->completeJoin(far);
    // Garbage from its address does not count as life; a keep-alive does.
    gServerSystem->runFrame(59.0f);
    toServer(loopback(46100), message(NetMessageType::StartGame, [](PackedData& m) { m.writeInt(1, 32); }));
    // 59.5 of the 60 seconds are gone here, and the client is still held. The keep-alive below
    // starts the minute again: 59.9 seconds leave 0.1, and the next 0.2 go past the end.
    gServerSystem->runFrame(0.5f);
    ASSERT_NE(gServerSystem->findClientByAddress(loopback(46100)), nullptr);
    toServer(loopback(46100), withId(NetMessageType::KeepAlive, far->clientId));
    gServerSystem->runFrame(59.9f);
    EXPECT_NE(gServerSystem->findClientByAddress(loopback(46100)), nullptr);
    gServerSystem->runFrame(0.2f);
    EXPECT_EQ(gServerSystem->findClientByAddress(loopback(46100)), nullptr);
    gServerSystem->runFrame(1000.0f);
    EXPECT_NE(gServerSystem->findClientByAddress(local(46101)), nullptr);
    // The slot of the dropped client stays, empty, in the server information.
    ASSERT_EQ(gServerSystem->getClients().count(), 2);
    // Slot 0 belonged to the remote client because it joined first. The others keep their slot
    // numbers when one is dropped, so code that walks the list must expect null entries.
    EXPECT_EQ(gServerSystem->getClients()[0], nullptr);
}

TEST_F(ServerTest, AClientWithoutMessagesForTenSecondsGetsAKeepAlive)
{
    ClientData* record = recordIn(ClientData::kStateJoined);
    ASSERT_NE(record, nullptr);
    // Called directly so that only the clients' timers move. 9.9 seconds stay below the limit, and
    // 0.2 more make 10.1.
    gServerSystem->updateClients(9.9f);
    EXPECT_EQ(countType(takeLocal(kClientPort), NetMessageType::KeepAlive), 0);
    gServerSystem->updateClients(0.2f);
    std::vector<Taken> sent = takeLocal(kClientPort);
    ASSERT_EQ(countType(sent, NetMessageType::KeepAlive), 1);
    EXPECT_EQ(sent[0].body.readUInt(32), record->clientId);
    // The timer starts again at its full length; the 0.1 seconds of overrun are not carried over.
    EXPECT_EQ(record->keepAliveTimer, ClientData::kKeepAliveSeconds);
}

TEST_F(ServerTest, AQueueTheClientNeverAcknowledgesEndsItsConnection)
{
    ClientData* record = recordIn(ClientData::kStateJoined);
    ASSERT_NE(record, nullptr);
    // The bound is inclusive, so this queues one command more than kMaxCommands. The overflow only
    // marks the connection; the client is removed by the next updateClients(), and the record must
    // not be used after that.
    for (int i = 0; i <= Connection::kMaxCommands; ++i)
        gServerSystem->sendCommandToAll(String::format("msg 2 \"%d\"", i));
    ASSERT_TRUE(record->connection.isOverflowed());
    ReportCapture quiet;
    gServerSystem->updateClients(0.05f);
    EXPECT_EQ(gServerSystem->countClients(), 0);
}

TEST_F(ServerTest, DataRatesPaceTheMessages)
{
    struct Case {
        int rate;
        int maxRate;
        int bytes;
        bool local;
        float seconds;
    };
    // The pause is (bytes + 28) / rate, with the rate held between 1000 and the smaller of the
    // server's maximum and 100000. So 500 counts as 1000 and 972 bytes take 1 second, and 150000
    // counts as 100000 even under a maximum of 200000. 128 / 10000 would be 0.0128 seconds and is
    // raised to the least pause, 0.05. A local client gets 0.05 whatever its rate and the length.
    const Case cases[] = {
        {500, 10000, 972, false, 1.0f},       {1000, 10000, 972, false, 1.0f},   {50000, 10000, 9972, false, 1.0f},
        {150000, 200000, 99972, false, 1.0f}, {10000, 10000, 100, false, 0.05f}, {100000, 100000, 1, true, 0.05f},
        {1000, 10000, 100000, true, 0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.maxRate << " " << c.bytes);
        setVar("n_serverMaxDataRate", std::to_string(c.maxRate));
        // A record of its own, not in the server's list: the pause depends only on the record's
        // rate and address, the length and the maximum.
        ClientData record;
        record.dataRate = c.rate;
        record.address = c.local ? local(1) : loopback(1);
        gServerSystem->scheduleNextSnapshot(&record, c.bytes);
        EXPECT_FLOAT_EQ(record.snapshotTimer, c.seconds);
    }
}

TEST_F(ServerTest, DiscoveryAnswersAQueryOfZeroOnly)
{
    setVar("ServerName", "Thornwood");
    setVar("ServerPassword", "x");
    recordIn(ClientData::kStateJoined);
    toServer(local(46200), message(NetMessageType::LanQuery, [](PackedData& m) { m.writeInt(1, 32); }));
    EXPECT_TRUE(takeLocal(46200).empty());
    toServer(local(46200), message(NetMessageType::LanQuery, [](PackedData& m) { m.writeInt(0, 32); }));
    std::vector<Taken> answer = takeLocal(46200);
    ASSERT_EQ(answer.size(), 1u);
    ASSERT_EQ(answer[0].type, NetMessageType::LanServerInfo);
    // The fields have to be read in the order they were written. The final check that nothing is
    // left over also shows that the password set above is not sent.
    PackedData& b = answer[0].body;
    EXPECT_EQ(b.readString(), "Thornwood");
    EXPECT_EQ(b.readInt(32), 1);
    EXPECT_EQ(b.readInt(32), 4);
    EXPECT_TRUE(b.readBool());
    EXPECT_EQ(b.readInt(32), -1);
    EXPECT_TRUE(b.isReadWhole());
}

TEST_F(ServerTest, IdleMessagesCarryEverySlotAndCommandsUntilAcknowledged)
{
    recordIn(ClientData::kStateJoined, 46300);
    ClientData* second = recordIn(ClientData::kStateJoined, 46301);
    // Slot 0 is emptied after the second client has joined, so the second one stays in slot 1
    // behind an empty slot.
    toServer(local(46300), withId(NetMessageType::Disconnect, gServerSystem->getClients()[0]->clientId));
    ASSERT_EQ(gServerSystem->getClients().count(), 2);
    gServerSystem->sendCommandToAll("msg 7 \"hi\"");
    // The client never acknowledges anything, so the one queued command must be repeated in all
    // three messages.
    for (int i = 0; i < 3; ++i)
        gServerSystem->sendIdleMessage(second, 1.0f);
    std::vector<Taken> sent = takeLocal(46301);
    ASSERT_EQ(countType(sent, NetMessageType::ServerIdle), 3);
    for (Taken& t : sent) {
        // ack, sequence, base, then the commands: the one command in each.
        t.body.readInt(32);
        t.body.readInt(32);
        t.body.readInt(32);
        EXPECT_TRUE(t.body.readBool());
        EXPECT_EQ(t.body.readInt(32), 1);
    }
    // Its information: the empty slot first, then the client's.
    PackedData info;
    info.packed = true;
    // The information is written as an object with no earlier one to compare against, and read
    // back the same way below. releaseObject() hands the object over to the caller, so it is
    // deleted here after writing and again after reading.
    info.startObject(nullptr, false);
    gServerSystem->writeServerInfo(info);
    info.finishObject(true);
    delete info.releaseObject();
    info.rewind();
    info.startObjectRead(nullptr, false);
    ServerInfo read;
    ASSERT_TRUE(ClientSystem::readServerInfo(info, read));
    info.clearObjectMode();
    delete info.releaseObject();
    ASSERT_EQ(read.slotNames.count(), 2);
    EXPECT_EQ(read.slotEntities[0], -1);
    EXPECT_EQ(read.slotNames[0], "");
    EXPECT_EQ(read.slotPositions[0].level, -1);
    // Both clients asked for the name Hero. The first still held it when the second joined, so the
    // second got a 2 added, and it keeps that name after the first has left.
    EXPECT_EQ(read.slotNames[1], "Hero2");
}

TEST_F(ServerTest, EndingAGameKeepsNetworkClientsAndStoppingDisconnectsThem)
{
    gServerSystem->setupSocket(true);
    startGame();
    toServer(local(46400), joinRequest(1, "Host", 6000, ""));
    ClientData* record = gServerSystem->findClientByAddress(local(46400));
    ASSERT_NE(record, nullptr);
    toServer(local(46400), withId(NetMessageType::EnterRequest, record->clientId));
    takeLocal(46400);
    gServerSystem->endGame();
    EXPECT_FALSE(gServerSystem->isGameRunning());
    EXPECT_FALSE(gGame->isRunning());
    // On a networked server the record outlives the game: the client is told to leave and goes
    // back to joined, ready for the next game. It is stop() that removes it, so the pointer is not
    // used after that call.
    EXPECT_EQ(record->state, ClientData::kStateJoined);
    EXPECT_EQ(countType(takeLocal(46400), NetMessageType::LeaveGame), 1);
    gServerSystem->stop();
    EXPECT_EQ(countType(takeLocal(46400), NetMessageType::Disconnect), 1);
    EXPECT_EQ(gServerSystem->countClients(), 0);
    EXPECT_FALSE(gServerSystem->isSocketOpen());

    // A local game's clients go with it.
    gServerSystem->setupSocket(false);
    startGame();
    recordIn(ClientData::kStateJoined);
    // With a local socket, the same call removes the clients too.
    gServerSystem->endGame();
    EXPECT_EQ(gServerSystem->countClients(), 0);
}

TEST_F(ServerTest, ANewWorldIsToldToEveryClient)
{
    startGame();
    recordIn(ClientData::kStateJoined, 46500);
    recordIn(ClientData::kStateLevelDataSent, 46501);
    // The two clients are in different states, one only joined and one already sent its level
    // data, and both must be told.
    ASSERT_TRUE(gServerSystem->newWorld(0, 0, 0, 0));
    EXPECT_TRUE(gServerSystem->isGameRunning());
    for (int port : {46500, 46501}) {
        std::vector<Taken> sent = takeLocal(port);
        ASSERT_EQ(countType(sent, NetMessageType::NewWorld), 1);
        PackedData& b = sent[0].body;
        // The message names the world by its size entry and its two seeds, read in the order
        // written, and they must match the world that is now running.
        EXPECT_EQ(b.readInt(32), gWorld->getSizeEntryIndex());
        EXPECT_EQ(b.readUInt(32), gWorld->getSeed());
        EXPECT_EQ(b.readUInt(32), gWorld->getSecretSeed());
    }
}

TEST_F(ServerTest, PiecesAreJoinedUpForAClientAndDroppedForAnAddressWithoutOne)
{
    // An idle message with two long commands, in two pieces.
    PackedData idle = message(NetMessageType::ClientIdle, [](PackedData& m) {
        // The first number is the acknowledgement, -1 for nothing received yet, and the second is
        // this message's sequence, 0. That is why getReceived() goes from -1 to 0 once the message
        // has been joined up.
        m.writeInt(-1, 32);
        m.writeInt(0, 32);
        m.writeBool(true);
        m.writeInt(2, 32);
        for (int i = 0; i < 2; ++i) {
            m.writeInt(0, 32);
            m.writeString("netNothing " + std::string(900, 'a'));
        }
    });
    auto piece = [&](int offset, int length) {
        return message(NetMessageType::Fragment, [&](PackedData& m) {
            // Both pieces carry the same number, 9, which ties them together, then their offset
            // and length within the whole message.
            m.writeUInt(9, 16);
            m.writeUInt(static_cast<uint32_t>(offset), 16);
            m.writeUInt(static_cast<uint32_t>(length), 16);
            // The last argument is the index of the last byte, not one past it, hence the - 1.
            m.append(idle, offset, offset + length - 1);
        });
    };
    int half = kMaxPieceBytes;
    // The message has to be longer than one piece and no longer than two, or the two calls below
    // would not carry all of it.
    int rest = idle.getSize() - half;
    ClientData* record = recordIn(ClientData::kStateJoined);
    ASSERT_NE(record, nullptr);
    ReportCapture lines;
    // The type is accepted from an address without a record, but its pieces lead to nothing: no
    // client is made, and no line is written, as the count at the end shows.
    toServer(local(46601), piece(0, half));
    toServer(local(46601), piece(half, rest));
    EXPECT_EQ(gServerSystem->countClients(), 1);
    toServer(local(kClientPort), piece(0, half));
    // Half a message has no effect on the connection; the sequence moves only when the last piece
    // arrives.
    EXPECT_EQ(record->connection.getReceived(), -1);
    toServer(local(kClientPort), piece(half, rest));
    EXPECT_EQ(record->connection.getReceived(), 0);
    // Both ran as unknown; the peer's second line within the second is counted, not written.
    EXPECT_EQ(record->connection.getDropLog().getCommandCount(PeerCommand::Unknown), 2);
    EXPECT_EQ(lines.count(), 1u) << lines.joined();
}

} // namespace
