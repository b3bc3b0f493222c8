// The one message layer under the client, the server front end and the
// master-server client: UDP sockets, IPv4 addresses, whole and fragmented
// sends, polling and receiving, and the in-memory loopback queue that carries
// every message when client and server share one process without a network.
// It knows nothing of message bodies beyond the leading 8-bit type.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/data/PackedData.h"
#include "engine/uservars/UserVarSystem.h"

// An IPv4 socket address in the layout the wire code was written for: port and
// address in network byte order. Copied and compared as a value.
struct NetAddress {
    uint8_t length = 0;
    uint8_t family = 0; // 2 IPv4; 1 the local marker: the peer is reached through the loopback queue
    uint16_t port = 0;
    uint32_t address = 0;
    uint8_t zero[8] = {};
};
static_assert(sizeof(NetAddress) == 16, "NetAddress is the 16-byte socket address");

constexpr uint8_t kNetFamilyLocal = 1;
constexpr uint8_t kNetFamilyIPv4 = 2;

// One UDP endpoint; each user owns its own.
struct NetSocket {
    int descriptor = -1;
    NetAddress address; // bound to; its port names the socket in the loopback queue
    bool open = false;
};

// A queued local message: the bytes, where they go and who sent them.
class LoopbackMessage : public PackedData {
public:
    int port = 0;    // destination, host order
    NetAddress from; // the sending socket's bound address
};

class NetworkSystem {
public:
    // Entries per destination port the loopback queue keeps; the oldest go first.
    static constexpr int kMaxLoopbackPerPort = 1024;

    NetworkSystem() = default;
    virtual ~NetworkSystem();
    NetworkSystem(const NetworkSystem&) = delete;
    NetworkSystem& operator=(const NetworkSystem&) = delete;

    // Installs the platform's object, deleting a previous one.
    static void create(NetworkSystem* network);
    // Shuts the platform's networking down when it was started, then deletes the object.
    static void destroy();

    // The platform's part.
    virtual bool platformStartUp() = 0;
    virtual void platformShutDown() = 0;
    virtual void platformCloseSocket(NetSocket& socket) = 0;

    void registerVars();
    // Called by every socket setup after it has set the local mode.
    void init();

    // One flag for the process: set by whichever of client and server sets up its socket last.
    void setLocalMode(bool local) { localMode_ = local; }
    bool isLocalMode() const { return localMode_; }
    bool isInitialised() const { return initialised_; }

    // Sockets. A socket bound to port 0 learns the port the system chose.
    bool openSocket(NetSocket& socket, bool broadcast);
    void closeSocket(NetSocket& socket, bool noWait);

    // Addresses.
    bool makeSocketAddress(NetAddress& address, int port, bool broadcast, bool any);
    static bool makeAddress(NetAddress& address, const String& dottedText, int port);
    int mapPort(int port);
    static int getPort(const NetAddress& address);
    static void setPort(NetAddress& address, int port);
    static bool isLocal(const NetAddress& address);
    static void markLocal(NetAddress& address);
    static bool sameAddress(const NetAddress& a, const NetAddress& b);
    static bool sameHost(const NetAddress& a, const NetAddress& b);
    static bool isValidIpAddress(const String& text);
    static String resolveHostName(const String& name);
    static String getLocalHostAddress();
    static String getAddressText(const NetAddress& address);
    static void readAddress(PackedData& message, NetAddress& address);
    static void writeAddress(PackedData& message, const NetAddress& address);

    // Sending.
    bool send(NetSocket& socket, const NetAddress& to, PackedData& message);
    bool sendFragmented(NetSocket& socket, const NetAddress& to, PackedData& message);
    bool needsFragments(const NetAddress& to, const PackedData& message) const;
    bool shouldScramble(int messageType, const NetAddress& peer) const;
    // A finished message of a connection: scrambled from its second byte with
    // the connection's key when its type and the peer ask for it, then sent
    // whole or in pieces.
    bool sendMessage(NetSocket& socket, const NetAddress& to, PackedData& message, uint32_t key);
    bool dropForTesting();

    // Receiving; polling never blocks.
    bool hasPacket(const NetSocket& socket);
    void receive(NetSocket& socket, PackedData& out, NetAddress& from);
    void drain(NetSocket& socket);
    // Every waiting message, at most limit of them, each but an empty one handed to handle(from, message).
    template <class Handle>
    void receiveEach(NetSocket& socket, int limit, Handle handle)
    {
        for (int i = 0; i < limit && hasPacket(socket); ++i) {
            PackedData message;
            NetAddress from;
            receive(socket, message, from);
            if (message.getSize() > 0)
                handle(from, message);
        }
    }

    // The loopback queue.
    int queueLocal(PackedData& message, const NetSocket& socket, const NetAddress& to);
    bool hasLocalPacket(const NetSocket& socket) const;
    void receiveLocal(const NetSocket& socket, PackedData& out, NetAddress& from);
    int getLoopbackCount() const { return static_cast<int>(loopbackQueue_.size()); }

    // The loss log of sequenced messages.
    void trackSequence(const NetAddress& from, int received, int last);

    // The process-wide counter whose low 16 bits name the next fragmented message.
    static uint32_t getFragmentCounter() { return fragmentCounter_; }

private:
    bool flagSet(const UserVarRef& var) const;
    bool sendDatagram(const NetSocket& socket, const NetAddress& to, const PackedData& message);
    void logLength(const NetAddress& to, int bytes);

    bool initialised_ = false;
    bool localMode_ = true;
    int maxDescriptor_ = 0;
    LinkedList<LoopbackMessage*> loopbackQueue_;
    AssociativeUniqueMap<int, int> loopbackCounts_; // entries per destination port
    Array<char> receiveBuffer_;
    UserVarRef simulatePacketLoss_;
    UserVarRef simulateDuplicateMessages_;
    UserVarRef printMessageLengths_;
    UserVarRef printPacketLoss_;
    UserVarRef portServer_;
    UserVarRef portClient_;
    UserVarRef portMSClient_;

    static uint32_t fragmentCounter_;
};

extern NetworkSystem* gNetworkSystem;
