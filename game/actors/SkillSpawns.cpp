// What a skill does to the monsters' minds and numbers: hate against the user
// or a random victim, a faction called to arms, monsters summoned; and the
// user's first bag slots filled with new random powerups.
#include "engine/core/RandomSystem.h"
#include "game/actors/Actor.h"
#include "game/actors/FactionSystem.h"
#include "game/actors/Item.h"
#include "game/actors/Skill.h"
#include "game/defs/DamageList.h"
#include "game/defs/InventoryBase.h"
#include "game/defs/SkillDefinition.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"

namespace {

// Rings of grid cells a summoned monster may stand from its summoner.
constexpr int kSummonRings = 6;
constexpr int kRandomSummonTries = 3;

} // namespace

// Makes three separate changes to the monster's threat, each skipped when its amount is 0. Only
// the first can be turned onto a random victim; the silent amount goes to the user even then.
void Skill::applyHate(Sentient* user, Entity* target) const
{
    auto* monster = dynamic_cast<Actor*>(target);
    const SkillDefinition* d = definition_;
    if (!monster || !d)
        return;
    const float hate = getHateChange(user);
    if (hate != 0.0f) {
        Entity* victim = user;
        if (d->randomHateVictim && gGame) {
            // The living sentients around the monster that are neither it, its
            // allies nor the user.
            Array<Entity*> near;
            gGame->findEntitiesNear(monster, d->maxRange,
                                    kQueryKeepAll | kQueryExcludeSource | kQueryExcludeNotAlive | kQueryExcludeAllies |
                                        kQueryExcludeNotSentient,
                                    true, near);
            // The query leaves out only the monster as its source, so the user may be among the
            // found and has to be taken out by hand. If nobody else is left, the hate falls back
            // on the user.
            near.remove(user);
            if (!near.empty())
                victim = near[static_cast<size_t>(RandomSystem::randomInt(near.count()))];
        }
        monster->addThreat(victim, hate, kThreatSkill);
    }
    const float silent = getSilentHateChange(user);
    if (silent != 0.0f)
        monster->addThreat(user, silent, kThreatSilentSkill);
    // The reduction comes after both additions, so it works on threat that already includes them.
    const float reduce = getReduceAllHate(user);
    if (reduce != 0.0f)
        monster->reduceThreat(reduce);
}

// Sets the nearby monsters of one faction on whoever the user is fighting. Without a current enemy
// that is a creature, or with a faction name that has no index, nothing happens.
void Skill::alertFaction(Sentient* user) const
{
    const SkillDefinition* d = definition_;
    Entity* enemy = user ? user->getEnemy() : nullptr;
    if (!d || !enemy || !enemy->isSentient() || !gFactionSystem || !gGame)
        return;
    const int faction = gFactionSystem->getFactionIndex(d->alertFaction);
    if (faction < 0)
        return;
    // Without a multiplier each monster gets a token threat of 1. With one, the user's damage is
    // rolled once and the result is shared by all: a roll of 40 and a multiplier of 0.5 give each
    // monster 20.
    float threat = 1.0f;
    if (d->alertHateMult > 0.0f) {
        DamageList damage;
        user->computeDamage(nullptr, damage);
        threat = d->alertHateMult * static_cast<float>(damage.rollTotal());
    }
    Array<Entity*> near;
    gGame->findEntitiesNear(user, d->maxRange, kQueryKeepAll | kQueryExcludeSource, false, near);
    for (Entity* e : near)
        if (auto* monster = dynamic_cast<Actor*>(e); monster && monster->getFactionIndex() == faction)
            monster->addThreat(enemy, threat, kThreatPlain);
}

void Skill::summonMonsters(Entity* user, Entity* enemy) const
{
    const SkillDefinition* d = definition_;
    if (!d || !user || !gSpawnSystem || !gGame)
        return;
    // One positive bound is enough to choose the random range; the fixed number counts only when
    // neither bound is above 0. A result of 0 or less summons nothing.
    const int count = d->minMonstersToSpawn > 0 || d->maxMonstersToSpawn > 0
                          ? RandomSystem::randomIntRange(d->minMonstersToSpawn, d->maxMonstersToSpawn)
                          : d->monstersToSpawn;
    // An object's Skill1 is the level of its trap.
    const int level = user->getStat(user->isSentient() ? kCharacterStatLevel : kCharacterStatSkill1);
    for (int i = 0; i < count; ++i) {
        const Position start = user->getPosition();
        Actor* monster = nullptr;
        if (d->monsterArchetype) {
            monster = gSpawnSystem->spawnMonsterOfArchetype(start, d->monsterArchetype->getName(), level);
        } else if (!d->monsterType) {
            // A random draw may give a monster that must not be spawned. It is deleted and drawn
            // again, and after the last try this one summon is skipped while the loop goes on to
            // the next.
            for (int tries = 0; tries < kRandomSummonTries && !monster; ++tries) {
                monster = gSpawnSystem->spawnRandomMonster(start, d->minMonsterRarity);
                if (monster && !monster->canBeSpawned()) {
                    gGame->deleteEntity(monster, true);
                    monster = nullptr;
                }
            }
        } else {
            monster = gSpawnSystem->spawnMonsterByEntry(start, d->monsterType, level);
        }
        if (!monster)
            continue;
        Position spot;
        // With no free cell in the rings the remaining summons would search around the same
        // summoner, so the whole call ends here. The monster already exists at this point and must
        // be deleted first; those placed earlier stay.
        if (!gGame->findFreePosition(start, kSummonRings, spot, monster, false, false, false, 0)) {
            gGame->deleteEntity(monster, true);
            return;
        }
        monster->setPosition(spot);
        // The move target is set along with the position, so the monster does not walk off towards
        // another place.
        monster->setMovePosition(spot);
        if (enemy)
            monster->addThreat(enemy, 1.0f, kThreatPlain);
        monster->setRespawnable(false);
        monster->setHidden(false);
    }
}

// Replaces items in the first bag slots, drawing up to the given number of tries for each slot.
// With tries of 0 or less nothing is drawn and the bag stays as it is.
void Skill::rerollPowerups(Sentient* user, int tries) const
{
    InventoryBase* inventory = user ? user->getInventory() : nullptr;
    if (!inventory || !gSpawnSystem)
        return;
    constexpr int kPowerupSlots = 3;
    int slots = 0;
    for (int i = 0; i < kPowerupSlots; ++i)
        slots += inventory->getItem(kInventoryGroupIndexMain, i) ? 1 : 0;
    // The number of items found decides how many slots are rerolled, counted from the first: three
    // items give three slots, and an empty row still gives one.
    slots = slots < 1 ? 1 : slots;
    for (int i = 0; i < slots; ++i) {
        // Of the drawn items that can be used from the bag, the rarest stays.
        Item* kept = nullptr;
        for (int t = 0; t < tries; ++t) {
            Item* item = gSpawnSystem->createRandomItem(1, 0, -1, -1, -1.0f, -1, nullptr, kItemRarityNormal);
            if (!item)
                continue;
            // A lower spawn chance is rarer, and a tie keeps the earlier item: draws of 50, 20 and
            // 20 keep the second. Each rejected item is deleted here, since nothing else holds it.
            if (!item->canBeUsedFromInventory() || (kept && !(item->spawnChance < kept->spawnChance))) {
                delete item;
                continue;
            }
            delete kept;
            kept = item;
        }
        if (!kept)
            continue;
        // The old item goes only once a replacement is in hand, so a slot whose draws all failed
        // keeps what it had.
        inventory->deleteItem(kInventoryGroupIndexMain, i);
        inventory->putItem(kInventoryGroupIndexMain, i, kept);
    }
}
