/*
 * Keeps a session with a master server, through which the player finds internet games and a hosted
 * game is made known. login() sends a session key in a sealed block; the reply brings the session
 * id that the later requests carry through sendSealed(). update() must run each frame: it drives
 * the retry, give-up, cooldown and announce timers, then receive() hands arriving messages to
 * dispatch() and its handlers. Login, list, search and zone requests share one pending slot with
 * its two timers. When the master server asks for a new login, the last request is remembered and
 * sent again afterwards.
 */
#include "net/MasterServerClient.h"

#include <cstdlib>

#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/loc/Translation.h"
#include "engine/platform/PlatformSystem.h"
#include "game/world/World.h"
#include "net/ClientMirror.h"
#include "net/ClientSystem.h"
#include "net/ServerSystem.h"
#include "net/transport/MasterServerChannel.h"

// The one instance, owned by create() and destroy(). The console commands are static and look it
// up on every call, so they do nothing while it is null.
MasterServerClient* gMasterServerClient = nullptr;

namespace {

constexpr int kOfficialAdventures = 30;
constexpr int kMaxMessagesPerFrame = 256;
constexpr const char* kZonesFile = "zones.cfg";

// The constant fields of the login, the master server's own.
constexpr int kLoginConstants[] = {1, 0, 1};
constexpr int kLoginTrailer[] = {0, 1};

// The packed flag is set before anything is written. dispatch() sets the same flag on an arriving
// message before it reads, so both directions use one encoding.
PackedData packedMessage()
{
    PackedData message;
    message.packed = true;
    return message;
}

// One entry of a received list, held here until the whole list has been read. joinAddress equals
// address unless the message carries a second one.
struct ListedServer {
    NetAddress address;
    NetAddress joinAddress;
    String name;
    int players = 0;
    int maximum = 0;
    bool password = false;
    int serverId = -1;
    int adventure = -1;
};

// The whole list or nothing: a count or a text out of bounds refuses it, with why.
bool readServerList(PackedData& body, Array<ListedServer>& out, const char*& why)
{
    // The reason that stands for every failed read below; the two limits replace it with their own
    // text.
    why = "it does not read whole";
    int count = body.readInt(32);
    if (body.isBad())
        return false;
    // The count comes from the message, so it is bounded before it drives the loop. The check
    // after this one sets the least size of an entry: 48 + 2 + 8 + 4 * 17 = 126 bits, so ten
    // servers need at least 1260.
    if (count < 0 || count > MasterServerClient::kMaxListedServers) {
        why = "it lists more servers than a list holds";
        return false;
    }
    // An address, two bools, an empty name and four short numbers at the least.
    if (!body.checkReadCount(count, 48 + 2 + 8 + 4 * 17, 0))
        return false;
    for (int i = 0; i < count; ++i) {
        ListedServer s;
        NetworkSystem::readAddress(body, s.address);
        s.joinAddress = s.address;
        if (body.readBool())
            NetworkSystem::readAddress(body, s.joinAddress);
        s.name = body.readString();
        s.players = body.readInt(32);
        s.maximum = body.readInt(32);
        s.password = body.readBool();
        s.serverId = body.readInt(32);
        s.adventure = body.readInt(32);
        // One check after the entry's reads covers them all, before the entry is kept. On false,
        // out may already hold earlier servers, so the caller must use it only on true.
        if (body.isBad())
            return false;
        if (s.name.length() > MasterServerClient::kMaxListedText) {
            why = "a server's name is too long";
            return false;
        }
        out.push_back(std::move(s));
    }
    return true;
}

} // namespace

void MasterServerClient::create()
{
    delete gMasterServerClient;
    gMasterServerClient = new MasterServerClient();
}

void MasterServerClient::destroy()
{
    if (!gMasterServerClient)
        return;
    // The logout message goes out through socket_, so it has to come before the socket is closed
    // and the object deleted.
    gMasterServerClient->logout();
    if (gNetworkSystem && gMasterServerClient->socket_.open)
        gNetworkSystem->closeSocket(gMasterServerClient->socket_, false);
    delete gMasterServerClient;
    // With the pointer cleared, a second destroy() or a late command finds nothing to act on.
    gMasterServerClient = nullptr;
}

void MasterServerClient::init()
{
    if (gCommandSystem) {
        gCommandSystem->registerCommand("MasterServerLogin", &loginCommand, "", "", "Logins into the master server",
                                        true, 0);
        gCommandSystem->registerCommand("cancelWaitingForMasterServer", &cancelCommand, "", "",
                                        "Cancels waiting for the master server to respond", true, 0);
        gCommandSystem->registerCommand("getInternetServers", &getInternetServersCommand, "", "",
                                        "Gets some internet servers from master server", true, 0);
        gCommandSystem->registerCommand("searchForServer", &searchForServerCommand, "", "",
                                        "Searches for a named server from master server", true, 0);
        gCommandSystem->registerInfoProc("getAvailableZones", &getAvailableZones);
    }
    zone_.registerVar("zone", "0");
    searchServerName_.registerVar("SearchServerName", "");
    defaultHost_.registerVar(kDefaultHostVar, "");
    // Who the player is at the master server: never shown, logged or saved.
    identity_.registerVar(kIdentityVar, "", true);
    // Comes after the variables are registered: without a usable stored list it falls back to the
    // default zone, whose host is read from defaultHost_.
    readZones();
}

// ---------------------------------------------------------------- the frame

void MasterServerClient::update(float elapsedSeconds)
{
    updateTimers(elapsedSeconds);
    if (announcing_) {
        announceTimer_ -= elapsedSeconds;
        // announce() sets the timer again only when it really announces. Without a session the
        // timer stays below zero and the announcement is tried every frame until a login succeeds.
        if (announceTimer_ < 0.0f)
            announce();
        // A slot is free again, so the next time the server fills up serverFull() may announce
        // afresh.
        if (fullCount_ > 0 && gServerSystem && gServerSystem->countSlotsTaken() < gServerSystem->getMaxPlayers())
            fullCount_ = 0;
    }
    if (listCooldown_ > 0.0f)
        listCooldown_ -= elapsedSeconds;
    if (searchCooldown_ > 0.0f)
        searchCooldown_ -= elapsedSeconds;
    receive();
}

// Runs the two clocks of the pending request: the short one sends it again, the long one ends it.
// A retry sets only the short one anew, so repeated sending cannot put off the end.
void MasterServerClient::updateTimers(float elapsedSeconds)
{
    if (pendingRequest_ == kRequestNone)
        return;
    retryTimer_ -= elapsedSeconds;
    if (retryTimer_ < 0.0f) {
        // Each case passes retry as true. Without it the list and search requests would be stopped
        // by their own pending state, and the login by its waiting state.
        switch (pendingRequest_) {
        case kRequestLogin: login(true, silentLogin_); break;
        case kRequestServers: requestServers(true); break;
        case kRequestZone: sendZone(true); break;
        case kRequestSearch: searchForServer(true); break;
        default: break;
        }
    }
    // The retry may have ended the request (a login that cannot be sealed).
    if (pendingRequest_ == kRequestNone)
        return;
    giveUpTimer_ -= elapsedSeconds;
    if (giveUpTimer_ < 0.0f) {
        // Only a login tells the player that time ran out; the other requests end silently.
        if (pendingRequest_ == kRequestLogin)
            fail(kTimedOut);
        pendingRequest_ = kRequestNone;
    }
}

// There is one slot for all requests, so starting another one replaces the earlier, which is then
// no longer sent again.
void MasterServerClient::startPending(int request, bool retry)
{
    pendingRequest_ = request;
    retryTimer_ = kRetrySeconds;
    if (!retry)
        giveUpTimer_ = kGiveUpSeconds;
}

// ---------------------------------------------------------------- login

int MasterServerClient::currentZone() const { return zone_.isValid() ? zone_.getInt() : 0; }

void MasterServerClient::setupSocket()
{
    if (!gNetworkSystem)
        return;
    gNetworkSystem->setLocalMode(false);
    gNetworkSystem->init();
    gNetworkSystem->makeSocketAddress(socket_.address, gNetworkSystem->mapPort(kClientPort), false, true);
    if (!gNetworkSystem->openSocket(socket_, false))
        reportError("Couldn't setup socket\n");
    else
        gNetworkSystem->drain(socket_);
    // login() writes this key into its sealed block, so it must exist before the first login
    // message is built.
    MasterServerChannel::newSessionKey();
    // Set whether or not the socket opened, so login() does not repeat the setup. sendSealed() and
    // receive() look at socket_.open themselves.
    socketReady_ = true;
}

// Starts a login or repeats an unanswered one (retry). A silent login changes no menus. With a
// session in place it only acts on a changed zone: if the new zone has the same host, a zone
// message is enough; if the host differs, it logs out and goes on to a full login there.
void MasterServerClient::login(bool retry, bool silent)
{
    int zone = currentZone();
    if (zone < 0 || zone >= zonesNum_)
        zone_.setInt(0);
    if (loginState_ == kLoggedIn) {
        if (hasZoneServerChanged()) {
            logout();
        } else if (hasZoneChanged()) {
            sendZone(false);
            return;
        }
    }
    // After the logout above the state is logged out and the login goes on. An unchanged session,
    // a login already waiting and a failed one stop here.
    if (loginState_ != kLoggedOut && !retry)
        return;
    if (!socketReady_)
        setupSocket();

    PackedData message = packedMessage();
    message.writeUInt(static_cast<uint32_t>(MasterServerMessageType::Login), 4);
    // Drawn anew for every attempt, retries included. A refusal counts only if it repeats the
    // latest id, so a late one for an earlier attempt is ignored.
    loginId_ = RandomSystem::randomRaw(0);
    message.writeUInt(loginId_, 32);
    for (int c : kLoginConstants)
        message.writeInt(c, 32);
    message.writeInt(zoneListVersion_, 32);
    // Remembered as the zone this session belongs to. resolveServerAddress() picks the host by it
    // and hasZoneChanged() compares against it, so it is set before either is used.
    sessionZone_ = currentZone();
    message.writeInt(sessionZone_, 32);
    for (int c : kLoginTrailer)
        message.writeInt(c, 32);
    // 0 stands for Windows, 1 for Mac and 2 for anything else, also when there is no platform
    // system to ask.
    int platform = 2;
    if (gPlatformSystem && gPlatformSystem->isWindows())
        platform = 0;
    else if (gPlatformSystem && gPlatformSystem->isMac())
        platform = 1;
    message.writeInt(platform, 32);

    PackedData plain = packedMessage();
    String identity = identity_.isValid() ? identity_.getString() : String();
    // The cast keeps characters above 127 in the range 128 to 255 instead of turning them into
    // negative numbers. The session key follows directly after the last character.
    for (char c : identity)
        plain.writeUInt(static_cast<uint8_t>(c), 8);
    bool sealed = MasterServerChannel::writeSessionKey(plain);
    if (!sealed)
        reportError("No master server session key; the login can't be sealed\n");
    else
        sealed = MasterServerChannel::encryptLoginBlock(plain, message);
    // The plain block holds the session key.
    plain.clear();

    // These are set before fail() can run, because it reads the pending request and the silent
    // flag to decide whether to leave the waiting page and show the error.
    silentLogin_ = silent;
    loginState_ = kWaitingForReply;
    startPending(kRequestLogin, retry);
    if (!sealed) {
        // Never sent: it fails as an unanswered login does, without the wait.
        fail(kTimedOut);
        return;
    }
    // The host is looked up again on every attempt, and the request is already pending, so a name
    // that cannot be resolved now may still work on a retry.
    if (resolveServerAddress()) {
        if (gNetworkSystem)
            gNetworkSystem->send(socket_, serverAddress_, message);
    } else if (!retry) {
        // Warned about on the first attempt only, so that the retries don't fill the log.
        reportWarning("The master server's host of zone %d is not known; the login is not sent\n", sessionZone_);
    }
}

bool MasterServerClient::resolveServerAddress()
{
    // Cleared first: after a failed lookup sendSealed() refuses to send and isFromMasterServer()
    // accepts nobody, instead of both using the previous zone's address.
    hasServerAddress_ = false;
    serverAddress_ = NetAddress();
    if (sessionZone_ < 0 || sessionZone_ >= zoneServerNames_.count())
        return false;
    String text = NetworkSystem::resolveHostName(zoneServerNames_[static_cast<size_t>(sessionZone_)]);
    // The resolved text ends in a line break.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (text.empty() || !NetworkSystem::isValidIpAddress(text))
        return false;
    NetworkSystem::makeAddress(serverAddress_, text, serverPort_);
    hasServerAddress_ = true;
    return true;
}

// Not a pure query: a zone out of range is set back to 0 before the comparison. With three zones,
// a setting of 5 becomes 0 and counts as changed unless the session is in zone 0.
bool MasterServerClient::hasZoneChanged()
{
    int zone = currentZone();
    if (zone >= 0 && zone < zonesNum_)
        return zone != sessionZone_;
    zone_.setInt(0);
    return sessionZone_ != 0;
}

bool MasterServerClient::hasZoneServerChanged()
{
    if (!hasZoneChanged())
        return false;
    // The session's zone may lie beyond a list that has since been replaced by a shorter one. Its
    // host can't be compared then, so it counts as another server.
    if (sessionZone_ < 0 || sessionZone_ >= zonesNum_)
        return true;
    // hasZoneChanged() has just put the setting into range, so it can be used as an index.
    int zone = currentZone();
    const String& was = zoneServerNames_[static_cast<size_t>(sessionZone_)];
    const String& now = zoneServerNames_[static_cast<size_t>(zone)];
    // Host names don't depend on upper or lower case, so a difference in case alone must not cost
    // the session.
    return was.compareNoCase(now) != 0;
}

// A refusal is a nonzero code followed by the login id, both unsealed. A success is a zero, a
// sealed block with the session id, and after it the zone list, unsealed.
void MasterServerClient::handleLoginReply(PackedData& message)
{
    int result = message.readInt(32);
    if (message.isBad())
        return;
    if (result != 0) {
        // A refusal matters only while a login is waiting; it can't end a session that already
        // stands.
        if (loginState_ == kWaitingForReply) {
            uint32_t id = message.readUInt(32);
            if (!message.isBad() && id == loginId_)
                fail(result);
        }
        return;
    }
    PackedData body;
    // A block that can't be opened leaves the login pending, so the retries go on until an answer
    // is good or time runs out.
    if (!MasterServerChannel::decryptBlock(message, body))
        return;
    int session = body.readInt(32);
    if (body.isBad())
        return;
    sessionId_ = session;
    // Reads on in the outer message right behind the sealed block, so it has to come after
    // decryptBlock().
    writeZones(message);
    // A login the user started leaves the waiting page for the internet games.
    if (pendingRequest_ == kRequestLogin && !silentLogin_) {
        ClientSystem::runMenuCommand("popMenu", "WaitingForMasterServer");
        ClientSystem::runMenuCommand("pushPopMenu", "MultInternet");
    }
    if (pendingRequest_ == kRequestLogin)
        pendingRequest_ = kRequestNone;
    // The state and the session id are in place before the request below is sent again, since each
    // of those methods first checks for a session.
    loginState_ = kLoggedIn;
    int resend = resendAfterLogin_;
    // Cleared before the request is repeated, so one login repeats it once. Passing true to the
    // list and search requests lets them go out despite a cooldown that is still running.
    resendAfterLogin_ = kRequestNone;
    switch (resend) {
    case kRequestAnnounce: announce(); break;
    case kRequestServers: requestServers(true); break;
    case kRequestSearch: searchForServer(true); break;
    case kRequestZone: sendZone(true); break;
    default: break;
    }
}

void MasterServerClient::fail(int code)
{
    // After a timeout or an "already logged in" the player can try again at once. Any other code
    // leaves the state failed, and loginCommand() then shows the stored text again instead of
    // sending a new login.
    loginState_ = code == kAlreadyLoggedIn || code == kTimedOut ? kLoggedOut : kFailed;
    switch (code) {
    case kUnsupportedProtocol: lastError_ = "$$NetworkMessageUnsupportedProtocol$$"; break;
    case kUnknownGame: lastError_ = "$$NetworkMessageUnknownGame$$"; break;
    case kAlreadyLoggedIn: lastError_ = "$$NetworkMessageAlreadyLoggedIn$$"; break;
    case kTimedOut: lastError_ = "$$NetworkMessageMasterServerTimeOut$$"; break;
    default: lastError_ = Translation::makeToken("NetworkMessageUnknownError", "%d", code); break;
    }
    // A login the user started goes back to "Multiplayer" with the text.
    if (pendingRequest_ == kRequestLogin && !silentLogin_) {
        ClientSystem::runMenuCommand("popMenu", "WaitingForMasterServer");
        ClientSystem::runMenuCommand("pushPopMenu", "Multiplayer");
        showMessage(lastError_);
    }
    if (pendingRequest_ == kRequestLogin)
        pendingRequest_ = kRequestNone;
}

void MasterServerClient::showMessage(const String& text)
{
    if (gClientSystem)
        gClientSystem->showNetworkMessage(text);
}

// Ends only a pending login; another pending request keeps its timers. The state becomes logged
// out, so the next login command sends again.
void MasterServerClient::cancelWaiting()
{
    if (pendingRequest_ == kRequestLogin)
        pendingRequest_ = kRequestNone;
    ClientSystem::runMenuCommand("pushPopMenu", "Multiplayer");
    loginState_ = kLoggedOut;
}

void MasterServerClient::handleRelogin(const NetAddress& from, PackedData& message)
{
    if (!isFromMasterServer(from))
        return;
    int session = message.readInt(32);
    // The message is not sealed, so it must name the current session. The test for -1 is needed
    // because without a session sessionId_ is -1 too, and a message carrying -1 would match. While
    // a login is waiting there is nothing to renew.
    if (message.isBad() || session != sessionId_ || session == -1 || loginState_ == kWaitingForReply)
        return;
    // login() called without retry goes on only from the logged out state, so this comes first.
    // The new key must also be made before login() writes it.
    loginState_ = kLoggedOut;
    sessionId_ = -1;
    MasterServerChannel::newSessionKey();
    // Example: a list request is answered with this message; after the silent login
    // handleLoginReply() asks for the list again and the player need not.
    resendAfterLogin_ = lastRequest_;
    login(false, true);
}

void MasterServerClient::logout()
{
    if (!loggedInWithSession())
        return;
    PackedData body = packedMessage();
    body.writeInt(sessionId_, 32);
    // Sent before sessionId_ is cleared, because the message carries it. No answer is awaited.
    sendSealed(socket_, MasterServerMessageType::Logout, body);
    loginState_ = kLoggedOut;
    pendingRequest_ = kRequestNone;
    sessionId_ = -1;
}

// ---------------------------------------------------------------- requests

bool MasterServerClient::sendSealed(NetSocket& socket, MasterServerMessageType type, const PackedData& body)
{
    // The caller chooses the socket because the master server sees the message come from that
    // socket's address: announcements use the game server's socket and introductions the game
    // client's.
    if (!hasServerAddress_ || !gNetworkSystem || !socket.open)
        return false;
    PackedData message = packedMessage();
    // The type in 4 bits and the session id stay readable; only the body that follows is sealed.
    message.writeUInt(static_cast<uint32_t>(type), 4);
    message.writeInt(sessionId_, 32);
    if (!MasterServerChannel::encryptBlock(body, message))
        return false;
    return gNetworkSystem->send(socket, serverAddress_, message);
}

bool MasterServerClient::canRequestServers() const
{
    // A list request and a search are answered by the same message and fill the same list, so
    // either one blocks both.
    if (pendingRequest_ == kRequestServers || pendingRequest_ == kRequestSearch)
        return false;
    return listCooldown_ <= 0.0f;
}

bool MasterServerClient::canSearch() const
{
    if (pendingRequest_ == kRequestServers || pendingRequest_ == kRequestSearch)
        return false;
    return searchCooldown_ <= 0.0f;
}

void MasterServerClient::requestServers(bool retry)
{
    // A retry has to pass although canRequestServers() is false, since the request being repeated
    // is itself the pending one.
    if (!(canRequestServers() || retry) || !loggedInWithSession())
        return;
    PackedData body = packedMessage();
    body.writeInt(getUnlockedAdventureCount(), 32);
    sendSealed(socket_, MasterServerMessageType::GetServers, body);
    // Emptied on every attempt, because the answer's servers are added to the list and old entries
    // would remain beside them.
    if (gClientSystem)
        gClientSystem->clearAvailableServers();
    listCooldown_ = kListCooldownSeconds;
    noServersFound_ = false;
    startPending(kRequestServers, retry);
    lastRequest_ = kRequestServers;
}

void MasterServerClient::searchForServer(bool retry)
{
    if (!(canSearch() || retry) || !loggedInWithSession())
        return;
    String name = searchServerName_.isValid() ? searchServerName_.getString() : String();
    // An empty search leaves before the list is cleared or the cooldown starts, so the player can
    // type a name and search at once.
    if (name.empty())
        return;
    PackedData body = packedMessage();
    body.writeString(name);
    sendSealed(socket_, MasterServerMessageType::SearchServer, body);
    if (gClientSystem)
        gClientSystem->clearAvailableServers();
    searchCooldown_ = kSearchCooldownSeconds;
    noServersFound_ = false;
    startPending(kRequestSearch, retry);
    lastRequest_ = kRequestSearch;
}

void MasterServerClient::handleServerList(PackedData& message)
{
    PackedData body;
    if (!MasterServerChannel::decryptBlock(message, body))
        return;
    body.setQuiet(true);
    Array<ListedServer> servers;
    const char* why = nullptr;
    // The servers are read into a local array first, so a damaged message adds none of them. The
    // request also stays pending and is sent again.
    if (!readServerList(body, servers, why)) {
        reportWarning("The master server's list of servers was refused: %s\n", why);
        return;
    }
    if (pendingRequest_ == kRequestServers || pendingRequest_ == kRequestSearch)
        pendingRequest_ = kRequestNone;
    // Set only by a list that arrived and was empty, never by a timeout. Each new request clears
    // it, so the two cases stay apart.
    if (servers.empty())
        noServersFound_ = true;
    if (!gClientSystem)
        return;
    for (const ListedServer& s : servers)
        gClientSystem->addAvailableServer(s.joinAddress, s.address, s.name, s.players, s.maximum, s.password,
                                          s.serverId, s.adventure);
}

void MasterServerClient::sendZone(bool retry)
{
    if (!loggedInWithSession())
        return;
    // The session counts as being in the new zone from the moment of sending, not of the answer,
    // so hasZoneChanged() is false at once and the retries carry the setting as it then is.
    sessionZone_ = currentZone();
    PackedData body = packedMessage();
    body.writeInt(sessionZone_, 32);
    sendSealed(socket_, MasterServerMessageType::ChangeZone, body);
    startPending(kRequestZone, retry);
    lastRequest_ = kRequestZone;
}

void MasterServerClient::handleZoneReply(PackedData& message)
{
    PackedData body;
    if (!MasterServerChannel::decryptBlock(message, body))
        return;
    int session = body.readInt(32);
    // The answer has to name the current session; one left over from an earlier session doesn't
    // end the request.
    if (!body.isBad() && session == sessionId_ && pendingRequest_ == kRequestZone)
        pendingRequest_ = kRequestNone;
}

// Asks the master server to introduce this client to a game server. The other half is
// handleIntroduction() on the hosting side, which gets a client's address and has the server
// contact it. The request is not pending anywhere, so it is not repeated from here.
void MasterServerClient::requestIntroduction(const NetAddress& gameServerAddress, int serverId)
{
    if (!loggedInWithSession() || serverId == -1 || !gClientSystem)
        return;
    PackedData body = packedMessage();
    NetworkSystem::writeAddress(body, gameServerAddress);
    body.writeInt(serverId, 32);
    sendSealed(gClientSystem->getSocketForMasterServer(), MasterServerMessageType::RequestIntroduction, body);
}

void MasterServerClient::handleIntroduction(const NetAddress& from, PackedData& message)
{
    // dispatch() has no case for this message, so the sender is checked here and not left to the
    // caller.
    if (!isFromMasterServer(from))
        return;
    PackedData body;
    if (!MasterServerChannel::decryptBlock(message, body))
        return;
    NetAddress client;
    NetworkSystem::readAddress(body, client);
    if (!body.isBad() && gServerSystem)
        gServerSystem->sendIntroduction(client);
}

// ---------------------------------------------------------------- announcing

void MasterServerClient::announce()
{
    if (!announcing_ || !loggedInWithSession() || !gServerSystem || !gNetworkSystem)
        return;
    // Kept so that announceIfAdventureChanged() can tell when the announcement is out of date.
    announcedAdventure_ = getHostedAdventure();
    PackedData body = packedMessage();
    body.writeInt(announcedAdventure_, 32);
    body.writeString(gServerSystem->getServerName());
    body.writeInt(gServerSystem->countSlotsTaken(), 32);
    body.writeInt(gServerSystem->getMaxPlayers(), 32);
    body.writeBool(gServerSystem->hasPassword());
    NetAddress here;
    gNetworkSystem->makeSocketAddress(here, NetworkSystem::getPort(socket_.address), false, false);
    NetworkSystem::writeAddress(body, here);
    sendSealed(gServerSystem->getSocketForMasterServer(), MasterServerMessageType::Announce, body);
    // Every announcement starts the interval anew, also one made early because the server filled
    // up or the adventure changed. It repeats by this timer and doesn't use the pending slot.
    announceTimer_ = kAnnounceSeconds;
    lastRequest_ = kRequestAnnounce;
}

void MasterServerClient::startAnnouncing()
{
    announcing_ = true;
    fullCount_ = 0;
    announce();
}

void MasterServerClient::stopAnnouncing()
{
    if (!announcing_)
        return;
    // Withdrawn only if it was announcing, so a repeated stop sends nothing.
    sendWithdraw();
    announcing_ = false;
    announcedAdventure_ = -1;
}

void MasterServerClient::sendWithdraw()
{
    if (!loggedInWithSession() || !gServerSystem)
        return;
    PackedData body = packedMessage();
    body.writeInt(sessionId_, 32);
    sendSealed(gServerSystem->getSocketForMasterServer(), MasterServerMessageType::Withdraw, body);
}

// Called for a full server, it announces only the first kFullAnnouncements times. update() sets
// the count back once a slot is free, so each new filling gets its own announcements.
void MasterServerClient::serverFull()
{
    if (!announcing_)
        return;
    ++fullCount_;
    if (fullCount_ <= kFullAnnouncements)
        announce();
}

void MasterServerClient::announceIfAdventureChanged()
{
    // Both values are -1 when no official adventure runs and none was announced. If they differ
    // while nothing is being announced, announce() itself returns without sending.
    if (getHostedAdventure() != announcedAdventure_)
        announce();
}

// ---------------------------------------------------------------- receiving

bool MasterServerClient::isFromMasterServer(const NetAddress& from) const
{
    return hasServerAddress_ && NetworkSystem::sameAddress(from, serverAddress_);
}

void MasterServerClient::receive()
{
    if (!gNetworkSystem || !socket_.open)
        return;
    gNetworkSystem->receiveEach(socket_, kMaxMessagesPerFrame,
                                [this](const NetAddress& from, PackedData& message) { dispatch(from, message); });
}

void MasterServerClient::dispatch(const NetAddress& from, PackedData& message)
{
    // Anyone can send to this port; only the master server is listened to.
    if (!isFromMasterServer(from))
        return;
    // Position and encoding are set before the first read, since the type is itself part of the
    // packed data.
    message.rewind();
    message.packed = true;
    message.setQuiet(true);
    auto type = static_cast<MasterServerMessageType>(message.readUInt(4));
    if (message.isBad())
        return;
    switch (type) {
    case MasterServerMessageType::LoginReply: handleLoginReply(message); break;
    case MasterServerMessageType::Relogin: handleRelogin(from, message); break;
    case MasterServerMessageType::ServerList: handleServerList(message); break;
    case MasterServerMessageType::ZoneChanged: handleZoneReply(message); break;
    // The type field can hold 16 values; those without a handler here are dropped.
    default: break;
    }
}

// ---------------------------------------------------------------- zones

bool MasterServerClient::isValidZoneText(const String& text)
{
    // The text ends up between quotes on a line of the zone file. Allowing only letters, digits,
    // dot, underscore and hyphen keeps out quotes and line breaks, which could end the value early
    // and add settings of their own.
    if (text.empty() || text.length() > kMaxZoneText)
        return false;
    for (char c : text) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                  c == '-';
        if (!ok)
            return false;
    }
    return true;
}

// Writes the same keys that readZones() asks for, so the two must change together. Two zones give
// six lines: version, count, and a name and host for each. hosts must be at least as long as
// names.
String MasterServerClient::zonesFileText(int version, const Array<String>& names, const Array<String>& hosts)
{
    String text = String::format("zoneListVersion %d\n", version);
    text += String::format("zonesNum %d\n", names.count());
    for (int i = 0; i < names.count(); ++i) {
        text += String::format("zone%dName \"%s\"\n", i, names[static_cast<size_t>(i)].c_str());
        text += String::format("zone%dServerName \"%s\"\n", i, hosts[static_cast<size_t>(i)].c_str());
    }
    return text;
}

void MasterServerClient::readZones()
{
    zoneListVersion_ = gUserVarSystem ? gUserVarSystem->getInt("zoneListVersion") : 0;
    // Without the variable system the count is 0, so the loop never reaches the null pointer.
    int count = gUserVarSystem ? gUserVarSystem->getInt("zonesNum") : 0;
    Array<String> names, hosts;
    // A count out of range skips the loop, and the first bad entry ends it. One bad text rejects
    // the whole list, so zone numbers never shift.
    bool valid = count >= 0 && count <= kMaxZones;
    for (int i = 0; valid && i < count; ++i) {
        names.push_back(gUserVarSystem->getString(String::format("zone%dName", i)));
        hosts.push_back(gUserVarSystem->getString(String::format("zone%dServerName", i)));
        valid = isValidZoneText(names.back()) && isValidZoneText(hosts.back());
    }
    if (!valid) {
        reportWarning("The zone list of %s is damaged; only the default zone is used\n", kZonesFile);
        // Treated like an empty list from here on, so both lead to the default zone.
        count = 0;
    }
    if (count == 0) {
        useDefaultZone();
        return;
    }
    zonesNum_ = count;
    zoneNames_ = std::move(names);
    zoneServerNames_ = std::move(hosts);
}

// Guarantees at least one zone, so that 0 is a valid index for the methods that put the zone
// setting back to it.
void MasterServerClient::useDefaultZone()
{
    zoneListVersion_ = 0;
    zonesNum_ = 1;
    zoneNames_ = {String("Zone_Default")};
    zoneServerNames_ = {defaultHost_.isValid() ? defaultHost_.getString() : String()};
}

void MasterServerClient::writeZones(PackedData& message)
{
    // A false here means that no new list follows, and the present one stays.
    if (!message.readBool() || message.isBad())
        return;
    int version = message.readInt(32);
    int count = message.readInt(32);
    if (message.isBad() || count < 0 || count > kMaxZones)
        return;
    // Everything is read and checked in local arrays before a member changes, so a list that fails
    // halfway leaves the old zones whole.
    Array<String> names, hosts;
    for (int i = 0; i < count; ++i) {
        names.push_back(message.readString());
        hosts.push_back(message.readString());
        // It arrives unsealed and goes into a configuration file.
        if (message.isBad() || !isValidZoneText(names.back()) || !isValidZoneText(hosts.back())) {
            reportWarning("The master server's zone list is not valid; it is ignored\n");
            return;
        }
    }
    // Built before the arrays are moved into the members, which leaves them without their
    // contents.
    String text = zonesFileText(version, names, hosts);
    zoneListVersion_ = version;
    zonesNum_ = count;
    zoneNames_ = std::move(names);
    zoneServerNames_ = std::move(hosts);
    // As the written file will be read at the next start.
    if (count == 0)
        useDefaultZone();
    // The result is dropped on purpose: if the file can't be written, the new list still serves
    // for this run.
    if (gFileSystem)
        static_cast<void>(gFileSystem->writeFileAtomic(kZonesFile, kDirUser, text));
}

String MasterServerClient::getZoneName() const
{
    // Gives the zone of the session, which can differ from the player's setting until the next
    // login or zone change.
    if (sessionZone_ < 0 || sessionZone_ >= zoneNames_.count())
        return "Zone_None";
    return zoneNames_[static_cast<size_t>(sessionZone_)];
}

void MasterServerClient::setSessionForTesting(int loginState, int sessionId, const NetAddress& masterServer)
{
    loginState_ = loginState;
    // An id is kept only together with the logged in state, so the two can't contradict each
    // other.
    sessionId_ = loginState == kLoggedIn ? sessionId : -1;
    pendingRequest_ = loginState == kWaitingForReply ? kRequestLogin : kRequestNone;
    retryTimer_ = kRetrySeconds;
    giveUpTimer_ = kGiveUpSeconds;
    serverAddress_ = masterServer;
    hasServerAddress_ = true;
    socketReady_ = true;
    silentLogin_ = true;
    resendAfterLogin_ = kRequestNone;
    useDefaultZone();
}

// ---------------------------------------------------------------- commands

void MasterServerClient::loginCommand(const Array<String>&)
{
    MasterServerClient* self = gMasterServerClient;
    if (!self)
        return;
    if (self->loginState_ == kLoggedIn) {
        ClientSystem::runMenuCommand("pushPopMenu", "MultInternet");
        return;
    }
    if (self->loginState_ == kFailed) {
        ClientSystem::runMenuCommand("pushPopMenu", "Multiplayer");
        self->showMessage(self->lastError_);
        return;
    }
    // The waiting page opens before the login starts, because a login that can't be sealed fails
    // at once, and fail() then closes that page.
    ClientSystem::runMenuCommand("pushPopMenu", "WaitingForMasterServer");
    self->login(false, false);
}

void MasterServerClient::cancelCommand(const Array<String>&)
{
    if (gMasterServerClient)
        gMasterServerClient->cancelWaiting();
}

void MasterServerClient::getInternetServersCommand(const Array<String>&)
{
    // Not a retry, so a player who asks again and again is held by the cooldown.
    if (gMasterServerClient)
        gMasterServerClient->requestServers(false);
}

void MasterServerClient::searchForServerCommand(const Array<String>&)
{
    if (gMasterServerClient)
        gMasterServerClient->searchForServer(false);
}

void MasterServerClient::getAvailableZones(Array<Info>& out)
{
    if (!gMasterServerClient)
        return;
    const Array<String>& names = gMasterServerClient->zoneNames_;
    for (int i = 0; i < names.count(); ++i) {
        Info info;
        info.label = String::format("$$%s$$", names[static_cast<size_t>(i)].c_str());
        // The value is the zone's place in the list, the number that currentZone() reads back from
        // the zone setting.
        info.value = String::format("%d", i);
        out.push_back(info);
    }
}

// ---------------------------------------------------------------- queries

int MasterServerClient::getHostedAdventure()
{
    if (!gServerSystem || !gServerSystem->isGameRunning() || !gWorld || !gDatabase)
        return -1;
    const DatabaseEntry* entry = gDatabase->findEntry(gWorld->getName());
    static const DatabaseKey kOfficial("OfficialAdventure");
    if (!entry || !entry->getBool(kOfficial))
        return -1;
    const String& name = entry->getName();
    size_t at = name.find("Adventure");
    if (at == String::npos)
        return -1;
    // "Adventure" has 9 letters, so the number starts right behind it, and the result counts from
    // 0: "Adventure12" gives 11. A name without a number gives 0 - 1 = -1, the same as no official
    // adventure.
    return std::atoi(name.c_str() + at + 9) - 1;
}

int MasterServerClient::getUnlockedAdventureCount()
{
    ClientMirror* mirror = gClientSystem ? gClientSystem->getMirror() : nullptr;
    if (!mirror || mirror->getProfileName().empty())
        return 0;
    int unlocked = 0;
    // Counts only the unbroken run from the first adventure: with 1 to 5 and 7 unlocked the result
    // is 5.
    while (unlocked < kOfficialAdventures && mirror->isUnlocked(String::format("Adventure%d", unlocked + 1)))
        ++unlocked;
    // The thirtieth counts as the twenty-ninth.
    return unlocked == kOfficialAdventures ? kOfficialAdventures - 1 : unlocked;
}
