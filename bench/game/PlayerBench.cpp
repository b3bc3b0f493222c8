// The player state of a character with every bag full, written by the server
// and read by its client in object mode, the form of the per-client state
// messages: the first full send, a send with nothing changed and one with one
// stat changed, each against the bits and the time of the first full send.
//
// Counters: unchanged_time and one_stat_time are the write-and-read times of
// those sends over the first full send's, unchanged_write and one_stat_write
// the same for the server's write alone; unchanged_bits and one_stat_bits the
// ratios of their sizes (goal: far below 1, a state message carries only what
// changed); full_bytes the size of the first full send and full_write_us the
// time the server takes to write it. The client's read here builds every item
// anew, which is most of the read time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/game/GameServices.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "engine/database/Database.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/Player.h"
#include "game/server/Game.h"
#include "tests/game/actors/PlayerStateReader.h"

namespace {

const char* const kEquipment[] = {"Head",    "Neck",    "Shoulders",   "Back",          "Chest", "Wrists",
                                  "Hands",   "Waist",   "Legs",        "Feet",          "Ring",  "Ring",
                                  "Jewelry", "Jewelry", "HandPrimary", "HandSecondary", "Ranged"};

std::string database()
{
    std::string text = "GameSystem {\n TileSize 32\n GridSize 16\n LevelTileWidth 64\n LevelTileHeight 64\n"
                       " BlockTileWidth 16\n BlockTileHeight 16\n InventorySize 40\n BookshelfSize 8\n"
                       " MaxLevel 50\n BaseXpNeededEachLevel 100\n}\n"
                       "StatusEffectBasicRegen { Type StatusEffect EffectType OnlyOne Forever 1 BasicRegen 1"
                       " TickTime 1 }\n"
                       "BenchClass { Type Class BaseStrength 12 BaseDexterity 10 BaseVitality 12"
                       " BaseIntelligence 8 BaseSpirit 8 HealthPerVit 5 MaxPower 100 }\n"
                       "BenchPotion { Type Item ItemType Drink MaxStack 10 ItemTimer None }\n";
    for (int i = 0; i < 17; ++i)
        text += "BenchGear" + std::to_string(i) + " { Type Item ItemType " + kEquipment[i] +
                " ArmorBase 4 MinDamageBase 1 MaxDamageBase 3 Speed 1.4 ItemTimer None }\n";
    return text;
}

Item* makeItem(const std::string& entry)
{
    auto* item = new Item();
    item->setDefinition(gDatabase->findEntry(entry.c_str()));
    item->finishCreation();
    item->statChanges.set(kCharacterStatVitality, 1);
    return item;
}

// Every slot of every bag the player owns holds an item.
void fill(Player& player)
{
    Inventory& inventory = *player.getOwnInventory();
    for (int i = 0; i < 17; ++i) {
        Item* gear = makeItem("BenchGear" + std::to_string(i));
        if (player.placeItem(gear, kInventoryGroupIndexEquipment) != 0)
            delete gear;
    }
    for (int group : Player::kStartingBags) {
        if (group == kInventoryGroupIndexEquipment)
            continue;
        for (int slot = 0; slot < inventory.getBagSize(group); ++slot)
            if (!inventory.getItem(group, slot))
                inventory.putItem(group, slot, makeItem("BenchPotion"));
    }
    player.updateStats(true);
}

using Owned = std::unique_ptr<PackedDataObject>;
using Clock = std::chrono::steady_clock;

// One state message's player part against the previous objects of both ends;
// the objects written and read replace them.
struct Ends {
    Owned sent, received;
    int sequence = 0;
};

struct Times {
    Clock::duration total{}, write{};
};

int64_t sendAndRead(Player& player, Ends& ends, Times& time)
{
    const auto start = Clock::now();
    PackedData message;
    message.packed = true;
    message.setSequence(ends.sequence);
    message.setAcknowledged(ends.sequence - 1);
    ++ends.sequence;
    message.startObject(ends.sent.get(), true);
    player.writePackedData(message);
    message.finishObject(true);
    ends.sent.reset(message.releaseObject());
    time.write += Clock::now() - start;
    message.rewind();
    message.startObjectRead(ends.received.get(), true);
    PlayerState state = readPlayerState(message);
    message.clearObjectMode();
    ends.received.reset(message.releaseObject());
    time.total += Clock::now() - start;
    benchmark::DoNotOptimize(state.number);
    return message.getBitCount();
}

void BM_PlayerStateObjectMode(benchmark::State& state)
{
    GameServices services(database(), 1);
    auto* player = new Player();
    gGame->addEntity(player);
    player->setClass(gGameDefinitions->getCharacterClassIndexByEntryName("BenchClass"), false);
    player->applyClassAttributes();
    fill(*player);

    Times full, unchanged, oneStat;
    int64_t fullBits = 0, unchangedBits = 0, oneStatBits = 0;
    for (auto _ : state) {
        Ends ends;
        fullBits += sendAndRead(*player, ends, full);
        unchangedBits += sendAndRead(*player, ends, unchanged);
        player->getStats()->add(kCharacterStatAttack, 1);
        oneStatBits += sendAndRead(*player, ends, oneStat);
        player->getStats()->add(kCharacterStatAttack, -1);
    }
    auto ratio = [](Clock::duration a, Clock::duration b) {
        return std::chrono::duration<double>(a).count() / std::chrono::duration<double>(b).count();
    };
    state.counters["unchanged_time"] = ratio(unchanged.total, full.total);
    state.counters["one_stat_time"] = ratio(oneStat.total, full.total);
    state.counters["unchanged_write"] = ratio(unchanged.write, full.write);
    state.counters["one_stat_write"] = ratio(oneStat.write, full.write);
    state.counters["full_write_us"] =
        std::chrono::duration<double, std::micro>(full.write).count() / static_cast<double>(state.iterations());
    state.counters["unchanged_bits"] = static_cast<double>(unchangedBits) / static_cast<double>(fullBits);
    state.counters["one_stat_bits"] = static_cast<double>(oneStatBits) / static_cast<double>(fullBits);
    state.counters["full_bytes"] = static_cast<double>(fullBits) / 8.0 / static_cast<double>(state.iterations());
    state.counters["items"] = player->getOwnInventory()->countItems(kInventoryGroupIndexMain) +
                              player->getOwnInventory()->countItems(kInventoryGroupIndexEquipment);
    gGame->deleteEntity(player, true);
}
BENCHMARK(BM_PlayerStateObjectMode)->Unit(benchmark::kMicrosecond);

} // namespace
