// Two test peers in one process exchange sequenced messages through the fault
// proxy, on a clock of their own (5 ms per frame, a message from each end every
// 50 ms), so the run takes a fraction of the time it stands for.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "tests/net/harness/FaultProxy.h"
#include "tests/net/harness/NetServices.h"
#include "tests/net/harness/TestPeer.h"
#include "tests/support/ReportCapture.h"

namespace {

constexpr int kFrameMs = 5;
constexpr int kMessages = 2000;

class ExchangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.open(0));
        ASSERT_TRUE(client.open(0));
        proxy = std::make_unique<FaultProxy>(server.getAddress(), 1234);
        ASSERT_TRUE(proxy->open(0));
        const NetAddress* route = proxy->route(client.getAddress());
        ASSERT_NE(route, nullptr);
        client.setPeer(proxy->getAddress());
        server.setPeer(*route);
        stranger.address = client.getAddress();
        NetworkSystem::setPort(stranger.address, 0);
        ASSERT_TRUE(gNetworkSystem->openSocket(stranger, false));
    }
    void TearDown() override { gNetworkSystem->closeSocket(stranger, true); }

    void setRates(const FaultRates& rates)
    {
        proxy->setRates(FaultProxy::Up, rates);
        proxy->setRates(FaultProxy::Down, rates);
    }

    void frame(bool sending)
    {
        client.receiveAll();
        server.receiveAll();
        if (sending && now % 50 == 0)
            client.sendNext();
        if (sending && now % 50 == 25)
            server.sendNext();
        // Garbage from a third socket on the same host, straight to both ends.
        if (now % 35 == 0) {
            for (const NetAddress* to : {&client.getAddress(), &server.getAddress()}) {
                Array<char> bytes = makeGarbage(garbageRng);
                PackedData m;
                m.writeBytes(bytes.data(), bytes.count());
                gNetworkSystem->send(stranger, *to, m);
            }
        }
        proxy->pump(now);
        client.update(kFrameMs / 1000.0f);
        server.update(kFrameMs / 1000.0f);
        now += kFrameMs;
    }

    // Runs frames until the condition holds or the bound is reached; false on the bound.
    template <class Done>
    bool runUntil(Done done, int maxFrames, bool sending = true)
    {
        for (int i = 0; i < maxFrames; ++i) {
            if (done())
                return true;
            frame(sending);
        }
        return done();
    }

    static std::vector<int> upTo(int n)
    {
        std::vector<int> v;
        for (int i = 0; i < n; ++i)
            v.push_back(i);
        return v;
    }

    // Commits whose digest differs from the state the other end kept for that message.
    static int mismatches(const TestPeer& receiver, const TestPeer& sender)
    {
        int bad = 0;
        for (const auto& [sequence, digest] : receiver.getCommits()) {
            auto it = sender.getSentDigests().find(sequence);
            if (it == sender.getSentDigests().end() || it->second != digest)
                ++bad;
        }
        return bad;
    }
    static int longCommits(const TestPeer& receiver)
    {
        int n = 0;
        for (const auto& commit : receiver.getCommits())
            n += commit.first % TestPeer::kLongEvery == TestPeer::kLongEvery - 1;
        return n;
    }

    void expectWithinCaps()
    {
        for (TestPeer* p : {&client, &server}) {
            Connection& c = p->getConnection();
            EXPECT_LE(c.getSentStateCount(), Connection::kKeptStates);
            EXPECT_LE(c.getAcceptedStateCount(), Connection::kKeptStates);
            EXPECT_LE(static_cast<int>(c.getQueue().size()), Connection::kMaxCommands);
            EXPECT_LE(c.getQueueBytes(), Connection::kMaxQueueBytes);
            EXPECT_LE(p->getFragments().getSize(), kMaxMessageBytes);
        }
        EXPECT_LE(proxy->getHeldCount(), FaultProxy::kMaxHeld);
        EXPECT_EQ(proxy->getRouteCount(), 1);
        EXPECT_EQ(gNetworkSystem->getLoopbackCount(), 0);
    }

    NetServices services;
    ReportCapture report;
    TestPeer client{TestPeer::Client, 11};
    TestPeer server{TestPeer::Server, 22};
    std::unique_ptr<FaultProxy> proxy;
    NetSocket stranger;
    std::mt19937 garbageRng{99};
    int64_t now = 0;
};

} // namespace

TEST_F(ExchangeTest, CommandsRunOnceAndStatesMatchThroughLossDuplicationAndReordering)
{
    FaultRates rates;
    rates.loss = 0.2;
    rates.duplicate = 0.1;
    rates.reorder = 0.5;
    rates.reorderWindowMs = 200;
    rates.jitterMs = 20;
    rates.truncate = 0.01;
    setRates(rates);

    ASSERT_TRUE(runUntil([&] { return client.getSent() >= kMessages && server.getSent() >= kMessages; },
                         kMessages * 50 / kFrameMs + 100));
    // Then the last commands settle, faults still on.
    client.setQueueing(false);
    server.setQueueing(false);
    bool settled = runUntil(
        [&] {
            return client.getCommandsRun().count() == server.getCommandsQueued() &&
                   server.getCommandsRun().count() == client.getCommandsQueued() &&
                   client.getConnection().getQueue().empty() && server.getConnection().getQueue().empty();
        },
        20000);
    EXPECT_TRUE(settled);

    // Every command exactly once, in order, with its text intact.
    EXPECT_GT(client.getCommandsQueued(), kMessages / TestPeer::kCommandEvery - 10);
    EXPECT_EQ(server.getCommandsRun(), upTo(client.getCommandsQueued()));
    EXPECT_EQ(client.getCommandsRun(), upTo(server.getCommandsQueued()));
    for (TestPeer* p : {&client, &server}) {
        EXPECT_EQ(p->getBadCommands(), 0);
        EXPECT_EQ(p->getUnknownCommands(), 0);
        EXPECT_FALSE(p->isEnded());
    }

    // Every committed state is the one its sender kept for that message, long ones among them.
    EXPECT_EQ(mismatches(client, server), 0);
    EXPECT_EQ(mismatches(server, client), 0);
    EXPECT_GT(client.getCommits().count(), kMessages / 2);
    EXPECT_GT(server.getCommits().count(), kMessages / 2);
    // Fewer long ones arrive: any of their pieces may be lost.
    EXPECT_GT(longCommits(client), 10);
    EXPECT_GT(longCommits(server), 10);

    // The faults happened and what they damaged was counted.
    for (FaultProxy::Direction d : {FaultProxy::Up, FaultProxy::Down}) {
        const FaultCounts& c = proxy->getCounts(d);
        EXPECT_GT(c.lost, 0);
        EXPECT_GT(c.duplicated, 0);
        EXPECT_GT(c.reordered, 0);
        EXPECT_GT(c.truncated, 0);
    }
    for (TestPeer* p : {&client, &server}) {
        EXPECT_GT(p->getConnection().getStaleCount(), 0);
        EXPECT_GT(p->getConnection().getDropLog().getTotal() + p->getFragments().getDropLog().getTotal(), 0);
    }
    expectWithinCaps();

    // Then bit flips and garbage inside the flow: nothing breaks, the drops are counted...
    int dropsBefore = client.getConnection().getDropLog().getTotal() + server.getConnection().getDropLog().getTotal();
    client.setQueueing(true);
    server.setQueueing(true);
    rates.bitFlip = 0.03;
    rates.garbage = 0.05;
    setRates(rates);
    int sentBefore = client.getSent();
    runUntil([&] { return client.getSent() >= sentBefore + 1000; }, 1000 * 50 / kFrameMs + 100);
    int dropsAfter = client.getConnection().getDropLog().getTotal() + server.getConnection().getDropLog().getTotal();
    EXPECT_GT(dropsAfter, dropsBefore);
    EXPECT_GT(proxy->getCounts(FaultProxy::Up).flipped + proxy->getCounts(FaultProxy::Down).flipped, 20);
    expectWithinCaps();

    // ...and once the flow is clean again the exchange goes on.
    setRates(FaultRates());
    int clientCommits = client.getCommits().count();
    int serverCommits = server.getCommits().count();
    EXPECT_TRUE(runUntil(
        [&] {
            return client.getCommits().count() >= clientCommits + 200 &&
                   server.getCommits().count() >= serverCommits + 200;
        },
        30000));
    EXPECT_FALSE(client.isEnded());
    EXPECT_FALSE(server.isEnded());
    expectWithinCaps();
}
