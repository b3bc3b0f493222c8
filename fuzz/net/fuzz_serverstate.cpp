// ServerState bodies through the client in game with the headless mirror:
// a single-player game through the queue brings the client in, with the
// join's prototypes and the states its server sent; then every input is the
// body of one more state (after its type, numbers and base, which the target
// writes: the base is the last state taken, or the prototypes when the first
// byte says so), decoded and, when it reads whole, applied.
#include "fuzz/game/SampleGame.h"
#include "fuzz/net/FuzzInput.h"
#include "game/server/Game.h"
#include "net/ClientSystem.h"
#include "net/ServerSystem.h"
#include "net/transport/NetworkSystem.h"
#include "tests/net/harness/GameServices.h"
#include "tests/net/harness/HeadlessMirror.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startSampleServices();
    static HeadlessMirror mirror;
    static bool inGame = [] {
        setReportSink([](int, const String&) {});
        gClientSystem->setMirror(&mirror);
        if (!gServerSystem->startGame(false, 0, 0, 0, 0, "World", String()))
            return false;
        gClientSystem->setupSocket(false);
        gClientSystem->createPlayer(false);
        gClientSystem->startClient(false);
        for (int i = 0; i < 60; ++i)
            GameServices::runNetworkFrame(50);
        // From here on only the fuzzer's states reach the client.
        gServerSystem->stop();
        return gClientSystem->getState() == ClientSystem::kStateInGame && mirror.getApplied() > 0;
    }();
    setReportSink([](int, const String&) {});
    fuzzCheck(inGame);
    if (size < 1)
        return 0;
    Connection& connection = gClientSystem->getConnection();
    PackedData message;
    message.packed = true;
    message.writeUInt(static_cast<uint32_t>(NetMessageType::ServerState), 8);
    message.writeInt(connection.getOutgoing() - 1, 32);
    message.writeInt(connection.getReceived() + 1, 32);
    message.writeInt(data[0] & 1 ? -1 : connection.getReceived(), 32);
    message.writeBytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    gClientSystem->dispatch(gClientSystem->getServerAddress(), message);
    fuzzCheck(gClientSystem->getState() == ClientSystem::kStateInGame);
    return 0;
}
