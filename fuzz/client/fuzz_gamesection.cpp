// ServerState bodies through the client in game with the game client as its
// mirror: a single-player game through the queue brings the client in with
// the join's prototypes (the sample game's baselines) and the states its
// server sent; then every input is the body of one more state (after its
// type, numbers and base, which the target writes), whose game section and
// entity records the game client decodes and, once the message reads whole,
// applies. A message dropped changes nothing of the game client.
#include "fuzz/game/SampleGame.h"
#include "net/ClientSystem.h"
#include "net/ServerSystem.h"
#include "tests/net/harness/GameMirror.h"
#include "tests/net/harness/GameServices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startSampleServices();
    static GameMirror mirror;
    static bool inGame = [] {
        setReportSink([](int, const String&) {});
        gClientSystem->setMirror(&mirror);
        if (!gServerSystem->startGame(false, 0, 0, 0, 2, "World", String()))
            return false;
        gClientSystem->setupSocket(false);
        gClientSystem->createPlayer(false);
        gClientSystem->startClient(false);
        for (int i = 0; i < 60; ++i)
            GameServices::runNetworkFrame(50);
        // From here on only the fuzzer's states reach the client.
        gServerSystem->stop();
        return gClientSystem->getState() == ClientSystem::kStateInGame && mirror.getGameCommits() > 0;
    }();
    setReportSink([](int, const String&) {});
    fuzzCheck(inGame);
    if (size < 1)
        return 0;
    Connection& connection = gClientSystem->getConnection();
    const int commits = mirror.getGameCommits();
    const uint64_t before = GameMirror::digestGameClient();
    PackedData message;
    message.packed = true;
    message.writeUInt(static_cast<uint32_t>(NetMessageType::ServerState), 8);
    message.writeInt(connection.getOutgoing() - 1, 32);
    message.writeInt(connection.getReceived() + 1, 32);
    message.writeInt(data[0] & 1 ? -1 : connection.getReceived(), 32);
    message.writeBytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    gClientSystem->dispatch(gClientSystem->getServerAddress(), message);
    fuzzCheck(gClientSystem->getState() == ClientSystem::kStateInGame);
    if (mirror.getGameCommits() == commits)
        fuzzCheck(GameMirror::digestGameClient() == before);
    // The frame runs over what was applied.
    gGameClient->update(0.05f);
    return 0;
}
