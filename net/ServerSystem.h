// The network face of the authoritative server: its UDP socket, the records
// of the connected clients, the fixed 50 ms steps of the Game, and every
// message a client sends (LAN discovery, join with its password challenge,
// enter, character, update, idle, leave, disconnect), with keep-alives and
// time-outs; and what each client is sent every frame within its data rate:
// its state (the entities its player can see, their deletions, its player,
// its sounds) or, without a player, the idle message. In a single-player game
// the same code runs over the loopback queue. The game reaches the clients
// only through this front end, as its ServerLink.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/String.h"
#include "engine/data/PackedData.h"
#include "engine/resources/Resource.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/server/ServerLink.h"
#include "net/transport/Connection.h"
#include "net/transport/JoinChallenge.h"
#include "net/transport/NetDropLog.h"
#include "net/transport/NetworkSystem.h"

class Entity;
class Player;
struct PlayerInput;

// One sound queued for one client; copies share the sound resource.
struct ServerSound {
    ResourceHandle sound;
    int owner = -1;
    Position position;
    float minDistance = 0.0f;
    // Players nearer than this hear it; not sent.
    float range = 0.0f;
};

// One entity deletion waiting for the client's acknowledgement.
struct SavedEntityToDelete {
    int entity = -1;
    int stamp = 0; // the outgoing sequence when it was queued
};

// The server's record of one connected client.
class ClientData : public ConnectionOwner {
public:
    enum State { kStateNone = 0, kStateJoined = 1, kStateLevelDataSent = 2, kStateInGame = 3 };
    static constexpr float kKeepAliveSeconds = 10.0f;
    static constexpr float kTimeOutSeconds = 60.0f;
    // At a low data rate sounds pile up between messages: the oldest go.
    static constexpr int kMaxSounds = 256;
    static constexpr int kEntitySlots = 1500;

    ClientData();
    ~ClientData() override;
    ClientData(const ClientData&) = delete;
    ClientData& operator=(const ClientData&) = delete;

    // A local client is always alive and its time-out does not run; any other
    // is alive while its time-out has not run below 0.
    bool isAlive(float seconds);

    // ConnectionOwner: the game's baselines; the client's lines through the
    // server command table, with its source.
    PackedDataObject* getPrototype(int type) override;
    void runPeerCommand(const String& line) override;
    // The deletions the client has acknowledged are forgotten.
    void onAcknowledged(int ack) override;

    void queueCommand(const String& text) { connection.queueCommand(text); }
    // Each number is queued once: a newer deletion takes the newer stamp.
    void queueDeletion(int entity);
    bool isDeletionQueued(int entity) const;
    int getDeletionCount() const { return deletionCount_; }
    // The queued deletions, oldest first.
    void getDeletions(Array<SavedEntityToDelete>& out) const;
    void clearDeletions();
    void addSound(const ServerSound& sound);
    // The player the client's commands run for while they run.
    void setCommandPlayer(Player* player) { commandPlayer_ = player; }

    NetAddress address;
    // The client's player, owned by the game's entity table.
    Player* player = nullptr;
    String name;
    int dataRate = 0;
    // The sequence numbers, the commands queued for the client, the states
    // deltas stand on and the reassembly of the client's pieces.
    Connection connection;
    float keepAliveTimer = kKeepAliveSeconds;
    float timeOut = kTimeOutSeconds;
    int state = kStateNone;
    float snapshotTimer = 0.0f;
    uint32_t clientId = 0;
    // Sounds for the next state message.
    Array<ServerSound> sounds;
    // Input records that named what the game cannot hold, and were not applied.
    int refusedInputs = 0;
    // Entity records a state message left for the next, having no room: they go first then.
    bool isDeferred(int entity) const { return entity >= 0 && entity < kEntitySlots && deferred_[entity]; }
    void setDeferred(int entity, bool deferred)
    {
        if (entity >= 0 && entity < kEntitySlots)
            deferred_[entity] = deferred;
    }
    // How many records state messages left for later, in all, and whether the last one left any.
    int deferredRecords = 0;
    bool crowded = false;
    // For the counters of a server under load: the server's clock at the
    // join, the sequence of the last StartGame (the client has committed a
    // state once it acknowledges a later one), and the bytes and state
    // messages it was sent.
    double joinedAt = 0.0;
    int startSequence = -1;
    int64_t bytesSent = 0;
    int stateMessages = 0;
    // The size of a state message that could not go (0 once one went): the
    // next is built to at most half of it, on whatever base, so a message too
    // large for the packet layer is never built again as large.
    int failedBytes = 0;
    // The client has shown that it read its join reply: a sequenced message
    // of it, keyed with the reply's client id, was taken. Until then the
    // record takes no player's slot, its drops are summed up as a stranger's,
    // and it is freed once the join timeout has passed.
    bool completed = false;
    // Seconds since the join made the record.
    float age = 0.0f;
    // The server's clock when a join reply last went to the client.
    double lastJoinReply = -1.0e9;
    // Completed when every slot was taken already: it goes at the next upkeep.
    bool overCapacity = false;

private:
    // The stamp of each queued deletion by entity number; -1 when none.
    int deletionStamps_[kEntitySlots];
    int deletionCount_ = 0;
    bool deferred_[kEntitySlots] = {};
    Player* commandPlayer_ = nullptr;
};

class ServerSystem : public ServerLink {
public:
    static constexpr uint32_t kStepMs = 50;
    // At most this much simulation per frame; the rest is dropped.
    static constexpr uint32_t kMaxPendingMs = 250;
    static constexpr int kProtocol = 1;
    static constexpr int kDefaultServerPort = 26504;
    // Join names: control characters go, the rest is cut to this.
    static constexpr int kMaxNameBytes = 32;
    static constexpr int kMaxUniqueSuffix = 99;
    // A state message is built to what the client's rate takes in this long,
    // within the largest message the packet layer carries, and with room for
    // at least this many bytes of entity records: what does not fit goes in
    // the following messages.
    static constexpr float kStateMessageSeconds = 1.0f;
    static constexpr int kMinEntityBytes = 256;
    // What the pacing counts for a datagram beside its bytes.
    static constexpr int kPacketOverheadBytes = 28;
    // Room the packet layer's largest message leaves for what it may add.
    static constexpr int kMessageLimitMargin = 64;

    // A repeated join from a record is answered at most once in the client's
    // resend period, and a reply never outgrows its request more than this;
    // nor a LAN answer its query.
    static constexpr double kJoinResendSeconds = 4.0;
    static constexpr int kMaxJoinAnswerFactor = 64;
    static constexpr int kMaxLanAnswerFactor = 16;
    // LAN answers a second at most, to everyone together.
    static constexpr int kMaxLanAnswersPerSecond = 50;
    // Joins not completed yet, over every address: beyond this the oldest goes.
    static constexpr int kMaxPendingJoins = 256;
    // A host's wrong passwords in a window, over its ports, as a multiple of an address's.
    static constexpr int kHostGuessFactor = 8;
    // Between two summaries of what the server turned away.
    static constexpr int kSummarySeconds = 60;

    enum JoinResult {
        kJoinAccepted = 0,
        kJoinOtherProtocol = 1,
        kJoinWrongPassword = 2,
        kJoinFull = 3,
        // The password is asked for: 16 challenge bytes follow.
        kJoinChallenge = 4,
    };

    static void create();
    // stop, the socket closed, every record deleted.
    static void destroy();

    // The user variables.
    void init();

    // ----- Setup and games -----

    // A socket of the other mode is stopped first; a failed socket is reported
    // and the server goes on without it.
    void setupSocket(bool networked);
    // Sets up a local socket when none is; false when the Game starts nothing.
    bool startGame(bool load, int startingLevel, int covenantDifficulty, int worldDifficulty, int numAiCovenants,
                   const String& worldEntryName, const String& saveName);
    // The running world into "chars/<name>.wld" (Game::saveWorld); false when nothing was written.
    bool saveWorld(const String& name);
    // The default world built anew for the players who stay, and every client told.
    bool newWorld(int startingLevel, int covenantDifficulty, int worldDifficulty, int numAiCovenants);
    void sendNewWorld();
    // The game over: in a network game the clients stay (in state 1), in a local one they go.
    void endGame();
    // Every client disconnected and deleted, the game cleared; the socket object stays open.
    void stop();

    // ----- The frame -----

    void beginFrame(uint32_t elapsedMs, bool clientPaused);
    void runFrame(float elapsedSeconds);
    void endFrame();
    // Only a running local game pauses.
    bool isPaused() const;

    // ----- Messages -----

    void receiveMessages();
    // One datagram: through the connection of its address's record; without a
    // record only what needs no connection (discovery, a join, the master
    // server's), never a piece or a sequenced message.
    void handleMessage(const NetAddress& from, PackedData& message);
    bool acceptsMessage(int type, const NetAddress& from) const;
    // What acceptsMessage takes from a record's address keeps the client
    // alive; a sequenced message of the server's own kinds goes no further.
    bool admitMessage(ClientData* record, int type, const NetAddress& from);
    // A message without a sequence from the record's address (null: none).
    void handleUnsequenced(ClientData* record, NetMessageType type, const NetAddress& from, PackedData& message);
    void handleDiscovery(PackedData& message, const NetAddress& from);
    void handleJoin(PackedData& message, const NetAddress& from);
    void handleEnter(ClientData* record);
    void handleCharacter(ClientData* record, PackedData& message);
    // The bodies of the client's sequenced messages, as the record's
    // connection reads them: an update's input record goes to the game when
    // the update reads whole, and its commands then run for its player; an
    // idle message's commands run for none, with the sender's source.
    bool readUpdate(ClientData* record, PackedData& message);
    bool readIdle(ClientData* record, PackedData& message);
    // The input record of an update: checked for what the record can hold,
    // then handed to the game, which applies it; refusals are counted.
    void applyInput(ClientData* record, Player* player, const PlayerInput& input);
    void handleLeave(ClientData* record);
    void handleDisconnect(ClientData* record);

    int getMaxPlayers();
    // The password field of a join request against ServerPassword: true without
    // a password, else only for a proof that answers this address's challenge.
    bool checkPassword(const String& given, const NetAddress& from) const;
    // checkPassword within the guesses an address and its host have in a
    // window: past them a proof is refused unread. Wrong ones are counted and
    // logged once a window.
    bool checkGuess(const String& given, const NetAddress& from);
    // The settings a host may change: seconds a join may take to complete,
    // joins an address may leave uncompleted in a minute, the password window
    // in seconds and the wrong passwords an address has in it.
    float getJoinTimeout() const;
    int getPendingJoinsPerAddress() const;
    double getPasswordWindow() const;
    int getPasswordGuesses() const;
    // Records that have not completed their join.
    int countPending() const;
    // The client read its reply; over the slots, it goes at the next upkeep.
    void completeJoin(ClientData* record);
    // What the server turned away beside its connections (strangers, queries,
    // joins, password guesses), summed up once a minute.
    const NetDropLog& getTurnedAway() const { return turnedAway_; }
    // The requested name, else with 2 to 99 appended, unique among the records ignoring case.
    String makeUniqueName(const String& requested) const;
    // Control characters removed, cut to kMaxNameBytes.
    static String cleanJoinName(const String& requested);
    // The challenge this server gives the address now.
    bool getChallenge(const NetAddress& from, uint8_t out[JoinChallenge::kChallengeBytes]) const;

    // The player leaves the game; the record stays, in state 1.
    void removePlayer(ClientData* record);
    // The player leaves and the record is deleted.
    void removeClient(ClientData* record);

    // Scrambled, in pieces when it must be, from the server's socket; false when it could not go.
    bool sendToClient(ClientData* record, PackedData& message);
    // Disconnect, KeepAlive or LeaveGame: the type and the record's client id.
    void sendControl(ClientData* record, NetMessageType type);
    // StartGame to the record, its queued commands riding in it.
    void sendStartGame(ClientData* record, int startLevel);
    // Keep-alives, time-outs and queue overflows.
    void updateClients(float elapsedSeconds);
    // The master-server client opens a path to a client with it.
    void sendIntroduction(const NetAddress& to);

    // ----- Server commands -----

    // Only the host's own client kicks; the named client must exist and not be local.
    void kickCommand(ClientData* sender, const String& name);
    void dataRateCommand(ClientData* sender, int rate);
    void newWorldCommand(const Array<String>& args);

    // ----- Per-client messages -----

    // Every client, in slot order: its state with a player in the game, else the idle message.
    void sendSnapshots(float elapsedSeconds);
    void sendStateMessage(ClientData* record, Player* player, float elapsedSeconds);
    void sendIdleMessage(ClientData* record, float elapsedSeconds);
    void scheduleNextSnapshot(ClientData* record, int messageBytes);
    // The bytes the record's next state message is built to, given what it
    // takes without entities: its rate's share within the packet layer's
    // limit (a local client: the limit), at most half of the last message
    // that could not go.
    int getStateMessageBudget(const ClientData* record, int fixedBytes) const;
    // The largest message a client can be sent; tests set a smaller one.
    int getMessageLimit() const { return messageLimit_; }
    void setMessageLimit(int bytes) { messageLimit_ = bytes; }
    // Seconds of processor time sendSnapshots has taken since the server was made.
    double getSnapshotSeconds() const { return snapshotSeconds_; }
    // The record's timer counts the frame down; a message may go once it is not above 0.
    static bool isSnapshotDue(ClientData* record, float elapsedSeconds);
    void sendHandles(ClientData* record);
    // The entities the player's client is sent, in slot order, each followed by its dependents.
    void collectRelevantEntities(Player* player, Array<Entity*>& list);
    // Once per pass: an entity already listed is not added again, nor asked for its dependents.
    void addRelevantEntity(Entity* entity, Array<Entity*>& list) override;
    // The same from an entity's onSentTo, into the list of the pass for that player.
    void addRelevantEntity(Entity* player, Entity* entity) override;
    // The base's entities that are not relevant any more go, each with a deletion for the client.
    void dropIrrelevantBaselines(ClientData* record, const Array<Entity*>& relevant);
    // The queued deletions, which the state being built then drops too, so
    // an entity listed again is written in full.
    void writeDeletions(ClientData* record, PackedData& message);
    // Nothing when its object did not change, not even its number.
    void writeEntity(ClientData* record, PackedData& message, Entity* entity);
    // The relevant entities' records within budgetBits: when they do not all
    // fit, the player's own first, then those a message left out, then the
    // rest, each group nearest first; what does not fit waits for the next.
    void writeEntities(ClientData* record, Player* player, PackedData& message, int64_t budgetBits);
    // The entity's object as it stands this frame, written once for every
    // client; the same object as before while nothing of it changed.
    const std::shared_ptr<PackedDataObject>& getCurrentObject(Entity* entity);
    void writeCommands(ClientData* record, PackedData& message);
    void writeSounds(ClientData* record, PackedData& message);
    // The game freed the number: a deletion for every client whose last state holds it.
    void entityDeleted(int entityNumber);
    // The resource of the name, announced when its handle is new or named anew.
    void registerSoundName(const String& name, ResourceHandle& handle);
    void broadcastHandle(int index);
    const Array<String>& getHandleNames() const { return handleNames_; }
    const Array<Entity*>& getRelevantEntities() const { return relevantEntities_; }

    // ----- Queries -----

    bool isGameRunning() const { return gameRunning_; }
    bool isSocketOpen() const { return socketOpen_; }
    bool isNetworked() const { return networked_; }
    String getServerName() const;
    // Every record, pending ones too.
    int countClients() const;
    // The records that take a player's slot: the local one and those that
    // completed their join. The player limit, the LAN answer and the
    // master-server announcement count these.
    int countSlotsTaken() const;
    bool hasPassword() const;
    ClientData* findClientByAddress(const NetAddress& address) const;
    ClientData* findClientByName(const String& name) const;
    ClientData* findClientByPlayer(const Entity* player) const;
    const Array<ClientData*>& getClients() const { return clients_; }
    const NetSocket& getSocket() const { return socket_; }
    // The master-server client announces the server from its socket.
    NetSocket& getSocketForMasterServer() { return socket_; }
    uint32_t getSimulatedMs() const { return simulatedMs_; }
    uint32_t getStepCount() const { return stepCount_; }
    uint32_t getPendingMs() const { return pendingMs_; }
    uint32_t getAccumulatorMs() const { return accumulatorMs_; }
    // Seconds of frame time the server has run; the join challenges' clock.
    double getClock() const { return clock_; }

    // ----- ServerLink -----

    void sendCommand(Entity* player, const String& command) override;
    // Both queue the command for every client record, with or without a player.
    void sendCommandToAll(const String& command) override;
    void sendCommandToAllClients(const String& command);
    void playSound(const String& file, int entityNumber, const Position& position, float range, int minDistance,
                   bool onlyOwnClient) override;
    int getLocalPlayerNumber() const override;
    String getPlayerName(Entity* player) const override;
    bool isInPlayerView(Entity* player, Entity* entity) const override;
    void onEntityRemoved(int entityNumber) override;
    void requestModel(const String& name, ResourceHandle& handle) override;
    void releaseModel(const ResourceHandle& handle) override;
    bool isNetworkGame() const override { return networked_; }
    void writeServerInfo(PackedData& message) override;

private:
    ServerSystem();
    ~ServerSystem() override;
    ServerSystem(const ServerSystem&) = delete;
    ServerSystem& operator=(const ServerSystem&) = delete;

    ClientData* addClient(const NetAddress& from, const String& name, int dataRate);
    void deleteClient(ClientData* record);
    void deleteAllClients();
    void sendKeepAlives(float elapsedSeconds);
    // A repeated join from a record is answered within its limits only (false: nothing sent).
    bool replyToJoin(ClientData* record, int result, const NetAddress& from, int requestBytes, bool repeated);
    // What an address (and its host) did lately: joins it left uncompleted,
    // wrong passwords, each counted in its own window.
    struct AddressHistory {
        int expiredJoins = 0;
        double joinsFrom = 0.0;
        int wrongProofs = 0;
        double proofsFrom = 0.0;
    };
    AddressHistory& historyOf(const NetAddress& from, bool host);
    // The server's clock as the limits of what it turns away count time.
    NetDropLog::Clock::time_point now() const;
    void forgetOldHistory(std::unordered_map<uint64_t, AddressHistory>& table);
    // The name in the shared handle table, announced when new or changed.
    void registerHandleName(const String& name, const ResourceHandle& handle);
    static void kickHandler(const Array<String>& args, ClientData* client, Player* player);
    static void dataRateHandler(const Array<String>& args, ClientData* client, Player* player);
    static void newWorldHandler(const Array<String>& args, ClientData* client, Player* player);

    bool gameRunning_ = false;
    uint32_t simulatedMs_ = 0;
    float gameSeconds_ = 0.0f;
    uint32_t pendingMs_ = 0;
    uint32_t accumulatorMs_ = 0;
    uint32_t stepMs_ = kStepMs;
    NetSocket socket_;
    Array<ClientData*> clients_;
    Array<String> handleNames_;
    Array<Entity*> relevantEntities_;
    // The pass in which each entity slot was last listed as relevant.
    Array<uint32_t> relevantPass_;
    uint32_t pass_ = 0;
    // The pass under way: its player and its list.
    Player* passPlayer_ = nullptr;
    Array<Entity*>* passList_ = nullptr;
    // Each entity slot's object of the current frame.
    struct CurrentObject {
        std::shared_ptr<PackedDataObject> object;
        const Entity* entity = nullptr;
        int type = -1;
        uint32_t frame = 0;
        uint32_t step = 0; // the object epoch it was made in
        // The record written this frame against a stored object.
        PackedData delta;
        const PackedDataObject* deltaBase = nullptr;
        uint32_t deltaFrame = 0;
        bool deltaChanged = false;
    };
    // One relevant entity's record for the message being built.
    struct PreparedRecord {
        Entity* entity = nullptr;
        int rank = 0;          // 0 the player's own, 1 left out before, 2 the rest
        float distance = 0.0f; // squared, from the player
        int bits = 0;
        bool changed = false;
        bool store = false;
    };
    // The entity's record against the record's state, in its slot's delta.
    PreparedRecord prepareEntity(ClientData* record, Entity* entity);
    void takeEntity(ClientData* record, PackedData& message, const PreparedRecord& prepared);
    Array<PreparedRecord> prepared_;
    PackedData recordHead_;
    // Less room than the smallest changed record: number, kind and a mask of one change.
    static constexpr int kSmallestRecordBits = 32;
    // Records that did not fit after which the rest wait unseen: a full
    // message looks at a few more than it takes, not at every entity in view.
    static constexpr int kMaxRecordMisses = 8;
    Array<int> order_;
    int messageLimit_ = kMaxMessageBytes;
    double snapshotSeconds_ = 0.0;
    Array<CurrentObject> currentObjects_;
    uint32_t snapshotFrame_ = 0;
    // Moves on with each frame that follows a step: the entities' objects are made again.
    uint32_t objectEpoch_ = 1;
    uint32_t epochStep_ = 0;
    PackedData objectWriter_;
    uint32_t stepCount_ = 0;
    UserVarRef paused_;
    UserVarRef pausedAuto_;
    bool socketOpen_ = false;
    bool networked_ = false;
    UserVarRef maxDataRate_;
    UserVarRef serverName_;
    UserVarRef serverPassword_;
    UserVarRef maxPlayers_;
    double clock_ = 0.0;
    uint8_t secret_[JoinChallenge::kSecretBytes] = {};
    UserVarRef joinTimeout_;
    UserVarRef pendingJoinsPerAddress_;
    UserVarRef passwordWindow_;
    UserVarRef passwordGuesses_;
    NetDropLog turnedAway_;
    NetDropLog::Limit lanAnswers_;
    // By address (address and port) and by host (address alone).
    std::unordered_map<uint64_t, AddressHistory> addresses_;
    std::unordered_map<uint64_t, AddressHistory> hosts_;
    double historySweptAt_ = 0.0;
};

extern ServerSystem* gServerSystem;
