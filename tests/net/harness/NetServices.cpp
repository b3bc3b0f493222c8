/*
 * Brings up the shared services in a fixed order and destroys them in exact reverse, so one
 * object's lifetime spans everything that uses the network.
 */
#include "tests/net/harness/NetServices.h"

#include "engine/commands/CommandSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "platform/mac/base/MacNetworkSystem.h"
#include "tests/net/harness/TestPeer.h"

NetServices::NetServices(bool localMode)
{
    RandomSystem::create();
    UserVarSystemBase::install(new UserVarSystemBase());
    CommandSystem::create();
    NetworkSystem::create(new MacNetworkSystem);
    // The variables and local mode are in place before init runs.
    gNetworkSystem->registerVars();
    gNetworkSystem->setLocalMode(localMode);
    gNetworkSystem->init();
    TestPeer::registerCommands();
}

NetServices::~NetServices()
{
    NetworkSystem::destroy();
    CommandSystem::destroy();
    UserVarSystemBase::destroy();
    RandomSystem::destroy();
}
