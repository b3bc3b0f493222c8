// The master-server client against the test master server on 127.0.0.1: the
// login and its failures, retries and give-up, the server list and search,
// the announcement with its renewals and full joins, introductions, zones
// and "zones.cfg". Time is the seconds handed to update.
#include <filesystem>
#include <string>

#include "engine/files/FileSystem.h"
#include "engine/loc/Translation.h"
#include "net/MasterServerClient.h"
#include "net/transport/MasterServerChannel.h"
#include "tests/net/JoinFixture.h"
#include "tests/net/harness/TestMasterServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFileSystem.h"

namespace {

using MSC = MasterServerClient;

// Message types as the test master server files them; its count() takes one of these and tells how
// many such messages arrived.
constexpr int kLogin = 0, kAnnounce = 2, kGetServers = 4, kWithdraw = 6, kLogout = 7, kChangeZone = 8, kSearch = 10,
              kIntroduction = 11;

// Adds a master server on a real socket to the join fixture. Time passes for the client through
// step alone, so the tests reach timeouts of many seconds without waiting for them.
class MasterServerClientTest : public JoinTest {
protected:
    // The base comes first, as it makes the services that the lines below use. The last two lines
    // depend on those above them: the master server's port is known once it is open, and readZones
    // takes up the default host set before it.
    void SetUp() override
    {
        JoinTest::SetUp();
        ASSERT_TRUE(master.isKeyValid());
        // Internet games are network games: real sockets for every end.
        gNetworkSystem->setLocalMode(false);
        gNetworkSystem->init();
        ASSERT_TRUE(master.open(0));
        // North and East share a host text while South has another one for the same machine. The
        // zone test rests on this: going to East is a change of zone, going to South a new login.
        master.zones = {{"Zone_North", "127.0.0.1"}, {"Zone_South", "localhost"}, {"Zone_East", "127.0.0.1"}};
        setVar(MasterServerChannel::kPublicKeyVar, master.getPublicKeyText());
        setVar(MSC::kDefaultHostVar, "127.0.0.1");
        setVar("PortMSClient", std::to_string(GameServices::findFreePort()));
        client().setServerPortForTesting(master.getPort());
        client().readZones();
    }

    // Reads the global anew at each call, because some tests destroy the client and create
    // another.
    static MSC& client() { return *gMasterServerClient; }
    // The master-server client's socket, bound to any address, at 127.0.0.1.
    static NetAddress masterClientAddress() { return loopback(NetworkSystem::getPort(client().getSocket().address)); }

    // The client's frame of that many seconds, then every answer both ways
    // until nothing more moves (a bounded number of rounds).
    void step(float seconds = 0.0f)
    {
        // The one call that lets time pass. A timer that runs out here sends its message in this
        // update, and settle then carries the answers.
        client().update(seconds);
        settle();
    }
    // Passes messages around between the master server, its client, the game server and the game
    // client until the master server has nothing more to handle.
    void settle()
    {
        // At least four rounds run, even if nothing moves: a datagram may not have arrived at the
        // first look. The limit of 50 ends an exchange that would go on by itself.
        for (int round = 0; round < 50; ++round) {
            int moved = master.pump();
            // Zero seconds: answers are read, but no timer moves, however many rounds are needed.
            client().update(0.0f);
            // Several tests run without a game server or a client socket, so both are read only
            // when open.
            if (gServerSystem->isSocketOpen())
                gServerSystem->receiveMessages();
            if (gClientSystem->isSocketReady())
                gClientSystem->receiveAll();
            // Picks up what the three ends have sent in this round, so the round counts as quiet
            // only if they had nothing to say.
            moved += master.pump();
            if (moved == 0 && round > 2)
                return;
        }
    }
    void loginAndSettle()
    {
        client().login(false, false);
        settle();
        ASSERT_EQ(client().getLoginState(), MSC::kLoggedIn);
    }
    // The networked server, logged in and announced.
    void announceServer(const char* name = "Vale")
    {
        setVar("ServerName", name);
        // The game server's socket must be open and the login done before the announcement, which
        // is listed under the session the login gave.
        startNetworkServer();
        loginAndSettle();
        client().startAnnouncing();
        settle();
        ASSERT_EQ(master.getListings().size(), 1u);
    }

    // As a member it outlives TearDown, so it is still there when the services go.
    TestMasterServer master;
};

// Follows one session from the login over the zone list to the logout.
TEST_F(MasterServerClientTest, ALoginCarriesTheIdentityAndSessionKeyAndTakesTheZoneList)
{
    // Starts before the identity is set, so that a line printed at any later point of the test
    // would be caught.
    ReportCapture report;
    setVar(MSC::kIdentityVar, "wanderer-secret");
    client().login(false, false);
    // The master server has not been pumped yet, so this is the state between sending and the
    // answer.
    EXPECT_EQ(client().getLoginState(), MSC::kWaitingForReply);
    EXPECT_EQ(client().getPendingRequest(), MSC::kRequestLogin);
    settle();

    ASSERT_EQ(master.count(kLogin), 1);
    EXPECT_TRUE(master.getReceived()[0].opened);
    ASSERT_EQ(master.getIdentities().size(), 1u);
    EXPECT_EQ(master.getIdentities()[0], "wanderer-secret");
    EXPECT_EQ(client().getLoginState(), MSC::kLoggedIn);
    EXPECT_EQ(client().getPendingRequest(), MSC::kRequestNone);
    ASSERT_EQ(master.getSessions().size(), 1u);
    // The client must hold the very id under which the master server filed the session.
    EXPECT_EQ(client().getSessionId(), master.getSessions().begin()->first);
    // SetUp left the one default zone; the three come with the login reply.
    EXPECT_EQ(client().getZonesNum(), 3);
    EXPECT_EQ(client().getZoneListVersion(), 1);
    EXPECT_EQ(client().getZoneServerNames()[1], "localhost");
    EXPECT_EQ(client().getZoneName(), "Zone_North");
    // The identity is a secret: in no line and shown nowhere.
    EXPECT_TRUE(gUserVarSystem->findVar(MSC::kIdentityVar, String(), false)->isSecret());
    EXPECT_EQ(report.joined().find("wanderer-secret"), std::string::npos);

    // A second login while logged in sends nothing.
    client().login(false, false);
    settle();
    EXPECT_EQ(master.count(kLogin), 1);

    // The logout at the end.
    MSC::destroy();
    // Only the master server is pumped, since settle would use the client that has just been
    // destroyed.
    master.pump();
    EXPECT_EQ(master.count(kLogout), 1);
    EXPECT_TRUE(master.getSessions().empty());
    // Puts a client back in place, as client() dereferences the global.
    MSC::create();
}

// Gives each failure code twice, first in a reply to another login id, which must change nothing,
// then in a proper one. Codes 3 and 4 lead back to logged out; 1, 2 and the unknown 17 lead to the
// failed state.
TEST_F(MasterServerClientTest, FailureCodesSetTheStateAndTextAndOtherLoginIdsAreIgnored)
{
    struct Case {
        int code;
        String text;
        int state;
    };
    const Case cases[] = {
        {1, "$$NetworkMessageUnsupportedProtocol$$", MSC::kFailed},
        {2, "$$NetworkMessageUnknownGame$$", MSC::kFailed},
        {3, "$$NetworkMessageAlreadyLoggedIn$$", MSC::kLoggedOut},
        {4, "$$NetworkMessageMasterServerTimeOut$$", MSC::kLoggedOut},
        {17, Translation::makeToken("NetworkMessageUnknownError", "%d", 17), MSC::kFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Clears the state the row before left behind; after a row that ends in failure the next
        // login would otherwise be refused.
        client().cancelWaiting();
        setVar("NetworkMessage", "");
        master.loginResult = c.code;
        master.wrongLoginId = true;
        // The reply does arrive, with the code of this row, but for another login id. The client
        // therefore goes on waiting and shows no text.
        client().login(false, false);
        settle();
        EXPECT_EQ(client().getLoginState(), MSC::kWaitingForReply);
        EXPECT_EQ(var("NetworkMessage"), "");

        master.wrongLoginId = false;
        // The login above is still pending. With true as its first argument the call sends a new
        // one all the same, and its reply brings the result.
        client().login(true, false);
        settle();
        EXPECT_EQ(client().getLoginState(), c.state);
        EXPECT_EQ(client().getLastError(), c.text);
        EXPECT_EQ(var("NetworkMessage"), c.text);
        EXPECT_EQ(client().getPendingRequest(), MSC::kRequestNone);
    }
    // A failed state refuses logins until cancelled; the command shows the text again.
    setVar("NetworkMessage", "");
    // The last row ended in the failed state, which the next lines need. The count is taken now so
    // that a login sent in spite of it would show.
    int logins = master.count(kLogin);
    ASSERT_TRUE(gCommandSystem->execute("MasterServerLogin", true, CommandSource::Program));
    EXPECT_EQ(master.count(kLogin), logins);
    EXPECT_EQ(var("NetworkMessage"), cases[4].text);
    // Set before the next login, so that after the cancel it succeeds and the refusal is shown to
    // have come from the state alone.
    master.loginResult = 0;
    ASSERT_TRUE(gCommandSystem->execute("cancelWaitingForMasterServer", true, CommandSource::Program));
    ASSERT_TRUE(gCommandSystem->execute("MasterServerLogin", true, CommandSource::Program));
    settle();
    EXPECT_EQ(client().getLoginState(), MSC::kLoggedIn);
    // Internal: not from the console.
    EXPECT_TRUE(gCommandSystem->findCommand("MasterServerLogin")->internal);
}

TEST_F(MasterServerClientTest, AnUnansweredLoginIsSentEveryFiveSecondsAndFailsAfterThirty)
{
    // A silent master server still takes in and counts what it gets, so the retries can be counted
    // while the client hears nothing.
    master.silent = true;
    client().login(false, false);
    settle();
    EXPECT_EQ(master.count(kLogin), 1);
    for (int second = 1; second <= 30; ++second)
        step(1.0f);
    // Again after 6, 12, 18, 24 and 30 s: the timer must fall below zero.
    EXPECT_EQ(master.count(kLogin), 6);
    EXPECT_EQ(client().getLoginState(), MSC::kWaitingForReply);
    // The limit works like the retry timer: after 30 s the client still waits, and the step to 31
    // s goes past it and logs it out.
    step(1.0f);
    EXPECT_EQ(client().getLoginState(), MSC::kLoggedOut);
    EXPECT_EQ(client().getPendingRequest(), MSC::kRequestNone);
    EXPECT_EQ(var("NetworkMessage"), "$$NetworkMessageMasterServerTimeOut$$");
    // Giving up ends the retries too, so ten more seconds add no login.
    for (int second = 0; second < 10; ++second)
        step(1.0f);
    EXPECT_EQ(master.count(kLogin), 6);
}

// Two ways in which a login stays unsent. Without a usable key it fails at once with one error
// line; without a usable host the client prints no error and waits until the usual time is up.
TEST_F(MasterServerClientTest, ALoginThatCannotBeSealedOrAddressedIsNotSent)
{
    struct Case {
        const char* name;
        const char* key; // null: the master server's own
        const char* host;
        size_t errors;
        // The state right after the login. After 31 more seconds the rows agree on logged out.
        int stateAfter;
    };
    const Case cases[] = {
        {"no key", "", "127.0.0.1", 1, MSC::kLoggedOut},
        {"not a key", "ABCDEFGH", "127.0.0.1", 1, MSC::kLoggedOut},
        // Unparsable text would have become the broadcast address.
        {"empty host", nullptr, "", 0, MSC::kWaitingForReply},
        {"host that does not resolve", nullptr, "no-such-host.invalid", 0, MSC::kWaitingForReply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client().cancelWaiting();
        setVar(MasterServerChannel::kPublicKeyVar, c.key ? String(c.key) : master.getPublicKeyText());
        setVar(MSC::kDefaultHostVar, c.host);
        // The host comes from the zone list, so a new default host counts only once the zones have
        // been read again.
        client().readZones();
        // Made anew in each row and after the zones are read, so it holds the lines of this row's
        // login and retries.
        ReportCapture lines;
        client().login(false, false);
        settle();
        EXPECT_EQ(master.count(kLogin), 0);
        EXPECT_EQ(lines.errors().size(), c.errors);
        EXPECT_EQ(client().getLoginState(), c.stateAfter);
        if (c.stateAfter == MSC::kLoggedOut) {
            EXPECT_EQ(client().getLastError(), "$$NetworkMessageMasterServerTimeOut$$");
        }
        // Retries send nothing and add no line.
        for (int i = 0; i < 31; ++i)
            step(1.0f);
        // 31 s is time for five repeats and the end of the wait, so the retries themselves are
        // shown to send nothing.
        EXPECT_EQ(master.count(kLogin), 0);
        EXPECT_EQ(lines.errors().size(), c.errors);
        EXPECT_EQ(client().getLoginState(), MSC::kLoggedOut);
    }
}

// Two timers are at work. The interval between lists lets a new request out after more than 5 s,
// and a request without an answer holds back both lists and searches until it is answered or
// dropped.
TEST_F(MasterServerClientTest, ListsAreRequestedAtMostEveryFiveSecondsAndBlockSearchesWhilePending)
{
    announceServer("Vale");
    mirror.setProfile("Ann");
    // Three unlocked adventures, whose number the request must carry to the master server.
    for (int i = 1; i <= 3; ++i)
        mirror.unlock(String::format("Adventure%d", i));

    ASSERT_TRUE(gCommandSystem->execute("getInternetServers", true, CommandSource::Program));
    // The request is sent, but the master server has not read it yet, so its last number is still
    // unset.
    EXPECT_EQ(master.getLastUnlocked(), -1);
    settle();
    EXPECT_EQ(master.count(kGetServers), 1);
    EXPECT_EQ(master.getLastUnlocked(), 3);
    ASSERT_EQ(gClientSystem->getAvailableServerList().count(), 1);
    const AvailableServer& listed = gClientSystem->getAvailableServerList()[0];
    // No one has joined, hence 0 of the 4 places, and the server has no password.
    EXPECT_EQ(listed.displayText, "Vale - 0 / 4 (?) $$NoPasswordRequiredShort$$");
    EXPECT_EQ(listed.serverId, master.getListings()[0].serverId);
    EXPECT_TRUE(NetworkSystem::sameAddress(listed.listedAddress, master.getListings()[0].address));
    EXPECT_FALSE(client().getNoServersFound());
    EXPECT_EQ(client().getPendingRequest(), MSC::kRequestNone);

    // Within 5 s: nothing; after them: again.
    step(4.0f);
    client().requestServers(false);
    settle();
    EXPECT_EQ(master.count(kGetServers), 1);
    EXPECT_FALSE(client().canRequestServers());
    // 4.0 and 1.5 make 5.5 s since the first request, just past the interval.
    step(1.5f);
    EXPECT_TRUE(client().canRequestServers());
    client().requestServers(false);
    settle();
    EXPECT_EQ(master.count(kGetServers), 2);

    // An unanswered request blocks lists and searches, is sent again and dropped after 30 s.
    master.silent = true;
    // Lets the interval pass first, so that the request below goes out and the silence is what
    // holds it up.
    step(6.0f);
    setVar("SearchServerName", "Vale");
    client().requestServers(false);
    settle();
    EXPECT_EQ(master.count(kGetServers), 3);
    EXPECT_FALSE(client().canRequestServers());
    EXPECT_FALSE(client().canSearch());
    client().searchForServer(false);
    // Sends the pending request again, as its timer has run out, while the search asked for just
    // before is dropped and not kept for later.
    step(6.0f);
    EXPECT_EQ(master.count(kSearch), 0);
    EXPECT_EQ(master.count(kGetServers), 4);
    // Five steps of 5 s after the one of 6 s make 31 s, just over the limit.
    for (int i = 0; i < 5; ++i)
        step(5.0f);
    EXPECT_EQ(client().getPendingRequest(), MSC::kRequestNone);
    // A lost list request ends by itself; unlike an unanswered login it does not cost the session.
    EXPECT_EQ(client().getLoginState(), MSC::kLoggedIn);
    EXPECT_TRUE(client().canSearch());
}

// An empty name is turned away before a request is made, so it neither replaces the last request
// nor starts the interval between searches.
TEST_F(MasterServerClientTest, SearchesSendTheNameAndAnEmptyOneSendsNothing)
{
    announceServer("Vale of Ash");
    setVar("SearchServerName", "");
    client().searchForServer(false);
    settle();
    EXPECT_EQ(master.count(kSearch), 0);
    EXPECT_EQ(client().getPendingRequest(), MSC::kRequestNone);
    EXPECT_EQ(client().getLastRequest(), MSC::kRequestAnnounce);
    EXPECT_TRUE(client().canSearch());

    struct Case {
        const char* name;
        int found;
    };
    // One name that is found, in other letter case than the server's, and one that is not, which
    // must also set the mark for no servers found.
    for (const Case& c : {Case{"ash", 1}, Case{"Ember", 0}}) {
        SCOPED_TRACE(c.name);
        // Passes the ten seconds between searches, which the second name would otherwise run into.
        step(11.0f);
        setVar("SearchServerName", c.name);
        ASSERT_TRUE(gCommandSystem->execute("searchForServer", true, CommandSource::Program));
        settle();
        EXPECT_EQ(master.getLastSearch(), c.name);
        EXPECT_EQ(gClientSystem->getAvailableServerList().count(), c.found);
        EXPECT_EQ(client().getNoServersFound(), c.found == 0);
        EXPECT_EQ(client().getLastRequest(), MSC::kRequestSearch);
    }
    // Ten seconds between searches.
    step(9.0f);
    client().searchForServer(false);
    settle();
    EXPECT_EQ(master.count(kSearch), 2);
}

// A list of the master server's is outside input: its names are cleaned as
// a player's is and its counts bounded; a list longer than any is refused with one line.
TEST_F(MasterServerClientTest, ListedNamesAreCleanedCountsBoundedAndAnOversizedListRefused)
{
    announceServer();
    // Builds an extra entry for the master server's list. Nothing is sent to its address here; the
    // name and the counts are what matters.
    auto listing = [](const std::string& name, int players, int maximum) {
        TestMasterServer::Listing l;
        NetworkSystem::makeAddress(l.address, "127.0.0.1", 40999);
        l.name = name;
        l.players = players;
        l.maximum = maximum;
        return l;
    };
    // The first name has control characters. The second has stray bytes and a cut sequence that
    // are not UTF-8, next to a whole three-byte character that must stay. The last two have counts
    // out of range.
    master.alsoList = {listing("Bad\x1b[31mRed\x07", 3, 4),
                       listing("Half \xc3 \xff\xfe\xe2\x82 Vale\xe2\x82\xac", 1, 4), listing("Huge", 2000000000, -5),
                       listing("Many", 900, 1000)};
    client().requestServers(false);
    settle();
    const Array<AvailableServer>& list = gClientSystem->getAvailableServerList();
    // The announced server comes first and the four added ones after it.
    ASSERT_EQ(list.count(), 5);
    EXPECT_EQ(list[1].displayText.find("Bad[31mRed - 3 / 4"), 0u) << list[1].displayText.c_str();
    // The broken bytes go but the three spaces around them stay.
    EXPECT_EQ(list[2].displayText.find("Half   Vale\xe2\x82\xac - 1 / 4"), 0u) << list[2].displayText.c_str();
    // A maximum of -5 becomes 0, and the two thousand million players are held to that maximum.
    EXPECT_EQ(list[3].displayText.find("Huge - 0 / 0"), 0u) << list[3].displayText.c_str();
    // 900 of 1000 both come down to 255, the highest count shown.
    EXPECT_EQ(list[4].displayText.find("Many - 255 / 255"), 0u) << list[4].displayText.c_str();

    // One entry more than a list may hold.
    master.alsoList.assign(MasterServerClient::kMaxListedServers + 1, listing("Flood", 0, 4));
    step(11.0f);
    ReportCapture capture;
    client().requestServers(false);
    settle();
    // The list is refused as a whole and not cut to size, and the five entries of the list before
    // are gone as well.
    EXPECT_EQ(gClientSystem->getAvailableServerList().count(), 0);
    ASSERT_EQ(capture.at(kPrintWarning).size(), 1u) << capture.joined();
    EXPECT_EQ(capture.at(kPrintWarning)[0],
              "The master server's list of servers was refused: it lists more servers than a list holds\n");
}

// Tries answers that were changed on the way and messages from a sender other than the master
// server, on both sockets that listen to it.
TEST_F(MasterServerClientTest, TamperedOrForeignAnswersAreIgnored)
{
    announceServer();
    // A tampered list: the pending request stays and the list stays empty.
    master.tamper = true;
    client().requestServers(false);
    settle();
    // The request did arrive; the answer was lost on the client, which therefore still counts it
    // as pending.
    EXPECT_EQ(master.count(kGetServers), 1);
    EXPECT_EQ(gClientSystem->getAvailableServerList().count(), 0);
    EXPECT_EQ(client().getPendingRequest(), MSC::kRequestServers);
    master.tamper = false;
    // The pending request repeats by itself after more than 5 s, and this time its answer can be
    // read.
    step(5.5f);
    EXPECT_EQ(master.count(kGetServers), 2);
    EXPECT_EQ(gClientSystem->getAvailableServerList().count(), 1);

    // A renewal from any other sender than the master server is not read.
    TestMasterServer other;
    ASSERT_TRUE(other.open(0));
    int session = client().getSessionId();
    other.sendMasterRelogin(masterClientAddress(), session);
    NetAddress masterClient = masterClientAddress();
    // The same renewal written by hand and sent raw, with the right session id, so that the sender
    // is again what must make the client ignore it.
    PackedData relogin;
    relogin.packed = true;
    relogin.writeUInt(3, 4);
    relogin.writeInt(session, 32);
    other.sendRaw(masterClient, relogin);
    NetAddress serverSocket;
    NetworkSystem::makeAddress(serverSocket, "127.0.0.1", serverPort);
    // The game server's socket takes renewals too, so it gets the foreign one as well.
    other.sendMasterRelogin(serverSocket, session);
    settle();
    EXPECT_EQ(client().getSessionId(), session);
    EXPECT_EQ(client().getLoginState(), MSC::kLoggedIn);

    // An introduction, sealed as it should be, opens a path only when the master server sends it.
    NetSocket probe;
    // Opened on port 0, so the system chooses a free port; the introduction reads the real one
    // from the socket's address afterwards.
    probe.address = loopback(0);
    ASSERT_TRUE(gNetworkSystem->openSocket(probe, false));
    // Sends the game server an introduction to the probe: the type in the open, the address
    // sealed. If the server acts on it, a packet reaches the probe.
    auto introduce = [&](TestMasterServer& sender) {
        PackedData message;
        message.packed = true;
        message.writeUInt(static_cast<uint32_t>(NetMessageType::MasterIntroduction), 8);
        PackedData body;
        body.packed = true;
        NetworkSystem::writeAddress(body, loopback(NetworkSystem::getPort(probe.address)));
        ASSERT_TRUE(MasterServerChannel::encryptBlock(body, message));
        sender.sendRaw(serverSocket, message);
        settle();
    };
    // The foreign sender has to come first, while the probe is empty. hasPacket leaves a packet
    // waiting, so after the real one the check would prove nothing.
    introduce(other);
    EXPECT_FALSE(gNetworkSystem->hasPacket(probe));
    introduce(master);
    EXPECT_TRUE(gNetworkSystem->hasPacket(probe));
    gNetworkSystem->closeSocket(probe, true);

    // A tampered login reply leaves the login waiting.
    client().logout();
    master.tamper = true;
    client().login(false, false);
    settle();
    EXPECT_EQ(client().getLoginState(), MSC::kWaitingForReply);
    EXPECT_EQ(client().getSessionId(), -1);
}

// A renewal makes the client log in again under a new session, and a server that was announced has
// to be announced again with it.
TEST_F(MasterServerClientTest, ARenewedLoginAnnouncesAgainAndOtherSessionsAreIgnored)
{
    announceServer();
    EXPECT_EQ(master.count(kAnnounce), 1);
    int first = client().getSessionId();
    // The timer starts from its full length with the announcement, which the repeat further down
    // relies on.
    EXPECT_EQ(client().getAnnounceTimer(), MSC::kAnnounceSeconds);

    // Another session id: nothing.
    master.sendMasterRelogin(masterClientAddress(), first + 1);
    // The renewal named a session that is not the client's, though the right master server sent
    // it.
    settle();
    EXPECT_EQ(client().getSessionId(), first);

    ASSERT_TRUE(master.sendRelogin(first));
    settle();
    EXPECT_EQ(master.count(kLogin), 2);
    EXPECT_EQ(client().getLoginState(), MSC::kLoggedIn);
    int second = client().getSessionId();
    EXPECT_NE(second, first);
    // One announcement from the start and one that followed the new login by itself.
    EXPECT_EQ(master.count(kAnnounce), 2);
    // The same listing, under the new session.
    ASSERT_EQ(master.getListings().size(), 1u);
    EXPECT_EQ(master.getListings()[0].session, second);
    // Silent: nothing shown.
    EXPECT_EQ(var("NetworkMessage"), "");

    // MasterRelogin on the game server's socket renews the same way.
    NetAddress serverSocket;
    NetworkSystem::makeAddress(serverSocket, "127.0.0.1", serverPort);
    master.sendMasterRelogin(serverSocket, second);
    settle();
    EXPECT_EQ(master.count(kLogin), 3);
    EXPECT_EQ(master.count(kAnnounce), 3);
    // The last message received is the new announcement, and it must carry the session just given.
    EXPECT_EQ(master.getReceived().back().session, client().getSessionId());

    // The announcement repeats every 120 s and is withdrawn when the server stops.
    step(119.0f);
    EXPECT_EQ(master.count(kAnnounce), 3);
    // 119 and 1.5 make 120.5 s since the last announcement, so the repeat falls into this step.
    step(1.5f);
    EXPECT_EQ(master.count(kAnnounce), 4);
    gServerSystem->stop();
    // The stop itself does not reach the master server; the withdrawal needs the rounds that
    // follow.
    settle();
    EXPECT_EQ(master.count(kWithdraw), 1);
    EXPECT_FALSE(client().isAnnouncing());
    EXPECT_EQ(client().getAnnouncedAdventure(), -1);
}

// Clients turned away tell the server that its entry in the list is out of date, so full joins
// lead to early announcements.
TEST_F(MasterServerClientTest, ThreeFullJoinsAnnounceTwiceMoreUntilASlotIsFree)
{
    // Set before the announcement, so that a single client fills the server.
    setVar("ServerMaxPlayers", "1");
    announceServer();
    toServer(loopback(GameServices::findFreePort()), joinRequest(ServerSystem::kProtocol, "Ann", 6000, ""));
    ASSERT_EQ(gServerSystem->countClients(), 1);
    // Ann read her reply: her record takes the one slot.
    gServerSystem->completeJoin(gServerSystem->getClients()[0]);
    for (int i = 0; i < 3; ++i)
        toServer(loopback(GameServices::findFreePort() + i), joinRequest(ServerSystem::kProtocol, "Bo", 6000, ""));
    settle();
    EXPECT_EQ(client().getFullCount(), 3);
    // The first announcement and two more for the three refused joins. No time has passed, so they
    // do not come from the 120 s timer.
    EXPECT_EQ(master.count(kAnnounce), 3);
    EXPECT_EQ(master.getListings()[0].players, 1);

    gServerSystem->removeClient(gServerSystem->getClients()[0]);
    // A tenth of a second is enough: the count goes back as soon as an update sees a free slot.
    step(0.1f);
    EXPECT_EQ(client().getFullCount(), 0);
}

// Joins a server whose listed port is wrong, so that the direct way fails and the client has to
// ask the master server for an introduction.
TEST_F(MasterServerClientTest, AServerBehindARouterIsJoinedThroughAnIntroduction)
{
    announceServer();
    // The listed address leads nowhere.
    master.listedPortOverride = GameServices::findFreePort();
    // The client's socket has to be open before the join, because the introduced server answers to
    // it.
    gClientSystem->setupSocket(true);
    client().requestServers(false);
    settle();
    ASSERT_EQ(gClientSystem->getAvailableServerList().count(), 1);
    // Chooses the first and here the only entry of the list.
    setVar("ServerSelectedIndex", "0");
    gClientSystem->joinServer();
    ASSERT_EQ(gClientSystem->getState(), ClientSystem::kStateJoining);
    // Up to 80 frames of 250 ms, 20 s of frame time, so that the direct attempt can fail first.
    // settle between the frames carries the messages of the master server.
    for (int i = 0; i < 80 && gClientSystem->getState() == ClientSystem::kStateJoining; ++i) {
        frame(250);
        settle();
    }
    EXPECT_EQ(master.count(kIntroduction), 1);
    EXPECT_EQ(master.getIntroductions(), 1);
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateJoined);
    // The client has replaced the listed port by the one from which the server really answered.
    EXPECT_EQ(NetworkSystem::getPort(gClientSystem->getServerAddress()), serverPort);
    EXPECT_EQ(gServerSystem->countClients(), 1);
}

// Takes the zones from their three sources in turn: the default host, the variables and the master
// server's reply.
TEST_F(MasterServerClientTest, ZonesFallBackToTheDefaultAndAnOutOfRangeZoneResets)
{
    // SetUp read the zones while no list was set, which gives one zone with the default host.
    EXPECT_EQ(client().getZonesNum(), 1);
    EXPECT_EQ(client().getZoneNames()[0], "Zone_Default");
    EXPECT_EQ(client().getZoneServerNames()[0], "127.0.0.1");
    EXPECT_EQ(client().getZoneName(), "Zone_None");

    setVar("zoneListVersion", "5");
    setVar("zonesNum", "3");
    for (int i = 0; i < 3; ++i) {
        setVar(String::format("zone%dName", i).c_str(), String::format("Zone_%d", i));
        setVar(String::format("zone%dServerName", i).c_str(), "127.0.0.1");
    }
    client().readZones();
    EXPECT_EQ(client().getZonesNum(), 3);
    EXPECT_EQ(client().getZoneListVersion(), 5);
    // With three zones the valid numbers are 0 to 2, so the login puts 7 back to 0.
    setVar("zone", "7");
    loginAndSettle();
    EXPECT_EQ(var("zone"), "0");
    EXPECT_EQ(client().getSessionZone(), 0);

    // The same host: a zone change, answered.
    setVar("zone", "2");
    client().login(false, false);
    settle();
    EXPECT_EQ(master.count(kChangeZone), 1);
    EXPECT_EQ(master.getLastZone(), 2);
    EXPECT_EQ(client().getPendingRequest(), MSC::kRequestNone);
    EXPECT_EQ(client().getZoneName(), "Zone_East");

    // Another host: log out and in again.
    setVar("zone", "1");
    client().login(false, false);
    settle();
    EXPECT_EQ(master.count(kLogout), 1);
    EXPECT_EQ(master.count(kLogin), 2);
    EXPECT_EQ(client().getSessionZone(), 1);

    // The interface gets the name as a token to translate and the zone's number as text.
    Array<Info> zones;
    gCommandSystem->callInfoProc("getAvailableZones", zones);
    ASSERT_EQ(zones.count(), 3);
    EXPECT_EQ(zones[1].label, "$$Zone_South$$");
    EXPECT_EQ(zones[1].value, "1");

    // A damaged list in the configuration: the default zone, with one line.
    setVar("zonesNum", "40");
    ReportCapture lines;
    client().readZones();
    EXPECT_EQ(client().getZonesNum(), 1);
    EXPECT_EQ(lines.count(), 1u);
}

// A list is taken or refused as one piece, and only a list that was taken is written. The file is
// then read by a fresh client to close the circle.
TEST_F(MasterServerClientTest, ZoneListsAreCheckedWholeAndWrittenToZonesCfgAtomically)
{
    TempDir dir;
    FileSystem::install(new TestFileSystem(dir.str()), "Assets");
    std::filesystem::create_directories(dir.path() / "data/Zornhold/User");

    struct Case {
        const char* name;
        std::vector<TestMasterServer::Zone> zones;
        // Whether the list is accepted, which also decides whether the file is there afterwards.
        bool taken;
        const char* firstZone;
    };
    // The longest name that is accepted; one character more is the row "too long".
    const std::string longest(63, 'z');
    // Names go into the file between quotes, so a quote with a line break would start a line of
    // its own there. An empty list is valid: it is written, but the client still falls back to the
    // default zone. The good row must stay last, as the file it leaves is checked below.
    const Case cases[] = {
        {"a quote and a line break", {{"Zone_A\"\nServerPassword \"x", "127.0.0.1"}}, false, "Zone_Default"},
        {"a space in a host", {{"Zone_A", "127.0.0.1 x"}}, false, "Zone_Default"},
        {"too long", {{std::string(64, 'z'), "127.0.0.1"}}, false, "Zone_Default"},
        {"an empty name", {{"", "127.0.0.1"}}, false, "Zone_Default"},
        {"thirty-three", std::vector<TestMasterServer::Zone>(33, {"Zone_A", "127.0.0.1"}), false, "Zone_Default"},
        {"no zones", {}, true, "Zone_Default"},
        {"good", {{"Zone_North", "127.0.0.1"}, {longest, "master-2.example_zone"}}, true, "Zone_North"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed in each round, so that a file found afterwards was written by this row.
        std::filesystem::remove(dir.path() / "data/Zornhold/User/zones.cfg");
        // The next login has to be a real one, and the zones go back to what the variables say.
        client().logout();
        client().readZones();
        master.zones = c.zones;
        master.zoneListVersion = 9;
        loginAndSettle();
        bool written = std::filesystem::exists(dir.path() / "data/Zornhold/User/zones.cfg");
        EXPECT_EQ(written, c.taken);
        // A refused list leaves the one default zone, and so does the empty one, as at least one
        // zone is kept. The good row gives 2.
        EXPECT_EQ(client().getZonesNum(), std::max<int>(1, c.taken ? static_cast<int>(c.zones.size()) : 1));
        EXPECT_EQ(client().getZoneNames()[0], c.firstZone);
    }
    EXPECT_EQ(dir.read("data/Zornhold/User/zones.cfg"), "zoneListVersion 9\nzonesNum 2\n"
                                                        "zone0Name \"Zone_North\"\n"
                                                        "zone0ServerName \"127.0.0.1\"\n"
                                                        "zone1Name \"" +
                                                            longest +
                                                            "\"\n"
                                                            "zone1ServerName \"master-2.example_zone\"\n");
    // No temporary file stays beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "data/Zornhold/User"))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);

    // Read back at the next start.
    UserVarSystemBase::install(new UserVarSystem());
    MSC::destroy();
    MSC::create();
    client().init();
    EXPECT_EQ(client().getZonesNum(), 2);
    EXPECT_EQ(client().getZoneListVersion(), 9);
    EXPECT_EQ(client().getZoneNames()[1], longest);
    EXPECT_EQ(client().getZoneServerNames()[1], "master-2.example_zone");
}

// The number is that of adventures unlocked in an unbroken row from the first, and it stops at 29.
TEST_F(MasterServerClientTest, AllThirtyAdventuresUnlockedCountAsTwentyNine)
{
    EXPECT_EQ(MSC::getUnlockedAdventureCount(), 0);
    mirror.setProfile("Ann");
    for (int i = 1; i <= 30; ++i) {
        if (i != 5)
            mirror.unlock(String::format("Adventure%d", i));
    }
    // With the fifth missing, the adventures from 6 to 30 do not count, although they are
    // unlocked.
    EXPECT_EQ(MSC::getUnlockedAdventureCount(), 4);
    mirror.unlock("Adventure5");
    // Closing the gap brings in the rest at once, thirty in a row, reported as 29.
    EXPECT_EQ(MSC::getUnlockedAdventureCount(), 29);
}

} // namespace
