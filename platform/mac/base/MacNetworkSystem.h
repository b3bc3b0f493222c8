// The network layer's platform operations: nothing to start or stop, and
// sockets are closed the POSIX way.
#pragma once

#include "net/transport/NetworkSystem.h"

class MacNetworkSystem : public NetworkSystem {
public:
    bool platformStartUp() override { return false; }
    void platformShutDown() override {}
    // Shuts the socket down both ways and closes it; the descriptor is then -1.
    void platformCloseSocket(NetSocket& socket) override;
};
