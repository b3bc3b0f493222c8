// ClientUpdate bodies through the server for a record in game with its
// player: every input is the body of one more update (after its type,
// numbers and base, which the target writes), then a frame of the server.
#include "fuzz/game/SampleGame.h"
#include "fuzz/net/FuzzInput.h"
#include "game/server/Game.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "net/ServerSystem.h"
#include "net/transport/NetworkSystem.h"
#include "tests/net/harness/GameServices.h"
#include "tests/net/harness/HeadlessMirror.h"

namespace {

constexpr int kPort = 47101;

NetAddress sender()
{
    NetAddress a;
    NetworkSystem::makeAddress(a, "127.0.0.1", kPort);
    NetworkSystem::markLocal(a);
    return a;
}

template <class Body>
void deliver(NetMessageType type, Body body)
{
    PackedData m;
    m.packed = true;
    m.writeUInt(static_cast<uint32_t>(type), 8);
    body(m);
    gServerSystem->handleMessage(sender(), m);
}

// A record in game with a player, made anew when the last input ended it.
ClientData* recordInGame()
{
    ClientData* record = gServerSystem->findClientByAddress(sender());
    if (record && record->player)
        return record;
    if (record)
        gServerSystem->removeClient(record);
    deliver(NetMessageType::JoinRequest, [](PackedData& m) {
        m.writeInt(1, 32);
        m.writeString("Fuzz");
        m.writeInt(6000, 32);
        m.writeString(String());
    });
    record = gServerSystem->findClientByAddress(sender());
    if (!record)
        return nullptr;
    deliver(NetMessageType::EnterRequest, [&](PackedData& m) { m.writeUInt(record->clientId, 32); });
    HeadlessMirror writer;
    deliver(NetMessageType::CharacterData,
            [&](PackedData& m) { writer.writeCharacter(m, gWorld->getSizeEntryIndex(), gWorld->getSeed()); });
    return record->player ? record : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startSampleGame();
    if (size < 1)
        return 0;
    ClientData* record = recordInGame();
    fuzzCheck(record != nullptr);
    const Connection& connection = record->connection;
    deliver(NetMessageType::ClientUpdate, [&](PackedData& m) {
        m.writeInt(connection.getOutgoing() - 1, 32);
        m.writeInt(connection.getReceived() + 1, 32);
        m.writeInt(data[0] & 1 ? -1 : connection.getReceived(), 32);
        m.writeBytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    });
    gServerSystem->runFrame(0.05f);
    NetSocket sink;
    NetworkSystem::makeAddress(sink.address, "127.0.0.1", kPort);
    gNetworkSystem->drain(sink);
    return 0;
}
