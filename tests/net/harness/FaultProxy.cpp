/*
 * Clients send to one listening socket, and each client address gets a route whose own socket
 * talks to the upstream address. A pump reads the listening socket first, then each route's
 * socket, and passes every datagram through the fault rolls into a queue ordered by due time. It
 * then sends what is due. The two directions share the queue but keep separate rates, counts and
 * random generators. The caller supplies the clock, so nothing moves between pumps, and open must
 * come before the first one.
 */
#include "tests/net/harness/FaultProxy.h"

#include <arpa/inet.h>

#include <algorithm>
#include <utility>

namespace {

constexpr int kReadsPerPump = 4096;

// The bytes anywhere in the datagram at any bit offset: packed messages put
// their strings wherever the previous field ended, lowest bit first.
bool holdsBits(const Array<char>& datagram, const std::string& wanted)
{
    for (int shift = 0; shift < 8; ++shift) {
        // Rebuilds the datagram as if it began shift bits later. With shift 3, bytes 0x08 0x02
        // give 1 | 0x40 = 0x41, the letter A that was written three bits in. The last byte has no
        // successor, so its high bits stay zero.
        std::string shifted;
        for (size_t i = 0; i < datagram.size(); ++i) {
            unsigned v = static_cast<unsigned char>(datagram[i]) >> shift;
            if (shift > 0 && i + 1 < datagram.size())
                v |= static_cast<unsigned>(static_cast<unsigned char>(datagram[i + 1])) << (8 - shift);
            shifted.push_back(static_cast<char>(v & 0xFF));
        }
        if (shifted.find(wanted) != std::string::npos)
            return true;
    }
    return false;
}

NetAddress loopback(int port)
{
    NetAddress a;
    a.family = kNetFamilyIPv4;
    a.address = htonl(INADDR_LOOPBACK);
    NetworkSystem::setPort(a, port);
    return a;
}

bool readDatagram(NetSocket& socket, Array<char>& bytes, NetAddress& from)
{
    PackedData message;
    gNetworkSystem->receive(socket, message, from);
    bytes.assign(message.getData(), message.getData() + message.getSize());
    return !bytes.empty();
}

} // namespace

Array<char> makeGarbage(std::mt19937& rng)
{
    static const unsigned char kTypes[] = {1, 3, 9, 14, 15, 16};
    Array<char> bytes(1 + rng() % 1400);
    for (char& c : bytes)
        c = static_cast<char>(rng());
    if (rng() % 2 == 0)
        bytes[0] = static_cast<char>(kTypes[rng() % 6]);
    return bytes;
}

FaultProxy::FaultProxy(const NetAddress& upstream, uint32_t seed) : upstream_(upstream)
{
    rng_[Up].seed(seed);
    // A different seed per direction gives each its own sequence, so traffic one way does not
    // shift the faults drawn the other way.
    rng_[Down].seed(seed ^ 0x9E3779B9u);
}

FaultProxy::~FaultProxy()
{
    if (gNetworkSystem) {
        gNetworkSystem->closeSocket(listen_, true);
        for (Route* r : routes_)
            gNetworkSystem->closeSocket(r->upstream, true);
    }
    routes_.deleteMembers();
}

bool FaultProxy::open(int port)
{
    listen_.address = loopback(port);
    return gNetworkSystem->openSocket(listen_, false);
}

FaultProxy::Route* FaultProxy::findRoute(const NetAddress& client)
{
    for (Route* r : routes_)
        if (NetworkSystem::sameAddress(r->client, client))
            return r;
    // Past the limit a new client gets no route and pump drops its datagrams, while known clients
    // carry on.
    if (routes_.count() >= kMaxRoutes)
        return nullptr;
    auto* r = new Route;
    r->client = client;
    r->upstream.address = loopback(0);
    if (!gNetworkSystem->openSocket(r->upstream, false)) {
        gNetworkSystem->closeSocket(r->upstream, true);
        delete r;
        return nullptr;
    }
    routes_.push_back(r);
    return r;
}

const NetAddress* FaultProxy::route(const NetAddress& client)
{
    Route* r = findRoute(client);
    return r ? &r->upstream.address : nullptr;
}

bool FaultProxy::chance(Direction direction, double rate)
{
    // A zero rate returns before drawing, so a disabled fault leaves the random sequence
    // untouched.
    if (rate <= 0.0)
        return false;
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng_[direction]) < rate;
}

void FaultProxy::hold(Direction d, NetSocket& out, const NetAddress& to, Array<char> bytes, int64_t now)
{
    const FaultRates& r = rates_[d];
    int64_t delay = r.delayMs;
    if (r.jitterMs > 0)
        delay += rng_[d]() % static_cast<uint32_t>(r.jitterMs);
    if (r.reorderWindowMs > 0 && chance(d, r.reorder)) {
        delay += rng_[d]() % static_cast<uint32_t>(r.reorderWindowMs);
        ++counts_[d].reordered;
    }
    if (static_cast<int>(held_.size()) >= kMaxHeld) {
        ++counts_[d].overflow;
        return;
    }
    // The queue keeps a pointer to the socket, which holds because routes are heap objects that
    // live until the destructor. The rising order number breaks ties, so datagrams due at the same
    // millisecond leave in the order they were queued.
    held_.push(Held{now + delay, order_++, &out, to, std::move(bytes)});
}

void FaultProxy::take(Direction d, NetSocket& out, const NetAddress& to, Array<char> bytes, int64_t now)
{
    const FaultRates& r = rates_[d];
    ++counts_[d].received;
    counts_[d].receivedBytes += bytes.count();
    // Counted before the loss roll, so a watched datagram that is then lost still shows up here.
    if (!watched_.empty() && holdsBits(bytes, watched_))
        ++counts_[d].watched;
    if (chance(d, r.loss)) {
        ++counts_[d].lost;
        return;
    }
    // The cut leaves at least one byte and removes at least one: 10 bytes become 1 + (0 to 8), so
    // 1 to 9. A single byte cannot be cut, and the guard also avoids a modulo by zero.
    if (bytes.count() > 1 && chance(d, r.truncate)) {
        bytes.resize(1 + rng_[d]() % static_cast<uint32_t>(bytes.count() - 1));
        ++counts_[d].truncated;
    }
    if (chance(d, r.bitFlip)) {
        int flips = 1 + static_cast<int>(rng_[d]() % 3);
        for (int i = 0; i < flips; ++i) {
            // The bit index covers the whole datagram: bit 19 is byte 2, mask 1 << 3.
            uint32_t bit = rng_[d]() % static_cast<uint32_t>(bytes.count() * 8);
            bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (1 << (bit % 8)));
        }
        ++counts_[d].flipped;
    }
    if (chance(d, r.garbage)) {
        hold(d, out, to, makeGarbage(rng_[d]), now);
        ++counts_[d].garbage;
    }
    if (chance(d, r.duplicate)) {
        // The copy draws its own delay in hold, so the twins can arrive apart and in either order.
        hold(d, out, to, bytes, now);
        ++counts_[d].duplicated;
    }
    hold(d, out, to, std::move(bytes), now);
}

void FaultProxy::pump(int64_t nowMs)
{
    Array<char> bytes;
    NetAddress from;
    // The cap bounds one pump when packets keep arriving; the remainder waits for the next call.
    for (int i = 0; i < kReadsPerPump && gNetworkSystem->hasPacket(listen_); ++i) {
        if (!readDatagram(listen_, bytes, from))
            continue;
        if (Route* r = findRoute(from))
            take(Up, r->upstream, upstream_, std::move(bytes), nowMs);
    }
    for (Route* r : routes_) {
        for (int i = 0; i < kReadsPerPump && gNetworkSystem->hasPacket(r->upstream); ++i)
            if (readDatagram(r->upstream, bytes, from))
                take(Down, listen_, r->client, std::move(bytes), nowMs);
    }
    // This runs after the reads, so a datagram with no delay is due at once and leaves in the pump
    // that read it.
    while (!held_.empty() && held_.top().due <= nowMs) {
        Held h = held_.top();
        held_.pop();
        PackedData message;
        message.writeBytes(h.bytes.data(), h.bytes.count());
        // Client-bound datagrams leave through the listening socket and the rest through a
        // route's, so the socket alone tells the direction.
        Direction d = h.socket == &listen_ ? Down : Up;
        if (gNetworkSystem->send(*h.socket, h.to, message)) {
            ++counts_[d].forwarded;
            counts_[d].bytes += h.bytes.count();
        }
    }
}
