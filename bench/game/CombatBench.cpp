// Blows and burns for a full table of creatures, against the 50 ms budget of
// one step.
//
// Counter: step_budget of BM_MeleeAndDamageOverTime is the time of one step's
// combat for 1,400 creatures, each landing one melee blow on its neighbour
// (CombatSystem::resolveMeleeHit) and running its status effects
// (Sentient::updateStatusEffects) with two damage-over-time effects ticking on
// it, as a fraction of 50 ms. Goal: at most 0.03.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/game/GameServices.h"
#include "game/actors/CombatSystem.h"
#include "game/actors/Sentient.h"

namespace {

constexpr double kStepBudget = 0.05;
constexpr int kCreatures = 1400;
constexpr float kStep = 0.05f;

std::string database()
{
    return "GameSystem {\n MaxLevel 50\n BaseXpNeededEachLevel 100\n TileSize 32\n GridSize 16\n LevelTileWidth 64\n"
           " LevelTileHeight 64\n BlockTileWidth 16\n BlockTileHeight 16\n ArmorAbsorbMultiplier 1\n"
           " ArmorMinAbsorbPercent 0.1\n ResistanceAbsorbMultiplier 1\n ResistanceMinAbsorbPercent 0.1\n"
           " ResistanceDotMultiplier 0.5\n DirectDamagePercentPhysical 1\n DirectDamagePercentFire 0.7\n"
           " DamageOverTimePercentFire 0.3\n DirectDamagePercentPoison 0.2\n DamageOverTimePercentPoison 0.8\n"
           " OnScreenDistance 420\n AttackSoundNormalHit \"Sounds/hit\"\n AttackSoundNormalMiss \"Sounds/miss\"\n}\n"
           "CombatSystem { CombatEventTime 1.5 }\n"
           "BenchClass { Type Class BaseStrength 12 BaseDexterity 10 BaseVitality 12 BaseIntelligence 8"
           " BaseSpirit 8 HealthPerVit 5 HealthPerLevel 3 DefensePerDex 1.5 AttackPerDex 2 ResistancePerSpr 0.5"
           " DamageMultPerStr 1 CriticalPerInt 0.1 SpecificMissTypePercent 0.05 MaxPower 100 }\n"
           "BenchDot { Type StatusEffect DamageType Fire EffectType Normal StatusType Normal RemoveOnEvent None"
           " Public 1 Strength 10 TickTime 0.5 Forever 1 HealthChange -1 }\n"
           "BenchPoison { Base BenchDot DamageType Poison HealthChange -2 }\n";
}

class Services : public GameServices {
public:
    Services() : GameServices(database(), 1) {}
};

// One step's combat: every creature strikes its neighbour and runs its effects.
[[gnu::noinline]] int64_t combatStep(const std::vector<Sentient*>& creatures)
{
    int64_t dealt = 0;
    for (int i = 0; i < kCreatures; ++i) {
        Sentient* s = creatures[static_cast<size_t>(i)];
        dealt += gCombatSystem->resolveMeleeHit(s, creatures[static_cast<size_t>(i ^ 1)], nullptr, true, 1.0f);
        s->updateStatusEffects(kStep);
    }
    return dealt;
}

void BM_MeleeAndDamageOverTime(benchmark::State& state)
{
    Services services;
    const int classIndex = gGameDefinitions->getCharacterClassIndexByEntryName("BenchClass");
    std::vector<Sentient*> creatures;
    for (int i = 0; i < kCreatures; ++i) {
        Sentient* s = makeBenchCreature(i, classIndex);
        s->updateStats(true);
        gGame->addEntity(s);
        creatures.push_back(s);
    }
    // Each burns and is poisoned by its neighbour.
    for (int i = 0; i < kCreatures; ++i) {
        Sentient* s = creatures[static_cast<size_t>(i)];
        Sentient* neighbour = creatures[static_cast<size_t>(i ^ 1)];
        s->addStatusEffect(String("BenchDot"), neighbour, 1);
        s->addStatusEffect(String("BenchPoison"), neighbour, 1);
    }
    int64_t dealt = 0;
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        dealt += combatStep(creatures);
        total += secondsSince(start);
        state.PauseTiming();
        for (Sentient* s : creatures)
            s->setHealth(s->getMaxHealth());
        state.ResumeTiming();
    }
    state.counters["effects"] = creatures.front()->getNumStatusEffects();
    state.counters["damage_per_blow"] =
        static_cast<double>(dealt) / static_cast<double>(state.iterations()) / static_cast<double>(kCreatures);
    state.counters["step_budget"] = total / static_cast<double>(state.iterations()) / kStepBudget;
}
BENCHMARK(BM_MeleeAndDamageOverTime)->Unit(benchmark::kMillisecond);

} // namespace
