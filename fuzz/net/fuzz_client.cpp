// Datagrams through the client connection with the headless mirror: the
// first byte chooses the connection state to receive them in (0 to 5, reached
// by a scripted handshake with a server through the queue) and the sender
// (the server, another port of its host, another host); the rest is cut into
// datagrams, each followed by a frame of upkeep.
#include "fuzz/game/SampleGame.h"
#include "fuzz/net/FuzzInput.h"
#include "game/server/Game.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "net/transport/NetworkSystem.h"
#include "tests/net/harness/GameServices.h"
#include "tests/net/harness/HeadlessMirror.h"

namespace {

constexpr int kServerPort = 26504;
constexpr uint32_t kSeed = 77u;

NetAddress address(const char* host, int port, bool local)
{
    NetAddress a;
    NetworkSystem::makeAddress(a, host, port);
    if (local)
        NetworkSystem::markLocal(a);
    return a;
}

template <class Body>
void deliver(const NetAddress& from, NetMessageType type, Body body)
{
    PackedData m;
    m.packed = true;
    m.writeUInt(static_cast<uint32_t>(type), 8);
    body(m);
    gClientSystem->dispatch(from, m);
}

// From nothing to the state, as the server would lead the client there.
void reach(int state, const NetAddress& server)
{
    gClientSystem->disconnect(false, false);
    gClientSystem->setupSocket(false);
    if (state == 0)
        return;
    gClientSystem->join(server, false);
    if (state == 1)
        return;
    deliver(server, NetMessageType::JoinReply, [](PackedData& m) {
        m.writeInt(0, 32);
        m.writeUInt(5, 32);
        gGame->writeBaselines(m);
    });
    // A local join enters at once; leaving the game is the way back to joined.
    if (state == 2)
        gClientSystem->leaveGame(false);
    if (state <= 3)
        return;
    int size = gWorld->getSizeEntryIndex();
    deliver(server, NetMessageType::LevelData, [&](PackedData& m) {
        m.writeInt(size, 32);
        m.writeUInt(kSeed, 32);
        m.writeString("World");
    });
    if (state == 4)
        return;
    deliver(server, NetMessageType::StartGame, [&](PackedData& m) {
        m.writeInt(0, 32);
        m.writeInt(0, 32);
        m.writeInt(size, 32);
        m.writeUInt(kSeed, 32);
        m.writeString("World");
        m.writeUInt(3, 32);
        m.writeBool(false);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startSampleServices();
    static HeadlessMirror mirror;
    static bool built = [] {
        gClientSystem->setMirror(&mirror);
        return gWorld->rebuildIfChanged(-1, kSeed, "World");
    }();
    fuzzCheck(built);
    if (size < 1)
        return 0;
    NetAddress server = address("127.0.0.1", kServerPort, true);
    int state = (data[0] & 7) % 6;
    reach(state, server);
    fuzzCheck(gClientSystem->getState() == state);
    int sender = (data[0] >> 3) % 3;
    NetAddress from = sender == 0   ? server
                      : sender == 1 ? address("127.0.0.1", kServerPort + 1, false)
                                    : address("127.0.0.2", kServerPort, false);
    forEachDatagram(data + 1, size - 1, [&](PackedData& datagram) {
        gClientSystem->dispatch(from, datagram);
        gClientSystem->updateConnection(0.05f);
        gClientSystem->sendIdle(0.05f);
    });
    NetSocket sink;
    sink.address = address("127.0.0.1", kServerPort, false);
    gNetworkSystem->drain(sink);
    return 0;
}
