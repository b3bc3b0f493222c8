// The client of the master server of internet games: one login per run
// (renewed when the master server asks), the list of internet servers and the
// search by name, the announcement of a hosting server every 120 s and its
// withdrawal, introductions of clients to servers behind routers, and the
// zone list kept in "zones.cfg". Requests are sent again every 5 s and given
// up 30 s after they were first sent. Every block after the login is sealed
// with the session key (MasterServerChannel). Main thread only.
#pragma once

#include <cstdint>

#include "engine/commands/CommandSystem.h"
#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/data/PackedData.h"
#include "engine/uservars/UserVarSystem.h"
#include "net/transport/NetworkSystem.h"

// The 4-bit type that opens every master-server message.
enum class MasterServerMessageType : uint8_t {
    Login = 0,
    LoginReply = 1,
    Announce = 2,
    Relogin = 3,
    GetServers = 4,
    ServerList = 5,
    Withdraw = 6,
    Logout = 7,
    ChangeZone = 8,
    ZoneChanged = 9,
    SearchServer = 10,
    RequestIntroduction = 11,
};

class MasterServerClient {
public:
    enum LoginState { kLoggedOut = 0, kWaitingForReply = 1, kLoggedIn = 2, kFailed = 3 };
    // The kinds of pendingRequest, resendAfterLogin and lastRequest.
    enum Request {
        kRequestNone = -1,
        kRequestLogin = 0,
        kRequestAnnounce = 2,
        kRequestServers = 4,
        kRequestZone = 8,
        kRequestSearch = 10,
    };
    enum FailureCode {
        kUnsupportedProtocol = 1,
        kUnknownGame = 2,
        kAlreadyLoggedIn = 3,
        kTimedOut = 4,
    };

    static constexpr int kMasterServerPort = 26506;
    // PortMSClient's default.
    static constexpr int kClientPort = 26505;
    static constexpr float kRetrySeconds = 5.0f;
    static constexpr float kGiveUpSeconds = 30.0f;
    static constexpr float kListCooldownSeconds = 5.0f;
    static constexpr float kSearchCooldownSeconds = 10.0f;
    static constexpr float kAnnounceSeconds = 120.0f;
    // Joins refused as full that announce the server again at once.
    static constexpr int kFullAnnouncements = 2;
    // What a zone list may hold: it reaches "zones.cfg" unsealed.
    static constexpr int kMaxZones = 32;
    static constexpr int kMaxZoneText = 63;
    // What a server list may hold.
    static constexpr int kMaxListedServers = 256;
    static constexpr int kMaxListedText = 64;

    // The settings: the default zone's host, and the secret identity the login carries.
    static constexpr const char* kDefaultHostVar = "masterServerDefaultHost";
    static constexpr const char* kIdentityVar = "masterServerIdentity";

    static void create();
    // Logs out when logged in, then closes the socket.
    static void destroy();

    // The commands, the info procedure, the user variables, then the zone list.
    void init();
    void update(float elapsedSeconds);

    // ----- Login -----

    void login(bool retry, bool silent);
    void logout();
    // The master server of zone sessionZone at its port; false (and no
    // address) when the host is empty or does not resolve.
    bool resolveServerAddress();
    bool hasZoneChanged();
    bool hasZoneServerChanged();
    void fail(int code);
    void cancelWaiting();

    // ----- Requests -----

    void requestServers(bool retry);
    bool canRequestServers() const;
    bool canSearch() const;
    void searchForServer(bool retry);
    void sendZone(bool retry);
    void requestIntroduction(const NetAddress& gameServerAddress, int serverId);
    void updateTimers(float elapsedSeconds);

    // ----- Announcement -----

    void announce();
    void startAnnouncing();
    void stopAnnouncing();
    void sendWithdraw();
    void serverFull();
    void announceIfAdventureChanged();

    // ----- Messages -----

    void receive();
    // A datagram of the master-server socket; from another sender than the
    // master server it is ignored.
    void dispatch(const NetAddress& from, PackedData& message);
    void handleLoginReply(PackedData& message);
    void handleServerList(PackedData& message);
    void handleZoneReply(PackedData& message);
    // The session (i32) at the message's cursor: MasterRelogin on a game
    // socket, or Relogin on this one. Only from the master server.
    void handleRelogin(const NetAddress& from, PackedData& message);
    // MasterIntroduction on the game server's socket: a sealed client address.
    void handleIntroduction(const NetAddress& from, PackedData& message);
    bool isFromMasterServer(const NetAddress& from) const;

    // ----- Zones -----

    void readZones();
    // The zone list at the message's cursor; a valid one replaces the lists
    // and is written to "zones.cfg" in the user folder.
    void writeZones(PackedData& message);
    String getZoneName() const;
    static String zonesFileText(int version, const Array<String>& names, const Array<String>& hosts);
    // Names and hosts of letters, digits, '.', '_' and '-', at most 63 long.
    static bool isValidZoneText(const String& text);

    // ----- Queries -----

    // -1 unless a game runs on an official adventure ("Adventure%d" in its
    // entry name, OfficialAdventure set); else that number minus 1.
    static int getHostedAdventure();
    // 0 without a profile; else the adventures 1 to 30 unlocked before the
    // first locked one, 29 when all thirty are.
    static int getUnlockedAdventureCount();

    int getLoginState() const { return loginState_; }
    int getSessionId() const { return sessionId_; }
    int getPendingRequest() const { return pendingRequest_; }
    int getLastRequest() const { return lastRequest_; }
    int getResendAfterLogin() const { return resendAfterLogin_; }
    uint32_t getLoginId() const { return loginId_; }
    bool isAnnouncing() const { return announcing_; }
    int getFullCount() const { return fullCount_; }
    float getAnnounceTimer() const { return announceTimer_; }
    int getAnnouncedAdventure() const { return announcedAdventure_; }
    bool getNoServersFound() const { return noServersFound_; }
    const String& getLastError() const { return lastError_; }
    int getZoneListVersion() const { return zoneListVersion_; }
    int getZonesNum() const { return zonesNum_; }
    const Array<String>& getZoneNames() const { return zoneNames_; }
    const Array<String>& getZoneServerNames() const { return zoneServerNames_; }
    int getSessionZone() const { return sessionZone_; }
    const NetAddress& getServerAddress() const { return serverAddress_; }
    const NetSocket& getSocket() const { return socket_; }
    bool isSocketReady() const { return socketReady_; }

    // Tests run their master server at a port of their own.
    void setServerPortForTesting(int port) { serverPort_ = port; }
    // Fuzz targets: a login state (a pending login in 1, the session in 2)
    // with that master server, and no socket of its own.
    void setSessionForTesting(int loginState, int sessionId, const NetAddress& masterServer);

private:
    MasterServerClient() = default;
    ~MasterServerClient() = default;
    MasterServerClient(const MasterServerClient&) = delete;
    MasterServerClient& operator=(const MasterServerClient&) = delete;

    void setupSocket();
    void useDefaultZone();
    bool loggedInWithSession() const { return loginState_ == kLoggedIn && sessionId_ != -1; }
    // The type and session, the sealed body, sent from the socket to the master server.
    bool sendSealed(NetSocket& socket, MasterServerMessageType type, const PackedData& body);
    void startPending(int request, bool retry);
    int currentZone() const;
    void showMessage(const String& text);

    static void loginCommand(const Array<String>&);
    static void cancelCommand(const Array<String>&);
    static void getInternetServersCommand(const Array<String>&);
    static void searchForServerCommand(const Array<String>&);
    static void getAvailableZones(Array<Info>& out);

    NetSocket socket_;
    NetAddress serverAddress_;
    bool hasServerAddress_ = false;
    int serverPort_ = kMasterServerPort;
    bool socketReady_ = false;
    bool silentLogin_ = false;
    int sessionId_ = -1;
    uint32_t loginId_ = 0;
    int loginState_ = kLoggedOut;
    int pendingRequest_ = kRequestNone;
    float retryTimer_ = 0.0f;
    float giveUpTimer_ = 0.0f;
    float listCooldown_ = 0.0f;
    float searchCooldown_ = 0.0f;
    bool announcing_ = false;
    int fullCount_ = 0;
    float announceTimer_ = 0.0f;
    int announcedAdventure_ = -1;
    int resendAfterLogin_ = kRequestNone;
    int lastRequest_ = kRequestNone;
    int zoneListVersion_ = 0;
    int zonesNum_ = 0;
    Array<String> zoneNames_;
    Array<String> zoneServerNames_;
    UserVarRef zone_;
    UserVarRef searchServerName_;
    UserVarRef defaultHost_;
    UserVarRef identity_;
    int sessionZone_ = -1;
    bool noServersFound_ = false;
    String lastError_;
};

extern MasterServerClient* gMasterServerClient;
