// A master server for the tests, written from the messages the master-server
// client speaks: it opens login blocks with a key pair of its own, keeps one
// session per login, lists and searches the servers announced to it, changes
// zones, introduces clients to servers, and can renew a session, stay silent,
// answer with a failure code or tamper with what it seals. It records every
// message it took. One UDP socket on 127.0.0.1; it sends nowhere else.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/String.h"
#include "engine/data/PackedData.h"
#include "net/transport/NetworkSystem.h"
#include "tests/support/TestMasterServerChannel.h"

class TestMasterServer {
public:
    struct Zone {
        std::string name;
        std::string host;
    };
    struct Session {
        TestMasterSession keys;
        NetAddress address; // where its login came from
        int zone = 0;
    };
    struct Listing {
        int session = -1;
        int serverId = -1;
        NetAddress address;      // where the announcement came from
        NetAddress localAddress; // what it says of itself
        std::string name;
        int players = 0;
        int maximum = 0;
        bool password = false;
        int adventure = -1;
    };
    struct Received {
        int type = -1;
        int session = -1;
        NetAddress from;
        bool opened = false;
    };

    TestMasterServer();
    ~TestMasterServer();
    TestMasterServer(const TestMasterServer&) = delete;
    TestMasterServer& operator=(const TestMasterServer&) = delete;

    bool isKeyValid() const { return key_.isValid(); }
    const String& getPublicKeyText() const { return key_.getPublicKeyText(); }

    // Binds 127.0.0.1 at the port (0: one the system chooses).
    bool open(int port);
    int getPort() const;
    const NetAddress& getAddress() const { return socket_.address; }
    // Takes and answers every waiting datagram; the number taken.
    int pump();

    // ----- Behaviour -----

    // Logins are answered with this code (0: a session).
    int loginResult = 0;
    // The login id the failure names; by default the one of the login.
    bool wrongLoginId = false;
    // Nothing is answered.
    bool silent = false;
    // A byte of every sealed block sent is flipped.
    bool tamper = false;
    // So many of the next server lists are sent with a flipped byte.
    int tamperLists = 0;
    // Listed after the announced servers in every list, as a hostile master server would.
    std::vector<Listing> alsoList;
    // Sent with every successful login when set.
    bool sendZoneList = true;
    int zoneListVersion = 1;
    std::vector<Zone> zones;
    // Servers are listed at this port of their host instead of their own (0: their own).
    int listedPortOverride = 0;

    // ----- Actions -----

    // Relogin (3) to the session's login address; the session ends.
    bool sendRelogin(int session);
    // MasterRelogin (19) to an address.
    bool sendMasterRelogin(const NetAddress& to, int session);
    // A datagram as it stands, from the master server's socket.
    bool sendRaw(const NetAddress& to, PackedData& message);

    // ----- What it saw -----

    const std::vector<Received>& getReceived() const { return received_; }
    int count(int type) const;
    const std::map<int, Session>& getSessions() const { return sessions_; }
    const std::vector<Listing>& getListings() const { return listings_; }
    const std::vector<std::string>& getIdentities() const { return identities_; }
    int getIntroductions() const { return introductions_; }
    int getLastUnlocked() const { return lastUnlocked_; }
    const std::string& getLastSearch() const { return lastSearch_; }
    int getLastZone() const { return lastZone_; }
    // Called with every line worth printing (the harness prints them).
    std::function<void(const std::string&)> onEvent;

private:
    void handle(const NetAddress& from, PackedData& message);
    void handleLogin(const NetAddress& from, PackedData& message);
    // The session named at the cursor, its body opened; null when either fails.
    Session* openSession(PackedData& message, PackedData& body, int& sessionId);
    bool sendSealed(const NetAddress& to, int type, const Session& session, const PackedData& body,
                    bool eightBitType = false);
    void sendList(const NetAddress& to, const Session& session, const std::string& search);
    void event(const std::string& line);

    TestMasterServerKey key_;
    NetSocket socket_;
    std::map<int, Session> sessions_;
    std::vector<Listing> listings_;
    std::vector<Received> received_;
    std::vector<std::string> identities_;
    int nextSession_ = 4200;
    int nextServerId_ = 70;
    int introductions_ = 0;
    int lastUnlocked_ = -1;
    std::string lastSearch_;
    int lastZone_ = -1;
};
