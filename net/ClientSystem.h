// The client application object: its UDP endpoint, the connection to a game
// server with its handshake (join with the password challenge, enter,
// character, start), resends, keep-alives and time-out, leaving and
// disconnecting, the list of servers found on the local network, the state
// messages of a game and the updates that carry the player's input, the table
// of resource handles the server shares, and the three per-frame steps. A
// single-player game and the host's own client reach their server through the
// loopback queue. What the client mirrors of the game goes to the
// ClientMirror, once the game client sets one.
#pragma once

#include <cstdint>

#include "engine/commands/CommandSystem.h"
#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/String.h"
#include "engine/data/PackedData.h"
#include "engine/resources/Resource.h"
#include "engine/uservars/UserVarSystem.h"
#include "net/transport/Connection.h"
#include "net/transport/JoinChallenge.h"
#include "net/transport/NetworkSystem.h"

class ClientMirror;

// One row of the server list.
struct AvailableServer {
    // Joined first.
    NetAddress address;
    // Where the server was found.
    NetAddress listedAddress;
    String displayText;
    // The master server's id of the server; -1 for a LAN answer.
    int serverId = -1;
};

// One entry of the table of resources the server refers to by index: a copy
// takes a reference of its own, and the entry's end releases it.
struct ClientHandleMap {
    ResourceHandle handle;
    String name;
};

// One sound of a state message.
struct ReceivedSound {
    int resource = -1;
    int owner = -1;
    Position position;
    float minDistance = 0.0f;
};

// What the server information record says.
struct ServerInfo {
    String worldName;
    Array<int> slotEntities;
    Array<String> slotNames;
    Array<Position> slotPositions;
};

class ClientSystem : public ConnectionOwner, public NetMessageHandler {
public:
    enum State {
        kStateIdle = 0,
        kStateJoining = 1,
        kStateJoined = 2,
        kStateEntering = 3,
        kStateCharacterSent = 4,
        kStateInGame = 5,
    };
    static constexpr float kFirstResendSeconds = 5.0f;
    static constexpr float kResendSeconds = 4.0f;
    static constexpr float kKeepAliveSeconds = 10.0f;
    static constexpr float kTimeOutSeconds = 60.0f;
    static constexpr int kProtocol = 1;
    static constexpr int kDefaultServerPort = 26504;
    static constexpr int kDefaultClientPort = 26503;
    // What a server list and the server information may hold.
    static constexpr int kMaxServers = 256;
    static constexpr int kMaxServerNameBytes = 64;
    // A listed server's player counts are shown within 0 and this.
    static constexpr int kMaxShownPlayers = 255;
    static constexpr int kMaxServerSlots = 1500;
    // The message types of the client's own texts on screen.
    static constexpr int kTextTypePosition = 3;
    static constexpr int kTextTypePaused = 6;
    static constexpr int kMinSendRate = 10;
    static constexpr int kMaxSendRate = 100;
    // What a state message may hold.
    static constexpr int kEntitySlots = 1500;
    static constexpr int kMaxSounds = 256;
    static constexpr int kMaxHandleIndex = 4095;

    // The services above the networking that the frame steps call: the input
    // layer's frame start and end, the sound system's frame and the renderer's
    // frame. The application sets them.
    struct FrameServices {
        void (*inputFrameStart)() = nullptr;
        // The frame's lights start empty (the lighting is the renderer's).
        void (*clearLights)() = nullptr;
        // The sound's frame step, before the drawing.
        void (*updateSound)() = nullptr;
        void (*drawFrame)(float seconds) = nullptr;
        void (*inputFrameEnd)() = nullptr;
        // The sound system's playback of a sound of the server (slot 0, no
        // loop, height 0, no fade-in); the handle is the client's own.
        void (*playSound)(const ResourceHandle& sound, int owner, const Position& position,
                          float minDistance) = nullptr;
        // A text on the 640 x 480 screen (the renderer's messages): the
        // orientation 0 bottom left, 1 centred; a type replaces its earlier
        // message unless keepPrevious.
        void (*addTextMessage)(const String& text, float x, float y, float seconds, int type, int orientation,
                               bool keepPrevious) = nullptr;
        // The effects' frame (the renderer's), every frame after the game's update.
        void (*updateEffects)(float seconds) = nullptr;
        // The built-in editors' frame, after the effects'.
        void (*updateEditors)(float seconds) = nullptr;
        // The renderer's time of the current frame.
        void (*setFrameSeconds)(float seconds) = nullptr;
        // The camera's zoom a step in (the wheel up) and out, within its bounds.
        void (*zoomIn)() = nullptr;
        void (*zoomOut)() = nullptr;
        // The camera's zoom, foreshortening (eye distance over eye height) and widescreen scale.
        void (*getViewScale)(float& zoom, float& heightFactor, float& widescreen) = nullptr;
    };

    // Where input goes above the networking: the interface, the world map and
    // the area editor. The application fills them; a missing entry is skipped.
    struct InputRoutes {
        // The widget that holds the mouse takes the button (true, its answer in
        // handled); false when none holds it.
        bool (*mouseWidget)(int button, bool down, bool& handled) = nullptr;
        bool (*interfaceButton)(int button, bool down, int x, int y) = nullptr;
        bool (*interfaceKey)(int key, bool down, bool repeat) = nullptr;
        // The wheel a step; false lets the camera zoom.
        bool (*interfaceScroll)(bool up) = nullptr;
        // A full-screen menu takes the clicks the world would get.
        bool (*isFullScreenMenuShowing)() = nullptr;
        bool (*worldMapClick)(int button, bool down, int x, int y) = nullptr;
        bool (*editorKey)(int key, bool down) = nullptr;
        bool (*editorButton)(int button, bool down, int x, int y) = nullptr;
    };

    // Hooks that see input before everything else: the console, editors, menus.
    using KeyPressHook = bool (*)(int key, bool down, bool repeat);
    using MouseButtonHook = bool (*)(int button, bool down, int x, int y);
    // Opens an address in the desktop's browser; the platform lies above the networking.
    using BrowserOpener = void (*)(const String& address);

    static void create();
    // Disconnects (silently) from a network server, closes the socket.
    static void destroy();

    // The commands, procedures and user variables of the connection.
    void registerCommands();
    // The names of the client's command table, in the order it registers them.
    static Array<String> getCommandNames();
    void setFrameServices(const FrameServices& services) { frameServices_ = services; }
    void setInputRoutes(const InputRoutes& routes) { inputRoutes_ = routes; }
    // Not owned; null to clear.
    void setMirror(ClientMirror* mirror) { mirror_ = mirror; }
    ClientMirror* getMirror() const { return mirror_; }
    void setBrowserOpener(BrowserOpener opener) { browserOpener_ = opener; }

    // ----- Input and commands -----

    // The input layer's key events; true when something took the key.
    bool keyPress(int key, bool down, bool repeat);
    // Mouse buttons on the 640 x 480 screen; true when something took the click.
    bool buttonPress(int button, bool down, int x, int y);
    void setMouseButtonHook(MouseButtonHook hook) { mouseButtonHook_ = hook; }
    void clearMouseButtonHook() { mouseButtonHook_ = nullptr; }
    void setKeyPressHook(KeyPressHook hook) { keyPressHook_ = hook; }
    // Clears the hook only when it is the given one, so an older owner cannot clear a newer one's.
    void clearKeyPressHook(KeyPressHook hook);
    bool hasKeyPressHook() const { return keyPressHook_ != nullptr; }
    // The arguments joined by single blanks, queued for the server.
    void serverCommand(const Array<String>& args);
    void openBrowserCommand(const String& address);
    // Opens the text of the named user variable.
    void visitWebsite(const String& varName);

    // The human players of a network game, by the entity's number (-1: none):
    // the player's slot in the server information, -1 when it is none's.
    int getPlayerSlot(int entityNumber) const;
    bool isNetworkPlayer(int entityNumber) const { return getPlayerSlot(entityNumber) != -1; }
    // A network player's hover label: the slot's name with withName, and with
    // withRecordName the name of the entity's definition record (a player's
    // class), " - " between the two when both are there.
    void appendPlayerLabel(int entityNumber, bool withName, bool withRecordName, String& out) const;
    // The player's class as the player state brings it; the interface is told of a change once it exists.
    void setPlayerClass(int playerClass);
    int getPlayerClassShown() const { return playerClassShown_; }

    // ----- Connection -----

    void setupSocket(bool network);
    void findLocalServers();
    void sendLanQuery();
    // Where LAN queries go instead of the broadcast address (tests send to 127.0.0.1); null for the broadcast.
    void setLanQueryAddress(const NetAddress* address);
    void addAvailableServer(const NetAddress& address, const NetAddress& listedAddress, const String& name, int players,
                            int maximum, bool password, int serverId, int adventure);
    void clearAvailableServers() { availableServers_.clear(); }
    const Array<AvailableServer>& getAvailableServerList() const { return availableServers_; }
    // The entry whose address or listed address is the given one; -1 when none.
    int findServerByAddress(const NetAddress& address) const;
    bool getListedAddress(int index, NetAddress& out) const;
    // The listed address of the entry of the server joined; false when it is in no entry.
    bool getListedServerAddress(NetAddress& out) const;

    void joinServer();
    void joinServerByIP();
    void joinLocal();
    void join(const NetAddress& address, bool network);
    void joinPortRange(const NetAddress& address, bool network);
    void retryJoin(int attempt);
    void startClient(bool network);
    void sendEnter();
    void sendCharacter(const NetAddress& address);
    void leaveGame(bool sendLeave);
    void disconnect(bool sendDisconnect, bool showMessage);
    void disconnectWithMessage(const String& text);
    void showNetworkMessage(const String& text);
    void cancelWaitingForServer();
    static void runMenuCommand(const char* command, const char* menu);

    // The local player, through the mirror.
    bool createPlayer(bool load);
    void saveCharacter();
    void clearPlayer();

    void getServerInfoText(String& out) const;

    void sendSimple(NetMessageType type);
    bool send(const NetAddress& to, PackedData& message);
    void receiveAll();
    // One datagram, through the connection.
    void dispatch(const NetAddress& from, PackedData& message);
    bool acceptMessage(int type, const NetAddress& from) const;
    void updateConnection(float seconds);

    // NetMessageHandler: what acceptMessage takes is counted and, from the
    // server, keeps the connection alive; the client's own sequenced kinds go
    // no further. The server's messages, then the bodies of its sequenced ones
    // (StartGame, ServerIdle, ServerState), applied once taken.
    bool admitMessage(int type, const NetAddress& from) override;
    void handleMessage(NetMessageType type, const NetAddress& from, PackedData& message) override;
    bool readSequenced(NetMessageType type, const NetAddress& from, PackedData& message) override;
    void endSequenced(NetMessageType type, const NetAddress& from, bool taken) override;

    // ----- Message bodies -----

    // The body of JoinRequest after its type, with the password field given (a proof or empty).
    void writeJoinRequest(PackedData& message, const String& passwordField) const;
    void readLanServerInfo(const NetAddress& from, PackedData& message);
    void readJoinReply(const NetAddress& from, PackedData& message);
    void readLevelData(const NetAddress& from, PackedData& message);
    // The world stands before the commands run; in game once taken.
    bool readStart(PackedData& message);
    void readNewWorld(PackedData& message);
    // The server information, applied once taken (when the join's prototypes decode it).
    bool readServerIdle(PackedData& message);
    // Decoded whole before anything of it is applied; a message that does not
    // read whole runs none of its commands and reaches nothing.
    bool readServerState(PackedData& message);
    // The sound list, checked; false when it holds what no server sends.
    static bool readSounds(PackedData& message, Array<ReceivedSound>& out);
    void playSounds(const Array<ReceivedSound>& sounds);
    // The deletion list of the game section: each entity named goes from the
    // state being built before the records are read.
    bool readDeletions(PackedData& message);
    // The head of the next entity record: 1 with its number and kind, 0 at
    // the list's end, -1 for a number or kind out of range.
    int readEntityRecordHead(PackedData& message, int& number, int& type);
    // The parameters of the server information record; false when they do not read.
    static bool readServerInfo(PackedData& message, ServerInfo& out);
    void applyServerInfo(const ServerInfo& info);
    void sendIdle(float seconds);
    // In game: the player's input record and the queued commands, at the send rate.
    void sendUpdate(float seconds);
    void resetSendTimer();
    void queueServerCommand(const String& text);

    // ----- The frame -----

    void clientStart();
    void clientRun(float seconds);
    void clientEnd(float seconds);
    bool isPaused() const;
    void pauseFromMenu();
    void unpauseFromMenu();

    // ----- The server's shared resource handles -----

    // The entry grows the table when needed and requests the named resource.
    void setHandle(int index, const String& name);
    // A new reference to the entry's resource; -1 for an index outside the table.
    ResourceHandle getHandle(int index) const;
    String getHandleName(int index) const;
    int getHandleCount() const { return handleMap_.count(); }
    // hnd lines refused for an index or name out of bounds.
    int getRefusedHandles() const { return refusedHandles_; }
    // An index 0 to 4095 and a relative sound, sound bank or model file name.
    static bool isSharedHandle(int index, const String& name);

    // The state being built by the message being read, for the mirror's readers.
    PackedDataObject* findBaseline(int type, int id) const { return connection_.findBaseline(type, id); }
    void storeBaseline(PackedDataObject* object, int type, int id) { connection_.storeBaseline(object, type, id); }
    bool removeBaseline(int type, int id) { return connection_.removeBaseline(type, id); }
    void storeEntityObject(PackedDataObject* object, int type, int id)
    {
        connection_.storeEntityObject(object, type, id);
    }

    // ----- View mapping -----
    // World points on the 640 x 480 screen around the local player, and back.

    Vector2 worldToScreen(const Position& position, bool withZoom) const;
    // The same around a given centre (the maps' camera, the area editor's view).
    Vector2 worldToScreenFrom(const Position& position, const Position& base, bool withZoom) const;
    // The same with the view's scale given, for many points under one view (a zoom of 1 for none).
    static Vector2 worldToScreenFrom(const Position& position, const Position& base, float zoom, float heightFactor,
                                     float widescreen);
    // For points of the base's level at (dx, dy) from it the screen point is
    // (centre.x + (dx + dy) x perUnit.x, centre.y + (dx - dy) x perUnit.y): one
    // product per axis for a first coarse test of many points, within a few
    // units in the last place of the above.
    static void getScreenMapping(float zoom, float heightFactor, float widescreen, Vector2& centre, Vector2& perUnit);
    Vector2 worldToScreen3(const Position3& position, bool withZoom) const;
    // The world offset of a screen point from the screen's centre.
    Vector2 getScreenOffset(int x, int y, bool withZoom) const;
    // With wrap a point beyond the level lies in its neighbour.
    Position screenToWorld(int x, int y, bool wrap) const;
    Position screenToWorldFrom(int x, int y, const Position& base, bool withZoom, bool wrap) const;
    // The camera's zoom, foreshortening and widescreen scale; the default camera's without the service.
    void getViewScale(float& zoom, float& heightFactor, float& widescreen) const;

    // ----- Queries -----

    int getState() const { return state_; }
    bool isNetworkGameActive() const { return networkMode_ && state_ > kStateIdle; }
    bool isConnected() const;
    bool isInGame() const { return inGame_; }
    // The local player's position in a game; invalid outside one and while
    // the area editor is active.
    Position getPlayerPosition() const;
    void setAreaEditorActive(bool active) { areaEditorActive_ = active; }
    bool isAreaEditorActive() const { return areaEditorActive_; }
    // The local player's entity number and its covenant's index, through the mirror; -1 without them.
    int getPlayerEntityNumber() const;
    int getPlayerCovenantIndex() const;
    bool isStarted() const { return started_; }
    bool isSocketReady() const { return socketReady_; }
    bool isNetworkMode() const { return networkMode_; }
    bool isNetworkJoin() const { return networkJoin_; }
    int getCurrentLevel() const { return currentLevel_; }
    uint32_t getClientId() const { return clientId_; }
    const NetAddress& getServerAddress() const { return serverAddress_; }
    const NetSocket& getSocket() const { return socket_; }
    // The master-server client asks for introductions from this socket.
    NetSocket& getSocketForMasterServer() { return socket_; }
    const String& getServerWorldName() const { return serverWorldName_; }
    const Array<int>& getSlotEntities() const { return slotEntities_; }
    const Array<String>& getSlotNames() const { return slotNames_; }
    const Array<Position>& getSlotPositions() const { return slotPositions_; }
    float getTimeout() const { return timeout_; }
    float getKeepAliveTimer() const { return keepAliveTimer_; }
    float getResendTimer() const { return resendTimer_; }
    int getResendCount() const { return resendCount_; }
    float getSendCountdown() const { return sendCountdown_; }
    Connection& getConnection() { return connection_; }
    FragmentBuffer& getFragments() { return connection_.getFragments(); }
    PackedDataObject* getPrototypeObject(int type) const;
    // Messages of the type that the filter took since the client was made.
    int getReceivedCount(NetMessageType type) const { return receivedCounts_[static_cast<int>(type)]; }

    // ConnectionOwner: the prototypes of the join; the server's lines through
    // the command system as from the server.
    PackedDataObject* getPrototype(int type) override { return getPrototypeObject(type); }
    void runPeerCommand(const String& line) override;

private:
    ClientSystem();
    ~ClientSystem() override;
    ClientSystem(const ClientSystem&) = delete;
    ClientSystem& operator=(const ClientSystem&) = delete;

    void enterState(int state);
    void sendJoinRequest(const NetAddress& to, const String& passwordField);
    void clearPrototypes();
    struct CommandRow;
    static const CommandRow* getCommandRows(int& count);
    // The command and procedure handlers.
    static void findLocalServersCommand(const Array<String>&);
    static void joinServerCommand(const Array<String>&);
    static void joinServerByIPCommand(const Array<String>&);
    static void cancelWaitingForServerCommand(const Array<String>&);
    static void keyPressCommand(const Array<String>& args);
    static void buttonPressCommand(const Array<String>& args);
    // The wheel: the camera zooms in (up) or out (down).
    static void mouseScrollUpCommand(const Array<String>& args);
    static void mouseScrollDownCommand(const Array<String>& args);
    static void serverCommandCommand(const Array<String>& args);
    static void openBrowserCommandHandler(const Array<String>& args);
    static void visitWebsiteCommand(const Array<String>& args);
    static void forwardToServer(const String& line);
    static void handleCommand(const Array<String>& args);
    static void getAvailableServers(Array<Info>& out);
    static bool verifyIpAddress();

    bool inGame_ = false;
    bool started_ = false;
    int currentLevel_ = -1;
    NetSocket socket_;
    NetAddress serverAddress_;
    NetAddress broadcastAddress_;
    NetAddress lanQueryAddress_;
    bool hasLanQueryAddress_ = false;
    bool socketReady_ = false;
    Array<AvailableServer> availableServers_;
    bool networkJoin_ = false;
    Connection connection_;
    int state_ = kStateIdle;
    float resendTimer_ = 0.0f;
    bool resendOff_ = true;
    int resendCount_ = 0;
    float keepAliveTimer_ = kKeepAliveSeconds;
    float timeout_ = kTimeOutSeconds;
    bool networkMode_ = false;
    String serverWorldName_;
    Array<int> slotEntities_;
    Array<String> slotNames_;
    Array<Position> slotPositions_;
    float sendCountdown_ = 0.0f;
    uint32_t clientId_ = 0;
    // What a sequenced message decoded, for when it is taken.
    struct Decoded {
        ServerInfo info;
        bool hasInfo = false;
        Array<ReceivedSound> sounds;
    };
    Decoded decoded_;
    PackedDataObject* prototypes_[kNetworkObjectTypeCount] = {};
    ClientMirror* mirror_ = nullptr;
    BrowserOpener browserOpener_ = nullptr;
    KeyPressHook keyPressHook_ = nullptr;
    MouseButtonHook mouseButtonHook_ = nullptr;
    int playerClassShown_ = -1;
    bool areaEditorActive_ = false;
    FrameServices frameServices_;
    InputRoutes inputRoutes_;
    int receivedCounts_[256] = {};
    Array<ClientHandleMap> handleMap_;
    int refusedHandles_ = 0;

    UserVarRef showEntnums_;
    UserVarRef showPlayerPosition_;
    UserVarRef pausedAuto_;
    UserVarRef paused_;
    UserVarRef pauseWhenInactive_;
    UserVarRef maxThreshold_;
    UserVarRef sendFrameRate_;
    UserVarRef recvDataRate_;
    UserVarRef serverSelectedIndex_;
    UserVarRef serverIpAddress_;
    UserVarRef clientPassword_;
    UserVarRef networkMessage_;
    UserVarRef lastError_;
};

extern ClientSystem* gClientSystem;
