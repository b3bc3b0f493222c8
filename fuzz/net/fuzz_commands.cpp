// Command lines from a peer against the real command tables: the first byte
// chooses the side (the client running its server's lines, or the server
// running a remote client's, in a ClientIdle command list as the front end
// takes it); the rest are the lines, one per line end. A peer's line may run
// only what was registered for it: traps stand in for what it must never run.
// The client side runs the game client's own table, its user commands too.
#include <vector>

#include "engine/commands/CommandSystem.h"
#include "fuzz/game/SampleGame.h"
#include "fuzz/net/FuzzInput.h"
#include "net/ClientSystem.h"
#include "net/ServerSystem.h"
#include "net/transport/NetworkSystem.h"
#include "tests/net/harness/GameMirror.h"
#include "tests/net/harness/GameServices.h"

namespace {

constexpr int kRemotePort = 47101;
constexpr int kMaxLines = 64;

void trap(const Array<String>&) { __builtin_trap(); }
void trapOnServer(const Array<String>&, ClientData*, Player*) { __builtin_trap(); }
void trapBrowser(const String&) { __builtin_trap(); }

NetAddress remote()
{
    NetAddress a;
    NetworkSystem::makeAddress(a, "127.0.0.1", kRemotePort);
    return a;
}

ClientData* joinRemote() { return joinSampleGame(remote()); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Local mode: every answer goes to the loopback queue, never to a real port.
    startSampleServices();
    // The game client's table is registered before the mirror that keeps it.
    static bool registered = (GameClient::registerCommands(), true);
    static GameMirror mirror;
    fuzzCheck(registered);
    static bool ready = [] {
        setReportSink([](int, const String&) {});
        gClientSystem->setMirror(&mirror);
        gClientSystem->setBrowserOpener(trapBrowser);
        // What neither side may run for a peer: an application command, a
        // command the server may not send, a host-only server command.
        gCommandSystem->registerCommand("fuzzAppCommand", trap, "", "", "", false, 0);
        gCommandSystem->registerCommand("fuzzInternal", trap, "S", "x", "", true, kCommandNoFormatCheck);
        gCommandSystem->registerServerCommand("fuzzHostOnly", trapOnServer, "", "", "", false, false,
                                              kCommandClientCallable | kCommandHostOnly);
        gCommandSystem->registerServerCommand("fuzzHostCommand", trapOnServer, "S", "x", "", false, false, 0);
        return gServerSystem->startGame(false, 0, 0, 0, 0, "World", String());
    }();
    fuzzCheck(ready);
    if (size < 1)
        return 0;

    std::vector<String> lines;
    String line;
    for (size_t i = 1; i < size && static_cast<int>(lines.size()) < kMaxLines; ++i) {
        if (data[i] == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (line.length() < 1024) {
            line.push_back(static_cast<char>(data[i]));
        }
    }
    if (!line.empty() && static_cast<int>(lines.size()) < kMaxLines)
        lines.push_back(line);

    if (data[0] & 1) {
        for (const String& l : lines)
            gClientSystem->runPeerCommand(l);
    } else {
        for (ClientData* record : Array<ClientData*>(gServerSystem->getClients()))
            gServerSystem->removeClient(record);
        ClientData* record = joinRemote();
        fuzzCheck(record != nullptr);
        PackedData idle;
        idle.packed = true;
        idle.writeUInt(static_cast<uint32_t>(NetMessageType::ClientIdle), 8);
        idle.writeInt(-1, 32);
        idle.writeInt(0, 32);
        idle.writeBool(!lines.empty());
        if (!lines.empty()) {
            idle.writeInt(static_cast<int>(lines.size()), 32);
            for (const String& l : lines) {
                idle.writeInt(0, 32);
                idle.writeString(l);
            }
        }
        // Between machines it travels scrambled with the connection's id.
        if (gNetworkSystem->shouldScramble(static_cast<int>(NetMessageType::ClientIdle), remote()))
            idle.scramble(record->clientId, 8);
        gServerSystem->handleMessage(remote(), idle);
        gServerSystem->runFrame(0.05f);
    }
    NetSocket sink;
    sink.address = remote();
    gNetworkSystem->drain(sink);
    return 0;
}
