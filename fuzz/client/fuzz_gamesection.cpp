// ServerState bodies through the client in game with the game client as its
// mirror: a single-player game of the sample with two AI covenants brings the
// client in with the join's prototypes (the game's baselines) and the states
// its server sent; then every input is the body of one more state, whose game
// section and entity records the game client decodes and, once the message
// reads whole, applies. A message dropped changes nothing of the game client.
#include "fuzz/game/SampleGame.h"
#include "fuzz/net/StateFuzzing.h"
#include "tests/net/harness/GameMirror.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startSampleServices();
    static GameMirror mirror;
    static bool inGame = enterSampleGameAsClient(mirror, 2) && mirror.getGameCommits() > 0;
    setReportSink([](int, const String&) {});
    fuzzCheck(inGame);
    if (size < 1)
        return 0;
    const int commits = mirror.getGameCommits();
    const uint64_t before = GameMirror::digestGameClient();
    sendStateBody(data, size);
    fuzzCheck(gClientSystem->getState() == ClientSystem::kStateInGame);
    if (mirror.getGameCommits() == commits)
        fuzzCheck(GameMirror::digestGameClient() == before);
    // A frame runs over what was applied.
    gGameClient->update(0.05f);
    return 0;
}
