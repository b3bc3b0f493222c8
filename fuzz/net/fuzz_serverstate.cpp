// ServerState bodies through the client in game with the headless mirror:
// a single-player game through the queue brings the client in, with the
// join's prototypes and the states its server sent; then every input is the
// body of one more state (after its type, numbers and base, which the target
// writes: the base is the last state taken, or the prototypes when the first
// byte says so), decoded and, when it reads whole, applied.
#include "fuzz/game/SampleGame.h"
#include "fuzz/net/StateFuzzing.h"
#include "tests/net/harness/HeadlessMirror.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startSampleServices();
    static HeadlessMirror mirror;
    static bool inGame = enterSampleGameAsClient(mirror) && mirror.getApplied() > 0;
    setReportSink([](int, const String&) {});
    fuzzCheck(inGame);
    if (size < 1)
        return 0;
    sendStateBody(data, size);
    fuzzCheck(gClientSystem->getState() == ClientSystem::kStateInGame);
    return 0;
}
