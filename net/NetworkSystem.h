// The message layer's platform half: the base class that the platform
// derives, with its three platform operations.
#pragma once

#include <cstdint>

// An IPv4 socket address as the system lays it out; copied and compared as a value.
struct NetAddress {
    uint8_t length = 0;
    uint8_t family = 0;
    uint16_t port = 0;
    uint32_t address = 0;
    uint8_t zero[8] = {};
};

// One UDP endpoint; each user owns its own.
struct NetSocket {
    int descriptor = -1;
    NetAddress address;
    bool open = false;
};

class NetworkSystem {
public:
    NetworkSystem() = default;
    virtual ~NetworkSystem() = default;
    NetworkSystem(const NetworkSystem&) = delete;
    NetworkSystem& operator=(const NetworkSystem&) = delete;

    // Installs the platform's object, deleting a previous one.
    static void create(NetworkSystem* network);
    // Shuts the platform's networking down when it was started, then deletes the object.
    static void destroy();

    virtual bool platformStartUp() = 0;
    virtual void platformShutDown() = 0;
    virtual void platformCloseSocket(NetSocket& socket) = 0;

protected:
    bool initialised = false;
};

extern NetworkSystem* gNetworkSystem;
