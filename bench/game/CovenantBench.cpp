// Sixteen AI covenants on the sample content, each with its hero and recruits.
//
// Diplomacy: every covenant's diplomacy step (drift, fear, wishes, treaty and
// route checks, war and rumour decisions towards the fifteen others) falling
// in one step; diplomacy_fraction is that time as a fraction of the 50 ms step.
//
// Battles: every covenant's party out on an adventure and its simulated
// battles falling in one step (a monster of the adventure level made and
// fought for each away member); battles_fraction likewise.
//
// Trade: every covenant making, balancing and sending an offer that the next
// one answers, in one step; trade_fraction likewise.
//
// Goal: each at most 0.01 of the step on one core.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/game/GameServices.h"
#include "bench/game/SampleServices.h"
#include "game/actors/Actor.h"
#include "game/actors/ActorCovenant.h"
#include "game/server/SpawnSystem.h"

namespace {

constexpr double kStepSeconds = 0.05;
constexpr int kCovenants = 16;

class CovenantServices : public SampleServices {
public:
    CovenantServices() : SampleServices(true)
    {
        SpawnSystem::create();
        gSpawnSystem->loadSettings();
        gGame->setRunning(true);
        const char* kinds[] = {"Stoneguild", "Thornwardens", "AshenPact", "Duskriders", "Saltmarch", "Emberhold"};
        const Vector2 size = gGameDefinitions->getLevelSize();
        for (int i = 0; i < kCovenants; ++i) {
            auto* covenant = new ActorCovenant();
            gGame->addCovenant(covenant);
            covenant->setDefinitionIndex(gGameDefinitions->getCovenantDefinitionIndex(kinds[i % 6]));
            const float fx = 0.1f + 0.8f * static_cast<float>(i % 4) / 3.0f;
            const float fy = 0.1f + 0.8f * static_cast<float>(i / 4) / 3.0f;
            covenant->setup(8, 1, Position(0, Vector2(fx * size.x, fy * size.y)));
            covenant->recalculateFromMembers();
            covenants.push_back(covenant);
        }
        for (ActorCovenant* covenant : covenants)
            covenant->initRelations();
    }
    ~CovenantServices()
    {
        gGame->clear();
        SpawnSystem::destroy();
    }
    CovenantServices(const CovenantServices&) = delete;
    CovenantServices& operator=(const CovenantServices&) = delete;

    std::vector<ActorCovenant*> covenants;
};

void expire(Timer& timer)
{
    timer.start(0.0f);
    timer.update(0.001f);
}

void BM_SixteenDiplomacySteps(benchmark::State& state)
{
    CovenantServices services;
    double total = 0.0;
    for (auto _ : state) {
        for (ActorCovenant* c : services.covenants)
            expire(c->getRelationTimer());
        const auto start = std::chrono::steady_clock::now();
        for (ActorCovenant* c : services.covenants)
            c->updateDiplomacy();
        total += secondsSince(start);
    }
    state.counters["diplomacy_fraction"] = total / static_cast<double>(state.iterations()) / kStepSeconds;
}
BENCHMARK(BM_SixteenDiplomacySteps)->Unit(benchmark::kMicrosecond);

void BM_SixteenPartiesSimulateBattles(benchmark::State& state)
{
    CovenantServices services;
    for (ActorCovenant* c : services.covenants)
        c->startAdventure();
    double total = 0.0;
    int64_t away = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (ActorCovenant* c : services.covenants)
            c->simulateBattles();
        total += secondsSince(start);
        for (ActorCovenant* c : services.covenants)
            for (int i = 0; i < c->getRecruitSlotCount(); ++i)
                away += c->isMemberAway(c->getRecruitEntity(i)) ? 1 : 0;
    }
    state.counters["battles_fraction"] = total / static_cast<double>(state.iterations()) / kStepSeconds;
    state.counters["members_away"] = static_cast<double>(away) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SixteenPartiesSimulateBattles)->Unit(benchmark::kMicrosecond);

// Trade: every covenant choosing a demand of the next one's crystals or
// influence, balancing it with its own payment and sending it; the next one
// values and answers it, and an accepted offer is carried out, all in one
// step; trade_fraction is that time as a fraction of the 50 ms step.
void BM_SixteenTradeOffers(benchmark::State& state)
{
    CovenantServices services;
    const size_t n = services.covenants.size();
    double total = 0.0;
    int64_t sent = 0;
    for (auto _ : state) {
        for (ActorCovenant* c : services.covenants) {
            c->getStats().set(kCovenantStatMoney, 1000);
            c->takeHeroGold(c->getHeroGold());
            c->addHeroGold(5000);
        }
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < n; ++i) {
            ActorCovenant* c = services.covenants[i];
            const int other = services.covenants[(i + 1) % n]->getOwnIndex();
            TradeItem item;
            if (!c->chooseOfferItem(other, true, false, item))
                continue;
            TradeOffer offer;
            offer.items.push_back(item);
            if (c->balanceOffer(other, offer, 1.0f) != kCovenantResponseOfferGood)
                continue;
            c->sendTradeOffer(other, offer);
            ++sent;
        }
        total += secondsSince(start);
    }
    state.counters["trade_fraction"] = total / static_cast<double>(state.iterations()) / kStepSeconds;
    state.counters["offers_sent"] = static_cast<double>(sent) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SixteenTradeOffers)->Unit(benchmark::kMicrosecond);

} // namespace
