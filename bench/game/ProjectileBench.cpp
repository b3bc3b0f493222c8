// A ring's step and a beam chain's search among 200 creatures, each as a ratio
// to the plain radius query of the same radius in the same run.
//
// Counters: ring_ratio of BM_RingStep is the time of one step of a full-circle
// ring that hits everything in range every step (Projectile::update), over
// the time of Game::findEntities with the same radius and flags; chain_ratio
// of BM_ChainSearch is one Projectile::chainToNext of a beam whose chain has
// reached every creature already, over the same query. Goals: ring_ratio at
// most 25 (the ring lands 200 hits in each of its steps), chain_ratio at most 6.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/game/GameServices.h"
#include "game/actors/Projectile.h"

namespace {

constexpr int kCreatures = 200;
constexpr float kRadius = 300.0f;
constexpr int kRounds = 64;

std::string database()
{
    return "GameSystem {\n MaxLevel 50\n TileSize 32\n GridSize 16\n LevelTileWidth 64\n LevelTileHeight 64\n"
           " BlockTileWidth 16\n BlockTileHeight 16\n}\n"
           "CombatSystem { CombatEventTime 1.5 }\nFactionSystem { }\n"
           "BenchClass { Type Class BaseStrength 10 BaseVitality 10 HealthPerVit 5 }\n"
           "BenchRing { Type Projectile ProjectileType Ring Speed 0 StartDistance 300 Life 100000"
           " ConstantDamage 1 DamageTime 0 }\n"
           "BenchBeam { Type Projectile ProjectileType Beam Life 100000 MaxChains 5 ChainDistance 300 }\n";
}

class Services : public GameServices {
public:
    Services() : GameServices(database(), 1) {}
};

// A creature that may attack every other, so every one is in range of its projectiles.
class Foe : public Sentient {
public:
    bool canAttack(Entity*) const override { return true; }
    bool canAttack(const SkillEntity*) const override { return true; }
};

struct Scene {
    Foe* source = nullptr;
    std::vector<Foe*> creatures;
    Position centre;
};

Scene makeScene()
{
    Scene scene;
    const int classIndex = gGameDefinitions->getCharacterClassIndexByEntryName("BenchClass");
    for (int i = 0; i <= kCreatures; ++i) {
        // A block 15 wide, 30 apart, with the source in its middle.
        Foe* f = makeBenchCreature<Foe>(i % 15 + 60 * (i / 15), classIndex, new Foe());
        f->setRadius(8.0f);
        f->updateStats(true);
        gGame->addEntity(f);
        if (i == 0)
            scene.source = f;
        else
            scene.creatures.push_back(f);
    }
    scene.centre = Position(0, Vector2(7.0f * 30.0f, 7.0f * 30.0f));
    scene.source->setPosition(scene.centre);
    return scene;
}

// The plain query both ratios stand on.
double timeQuery(const Scene& scene, int& found)
{
    Array<Entity*> out;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i)
        gGame->findEntities(scene.source, kRadius, Projectile::kVictimQueryFlags, scene.centre, true, out);
    found = out.count();
    return secondsSince(start) / kRounds;
}

void BM_RingStep(benchmark::State& state)
{
    Services services;
    Scene scene = makeScene();
    Projectile* ring = Entity::createProjectile("BenchRing", DamageList(), false, false, scene.source, nullptr,
                                                scene.centre, nullptr, 1, 0.0f, DamageList(), nullptr);
    ring->setPosition(scene.centre);
    double ringTime = 0.0;
    double queryTime = 0.0;
    int found = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i)
            ring->update(0.05f);
        ringTime += secondsSince(start) / kRounds;
        queryTime += timeQuery(scene, found);
    }
    state.counters["found"] = found;
    state.counters["hit"] = ring->getNumHit();
    state.counters["ring_ratio"] = queryTime > 0.0 ? ringTime / queryTime : 0.0;
}
BENCHMARK(BM_RingStep)->Unit(benchmark::kMicrosecond);

void BM_ChainSearch(benchmark::State& state)
{
    Services services;
    Scene scene = makeScene();
    Projectile* beam =
        Entity::createProjectile("BenchBeam", DamageList(), false, false, scene.source, scene.creatures.front(),
                                 scene.centre, nullptr, 1, 0.0f, DamageList(), nullptr);
    // Every creature is reached already, so each search looks at all and links none.
    beam->setTarget(scene.source);
    for (Foe* f : scene.creatures)
        beam->setTarget(f);
    beam->setTarget(scene.creatures.front());
    beam->setPosition(scene.centre);
    double chainTime = 0.0;
    double queryTime = 0.0;
    int found = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i)
            beam->chainToNext();
        chainTime += secondsSince(start) / kRounds;
        queryTime += timeQuery(scene, found);
    }
    state.counters["found"] = found;
    state.counters["chained"] = beam->hasChained() ? 1 : 0;
    state.counters["chain_ratio"] = queryTime > 0.0 ? chainTime / queryTime : 0.0;
}
BENCHMARK(BM_ChainSearch)->Unit(benchmark::kMicrosecond);

} // namespace
