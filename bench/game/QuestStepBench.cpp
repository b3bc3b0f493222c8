// What the quests add to one server step: a running sample game with four
// players on four wild levels among monsters, stepped in batches that take
// turns without quests and with 30 game quests of which each player holds six.
//
// Counter: over_plain_step is the median round's batch with the quests over
// the plain batches around it, in the same run (goal: at most 1.05).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/game/SampleServices.h"
#include "game/actors/Player.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterType.h"
#include "game/quests/Quest.h"
#include "game/server/SpawnSystem.h"
#include "game/world/Level.h"

namespace {

constexpr int kPlayers = 4;
constexpr int kQuests = 30;
constexpr int kMonsters = 300;
constexpr int kRounds = 15;
constexpr int kStepsPerBatch = 40;

// Seconds per step of one batch.
double batch()
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kStepsPerBatch; ++i)
        gGame->update(0.05f);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kStepsPerBatch;
}

std::vector<Quest*> addQuests(const std::vector<Player*>& players)
{
    DatabaseEntry* cull = gDatabase->findEntry("QuestCullTheWolves");
    auto* wolf = const_cast<MonsterType*>(gGameDefinitions->findMonsterType("GreyWolf"));
    std::vector<Quest*> quests;
    for (int i = 0; i < kQuests; ++i)
        if (Quest* quest = gGame->createQuest(cull, nullptr, 1)) {
            quest->setTarget(wolf);
            quest->setupTargets();
            quests.push_back(quest);
        }
    for (size_t p = 0; p < players.size(); ++p)
        for (int slot = 0; slot < Player::kNumQuestSlots; ++slot) {
            const size_t i = p * Player::kNumQuestSlots + static_cast<size_t>(slot);
            if (i < quests.size())
                players[p]->acceptQuest(quests[i]->gameQuestIndex);
        }
    return quests;
}

void removeQuests(const std::vector<Player*>& players, const std::vector<Quest*>& quests)
{
    for (Player* player : players)
        for (int slot = 0; slot < Player::kNumQuestSlots; ++slot)
            player->getQuest(slot)->reset();
    for (Quest* quest : quests)
        gGame->deleteQuest(quest->gameQuestIndex);
}

void BM_QuestStepOverPlainStep(benchmark::State& state)
{
    SpawnServices services;
    std::vector<int> levels;
    for (int i = 1; i < gWorld->getLevelCount() && levels.size() < kPlayers; ++i)
        if (gWorld->getLevel(i)->hasMonsters())
            levels.push_back(i);
    if (levels.size() < kPlayers) {
        state.SkipWithError("fewer than four wild levels");
        return;
    }
    const Vector2 centre = gGameDefinitions->getLevelSize() * 0.5f;
    std::vector<Player*> players;
    for (int level : levels) {
        gWorld->getLevel(level)->addLoadRequest(-1);
        gWorld->update();
        auto* player = new Player();
        const Position at(level, centre);
        player->setPosition(at);
        player->setMovePosition(at);
        gGame->addEntity(player);
        players.push_back(player);
    }
    const MonsterType* hound = gGameDefinitions->findMonsterType("MarshHound");
    const Vector2 size = gGameDefinitions->getLevelSize();
    for (int i = 0; i < kMonsters; ++i) {
        const int level = levels[static_cast<size_t>(i) % levels.size()];
        gSpawnSystem->spawnMonsterOfType(
            Position(level, Vector2(RandomSystem::randomScaled(size.x), RandomSystem::randomScaled(size.y))), hound, 4,
            kMonsterRarityNormal);
    }
    // Settle: the activity checks and the first senses.
    for (int i = 0; i < 20; ++i)
        gGame->update(0.05f);

    // Each batch with the quests against the mean of the plain batches on
    // either side of it, so that the world's drift cancels; the median round.
    std::vector<double> ratios;
    double plain = batch();
    double fastestPlain = plain;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const std::vector<Quest*> quests = addQuests(players);
            state.counters["quests"] = static_cast<double>(quests.size());
            const double withQuests = batch();
            removeQuests(players, quests);
            const double after = batch();
            ratios.push_back(withQuests / (0.5 * (plain + after)));
            fastestPlain = std::min(fastestPlain, after);
            plain = after;
        }
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["plain_us"] = fastestPlain * 1e6;
    state.counters["over_plain_step"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
}
BENCHMARK(BM_QuestStepOverPlainStep)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
