// Resuming a saved game in the program on the staged sample (the figure is
// the counter "ratio"):
//   BM_ResumeAgainstNewGame: "resumeGame", which loads the character and the
//   world the profile's game saved on "saveAndExit", until the game is
//   playing (the player on its loaded level, the server's first state in and
//   the game's menus shown), against "start both 0", a new game on the same
//   adventure until the same, in turn in the same run (goal: at most 1.5x).
//   Each iteration times one of each, the frames they take included and
//   finished with glFinish; "frames" and "baseline_frames" count those
//   frames, "command_us" and "baseline_command_us" time the commands alone.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/app/StagedProgram.h"
#include "bench/render/gl/GLBench.h"
#include "game/actors/Player.h"
#include "game/server/Game.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSavedMoney = 4321;

// A start's times: its command's run and the frames until the game is playing, drawn.
struct StartTimes {
    Clock::duration total{}, command{};
    int frames = 0;
};

// False when the game is not playing.
bool timedStart(PlayingProgram& program, const char* command, StartTimes& times)
{
    // The software renderer queues frames; a later swap would wait for them in whichever start it falls.
    finishDrawing();
    const auto t0 = Clock::now();
    const bool ran = program.run(command);
    times.command += Clock::now() - t0;
    const int taken = ran ? program.stepUntilPlaying() : -1;
    finishDrawing();
    times.total += Clock::now() - t0;
    times.frames += taken;
    return taken >= 0;
}

void BM_ResumeAgainstNewGame(benchmark::State& state)
{
    PlayingProgram program("r_width 640\nr_height 480\n");
    // The game the profile resumes: a while played, then saved as the Escape menu saves it.
    if (!program.startNewGame("Bench", 7)) {
        state.SkipWithError("the game did not start");
        return;
    }
    // A purse no new character has, which tells the resumed character from a new one.
    auto* player = dynamic_cast<Player*>(gGame->getEntity(gGameClient->getLocalEntityNumber()));
    if (!player) {
        state.SkipWithError("the player has no entity on the server");
        return;
    }
    player->getStats()->set(kCharacterStatMoney, kSavedMoney);
    for (int i = 0; i < 40; ++i)
        program.step();
    if (gGameClient->getPlayer()->getStat(kCharacterStatMoney) != kSavedMoney) {
        state.SkipWithError("the purse did not reach the client");
        return;
    }
    program.run("saveAndExit");
    program.step();
    StartTimes resumed, started;
    for (auto _ : state) {
        program.seed(7);
        const bool fresh = timedStart(program, "start both 0", started);
        program.run("exitWithoutSave");
        program.step();
        const bool loaded = timedStart(program, "resumeGame", resumed) &&
                            gGameClient->getPlayer()->getStat(kCharacterStatMoney) == kSavedMoney;
        program.run("exitWithoutSave");
        program.step();
        if (!fresh || !loaded) {
            state.SkipWithError(fresh ? "the saved game did not resume" : "the new game did not start");
            return;
        }
    }
    setRatio(state, resumed.total, started.total);
    const double n = static_cast<double>(state.iterations());
    const auto us = [n](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count() / n; };
    state.counters["command_us"] = us(resumed.command);
    state.counters["baseline_command_us"] = us(started.command);
    state.counters["frames"] = resumed.frames / n;
    state.counters["baseline_frames"] = started.frames / n;
}
BENCHMARK(BM_ResumeAgainstNewGame)->Unit(benchmark::kMillisecond);

} // namespace
