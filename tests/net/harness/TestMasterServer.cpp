/*
 * Plays the master server on a loopback socket for tests, holding sessions, listings and a record
 * of what arrived. pump hands received messages to handle, which reads a 4-bit type: a login can
 * start a session with its own keys, while the other types name a session and carry a body sealed
 * with its keys. Replies leave through sendSealed, or unsealed parts and all through sendRaw.
 * Switches such as silent, loginResult and tamper make it keep quiet, refuse or send damaged
 * replies, which drives a client's failure paths.
 */
#include "tests/net/harness/TestMasterServer.h"

#include <algorithm>
#include <cctype>

#include "net/transport/NetTypes.h"

namespace {

PackedData packed()
{
    PackedData m;
    m.packed = true;
    return m;
}

// The cast to unsigned char matters, because tolower is undefined for a negative char such as a
// byte of a non-ASCII name.
std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A finished message with one byte flipped.
void flipByte(PackedData& message, int index)
{
    // XOR with 0x21 always alters the byte (0x40 becomes 0x61) and keeps the message's size in
    // bytes. The index must lie inside the message.
    String bytes(message.getData(), static_cast<size_t>(message.getSize()));
    bytes[static_cast<size_t>(index)] = static_cast<char>(bytes[static_cast<size_t>(index)] ^ 0x21);
    message.clear();
    message.writeBytes(bytes.data(), static_cast<int>(bytes.size()));
}

} // namespace

TestMasterServer::TestMasterServer() = default;

TestMasterServer::~TestMasterServer()
{
    if (gNetworkSystem && socket_.open)
        gNetworkSystem->closeSocket(socket_, true);
}

bool TestMasterServer::open(int port)
{
    if (!gNetworkSystem)
        return false;
    NetworkSystem::makeAddress(socket_.address, "127.0.0.1", port);
    return gNetworkSystem->openSocket(socket_, false);
}

int TestMasterServer::getPort() const { return NetworkSystem::getPort(socket_.address); }

int TestMasterServer::pump()
{
    int taken = 0;
    if (!gNetworkSystem || !socket_.open)
        return 0;
    gNetworkSystem->receiveEach(socket_, 256, [&](const NetAddress& from, PackedData& message) {
        ++taken;
        handle(from, message);
    });
    return taken;
}

// Includes messages that failed to open, since handle records those too, with opened false.
int TestMasterServer::count(int type) const
{
    return static_cast<int>(
        std::count_if(received_.begin(), received_.end(), [type](const Received& r) { return r.type == type; }));
}

void TestMasterServer::event(const std::string& line)
{
    if (onEvent)
        onEvent(line);
}

void TestMasterServer::handle(const NetAddress& from, PackedData& message)
{
    message.rewind();
    message.packed = true;
    message.setQuiet(true);
    int type = static_cast<int>(message.readUInt(4));
    if (message.isBad())
        return;
    if (type == 0) {
        handleLogin(from, message);
        return;
    }
    Received r;
    r.type = type;
    r.from = from;
    PackedData body;
    int id = -1;
    Session* session = openSession(message, body, id);
    r.session = id;
    r.opened = session != nullptr;
    received_.push_back(r);
    if (!session)
        return;
    switch (type) {
    case 2: { // Announce, from the game server's socket
        Listing l;
        l.session = id;
        l.address = from;
        l.adventure = body.readInt(32);
        l.name = body.readString();
        l.players = body.readInt(32);
        l.maximum = body.readInt(32);
        l.password = body.readBool();
        NetworkSystem::readAddress(body, l.localAddress);
        if (body.isBad())
            return;
        // A server keeps its id across renewed sessions: it is known by its address.
        auto it = std::find_if(listings_.begin(), listings_.end(), [&](const Listing& x) {
            // The session match also covers a server whose address changed within one session. The
            // new listing replaces the old one whole, and only serverId is carried over.
            return x.session == id || NetworkSystem::sameAddress(x.address, from);
        });
        if (it != listings_.end()) {
            l.serverId = it->serverId;
            *it = l;
        } else {
            l.serverId = nextServerId_++;
            listings_.push_back(l);
        }
        event("announced " + l.name + " players " + std::to_string(l.players) + " adventure " +
              std::to_string(l.adventure));
        break;
    }
    case 4: // GetServers
        lastUnlocked_ = body.readInt(32);
        // Here and in the other cases silent holds back just the reply; the recorded value and the
        // event still happen.
        if (!silent)
            sendList(session->address, *session, std::string());
        event("listed");
        break;
    case 6: // Withdraw
        listings_.erase(
            std::remove_if(listings_.begin(), listings_.end(), [&](const Listing& x) { return x.session == id; }),
            listings_.end());
        event("withdrawn");
        break;
    case 7: // Logout
        listings_.erase(
            std::remove_if(listings_.begin(), listings_.end(), [&](const Listing& x) { return x.session == id; }),
            listings_.end());
        // session points into this map and is dead after the erase, so nothing below may use it.
        sessions_.erase(id);
        event("logout");
        break;
    case 8: { // ChangeZone
        lastZone_ = body.readInt(32);
        session->zone = lastZone_;
        PackedData reply = packed();
        reply.writeInt(id, 32);
        if (!silent)
            sendSealed(session->address, 9, *session, reply);
        event("zone " + std::to_string(lastZone_));
        break;
    }
    case 10: // SearchServer
        lastSearch_ = body.readString();
        if (!silent)
            sendList(session->address, *session, lastSearch_);
        event("searched " + lastSearch_);
        break;
    case 11: { // RequestIntroduction, from the game client's socket
        NetAddress server;
        // Read only to move the stream on to the server id, which alone picks the listing.
        NetworkSystem::readAddress(body, server);
        int serverId = body.readInt(32);
        if (body.isBad())
            return;
        for (const Listing& l : listings_) {
            auto owner = sessions_.find(l.session);
            // A listing can outlive its session, as after sendRelogin. Without an owner there are
            // no keys to seal with, so it is passed over until the server announces again.
            if (l.serverId != serverId || owner == sessions_.end())
                continue;
            PackedData intro = packed();
            NetworkSystem::writeAddress(intro, from);
            ++introductions_;
            // Goes to the address the announcement came from, sealed with the game server's keys,
            // because the server is the one to learn the client's address. This message has an
            // 8-bit type, unlike the 4-bit list and zone replies.
            if (!silent)
                sendSealed(l.address, static_cast<int>(NetMessageType::MasterIntroduction), owner->second, intro, true);
            event("introduced");
        }
        break;
    }
    default: break;
    }
}

// The session id travels outside the seal because it chooses the keys. sessionId is set on failure
// too, so that handle can record it, and the returned pointer holds until the session is erased.
TestMasterServer::Session* TestMasterServer::openSession(PackedData& message, PackedData& body, int& sessionId)
{
    sessionId = message.readInt(32);
    if (message.isBad())
        return nullptr;
    auto it = sessions_.find(sessionId);
    if (it == sessions_.end() || !it->second.keys.open(message, body))
        return nullptr;
    return &it->second;
}

void TestMasterServer::handleLogin(const NetAddress& from, PackedData& message)
{
    Received r;
    r.type = 0;
    r.from = from;
    uint32_t loginId = message.readUInt(32);
    int constants[3];
    for (int& c : constants)
        c = message.readInt(32);
    int version = message.readInt(32);
    int zone = message.readInt(32);
    int trailer[2];
    for (int& c : trailer)
        c = message.readInt(32);
    int platform = message.readInt(32);
    String plain;
    Session session;
    // The order of the tests matters: the fixed fields must read 1, 0, 1 and 0, 1 before the login
    // block is opened into plain, and the session keys are then read from plain.
    bool opened = !message.isBad() && constants[0] == 1 && constants[1] == 0 && constants[2] == 1 && trailer[0] == 0 &&
                  trailer[1] == 1 && key_.openLoginBlock(message, plain) && session.keys.readLogin(plain);
    r.opened = opened;
    received_.push_back(r);
    if (!opened)
        return;
    identities_.push_back(session.keys.identity);
    event("login zone " + std::to_string(zone) + " version " + std::to_string(version) + " platform " +
          std::to_string(platform));
    if (silent)
        return;
    PackedData reply = packed();
    reply.writeUInt(1, 4);
    if (loginResult != 0) {
        reply.writeInt(loginResult, 32);
        reply.writeUInt(wrongLoginId ? loginId + 1 : loginId, 32);
        sendRaw(from, reply);
        return;
    }
    session.address = from;
    session.zone = zone;
    int id = nextSession_++;
    sessions_[id] = session;
    r.session = id;
    received_.back().session = id;
    reply.writeInt(0, 32);
    PackedData body = packed();
    body.writeInt(id, 32);
    if (!sessions_[id].keys.seal(body, reply))
        return;
    // The last whole byte of the sealed block's tag.
    int tagByte = reply.getBitCount() / 8 - 1;
    // tagByte was taken before this point because the zone list follows the sealed block. With 300
    // bits written so far it is 300 / 8 - 1 = 36, and the list can't shift it.
    reply.writeBool(sendZoneList);
    if (sendZoneList) {
        reply.writeInt(zoneListVersion, 32);
        reply.writeInt(static_cast<int>(zones.size()), 32);
        for (const Zone& z : zones) {
            reply.writeString(z.name);
            reply.writeString(z.host);
        }
    }
    if (tamper)
        flipByte(reply, tagByte);
    sendRaw(from, reply);
    event("session " + std::to_string(id));
}

void TestMasterServer::sendList(const NetAddress& to, const Session& session, const std::string& search)
{
    std::vector<const Listing*> shown;
    // The match ignores case and finds the text anywhere, so "ORC" finds "The orc gate", and an
    // empty search shows every listing. The entries of alsoList are added whatever the search.
    for (const Listing& l : listings_)
        if (search.empty() || lower(l.name).find(lower(search)) != std::string::npos)
            shown.push_back(&l);
    for (const Listing& l : alsoList)
        shown.push_back(&l);
    PackedData body = packed();
    body.writeInt(static_cast<int>(shown.size()), 32);
    for (const Listing* l : shown) {
        // A copy, so the port override reaches the client but not the stored listing.
        NetAddress listed = l->address;
        if (listedPortOverride)
            NetworkSystem::setPort(listed, listedPortOverride);
        NetworkSystem::writeAddress(body, listed);
        body.writeBool(false);
        body.writeString(l->name);
        body.writeInt(l->players, 32);
        body.writeInt(l->maximum, 32);
        body.writeBool(l->password);
        body.writeInt(l->serverId, 32);
        body.writeInt(l->adventure, 32);
    }
    // Damages as many lists as tamperLists says: with 2, the third goes out intact. tamper is on
    // just for this send, and if it was already on, the count is not used up.
    bool tampered = tamperLists > 0 && !tamper;
    if (tampered) {
        --tamperLists;
        tamper = true;
        event("tampered list");
    }
    sendSealed(to, 5, session, body);
    if (tampered)
        tamper = false;
}

bool TestMasterServer::sendSealed(const NetAddress& to, int type, const Session& session, const PackedData& body,
                                  bool eightBitType)
{
    PackedData message = packed();
    message.writeUInt(static_cast<uint32_t>(type), eightBitType ? 8 : 4);
    if (!session.keys.seal(body, message))
        return false;
    // Done after sealing, so the message keeps its size but its sealed content no longer matches.
    if (tamper)
        flipByte(message, message.getBitCount() / 8 - 1);
    return sendRaw(to, message);
}

// Gives false for an unknown session. The listing stays behind, so a new announcement from the
// same address gets its old serverId back.
bool TestMasterServer::sendRelogin(int session)
{
    auto it = sessions_.find(session);
    if (it == sessions_.end())
        return false;
    PackedData m = packed();
    m.writeUInt(3, 4);
    m.writeInt(session, 32);
    event("relogin " + std::to_string(session));
    NetAddress to = it->second.address;
    // The session ends here; the client logs in anew.
    sessions_.erase(it);
    return sendRaw(to, m);
}

// Unlike sendRelogin, this leaves sessions_ alone and does not look the session up, so a test can
// send any id to any address.
bool TestMasterServer::sendMasterRelogin(const NetAddress& to, int session)
{
    PackedData m = packed();
    m.writeUInt(static_cast<uint32_t>(NetMessageType::MasterRelogin), 8);
    m.writeInt(session, 32);
    return sendRaw(to, m);
}

// Every outgoing message passes through here, and the result is false while the socket is closed
// or there is no network system.
bool TestMasterServer::sendRaw(const NetAddress& to, PackedData& message)
{
    return gNetworkSystem && socket_.open && gNetworkSystem->send(socket_, to, message);
}
