/*
 * Holds the one platform network object in gNetworkSystem and manages its lifetime.
 */
#include "net/NetworkSystem.h"

NetworkSystem* gNetworkSystem = nullptr;

void NetworkSystem::create(NetworkSystem* network)
{
    // Installing the same object again must not delete it, or the global would dangle.
    if (gNetworkSystem && gNetworkSystem != network)
        delete gNetworkSystem;
    gNetworkSystem = network;
}

void NetworkSystem::destroy()
{
    if (!gNetworkSystem)
        return;
    if (gNetworkSystem->initialised) {
        gNetworkSystem->platformShutDown();
        gNetworkSystem->initialised = false;
    }
    delete gNetworkSystem;
    gNetworkSystem = nullptr;
}
