/*
 * Carries messages as IPv4 UDP datagrams, with an in-process queue taking the network's place in
 * local mode and for peers marked local. sendMessage() scrambles where the type calls for it, then
 * hands the message whole to send() or has sendFragmented() cut it into pieces, which also leave
 * through send(). send() picks the socket or the queue; hasPacket() and receive() look in the
 * queue first, then at the socket. Queue entries find their socket by port number alone, and
 * loopbackCounts_ has to stay in step with loopbackQueue_. NetAddress holds address and port in
 * network byte order.
 */
#include "net/transport/NetworkSystem.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/platform/PlatformSystem.h"
#include "net/transport/NetTypes.h"

NetworkSystem* gNetworkSystem = nullptr;
// Static, so piece ids run on when one system replaces another in the same process.
uint32_t NetworkSystem::fragmentCounter_ = 0;

namespace {

constexpr int kPortClient = 26503;
constexpr int kPortServer = 26504;
constexpr int kPortMSClient = 26505;
constexpr int kPortMasterServer = 26506;
// Ports a setting may choose; below are the system's own, above is no port.
constexpr int kLowestSettablePort = 1000;
constexpr int kHighestPort = 65535;
// A drain that never ends would hang the setup while a peer floods the port.
constexpr int kDrainLimit = 65536;
// The connection refuses larger sequence gaps, so no honest caller logs more.
constexpr int kMaxLostLines = 8192;

sockaddr_in toSockaddr(const NetAddress& a)
{
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_port = a.port;
    s.sin_addr.s_addr = a.address;
    return s;
}

NetAddress fromSockaddr(const sockaddr_in& s)
{
    NetAddress a;
    a.family = kNetFamilyIPv4;
    a.port = s.sin_port;
    a.address = s.sin_addr.s_addr;
    return a;
}

uint32_t loopbackAddress() { return htonl(INADDR_LOOPBACK); }

} // namespace

NetworkSystem::~NetworkSystem() { loopbackQueue_.deleteMembers(); }

void NetworkSystem::create(NetworkSystem* network)
{
    // The global owns the system: setting another one deletes the former, while setting the same
    // one again leaves it alone.
    if (gNetworkSystem && gNetworkSystem != network)
        delete gNetworkSystem;
    gNetworkSystem = network;
}

void NetworkSystem::destroy()
{
    if (!gNetworkSystem)
        return;
    if (gNetworkSystem->initialised_) {
        // Platform shutdown runs while the global still points at the system, and is skipped when
        // init() never started it.
        gNetworkSystem->platformShutDown();
        gNetworkSystem->initialised_ = false;
    }
    delete gNetworkSystem;
    gNetworkSystem = nullptr;
}

void NetworkSystem::registerVars()
{
    simulatePacketLoss_.registerVar("n_simulatePacketLoss", "0.0");
    simulateDuplicateMessages_.registerVar("n_simulateDuplicateMessages", "0");
    printMessageLengths_.registerVar("n_printMessageLengths", "0");
    printPacketLoss_.registerVar("n_printPacketLoss", "0");
    portServer_.registerVar("PortServer", String::format("%d", kPortServer));
    portClient_.registerVar("PortClient", String::format("%d", kPortClient));
    portMSClient_.registerVar("PortMSClient", String::format("%d", kPortMSClient));
}

void NetworkSystem::init()
{
    // In local mode nothing starts, so the first setup outside it still does.
    if (initialised_ || localMode_)
        return;
    reportDeveloper("Initializing networking\n");
    initialised_ = true;
    platformStartUp();
}

bool NetworkSystem::flagSet(const UserVarRef& var) const
{
    // Unregistered switches are off rather than an error line per message.
    return var.isValid() && var.getBool();
}

// ---------------------------------------------------------------- sockets

bool NetworkSystem::openSocket(NetSocket& socket, bool broadcast)
{
    // Local mode needs no descriptor, so success here does not mean that socket.open is set.
    if (localMode_ || socket.open)
        return true;
    const protoent* udp = getprotobyname("udp");
    if (!udp)
        return false;
    socket.descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, udp->p_proto);
    if (socket.descriptor < 0)
        return false;
    socket.open = true;
    if (broadcast) {
        int on = 1;
        // Without SO_BROADCAST the system refuses sends to the broadcast address.
        if (setsockopt(socket.descriptor, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
            return false;
    }
    sockaddr_in bound = toSockaddr(socket.address);
    if (bind(socket.descriptor, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0)
        return false;
    // Port 0 lets the system pick one; it is read back, still in network order, so that the
    // socket's address names the real port, which the loopback queue also matches on.
    if (socket.address.port == 0) {
        socklen_t length = sizeof bound;
        if (getsockname(socket.descriptor, reinterpret_cast<sockaddr*>(&bound), &length) == 0)
            socket.address.port = bound.sin_port;
    }
    maxDescriptor_ = std::max(maxDescriptor_, socket.descriptor + 1);
    return true;
}

void NetworkSystem::closeSocket(NetSocket& socket, bool noWait)
{
    if (!noWait && gPlatformSystem)
        gPlatformSystem->sleep(100);
    if (!socket.open)
        return;
    platformCloseSocket(socket);
    socket.open = false;
}

// ---------------------------------------------------------------- addresses

bool NetworkSystem::makeSocketAddress(NetAddress& address, int port, bool broadcast, bool any)
{
    // Local mode outranks broadcast, and broadcast outranks any; with none of them the address is
    // this machine's own. Family and port are set at the end for every branch.
    address = NetAddress();
    if (localMode_) {
        address.address = loopbackAddress();
    } else if (broadcast) {
        address.address = htonl(INADDR_BROADCAST);
    } else if (any) {
        address.address = htonl(INADDR_ANY);
    } else {
        // A host name that does not resolve would parse as the broadcast
        // address; this machine is always reachable at the loopback address.
        String text = getLocalHostAddress();
        if (text.empty())
            address.address = loopbackAddress();
        else
            makeAddress(address, text, port);
    }
    address.family = kNetFamilyIPv4;
    setPort(address, port);
    return true;
}

bool NetworkSystem::makeAddress(NetAddress& address, const String& dottedText, int port)
{
    address = NetAddress();
    address.family = kNetFamilyIPv4;
    address.address = inet_addr(dottedText.c_str());
    setPort(address, port);
    return true;
}

// With PortServer at 27000, port 26504 maps to 27000; with it at 500 or 70000 the value is out of
// range and 26504 stays. A port without a variable maps to itself.
int NetworkSystem::mapPort(int port)
{
    const UserVarRef* var = port == kPortClient     ? &portClient_
                            : port == kPortServer   ? &portServer_
                            : port == kPortMSClient ? &portMSClient_
                                                    : nullptr;
    if (!var || !var->isValid())
        return port;
    // Above 65535 the value is no port: binding it would take its low 16 bits.
    int value = var->getInt();
    return value >= kLowestSettablePort && value <= kHighestPort ? value : port;
}

int NetworkSystem::getPort(const NetAddress& address) { return ntohs(address.port); }

void NetworkSystem::setPort(NetAddress& address, int port) { address.port = htons(static_cast<uint16_t>(port)); }

bool NetworkSystem::isLocal(const NetAddress& address) { return address.family == kNetFamilyLocal; }

// Only the family changes: the port stays because queueLocal() routes by it when a reply goes
// back.
void NetworkSystem::markLocal(NetAddress& address) { address.family = kNetFamilyLocal; }

// The family counts, so a sender from the loopback queue differs from a socket peer with the same
// address and port.
bool NetworkSystem::sameAddress(const NetAddress& a, const NetAddress& b)
{
    return a.address == b.address && a.port == b.port && a.family == b.family;
}

bool NetworkSystem::sameHost(const NetAddress& a, const NetAddress& b)
{
    return a.address == b.address && a.family == b.family;
}

bool NetworkSystem::isValidIpAddress(const String& text)
{
    in_addr_t parsed = inet_addr(text.c_str());
    return parsed != htonl(INADDR_ANY) && parsed != htonl(INADDR_NONE);
}

String NetworkSystem::resolveHostName(const String& name)
{
    addrinfo hints{};
    // Asking for IPv4 alone is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (name.empty() || getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
        return String();
    const auto* first = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const auto* b = reinterpret_cast<const unsigned char*>(&first->sin_addr.s_addr);
    String text = String::format("%d.%d.%d.%d\n", b[0], b[1], b[2], b[3]);
    freeaddrinfo(found);
    return text;
}

String NetworkSystem::getLocalHostAddress()
{
    char name[1024] = {};
    // The last byte stays zero, so a name cut to fit is still terminated.
    if (gethostname(name, sizeof name - 1) != 0)
        return String();
    return resolveHostName(name);
}

String NetworkSystem::getAddressText(const NetAddress& address)
{
    // In network order the first byte in memory is the first part of the dotted text on any host.
    const auto* b = reinterpret_cast<const unsigned char*>(&address.address);
    return String::format("%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

void NetworkSystem::writeAddress(PackedData& message, const NetAddress& address)
{
    // The four parts of the dotted text, first part first, then the port in host order.
    const auto* b = reinterpret_cast<const unsigned char*>(&address.address);
    for (int i = 0; i < 4; ++i)
        message.writeUInt(b[i], 8);
    message.writeUInt(static_cast<uint32_t>(getPort(address)), 16);
}

// Reads in writeAddress()'s order. Going through makeAddress() makes the family IPv4, so a local
// mark does not survive the trip.
void NetworkSystem::readAddress(PackedData& message, NetAddress& address)
{
    uint32_t p[4];
    for (uint32_t& part : p)
        part = message.readUInt(8);
    int port = static_cast<int>(message.readUInt(16));
    makeAddress(address, String::format("%u.%u.%u.%u", p[0], p[1], p[2], p[3]), port);
}

// ---------------------------------------------------------------- sending

bool NetworkSystem::dropForTesting()
{
    if (!simulatePacketLoss_.isValid())
        return false;
    float loss = simulatePacketLoss_.getFloat();
    return loss > 0.0f && loss > RandomSystem::randomFloat(0);
}

bool NetworkSystem::sendDatagram(const NetSocket& socket, const NetAddress& to, const PackedData& message)
{
    sockaddr_in target = toSockaddr(to);
    ssize_t sent = sendto(socket.descriptor, message.getData(), static_cast<size_t>(message.getSize()), 0,
                          reinterpret_cast<const sockaddr*>(&target), sizeof target);
    return sent == message.getSize();
}

// The destination port picks the label, compared with the default ports; a peer on another port
// gets no line.
void NetworkSystem::logLength(const NetAddress& to, int bytes)
{
    const char* format = nullptr;
    switch (getPort(to)) {
    case kPortServer: format = "c2s %d to %s\n"; break;
    case kPortClient: format = "s2c %d to %s\n"; break;
    case kPortMSClient: format = "2msc %d to %s\n"; break;
    case kPortMasterServer: format = "2ms %d to %s\n"; break;
    default: return;
    }
    reportLine(format, bytes, getAddressText(to).c_str());
}

bool NetworkSystem::send(NetSocket& socket, const NetAddress& to, PackedData& message)
{
    // A simulated loss reports success, as a real loss on the way would look to the sender. Pieces
    // pass here one by one, so a single piece of a message can go missing.
    if (dropForTesting()) {
        reportLine("Packet dropped (testing)\n");
        return true;
    }
    if (message.getSize() == 0)
        return false;
    bool twice = flagSet(simulateDuplicateMessages_);
    bool ok;
    if (localMode_ || isLocal(to)) {
        queueLocal(message, socket, to);
        if (twice)
            queueLocal(message, socket, to);
        ok = true;
    } else {
        ok = sendDatagram(socket, to, message);
        if (twice)
            ok = sendDatagram(socket, to, message);
    }
    if (!ok) {
        reportLine("Failed to send network message");
        return false;
    }
    if (flagSet(printMessageLengths_))
        logLength(to, message.getSize());
    return true;
}

// Local peers get messages of any size whole, through the queue; for others 1300 bytes go whole
// and 1301 are split.
bool NetworkSystem::needsFragments(const NetAddress& to, const PackedData& message) const
{
    return !localMode_ && !isLocal(to) && message.getSize() > kMaxPieceBytes;
}

bool NetworkSystem::sendFragmented(NetSocket& socket, const NetAddress& to, PackedData& message)
{
    int size = message.getSize();
    if (size == 0)
        return false;
    if (size > kMaxMessageBytes) {
        reportError("Network message of %d bytes is too long to send (at most %d)\n", size, kMaxMessageBytes);
        return false;
    }
    // All pieces of a message carry the same id, the low 16 bits of the counter, so ids repeat
    // after 65536 messages.
    uint32_t id = fragmentCounter_ & 0xFFFFu;
    bool ok = true;
    // A message of a whole number of pieces ends with an empty one, since
    // receivers complete a message on its first short piece.
    for (int offset = 0; offset <= size; offset += kMaxPieceBytes) {
        // 3000 bytes make pieces at 0, 1300 and 2600 of 1300, 1300 and 400 bytes; 2600 bytes make
        // two full pieces and an empty one at 2600.
        int length = std::min(size - offset, kMaxPieceBytes);
        if (length == 0 && size % kMaxPieceBytes != 0)
            break;
        PackedData piece;
        piece.packed = true;
        piece.writeUInt(static_cast<uint32_t>(NetMessageType::Fragment), 8);
        piece.writeUInt(id, 16);
        piece.writeUInt(static_cast<uint32_t>(offset), 16);
        piece.writeUInt(static_cast<uint32_t>(length), 16);
        if (length > 0)
            piece.append(message, offset, offset + length - 1);
        if (!send(socket, to, piece))
            ok = false;
    }
    ++fragmentCounter_;
    return ok;
}

bool NetworkSystem::sendMessage(NetSocket& socket, const NetAddress& to, PackedData& message, uint32_t key)
{
    // The type must be read before scrambling, and scrambling comes before splitting: it is
    // applied to the message as a whole, and the pieces go straight to send() without a second
    // pass. The caller's message is changed in place.
    message.rewind();
    int type = static_cast<int>(message.readUInt(8));
    if (shouldScramble(type, to))
        message.scramble(key, 8);
    if (needsFragments(to, message))
        return sendFragmented(socket, to, message);
    return send(socket, to, message);
}

bool NetworkSystem::shouldScramble(int messageType, const NetAddress& peer) const
{
    if (localMode_ || isLocal(peer))
        return false;
    // The join handshake, LAN discovery, pieces and master-server traffic travel in the clear.
    switch (static_cast<NetMessageType>(messageType)) {
    case NetMessageType::LanQuery:
    case NetMessageType::LanServerInfo:
    case NetMessageType::JoinRequest:
    case NetMessageType::JoinReply:
    case NetMessageType::Fragment:
    case NetMessageType::MasterIntroduction:
    case NetMessageType::Introduction:
    case NetMessageType::MasterRelogin: return false;
    // Types without a case, numbers outside the enum included, are scrambled.
    default: return true;
    }
}

// ---------------------------------------------------------------- receiving

bool NetworkSystem::hasPacket(const NetSocket& socket)
{
    if (hasLocalPacket(socket))
        return true;
    if (!socket.open || localMode_ || socket.descriptor < 0)
        return false;
    // poll rather than select: a descriptor above FD_SETSIZE would overrun select's set.
    pollfd ready{socket.descriptor, POLLIN, 0};
    return poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN);
}

void NetworkSystem::receive(NetSocket& socket, PackedData& out, NetAddress& from)
{
    // A default address goes back when nothing arrives, and out is left as it was.
    from = NetAddress();
    if (hasLocalPacket(socket)) {
        receiveLocal(socket, out, from);
        return;
    }
    if (localMode_ || !socket.open || socket.descriptor < 0)
        return;
    if (receiveBuffer_.count() != kMaxDatagramBytes)
        receiveBuffer_.assign(kMaxDatagramBytes, 0);
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    // poll can report a datagram that the kernel then discards, for a bad checksum for example;
    // MSG_DONTWAIT keeps this call from blocking in that case.
    ssize_t n = recvfrom(socket.descriptor, receiveBuffer_.data(), receiveBuffer_.size(), MSG_DONTWAIT,
                         reinterpret_cast<sockaddr*>(&sender), &length);
    // Zero is an empty datagram: it is consumed but looks the same to the caller as no message.
    if (n <= 0)
        return;
    out.writeBytes(receiveBuffer_.data(), static_cast<int>(n));
    from = fromSockaddr(sender);
}

void NetworkSystem::drain(NetSocket& socket)
{
    for (int i = 0; i < kDrainLimit && hasPacket(socket); ++i) {
        PackedData scratch;
        NetAddress from;
        receive(socket, scratch, from);
    }
}

// ---------------------------------------------------------------- loopback queue

int NetworkSystem::queueLocal(PackedData& message, const NetSocket& socket, const NetAddress& to)
{
    int port = getPort(to);
    // A reference into the map: it must match the number of queued entries for the port, so the
    // eviction lowers it and the new entry raises it again.
    int& count = loopbackCounts_[port];
    if (count >= kMaxLoopbackPerPort) {
        // Nobody reads this port: its oldest entry makes room.
        for (auto it = loopbackQueue_.begin(); it != loopbackQueue_.end(); ++it)
            if ((*it)->port == port) {
                delete *it;
                loopbackQueue_.erase(it);
                --count;
                break;
            }
    }
    auto* entry = new LoopbackMessage;
    entry->packed = message.packed;
    entry->append(message);
    entry->port = port;
    entry->from = socket.address;
    loopbackQueue_.push_back(entry);
    ++count;
    return message.getSize();
}

bool NetworkSystem::hasLocalPacket(const NetSocket& socket) const
{
    // find() rather than [], which would add an entry for every port asked about; the count spares
    // a walk through the queue.
    auto it = loopbackCounts_.find(getPort(socket.address));
    return it != loopbackCounts_.end() && it->second > 0;
}

void NetworkSystem::receiveLocal(const NetSocket& socket, PackedData& out, NetAddress& from)
{
    int port = getPort(socket.address);
    for (auto it = loopbackQueue_.begin(); it != loopbackQueue_.end(); ++it) {
        LoopbackMessage* entry = *it;
        // Other ports' messages keep their place, and the oldest one for this port goes first.
        if (entry->port != port)
            continue;
        out.packed = entry->packed;
        out.append(*entry);
        from = entry->from;
        // Marked local so that a reply takes the queue even outside local mode.
        markLocal(from);
        loopbackQueue_.erase(it);
        delete entry;
        auto count = loopbackCounts_.find(port);
        if (--count->second <= 0)
            loopbackCounts_.erase(count);
        // Leaving at once matters: erase has invalidated the loop's iterator.
        return;
    }
}

// ---------------------------------------------------------------- sequence log

void NetworkSystem::trackSequence(const NetAddress& from, int received, int last)
{
    if (!flagSet(printPacketLoss_))
        return;
    String text = getAddressText(from);
    if (received < last) {
        reportLine("Out of order packet - %d (%s)\n", received, text.c_str());
        return;
    }
    // With last 5 and received 9 this is 3 lines, for 6, 7 and 8; a repeat of the last number
    // gives -1 and none. The 64-bit difference cannot overflow.
    int64_t lines = std::min<int64_t>(static_cast<int64_t>(received) - last - 1, kMaxLostLines);
    for (int64_t i = 1; i <= lines; ++i)
        reportLine("Lost packet - %d (%s)\n", static_cast<int>(last + i), text.c_str());
}
