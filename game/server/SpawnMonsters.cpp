// Monsters made by the spawn system: a type at a level and a rarity, turned
// into its unique or legend version when the rarity asks, given its rarity
// enhancement and random enchantments, and placed at a free spot with the
// rarity's effect model.
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "game/actors/Actor.h"
#include "game/actors/Player.h"
#include "game/actors/Vendor.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterType.h"
#include "game/quests/Quest.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"
#include "game/world/Level.h"
#include "game/world/World.h"

namespace {

// A missing type or archetype counts as no npc.
bool isNpcArchetype(const MonsterType* type) { return type && type->archetype && type->archetype->npc; }

// From common to very rare an npc gets 1, 2, 3 and 4, any other monster 1, 2, 1 and 2. The
// remaining rarities, unique and legend among them, get none.
int countEnchantments(MonsterRarity rarity, bool npc)
{
    switch (rarity) {
    case kMonsterRarityCommon: return 1;
    case kMonsterRarityUncommon: return 2;
    case kMonsterRarityRare: return npc ? 3 : 1;
    case kMonsterRarityVeryRare: return npc ? 4 : 2;
    default: return 0;
    }
}

// The unique or legend version the rarity asks for; the rarity falls back when
// the type has none.
const MonsterType* resolveType(const MonsterType* type, MonsterRarity& rarity)
{
    // The two steps form a chain. A legend asked of a type with neither version first falls to
    // unique, then to very rare. Since the rarity is passed by reference, the caller sees the
    // lowered value.
    if (rarity == kMonsterRarityLegend && !type->isLegend()) {
        if (type->legendVersion)
            return type->legendVersion;
        rarity = kMonsterRarityUnique;
    }
    if (rarity == kMonsterRarityUnique && !type->isUnique()) {
        // Drawn at random, so two calls with the same type can give different monsters. The rarity
        // stays unique when one is found.
        if (const MonsterType* unique = type->getRandomUniqueVersion())
            return unique;
        rarity = kMonsterRarityVeryRare;
    }
    return type;
}

} // namespace

// Builds the monster but does not place it: the result belongs to the caller until placeMonster
// gives it to the game.
Actor* SpawnSystem::createMonster(const MonsterType* type, MonsterRarity rarity, int level, bool keepModel,
                                  bool noEnchantments)
{
    if (!type)
        return nullptr;
    // May change both type and rarity, so it has to come before everything that reads them. The
    // level stays as passed in.
    type = resolveType(type, rarity);
    // Both pointers name the same object; the vendor one is kept because load is called through it
    // further down.
    Vendor* vendor = type->vendor ? new Vendor() : nullptr;
    Actor* monster = vendor ? vendor : new Actor();
    // Set before setupMonster, so the mark is already there when the type is applied.
    if (keepModel)
        monster->setModelSetByCreator(true);
    monster->setupMonster(type, level, false);
    if (vendor)
        vendor->load(type->entry);
    monster->setRarity(rarity);

    const bool npc = isNpcArchetype(type);
    const int wanted = noEnchantments ? 0 : countEnchantments(rarity, npc);
    // The rarity's own enhancement does not depend on noEnchantments: that flag stops only the
    // random ones below. Npcs go without it, and a name the database lacks is passed over.
    if (rarity != kMonsterRarityNormal && !npc && gDatabase) {
        const String name = String::format("EnhancementRarity%s", monsterRarityName(rarity).c_str());
        if (DatabaseEntry* entry = gDatabase->findEntry(name))
            monster->addStatusEffect(entry, monster, 1);
    }
    int added = 0;
    // A pick may come back empty, so there are two tries for each one wanted: 3 wanted means at
    // most 6 picks. A monster can therefore end up with fewer. The level comes from the monster's
    // stat, not from the parameter.
    for (int attempt = 0; attempt < 2 * wanted && added < wanted; ++attempt)
        if (DatabaseEntry* entry = pickEnchantment(rarity, npc, monster->getStat(kCharacterStatLevel))) {
            monster->addStatusEffect(entry, monster, 1);
            ++added;
        }
    // Once, after the last effect, so the stats take in all that was added above.
    monster->updateStats(true);
    return monster;
}

Actor* SpawnSystem::createMonsterOfType(const MonsterType* type, int level, int levelIndex, bool keepModel,
                                        MonsterRarity minRarity)
{
    if (!type)
        return nullptr;
    // A type with a rarity of its own keeps it: nothing is rolled and minRarity has no say. Only
    // normal types climb.
    const MonsterRarity rarity =
        type->rarity != kMonsterRarityNormal ? type->rarity : rollMonsterRarity(levelIndex, type, minRarity);
    return createMonster(type, rarity, level, keepModel, false);
}

MonsterRarity SpawnSystem::rollMonsterRarity(int levelIndex, const MonsterType* type, MonsterRarity minRarity) const
{
    const bool night = gGame && gGame->isNight();
    // Without a type, as for recruits, the quest factor is 1 and the level's chances count
    // unchanged.
    const float factor = gGame && type ? gGame->getQuestRarityFactor(levelIndex, type) : 1.0f;
    const Level* level = gWorld ? gWorld->getLevel(levelIndex) : nullptr;
    int rarity = minRarity;
    // Climbs one rarity at a time and stops at the first failure, so the chances multiply. A
    // chance of 20 with factor 1.5 beats the draws 0 to 29, that is 30 in 100; a next step of 10
    // in 100 is then reached 3 times in 100.
    for (int k = rarity + 1; k <= kMonsterRarityBoss; ++k) {
        const int draw = RandomSystem::randomInt(100);
        // With no level the first step fails, and the result is minRarity.
        if (!(level && level->getRarityChance(k, night) * factor > static_cast<float>(draw)))
            break;
        rarity = k;
    }
    return static_cast<MonsterRarity>(rarity);
}

Actor* SpawnSystem::createRandomMonster(int levelIndex, float recruitMult, bool keepModel, MonsterRarity minRarity)
{
    const Level* level = gWorld ? gWorld->getLevel(levelIndex) : nullptr;
    if (!level)
        return nullptr;
    // A multiplier of 0 rules recruits out, and 1 leaves the level's chance as it is. Once this
    // branch is taken there is no way back: if no recruit can be made, the result is null and not
    // a monster.
    if (RandomSystem::randomFloat() < level->getNpcSpawnChance() * recruitMult)
        return createPotentialRecruit(level->monsterLevel, rollMonsterRarity(levelIndex, nullptr, minRarity), false);
    // Passed on for pickSpawnMonsterType to fill in; 1 is only the starting value.
    int monsterLevel = 1;
    const MonsterType* type = level->pickSpawnMonsterType(monsterLevel);
    if (!type)
        return nullptr;
    // A type with a single level overrides the level that came with the pick.
    if (type->getMinLevel() == type->getMaxLevel())
        monsterLevel = type->getMinLevel();
    return createMonsterOfType(type, monsterLevel, levelIndex, keepModel, minRarity);
}

Actor* SpawnSystem::createPotentialRecruit(int level, MonsterRarity rarity, bool noEnchantments)
{
    if (!gGameDefinitions)
        return nullptr;
    // Four equal quarters, though the tests are not in order: 0.6 fails all three and gives the
    // priest, while 0.75 and above give the mage.
    const float u = RandomSystem::randomFloat();
    const char* archetype = u < 0.25f    ? "ArchetypeNpcPotentialRecruitWarrior"
                            : u < 0.5f   ? "ArchetypeNpcPotentialRecruitRogue"
                            : u >= 0.75f ? "ArchetypeNpcPotentialRecruitMage"
                                         : "ArchetypeNpcPotentialRecruitPriest";
    const MonsterType* type = gGameDefinitions->getRandomMonsterTypeOfArchetype(archetype, level);
    if (!type)
        return nullptr;
    Actor* recruit = createMonster(type, rarity, level, false, noEnchantments);
    // Added whatever noEnchantments says, and only to recruits made here; makeRecruitMonster does
    // not give it.
    if (recruit && gDatabase)
        if (DatabaseEntry* entry = gDatabase->findEntry("EnhancementRecruitBasic"))
            recruit->addStatusEffect(entry, recruit, 1);
    return recruit;
}

Actor* SpawnSystem::createRecruitMonster(int classValue, int level)
{
    // Every class draws among the four kinds of recruit.
    (void)classValue;
    // Levels below 1 are raised to 1. Normal rarity with no enchantments makes a plain recruit.
    return createPotentialRecruit(level < 1 ? 1 : level, kMonsterRarityNormal, true);
}

Actor* SpawnSystem::makeRecruitMonster(int monsterTypeEntry, int level)
{
    // Here the exact type is known by its entry number, so nothing is drawn. An unknown number
    // gives null.
    const MonsterType* type = gGameDefinitions ? gGameDefinitions->getMonsterTypeByEntry(monsterTypeEntry) : nullptr;
    return type ? createMonster(type, kMonsterRarityNormal, level < 1 ? 1 : level, false, true) : nullptr;
}

Actor* SpawnSystem::spawnRandomMonster(const Position& position, MonsterRarity minRarity)
{
    // Made before the place is checked, because the check needs the monster's archetype.
    Actor* monster = createRandomMonster(position.level, 1.0f, false, minRarity);
    if (!monster)
        return nullptr;
    if (!canSpawnMonsterAt(monster, position)) {
        // Not in the game yet, so it is still ours to delete.
        delete monster;
        return nullptr;
    }
    // On failure the monster is gone, so null is returned in place of the old pointer.
    return placeMonster(monster, position, nullptr) ? monster : nullptr;
}

bool SpawnSystem::canSpawnMonsterAt(Actor* monster, const Position& position) const
{
    if (!monster)
        return false;
    const MonsterArchetype* archetype = monster->getArchetype();
    const float distance = archetype ? archetype->minDistanceFromSameType : 0.0f;
    // A distance under one tile is not worth a search and allows any place. A monster without an
    // archetype has distance 0 and leaves here as well.
    if (!gGameDefinitions || distance < gGameDefinitions->getTileSize() || !gGame)
        return true;
    Array<Entity*> near;
    // Centred on the wanted position, since the monster itself has not been placed. The monster
    // and the dead are left out.
    gGame->findEntities(monster, distance, kQueryKeepAll | kQueryExcludeSource | kQueryExcludeNotAlive, position, false,
                        near);
    for (Entity* e : near) {
        const auto* other = dynamic_cast<const Actor*>(e);
        // Archetypes are compared, not types, so two different types of one archetype still keep
        // apart.
        if (other && other->getArchetype() == archetype)
            return false;
    }
    return true;
}

int SpawnSystem::getPlacementRings() { return gGameDefinitions ? gGameDefinitions->getBlockCellWidth() : 0; }

bool SpawnSystem::placeMonster(Actor* monster, const Position& position, const MonsterType* type)
{
    // Null is accepted, so the spawn methods can pass on what they created without a check of
    // their own.
    if (!monster || !gGame)
        return false;
    Position spot = position;
    gGame->findFreePosition(position, getPlacementRings(), spot, monster, false, false, true, 0);
    monster->setPosition(spot);
    monster->setMovePosition(spot);
    // A refused monster is deleted here; after false the caller must not touch its pointer.
    if (gGame->addEntity(monster) < 0) {
        delete monster;
        return false;
    }
    // A unique monster brings its quest, or leaves when one already hunts it.
    gGame->onMonsterSpawned(monster, type);
    // Asks the monster for its type because the parameter may be null, and because the type may
    // have been swapped for a unique or legend version. Npcs show no effect model.
    if (!isNpcArchetype(monster->getMonsterType())) {
        const String& model = getMonsterLoot(monster->getRarity()).effectModel;
        if (!model.empty())
            monster->createAttachment(model, "origin", 1.0f, nullptr);
    }
    return true;
}

Actor* SpawnSystem::spawnMonsterOfArchetype(const Position& position, const String& archetype, int level)
{
    // The level serves twice: to choose a type and as the level of the monster made from it.
    const MonsterType* type =
        gGameDefinitions ? gGameDefinitions->getRandomMonsterTypeOfArchetype(archetype, level) : nullptr;
    if (!type)
        return nullptr;
    Actor* monster = createMonsterOfType(type, level, position.level, false, kMonsterRarityNormal);
    return placeMonster(monster, position, nullptr) ? monster : nullptr;
}

Actor* SpawnSystem::spawnMonsterOfType(const Position& position, const MonsterType* type, int level,
                                       MonsterRarity minRarity)
{
    if (!type)
        return nullptr;
    // Exactly -1 stands for the type's lowest level; any other value is passed on unchanged.
    Actor* monster =
        createMonsterOfType(type, level == -1 ? type->getMinLevel() : level, position.level, false, minRarity);
    return placeMonster(monster, position, type) ? monster : nullptr;
}

Actor* SpawnSystem::spawnMonsterByEntry(const Position& position, DatabaseEntry* typeEntry, int level)
{
    // The entry only leads to the type, through its index. Unlike spawnMonsterOfType, this method
    // gives -1 no special meaning.
    const MonsterType* type =
        typeEntry && gGameDefinitions ? gGameDefinitions->getMonsterTypeByEntry(typeEntry->getIndex()) : nullptr;
    if (!type)
        return nullptr;
    Actor* monster = createMonsterOfType(type, level, position.level, false, kMonsterRarityNormal);
    return placeMonster(monster, position, type) ? monster : nullptr;
}

const MonsterType* SpawnSystem::pickRandomMonsterType(int minLevel, int maxLevel) const
{
    if (!gGameDefinitions)
        return nullptr;
    Array<MonsterType*> types;
    gGameDefinitions->collectMonsterTypes(GameDefinitions::kCollectGuards, types, minLevel, maxLevel);
    // The empty list is caught first, as there would be nothing to draw from.
    return types.empty() ? nullptr : types[static_cast<size_t>(RandomSystem::randomInt(types.count()))];
}

void SpawnSystem::dropMonsterLoot(Actor* monster, float inWorldChance, int extraItemsChance, int magicBonus)
{
    if (!monster)
        return;
    const MonsterLoot& loot = getMonsterLoot(monster->getRarity());
    // The rarity's figures are added to the monster's own: level 10 with a level increase of 2
    // drops items as for level 12. The magic bonus passed in adds up in the same way.
    dropLoot(loot.itemChance, loot.minItems, loot.maxItems, monster->getStat(kCharacterStatLevel) + loot.levelIncrease,
             extraItemsChance, magicBonus + loot.increasedMagicChance, inWorldChance, monster->getPosition(), monster,
             monster);
    // A drop with no in-world chance brings no quest item either.
    if (inWorldChance > 0.0f)
        dropQuestItem(monster);
}

void SpawnSystem::dropQuestItem(Actor* monster)
{
    const MonsterType* type = monster ? monster->getMonsterType() : nullptr;
    const MonsterArchetype* archetype = type ? type->archetype : nullptr;
    if (!archetype || !monster->getPosition().valid || !gGame)
        return;
    // Rolled once, before any quest is looked at, so more players do not mean more chances.
    if (!(RandomSystem::randomFloat() < archetype->questItemDropChance))
        return;
    for (int i = 0; i < gGame->getNumPlayers(); ++i) {
        const Player* player = gGame->getPlayer(i);
        if (!player)
            continue;
        for (int slot = 0; slot < Player::kNumQuestSlots; ++slot) {
            const Quest* quest = player->getQuest(slot);
            if (quest && quest->wantsItemsFrom(type)) {
                // The first quest that fits ends the search, so one death drops at most one quest
                // item however many players want it. The quest is matched by type, but the item
                // comes from the archetype.
                createItem(archetype->questItem, monster->getPosition(), type->entry, false);
                return;
            }
        }
    }
}
