// Command lines of a client, damaged or hostile, run as the server runs a
// remote client's lines (allowed restricted commands, the client's player) in
// a running game of the sample: whatever they name, the game steps on and the
// player's state still writes whole.
#include <cstddef>
#include <cstdint>

#include "engine/commands/CommandSystem.h"
#include "fuzz/game/SampleGame.h"
#include "game/actors/Player.h"
#include "game/server/Game.h"
#include "tests/net/harness/HeadlessMirror.h"

namespace {

constexpr int kMaxLines = 64;
constexpr int kMaxLineBytes = 1024;

// A new character as a joining client describes it.
Player* joinPlayer()
{
    HeadlessMirror mirror;
    PackedData section;
    section.packed = true;
    if (!mirror.writeCharacter(section, 0, 0))
        return nullptr;
    section.rewind();
    return gGame->createJoiningPlayer(section);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startSampleGame();
    static Player* player = joinPlayer();
    fuzzCheck(player != nullptr);

    int lines = 0;
    String line;
    auto runLine = [&] {
        gCommandSystem->executeServer(line, nullptr, player, true, CommandSource::RemoteClient);
        line.clear();
        ++lines;
    };
    for (size_t i = 0; i < size && lines < kMaxLines; ++i) {
        if (data[i] == '\n')
            runLine();
        else if (line.length() < kMaxLineBytes)
            line.push_back(static_cast<char>(data[i]));
    }
    if (!line.empty() && lines < kMaxLines)
        runLine();
    for (int i = 0; i < 2; ++i)
        gGame->update(0.05f);
    fuzzCheck(gGame->getEntity(player->getEntityNumber()) == player);
    PackedData state;
    state.packed = true;
    player->writePackedData(state);
    fuzzCheck(!state.isBad());
    return 0;
}
