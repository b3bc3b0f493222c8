// The local player's state at its fullest: a player of the sample game with
// its bags full, six quests held and the world's gates, its state written
// in full against the player prototype as the server writes it.
//
// The game client's decode (GameClient::readPlayer) and its apply after the
// commit (reapplyEntities, which decodes the committed object once more and
// the local player takes it), against the headless mirror's skip-reader of
// the same state. over_skip is the game client's time over the skip-reader's
// (goal: at most 3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench/game/GameServices.h"
#include "bench/game/SampleServices.h"
#include "client/GameClient.h"
#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "engine/database/Database.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/Player.h"
#include "game/defs/GameDefinitions.h"
#include "game/quests/Quest.h"
#include "game/quests/defs/QuestDefinition.h"
#include "net/transport/NetState.h"
#include "net/transport/NetTypes.h"
#include "tests/net/harness/HeadlessMirror.h"

namespace {

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

class Scene {
public:
    Scene() : services_(true)
    {
        setReportSink([](int, const String&) {});
        GameClient::create();
        gGameClient->createPlayer(false);
        player_ = makeBenchCreature<Player>(0, gGameDefinitions->getCharacterClassIndexByEntryName("ClassWarden"),
                                            new Player());
        player_->setPosition(Position(0, Vector2(400.0f, 400.0f)));
        if (gGame->addEntity(player_) < 0) {
            delete player_;
            player_ = nullptr;
            return;
        }
        player_->giveStartingItems();
        // Every bag slot that takes a draught holds one.
        Inventory& bags = *player_->getOwnInventory();
        for (int bag = 0; bag < InventoryBase::kNumBags; ++bag)
            for (int slot = 0; slot < bags.getBagSize(bag); ++slot) {
                if (bags.getItem(bag, slot))
                    continue;
                auto* item = new Item();
                item->setDefinition(gDatabase->findEntry("HealingDraught"));
                item->finishCreation();
                if (bags.getBag(bag) && bags.canPlace(item, bag, slot))
                    bags.getBag(bag)->setItem(slot, item);
                else
                    delete item;
            }
        const QuestDefinition* quest = gGameDefinitions->getQuestDefinitionOfType(kQuestTypeMonsterQuest);
        for (int slot = 0; quest && slot < Player::kNumQuestSlots; ++slot)
            player_->getQuest(slot)->start(2 + slot, 11u * static_cast<uint32_t>(slot + 1), quest->getDefinition(),
                                           Time(), 0, nullptr);
        player_->getVisitedLevels().assign(static_cast<size_t>(gWorld->getLevelCount()), true);
        for (int i = 0; i < 2; ++i) {
            // Two states a coin apart, so each commit has something to apply.
            player_->getStats()->set(kCharacterStatMoney, 100 + i);
            messages_[i].packed = true;
            messages_[i].startObject(gGame->getBaseline(kNetworkObjectTypePlayer), false);
            player_->writePackedData(messages_[i]);
            messages_[i].finishObject(true);
            delete messages_[i].releaseObject();
        }
    }
    ~Scene() { GameClient::destroy(); }

    bool ready() const { return player_ != nullptr && gGameClient->getPlayer() != nullptr; }
    int items() const
    {
        int n = 0;
        for (int bag = 0; bag < InventoryBase::kNumBags; ++bag)
            if (const InventoryBag* held = player_->getOwnInventory()->InventoryBase::getBag(bag))
                n += held->countItems();
        return n;
    }

    // State i decoded by read into a new object.
    template <class Read>
    std::shared_ptr<PackedDataObject> decode(int i, Read read)
    {
        PackedData& message = messages_[i];
        message.rewind();
        message.startObjectRead(gGame->getBaseline(kNetworkObjectTypePlayer), false);
        read(message);
        message.clearObjectMode();
        return std::shared_ptr<PackedDataObject>(message.releaseObject());
    }

private:
    SampleServices services_;
    Player* player_ = nullptr;
    PackedData messages_[2];
};

void BM_PlayerStateAgainstSkipReader(benchmark::State& state)
{
    Scene scene;
    if (!scene.ready()) {
        state.SkipWithError("the scene did not stand");
        return;
    }
    double ours = 0.0, skip = 0.0;
    bool ok = true;
    int which = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        NetState built;
        built.store(scene.decode(which, [&](PackedData& s) { ok = gGameClient->readPlayer(s) && ok; }),
                    kNetworkObjectTypePlayer, -1);
        gGameClient->reapplyEntities(built);
        ours += seconds(start);
        start = std::chrono::steady_clock::now();
        NetState skipped;
        skipped.store(scene.decode(which, [&](PackedData& s) { ok = HeadlessMirror::readPlayerState(s) && ok; }),
                      kNetworkObjectTypePlayer, -1);
        skip += seconds(start);
        which = 1 - which;
    }
    if (!ok)
        state.SkipWithError("a state did not read");
    if (gGameClient->getPlayer()->getStatValue(kCharacterStatMoney) < 100)
        state.SkipWithError("the state was not taken");
    state.counters["over_skip"] = ours / skip;
    state.counters["items"] = scene.items();
    state.counters["us_per_state"] = ours * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlayerStateAgainstSkipReader)->Unit(benchmark::kMicrosecond);

} // namespace
