// Datagrams through the server front end as its socket hands them over: the
// first byte chooses the sender (a stranger, a client in each of the three
// record states, the host's own client) and whether the server asks for a
// password; the rest is cut into datagrams. A running game of the sample
// adventure; the clients' records are made anew for every input.
#include "fuzz/game/SampleGame.h"
#include "fuzz/net/FuzzInput.h"
#include "net/ClientSystem.h"
#include "net/ServerSystem.h"
#include "net/transport/NetworkSystem.h"
#include "tests/net/harness/GameServices.h"

namespace {

constexpr int kRecordPorts[] = {47001, 47002, 47003};
constexpr int kLocalPort = 47010;
constexpr int kStrangerPort = 47020;

NetAddress address(int port, bool local)
{
    NetAddress a;
    NetworkSystem::makeAddress(a, "127.0.0.1", port);
    if (local)
        NetworkSystem::markLocal(a);
    return a;
}

void join(const NetAddress& from, int state)
{
    if (ClientData* record = joinSampleGame(from))
        record->state = state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Local mode: every answer goes to the loopback queue, never to a real port;
    // the senders' addresses still decide what is local.
    startSampleGame();
    if (size < 1)
        return 0;
    for (ClientData* record : Array<ClientData*>(gServerSystem->getClients()))
        gServerSystem->removeClient(record);
    GameServices::setVar("ServerPassword", "");
    for (int i = 0; i < 3; ++i)
        join(address(kRecordPorts[i], false), i + 1);
    join(address(kLocalPort, true), ClientData::kStateLevelDataSent);
    GameServices::setVar("ServerPassword", data[0] & 8 ? "pw" : "");

    int choice = data[0] & 7;
    NetAddress from = choice < 3    ? address(kRecordPorts[choice], false)
                      : choice == 3 ? address(kLocalPort, true)
                                    : address(kStrangerPort + choice, choice == 7);
    forEachDatagram(data + 1, size - 1, [&](PackedData& datagram) {
        gServerSystem->handleMessage(from, datagram);
        // Time passes between datagrams: keep-alives, time-outs, idle messages.
        gServerSystem->runFrame(0.05f);
    });
    fuzzCheck(gServerSystem->countClients() <= gServerSystem->getMaxPlayers() + 1);
    NetSocket sink;
    for (int port : {47001, 47002, 47003, 47010, 47024, 47025, 47026, 47027}) {
        sink.address = address(port, false);
        gNetworkSystem->drain(sink);
    }
    return 0;
}
