/*
 * Runs the server side of a game over one UDP socket. beginFrame turns elapsed time into whole
 * steps and passes waiting datagrams to handleMessage, runFrame ages the client records, steps the
 * game and sends the snapshots, and endFrame closes the game's frame, so they are called in that
 * order. A remote client first gets a pending record, completes it with a sequenced message, then
 * goes through level data and a character into the game. Snapshots are deltas against the
 * baselines of the client's connection, and the objects behind them are shared between clients
 * through currentObjects_.
 */
#include "net/ServerSystem.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>

#include "engine/commands/CommandSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/data/PackedForms.h"
#include "engine/diag/Profiler.h"
#include "engine/resources/ResourceSystem.h"
#include "game/actors/Entity.h"
#include "game/actors/Player.h"
#include "game/actors/PlayerCovenant.h"
#include "game/defs/GameDefinitions.h"
#include "game/enums/NameTables.h"
#include "game/server/Game.h"
#include "game/server/PlayerInput.h"
#include "game/world/World.h"
#include "net/MasterServerClient.h"

ServerSystem* gServerSystem = nullptr;

namespace {

// Datagrams handled per frame, so a flood cannot hold the frame.
constexpr int kMaxMessagesPerFrame = 4096;

// Client ids key the scrambling of a connection: not from the clock-seeded streams.
uint32_t newClientId()
{
    uint32_t id = 0;
    if (!JoinChallenge::fillRandom(reinterpret_cast<uint8_t*>(&id), sizeof id))
        id = RandomSystem::randomRaw(0);
    return id;
}

// The server's side of one record's receive path.
class RecordReceiver : public NetMessageHandler {
public:
    RecordReceiver(ServerSystem& server, ClientData* record) : server_(server), record_(record) {}

    bool admitMessage(int type, const NetAddress& from) override { return server_.admitMessage(record_, type, from); }
    void handleMessage(NetMessageType type, const NetAddress& from, PackedData& message) override
    {
        server_.handleUnsequenced(record_, type, from, message);
    }
    // Only the client's two kinds are admitted.
    bool readSequenced(NetMessageType type, const NetAddress&, PackedData& message) override
    {
        return type == NetMessageType::ClientUpdate ? server_.readUpdate(record_, message)
                                                    : server_.readIdle(record_, message);
    }
    // Clears the player that readUpdate set for the message's commands, so that a command run
    // later cannot speak for a player that has been deleted since.
    void endSequenced(NetMessageType, const NetAddress&, bool) override { record_->setCommandPlayer(nullptr); }

private:
    ServerSystem& server_;
    ClientData* record_;
};

// While a remote peer's datagram is handled, every line it causes goes
// through that peer's drop log at most one a second, with the count held
// back; a stranger's (an address without a record, or one whose join is not
// completed) is only counted in the server's summary. The drop logs' own
// lines, and other threads' lines, pass as they are.
class PeerLines {
public:
    PeerLines(const ClientData* record, NetDropLog* strangers)
    {
        // A guard built inside a remote peer's guard does nothing. Taking the sink a second time
        // would save filter itself as the previous sink, and pass would then call filter without
        // end.
        if (sStrangers)
            return;
        // A pending record is stored too: filter looks at completed again at each line, so nothing
        // has to be updated here when the join completes.
        sRecord = record;
        sStrangers = strangers;
        sThread = std::this_thread::get_id();
        sPrevious = getReportSink();
        setReportSink(&filter);
        installed_ = true;
    }
    ~PeerLines()
    {
        // The guard that took the sink is the one that gives it back; an inner one must leave the
        // statics to the outer.
        if (!installed_)
            return;
        setReportSink(sPrevious);
        sStrangers = nullptr;
        sRecord = nullptr;
    }
    PeerLines(const PeerLines&) = delete;
    PeerLines& operator=(const PeerLines&) = delete;

    // A record deleted while its datagram is handled speaks as a stranger from then on.
    static void forget(const ClientData* record)
    {
        // Called before a record is deleted, because filter reads sRecord->completed at the next
        // reported line and would otherwise read freed memory.
        if (sRecord == record)
            sRecord = nullptr;
    }

private:
    static void pass(int level, const String& text)
    {
        // Without a previous sink the text goes to stderr, except developer lines, which are
        // discarded.
        if (sPrevious)
            sPrevious(level, text);
        else if (level != kPrintDeveloper)
            std::fputs(text.c_str(), stderr);
    }
    static void filter(int level, const String& text)
    {
        // The drop log reports through this same sink. Without the isWriting test its own line
        // would come back here as a new refusal.
        if (!sStrangers || NetDropLog::isWriting() || std::this_thread::get_id() != sThread) {
            pass(level, text);
            return;
        }
        // Asked at each line: the message that completes a join speaks for a client from then on.
        if (sRecord && sRecord->completed)
            const_cast<ClientData*>(sRecord)->connection.getDropLog().noteRefusal(NetRefusal::Line, text, level);
        else
            sStrangers->countRefusal(NetRefusal::Line);
    }

    static inline const ClientData* sRecord = nullptr;
    static inline NetDropLog* sStrangers = nullptr;
    static inline ReportSink sPrevious = nullptr;
    static inline std::thread::id sThread;
    bool installed_ = false;
};

uint64_t addressKey(const NetAddress& a, bool host)
{
    // The address takes the bits from 16 up and the port the low 16, so two clients behind one
    // router have different keys. With host set the port bits are 0 and both share one key, which
    // lets checkGuess count wrong proofs for the whole address.
    return (static_cast<uint64_t>(a.address) << 16) | (host ? 0u : a.port);
}

String addressText(const NetAddress& a)
{
    return String::format("%s:%d", NetworkSystem::getAddressText(a).c_str(), NetworkSystem::getPort(a));
}

// Histories kept at most; past this the ones whose windows are over go first.
constexpr size_t kMaxHistories = 8192;
// The window of an address's uncompleted joins.
constexpr double kJoinHistorySeconds = 60.0;

} // namespace

// ---------------------------------------------------------------- ClientData

ClientData::ClientData() : connection(this)
{
    // -1 marks a slot with no deletion waiting; 0 cannot, since it counts as a valid message
    // number in the tests for stamp >= 0.
    for (int& stamp : deletionStamps_)
        stamp = -1;
}

ClientData::~ClientData() = default;

bool ClientData::isAlive(float seconds)
{
    // The host's own client does not run down its timeOut, so a long stall of the process does not
    // remove it.
    if (NetworkSystem::isLocal(address))
        return true;
    // admitMessage sets timeOut back to kTimeOutSeconds whenever it takes a message meant for the
    // record; this runs it down between them.
    timeOut -= seconds;
    return timeOut >= 0.0f;
}

PackedDataObject* ClientData::getPrototype(int type) { return gGame ? gGame->getBaseline(type) : nullptr; }

// Runs a line for commandPlayer_, which readUpdate sets to the sender's player and readIdle to
// null.
void ClientData::runPeerCommand(const String& line)
{
    if (!gCommandSystem)
        return;
    // The host's own client speaks for the host; a remote one runs only what clients may call.
    CommandSource source = NetworkSystem::isLocal(address) ? CommandSource::Program : CommandSource::RemoteClient;
    switch (gCommandSystem->executeServerChecked(line, this, commandPlayer_, true, source)) {
    case CommandOutcome::Unknown:
        connection.getDropLog().noteCommand(PeerCommand::Unknown,
                                            String::format("Unknown server command - %s\n", line.c_str()));
        break;
    case CommandOutcome::Refused:
        connection.getDropLog().noteCommand(
            PeerCommand::Refused, String::format("Refused a command of client %s - %s\n", name.c_str(), line.c_str()));
        break;
    case CommandOutcome::Handled: break;
    }
}

void ClientData::onAcknowledged(int ack)
{
    // Spares the walk over the entity slots on the usual acknowledgement, when no deletion waits.
    if (deletionCount_ == 0)
        return;
    // A message acknowledged at or after the stamp carried the deletion, so it need not be
    // repeated. With stamps 40 and 45, an acknowledgement of 42 clears the first and leaves the
    // second to go out again.
    for (int& stamp : deletionStamps_)
        if (stamp >= 0 && stamp <= ack) {
            stamp = -1;
            --deletionCount_;
        }
}

void ClientData::queueDeletion(int entity)
{
    if (entity < 0 || entity >= kEntitySlots)
        return;
    // Only a slot that was free raises the count. deletionCount_ must equal the number of stamps
    // that are not negative, or getDeletions and onAcknowledged would return early with work left.
    if (deletionStamps_[entity] < 0)
        ++deletionCount_;
    // Queueing again moves the stamp forward. An entity queued at 40 and again at 45 stays listed
    // when 42 is acknowledged, because that message knew nothing of the second deletion.
    deletionStamps_[entity] = connection.getOutgoing();
}

bool ClientData::isDeletionQueued(int entity) const
{
    return entity >= 0 && entity < kEntitySlots && deletionStamps_[entity] >= 0;
}

void ClientData::getDeletions(Array<SavedEntityToDelete>& out) const
{
    out.clear();
    if (deletionCount_ == 0)
        return;
    // The walk yields entity order; the stable sort then puts the oldest stamps first and keeps
    // entity order among equal ones, so the same state gives the same list.
    for (int i = 0; i < kEntitySlots; ++i)
        if (deletionStamps_[i] >= 0)
            out.push_back(SavedEntityToDelete{i, deletionStamps_[i]});
    std::stable_sort(out.begin(), out.end(),
                     [](const SavedEntityToDelete& a, const SavedEntityToDelete& b) { return a.stamp < b.stamp; });
}

void ClientData::clearDeletions()
{
    for (int& stamp : deletionStamps_)
        stamp = -1;
    deletionCount_ = 0;
}

void ClientData::addSound(const ServerSound& sound)
{
    // The list is emptied by writeSounds. When messages are far apart it is held at kMaxSounds by
    // dropping the oldest sound, not the new one.
    if (sounds.count() >= kMaxSounds)
        sounds.erase(sounds.begin());
    sounds.push_back(sound);
}

// ---------------------------------------------------------------- life

void ServerSystem::create()
{
    if (gServerSystem)
        return;
    gServerSystem = new ServerSystem();
    ServerLink::set(gServerSystem);
}

void ServerSystem::destroy()
{
    if (!gServerSystem)
        return;
    // stop sends the disconnects, so it has to come before the socket is closed and the records
    // are deleted with the object.
    gServerSystem->stop();
    if (gNetworkSystem)
        gNetworkSystem->closeSocket(gServerSystem->socket_, false);
    delete gServerSystem;
    gServerSystem = nullptr;
}

ServerSystem::ServerSystem()
{
    // One secret serves the object's whole life: getChallenge and checkPassword have to derive the
    // same bytes from it, since no challenge is stored.
    if (!JoinChallenge::fillRandom(secret_, sizeof secret_))
        reportError("No random source for the join challenges\n");
}

ServerSystem::~ServerSystem()
{
    deleteAllClients();
    ServerLink::clear(this);
}

void ServerSystem::init()
{
    paused_.registerVar("paused", "0");
    pausedAuto_.registerVar("pausedAuto", "0");
    maxDataRate_.registerVar("n_serverMaxDataRate", "10000");
    serverName_.registerVar("ServerName", "");
    serverPassword_.registerVar("ServerPassword", "", true);
    maxPlayers_.registerVar("ServerMaxPlayers", "4");
    joinTimeout_.registerVar("n_serverJoinTimeout", "10");
    pendingJoinsPerAddress_.registerVar("n_serverPendingJoinsPerAddress", "3");
    passwordWindow_.registerVar("n_serverPasswordWindow", "30");
    passwordGuesses_.registerVar("n_serverPasswordGuesses", "5");
    if (!gCommandSystem)
        return;
    // Rebuilding the world and kicking are the host's; any player sets its own data rate.
    gCommandSystem->registerServerCommand("newWorld", &newWorldHandler, "issi",
                                          "startingLevel difficultyLevel worldDifficultyLevel numAiCovenants",
                                          "Starts a new world", true, true, kCommandHostOnly);
    gCommandSystem->registerServerCommand("dataRate", &dataRateHandler, "i", "dataRate", "Sets a clients data rate",
                                          false, false, kCommandClientCallable);
    gCommandSystem->registerServerCommand("kick", &kickHandler, "s", "clientName",
                                          "Kick's the specified client off the server", false, false, kCommandHostOnly);
}

// ---------------------------------------------------------------- server commands

void ServerSystem::kickHandler(const Array<String>& args, ClientData* client, Player*)
{
    if (gServerSystem && !args.empty())
        gServerSystem->kickCommand(client, args[0]);
}

void ServerSystem::dataRateHandler(const Array<String>& args, ClientData* client, Player*)
{
    if (gServerSystem && !args.empty())
        gServerSystem->dataRateCommand(client, args[0].toInt());
}

void ServerSystem::newWorldHandler(const Array<String>& args, ClientData*, Player*)
{
    if (gServerSystem)
        gServerSystem->newWorldCommand(args);
}

void ServerSystem::kickCommand(ClientData* sender, const String& name)
{
    // Checked here as well as by the host-only registration: a sender that is missing or remote
    // kicks nobody.
    if (!sender || !NetworkSystem::isLocal(sender->address))
        return;
    ClientData* target = findClientByName(name);
    // The host's own client cannot be kicked, and an unknown name is ignored.
    if (!target || NetworkSystem::isLocal(target->address))
        return;
    // Sent before the removal, which deletes the address and client id the message needs.
    sendControl(target, NetMessageType::Disconnect);
    removeClient(target);
}

void ServerSystem::dataRateCommand(ClientData* sender, int rate)
{
    // The bounds apply where the rate paces the messages.
    if (sender)
        sender->dataRate = rate;
}

void ServerSystem::newWorldCommand(const Array<String>& args)
{
    // The four arguments are read by position below, so a shorter list is ignored as a whole.
    if (args.count() < 4)
        return;
    newWorld(args[0].toInt(), covenantDifficultyLevelFromName(args[1]), worldDifficultyLevelFromName(args[2]),
             args[3].toInt());
}

// ---------------------------------------------------------------- setup and games

void ServerSystem::setupSocket(bool networked)
{
    // A change between local and networked play stops the running server first. stop clears
    // socketOpen_, so the code below then sets the socket up in the new mode; asking for the mode
    // already in use changes nothing.
    if (socketOpen_ && networked_ != networked)
        stop();
    if (socketOpen_ || !gNetworkSystem)
        return;
    NetworkSystem& net = *gNetworkSystem;
    networked_ = networked;
    // The mode is set before init and before the port is mapped and the socket opened.
    net.setLocalMode(!networked);
    net.init();
    net.makeSocketAddress(socket_.address, net.mapPort(kDefaultServerPort), false, true);
    if (!net.openSocket(socket_, true))
        reportError("Couldn't setup socket\n");
    net.drain(socket_);
    socketOpen_ = true;
}

bool ServerSystem::startGame(bool load, int startingLevel, int covenantDifficulty, int worldDifficulty,
                             int numAiCovenants, const String& worldEntryName, const String& saveName)
{
    // A game started without a prepared socket is a local one. For a networked game
    // setupSocket(true) has to be called before startGame.
    if (!socketOpen_)
        setupSocket(false);
    if (!gGame || !gGame->startGame(load, startingLevel, covenantDifficulty, worldDifficulty, numAiCovenants,
                                    worldEntryName, saveName))
        return false;
    // Set only once the game has started: beginFrame, runFrame and acceptsMessage take this flag
    // to mean that there is a game to step and enter.
    gameRunning_ = true;
    return true;
}

bool ServerSystem::saveWorld(const String& name) { return gGame && gGame->saveWorld(name); }

bool ServerSystem::newWorld(int startingLevel, int covenantDifficulty, int worldDifficulty, int numAiCovenants)
{
    // The game keeps only its first player into the new world and destroys the
    // others: their clients leave the game first, as at its end, and may enter the new one.
    if (gGame) {
        // Pointers are compared, so the record that holds the kept player is left alone and its
        // player goes on into the new world.
        Player* kept = gGame->getPlayer(0);
        for (ClientData* record : clients_)
            if (record && record->player && record->player != kept) {
                sendControl(record, NetMessageType::LeaveGame);
                removePlayer(record);
            }
    }
    if (!gGame || !gGame->restartAdventure(startingLevel, covenantDifficulty, worldDifficulty, numAiCovenants))
        return false;
    // Sent after the restart, so that the message carries the sizes and seeds of the new world and
    // not those of the old one.
    sendNewWorld();
    // The step count alone does not show that the world was replaced. Raising the epoch makes
    // getCurrentObject write anew instead of reusing an object of the old world.
    ++objectEpoch_;
    gameRunning_ = true;
    return true;
}

void ServerSystem::sendNewWorld()
{
    // Pending records are told as well as players. Without a world the message holds -1 for the
    // size and 0 for both seeds.
    for (ClientData* record : clients_) {
        if (!record)
            continue;
        PackedData message;
        message.packed = true;
        message.writeUInt(static_cast<uint32_t>(NetMessageType::NewWorld), 8);
        message.writeInt(gWorld ? gWorld->getSizeEntryIndex() : -1, 32);
        message.writeUInt(gWorld ? gWorld->getSeed() : 0, 32);
        message.writeUInt(gWorld ? gWorld->getSecretSeed() : 0, 32);
        sendToClient(record, message);
    }
}

void ServerSystem::endGame()
{
    gameRunning_ = false;
    simulatedMs_ = 0;
    gameSeconds_ = 0.0f;
    pendingMs_ = 0;
    accumulatorMs_ = 0;
    stepCount_ = 0;
    // The step length goes back to its default together with the counters, so that the next game
    // starts from time 0 with the normal step.
    stepMs_ = kStepMs;
    // The next game's entities may stand where this one's stood: none of their objects serve.
    ++objectEpoch_;
    // In a networked server the records survive the game: their clients go back to the joined
    // state and may enter the next game without joining again. A local server drops its records.
    if (networked_) {
        for (ClientData* record : clients_)
            if (record) {
                sendControl(record, NetMessageType::LeaveGame);
                removePlayer(record);
            }
    } else {
        deleteAllClients();
    }
    // Cleared last, because removePlayer hands players and covenants to the game for removal and
    // needs them intact.
    if (gGame)
        gGame->clear();
}

void ServerSystem::stop()
{
    if (!socketOpen_)
        return;
    // The disconnects go first, while the records still hold the addresses and client ids.
    for (ClientData* record : clients_)
        if (record)
            sendControl(record, NetMessageType::Disconnect);
    if (gMasterServerClient)
        gMasterServerClient->stopAnnouncing();
    if (gameRunning_) {
        if (gGame)
            gGame->clear();
        gameRunning_ = false;
    }
    // The records are deleted without removePlayer. Where a game was running it has just been
    // cleared, so there are no players left to take out one by one.
    deleteAllClients();
    socketOpen_ = false;
    networked_ = false;
}

// ---------------------------------------------------------------- the frame

void ServerSystem::beginFrame(uint32_t elapsedMs, bool clientPaused)
{
    // Without a game the socket is still served, so that joins, LAN queries and messages of the
    // master server get through. No time is accumulated meanwhile.
    if (!gameRunning_) {
        if (socketOpen_)
            receiveMessages();
        return;
    }
    ProfileScope profile(kProfileServerStart);
    // A lost game stops its steps.
    if (!isPaused() && !clientPaused && !(gGame && gGame->isPaused()))
        accumulatorMs_ += elapsedMs;
    pendingMs_ = 0;
    // Whole steps move from the accumulator to pendingMs_ and the rest waits for the next frame.
    // With a step of 50 ms, 120 ms gives 100 pending and leaves 20. The test is strict: exactly
    // 100 ms gives 50 pending and leaves 50.
    while (accumulatorMs_ > stepMs_) {
        pendingMs_ += stepMs_;
        accumulatorMs_ -= stepMs_;
    }
    // Time above the cap is dropped, not caught up later, so one long frame cannot cause a long
    // run of steps.
    pendingMs_ = std::min(pendingMs_, kMaxPendingMs);
    // Input is read after the pause test and before the steps of runFrame, so the steps of this
    // frame already see it.
    receiveMessages();
    if (gGame)
        gGame->beginFrame();
}

bool ServerSystem::isPaused() const
{
    // A networked game cannot be paused through these variables, since that would stop it for the
    // other players too.
    if (!gameRunning_ || networked_)
        return false;
    return (paused_.isValid() && paused_.getInt() != 0) || (pausedAuto_.isValid() && pausedAuto_.getInt() != 0);
}

void ServerSystem::runFrame(float elapsedSeconds)
{
    ProfileScope profile(kProfileServerRun);
    // Runs with or without a game. Join windows, password windows, reply spacing and the log
    // limits are measured on this clock, so they stand still when runFrame is not called.
    clock_ += elapsedSeconds;
    // Records that timed out or overflowed go before the steps and the snapshots, so no work is
    // spent on them.
    updateClients(elapsedSeconds);
    if (gameRunning_) {
        while (pendingMs_ != 0) {
            // The cap in beginFrame need not be a multiple of the step. Taking the smaller of the
            // two lets the count land exactly on 0; a plain subtraction could pass it and the loop
            // would not end.
            pendingMs_ -= std::min(pendingMs_, stepMs_);
            simulatedMs_ += stepMs_;
            // Derived from the whole milliseconds each time instead of summing fractions, so no
            // rounding error builds up over a long game.
            gameSeconds_ = static_cast<float>(simulatedMs_) / 1000.0f;
            ProfileScope game(kProfileGame);
            if (gGame)
                gGame->update(static_cast<float>(stepMs_) / 1000.0f);
            ++stepCount_;
        }
    }
    // Called without a running game as well: clients without a player then get idle messages,
    // which carry the commands and the server information.
    sendSnapshots(elapsedSeconds);
}

void ServerSystem::endFrame()
{
    if (!gameRunning_)
        return;
    ProfileScope profile(kProfileServerEnd);
    if (gGame)
        gGame->endFrame();
}

// ---------------------------------------------------------------- receiving

void ServerSystem::receiveMessages()
{
    if (gNetworkSystem)
        gNetworkSystem->receiveEach(socket_, kMaxMessagesPerFrame, [this](const NetAddress& from, PackedData& message) {
            handleMessage(from, message);
        });
}

void ServerSystem::handleMessage(const NetAddress& from, PackedData& message)
{
    // The record is looked up once per datagram, by sender address. From here on a message without
    // a record can do little more than ask for a join.
    ClientData* record = findClientByAddress(from);
    const bool remote = !NetworkSystem::isLocal(from);
    // A pending record's lines are a stranger's.
    PeerLines lines(record, remote ? &turnedAway_ : nullptr);
    if (record) {
        // The receiver binds this record to the connection's callbacks for one datagram and lives
        // on the stack, so a connection must not keep it.
        RecordReceiver receiver(*this, record);
        record->connection.receive(from, message, record->clientId, receiver);
        return;
    }
    // An address without a record has no connection: nothing of it is scrambled, in pieces or sequenced.
    int type = Connection::readType(message);
    if (admitMessage(nullptr, type, from) && type != static_cast<int>(NetMessageType::Fragment) &&
        !isSequencedMessage(static_cast<NetMessageType>(type)))
        handleUnsequenced(nullptr, static_cast<NetMessageType>(type), from, message);
    else
        turnedAway_.countRefusal(NetRefusal::Stranger);
}

bool ServerSystem::admitMessage(ClientData* record, int type, const NetAddress& from)
{
    // The table is asked before the timer is touched, so a message that does not fit the record's
    // state does not prolong its life.
    if (!acceptsMessage(type, from))
        return false;
    // Only what the table takes keeps a client alive: garbage from its address does not.
    bool forRecords = type != static_cast<int>(NetMessageType::LanQuery) &&
                      type != static_cast<int>(NetMessageType::MasterIntroduction) &&
                      type != static_cast<int>(NetMessageType::MasterRelogin);
    // A LAN query or a master-server message that happens to come from a client's address is
    // handled but leaves timeOut running.
    if (record && forRecords)
        record->timeOut = ClientData::kTimeOutSeconds;
    // The table lets a local sender's every kind through; the server reads the client's two.
    auto kind = static_cast<NetMessageType>(type);
    return !isSequencedMessage(kind) || kind == NetMessageType::ClientUpdate || kind == NetMessageType::ClientIdle;
}

void ServerSystem::handleUnsequenced(ClientData* record, NetMessageType type, const NetAddress& from,
                                     PackedData& message)
{
    // Disconnect and LeaveGame act only when they name the client id of the record they came for.
    // A message left over from an earlier connection of the same address carries another id and is
    // ignored, as is a cut one.
    auto readId = [&]() {
        uint32_t id = message.readUInt(32);
        return !message.isBad() && record && id == record->clientId;
    };
    switch (type) {
    case NetMessageType::LanQuery: handleDiscovery(message, from); break;
    case NetMessageType::JoinRequest: handleJoin(message, from); break;
    case NetMessageType::EnterRequest: handleEnter(record); break;
    case NetMessageType::CharacterData: handleCharacter(record, message); break;
    case NetMessageType::Disconnect:
        if (readId())
            handleDisconnect(record);
        break;
    case NetMessageType::LeaveGame:
        if (readId())
            handleLeave(record);
        break;
    case NetMessageType::MasterIntroduction:
        if (gMasterServerClient)
            gMasterServerClient->handleIntroduction(from, message);
        break;
    case NetMessageType::MasterRelogin:
        if (gMasterServerClient)
            gMasterServerClient->handleRelogin(from, message);
        break;
    // A keep-alive ends here with nothing to do: its whole effect was the new timeOut in
    // admitMessage.
    default: break;
    }
}

// Decides by sender, type and state whether a message may be looked at. Local senders pass with
// everything; remote ones without a record may send the four kinds named first and a join request.
// Handlers still check their record, because a local sender skips the table.
bool ServerSystem::acceptsMessage(int type, const NetAddress& from) const
{
    auto is = [type](NetMessageType t) { return type == static_cast<int>(t); };
    if (NetworkSystem::isLocal(from) || is(NetMessageType::LanQuery) || is(NetMessageType::Fragment) ||
        is(NetMessageType::MasterIntroduction) || is(NetMessageType::MasterRelogin))
        return true;
    const ClientData* record = findClientByAddress(from);
    if (!record)
        return is(NetMessageType::JoinRequest);
    if (is(NetMessageType::Disconnect) || is(NetMessageType::KeepAlive) || is(NetMessageType::ClientIdle))
        return true;
    // Relies on the order of the state values: those above kStateJoined have asked for the level,
    // so there is something to leave.
    if (is(NetMessageType::LeaveGame))
        return record->state > ClientData::kStateJoined;
    switch (record->state) {
    case ClientData::kStateJoined:
        // A join request is taken again in this state because the reply may have been lost;
        // handleJoin then answers it as a repeat.
        return is(NetMessageType::JoinRequest) || (gameRunning_ && is(NetMessageType::EnterRequest));
    case ClientData::kStateLevelDataSent:
        // The enter request may come again if the level data was lost; handleEnter simply starts
        // over.
        return gameRunning_ && (is(NetMessageType::EnterRequest) || is(NetMessageType::CharacterData));
    case ClientData::kStateInGame:
        // Character data while in the game is a client asking to start again: handleCharacter
        // moves its player to the start and sends StartGame once more. ClientIdle was let through
        // above.
        return gameRunning_ && (is(NetMessageType::ClientUpdate) || is(NetMessageType::CharacterData));
    default: return false;
    }
}

void ServerSystem::handleDiscovery(PackedData& message, const NetAddress& from)
{
    const int queryBytes = message.getSize();
    int query = message.readInt(32);
    // A query is one 32-bit integer and nothing after it. Anything shorter or longer is counted as
    // damaged and gets no answer.
    if (message.isBad() || !message.isReadWhole()) {
        turnedAway_.count(NetDrop::Body);
        return;
    }
    if (query != 0 || !gNetworkSystem)
        return;
    // Anyone may ask, so answers are few and never much larger than the question.
    const bool local = NetworkSystem::isLocal(from);
    int held = 0;
    if (!local && !lanAnswers_.allow(held, now(), std::chrono::milliseconds(1000 / kMaxLanAnswersPerSecond))) {
        turnedAway_.countRefusal(NetRefusal::OverLimit);
        return;
    }
    // Builds a whole answer for a given name, so that its size can be measured with the real name
    // and with an empty one before anything is sent.
    auto answerWith = [&](const String& name) {
        PackedData answer;
        answer.packed = true;
        answer.writeUInt(static_cast<uint32_t>(NetMessageType::LanServerInfo), 8);
        answer.writeString(name);
        answer.writeInt(countSlotsTaken(), 32);
        answer.writeInt(getMaxPlayers(), 32);
        answer.writeBool(hasPassword());
        answer.writeInt(MasterServerClient::getHostedAdventure(), 32);
        return answer;
    };
    String name = getServerName();
    PackedData answer = answerWith(name);
    // The limit grows with the size of the question as it came in, so a small query cannot draw a
    // large answer.
    const int allowed = kMaxLanAnswerFactor * queryBytes;
    if (!local && answer.getSize() > allowed) {
        // The bytes left for the name are the limit less an answer with an empty name. With 60
        // bytes allowed and 22 without a name, the first 38 bytes of the name are kept; if even
        // the empty one is too large, no answer goes.
        const int room = allowed - answerWith(String()).getSize();
        if (room < 0) {
            turnedAway_.countRefusal(NetRefusal::OverLimit);
            return;
        }
        name = name.substr(0, static_cast<size_t>(room));
        answer = answerWith(name);
    }
    gNetworkSystem->send(socket_, from, answer);
}

// ---------------------------------------------------------------- joining

void ServerSystem::handleJoin(PackedData& message, const NetAddress& from)
{
    const int requestBytes = message.getSize();
    // The protocol number comes first and is judged alone: for another protocol the rest is not
    // read, as its layout may differ.
    int protocol = message.readInt(32);
    if (message.isBad()) {
        turnedAway_.count(NetDrop::Body);
        return;
    }
    ClientData* record = nullptr;
    int result = kJoinAccepted;
    bool repeated = false;
    const bool remote = !NetworkSystem::isLocal(from);
    if (protocol != kProtocol) {
        result = kJoinOtherProtocol;
    } else if ((record = findClientByAddress(from)) != nullptr) {
        // The sender already has a record, so this is a repeated request. Name, data rate and
        // password are not read again; the record keeps what it had and the client gets its reply
        // once more.
        repeated = true;
    } else {
        String name = cleanJoinName(message.readString());
        int dataRate = message.readInt(32);
        String password = message.readString();
        if (message.isBad()) {
            turnedAway_.count(NetDrop::Body);
            return;
        }
        // Kept per address and port here. updateClients raises expiredJoins when a join runs out,
        // so with the default of 3 a fourth attempt within the minute is answered as full.
        const AddressHistory& history = historyOf(from, false);
        if (remote && history.expiredJoins >= getPendingJoinsPerAddress() &&
            clock_ - history.joinsFrom < kJoinHistorySeconds) {
            // It keeps starting joins it never completes.
            result = kJoinFull;
            turnedAway_.noteRefusal(
                NetRefusal::JoinRefused,
                String::format("Refused a join from %s: %d of its joins were not completed within a minute\n",
                               addressText(from).c_str(), history.expiredJoins),
                kPrintPlain, std::chrono::seconds(1), now());
        } else if (remote && hasPassword() && !JoinChallenge::isProofText(password)) {
            // Asked before anything else, so the proof's answer can still say full or wrong.
            result = kJoinChallenge;
        } else {
            // Only completed and local records take slots, so pending joins do not make the server
            // look full. A join that completes too late is turned away by completeJoin and
            // updateClients.
            if (countSlotsTaken() >= getMaxPlayers()) {
                result = kJoinFull;
                if (gMasterServerClient)
                    gMasterServerClient->serverFull();
            }
            // Judged even when the server is full, and the later result wins: a wrong proof on a
            // full server is answered as wrong, a right one as full. It also means that every
            // proof that gets this far counts as a guess.
            if (remote && !checkGuess(password, from))
                result = kJoinWrongPassword;
        }
        if (result == kJoinAccepted) {
            // Remote joins that wait for completion are bounded by kMaxPendingJoins. At the limit
            // the one with the greatest age is removed, so new joins still find room.
            if (remote && countPending() >= kMaxPendingJoins) {
                // The oldest join still waiting makes room: a client that reads its reply completes at once.
                ClientData* oldest = nullptr;
                for (ClientData* r : clients_)
                    if (r && !r->completed && !NetworkSystem::isLocal(r->address) && (!oldest || r->age > oldest->age))
                        oldest = r;
                if (oldest) {
                    turnedAway_.noteRefusal(NetRefusal::JoinExpired,
                                            String::format("Freed the join of %s: %d joins were waiting\n",
                                                           addressText(oldest->address).c_str(), kMaxPendingJoins),
                                            kPrintPlain, std::chrono::seconds(1), now());
                    removeClient(oldest);
                }
            }
            record = addClient(from, makeUniqueName(name), dataRate);
        }
    }
    // False means that a reply was held back because a repeat came too soon or would be too large;
    // that is counted but is no error for the client, which asks again.
    if (!replyToJoin(record, result, from, requestBytes, repeated))
        turnedAway_.countRefusal(NetRefusal::OverLimit);
}

bool ServerSystem::replyToJoin(ClientData* record, int result, const NetAddress& from, int requestBytes, bool repeated)
{
    const bool local = NetworkSystem::isLocal(from);
    // A repeat goes once a resend period: a client whose reply was lost asks again after one.
    if (repeated && !local && record && clock_ - record->lastJoinReply < kJoinResendSeconds)
        return false;
    PackedData reply;
    reply.packed = true;
    reply.writeUInt(static_cast<uint32_t>(NetMessageType::JoinReply), 8);
    reply.writeInt(result, 32);
    if (result == kJoinAccepted && record) {
        reply.writeUInt(record->clientId, 32);
        if (gGame)
            gGame->writeBaselines(reply);
        // Measured after the baselines are in, as they make up the part of the reply whose size
        // depends on the game.
        int bytes = reply.getSize();
        // The first reply goes whatever its size; repeats may not exceed a fixed multiple of the
        // request that drew them.
        if (repeated && !local && bytes > kMaxJoinAnswerFactor * requestBytes)
            return false;
        // Set when a reply really goes, so a repeat that was held back does not push the next
        // permitted one further away.
        record->lastJoinReply = clock_;
        sendToClient(record, reply);
        // The reply counts against the client's data rate like a snapshot, so the first message
        // after it waits until its bytes are paid for.
        scheduleNextSnapshot(record, bytes);
        return true;
    }
    if (result == kJoinChallenge) {
        uint8_t challenge[JoinChallenge::kChallengeBytes];
        // Without a challenge no reply goes. True is returned all the same, which keeps it out of
        // the count of replies over the limit.
        if (!getChallenge(from, challenge))
            return true;
        for (uint8_t b : challenge)
            reply.writeUInt(b, 8);
    }
    // Refusals and challenges go by plain send: there is no record, hence no client id to send
    // them with.
    if (gNetworkSystem)
        gNetworkSystem->send(socket_, from, reply);
    return true;
}

void ServerSystem::completeJoin(ClientData* record)
{
    // Called for each sequenced message that reads whole; after the first time it does nothing.
    if (!record || record->completed)
        return;
    // The slots are counted before this record takes one.
    const bool full = countSlotsTaken() >= getMaxPlayers();
    record->completed = true;
    // From now on its drops are its own lines.
    record->connection.getDropLog().setSilent(false);
    record->connection.getFragments().getDropLog().setSilent(false);
    // Only marked here, because readIdle and readUpdate go on using the record after this call.
    // updateClients sends the disconnect and removes it.
    if (full && !NetworkSystem::isLocal(record->address))
        record->overCapacity = true;
}

ServerSystem::AddressHistory& ServerSystem::historyOf(const NetAddress& from, bool host)
{
    // Only this table is swept: a reference into the other may be held.
    auto& table = host ? hosts_ : addresses_;
    // A sweep is tried first and the whole table is emptied only if that frees nothing, so its
    // size stays bounded. References into an unordered_map survive the insertion of other keys,
    // but not an erase or a clear of their own entry.
    if (table.size() >= kMaxHistories)
        forgetOldHistory(table);
    if (table.size() >= kMaxHistories)
        table.clear();
    // Creates the entry on first use, so the caller can count in it straight away.
    return table[addressKey(from, host)];
}

void ServerSystem::forgetOldHistory(std::unordered_map<uint64_t, AddressHistory>& table)
{
    // One entry holds both kinds of count, so it goes only when the longer of the two windows has
    // passed since both of its starting times.
    const double window = std::max(kJoinHistorySeconds, getPasswordWindow());
    for (auto it = table.begin(); it != table.end();)
        if (clock_ - it->second.joinsFrom >= window && clock_ - it->second.proofsFrom >= window)
            it = table.erase(it);
        else
            ++it;
}

ClientData* ServerSystem::addClient(const NetAddress& from, const String& name, int dataRate)
{
    auto* record = new ClientData;
    record->address = from;
    record->timeOut = ClientData::kTimeOutSeconds;
    record->keepAliveTimer = ClientData::kKeepAliveSeconds;
    record->state = ClientData::kStateJoined;
    record->name = name;
    record->dataRate = dataRate;
    record->clientId = newClientId();
    record->joinedAt = clock_;
    // The host's own client needs no proof that it reads its reply: it takes a slot and gets
    // snapshots from the start.
    record->completed = NetworkSystem::isLocal(from);
    record->connection.reset();
    record->connection.setPeer(from);
    // Until its client shows it read the reply, what it sends is a stranger's: summed up, not written.
    record->connection.getDropLog().setSilent(!record->completed);
    record->connection.getFragments().getDropLog().setSilent(!record->completed);
    // An emptied slot is used again before the array grows, so the array does not get longer with
    // every client that comes and goes.
    auto slot = std::find(clients_.begin(), clients_.end(), nullptr);
    if (slot != clients_.end())
        *slot = record;
    else
        clients_.push_back(record);
    return record;
}

int ServerSystem::getMaxPlayers()
{
    int value = maxPlayers_.isValid() ? maxPlayers_.getInt() : 1;
    // A setting below 1 is corrected in the variable itself, so the server information and later
    // readers see the value in force. Without a registered variable the limit is 1.
    if (value < 1) {
        if (maxPlayers_.isValid())
            maxPlayers_.setInt(1);
        value = 1;
    }
    return value;
}

bool ServerSystem::checkPassword(const String& given, const NetAddress& from) const
{
    if (!hasPassword())
        return true;
    const String password = serverPassword_.getString();
    // Time is cut into numbered windows and the challenge depends on the number. The current and
    // the previous one are tried, so a challenge handed out in window 11 still holds in window 12
    // and no longer in 13; a client is not refused because the window turned while it answered.
    int64_t window = JoinChallenge::windowOf(clock_);
    bool matches = false;
    for (int64_t w : {window, window - 1}) {
        uint8_t challenge[JoinChallenge::kChallengeBytes];
        if (JoinChallenge::makeChallenge(secret_, from, w, challenge) &&
            JoinChallenge::proofMatches(given, password, challenge))
            matches = true;
    }
    return matches;
}

bool ServerSystem::checkGuess(const String& given, const NetAddress& from)
{
    if (!hasPassword())
        return true;
    // Wrong proofs are counted in fixed windows, once for the exact address with its port and once
    // for the host as a whole. A right proof neither counts nor clears what was counted.
    const double window = getPasswordWindow();
    AddressHistory& address = historyOf(from, false);
    AddressHistory& host = historyOf(from, true);
    // A window starts with the first proof after the last one ran out, not at each wrong proof, so
    // continued guessing does not move its end.
    for (AddressHistory* h : {&address, &host})
        if (clock_ - h->proofsFrom >= window) {
            h->proofsFrom = clock_;
            h->wrongProofs = 0;
        }
    const int guesses = getPasswordGuesses();
    // With the default of 5, the sixth attempt from one address within the window is refused. The
    // host's limit is kHostGuessFactor times higher: a change of port gives a new address count
    // but not a new host count, while several players behind one router keep their own tries.
    const bool tried = address.wrongProofs >= guesses || host.wrongProofs >= guesses * kHostGuessFactor;
    if (!tried && checkPassword(given, from))
        return true;
    // Past its guesses a proof is not even read: the right one waits for the next window.
    if (!tried) {
        // Refusals past the limit are not added, so the number in the log line is that of the
        // proofs really compared.
        ++address.wrongProofs;
        ++host.wrongProofs;
    }
    turnedAway_.noteRefusal(NetRefusal::WrongPassword,
                            String::format("Wrong password from %s (%d in this window of %.0f s)\n",
                                           addressText(from).c_str(), address.wrongProofs, window),
                            kPrintWarning, std::chrono::milliseconds(static_cast<int64_t>(window * 1000.0)), now());
    return false;
}

NetDropLog::Clock::time_point ServerSystem::now() const
{
    // Puts the server's clock in the type the drop logs take, so that their limits follow clock_.
    // Such a time must not be compared with one read from the real steady clock, as the two have
    // different origins.
    return NetDropLog::Clock::time_point(
        std::chrono::duration_cast<NetDropLog::Clock::duration>(std::chrono::duration<double>(clock_)));
}

float ServerSystem::getJoinTimeout() const
{
    const float seconds = joinTimeout_.isValid() ? joinTimeout_.getFloat() : 10.0f;
    // A value that is not finite is caught first, because clamp hands NaN back unchanged.
    // Otherwise 0 becomes 1 second and a large value becomes kTimeOutSeconds.
    return std::isfinite(seconds) ? std::clamp(seconds, 1.0f, ClientData::kTimeOutSeconds) : 10.0f;
}

int ServerSystem::getPendingJoinsPerAddress() const
{
    // At least one, so a setting of 0 does not refuse addresses that have no expired join.
    return std::max(1, pendingJoinsPerAddress_.isValid() ? pendingJoinsPerAddress_.getInt() : 3);
}

double ServerSystem::getPasswordWindow() const
{
    const double seconds = passwordWindow_.isValid() ? passwordWindow_.getFloat() : 30.0;
    // Between one second and an hour. checkGuess divides nothing by it but turns it into
    // milliseconds, which needs a finite value.
    return std::isfinite(seconds) ? std::clamp(seconds, 1.0, 3600.0) : 30.0;
}

int ServerSystem::getPasswordGuesses() const
{
    // At least one guess, or a setting of 0 would refuse the right password too.
    return std::max(1, passwordGuesses_.isValid() ? passwordGuesses_.getInt() : 5);
}

bool ServerSystem::getChallenge(const NetAddress& from, uint8_t out[JoinChallenge::kChallengeBytes]) const
{
    // The challenge is computed from the secret, the address and the window and is not stored: an
    // address that asks and does not come back costs no memory, and checkPassword can compute the
    // same bytes again.
    return JoinChallenge::makeChallenge(secret_, from, JoinChallenge::windowOf(clock_), out);
}

String ServerSystem::makeUniqueName(const String& requested) const
{
    // Names are compared without regard to case, as in findClientByName, so that a name typed in
    // any case points to one client.
    auto taken = [this](const String& candidate) {
        for (const ClientData* record : clients_)
            if (record && record->name.compareNoCase(candidate) == 0)
                return true;
        return false;
    };
    if (!taken(requested))
        return requested;
    // A second "Ann" becomes "Ann2", a third "Ann3". If every suffix up to kMaxUniqueSuffix is
    // taken, the requested name is given out as it is, so code must not rely on names being
    // unique.
    for (int n = 2; n <= kMaxUniqueSuffix; ++n) {
        String candidate = requested + String::format("%d", n);
        if (!taken(candidate))
            return candidate;
    }
    return requested;
}

String ServerSystem::cleanJoinName(const String& requested)
{
    String name;
    for (char c : requested) {
        auto u = static_cast<unsigned char>(c);
        // Control characters are left out, so a name cannot break a log line in two; "A", a line
        // feed and "b" give "Ab". Bytes from 128 up are kept. The test uses the unsigned value, as
        // a plain char may be negative there.
        if (u < 32 || u == 127)
            continue;
        // The length counts the bytes kept, not those read, so control characters do not use up
        // the room. The result may be empty.
        if (name.length() >= kMaxNameBytes)
            break;
        name.push_back(c);
    }
    return name;
}

void ServerSystem::handleEnter(ClientData* record)
{
    if (!record)
        return;
    // The next deltas start from the prototypes, and the old world's deletions mean nothing.
    record->connection.resetStates();
    record->clearDeletions();
    // Opens the next stage in acceptsMessage: from here character data is taken, and a repeated
    // enter request as well.
    record->state = ClientData::kStateLevelDataSent;
    PackedData message;
    message.packed = true;
    message.writeUInt(static_cast<uint32_t>(NetMessageType::LevelData), 8);
    // Without a world the client gets size -1, seed 0 and an empty name.
    message.writeInt(gWorld ? gWorld->getSizeEntryIndex() : -1, 32);
    message.writeUInt(gWorld ? gWorld->getSeed() : 0, 32);
    message.writeString(gWorld ? gWorld->getName() : String());
    sendToClient(record, message);
}

void ServerSystem::handleCharacter(ClientData* record, PackedData& message)
{
    if (!record || !gGame)
        return;
    // Remembered before the state changes at the end. It separates a first entry, which makes a
    // player, from a restart of a client that already plays.
    bool wasInGame = record->state == ClientData::kStateInGame;
    if (!wasInGame) {
        // A section that does not read whole leaves no player, so no StartGame
        // goes and the record waits in its level-data state. The section is
        // the client's: one line names it, not each of its faults.
        message.setQuiet(true);
        Player* player = gGame->createJoiningPlayer(message);
        if (!player) {
            record->connection.getDropLog().noteRefusal(
                NetRefusal::Line, String::format("The character of %s was refused\n", record->name.c_str()));
            return;
        }
        // Set before playerJoined, so that commands and sounds the game sends while it greets the
        // player find this record.
        record->player = player;
        // Sounds left from an earlier game of this client would otherwise be played in the new
        // one.
        record->sounds.clear();
        gGame->playerJoined(player);
        // The game warped the player to the start before the record knew it,
        // so the client never heard of that warp: it goes again now.
        if (player->isWarpPending())
            player->teleportTo(player->getPosition());
    } else if (record->player && gGameDefinitions) {
        record->player->teleportTo(gGameDefinitions->getStartPosition());
    }
    // Queued before sendStartGame, which writes the waiting commands into its own message, so the
    // names of the handles travel with the start.
    if (!wasInGame)
        sendHandles(record);
    // The level is read after the possible teleport above, so it is where the player now stands.
    sendStartGame(record, record->player ? record->player->getPosition().level : gGame->getStartLevel());
    // Set last: from here the table in acceptsMessage takes the client's updates.
    record->state = ClientData::kStateInGame;
}

void ServerSystem::sendStartGame(ClientData* record, int startLevel)
{
    if (!record)
        return;
    PackedData message;
    record->startSequence = record->connection.getOutgoing();
    // StartGame goes through the connection as a sequenced message, unlike the level data, and so
    // can carry commands.
    record->connection.beginSend(message, NetMessageType::StartGame);
    message.writeInt(startLevel, 32);
    message.writeInt(gWorld ? gWorld->getSizeEntryIndex() : -1, 32);
    message.writeUInt(gWorld ? gWorld->getSeed() : 0, 32);
    message.writeString(gWorld ? gWorld->getName() : String());
    message.writeUInt(gWorld ? gWorld->getSecretSeed() : 0, 32);
    record->connection.writeCommands(message);
    record->connection.endSend();
    sendToClient(record, message);
}

bool ServerSystem::readIdle(ClientData* record, PackedData& message)
{
    // An idle message holds commands and nothing else, so whether it reads whole is known only
    // after they are read.
    record->connection.readCommands(message);
    // Its sequenced messages are keyed with the client id of the reply: one
    // that is taken shows the client read it (before its commands run).
    if (record->connection.readsWhole(message))
        completeJoin(record);
    // An idle message's commands run for no player.
    record->setCommandPlayer(nullptr);
    return true;
}

bool ServerSystem::readUpdate(ClientData* record, PackedData& message)
{
    Connection& connection = record->connection;
    // The player is fetched by number from the game, not taken from the record: if the game no
    // longer has a player under that number, the result is null and the input is dropped while the
    // commands are still read.
    Player* player =
        gGame && record->player ? dynamic_cast<Player*>(gGame->getEntity(record->player->getEntityNumber())) : nullptr;
    message.startObjectRead(connection.findBaseline(kNetworkObjectTypeUnused, -1),
                            usesTreeMask(kNetworkObjectTypeUnused));
    PlayerInput input;
    // The order and the widths of these reads are the message format: 32 bits for the action, 12
    // for its target. A change here has to be made on the client too, or the fields after it
    // shift.
    input.position = readPackedPosition(message);
    input.movePosition = readPackedPosition(message);
    input.facing = readPackedDirection(message);
    input.action = message.readInt(32);
    input.actionTarget = message.readInt(12);
    input.moving = message.readBool();
    message.clearObjectMode();
    // What was read becomes the base for the client's later deltas. It is stored whether or not
    // the input is applied, so both ends keep the same base when the game refuses an input.
    connection.storeBaseline(message.releaseObject(), kNetworkObjectTypeUnused, -1);
    connection.readCommands(message);
    if (connection.readsWhole(message))
        completeJoin(record);
    // The input goes in before the message's commands run, and only when the message reads whole.
    if (player && connection.readsWhole(message))
        applyInput(record, player, input);
    // An update's commands run for its player.
    record->setCommandPlayer(player);
    return true;
}

void ServerSystem::applyInput(ClientData* record, Player* player, const PlayerInput& input)
{
    auto finite = [](const Position& p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    // The values come from the client and are tested before the game sees them: positions must be
    // finite, the facing one of eight directions from 0 to 7, and the target -1 or the number of
    // an entity slot. A facing of 8 makes the whole input void.
    bool holds = finite(input.position) && finite(input.movePosition) && input.facing >= 0 && input.facing <= 7 &&
                 input.actionTarget >= -1 && input.actionTarget < ClientData::kEntitySlots;
    // The game refuses the levels its world does not hold.
    if (!holds || !gGame || !gGame->applyPlayerInput(*player, input))
        ++record->refusedInputs;
}

void ServerSystem::handleLeave(ClientData* record) { removePlayer(record); }

void ServerSystem::handleDisconnect(ClientData* record) { removeClient(record); }

// Takes the client's player out of the game and puts the record back to the joined state; the
// connection stays, so the client can send an enter request again. The record may have no player.
void ServerSystem::removePlayer(ClientData* record)
{
    if (!record)
        return;
    if (record->player) {
        Player* player = record->player;
        // Announced first, while the player is still linked to its record and covenant.
        if (gGame && Game::isPlayer(player))
            gGame->announcePlayerLeft(player);
        // Cleared before the entity is given up, so that nothing called below can reach it through
        // the record.
        record->player = nullptr;
        // Player and covenant let go of each other before either goes: the
        // player's deletion waits for the next step, the covenant's does not.
        PlayerCovenant* covenant = player->getPlayerCovenant();
        player->leaveCovenant();
        if (gGame) {
            gGame->removePlayerCovenant(covenant, true);
            gGame->deleteEntity(player, false);
        }
    }
    record->state = ClientData::kStateJoined;
}

void ServerSystem::removeClient(ClientData* record)
{
    // The player leaves through the game before its record goes; after deleteClient the pointer to
    // it would be lost. A null record passes through both calls.
    removePlayer(record);
    deleteClient(record);
}

void ServerSystem::deleteClient(ClientData* record)
{
    if (!record)
        return;
    // A pending record's drops were not written under its own name. They are added to the summary
    // of strangers before its logs are deleted.
    if (!record->completed) {
        turnedAway_.absorb(record->connection.getDropLog());
        turnedAway_.absorb(record->connection.getFragments().getDropLog());
    }
    PeerLines::forget(record);
    // The slot is emptied and not erased, because callers such as updateClients and sendSnapshots
    // delete records while they walk the array. Loops over clients_ therefore have to skip null.
    for (ClientData*& slot : clients_)
        if (slot == record)
            slot = nullptr;
    delete record;
}

void ServerSystem::deleteAllClients()
{
    // Ends with an empty array, so it must not be called from within a loop over clients_. The
    // players are left to the game: endGame and stop clear it themselves.
    for (ClientData*& record : clients_) {
        PeerLines::forget(record);
        delete record;
        record = nullptr;
    }
    clients_.clear();
}

// ---------------------------------------------------------------- sending

bool ServerSystem::sendToClient(ClientData* record, PackedData& message)
{
    if (!record || !gNetworkSystem)
        return false;
    // Whatever is sent shows the client that the server lives, so it also puts off the next
    // keep-alive.
    record->keepAliveTimer = ClientData::kKeepAliveSeconds;
    record->bytesSent += message.getSize();
    // The client id goes with the message: it keys the scrambling, so the client must already know
    // it, or learn it from this very message as with the join reply.
    return gNetworkSystem->sendMessage(socket_, record->address, message, record->clientId);
}

void ServerSystem::sendControl(ClientData* record, NetMessageType type)
{
    if (!record)
        return;
    PackedData message;
    message.packed = true;
    message.writeUInt(static_cast<uint32_t>(type), 8);
    // The id lets the receiver tell a message of this connection from one of an earlier
    // connection.
    message.writeUInt(record->clientId, 32);
    sendToClient(record, message);
}

void ServerSystem::sendIntroduction(const NetAddress& to)
{
    if (!gNetworkSystem)
        return;
    PackedData message;
    message.packed = true;
    message.writeUInt(static_cast<uint32_t>(NetMessageType::Introduction), 8);
    // Sent without a client id, since the address usually has no record yet.
    gNetworkSystem->send(socket_, to, message);
}

void ServerSystem::updateClients(float elapsedSeconds)
{
    // Runs before the removals below, so a record about to time out may still get one keep-alive.
    sendKeepAlives(elapsedSeconds);
    const float joinTimeout = getJoinTimeout();
    for (ClientData* record : clients_) {
        if (!record)
            continue;
        record->age += elapsedSeconds;
        // Set by completeJoin when the last slot was gone. The client knows its id by now, so it
        // can be told with a normal disconnect.
        if (record->overCapacity) {
            turnedAway_.noteRefusal(NetRefusal::JoinRefused,
                                    String::format("Refused %s (%s): every slot was taken when its join completed\n",
                                                   record->name.c_str(), addressText(record->address).c_str()),
                                    kPrintPlain, std::chrono::seconds(1), now());
            sendControl(record, NetMessageType::Disconnect);
            removeClient(record);
            continue;
        }
        if (!record->completed && record->age >= joinTimeout) {
            // A join that holds a record without ever reading its reply.
            AddressHistory& history = historyOf(record->address, false);
            // A new window starts with the first join that runs out after the old window ended;
            // handleJoin measures its refusal from the same starting time.
            if (clock_ - history.joinsFrom >= kJoinHistorySeconds) {
                history.joinsFrom = clock_;
                history.expiredJoins = 0;
            }
            ++history.expiredJoins;
            turnedAway_.noteRefusal(NetRefusal::JoinExpired,
                                    String::format("Freed the join of %s (%s): not completed within %.0f s\n",
                                                   record->name.c_str(), addressText(record->address).c_str(),
                                                   joinTimeout),
                                    kPrintPlain, std::chrono::seconds(1), now());
            removeClient(record);
            continue;
        }
        // A queue the client never acknowledges ends its connection as silence does.
        bool overflowed = !record->connection.update(elapsedSeconds);
        // isAlive stands first because it also runs the timer down. The host's own client does not
        // time out but is removed like others when its queue overflows.
        if (!record->isAlive(elapsedSeconds) || overflowed)
            removeClient(record);
    }
    // Entries whose windows are over are cleared out once a minute, even when the tables are far
    // from full.
    if (clock_ - historySweptAt_ >= kJoinHistorySeconds) {
        forgetOldHistory(addresses_);
        forgetOldHistory(hosts_);
        historySweptAt_ = clock_;
    }
    turnedAway_.reportSummary("Turned away from the network", std::chrono::seconds(kSummarySeconds), now());
}

void ServerSystem::sendKeepAlives(float elapsedSeconds)
{
    for (ClientData* record : clients_) {
        // A join not completed is sent nothing unasked.
        if (!record || !record->completed)
            continue;
        // The timer starts again at each message sent, so a client that gets snapshots regularly
        // is sent no keep-alives.
        record->keepAliveTimer -= elapsedSeconds;
        if (record->keepAliveTimer < 0.0f)
            sendControl(record, NetMessageType::KeepAlive);
    }
}

// ---------------------------------------------------------------- per-client messages

namespace {

// The processor time of the calling thread: what a piece of work costs,
// whatever else the machine runs meanwhile.
double threadSeconds()
{
    // Time in which the thread waits or is not scheduled is not counted, so the sum in
    // snapshotSeconds_ stays comparable on a busy machine.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace

void ServerSystem::sendSnapshots(float elapsedSeconds)
{
    const double started = threadSeconds();
    // The entities' objects of the last frame may stand for this one's only when unchanged.
    ++snapshotFrame_;
    // Several frames may pass without a step, for instance while the game is paused. The epoch
    // then stays, and getCurrentObject goes on using the objects it has, except for players.
    if (stepCount_ != epochStep_) {
        epochStep_ = stepCount_;
        ++objectEpoch_;
    }
    // Every client's game record shares its covenants, quests and clock: written once for them all.
    if (gGame)
        gGame->beginStateRecords();
    // sendStateMessage may remove the client it is writing for. That only empties the slot, so the
    // walk by index goes on undisturbed.
    for (size_t i = 0; i < clients_.size(); ++i) {
        ClientData* record = clients_[i];
        // Nothing goes unasked to an address that has not shown it reads what it is sent.
        if (!record || !record->completed)
            continue;
        // Looked up again through the game: a record whose player is gone or is no longer a Player
        // gets an idle message instead.
        Entity* entity = gGame && record->player ? gGame->getEntity(record->player->getEntityNumber()) : nullptr;
        if (Player* player = dynamic_cast<Player*>(entity))
            sendStateMessage(record, player, elapsedSeconds);
        else
            sendIdleMessage(record, elapsedSeconds);
    }
    if (gGame)
        gGame->endStateRecords();
    snapshotSeconds_ += threadSeconds() - started;
}

namespace {

// The server information object against its base.
void writeServerInfoObject(ServerSystem& server, Connection& connection, PackedData& message)
{
    // Written as a delta against the last known server object. The finished object is stored as
    // the new base under id -1, the id of objects that are no entities.
    message.startObject(connection.findBaseline(kNetworkObjectTypeServer, -1), usesTreeMask(kNetworkObjectTypeServer));
    server.writeServerInfo(message);
    message.finishObject(true);
    connection.storeBaseline(message.releaseObject(), kNetworkObjectTypeServer, -1);
}

} // namespace

bool ServerSystem::isSnapshotDue(ClientData* record, float elapsedSeconds)
{
    // The timer was set by scheduleNextSnapshot from the size of the last message. Time that runs
    // past it is not credited to the next interval.
    record->snapshotTimer -= elapsedSeconds;
    return record->snapshotTimer <= 0.0f;
}

void ServerSystem::sendStateMessage(ClientData* record, Player* player, float elapsedSeconds)
{
    if (!isSnapshotDue(record, elapsedSeconds))
        return;
    Connection& connection = record->connection;
    PackedData message;
    connection.beginSend(message, NetMessageType::ServerState);
    // The order of the message is fixed: commands, server object, game object, deletions,
    // entities, then the tail with its end mark, covenant, player object and sounds. The client
    // reads it without other markers, so a new part needs a change at both ends.
    writeCommands(record, message);
    writeServerInfoObject(*this, connection, message);
    message.startObject(connection.findBaseline(kNetworkObjectTypeGame, -1), usesTreeMask(kNetworkObjectTypeGame));
    if (gGame)
        gGame->writeGameState(player, message);
    message.finishObject(true);
    connection.storeBaseline(message.releaseObject(), kNetworkObjectTypeGame, -1);
    // Collecting comes before dropIrrelevantBaselines, which uses the marks of this pass, and that
    // comes before writeDeletions, which sends what it queued.
    collectRelevantEntities(player, relevantEntities_);
    dropIrrelevantBaselines(record, relevantEntities_);
    writeDeletions(record, message);
    // What follows the entities is written first, so that they take the room it leaves.
    PackedData tail;
    tail.packed = true;
    // The tail is written apart but belongs to the same message, so it takes over both numbers;
    // its deltas are then judged against the same acknowledgement.
    tail.setSequence(message.getSequence());
    tail.setAcknowledged(message.getAcknowledged());
    // The mark after the last entity record: 12 bits, as wide as the entity number that opens a
    // record, and -1 is no entity.
    tail.writeInt(-1, 12);
    if (PlayerCovenant* covenant = player->getPlayerCovenant())
        covenant->writePackedData(tail);
    tail.startObject(connection.findBaseline(kNetworkObjectTypePlayer, -1), usesTreeMask(kNetworkObjectTypePlayer));
    player->writePackedData(tail);
    tail.finishObject(true);
    connection.storeBaseline(tail.releaseObject(), kNetworkObjectTypePlayer, -1);
    writeSounds(record, tail);
    // Counted in bits, because the two parts are joined without padding.
    const int64_t fixedBits = static_cast<int64_t>(message.getBitCount()) + tail.getBitCount();
    if (fixedBits > static_cast<int64_t>(messageLimit_) * 8) {
        // Not even without a single entity: no message to this client can go.
        reportWarning("Client \"%s\" at %s dropped: its state message takes %lld bytes without any entity, more "
                      "than the %d bytes a message can carry\n",
                      record->name.c_str(), NetworkSystem::getAddressText(record->address).c_str(),
                      static_cast<long long>((fixedBits + 7) / 8), messageLimit_);
        sendControl(record, NetMessageType::Disconnect);
        // The record and its connection are deleted here, so the function has to return without
        // touching either again.
        removeClient(record);
        return;
    }
    // Bits are rounded up to whole bytes: 1001 bits count as 126 bytes.
    const int budget = getStateMessageBudget(record, static_cast<int>((fixedBits + 7) / 8));
    // The entities get what is left of the budget. This can be negative when the fixed part alone
    // is above it; writeEntities then puts every entity off.
    writeEntities(record, player, message, static_cast<int64_t>(budget) * 8 - fixedBits);
    message.append(tail);
    connection.endSend();
    int bytes = message.getSize();
    ++record->stateMessages;
    // The size of a message that could not be sent is kept, and the next budget is at most half of
    // it. A message that goes clears the limit.
    record->failedBytes = sendToClient(record, message) ? 0 : bytes;
    scheduleNextSnapshot(record, bytes);
}

int ServerSystem::getStateMessageBudget(const ClientData* record, int fixedBytes) const
{
    // The margin keeps the budget below the hard limit that sendStateMessage tests the fixed part
    // against.
    const int limit = std::max(0, messageLimit_ - kMessageLimitMargin);
    int budget = limit;
    if (!NetworkSystem::isLocal(record->address)) {
        int rate = record->dataRate;
        const int maxRate = maxDataRate_.isValid() ? maxDataRate_.getInt() : 10000;
        // The lower of the client's wish and the server's maximum, held between 1000 and 100000
        // bytes a second. A wish of 50000 under the default maximum of 10000 gives 10000, a wish
        // of 50 gives 1000.
        rate = std::clamp(std::min(rate, maxRate), 1000, 100000);
        // What the rate allows for the time one state message stands for, less the overhead of a
        // packet. It may come out negative at a low rate; the larger fixed part then decides.
        const int share = static_cast<int>(static_cast<float>(rate) * kStateMessageSeconds) - kPacketOverheadBytes;
        // However much the rest of the message takes, some entities go in each.
        budget = std::min(limit, std::max(fixedBytes + kMinEntityBytes, share));
    }
    // After a message that could not go, the next is at most half its size.
    if (record->failedBytes > 0)
        budget = std::min(budget, record->failedBytes / 2);
    return budget;
}

void ServerSystem::sendIdleMessage(ClientData* record, float elapsedSeconds)
{
    if (!isSnapshotDue(record, elapsedSeconds))
        return;
    Connection& connection = record->connection;
    PackedData message;
    // For a client without a player: commands and the server object under their own message type,
    // without game, entities or sounds.
    connection.beginSend(message, NetMessageType::ServerIdle);
    writeCommands(record, message);
    writeServerInfoObject(*this, connection, message);
    connection.endSend();
    int bytes = message.getSize();
    sendToClient(record, message);
    scheduleNextSnapshot(record, bytes);
}

void ServerSystem::writeCommands(ClientData* record, PackedData& message) { record->connection.writeCommands(message); }

void ServerSystem::collectRelevantEntities(Player* player, Array<Entity*>& list)
{
    list.clear();
    if (!player || !gGame)
        return;
    // One mark for each entity slot, kept between calls. An entity is in the current list when its
    // mark equals pass_, so a new pass needs no clearing.
    if (relevantPass_.count() != ClientData::kEntitySlots)
        relevantPass_.assign(ClientData::kEntitySlots, 0);
    if (++pass_ == 0) {
        // A wrapped counter would see old marks as this pass's.
        relevantPass_.assign(ClientData::kEntitySlots, 0);
        pass_ = 1;
    }
    // Set for the length of the walk, so that the hooks of entities can add others to this list
    // through the overload that takes a player.
    passPlayer_ = player;
    passList_ = &list;
    // The walk in slot order makes the list the same for the same state, which writeEntities uses
    // to settle ties.
    for (int i = 0; i < ClientData::kEntitySlots; ++i) {
        Entity* entity = gGame->getEntity(i);
        if (entity && isInPlayerView(player, entity))
            addRelevantEntity(entity, list);
    }
    passPlayer_ = nullptr;
    passList_ = nullptr;
}

void ServerSystem::addRelevantEntity(Entity* entity, Array<Entity*>& list)
{
    if (!entity)
        return;
    int number = entity->getEntityNumber();
    if (number < 0 || number >= relevantPass_.count() || relevantPass_[static_cast<size_t>(number)] == pass_)
        return;
    // Marked before its dependents are added. Two entities that name each other would otherwise
    // call back and forth without end.
    relevantPass_[static_cast<size_t>(number)] = pass_;
    list.push_back(entity);
    // What travels with it: through either of the entity's hooks.
    entity->addDependents(list);
    // The hook runs only for the list of the running pass; a caller that fills a list of its own
    // gets the dependents without it.
    if (passPlayer_ && &list == passList_)
        entity->onSentTo(passPlayer_);
}

void ServerSystem::addRelevantEntity(Entity* player, Entity* entity)
{
    // Called from outside a pass, or for a player other than the one being collected for, this
    // does nothing.
    if (passList_ && player && player == passPlayer_)
        addRelevantEntity(entity, *passList_);
}

void ServerSystem::dropIrrelevantBaselines(ClientData* record, const Array<Entity*>& relevant)
{
    // The state of the message now being written, which starts from what the client is believed to
    // hold. Without one there is nothing to drop.
    const NetState* building = record->connection.getBuildingState();
    if (!building)
        return;
    // relevant holds this pass's list, so its marks answer for it.
    bool marked = &relevant == &relevantEntities_;
    Array<int> gone;
    int last = -1;
    for (const NetState::Entry& e : building->getEntries()) {
        // Negative ids are the server, game and player objects, which do not go out of view. An id
        // already noted is skipped, as one entity can have several entries.
        int id = e.key.id;
        if (id < 0 || id == last)
            continue;
        bool listed = false;
        if (marked)
            listed = id < relevantPass_.count() && relevantPass_[static_cast<size_t>(id)] == pass_;
        else
            for (const Entity* entity : relevant)
                listed = listed || (entity && entity->getEntityNumber() == id);
        if (!listed) {
            gone.push_back(id);
            last = id;
        }
    }
    // Removed in a second pass, since removing a baseline changes the entries the first loop
    // walks. Queueing the deletion also tells the client to drop the entity.
    for (int id : gone) {
        record->connection.removeBaseline(kNetworkObjectTypeEntity, id);
        record->queueDeletion(id);
    }
}

void ServerSystem::writeDeletions(ClientData* record, PackedData& message)
{
    Array<SavedEntityToDelete> deletions;
    // The list goes into each state message until one that carried it is acknowledged, so a lost
    // message does not leave an entity standing at the client.
    record->getDeletions(deletions);
    message.writeBool(!deletions.empty());
    if (deletions.empty())
        return;
    message.writeInt(deletions.count(), 12);
    for (const SavedEntityToDelete& d : deletions) {
        message.writeInt(d.entity, 12);
        // The client drops what the list names before the records, and so
        // does the state being built: an entity named here is written in full.
        record->connection.removeBaseline(kNetworkObjectTypeEntity, d.entity);
    }
}

const std::shared_ptr<PackedDataObject>& ServerSystem::getCurrentObject(Entity* entity)
{
    if (currentObjects_.count() != ClientData::kEntitySlots)
        currentObjects_.resize(ClientData::kEntitySlots);
    // One object per entity number serves all clients. It is held by shared pointer: the states of
    // clients may keep an older one after the slot has moved on to the next.
    CurrentObject& slot = currentObjects_[static_cast<size_t>(entity->getEntityNumber())];
    const int type = entity->getNetworkObjectType();
    // Entities change in the game's steps; a player also as its client's
    // input arrives. (Anything else a command changes between steps goes
    // with the next step's object.)
    if (slot.entity == entity && slot.type == type && slot.object &&
        (slot.frame == snapshotFrame_ || (slot.step == objectEpoch_ && !Game::isPlayer(entity))))
        return slot.object;
    // Written outside any message: no change counts as newer than anything acknowledged.
    PackedDataObject* last = slot.entity == entity && slot.type == type ? slot.object.get() : nullptr;
    objectWriter_.packed = true;
    objectWriter_.setSequence(-1);
    objectWriter_.setAcknowledged(-1);
    objectWriter_.startObject(last, false);
    entity->writePackedData(objectWriter_);
    entity->writeKindData(objectWriter_);
    // Without a previous object the entity counts as changed, as there is nothing to compare it
    // with.
    bool changed = !last || objectWriter_.objectHasChanges();
    objectWriter_.finishObject(false);
    PackedDataObject* written = objectWriter_.releaseObject();
    // An unchanged entity keeps its old object and the new copy is given back. This matters for
    // prepareEntity, which takes the same pointer to mean that nothing changed.
    if (changed)
        slot.object.reset(written);
    else
        objectWriter_.recycleObject(written);
    slot.entity = entity;
    slot.type = type;
    slot.frame = snapshotFrame_;
    slot.step = objectEpoch_;
    return slot.object;
}

void ServerSystem::writeEntity(ClientData* record, PackedData& message, Entity* entity)
{
    takeEntity(record, message, prepareEntity(record, entity));
}

// The second half of prepareEntity: appends the prepared record and stores the object. It has to
// run before the same entity is prepared for another client, because the record itself lies in the
// entity's shared slot and may be written over.
void ServerSystem::takeEntity(ClientData* record, PackedData& message, const PreparedRecord& prepared)
{
    Entity* entity = prepared.entity;
    if (prepared.changed)
        message.append(currentObjects_[static_cast<size_t>(entity->getEntityNumber())].delta);
    // The state keeps the frame's object, equal to what is written, so that
    // the next message finds it unchanged at a glance.
    if (prepared.store)
        record->connection.storeEntityObject(getCurrentObject(entity), entity->getNetworkObjectType(),
                                             entity->getEntityNumber());
}

ServerSystem::PreparedRecord ServerSystem::prepareEntity(ClientData* record, Entity* entity)
{
    // Works out what an entity would cost this client without touching the message or the
    // connection's state, so that writeEntities can still decide to leave it out.
    PreparedRecord prepared;
    prepared.entity = entity;
    Connection& connection = record->connection;
    const int type = entity->getNetworkObjectType();
    const int id = entity->getEntityNumber();
    const std::shared_ptr<PackedDataObject>& current = getCurrentObject(entity);
    // What this client has of the entity; if it has nothing yet, the prototype of the type can
    // serve instead, which is why hasStoredBaseline is asked separately.
    PackedDataObject* base = connection.findBaseline(type, id);
    // The client's state holds this very object: nothing changed.
    if (base == current.get())
        return prepared;
    // An entity as its prototype is stored by neither end.
    const bool stored = connection.hasStoredBaseline(type, id);
    CurrentObject& slot = currentObjects_[static_cast<size_t>(id)];
    // Clients that took the same object get the same record: written once a
    // frame. (A stored object was written outside any message, so no change
    // in it waits for an acknowledgement; a prototype's may.)
    if (stored && slot.deltaFrame == snapshotFrame_ && slot.deltaBase == base) {
        // The record another client needed this frame is taken over as it stands. Both start from
        // the same object, so the bits are the same.
        prepared.changed = slot.deltaChanged;
        prepared.bits = slot.deltaChanged ? slot.delta.getBitCount() : 0;
        prepared.store = true;
        return prepared;
    }
    // The frame's object against the client's: the bits of writing the
    // entity again against it, without writing it again.
    PackedData& written = slot.delta;
    written.clear();
    written.packed = true;
    // The head with the 12-bit number and the 4-bit type is handed to the delta writer, so that it
    // goes into the record only if there is a change to send.
    recordHead_.clear();
    recordHead_.packed = true;
    recordHead_.writeInt(id, 12);
    recordHead_.writeUInt(static_cast<uint32_t>(type), 4);
    const bool changed = current->writeChangedDeltaAgainst(base, usesTreeMask(type), connection.getOutgoing(),
                                                           connection.getAcknowledged(), recordHead_, written);
    // A record against a prototype is marked with frame 0, so that the next client does not take
    // it over: it depends on what this connection has had acknowledged.
    slot.deltaFrame = stored ? snapshotFrame_ : 0;
    slot.deltaBase = base;
    slot.deltaChanged = changed;
    prepared.changed = changed;
    prepared.bits = changed ? written.getBitCount() : 0;
    // An entity still equal to its prototype is neither sent nor stored. One that was stored
    // before is stored again even without a change, so the state moves on to the frame's object.
    prepared.store = changed || stored;
    return prepared;
}

void ServerSystem::writeEntities(ClientData* record, Player* player, PackedData& message, int64_t budgetBits)
{
    const int count = relevantEntities_.count();
    prepared_.assign(static_cast<size_t>(count), PreparedRecord());
    // As they come while they fit: most messages hold every change. After a
    // message that left records out, the next goes by relevance at once.
    int64_t total = 0;
    // Number of entities prepared so far, including the one that went over the budget. The slow
    // way below uses it to avoid preparing them twice.
    int done = 0;
    for (; !record->crowded && done < count && total <= budgetBits; ++done) {
        PreparedRecord& p = prepared_[static_cast<size_t>(done)];
        p = prepareEntity(record, relevantEntities_[static_cast<size_t>(done)]);
        total += p.bits;
    }
    // The last entity may have broken the budget, so reaching the end is not enough. With 1000
    // bits and records of 400, 500 and 300 the sum is 1200: all three are prepared, but the slow
    // way has to choose.
    if (!record->crowded && done == count && total <= budgetBits) {
        for (const PreparedRecord& p : prepared_) {
            takeEntity(record, message, p);
            // Whatever waited from earlier messages has now been sent or needs nothing.
            record->setDeferred(p.entity->getEntityNumber(), false);
        }
        return;
    }
    record->crowded = false;
    // Too many: the player's own, then those left out before, then the rest,
    // nearest first; past the room left, the rest wait for the next message.
    const Position& at = player->getPosition();
    // Indices are sorted and not the records, because prepared_ and relevantEntities_ have to stay
    // in step.
    order_.clear();
    for (int i = 0; i < count; ++i) {
        PreparedRecord& p = prepared_[static_cast<size_t>(i)];
        Entity* entity = relevantEntities_[static_cast<size_t>(i)];
        const Vector2 d = entity->getPosition() - at;
        // Entities put off before come ahead of nearer ones that were not, so a distant entity in
        // a crowd still gets its turn.
        p.rank = entity == player ? 0 : record->isDeferred(entity->getEntityNumber()) ? 1 : 2;
        // The squared distance orders the same way as the distance and needs no root.
        p.distance = d.x * d.x + d.y * d.y;
        order_.push_back(i);
    }
    std::sort(order_.begin(), order_.end(), [&](int a, int b) {
        const PreparedRecord& x = prepared_[static_cast<size_t>(a)];
        const PreparedRecord& y = prepared_[static_cast<size_t>(b)];
        if (x.rank != y.rank)
            return x.rank < y.rank;
        // Equal distances fall back to list order, which gives the sort a strict order and the
        // same result each time.
        return x.distance != y.distance ? x.distance < y.distance : a < b;
    });
    // With 1000 bits and records sorted as 400, 300 and 500, the first two leave 300. The third
    // does not fit, is put off and starts the next message that has room for it.
    int64_t left = budgetBits;
    int misses = 0;
    for (int i : order_) {
        PreparedRecord& p = prepared_[static_cast<size_t>(i)];
        Entity* entity = relevantEntities_[static_cast<size_t>(i)];
        const int number = entity->getEntityNumber();
        // Stops looking when not even the smallest record fits, or after kMaxRecordMisses records
        // were too large. Preparing entities costs time, and few more would go in.
        if (left < kSmallestRecordBits || misses >= kMaxRecordMisses) {
            // Not looked at: it may have changed, so it comes early next time.
            record->setDeferred(number, true);
            record->crowded = true;
            continue;
        }
        // Entities below done were prepared in the first loop and are still valid, as nothing has
        // been stored since.
        if (i >= done)
            p = prepareEntity(record, entity);
        // A record too large for the room left does not end the loop: a smaller one further down
        // may still fit. An unchanged entity costs no bits and passes.
        if (p.changed && p.bits > left) {
            // The client keeps what it had of it, or has not heard of it yet.
            record->setDeferred(number, true);
            record->crowded = true;
            ++record->deferredRecords;
            ++misses;
            continue;
        }
        left -= p.bits;
        takeEntity(record, message, p);
        record->setDeferred(number, false);
    }
}

void ServerSystem::writeSounds(ClientData* record, PackedData& message)
{
    // One bit says whether a list follows, so a message without sounds pays no more than that.
    message.writeBool(!record->sounds.empty());
    if (record->sounds.empty())
        return;
    message.writeInt(record->sounds.count(), 32);
    for (const ServerSound& sound : record->sounds) {
        message.writeInt(sound.sound.getIndex(), 32);
        message.writeInt(sound.owner, 32);
        writePackedPosition(message, sound.position);
        message.writeFloat(sound.minDistance);
    }
    // Sent once: a lost message loses its sounds.
    record->sounds.clear();
}

void ServerSystem::entityDeleted(int entityNumber)
{
    for (ClientData* record : clients_) {
        if (!record)
            continue;
        // Only clients whose last sent message held the entity need to be told; for others a
        // deletion would name something they do not know.
        const Connection& connection = record->connection;
        const NetState* last = connection.findSentState(connection.getOutgoing() - 1);
        if (last && last->holdsId(entityNumber))
            record->queueDeletion(entityNumber);
    }
}

void ServerSystem::scheduleNextSnapshot(ClientData* record, int messageBytes)
{
    int rate = record->dataRate;
    int maxRate = maxDataRate_.isValid() ? maxDataRate_.getInt() : 10000;
    if (rate > maxRate)
        rate = maxRate;
    // Bytes a second within the same bounds as in getStateMessageBudget: 999 and less count as
    // 1000, more than 100000 as 100000.
    float bytesPerSecond = rate <= 999 ? 1000.0f : rate > 100000 ? 100000.0f : static_cast<float>(rate);
    // The time the message takes up at that rate. 2000 bytes with overhead at 10000 a second put
    // the next one off by 0.2 s.
    record->snapshotTimer = static_cast<float>(messageBytes + kPacketOverheadBytes) / bytesPerSecond;
    // 300 bytes at 10000 a second would give 0.03 s and are raised to 0.05, so a client gets at
    // most about 20 snapshots a second. The host's own client gets that interval whatever the
    // size.
    if (NetworkSystem::isLocal(record->address) || record->snapshotTimer < 0.05f)
        record->snapshotTimer = 0.05f;
}

void ServerSystem::writeServerInfo(PackedData& message)
{
    message.writeString(gameRunning_ && gWorld ? gWorld->getName() : String(), true);
    // One entry for each slot, empty ones included with player -1, an empty name and a default
    // position. A client thus keeps its place in the list when another one leaves.
    message.beginWriteArray(clients_.count());
    for (const ClientData* record : clients_) {
        const Entity* player = record ? record->player : nullptr;
        message.writeInt(player ? player->getEntityNumber() : -1, 32, true);
        message.writeString(record ? record->name : String(), true);
        writePackedPosition(message, player ? player->getMovePosition() : Position(), false);
    }
    message.endWriteArray();
}

void ServerSystem::sendHandles(ClientData* record)
{
    if (!record)
        return;
    // A newcomer missed the earlier broadcasts, so the whole table is queued for it, one command
    // for each index that has a name.
    for (size_t i = 0; i < handleNames_.size(); ++i)
        if (!handleNames_[i].empty())
            record->connection.queueCommand(String::format("hnd %d %s", static_cast<int>(i), handleNames_[i].c_str()));
}

void ServerSystem::registerSoundName(const String& name, ResourceHandle& handle)
{
    if (!gResourceSystem)
        return;
    // The request fills in the handle; its index is needed by the registration that follows.
    gResourceSystem->request(name, handle);
    registerHandleName(name, handle);
}

void ServerSystem::registerHandleName(const String& name, const ResourceHandle& handle)
{
    int index = handle.getIndex();
    if (index < 0)
        return;
    // The table is indexed by handle, so it grows to index + 1; the new places between stay empty
    // and sendHandles skips them.
    if (handleNames_.count() <= index)
        handleNames_.resize(static_cast<size_t>(index) + 1);
    // A name already known is not sent again, so playing the same sound repeatedly costs one
    // broadcast. An index that now stands for another name is sent anew.
    if (handleNames_[static_cast<size_t>(index)] == name)
        return;
    handleNames_[static_cast<size_t>(index)] = name;
    broadcastHandle(index);
}

void ServerSystem::broadcastHandle(int index)
{
    // Without a game nothing is sent, but the name stays in the table and reaches clients through
    // sendHandles when they enter.
    if (gGame && handleNames_.validIndex(index))
        gGame->sendCommandToAll(String::format("hnd %d %s", index, handleNames_[static_cast<size_t>(index)].c_str()));
}

// ---------------------------------------------------------------- queries

String ServerSystem::getServerName() const { return serverName_.isValid() ? serverName_.getString() : String(); }

int ServerSystem::countClients() const
{
    return static_cast<int>(std::count_if(clients_.begin(), clients_.end(), [](const ClientData* r) { return r; }));
}

int ServerSystem::countSlotsTaken() const
{
    // Slots are taken by completed and by local records. With four records, one of them pending
    // and remote, the count is 3 and countPending gives 1.
    return static_cast<int>(std::count_if(clients_.begin(), clients_.end(), [](const ClientData* r) {
        return r && (r->completed || NetworkSystem::isLocal(r->address));
    }));
}

int ServerSystem::countPending() const { return countClients() - countSlotsTaken(); }

bool ServerSystem::hasPassword() const { return serverPassword_.isValid() && !serverPassword_.getString().empty(); }

ClientData* ServerSystem::findClientByAddress(const NetAddress& address) const
{
    for (ClientData* record : clients_)
        if (record && NetworkSystem::sameAddress(record->address, address))
            return record;
    return nullptr;
}

ClientData* ServerSystem::findClientByName(const String& name) const
{
    for (ClientData* record : clients_)
        if (record && record->name.compareNoCase(name) == 0)
            return record;
    return nullptr;
}

ClientData* ServerSystem::findClientByPlayer(const Entity* player) const
{
    if (!player)
        return nullptr;
    for (ClientData* record : clients_)
        if (record && record->player == player)
            return record;
    return nullptr;
}

// ---------------------------------------------------------------- ServerLink

void ServerSystem::sendCommand(Entity* player, const String& command)
{
    // Commands are queued and travel with the next state, idle or start message. An entity that is
    // no client's player has no record, and the command is dropped.
    if (ClientData* record = findClientByPlayer(player))
        record->connection.queueCommand(command);
}

void ServerSystem::sendCommandToAll(const String& command) { sendCommandToAllClients(command); }

void ServerSystem::sendCommandToAllClients(const String& command)
{
    // Clients that have not entered the game are included, and get the command with an idle
    // message once their join is complete.
    for (ClientData* record : clients_)
        if (record)
            record->queueCommand(command);
}

void ServerSystem::playSound(const String& file, int entityNumber, const Position& position, float range,
                             int minDistance, bool onlyOwnClient)
{
    if (file.empty())
        return;
    ServerSound sound;
    // Registering first makes sure that clients are told the name behind the index before or with
    // the sound that uses it.
    registerSoundName(file, sound.sound);
    if (!sound.sound.isValid())
        return;
    sound.owner = entityNumber;
    sound.position = position;
    sound.minDistance = static_cast<float>(minDistance);
    sound.range = range;
    for (ClientData* record : clients_) {
        if (!record || !record->player)
            continue;
        const Player* player = record->player;
        bool own = player->getEntityNumber() == entityNumber;
        // The player's own sound is queued at any distance. Others get it when they are nearer
        // than range; at exactly that distance they do not. With onlyOwnClient set nobody else
        // hears it.
        if (onlyOwnClient ? own : own || range > position.getDistanceTo(player->getPosition()))
            record->addSound(sound);
    }
    // The queued copies hold their own references; this one goes with the local handle.
}

int ServerSystem::getLocalPlayerNumber() const
{
    // The first local record decides: -1 is returned when there is none, and also while it has no
    // player.
    for (const ClientData* record : clients_)
        if (record && NetworkSystem::isLocal(record->address))
            return record->player ? record->player->getEntityNumber() : -1;
    return -1;
}

String ServerSystem::getPlayerName(Entity* player) const
{
    const ClientData* record = findClientByPlayer(player);
    return record ? record->name : String();
}

bool ServerSystem::isInPlayerView(Entity* player, Entity* entity) const
{
    if (!player || !entity)
        return false;
    if (gGameDefinitions) {
        Vector2 d = entity->getPosition() - player->getPosition();
        float halfX = gGameDefinitions->getEntitySendDistX();
        float halfY = gGameDefinitions->getEntitySendDistY();
        // The box is open at its edges: with half a width of 20, an entity 19.9 away in x is
        // inside and one at 20 is not. Both axes must hold.
        if (-halfX < d.x && d.x < halfX && -halfY < d.y && d.y < halfY)
            return true;
    }
    // Entities outside the box may still be sent, first if they say they are visible to this
    // player, then if the player itself counts them as relevant.
    if (entity->isVisibleTo(player))
        return true;
    const Player* own = dynamic_cast<const Player*>(player);
    return own && own->isEntityRelevant(entity);
}

void ServerSystem::onEntityRemoved(int entityNumber) { entityDeleted(entityNumber); }

void ServerSystem::requestModel(const String& name, ResourceHandle& handle) { registerSoundName(name, handle); }

void ServerSystem::releaseModel(const ResourceHandle&) {}
