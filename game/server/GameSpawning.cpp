// The blocks around the players are populated once, killed monsters come back
// while a quest holds their level, and the levels nobody has visited for
// longest are emptied when the entity table fills up.
#include <algorithm>

#include "engine/core/RandomSystem.h"
#include "engine/core/Time.h"
#include "engine/objects/Event.h"
#include "game/actors/Actor.h"
#include "game/actors/Covenant.h"
#include "game/actors/Entity.h"
#include "game/actors/Player.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterType.h"
#include "game/quests/Quest.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"
#include "game/world/World.h"

// An index outside the record, or a record whose bits have no size yet, counts as not spawned
// instead of being read out of bounds.
bool Game::isBlockSpawned(const GameLevelData& record, int blockIndex)
{
    return record.spawnBitsSized && blockIndex >= 0 && blockIndex < record.spawnedBlocks.count() &&
           record.spawnedBlocks[static_cast<size_t>(blockIndex)];
}

// True means that the block is populated, whether by this call or an earlier one. When
// populateBlock refuses, the block stays unmarked, so a later call tries it again.
bool Game::spawnBlock(const Position& position, bool force)
{
    int level = -1;
    int blockIndex = 0;
    getBlockIndex(position, level, blockIndex);
    GameLevelData* record = getLevelData(level);
    if (!record)
        return false;
    if (isBlockSpawned(*record, blockIndex))
        return true;
    if (!gSpawnSystem || !gSpawnSystem->populateBlock(level, blockIndex, force))
        return false;
    markBlockSpawned(*record, blockIndex);
    return true;
}

// Probes a square grid of points around each player and leaves it to spawnBlock to skip the blocks
// already done. Several points may fall into the same block without populating it twice.
void Game::spawnAroundPlayers()
{
    const int n = mSpawnSteps;
    const float d = mSpawnStepDistance;
    // A player may come or go while blocks are populated.
    Array<Player*> players;
    collectPlayers(players);
    for (Player* player : players) {
        const Position& centre = player->getPosition();
        // A player on a level without data is passed over entirely, including the tutor check
        // below.
        if (!getLevelData(centre.level))
            continue;
        // With 2 steps of distance 10 this visits 5 by 5 points, from 20 below the player's
        // coordinates to 20 above them on both axes.
        for (int j = -n; j <= n; ++j)
            for (int i = -n; i <= n; ++i)
                spawnBlock(Position(centre.level, Vector2(centre.x + static_cast<float>(i) * d,
                                                          centre.y + static_cast<float>(j) * d)),
                           false);
        // The tutor waits in town for a player who has not learnt the first
        // lesson. While the table is full it is not made only to be thrown
        // away: that would draw its chances and say so every step.
        if (!tutor_ && gGameDefinitions && gGameDefinitions->hasNpcPosition(kNpcTypeTutor) &&
            !(Player::kSolvedBitTutorial < player->getSolvedQuestBits().count() &&
              player->getSolvedQuestBits()[Player::kSolvedBitTutorial]) &&
            hasFreeEntitySlot())
            tutor_ = createTownNpc(kNpcTypeTutor);
    }
}

namespace {

// A monster comes back out of sight of the nearest player and of the
// companions following it, who would otherwise see it appear beside them.
bool isFarEnoughFromPlayer(const Player& player, const Position& spot, float minDistance)
{
    if (player.getPosition().getDistanceTo(spot) < minDistance)
        return false;
    Array<int> followers;
    player.getFollowerNumbers(followers);
    // The followers are entity numbers, so each is looked up, and one that no longer has an entity
    // is ignored.
    for (int number : followers)
        if (const Entity* companion = gGame->getEntity(number))
            if (companion->getPosition().getDistanceTo(spot) < minDistance)
                return false;
    return true;
}

} // namespace

// Counts down every waiting respawn of this level. One that has expired leaves the list and either
// becomes a monster or is handed to addRespawn with the full respawn time.
void GameLevelData::updateRespawns(float dt)
{
    const float minDistance = gGameDefinitions ? gGameDefinitions->getRespawnMinPlayerDistance() : 0.0f;
    for (auto it = respawns.begin(); it != respawns.end();) {
        it->delay.update(dt);
        if (!it->delay.isExpired()) {
            ++it;
            continue;
        }
        // Copied because the erase below destroys the entry it comes from.
        const Position spot = it->position;
        const Player* nearest = gGame ? gGame->getNearestPlayer(spot) : nullptr;
        // Needs a quest on the level and a nearest player to measure from; with no player found
        // the monster is not spawned.
        const bool canRespawn =
            gGame && gGame->isQuestLevel(spot.level) && nearest && isFarEnoughFromPlayer(*nearest, spot, minDistance);
        it = respawns.erase(it);
        if (canRespawn) {
            if (gSpawnSystem)
                gSpawnSystem->spawnRandomMonster(spot, kMonsterRarityNormal);
        } else if (gGame && gGameDefinitions) {
            // Waits again, as long as no active quest holds the level.
            gGame->addRespawn(*this, spot, gGameDefinitions->getMonsterRespawnTime());
        }
    }
}

bool Game::isQuestLevel(int level) const
{
    for (Quest* quest : quests_)
        if (quest && quest->isQuestLevel(level))
            return true;
    return false;
}

// The block is both input and output: -1 asks for a random one, and the choice is written back, so
// a caller can pass it again to put further monsters in the same block. This method does not mark
// the block as spawned itself.
Actor* Game::spawnInRandomBlock(const MonsterType* type, int level, int& block, int monsterLevel)
{
    GameLevelData* record = getLevelData(level);
    if (level < 0 || !record || !gGameDefinitions || !gWorld || !gSpawnSystem)
        return nullptr;
    const int blocks = gGameDefinitions->getBlocksPerLevelX() * gGameDefinitions->getBlocksPerLevelY();
    // Blocks not yet populated are preferred. If only blocks 2, 5 and 7 are open, a draw of 1
    // gives block 5; if none is open, any block of the level may be drawn.
    if (block == -1 && blocks > 0) {
        Array<int> open;
        for (int b = 0; b < blocks; ++b)
            if (!isBlockSpawned(*record, b))
                open.push_back(b);
        block = open.empty() ? RandomSystem::randomInt(blocks)
                             : open[static_cast<size_t>(RandomSystem::randomInt(open.count()))];
    }
    int column = 0;
    int row = 0;
    World::getBlockColumnRow(block, column, row);
    const Position spot = gWorld->getRandomPositionInBlock(level, column, row);
    return gSpawnSystem->spawnMonsterOfType(spot, type, monsterLevel, kMonsterRarityNormal);
}

// Traps, secret monsters, recruits and the dead do not count. Slots that are empty or hold
// something other than an Actor fail the cast and are skipped; any other living actor makes the
// result false.
bool Game::areAllMonstersKilled() const
{
    for (const GameEntityData& slot : entities_) {
        const auto* actor = dynamic_cast<const Actor*>(slot.entity);
        if (actor && actor->isAlive() && !actor->isTrap() && !actor->isSecretMonster() && !actor->isRecruit())
            return false;
    }
    return true;
}

// Translates the rarity into collection flags, then drops the types that a quest already uses.
// Rarities other than unique, legend and boss leave the list empty, since it is cleared before the
// switch.
void Game::collectFreeMonsterTypes(MonsterRarity rarity, int minLevel, int maxLevel, Array<MonsterType*>& out) const
{
    out.clear();
    int flags = 0;
    switch (rarity) {
    case kMonsterRarityUnique: flags = GameDefinitions::kCollectUnique; break;
    case kMonsterRarityLegend: flags = GameDefinitions::kCollectLegend; break;
    // A boss may also be drawn from the unique and legend types, not only from the bosses.
    case kMonsterRarityBoss: flags = GameDefinitions::kCollectUniqueOrLegend | GameDefinitions::kCollectBosses; break;
    default: return;
    }
    if (!gGameDefinitions)
        return;
    Array<MonsterType*> types;
    gGameDefinitions->collectMonsterTypes(flags, types, minLevel, maxLevel);
    for (MonsterType* type : types)
        if (!isMonsterTypeInQuest(type))
            out.push_back(type);
}

// The covenant label takes precedence over the NPC type, so at most one suffix is added: a name X
// in a covenant labelled Y reads "X (Y)".
String Game::getEntityDisplayName(const Entity* entity) const
{
    if (!entity)
        return String();
    const auto* actor = dynamic_cast<const Actor*>(entity);
    String name = actor ? actor->getName() : entity->getEntityName();
    if (const Covenant* covenant = entity->getCovenant(); covenant && gGameDefinitions)
        name += String::format(" (%s)", gGameDefinitions->getCovenantLabel(covenant).c_str());
    else if (actor && actor->getNpcType() != kNpcTypeNone && actor->getNpcType() != kNpcTypeOneShot)
        name += String::format(" ($$NpcType%s$$)", gNpcTypeTable.numToName(actor->getNpcType()).c_str());
    return name;
}

// Returns -1 when no level qualifies. The scan starts at 1, so level 0 is never chosen.
int Game::choosePurgeLevel() const
{
    int chosen = -1;
    for (int level = 1; level < levelData_.count(); ++level) {
        const GameLevelData& record = levelData_[static_cast<size_t>(level)];
        // A level without populated blocks is no candidate, which also keeps a level just purged
        // from being picked again before something spawns there.
        if (!record.spawnBitsSized || record.spawnedBlockCount <= 0)
            continue;
        // Levels in use are protected twice: by the list of active levels and by the world's own
        // veto. Without a world nothing is purged.
        if (std::find(activeLevels_.begin(), activeLevels_.end(), level) != activeLevels_.end() ||
            !(gWorld && gWorld->canBePurged(level)))
            continue;
        // The earliest visit; the highest index among equals.
        if (chosen == -1 || !(levelData_[static_cast<size_t>(chosen)].lastVisited < record.lastVisited))
            chosen = level;
    }
    return chosen;
}

// Puts the level back to its unvisited state, so that spawnBlock populates it afresh when a player
// returns.
void Game::purgeLevel(int level)
{
    GameLevelData* record = getLevelData(level);
    if (!record)
        return;
    record->spawnedBlockCount = 0;
    // Keeps the size of the bit list and clears only its values, as spawnBitsSized stays set.
    record->spawnedBlocks.assign(record->spawnedBlocks.size(), false);
    record->respawns.clear();
    // Works from a list of numbers, so deleting does not disturb the loop, and an entity gone by
    // its turn is simply found missing.
    Array<int> numbers;
    getLevelEntityNumbers(level, numbers);
    for (int number : numbers) {
        Entity* entity = getEntity(number);
        // Entities that refuse to be purged stay, although their blocks now count as unspawned;
        // new monsters then appear beside them.
        if (entity && entity->canPurge())
            deleteEntity(entity, false);
    }
}

// The first call only starts the timer. After it expires, the timer restarts only when a level was
// purged; with too few entities or no suitable level, the method returns without restarting it. At
// most one level is emptied per call.
void Game::purgeEntities()
{
    if (!purgeTimer_.isActive()) {
        purgeTimer_.start(mPurgeEntitiesTime);
        return;
    }
    if (!purgeTimer_.isExpired())
        return;
    // With a threshold of 0.8 and room for 1000 entities, nothing is purged below 800.
    if (static_cast<float>(countEntities()) < static_cast<float>(kMaxEntities) * mPurgeEntitiesThreshold)
        return;
    const int level = choosePurgeLevel();
    if (level == -1)
        return;
    purgeLevel(level);
    purgeTimer_.start(mPurgeEntitiesTime);
}
