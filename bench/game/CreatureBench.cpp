// A creature's numbers and an AI's skill choice, for a full table of creatures,
// against the 50 ms budget of one step.
//
// Counters: step_budget of BM_UpdateStats is the time of Sentient::updateStats
// (false) for 1,400 creatures, each with something at all 17 equipment
// locations and eight learnt skills (passive ones among them), as a fraction of
// 50 ms; step_budget of BM_ChooseBestSkill is the time of SkillList::
// chooseBestSkill for 1,400 monsters with four skills each and an enemy in
// reach. Goal: each at most 0.02.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/game/GameServices.h"
#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "engine/objects/ClassInfo.h"
#include "engine/objects/Event.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/Sentient.h"
#include "game/actors/Skill.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"

namespace {

// The benchmarks here share one recipe. A generated database text starts the game services, 1,400
// creatures are built and registered with gGame outside the clock, and then one pass over all of
// them is timed per iteration. The passes are summed by hand in total, so the counters give the
// mean pass as a share of the step, apart from the library's own time. Services must be built
// first in each benchmark, because everything after it goes through gGameDefinitions and gGame.
constexpr double kStepBudget = 0.05;
constexpr int kCreatures = 1400;

// One type per equipment location, so Ring and Jewelry stand twice. The position here becomes the
// number in the item's name: BenchItem0 is a Head and BenchItem16 a Ranged. The loops that write
// and place the items count to a literal 17, which has to change along with this table.
const char* const kItemTypes[] = {"Head",    "Neck",    "Shoulders",   "Back",          "Chest", "Wrists",
                                  "Hands",   "Waist",   "Legs",        "Feet",          "Ring",  "Ring",
                                  "Jewelry", "Jewelry", "HandPrimary", "HandSecondary", "Ranged"};

std::string database()
{
    std::string text = "GameSystem {\n MaxLevel 50\n BaseXpNeededEachLevel 100\n XpMultEachLevel2 1.5\n"
                       " TileSize 32\n GridSize 16\n LevelTileWidth 64\n LevelTileHeight 64\n BlockTileWidth 16\n"
                       " BlockTileHeight 16\n MaxMoney 1000000\n}\n"
                       "Defaults { Type Skill BaseOnly 1 RequiredEnemyStatus Normal EnemyEvent None SkillType Simple"
                       " StatReq None UpgradeItemType Other ProjDamageType Physical DamageType Physical }\n";
    // Eight skills in two trees: passives with stats, multipliers and modifiers, and actives.
    for (int i = 0; i < 8; ++i) {
        // Even numbers become passives and odd ones actives that need an enemy, so each tree of
        // four gets two of either kind.
        text += "BenchSkill" + std::to_string(i) + " { Base Defaults BaseCost 1 MaxSkillLevel 10";
        if (i % 2 == 0)
            text += " Passive 1 StatChangeStrength 2 StatChangeArmor 5 StatMultMaxHealth 0.1"
                    " DynamicStatMultCriticalHit 0.05 StatChangeMinDamage 1 StatChangeMaxDamage 2";
        else
            text += " NeedsEnemy 1 MaxRange 40 Power 5 SkillType DirectDamage BasePriority 0.5";
        text += " }\n";
    }
    // StartingSkills 4 equals the number of skills listed in each tree, which is how a creature of
    // BenchClass comes to its eight. Adding a skill to a tree means raising that number too.
    text += "TreeA { Type SkillTree StartingSkills 4 Skill BenchSkill0 Skill BenchSkill1 Skill BenchSkill2"
            " Skill BenchSkill3 }\n"
            "TreeB { Type SkillTree StartingSkills 4 Skill BenchSkill4 Skill BenchSkill5 Skill BenchSkill6"
            " Skill BenchSkill7 }\n"
            "BenchClass { Type Class SkillTree TreeA SkillTree TreeB BaseStrength 12 BaseDexterity 10"
            " BaseVitality 12 BaseIntelligence 8 BaseSpirit 8 HealthPerVit 5 HealthPerLevel 3 DefensePerDex 1.5"
            " AttackPerDex 2 ResistancePerSpr 0.5 HealthRegenPerSpr 0.05 DamageMultPerStr 1 CriticalPerInt 0.1"
            " SpecificMissTypePercent 0.05 MaxPower 100 }\n";
    for (int i = 0; i < 17; ++i)
        text += "BenchItem" + std::to_string(i) + " { Type Item ItemType " + kItemTypes[i] +
                " ArmorBase 4 MinDamageBase 1 MaxDamageBase 3 Speed 1.4 ItemTimer None }\n";
    // Four skills of a monster: the AI asks each for its priority.
    const char* const monsterSkills[] = {
        "SkillType DirectDamage NeedsEnemy 1 MaxRange 60 BasePriority 0.5 MaxDamage 4 DamageType Fire",
        "SkillType Finish NeedsEnemy 1 MaxRange 30",
        "SkillType Simple BasePriority 0.3 UseCheckTime 2 UseCheckChance 0.5",
        "SkillType Situational NeedsEnemy 1 RequiredEnemyStatus Distracted BasePriority 0.9",
    };
    // The four differ on purpose in SkillType and conditions, so the choice cannot take one path
    // for all. MonsterSkill2 asks for no enemy, and MonsterSkill3 names Distracted where Defaults
    // says Normal.
    for (int i = 0; i < 4; ++i)
        text += "MonsterSkill" + std::to_string(i) + " { Base Defaults BasicSkill 1 " + monsterSkills[i] + " }\n";
    return text;
}

class Services : public GameServices {
public:
    Services() : GameServices(database(), 1) {}
};

// A monster with an enemy; the actors choose theirs.
class BenchMonster : public Sentient {
public:
    Entity* getEnemy() const override { return enemy; }
    // Not owned, and null until the pairing loop has run; getEnemy hands it out as it is.
    Entity* enemy = nullptr;
};

void BM_UpdateStats(benchmark::State& state)
{
    Services services;
    const int classIndex = gGameDefinitions->getCharacterClassIndexByEntryName("BenchClass");
    std::vector<Sentient*> creatures;
    for (int i = 0; i < kCreatures; ++i) {
        Sentient* s = makeBenchCreature(i, classIndex);
        for (int item = 0; item < 17; ++item) {
            Item* it = new Item();
            it->setDefinition(gDatabase->findEntry(("BenchItem" + std::to_string(item)).c_str()));
            it->finishCreation();
            // With all 17 items placed, these two lines add up to 17 vitality and 34 fire
            // resistance on each creature.
            it->statChanges.set(kCharacterStatVitality, 1);
            it->statChanges.set(kCharacterStatResistanceFire, 2);
            // Zero means the item was placed and stays with the creature. On any other result it
            // is still ours and must be deleted here.
            if (s->placeItem(it, kInventoryGroupIndexEquipment) != 0)
                delete it;
        }
        // One pass with true once the equipment is in, before any timing; the measured passes use
        // false.
        s->updateStats(true);
        gGame->addEntity(s);
        creatures.push_back(s);
    }
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (Sentient* s : creatures)
            s->updateStats(false);
        total += secondsSince(start);
    }
    // Read from the first creature only, as a check on the setup: a refused item is dropped
    // silently above, so a figure below 17 is the sign of it.
    state.counters["equipped"] = creatures.front()->getOwnInventory()->countItems(kInventoryGroupIndexEquipment);
    state.counters["skills"] = creatures.front()->getNumSkills();
    // For example, 100 iterations taking 0.1 s in all make 1 ms a pass, and 0.001 / 0.05 gives
    // 0.02, just at the goal.
    state.counters["step_budget"] = total / static_cast<double>(state.iterations()) / kStepBudget;
}
BENCHMARK(BM_UpdateStats)->Unit(benchmark::kMillisecond);

void BM_ChooseBestSkill(benchmark::State& state)
{
    Services services;
    const int classIndex = gGameDefinitions->getCharacterClassIndexByEntryName("BenchClass");
    std::vector<BenchMonster*> monsters;
    for (int i = 0; i < kCreatures; ++i) {
        auto* m = new BenchMonster();
        // A grid of 60 to a row, 30 units apart: monster 61 stands at (30, 30), and the last,
        // 1399, at (570, 690). As 60 is even, the pairs made below never straddle two rows, so
        // each monster has its enemy exactly 30 units away, which the ranges of 30 and 60 in the
        // monster skills are matched to.
        m->setPosition(Position(0, Vector2(static_cast<float>(i % 60 * 30), static_cast<float>(i / 60 * 30))));
        m->setClass(classIndex, false);
        m->updateStats(true);
        for (int s = 0; s < 4; ++s)
            m->addSkill(("MonsterSkill" + std::to_string(s)).c_str());
        gGame->addEntity(m);
        monsters.push_back(m);
    }
    // Each fights its neighbour.
    for (int i = 0; i < kCreatures; ++i)
        monsters[static_cast<size_t>(i)]->enemy = monsters[static_cast<size_t>(i ^ 1)];
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The chosen skill is dropped: only the choice is timed, and nothing here goes on to use
        // it.
        for (BenchMonster* m : monsters)
            m->getSkillList()->chooseBestSkill(m);
        total += secondsSince(start);
    }
    state.counters["skills"] = monsters.front()->getNumSkills();
    state.counters["step_budget"] = total / static_cast<double>(state.iterations()) / kStepBudget;
}
BENCHMARK(BM_ChooseBestSkill)->Unit(benchmark::kMillisecond);

} // namespace
