/*
 * Runs the client's end of a game connection: it finds servers, joins one, takes over the world
 * and state that the server sends, and reports the player's input back. Outgoing messages pass
 * through send; incoming ones go from receiveAll to connection_, which calls back into this object
 * to filter, decode and apply them. A join climbs through state_ from joining to joined, entering,
 * character sent and in game, and updateConnection repeats the request of a waiting state until
 * its answer comes. The frame runs clientStart, clientRun and clientEnd in that order: receive,
 * then simulate and send, then draw. The player, entities and prediction live behind mirror_,
 * which may be null.
 */
#include "net/ClientSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/console/DebugSystem.h"
#include "engine/core/Markup.h"
#include "engine/core/Report.h"
#include "engine/data/PackedDataObject.h"
#include "engine/data/PackedForms.h"
#include "engine/database/Database.h"
#include "engine/diag/MemorySystem.h"
#include "engine/diag/Profiler.h"
#include "engine/input/KeyInput.h"
#include "engine/loc/Translation.h"
#include "engine/platform/SystemInfo.h"
#include "engine/resources/ResourceSystem.h"
#include "game/actors/Player.h"
#include "game/world/World.h"
#include "net/ClientMirror.h"
#include "net/MasterServerClient.h"

// The one instance, made by create and freed by destroy. The static command handlers test it for
// null, since a command can run while there is no client.
ClientSystem* gClientSystem = nullptr;

namespace {

// A join to a range of ports tries this many, the given one last.
constexpr int kPortRangeJoins = 10;
// Datagrams handled per frame, so a flood cannot hold the frame.
constexpr int kMaxMessagesPerFrame = 4096;

// The adventure is one of the database's, and the size one it offers (-1: its default).
bool isKnownWorld(int sizeEntryIndex, const String& name)
{
    // With no database to check against, the world is refused rather than accepted unchecked.
    if (!gDatabase || name.empty())
        return false;
    const DatabaseEntry* adventure = gDatabase->findEntry(name);
    if (!adventure || adventure->getType() != kDatabaseEntryTypeAdventure)
        return false;
    if (sizeEntryIndex == -1)
        return true;
    const DatabaseEntry* size = gDatabase->getEntry(sizeEntryIndex);
    if (!size)
        return false;
    // Built once, on the first call that gets this far.
    static const DatabaseKey kWorldSize("WorldSize");
    Array<String> sizes;
    adventure->getStringValues(kWorldSize, sizes);
    // The index can point at an entry of another kind, so finding it proves little: its name must
    // also be among the sizes this adventure lists, upper and lower case being equal.
    for (const String& s : sizes)
        if (s.compareNoCase(size->getName()) == 0)
            return true;
    return false;
}

// What is left of a message whose objects this client cannot decode.
void skipRest(PackedData& message)
{
    // Reads in steps of at most 32 bits: 70 unread bits go as 32, 32 and 6. The test for a bad
    // message ends the loop if a read fails and the count no longer falls.
    while (message.getUnreadBits() > 0 && !message.isBad())
        message.readBits(static_cast<int>(std::min<int64_t>(message.getUnreadBits(), 32)), false);
}

} // namespace

// ---------------------------------------------------------------- life

void ClientSystem::create()
{
    // A second call keeps the client that exists, with its connection.
    if (!gClientSystem)
        gClientSystem = new ClientSystem();
}

void ClientSystem::destroy()
{
    // The pointer is cleared after the delete, so the destructor still runs with the global set.
    // With no client this does nothing.
    delete gClientSystem;
    gClientSystem = nullptr;
}

ClientSystem::ClientSystem() : connection_(this) {}

ClientSystem::~ClientSystem()
{
    // The server is told before the socket closes, because the message goes out through that
    // socket. No notice is shown to the player.
    if (networkMode_ && state_ >= kStateJoining)
        disconnect(true, false);
    if (gNetworkSystem)
        gNetworkSystem->closeSocket(socket_, false);
    connection_.resetStates();
    // The prototypes are owned through plain pointers, so nothing else would free them.
    clearPrototypes();
}

// The client's command table, in its order. Every row is internal; the
// shared handles alone come from the server.
struct ClientSystem::CommandRow {
    const char* name;
    CommandHandler handler;
    // One letter for each word in argNames: "ibii" goes with button, down, posX and posY. The two
    // must change together.
    const char* format;
    const char* argNames;
    const char* description;
    int flags;
};

// The table is static inside the function, so the returned pointer stays good for the whole run.
// The count comes from the array's size, and a new row reaches both registerCommands and
// getCommandNames without another edit.
const ClientSystem::CommandRow* ClientSystem::getCommandRows(int& count)
{
    // clang-format off
    static const CommandRow kRows[] = {
        {"keyPress", &keyPressCommand, "ibb", "key down repeat", "Tells the client about a key press event", 0},
        {"buttonPress", &buttonPressCommand, "ibii", "button down posX posY", "Tells the client about a key press event", 0},
        {"serverCommand", &serverCommandCommand, "sSSSSSSSS", "commandName parm1 parm2 parm3 parm4 parm5 parm6 parm7 parm8",
         "Server command so just forward it along", 0},
        {"mouseScrollUp", &mouseScrollUpCommand, "", "", "Mouse scroll up command", 0},
        // The down command keeps the up command's description.
        {"mouseScrollDown", &mouseScrollDownCommand, "", "", "Mouse scroll up command", 0},
        {"openBrowser", &openBrowserCommandHandler, "s", "webAddress", "Opens the default browser to the specified page", 0},
        {"visitWebsite", &visitWebsiteCommand, "s", "userVarName", "Visits the website for the game", 0},
        {"findLocalServers", &findLocalServersCommand, "", "", "Finds local servers", 0},
        {"joinServer", &joinServerCommand, "", "", "Joins the selected server", 0},
        {"joinServerByIP", &joinServerByIPCommand, "", "", "Joins the specified server", 0},
        {"cancelWaitingForServer", &cancelWaitingForServerCommand, "", "", "Cancels waiting for the server to respond", 0},
        {"hnd", &handleCommand, "ds", "index name", "Server/client shared handle", kCommandFromServer},
    };
    // clang-format on
    count = static_cast<int>(sizeof kRows / sizeof kRows[0]);
    return kRows;
}

Array<String> ClientSystem::getCommandNames()
{
    int count = 0;
    const CommandRow* rows = getCommandRows(count);
    Array<String> names;
    for (int i = 0; i < count; ++i)
        names.push_back(rows[i].name);
    return names;
}

void ClientSystem::registerCommands()
{
    // The console variables further down are registered even when there is no command system.
    if (gCommandSystem) {
        int count = 0;
        const CommandRow* rows = getCommandRows(count);
        for (int i = 0; i < count; ++i)
            gCommandSystem->registerCommand(rows[i].name, rows[i].handler, rows[i].format, rows[i].argNames,
                                            rows[i].description, true, rows[i].flags);
        gCommandSystem->registerInfoProc("getAvailableServers", &getAvailableServers);
        gCommandSystem->registerVerifyProc("verifyIpAddress", &verifyIpAddress);
        // Lines handed to the forwarder join the same queue as those of the serverCommand command.
        gCommandSystem->setForwarder(&forwardToServer);
    }
    showEntnums_.registerVar("showEntnums", "0");
    showPlayerPosition_.registerVar("showPlayerPosition", "0");
    pausedAuto_.registerVar("pausedAuto", "0");
    paused_.registerVar("paused", "0");
    pauseWhenInactive_.registerVar("pauseWhenInactive", "1");
    sendFrameRate_.registerVar("n_clientSendFrameRate", "20");
    recvDataRate_.registerVar("n_clientRecvDataRate", "6000");
    maxThreshold_.registerVar("m_maxThreshold", "128");
    // The starting value is applied here and its changed mark cleared, so clientEnd applies the
    // threshold again after a real change and not for the registration.
    if (maxThreshold_.isValid()) {
        MemorySystem::setThreshold(maxThreshold_.getInt());
        maxThreshold_.clearChanged();
    }
    // The join request already carries this rate. A mark left from the registration would make
    // clientEnd queue a needless dataRate command.
    if (recvDataRate_.isValid())
        recvDataRate_.clearChanged();
    serverSelectedIndex_.registerVar("ServerSelectedIndex", "-1");
    serverIpAddress_.registerVar("ServerIPAddress", "");
    clientPassword_.registerVar("ClientPassword", "", true);
    networkMessage_.registerVar("NetworkMessage", "");
    lastError_.registerVar("LastError", "");
}

// ---------------------------------------------------------------- sockets

void ClientSystem::setupSocket(bool network)
{
    // Repeated calls for the mode already set up cost nothing. A change of mode, or a disconnect,
    // which clears socketReady_, brings the whole setup round again.
    if ((socketReady_ && networkMode_ == network) || !gNetworkSystem)
        return;
    NetworkSystem& net = *gNetworkSystem;
    networkMode_ = network;
    net.setLocalMode(!network);
    net.init();
    net.makeSocketAddress(socket_.address, net.mapPort(kDefaultClientPort), false, true);
    // The server of this machine binds PortServer, so the client looks for it there.
    net.makeSocketAddress(serverAddress_, net.mapPort(kDefaultServerPort), false, false);
    // Servers on other machines are sought at the default port itself, not at the port it is
    // mapped to on this one.
    net.makeSocketAddress(broadcastAddress_, kDefaultServerPort, true, false);
    if (!net.openSocket(socket_, true))
        reportError("Couldn't setup socket\n");
    // Drops what was already waiting, so a new session does not begin by reading the messages of
    // an older one.
    net.drain(socket_);
    socketReady_ = true;
}

// ---------------------------------------------------------------- the server list

void ClientSystem::findLocalServers()
{
    // A socket set up for local play is replaced, since the query has to reach other machines.
    if (!socketReady_ || !networkMode_)
        setupSocket(true);
    sendLanQuery();
}

// Sends later queries to one address instead of the broadcast; null brings the broadcast back. The
// address is copied, so the caller need not keep it.
void ClientSystem::setLanQueryAddress(const NetAddress* address)
{
    hasLanQueryAddress_ = address != nullptr;
    if (address)
        lanQueryAddress_ = *address;
}

void ClientSystem::sendLanQuery()
{
    // The list is emptied before the answers come, so an index taken from the old list means
    // nothing afterwards.
    availableServers_.clear();
    PackedData message;
    message.packed = true;
    // The type leads in 8 bits, as in the other messages this class builds without connection_.
    message.writeUInt(static_cast<uint32_t>(NetMessageType::LanQuery), 8);
    message.writeInt(0, 32);
    send(hasLanQueryAddress_ ? lanQueryAddress_ : broadcastAddress_, message);
}

// Builds the line shown for a server and adds it to the list. The first address is the one to
// join, the listed one is where the server was announced; for an answer from the local network
// both are the sender's.
void ClientSystem::addAvailableServer(const NetAddress& address, const NetAddress& listedAddress, const String& name,
                                      int players, int maximum, bool password, int serverId, int adventure)
{
    // The name is the server's choice: cleaned as a player's is, cut, and kept
    // from meaning tokens or colours; its counts are only shown within bounds.
    maximum = std::clamp(maximum, 0, kMaxShownPlayers);
    // Held within the maximum bounded just above: 9 players of 4 are shown as 4 / 4, and a maximum
    // of -3 makes both numbers 0. Bounding the maximum first also keeps the upper limit here from
    // falling below 0.
    players = std::clamp(players, 0, maximum);
    String text =
        String::format("%s - %d / %d", Translation::escapeText(Player::cleanName(name, kMaxServerNameBytes)).c_str(),
                       players, maximum);
    // Shows how far the server's adventure lies from those unlocked here: 5 against 3 gives (+2),
    // 3 against 3 gives (+0). A server that reports -1 gets a question mark.
    if (adventure != -1)
        text += String::format(" (%+d)", adventure - MasterServerClient::getUnlockedAdventureCount());
    else
        text += " (?)";
    text += password ? " $$PasswordRequiredShort$$" : " $$NoPasswordRequiredShort$$";
    // A duplicate has the same text and the same listed address, so a server that answers twice
    // with unchanged data is listed once.
    for (const AvailableServer& s : availableServers_)
        if (s.displayText == text && NetworkSystem::sameAddress(s.listedAddress, listedAddress))
            return;
    // A full list turns the newcomer away instead of dropping an older entry, which keeps the
    // indexes already handed out correct.
    if (availableServers_.count() >= kMaxServers)
        return;
    availableServers_.push_back(AvailableServer{address, listedAddress, text, serverId});
}

// Either address counts as a match, because retryJoin tries both in turn and serverAddress_ may
// hold one or the other. Returns -1 when the server is not in the list.
int ClientSystem::findServerByAddress(const NetAddress& address) const
{
    for (int i = 0; i < availableServers_.count(); ++i) {
        const AvailableServer& s = availableServers_[static_cast<size_t>(i)];
        if (NetworkSystem::sameAddress(s.address, address) || NetworkSystem::sameAddress(s.listedAddress, address))
            return i;
    }
    return -1;
}

// A bad index, including the -1 of a failed search, returns false and leaves the output untouched.
bool ClientSystem::getListedAddress(int index, NetAddress& out) const
{
    if (!availableServers_.validIndex(index))
        return false;
    out = availableServers_[static_cast<size_t>(index)].listedAddress;
    return true;
}

bool ClientSystem::getListedServerAddress(NetAddress& out) const
{
    return getListedAddress(findServerByAddress(serverAddress_), out);
}

void ClientSystem::getAvailableServers(Array<Info>& out)
{
    if (!gClientSystem)
        return;
    const Array<AvailableServer>& list = gClientSystem->availableServers_;
    for (int i = 0; i < list.count(); ++i) {
        Info info;
        info.label = list[static_cast<size_t>(i)].displayText;
        info.text2 = "$$ServerInfoHelp$$";
        // The value is the entry's index as text, the numbering joinServer uses to look a server
        // up.
        info.value = String::format("%d", i);
        out.push_back(info);
    }
}

// Serves both as the interface's check and as the guard in joinServerByIP. On failure the reason
// is left in LastError for the player to see.
bool ClientSystem::verifyIpAddress()
{
    if (gClientSystem && gClientSystem->serverIpAddress_.isValid() &&
        NetworkSystem::isValidIpAddress(gClientSystem->serverIpAddress_.getString()))
        return true;
    if (gClientSystem && gClientSystem->lastError_.isValid())
        gClientSystem->lastError_.setString("$$ErrorBadIpAddress$$");
    return false;
}

// ---------------------------------------------------------------- joining

void ClientSystem::joinServer()
{
    // With no variable, or with its default of -1, the index test below ends the call before a
    // socket is opened.
    int i = serverSelectedIndex_.isValid() ? serverSelectedIndex_.getInt() : -1;
    if (!availableServers_.validIndex(i))
        return;
    if (!socketReady_ || !networkMode_)
        setupSocket(true);
    join(availableServers_[static_cast<size_t>(i)].address, true);
    // join leaves the timeout alone, so a fresh attempt gets its full time here. The retries do
    // not renew it, and a server that stays silent therefore runs out of time.
    timeout_ = kTimeOutSeconds;
}

void ClientSystem::joinServerByIP()
{
    // Text that is no address would become the broadcast address.
    if (!verifyIpAddress())
        return;
    if (!socketReady_ || !networkMode_)
        setupSocket(true);
    // Made after setupSocket, which writes this machine's own server into serverAddress_ and would
    // overwrite the address typed in.
    NetworkSystem::makeAddress(serverAddress_, serverIpAddress_.getString(), kDefaultServerPort);
    join(serverAddress_, true);
    timeout_ = kTimeOutSeconds;
}

void ClientSystem::joinLocal()
{
    if (!gNetworkSystem)
        return;
    // Set again even though setupSocket did so, because a join since then may have pointed
    // serverAddress_ elsewhere. No timeout is needed: updateConnection does not time a local
    // server.
    gNetworkSystem->makeSocketAddress(serverAddress_, gNetworkSystem->mapPort(kDefaultServerPort), false, false);
    join(serverAddress_, false);
}

// The interface's menus are reached through its commands: the front end knows no interface.
void ClientSystem::runMenuCommand(const char* command, const char* menu)
{
    if (gCommandSystem)
        gCommandSystem->execute(String::format("%s %s", command, menu), true, CommandSource::Program);
}

void ClientSystem::join(const NetAddress& address, bool network)
{
    // The caller may pass serverAddress_ itself, as joinLocal and retryJoin do. The local mark
    // then goes on the member, since the parameter is constant.
    serverAddress_ = address;
    if (!network)
        NetworkSystem::markLocal(serverAddress_);
    sendJoinRequest(serverAddress_, String());
    // The request above went out directly through send and not through connection_, so resetting
    // the connection now does not lose it.
    connection_.reset();
    connection_.setPeer(serverAddress_);
    networkJoin_ = network;
    slotEntities_.clear();
    slotNames_.clear();
    slotPositions_.clear();
    // Another server numbers its resources its own way; its StartGame brings the table.
    handleMap_.clear();
    resetSendTimer();
    // Does nothing when the client is already joining. A retry therefore keeps the resend count,
    // from which retryJoin picks its next way of reaching the server.
    enterState(kStateJoining);
    if (networkJoin_)
        runMenuCommand("pushMenu", "WaitingForServer");
}

// Used twice in a join to a server with a password: first with an empty field, then with the proof
// that answers the server's challenge.
void ClientSystem::sendJoinRequest(const NetAddress& to, const String& passwordField)
{
    PackedData message;
    message.packed = true;
    message.writeUInt(static_cast<uint32_t>(NetMessageType::JoinRequest), 8);
    writeJoinRequest(message, passwordField);
    send(to, message);
}

void ClientSystem::writeJoinRequest(PackedData& message, const String& passwordField) const
{
    message.writeInt(kProtocol, 32);
    // Without a mirror the name is sent empty rather than left out, so the fields after it keep
    // their places.
    message.writeString(mirror_ ? mirror_->getProfileName() : String());
    // Falls back to the same 6000 the variable is registered with.
    message.writeInt(recvDataRate_.isValid() ? recvDataRate_.getInt() : 6000, 32);
    // Never the password itself: a passworded server asks for a proof.
    message.writeString(passwordField);
}

// Tries the ports above the given one and then the port itself: from 2000 it asks 2001 to 2009,
// then 2000. The given address comes last because each join overwrites serverAddress_, and
// retryJoin needs to find the server's entry by it next time.
void ClientSystem::joinPortRange(const NetAddress& address, bool network)
{
    NetAddress target = address;
    int port = NetworkSystem::getPort(address);
    for (int i = 1; i < kPortRangeJoins; ++i) {
        NetworkSystem::setPort(target, port + i);
        join(target, network);
    }
    join(address, network);
}

void ClientSystem::retryJoin(int attempt)
{
    MasterServerClient* master = gMasterServerClient;
    int index = findServerByAddress(serverAddress_);
    // The other routes need a logged in session with the master server and an entry in the list.
    // Without them the same address is simply asked again.
    if (!master || master->getLoginState() != MasterServerClient::kLoggedIn || master->getSessionId() == -1 ||
        index < 0) {
        join(serverAddress_, networkJoin_);
        return;
    }
    // A server of the internet list may sit behind a router: its listed
    // address, an introduction, the ports above it and its own address in turn.
    const AvailableServer entry = availableServers_[static_cast<size_t>(index)];
    // The attempts count from 0 and go round in fours: 0 asks the listed address, 1 an
    // introduction, 2 the port range, 3 the server's own address, and 4 the listed address again.
    switch (attempt % 4) {
    case 0: join(entry.listedAddress, networkJoin_); break;
    // No join request goes out on this turn. When an Introduction message arrives, handleMessage
    // joins whoever sent it.
    case 1: master->requestIntroduction(entry.listedAddress, entry.serverId); break;
    case 2: joinPortRange(entry.listedAddress, networkJoin_); break;
    default: join(entry.address, networkJoin_); break;
    }
}

void ClientSystem::startClient(bool network)
{
    if (!socketReady_ || networkMode_ != network)
        setupSocket(network);
    // A client already in the lobby goes straight on to enter. Otherwise a local join begins, and
    // its reply leads to sendEnter from readJoinReply.
    if (state_ == kStateJoined)
        sendEnter();
    else
        joinLocal();
    started_ = true;
}

void ClientSystem::enterState(int state)
{
    // Entering the present state again changes nothing, so a repeated request does not restart its
    // own timer and count.
    if (state_ == state)
        return;
    state_ = state;
    resendTimer_ = kFirstResendSeconds;
    resendCount_ = 0;
    // Resending is on just for the three states that wait for an answer: to the join, to the enter
    // request and to the character.
    resendOff_ = !(state == kStateJoining || state == kStateEntering || state == kStateCharacterSent);
}

// Asks to enter the game. It runs again on each resend while the client waits for the level data.
void ClientSystem::sendEnter()
{
    // Without the game client there is no character to enter with.
    if (!mirror_)
        return;
    sendSimple(NetMessageType::EnterRequest);
    enterState(kStateEntering);
    connection_.resetStates();
    if (networkJoin_)
        runMenuCommand("pushMenu", "WaitingForServer");
}

void ClientSystem::sendCharacter(const NetAddress& address)
{
    if (!mirror_)
        return;
    PackedData message;
    message.packed = true;
    message.writeUInt(static_cast<uint32_t>(NetMessageType::CharacterData), 8);
    // With no world the size goes as -1 and the seed as 0. If the character cannot be written,
    // nothing is sent and the state stays, so a client that is entering goes on asking and gets
    // another chance.
    if (!mirror_->writeCharacter(message, gWorld ? gWorld->getSizeEntryIndex() : -1, gWorld ? gWorld->getSeed() : 0))
        return;
    send(address, message);
    // Later messages, the resends of this one included, go to the address the character was sent
    // to.
    serverAddress_ = address;
    enterState(kStateCharacterSent);
}

// Returns the client to the lobby. The argument is true when the player leaves and false when the
// server ended the game; in the second case a player in a network game is told.
void ClientSystem::leaveGame(bool sendLeave)
{
    // Comes before the test of the state, so a client that is idle or still joining also loses its
    // player.
    clearPlayer();
    // Only a client past the join has a game to leave: one that is idle or
    // still joining would otherwise wait in a lobby it never reached.
    if (state_ < kStateJoined)
        return;
    // The socket, the client id and the prototypes are kept, so the client can enter again without
    // a new join.
    state_ = kStateJoined;
    if (sendLeave)
        sendSimple(NetMessageType::LeaveGame);
    if (!sendLeave && networkJoin_)
        showNetworkMessage("$$NetworkMessageServerLeftGame$$");
}

// Ends the connection and returns to idle. The first argument tells the server, the second asks
// for a notice to the player.
void ClientSystem::disconnect(bool sendDisconnect, bool showMessage)
{
    clearPlayer();
    // Sent before the fields below are cleared, while the client still counts as connected.
    if (sendDisconnect)
        sendSimple(NetMessageType::Disconnect);
    // The socket is not closed here; clearing the mark makes the next join set it up again.
    socketReady_ = false;
    // The notice is left out just for the pair true and false, a quiet departure of the client's
    // own. It also needs a network join, so networkJoin_ has to be read before it is cleared
    // below.
    if (mirror_ && !(sendDisconnect && !showMessage) && networkJoin_)
        showNetworkMessage("$$NetworkMessageServerDisconnect$$");
    networkJoin_ = false;
    state_ = kStateIdle;
    networkMode_ = false;
}

void ClientSystem::disconnectWithMessage(const String& text)
{
    disconnect(false, true);
    // Set after the disconnect, which writes its own general notice first; in the other order this
    // text would be lost.
    showNetworkMessage(text);
}

void ClientSystem::showNetworkMessage(const String& text)
{
    if (networkMessage_.isValid())
        networkMessage_.setString(text);
}

// Cancelling a join drops the connection, while cancelling later only leaves the game and keeps
// the place in the lobby. An idle client has nothing to cancel.
void ClientSystem::cancelWaitingForServer()
{
    if (state_ == kStateJoining)
        disconnect(true, false);
    else if (state_ >= kStateJoined)
        leaveGame(true);
}

void ClientSystem::findLocalServersCommand(const Array<String>&)
{
    if (gClientSystem)
        gClientSystem->findLocalServers();
}

void ClientSystem::joinServerCommand(const Array<String>&)
{
    if (gClientSystem)
        gClientSystem->joinServer();
}

void ClientSystem::joinServerByIPCommand(const Array<String>&)
{
    if (gClientSystem)
        gClientSystem->joinServerByIP();
}

void ClientSystem::cancelWaitingForServerCommand(const Array<String>&)
{
    if (gClientSystem)
        gClientSystem->cancelWaitingForServer();
}

// ---------------------------------------------------------------- input and commands

bool ClientSystem::keyPress(int key, bool down, bool repeat)
{
    const KeyInput* keys = KeyInput::current();
    // True when either code is down, false when there is no keyboard state. In the first test
    // below key 28 is reported as handled and key 15 is not, but neither goes on to the hook or
    // the routes.
    auto held = [keys](int a, int b) { return keys && (keys->isKeyDown(a, false) || keys->isKeyDown(b, false)); };
    // Option with Tab or Return, and Control with Escape, belong to the system.
    if (held(56, 184) && (key == 15 || key == 28))
        return key == 28;
    if (held(29, 157) && key == 1)
        return true;
    // The hook comes first, then the interface, then the editor. The first to answer true ends the
    // search, so their order decides who wins a key.
    if (keyPressHook_ && keyPressHook_(key, down, repeat))
        return true;
    if (inputRoutes_.interfaceKey && inputRoutes_.interfaceKey(key, down, repeat))
        return true;
    if (inputRoutes_.editorKey && inputRoutes_.editorKey(key, down))
        return true;
    // Key bindings come after them once they exist.
    return false;
}

bool ClientSystem::buttonPress(int button, bool down, int x, int y)
{
    // A hook holds the mouse whatever it answers.
    if (mouseButtonHook_)
        return mouseButtonHook_(button, down, x, y);
    bool handled = false;
    // The route's result says whether it decided the click, and handled says how. A true result
    // with handled still false ends the search and returns false.
    if (inputRoutes_.mouseWidget && inputRoutes_.mouseWidget(button, down, handled))
        return handled;
    if (gDebugSystem && gDebugSystem->handleKey(button, down, x, y))
        return true;
    if (inputRoutes_.interfaceButton && inputRoutes_.interfaceButton(button, down, x, y))
        return true;
    if (inputRoutes_.worldMapClick && inputRoutes_.worldMapClick(button, down, x, y))
        return true;
    if (inputRoutes_.editorButton && inputRoutes_.editorButton(button, down, x, y))
        return true;
    // A menu that fills the screen swallows the click, which would otherwise reach the game
    // beneath it.
    if (inputRoutes_.isFullScreenMenuShowing && inputRoutes_.isFullScreenMenuShowing())
        return true;
    // The game gets what none of the others took.
    return mirror_ && mirror_->buttonPress(button, down, x, y);
}

// Removes the hook if it is still the one given. A hook that has replaced it since then stays in
// place.
void ClientSystem::clearKeyPressHook(KeyPressHook hook)
{
    if (keyPressHook_ == hook)
        keyPressHook_ = nullptr;
}

void ClientSystem::serverCommand(const Array<String>& args)
{
    if (args.empty() || args[0].empty())
        return;
    // Each argument reaches the server as the one it is here, blanks and quotes and all.
    const Array<String> rest(args.begin() + 1, args.end());
    queueServerCommand(CommandSystem::buildCommandLine(args[0], rest));
}

void ClientSystem::openBrowserCommand(const String& address)
{
    if (browserOpener_ && !address.empty())
        browserOpener_(address);
}

// Takes the name of a user variable that holds the address, not the address itself. An empty value
// opens nothing.
void ClientSystem::visitWebsite(const String& varName)
{
    if (gUserVarSystem)
        openBrowserCommand(gUserVarSystem->getString(varName));
}

// Finds the player slot of an entity in the server's last information. Returns -1 in a local game,
// for a negative number and for an entity that is no player's.
int ClientSystem::getPlayerSlot(int entityNumber) const
{
    if (!networkMode_ || state_ < kStateJoining || entityNumber < 0)
        return -1;
    for (int i = 0; i < slotEntities_.count(); ++i)
        if (slotEntities_[static_cast<size_t>(i)] == entityNumber)
            return i;
    return -1;
}

// Appends to the text and does not replace it. With both parts wanted, a slot named Bo and a
// record named Mage give "Bo - Mage"; if one is missing, the other stands alone without the dash.
// An entity without a slot adds nothing.
void ClientSystem::appendPlayerLabel(int entityNumber, bool withName, bool withRecordName, String& out) const
{
    int slot = getPlayerSlot(entityNumber);
    if (slot == -1)
        return;
    // The server's text: kept from meaning tokens or colours where it is shown.
    const bool named = withName && slotNames_.validIndex(slot) && !slotNames_[static_cast<size_t>(slot)].empty();
    if (named)
        out += Translation::escapeText(slotNames_[static_cast<size_t>(slot)]);
    if (!withRecordName || !mirror_)
        return;
    // Our own database's name, a token to translate.
    const String record = mirror_->getEntityRecordName(entityNumber);
    if (record.empty())
        return;
    if (named)
        out += " - ";
    out += record;
}

void ClientSystem::setPlayerClass(int playerClass)
{
    // The menus are told of a change, once they exist.
    playerClassShown_ = playerClass;
}

void ClientSystem::keyPressCommand(const Array<String>& args)
{
    if (gClientSystem && args.count() >= 3)
        gClientSystem->keyPress(args[0].toInt(), args[1].toInt() != 0, args[2].toInt() != 0);
}

// The interface is asked first, so that a list under the pointer scrolls; the view zooms in when
// the interface does not take it.
void ClientSystem::mouseScrollUpCommand(const Array<String>&)
{
    if (gClientSystem && gClientSystem->inputRoutes_.interfaceScroll &&
        gClientSystem->inputRoutes_.interfaceScroll(true))
        return;
    if (gClientSystem && gClientSystem->frameServices_.zoomIn)
        gClientSystem->frameServices_.zoomIn();
}

void ClientSystem::mouseScrollDownCommand(const Array<String>&)
{
    if (gClientSystem && gClientSystem->inputRoutes_.interfaceScroll &&
        gClientSystem->inputRoutes_.interfaceScroll(false))
        return;
    if (gClientSystem && gClientSystem->frameServices_.zoomOut)
        gClientSystem->frameServices_.zoomOut();
}

void ClientSystem::buttonPressCommand(const Array<String>& args)
{
    if (gClientSystem && args.count() >= 4)
        gClientSystem->buttonPress(args[0].toInt(), args[1].toInt() != 0, args[2].toInt(), args[3].toInt());
}

void ClientSystem::serverCommandCommand(const Array<String>& args)
{
    if (gClientSystem)
        gClientSystem->serverCommand(args);
}

void ClientSystem::openBrowserCommandHandler(const Array<String>& args)
{
    if (gClientSystem && !args.empty())
        gClientSystem->openBrowserCommand(args[0]);
}

void ClientSystem::visitWebsiteCommand(const Array<String>& args)
{
    if (gClientSystem && !args.empty())
        gClientSystem->visitWebsite(args[0]);
}

// The line goes into the queue as it stands and leaves with the next idle or update message.
void ClientSystem::forwardToServer(const String& line)
{
    if (gClientSystem)
        gClientSystem->queueServerCommand(line);
}

// ---------------------------------------------------------------- the local player

bool ClientSystem::createPlayer(bool load) { return mirror_ && mirror_->createPlayer(load); }

void ClientSystem::saveCharacter()
{
    if (mirror_)
        mirror_->saveCharacter();
}

// Also ends the game for the rest of the class: with inGame_ false, acceptMessage refuses further
// states and clientRun sends idle messages instead of updates.
void ClientSystem::clearPlayer()
{
    if (mirror_)
        mirror_->clearPlayer();
    inGame_ = false;
    started_ = false;
}

// Gives a default position outside a game and while the area editor is active.
Position ClientSystem::getPlayerPosition() const
{
    if (!inGame_ || areaEditorActive_ || !mirror_)
        return Position();
    return mirror_->getInput().position;
}

int ClientSystem::getPlayerEntityNumber() const { return mirror_ ? mirror_->getPlayerEntityNumber() : -1; }

int ClientSystem::getPlayerCovenantIndex() const { return mirror_ ? mirror_->getPlayerCovenantIndex() : -1; }

// In network mode being in the lobby is enough; in local play a game has to be running.
bool ClientSystem::isConnected() const
{
    if (networkMode_)
        return state_ >= kStateJoined;
    return mirror_ && mirror_->isGameRunning();
}

void ClientSystem::getServerInfoText(String& out) const
{
    out += "$$ServerWorld$$: ";
    // The server's world name serves as a key here. The name shown comes from this client's own
    // database, or is a token when the adventure is unknown.
    const DatabaseEntry* entry =
        serverWorldName_.empty() || !gDatabase ? nullptr : gDatabase->findEntry(serverWorldName_);
    static const DatabaseKey kName("Name");
    out += entry ? entry->getString(kName) : String("$$AdventureNone$$");
    out += "\n\n";
    if (slotNames_.empty())
        return;
    out += "$$ServerPlayers$$:\n";
    for (const String& name : slotNames_)
        out += "  " + Translation::escapeText(name) + "\n";
}

// ---------------------------------------------------------------- sending

void ClientSystem::sendSimple(NetMessageType type)
{
    PackedData message;
    message.packed = true;
    message.writeUInt(static_cast<uint32_t>(type), 8);
    // The type followed by the client id is the same layout handleMessage expects when a
    // Disconnect or LeaveGame comes the other way.
    message.writeUInt(clientId_, 32);
    send(serverAddress_, message);
}

bool ClientSystem::send(const NetAddress& to, PackedData& message)
{
    if (!gNetworkSystem)
        return false;
    // Sending anything puts the next keep-alive off, so keep-alives fill just the quiet stretches.
    keepAliveTimer_ = kKeepAliveSeconds;
    return gNetworkSystem->sendMessage(socket_, to, message, clientId_);
}

// Stands in for sendUpdate while there is no game, so that queued commands still reach the server
// from the lobby and while entering.
void ClientSystem::sendIdle(float seconds)
{
    if (state_ < kStateJoined)
        return;
    sendCountdown_ -= seconds;
    if (sendCountdown_ > 0.0f)
        return;
    PackedData message;
    connection_.beginSend(message, NetMessageType::ClientIdle);
    connection_.writeCommands(message);
    connection_.endSend();
    send(serverAddress_, message);
    resetSendTimer();
}

// Sends the player's input and the queued commands at the pace set by resetSendTimer. The
// countdown runs here and in sendIdle, but clientRun calls one or the other in a frame.
void ClientSystem::sendUpdate(float seconds)
{
    if (!inGame_ || !mirror_)
        return;
    sendCountdown_ -= seconds;
    if (sendCountdown_ > 0.0f)
        return;
    PlayerInput input = mirror_->getInput();
    PackedData message;
    connection_.beginSend(message, NetMessageType::ClientUpdate);
    // The input is written as an object against the baseline kept for it. The order and widths of
    // the fields below are the wire format, so a change here needs the same change in the reader.
    message.startObject(connection_.findBaseline(kNetworkObjectTypeUnused, -1), usesTreeMask(kNetworkObjectTypeUnused));
    writePackedPosition(message, input.position, true);
    writePackedPosition(message, input.movePosition, true);
    writePackedDirection(message, input.facing, true);
    message.writeInt(input.action, 32, true);
    message.writeInt(input.actionTarget, 12, true);
    message.writeBool(input.moving, true);
    message.finishObject(true);
    // The finished object passes to the connection as the baseline for a later update, so it must
    // not be freed here.
    connection_.storeBaseline(message.releaseObject(), kNetworkObjectTypeUnused, -1);
    connection_.writeCommands(message);
    connection_.endSend();
    send(serverAddress_, message);
    resetSendTimer();
}

void ClientSystem::resetSendTimer()
{
    int rate = sendFrameRate_.isValid() ? sendFrameRate_.getInt() : 20;
    // A rate out of range is moved to the nearer bound and written back, so the variable shows the
    // rate really in use.
    if (rate < kMinSendRate || rate > kMaxSendRate) {
        rate = rate < kMinSendRate ? kMinSendRate : kMaxSendRate;
        if (sendFrameRate_.isValid())
            sendFrameRate_.setInt(rate);
    }
    // A local server is sent to each frame, since the countdown starts at 0. Over the network a
    // rate of 20 gives a wait of 0.05 seconds.
    sendCountdown_ = NetworkSystem::isLocal(serverAddress_) ? 0.0f : 1.0f / static_cast<float>(rate);
}

void ClientSystem::queueServerCommand(const String& text) { connection_.queueCommand(text); }

// ---------------------------------------------------------------- receiving

void ClientSystem::receiveAll()
{
    if (gNetworkSystem)
        gNetworkSystem->receiveEach(socket_, kMaxMessagesPerFrame,
                                    [this](const NetAddress& from, PackedData& message) { dispatch(from, message); });
}

// Decides by kind, sender and state whether a message is read at all, before its contents are
// looked at. The tests go from the sender to the state, and what no test accepts is refused.
bool ClientSystem::acceptMessage(int type, const NetAddress& from) const
{
    auto is = [type](NetMessageType t) { return type == static_cast<int>(t); };
    // The states of a game this client has left are no longer its to read: the host's own
    // client leaving by the game menu still has its server's last ones queued, and the reset
    // world would take them for damaged.
    if (is(NetMessageType::ServerState) && !inGame_)
        return false;
    // Local senders pass in whatever state the client is. The master server is not the game's
    // server, so its relogin message must pass before the test of the host.
    if (NetworkSystem::isLocal(from) || is(NetMessageType::MasterRelogin))
        return true;
    // Compares the host and not the full address, because a join over a range of ports may be
    // answered from another port than the last one asked.
    bool fromServerHost = NetworkSystem::sameHost(from, serverAddress_);
    // Pieces are taken only from the server's host, like what they carry.
    if (is(NetMessageType::Fragment))
        return fromServerHost;
    // Answers to a query come from servers not joined yet, so they are excused from the test of
    // the host. They are still taken just while the client is idle.
    if (!is(NetMessageType::LanServerInfo) && !fromServerHost)
        return false;
    // Each waiting state takes the answer that moves it on. A second join reply from a remote
    // server that arrives after the first was accepted is thus dropped instead of starting the
    // join over.
    switch (state_) {
    case kStateIdle:
        if (is(NetMessageType::LanServerInfo))
            return true;
        break;
    case kStateJoining:
        if (is(NetMessageType::JoinReply) || is(NetMessageType::Introduction))
            return true;
        break;
    case kStateEntering:
        if (is(NetMessageType::LevelData))
            return true;
        break;
    case kStateCharacterSent:
        if (is(NetMessageType::StartGame))
            return true;
        break;
    case kStateInGame:
        if (is(NetMessageType::ServerState))
            return true;
        break;
    default: break;
    }
    // A new world comes from the client's own server, local or not: a remote
    // client would otherwise keep the old world's levels under the new world's state.
    if (state_ > kStateJoining && (is(NetMessageType::Disconnect) || is(NetMessageType::KeepAlive) ||
                                   is(NetMessageType::ServerIdle) || is(NetMessageType::NewWorld)))
        return true;
    return state_ > kStateJoined && is(NetMessageType::LeaveGame);
}

void ClientSystem::dispatch(const NetAddress& from, PackedData& message)
{
    connection_.receive(from, message, clientId_, *this);
}

// The gate before decoding: it applies the filter, counts the message and renews the timeout. A
// refused message is neither counted nor able to keep a dead connection open.
bool ClientSystem::admitMessage(int type, const NetAddress& from)
{
    if (!acceptMessage(type, from))
        return false;
    // The mask keeps the index between 0 and 255 whatever number the type has.
    ++receivedCounts_[type & 0xFF];
    // Only what the filter takes from the server keeps the connection alive: garbage does not.
    if (NetworkSystem::isLocal(from) || NetworkSystem::sameHost(from, serverAddress_))
        timeout_ = kTimeOutSeconds;
    // The filter lets a local sender's every kind through; the client reads the server's three.
    return type != static_cast<int>(NetMessageType::ClientUpdate) &&
           type != static_cast<int>(NetMessageType::ClientIdle);
}

// Handles the messages that stand alone. StartGame, ServerIdle and ServerState go through
// readSequenced and endSequenced instead.
void ClientSystem::handleMessage(NetMessageType type, const NetAddress& from, PackedData& message)
{
    // Reads the id from the message, so it can be called once per message. A message too short to
    // hold an id must not match by chance, hence the test for a bad read.
    auto idMatches = [&]() {
        uint32_t id = message.readUInt(32);
        return !message.isBad() && id == clientId_;
    };
    switch (type) {
    case NetMessageType::LanServerInfo: readLanServerInfo(from, message); break;
    case NetMessageType::JoinReply: readJoinReply(from, message); break;
    case NetMessageType::LevelData: readLevelData(from, message); break;
    case NetMessageType::NewWorld: readNewWorld(message); break;
    case NetMessageType::Disconnect:
        if (idMatches())
            disconnect(false, true);
        break;
    case NetMessageType::LeaveGame:
        if (idMatches())
            leaveGame(false);
        break;
    // The answer to the request made by retryJoin: the server has sent something itself, and it is
    // joined at the address that came from.
    case NetMessageType::Introduction: join(from, true); break;
    case NetMessageType::MasterRelogin:
        if (gMasterServerClient)
            gMasterServerClient->handleRelogin(from, message);
        break;
    // The state of a game in progress goes to the game client.
    default: break;
    }
}

// Decodes a message of the ordered stream. Server information and sounds are merely set aside in
// decoded_, and endSequenced applies them if the message is taken.
bool ClientSystem::readSequenced(NetMessageType type, const NetAddress&, PackedData& message)
{
    // Clears what an earlier message left, so that its information or sounds cannot be applied
    // with this one.
    decoded_ = Decoded();
    switch (type) {
    case NetMessageType::StartGame: return readStart(message);
    case NetMessageType::ServerIdle: return readServerIdle(message);
    case NetMessageType::ServerState: return readServerState(message);
    default: return false;
    }
}

void ClientSystem::endSequenced(NetMessageType type, const NetAddress&, bool taken)
{
    if (taken) {
        switch (type) {
        case NetMessageType::StartGame:
            // Set here and not in readStart: if the start message is refused, the client goes on
            // waiting and sends its character again.
            inGame_ = true;
            enterState(kStateInGame);
            runMenuCommand("popMenu", "WaitingForServer");
            break;
        case NetMessageType::ServerIdle:
            // An idle message read without prototypes carries no information, and applying the
            // empty one would wipe the player list.
            if (decoded_.hasInfo)
                applyServerInfo(decoded_.info);
            break;
        case NetMessageType::ServerState:
            applyServerInfo(decoded_.info);
            // The entities come from the connection's committed state and not from decoded_, so
            // this belongs in the branch for a message that was taken.
            if (mirror_)
                mirror_->reapplyEntities(connection_.getCommittedState());
            playSounds(decoded_.sounds);
            break;
        default: break;
        }
    }
    // Done for refused messages too, so nothing half decoded outlives its message.
    decoded_ = Decoded();
}

void ClientSystem::readLanServerInfo(const NetAddress& from, PackedData& message)
{
    String name = message.readString();
    int players = message.readInt(32);
    int maximum = message.readInt(32);
    bool password = message.readBool();
    int adventure = message.readInt(32);
    if (message.isBad())
        return;
    // The sender serves as both addresses. The server id is -1 because no master list gave this
    // server a number.
    addAvailableServer(from, from, name, players, maximum, password, -1, adventure);
}

// Takes the server's answer to a join: 0 accepts, 1 to 3 refuse for protocol, password or a full
// server, and 4 asks for a proof of the password. Other results leave the client joining.
void ClientSystem::readJoinReply(const NetAddress& from, PackedData& message)
{
    int result = message.readInt(32);
    if (message.isBad())
        return;
    // This is a question and not a verdict: the state stays at joining, so the resend timer keeps
    // running and the server's next reply is still accepted.
    if (result == 4) {
        // The server asks for the password: the proof goes at once, the password never.
        uint8_t challenge[JoinChallenge::kChallengeBytes];
        for (uint8_t& b : challenge)
            b = static_cast<uint8_t>(message.readUInt(8));
        if (message.isBad())
            return;
        serverAddress_ = from;
        String proof =
            JoinChallenge::makeProof(clientPassword_.isValid() ? clientPassword_.getString() : String(), challenge);
        // With no proof to give, nothing is sent now, and the resend timer later repeats the plain
        // request.
        if (!proof.empty())
            sendJoinRequest(serverAddress_, proof);
        return;
    }

    uint32_t id = 0;
    // Owned by this function until they are handed to prototypes_. The paths that leave earlier
    // with objects read have to delete them.
    PackedDataObject* read[kNetworkObjectTypeCount] = {};
    ServerInfo info;
    bool usable = true;
    if (result == 0) {
        id = message.readUInt(32);
        if (message.isBad())
            return;
        // Without a mirror the rest of an accepted reply is left unread and the client still
        // reaches the lobby.
        if (mirror_) {
            bool ok = mirror_->readJoinState(message, read);
            if (ok) {
                // The server's information follows the mirror's part and is read against no
                // baseline. Its object becomes the prototype that the idle and state messages
                // depend on.
                message.startObjectRead(nullptr, false);
                ok = readServerInfo(message, info);
                message.clearObjectMode();
                read[kNetworkObjectTypeServer] = message.releaseObject();
            }
            // Damage and mismatch are kept apart. A damaged reply is dropped quietly and the
            // client keeps joining; a reply that reads well but does not fit ends the join further
            // down with the protocol message.
            if (message.isBad()) {
                // A damaged reply: the next resend brings another.
                for (PackedDataObject*& o : read)
                    delete o;
                return;
            }
            usable = ok;
        }
    }

    // The server may have answered from another port than the last one asked, so its address is
    // taken from the reply.
    serverAddress_ = from;
    runMenuCommand("popMenu", "WaitingForServer");
    runMenuCommand("popMenu", "MultInternet");
    // Written before the verdict is looked at; a refusal below replaces it with its own text.
    if (networkJoin_)
        showNetworkMessage("$$NetworkMessageJoinedServer$$");
    if (result == 0 && !usable) {
        // The prototypes of another build.
        for (PackedDataObject*& o : read)
            delete o;
        disconnectWithMessage("$$NetworkMessageIncorrectProtocol$$");
        return;
    }
    switch (result) {
    case 0: break;
    case 1: disconnectWithMessage("$$NetworkMessageIncorrectProtocol$$"); return;
    case 2: disconnectWithMessage("$$NetworkMessageIncorrectPassword$$"); return;
    case 3: disconnectWithMessage("$$NetworkMessageServerFull$$"); return;
    default: return;
    }
    // Taken over once the join is certain to succeed, so a refused join leaves the old id and
    // prototypes as they were.
    clientId_ = id;
    // The old prototypes are freed before their pointers are overwritten, which would leak them.
    clearPrototypes();
    if (mirror_) {
        // Ownership passes to prototypes_ here, so the objects in read must not be deleted after
        // this.
        for (int t = 0; t < kNetworkObjectTypeCount; ++t)
            prototypes_[t] = read[t];
        applyServerInfo(info);
    }
    enterState(kStateJoined);
    // A network join waits for the start command, which enters.
    if (!networkMode_)
        sendEnter();
}

// Builds the world the server names and answers with the character. Unknown worlds and messages
// with data left over are ignored, and the enter request is then repeated.
void ClientSystem::readLevelData(const NetAddress& from, PackedData& message)
{
    int size = message.readInt(32);
    uint32_t seed = message.readUInt(32);
    String name = message.readString();
    if (message.isBad() || !message.isReadWhole() || !isKnownWorld(size, name) || !gWorld)
        return;
    if (!gWorld->rebuildIfChanged(size, seed, name))
        return;
    // Sent after the rebuild, because the character message carries the size and seed of the world
    // that now stands.
    sendCharacter(from);
}

bool ClientSystem::readStart(PackedData& message)
{
    int startLevel = message.readInt(32);
    int size = message.readInt(32);
    uint32_t seed = message.readUInt(32);
    String name = message.readString();
    uint32_t secondSeed = message.readUInt(32);
    // The commands sit behind the world's data in the message, so they have to be read before the
    // test that the message was read to its end.
    if (!connection_.readCommands(message))
        return false;
    if (message.isBad() || !message.isReadWhole() || !isKnownWorld(size, name) || !gWorld ||
        !gWorld->rebuildIfChanged(size, seed, name))
        return false;
    gWorld->setSecretSeed(secondSeed);
    // Tested after the rebuild, since the valid levels are those of the new world.
    if (!gWorld->isValidLevel(startLevel))
        return false;
    // The commands run once the world stands.
    gWorld->addPlayer(-1, startLevel);
    currentLevel_ = startLevel;
    if (mirror_)
        mirror_->setPlayerLevel(startLevel);
    return true;
}

// Replaces the world during a session. The message brings a size and seeds but no adventure name,
// so the present adventure is kept.
void ClientSystem::readNewWorld(PackedData& message)
{
    int size = message.readInt(32);
    uint32_t seed = message.readUInt(32);
    uint32_t secondSeed = message.readUInt(32);
    if (message.isBad() || !message.isReadWhole() || !gWorld)
        return;
    // A copy, because the rebuild takes the name as an argument while it changes the world the
    // name came from.
    String name = gWorld->getName();
    if (!isKnownWorld(size, name) || !gWorld->rebuildIfChanged(size, seed, name))
        return;
    gWorld->setSecretSeed(secondSeed);
    // The message names no level, so the player starts on level 0, unlike readStart, which is told
    // where to begin.
    gWorld->addPlayer(-1, 0);
    currentLevel_ = 0;
    if (mirror_)
        mirror_->resetForNewWorld();
}

bool ClientSystem::readServerIdle(PackedData& message)
{
    if (!connection_.readCommands(message))
        return false;
    if (!prototypes_[kNetworkObjectTypeServer]) {
        // Without the join's prototypes there is nothing to decode against.
        skipRest(message);
        return true;
    }
    message.startObjectRead(connection_.findBaseline(kNetworkObjectTypeServer, -1),
                            usesTreeMask(kNetworkObjectTypeServer));
    bool ok = readServerInfo(message, decoded_.info);
    message.clearObjectMode();
    // The object passes to the connection, to serve as a baseline for later server information.
    connection_.storeBaseline(message.releaseObject(), kNetworkObjectTypeServer, -1);
    // Tells endSequenced that there is something to apply; the branch above that skips the rest
    // leaves this false.
    decoded_.hasInfo = true;
    return ok;
}

bool ClientSystem::readServerState(PackedData& message)
{
    // Without the join's prototypes and a mirror nothing can be decoded.
    bool ok = connection_.readCommands(message) && mirror_ && prototypes_[kNetworkObjectTypeServer];
    // The parts follow one another without markers: commands, server information, the mirror's
    // update, covenants, the player, then sounds. Each starts where the last one ended, so the
    // first failure skips the rest.
    if (ok) {
        message.startObjectRead(connection_.findBaseline(kNetworkObjectTypeServer, -1),
                                usesTreeMask(kNetworkObjectTypeServer));
        ok = readServerInfo(message, decoded_.info);
        message.clearObjectMode();
        connection_.storeBaseline(message.releaseObject(), kNetworkObjectTypeServer, -1);
    }
    ok = ok && mirror_->readUpdate(message, *this) && !message.isBad();
    ok = ok && mirror_->readCovenantState(message, *this) && !message.isBad();
    if (ok) {
        message.startObjectRead(connection_.findBaseline(kNetworkObjectTypePlayer, -1),
                                usesTreeMask(kNetworkObjectTypePlayer));
        ok = mirror_->readPlayer(message) && !message.isBad();
        message.clearObjectMode();
        connection_.storeBaseline(message.releaseObject(), kNetworkObjectTypePlayer, -1);
    }
    // Sounds are just collected here. They are played by endSequenced, so a refused message is not
    // heard.
    ok = ok && readSounds(message, decoded_.sounds);
    // Reached after a failure as well, so a part that stopped halfway does not leave the message
    // in object mode.
    message.clearObjectMode();
    return ok;
}

bool ClientSystem::readDeletions(PackedData& message)
{
    // One bit says whether a list follows. Its absence is a normal case and counts as success
    // unless the bit itself could not be read.
    if (!message.readBool())
        return !message.isBad();
    int count = message.readInt(12);
    // An empty list is told by the bit above, so a count of 0 is damage, as is one above the
    // number of entity slots. The count is also checked against the message before the loop relies
    // on it.
    if (message.isBad() || count < 1 || count > kEntitySlots || !message.checkReadCount(count, 12, 2)) {
        message.markBad("deletion count");
        return false;
    }
    for (int i = 0; i < count; ++i) {
        int number = message.readInt(12);
        if (message.isBad() || number < 0 || number >= kEntitySlots) {
            message.markBad("deleted entity number");
            return false;
        }
        // The number can be used again for another entity, which must not be decoded against the
        // one that is gone.
        connection_.removeBaseline(kNetworkObjectTypeEntity, number);
    }
    return true;
}

// Reads the start of one entity record. Returns 1 for a record, 0 at the end of the list and -1
// for damage, in which case the message is marked bad too.
int ClientSystem::readEntityRecordHead(PackedData& message, int& number, int& type)
{
    number = message.readInt(12);
    if (!message.isBad() && number == -1)
        return 0;
    // Four bits can hold 0 to 15, which is wider than the range of entity types, so the value
    // needs the test below. The end mark of -1 has no type after it, and the type is then left
    // unset.
    type = static_cast<int>(message.readUInt(4));
    if (message.isBad() || number < 0 || number >= kEntitySlots || type < kNetworkObjectTypeActor ||
        type > kNetworkObjectTypeTrapGround) {
        message.markBad("entity record");
        return -1;
    }
    return 1;
}

bool ClientSystem::readSounds(PackedData& message, Array<ReceivedSound>& out)
{
    out.clear();
    if (!message.readBool())
        return !message.isBad();
    int count = message.readInt(32);
    if (message.isBad() || count < 1 || count > kMaxSounds) {
        message.markBad("sound count");
        return false;
    }
    for (int i = 0; i < count; ++i) {
        ReceivedSound sound;
        sound.resource = message.readInt(32);
        sound.owner = message.readInt(32);
        sound.position = readPackedPosition(message);
        sound.minDistance = message.readFloat();
        // An owner of -1 is allowed. The numbers are tested for being finite because a NaN would
        // slip through ordinary comparisons. The resource index is not tested, since getHandle
        // gives an empty handle for one it does not know.
        if (message.isBad() || sound.owner < -1 || sound.owner >= kEntitySlots || !std::isfinite(sound.position.x) ||
            !std::isfinite(sound.position.y) || !std::isfinite(sound.minDistance)) {
            message.markBad("sound");
            return false;
        }
        out.push_back(sound);
    }
    return true;
}

void ClientSystem::playSounds(const Array<ReceivedSound>& sounds)
{
    for (const ReceivedSound& sound : sounds) {
        // An index the table does not hold plays nothing; the reference taken goes with it.
        ResourceHandle handle = getHandle(sound.resource);
        if (handle.isValid() && frameServices_.playSound)
            frameServices_.playSound(handle, sound.owner, sound.position, sound.minDistance);
    }
}

// ---------------------------------------------------------------- shared handles

bool ClientSystem::isSharedHandle(int index, const String& name)
{
    // The table grows to fit the index, so the upper limit also bounds how much memory the server
    // can make it take.
    if (index < 0 || index > kMaxHandleIndex || name.empty())
        return false;
    // The name comes from the server and is used to request a resource, so it has to be a relative
    // path that cannot climb: "sound/hit.wav" passes, while "/hit.wav", "c:hit.wav" and
    // "../hit.wav" do not.
    if (name[0] == '/' || name[0] == '\\' || name.find(':') != String::npos || name.find("..") != String::npos)
        return false;
    // Upper and lower case are equal, so "HIT.WAV" passes. The length is compared first, because
    // the subtraction would wrap around for a name shorter than the suffix.
    auto endsWith = [&name](const char* suffix) {
        String s(suffix);
        return name.length() >= s.length() && String(name.substr(name.length() - s.length())).compareNoCase(s) == 0;
    };
    return endsWith(".wav") || endsWith(".ogg") || endsWith(".snd") || endsWith(".mdl");
}

// Ties an index of the server's to a resource here, so that later messages can name a sound by
// number. Giving an index again replaces its entry.
void ClientSystem::setHandle(int index, const String& name)
{
    if (!isSharedHandle(index, name)) {
        ++refusedHandles_;
        // The name is cut to 64 bytes, so a long one cannot flood the log.
        connection_.getDropLog().noteCommand(
            PeerCommand::Value, String::format("Refused the shared handle %d %.64s\n", index, name.c_str()),
            kPrintWarning);
        return;
    }
    // Indexes may come in any order: 5 in an empty table makes six entries, and 0 to 4 stay empty
    // until they are named.
    if (handleMap_.count() <= index)
        handleMap_.resize(static_cast<size_t>(index) + 1);
    // The reference is taken after the resize, which may move the entries.
    ClientHandleMap& entry = handleMap_[static_cast<size_t>(index)];
    entry.name = name;
    if (gResourceSystem)
        gResourceSystem->request(name, entry.handle);
}

ResourceHandle ClientSystem::getHandle(int index) const
{
    // The empty handle returned for an unknown index is not valid, which is how playSounds knows
    // to skip it.
    if (!handleMap_.validIndex(index))
        return ResourceHandle();
    return handleMap_[static_cast<size_t>(index)].handle;
}

String ClientSystem::getHandleName(int index) const
{
    return handleMap_.validIndex(index) ? handleMap_[static_cast<size_t>(index)].name : String();
}

void ClientSystem::handleCommand(const Array<String>& args)
{
    if (!gClientSystem || args.count() < 2)
        return;
    gClientSystem->setHandle(args[0].toInt(), args[1]);
}

bool ClientSystem::readServerInfo(PackedData& message, ServerInfo& out)
{
    out = ServerInfo();
    out.worldName = message.readString();
    int count = message.beginReadArray();
    // Tested before the loop, so a damaged count cannot fill the lists without limit.
    if (count < 0 || count > kMaxServerSlots) {
        message.markBad("server information slots");
        return false;
    }
    // The three lists grow together, so one index means the same slot in all of them. The loop
    // also ends as soon as a read fails.
    for (int i = 0; i < count && !message.isBad(); ++i) {
        out.slotEntities.push_back(message.readInt(32));
        out.slotNames.push_back(message.readString());
        out.slotPositions.push_back(readPackedPosition(message));
    }
    message.endReadArray();
    return !message.isBad();
}

// Used for the join reply and for the idle and state messages. The lists are replaced whole, so a
// player who has left disappears with the next information.
void ClientSystem::applyServerInfo(const ServerInfo& info)
{
    serverWorldName_ = info.worldName;
    slotEntities_ = info.slotEntities;
    slotNames_ = info.slotNames;
    slotPositions_ = info.slotPositions;
}

void ClientSystem::runPeerCommand(const String& line)
{
    if (!gCommandSystem)
        return;
    // Only the commands the server may send run; what else it sends is counted and logged within limits.
    switch (gCommandSystem->executeChecked(line, true, CommandSource::Server)) {
    case CommandOutcome::Unknown:
        connection_.getDropLog().noteCommand(PeerCommand::Unknown,
                                             String::format("Unknown command - %s\n", line.c_str()));
        break;
    case CommandOutcome::Refused:
        connection_.getDropLog().noteCommand(PeerCommand::Refused,
                                             String::format("Refused a command of the server - %s\n", line.c_str()));
        break;
    case CommandOutcome::Handled: break;
    }
}

PackedDataObject* ClientSystem::getPrototypeObject(int type) const
{
    return type >= 0 && type < kNetworkObjectTypeCount ? prototypes_[type] : nullptr;
}

// The pointers are cleared after the delete, so the function can run again, as it does on each
// accepted join and in the destructor.
void ClientSystem::clearPrototypes()
{
    for (PackedDataObject*& p : prototypes_) {
        delete p;
        p = nullptr;
    }
}

// ---------------------------------------------------------------- upkeep

void ClientSystem::updateConnection(float seconds)
{
    if (state_ >= kStateJoined) {
        keepAliveTimer_ -= seconds;
        // The timer is not set again here because send does it.
        if (keepAliveTimer_ < 0.0f)
            sendSimple(NetMessageType::KeepAlive);
    }
    // A queue the server never acknowledges ends the connection as silence does.
    bool overflowed = !connection_.update(seconds) && state_ != kStateIdle;
    bool silent = false;
    // The timeout runs in the lobby and while joining as well as in a game, but not for a local
    // server, which may be silent without being gone.
    if (state_ != kStateIdle && !NetworkSystem::isLocal(serverAddress_)) {
        timeout_ -= seconds;
        silent = timeout_ < 0.0f;
    }
    if (silent || overflowed) {
        // The server is told in case it still listens, and a player in a network game is shown the
        // notice.
        disconnect(true, true);
        return;
    }
    if (resendOff_)
        return;
    resendTimer_ -= seconds;
    if (resendTimer_ > 0.0f)
        return;
    // In the other states no branch matches and nothing is sent. This matters because leaveGame
    // and disconnect set state_ directly and can leave the resending switched on.
    if (state_ == kStateEntering)
        sendEnter();
    else if (state_ == kStateCharacterSent)
        sendCharacter(serverAddress_);
    else if (state_ == kStateJoining)
        retryJoin(resendCount_);
    // Raised after the attempt, so the first retry of a join is number 0. The first wait is
    // kFirstResendSeconds, the later ones kResendSeconds.
    ++resendCount_;
    resendTimer_ = kResendSeconds;
}

// ---------------------------------------------------------------- the frame

void ClientSystem::clientStart()
{
    ProfileScope profile(kProfileClientStart);
    if (frameServices_.inputFrameStart)
        frameServices_.inputFrameStart();
    if (frameServices_.clearLights)
        frameServices_.clearLights();
    // A ready socket is enough, since the answers to a server search arrive before a game is
    // started.
    if (started_ || socketReady_)
        receiveAll();
    // Comes after the messages, so the entity is looked for among those the server has just
    // updated.
    if (started_ && mirror_)
        mirror_->updateEntityUnderMouse();
}

void ClientSystem::clientRun(float seconds)
{
    ProfileScope profile(kProfileClientRun);
    // Runs before inGame_ is tested, because it may disconnect and end the game within this frame.
    updateConnection(seconds);
    if (!inGame_) {
        sendIdle(seconds);
    } else {
        if (mirror_ && !isPaused()) {
            mirror_->update(seconds);
            // The local player can change level during the update, so the level is copied out
            // again each time.
            currentLevel_ = mirror_->getInput().position.level;
        }
        // Also while paused: the server hears the client every frame.
        sendUpdate(seconds);
    }
    if (frameServices_.updateEffects)
        frameServices_.updateEffects(seconds);
    if (frameServices_.updateEditors)
        frameServices_.updateEditors(seconds);
    if (frameServices_.setFrameSeconds)
        frameServices_.setFrameSeconds(seconds);
    if (mirror_)
        mirror_->updateMusic(seconds);
}

void ClientSystem::clientEnd(float seconds)
{
    ProfileScope profile(kProfileClientEnd);
    if (inGame_ && mirror_ && mirror_->isGameRunning()) {
        // Done before anything is drawn, so the frame shows the player where this frame's movement
        // ended.
        mirror_->updatePlayerEntity();
        if (frameServices_.addTextMessage) {
            if (showPlayerPosition_.isValid() && showPlayerPosition_.getInt() != 0) {
                const Position at = mirror_->getInput().position;
                frameServices_.addTextMessage(String::format("%d %.1f %.1f", at.level, at.x, at.y), 10.0f, 30.0f, 1.5f,
                                              kTextTypePosition, 0, false);
            }
            if (isPaused())
                frameServices_.addTextMessage(String::format("%s$$Paused$$", makeMarkupCode('f', 5).c_str()), 320.0f,
                                              50.0f, 0.0f, kTextTypePaused, 1, false);
        }
    }
    if (frameServices_.updateSound)
        frameServices_.updateSound();
    if (frameServices_.drawFrame)
        frameServices_.drawFrame(seconds);
    if (frameServices_.inputFrameEnd)
        frameServices_.inputFrameEnd();
    // Variables changed through the console take effect here, once a frame. Clearing the mark
    // keeps the same change from being applied again.
    if (maxThreshold_.isValid() && maxThreshold_.hasChanged()) {
        MemorySystem::setThreshold(maxThreshold_.getInt());
        maxThreshold_.clearChanged();
    }
    if (recvDataRate_.isValid() && recvDataRate_.hasChanged()) {
        // The server learned the rate from the join request, so a change made later has to be sent
        // to it as a command.
        queueServerCommand(String::format("dataRate %d", recvDataRate_.getInt()));
        recvDataRate_.clearChanged();
    }
}

// Tells whether the local simulation stands still. The reasons are independent, and one is enough.
bool ClientSystem::isPaused() const
{
    // A network game cannot be paused from here, because its server runs on for the other players.
    if (!inGame_ || (networkMode_ && state_ > kStateIdle))
        return false;
    // The pause set by hand and the one set by a menu are separate variables, so closing a menu
    // does not lift a pause the player asked for.
    if ((paused_.isValid() && paused_.getInt() != 0) || (pausedAuto_.isValid() && pausedAuto_.getInt() != 0))
        return true;
    if (mirror_ && mirror_->isPauseRequested())
        return true;
    // A window in the background pauses the game while pauseWhenInactive is on, which is its
    // default.
    return pauseWhenInactive_.isValid() && pauseWhenInactive_.getInt() != 0 && gSystemInfo &&
           !gSystemInfo->windowActive;
}

// Sets the automatic pause of menus. Outside a game it does nothing, so a menu of the front end
// does not leave the next game paused.
void ClientSystem::pauseFromMenu()
{
    if (inGame_ && pausedAuto_.isValid())
        pausedAuto_.setString("1");
}

void ClientSystem::unpauseFromMenu()
{
    if (inGame_ && pausedAuto_.isValid())
        pausedAuto_.setString("0");
}
